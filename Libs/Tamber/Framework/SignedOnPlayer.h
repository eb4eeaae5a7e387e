#pragma once
// The signed-on player as the rows below the sign-on API read it: the sign-on API publishes
// itself here while it exists.
#include <cstdint>

#include "Tamber/Framework/PublishedFace.h"
#include "Tamber/Framework/String.h"

namespace tamber {

class SignedOnPlayer : public PublishedFace<SignedOnPlayer> {
public:
    virtual int32_t signedOnLoginState() const = 0;
    virtual int32_t signedOnAccountType() const = 0;
    virtual const string& signedOnPlayerId() const = 0;
    virtual const string& signedOnFirstPartyPlayerId() const = 0;
    virtual const string& signedOnFirstPartyLocalPlayerId() const = 0;

protected:
    ~SignedOnPlayer() = default;
};

// The names log lines give an account type and a login state.
const char* ssoAccountTypeName(int32_t accountType);
const char* ssoLoginStateName(int32_t state);

} // namespace tamber

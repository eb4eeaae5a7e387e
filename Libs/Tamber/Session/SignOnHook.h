#pragma once
// What the session asks of the sign-on API above it: the sign-on API publishes itself here
// while it exists.
#include <cstdint>

#include "Tamber/Framework/PublishedFace.h"

namespace tamber {

class SignOnHook : public PublishedFace<SignOnHook> {
public:
    // The cached-credential logon replaced by a new sign-on with the last logon's flags; the
    // saved logon record comes back when it fails.
    virtual int32_t signOnAgain(int32_t command) = 0;
    // A stopped logon session leaves no current logon record.
    virtual void resetLogonRecord() = 0;

protected:
    ~SignOnHook() = default;
};

} // namespace tamber

#pragma once
// How a request renews an access token that the service refused: OAuth, above the REST layer,
// publishes itself here while it exists.
#include <cstdint>

#include "Tamber/Framework/PublishedFace.h"

namespace tamber {

class TokenRefresher : public PublishedFace<TokenRefresher> {
public:
    // True when the kind's access token is valid afterwards.
    virtual bool refreshAccessToken(int32_t tokenKind, const char* sessionId) = 0;

    // Attempts of a logon or log-off (extra attempts of a refresh), and the wait between them.
    int32_t m_appAuthRetryCount = 2;
    int32_t m_appAuthRetryDelay = 250;

protected:
    ~TokenRefresher() = default;
};

} // namespace tamber

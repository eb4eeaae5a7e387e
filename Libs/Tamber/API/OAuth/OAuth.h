#pragma once
// Stand-in: the application authentication API, made by its heap singleton. Only the token
// refresh the REST engine calls exists; it answers through a function tests may set (by
// default there is no refresh: false). The logon calls come with the full API.
#include <cstdint>

namespace tamber {

class OAuth {
public:
    using RefreshFunction = bool (*)(int32_t tokenKind, const char* sessionId);

    // Attempts after the first one, and the wait between them in milliseconds.
    int32_t appAuthRetryCount = 2;
    int32_t appAuthRetryDelay = 250;

    static bool refreshAccessToken(int32_t tokenKind, const char* sessionId);
    // Null puts the default back.
    static void setRefreshFunction(RefreshFunction function);
};

} // namespace tamber

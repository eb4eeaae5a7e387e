#pragma once
// The errors the REST engine writes into a response header: one row per failure, with the
// code, the detailed code and the message (a printf format where it takes values).
#include <cstdint>

#include "Tamber/Framework/String.h"

namespace tamber {

struct RestError {
    int32_t code;
    int32_t detailedCode;
    const char* message;
};

namespace RestErrors {

inline constexpr RestError kNoResponse{-1000, -1001, "Response is Empty"};
inline constexpr RestError kHttpError{-1000, -1002, "HTTP ERROR: %d"};
inline constexpr RestError kInvalidResponse{-1000, -1003, "Invalid Json Data: "};
inline constexpr RestError kRequestFailed{-1000, -1004, "URL Request Error"};
inline constexpr RestError kCacheMiss{-1000, -1004, "Cache mode: item is not found or expired."};
inline constexpr RestError kOffline{-1000, -1004, "Offline mode: item is uncachable, not found or expired."};
inline constexpr RestError kNoEndpoint{-1000, -1004, "Invalid endpoint, endpoint is empty."};
inline constexpr RestError kInvalidTokens{-2000, -2001, "Refresh token doesn't exist or is invalid for the client."};
inline constexpr RestError kTooLarge{-2000, -2002, "The REST message size is too large (%d > %d)."};
inline constexpr RestError kWrongContext{
    -2000, -2003, "context received from server does not match the context or context is malformed."};
inline constexpr RestError kInvalidSession{-3000, -3002, "one of the parameters requested is invalid or missing."};

// A body quoted in an error (message and log line) is cut here and marked with "...": an
// answer can carry anything, a token included.
inline constexpr uint64_t kQuotedBodyLimit = 64;

// At most kQuotedBodyLimit bytes of the body, each byte that is not printable ASCII as "\xNN".
string quotedBody(const char* text, uint64_t length);

} // namespace RestErrors

} // namespace tamber

#pragma once
// The REST engine's working state of one request, shared by its source files.
#include <cstdint>

#include "Tamber/Cache/CacheKey.h"
#include "Tamber/Framework/String.h"
#include "Tamber/Rest/RestRequest.h"

namespace tamber {

// One request's working state, from token resolution to the cache step.
struct RestRequest::Pass {
    uint32_t flags = 0;
    bool online = false;
    bool refreshAllowed = true;
    bool invalid = false;
    int32_t result = -1;
    int64_t expectedContext = -1;
    int32_t tokenKind = 0;
    bool credentialsRecognised = false;
    string sessionId;
    // The transport's status and the body as it came.
    int32_t raw = 0;
    int32_t httpStatus = 0;
    string body;
    // The service as log lines name it.
    string shownEndpoint;
    bool substituted = false;
    // The cache item's keys and its expiry at lookup; hasItem when the lookup found one.
    CacheKeys keys;
    bool hasItem = false;
    bool expired = false;
};

} // namespace tamber

#pragma once
// Stand-in: the SDK's common API, made by its heap singleton: the request settings the C
// interface stores and the connection-mode inputs. Its operations come with the full API.
#include <cstdint>

#include "Tamber/Framework/String.h"

namespace tamber {

class COMMON {
public:
    uint8_t initialised = 0;
    string locale;
    string appPublicId;
    // Never logged nor written to a file.
    string appSecret;
    string firstPartyPlayerId;
    // Bits 16 to 31 only.
    uint32_t flags = 0;
    // By kind: 0 and 1 the dispatch queues, 3 the command thread, 4 the global limit.
    int32_t queueLimits[5] = {};
};

} // namespace tamber

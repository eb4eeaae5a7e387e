#pragma once
// Stand-in: the SDK's common API, made by its heap singleton: the request settings the C
// interface stores, the connection-mode inputs and the mapping of failed answers. Its
// lifecycle comes with the API manager.
#include <cstdint>

#include "Tamber/Framework/String.h"

namespace tamber {

class Container;

class COMMON {
public:
    // The result code of a failed REST answer from its header's error fields; reports the
    // error under the operation's name (level 0) except for an answer without a code.
    int32_t resultFromResponse(Container& response, const char* operation);
    // The client configuration's override paths, each taken only inside the application's
    // own folders; the log file follows a moved log folder. Null changes nothing.
    void onClientConfig(Container* config);
    // How the application is connected: the result code, whether the player holds a full
    // account (or agreed offline) and whether anonymous accounts are allowed.
    int32_t getConnectionMode(bool* accepted, bool* anonymous);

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

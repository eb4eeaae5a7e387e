#pragma once
// Stand-in: the session API as far as the SDK base uses it: its debug mode (1 makes failed
// assertions queue "assert" events) and its command handler over the session command table.
// The session operations come with the full API; until then their handlers answer 0.
#include <atomic>
#include <cstdint>

#include "Tamber/Framework/CommandTable.h"

namespace tamber {

class Container;

class Session {
public:
    static const CommandRow<Session> kCommands[6];

    // The one debug-mode switch of the SDK.
    std::atomic<int32_t> debugMode{0};

    // Commands 0 (heartbeat) and 1 (service discovery) run here; 2-5 through the table.
    int32_t handleCommand(int32_t id, Container* params, Container* result);

    // Stands for start, stop, update-players and get-info until they are built.
    int32_t pendingOperation(Container* params, Container* result);
};

} // namespace tamber

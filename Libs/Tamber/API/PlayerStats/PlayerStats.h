#pragma once
// Stand-in: the player-statistics API as far as the SDK base uses it: its command handler
// over the statistics command table. The operations come with the full API; until then their
// handlers answer 0.
#include <cstdint>

#include "Tamber/Framework/CommandTable.h"

namespace tamber {

class Container;

class PlayerStats {
public:
    static const CommandRow<PlayerStats> kCommands[12];

    int32_t handleCommand(int32_t id, Container* params, Container* result);
    int32_t pendingOperation(Container* params, Container* result);
    // Sign-off: the player's statistics groups would be reset; there are none yet.
    void onLoggedOff() {}
};

} // namespace tamber

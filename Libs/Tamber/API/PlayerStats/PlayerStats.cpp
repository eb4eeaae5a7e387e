#include "Tamber/API/PlayerStats/PlayerStats.h"

namespace tamber {

const CommandRow<PlayerStats> PlayerStats::kCommands[12] = {
    {0, "QueueStats", &PlayerStats::pendingOperation},
    {1, "FlushQueue", &PlayerStats::pendingOperation},
    {2, "FlushReset", &PlayerStats::pendingOperation},
    {3, "FlushLocalOnlyQueue", &PlayerStats::pendingOperation},
    {4, "getServerConfig", &PlayerStats::pendingOperation},
    {5, "getValues", &PlayerStats::pendingOperation},
    {6, "resetValues", &PlayerStats::pendingOperation},
    {7, "adminCreateGroup", &PlayerStats::pendingOperation},
    {8, "adminUpdateGroup", &PlayerStats::pendingOperation},
    {9, "adminGetGroup", &PlayerStats::pendingOperation},
    {10, "adminFindGroup", &PlayerStats::pendingOperation},
    {11, "adminRemoveGroup", &PlayerStats::pendingOperation},
};

int32_t PlayerStats::handleCommand(int32_t id, Container* params, Container* result)
{
    return runTableCommand(*this, kCommands, id, params, result,
                           "ERROR: PlayerStats::CommandHandler::handleCommand(): Unhandled Dispatch event (%d)\n");
}

int32_t PlayerStats::pendingOperation(Container*, Container*)
{
    return 0;
}

} // namespace tamber

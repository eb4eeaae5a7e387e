#include "Tamber/Session/Session.h"

namespace tamber {

const CommandRow<Session> Session::kCommands[6] = {
    {0, "Heartbeat", nullptr},
    {1, "Portvane", nullptr},
    {2, "StartSession", &Session::pendingOperation},
    {3, "StopSession", &Session::pendingOperation},
    {4, "UpdatePlayers", &Session::pendingOperation},
    {5, "GetSessionInfo", &Session::pendingOperation},
};

int32_t Session::handleCommand(int32_t id, Container* params, Container* result)
{
    return runTableCommand(*this, kCommands, id, params, result,
                           "Session::handleCommand(): Unhandled Dispatch event (%d)\n");
}

int32_t Session::pendingOperation(Container*, Container*)
{
    return 0;
}

} // namespace tamber

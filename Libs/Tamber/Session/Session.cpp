#include "Tamber/Session/Session.h"

#include "Tamber/Framework/Container.h"

#include "Tamber/Framework/Logger.h"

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

Session::~Session()
{
    clearCalls();
}

int32_t Session::record(Operation operation, Container* params, uint32_t flags, int32_t requestId,
                        Container* result, Completion callback)
{
    Container::destroy(lastCall.params);
    lastCall = Call{operation, params, flags, requestId, result, callback};
    ++calls;
    return operationAnswer;
}

void Session::clearCalls()
{
    Container::destroy(lastCall.params);
    lastCall = Call{};
    calls = 0;
    operationAnswer = 0;
}

int32_t Session::Start(Container* params, uint32_t flags, int32_t requestId, Container* result, Completion callback)
{
    return record(Operation::Start, params, flags, requestId, result, callback);
}

int32_t Session::Stop(Container* params, uint32_t flags, int32_t requestId, Container* result, Completion callback)
{
    return record(Operation::Stop, params, flags, requestId, result, callback);
}

int32_t Session::updatePlayers(Container* params, uint32_t flags, int32_t requestId, Container* result,
                               Completion callback)
{
    return record(Operation::UpdatePlayers, params, flags, requestId, result, callback);
}

int32_t Session::getSessionInfo(Container* params, uint32_t flags, int32_t requestId, Container* result,
                                Completion callback)
{
    return record(Operation::GetSessionInfo, params, flags, requestId, result, callback);
}

int32_t Session::setLogLevel(int32_t level)
{
    const int32_t clamped = level < logLevelMin ? logLevelMin : (level > logLevelMax ? logLevelMax : level);
    Logger::setThreshold(clamped);
    return clamped;
}

} // namespace tamber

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
    // Whether debug mode may be switched off (minimum true) or on (maximum false forbids it).
    bool debugModeMin = false;
    bool debugModeMax = true;
    // The REST trace to "rest.log" in the log folder.
    std::atomic<int32_t> restLogToFile{0};
    // The logger's level is kept within these.
    int32_t logLevelMin = 0;
    int32_t logLevelMax = 4;
    // Consecutive failed transfers: counted by the REST engine, reset by its next stored answer.
    std::atomic<int32_t> heartbeatErrorCount{0};
    void IncrementHeartbeatErrorCount() { ++heartbeatErrorCount; }
    void ResetHeartbeatErrorCount() { heartbeatErrorCount = 0; }
    // The heartbeat switch: the pre-cache mode turns it off while it builds.
    bool sessionHeartbeatsOn = true;
    // Debug options of the heartbeat.
    bool forceHeartbeatFailure = false;
    int32_t forcedFailurePeriod = 0;

    // Clamped into the bounds, then handed to the logger; the level in force.
    int32_t setLogLevel(int32_t level);

    // Commands 0 (heartbeat) and 1 (service discovery) run here; 2-5 through the table.
    int32_t handleCommand(int32_t id, Container* params, Container* result);

    // Stands for start, stop, update-players and get-info until they are built.
    int32_t pendingOperation(Container* params, Container* result);

    // The four public operations. Each takes the parameter container over. Stand-in: the call
    // is recorded (the parameters kept until the next call) and answered with operationAnswer.
    using Completion = void (*)(int32_t requestId, int32_t dispatchValue, void* container);
    enum class Operation : int32_t { None, Start, Stop, UpdatePlayers, GetSessionInfo };
    int32_t Start(Container* params, uint32_t flags, int32_t requestId, Container* result, Completion callback);
    int32_t Stop(Container* params, uint32_t flags, int32_t requestId, Container* result, Completion callback);
    int32_t updatePlayers(Container* params, uint32_t flags, int32_t requestId, Container* result,
                          Completion callback);
    int32_t getSessionInfo(Container* params, uint32_t flags, int32_t requestId, Container* result,
                           Completion callback);
    struct Call {
        Operation operation = Operation::None;
        Container* params = nullptr;
        uint32_t flags = 0;
        int32_t requestId = 0;
        Container* result = nullptr;
        Completion callback = nullptr;
    };
    Call lastCall;
    uint64_t calls = 0;
    int32_t operationAnswer = 0;
    void clearCalls();
    ~Session();

private:
    int32_t record(Operation operation, Container* params, uint32_t flags, int32_t requestId, Container* result,
                   Completion callback);
};

} // namespace tamber

#pragma once
// The session API (id 7): with type 0 its Start is the logon step of the sign-on flow and its
// Stop the log-off; with a positive type they open and close server play sessions. It also
// runs the heartbeat that keeps tokens and sessions alive and switches the SDK between online
// and offline, holds the SDK-wide logging switches, and answers session info and player-list
// changes. Every thread that logs or sends reads the switches, so they are atomics.
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Tamber/Framework/APIPluggable.h"
#include "Tamber/Framework/SessionSwitches.h"
#include "Tamber/Framework/CommandTable.h"
#include "Tamber/Framework/CriticalSection.h"
#include "Tamber/Framework/DispatchCommand.h"
#include "Tamber/Framework/Singleton.h"
#include "Tamber/Framework/String.h"
#include "Tamber/Framework/ThreadCommand.h"
#include "Tamber/Session/SessionHeartbeat.h"

namespace tamber {

class Container;

class Session : public APIPluggable, public HeapSingleton<Session>, public SessionSwitches {
public:
    // The command table: the id is the row; the name is what the queueing line prints. The
    // heartbeat and discovery rows have no operation: the command handler runs them itself.
    using Operation = int32_t (Session::*)(Container& params, Container& response, uint32_t flags);
    using CommandRow = tamber::CommandRow<Operation>;
    static const CommandRow kCommands[6];
    static constexpr int32_t kTimerId = 7;
    static constexpr int32_t kDispatchApiType = 10;
    static constexpr int32_t kDependencies = 0x43;

    // The application's completion; kept in the queues' callback slot and called back in its
    // own type by the dispatch handler.
    using Completion = void (*)(int32_t requestId, int32_t dispatchValue, void* container);

    class CommandHandler : public ThreadCommand::Handler {
    public:
        int32_t handleCommand(int32_t state, int32_t command, uint32_t flags, uint64_t* out, Container* params,
                              void* userData, ThreadCommand::Callback callback) override;
    };
    class DispatchHandler : public DispatchCommand::Handler {
    public:
        int32_t handleEvent(int32_t state, uint32_t flags, int32_t* result, DispatchCommand* dispatcher) override;
        int32_t handleCallback(int32_t value, int32_t command, int32_t packedResult, void* userData,
                               DispatchCommand::Callback callback) override;
    };

    Session();
    ~Session() override;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    static void registerApi();

    int32_t init(Container& clientInfo) override;
    void deinit() override;
    void onPortvaneOnline() override;
    void onPortvaneOffline() override;
    void onServiceDefsRetrieved(bool isConfigOnly) override;
    void onClientConfig(Container* config) override;
    const string& getName() override;
    const string& getServiceName() override;
    int32_t getApiId() override { return TAMBER_API_Session; }
    // Published with the instance (HeapSingleton): the logger, transport and discovery read the
    // switches through it.
    static void publishFaces(Session* instance) { SessionSwitches::publish(instance); }

    // The public entries: each takes the params over (null refused) and answers 101 when
    // queued, -111 before init, else 0 or -1 after the callback ran.
    int32_t startEntry(Container* params, uint32_t flags, int32_t command, Container* response, Completion callback);
    int32_t stopEntry(Container* params, uint32_t flags, int32_t command, Container* response, Completion callback);
    int32_t updateEntry(Container* params, uint32_t flags, int32_t command, Container* response, Completion callback);
    int32_t infoEntry(Container* params, uint32_t flags, int32_t command, Container* response, Completion callback);

    // Type 0: the logon action of params "actionType" (actionType); positive: a play session.
    int32_t Start(int32_t sessionType, int32_t actionType, Container& params, Container& response, uint32_t flags);
    int32_t Stop(int32_t sessionType, uint32_t flags, const char* sessionId, Container* response, Container* params);
    int32_t getSessionInfo(Container& params, Container& response, uint32_t flags);
    int32_t updatePlayers(Container& params, Container& response, uint32_t flags);

    void DoPortvane();
    void QueuePortvane();

    // Heartbeat (SessionHeartbeat.cpp).
    uint32_t doHeartbeat();
    int32_t heartbeat(int32_t command, uint32_t flags);
    uint32_t IncrementHeartbeatErrorCount() override;
    // The cached-credential logon replaced by a new sign-on with the last logon's flags.
    int32_t signOnAgain();
    void applyHeartbeatSettings(Container* settings, bool fromConfiguration);
    void queueRevoke(const char* sessionId);
    // The first delay after init, in milliseconds.
    uint64_t firstHeartbeatDelayMs() const;
    // Arms timer 7; it re-arms itself with each heartbeat's interval.
    void scheduleHeartbeat(uint64_t delayMs);

    // Logging switches (SessionLogging.cpp).
    bool setLogLevel(int32_t level);
    bool setDebugMode(uint64_t value) override;
    bool setRestLogToFileMode(uint64_t value) override;
    void setDebugModeLimits(bool min, bool max);
    void setLoggingLockdown(bool locked) override;

    bool isOffline() const { return m_isOffline.load(); }
    const std::map<std::string, bool>& hostedSessions() const { return m_hostedSessions; }
    const std::map<std::string, std::vector<std::string>>& sessionMembers() const { return m_sessionMembers; }
    const std::map<std::string, bool>& sessionsToRevoke() const { return m_sessionsToRevoke; }

    int32_t m_dispatchId = 0;
    int32_t commandHandlerIndex = -1;

    HeartbeatTokenList m_heartbeatTokenList;
    TokenCountHistory m_tokenHistory;

    bool appHasHeartbeat = true;

    bool debugModeSet = true;
    int32_t configuredLogLevel = 0;
    bool restLogToFileSet = true;
    std::atomic<bool> m_isOffline{true};
    int32_t logLevelMin = 0;
    int32_t logLevelMax = 4;
    bool debugModeMin = false;
    bool restLogToFileModeMin = false;
    bool restLogToFileModeMax = true;

    // Both hold the "sessions" endpoint; the heartbeat uses the second.
    string sessionsEndpoint;
    string heartbeatEndpoint;
    int64_t serverTime = 0;

    HeartbeatSettings settings;
    bool autoCacheLogin = false;
    bool forceHeartbeatFailure = false;
    int32_t forcedFailurePeriod = 3;
    // Process-wide: counts heartbeats while failures are forced.
    static inline constinit int32_t forcedFailureCounter = 0;

private:
    int32_t runEntry(int32_t commandId, Container* params, uint32_t flags, int32_t command, Container* response,
                     Completion callback);
    // The body of commands 2 to 5 on whatever thread runs them.
    int32_t startCommand(Container& params, Container& response, uint32_t flags);
    int32_t stopCommand(Container& params, Container& response, uint32_t flags);
    int32_t openSession(int32_t sessionType, Container& params, Container& response, uint32_t flags);
    int32_t logon(int32_t actionType, Container& params, Container& response, uint32_t flags);
    int32_t logoff(uint32_t flags);
    void releaseHandlers();
    void heartbeatSucceeded(Container* result);
    void goOffline();
    void collectTokens(std::vector<TokenPair>& pairs);
    void refreshDueToken();
    int32_t sendHeartbeat(int32_t command, Container& response);
    static void onHeartbeatTimer();
    friend class CommandHandler;

    CommandHandler* m_commandHandler = nullptr;
    DispatchHandler* m_dispatchHandler = nullptr;
    CriticalSection m_transitionLock;
    std::map<std::string, bool> m_hostedSessions;
    std::map<std::string, std::vector<std::string>> m_sessionMembers;
    std::map<std::string, bool> m_sessionsToRevoke;
};

// True when API 7 is ready; else logs "%s: Calling API function without initializing %s.".
bool sessionReady(const char* caller);

} // namespace tamber

#pragma once
// The service-discovery client, made by its heap singleton: the bootstrap URL, one discovery
// ("configs.generate" with its alternate rounds), the endpoint lookup and its client
// configuration, the telemetry event of each discovery, the network state machine and the
// debug switches that force a blocked answer.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Tamber/Framework/APIManager.h"
#include "Tamber/Framework/APIPluggable.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/CriticalSection.h"
#include "Tamber/Portvane/BootstrapUrl.h"
#include "Tamber/Portvane/NetworkStateFSM.h"
#include "Tamber/Framework/String.h"

namespace tamber {

class Message;

class PortvaneClient : public APIPluggable, public APIManagerListener {
public:
    // Discovery states: below -1 the service blocked this client.
    static constexpr int32_t kStateBanned = -4;
    static constexpr int32_t kStateAtCapacity = -3;
    static constexpr int32_t kStateFailedWhiteList = -2;
    static constexpr int32_t kStateIdle = -1;
    static constexpr int32_t kStateOffline = 0;
    static constexpr int32_t kStateServiceDefsPending = 1;
    static constexpr int32_t kStateServiceDefsRetrieved = 2;
    static constexpr int32_t kMaxAlternateRounds = 3;

    PortvaneClient();
    PortvaneClient(const PortvaneClient&) = delete;
    PortvaneClient& operator=(const PortvaneClient&) = delete;
    ~PortvaneClient() override;

    static void registerApi();

    // The persisted configuration (Override_ keys, time-outs, "portvane_url") and the service
    // names the registered APIs ask for.
    int32_t init(Container& clientInfo) override;
    void deinit() override;
    void onServiceDefsRetrieved(bool isConfigOnly) override;
    const string& getName() override;
    const string& getServiceName() override;
    int32_t getApiId() override { return TAMBER_API_PortvaneClient; }

    // Overrides first, then the first complete instance of the service's definition; empty
    // when neither knows the service.
    string getServiceEndpoint(const string& serviceName, const char* action);
    // Takes a copy of the persisted configuration (null: an empty one) and applies it.
    void loadClientConfig(const Container* config);
    // Time-outs, "portvane_url" and the "Override_" keys of a configuration.
    void applyClientConfig(Container& config);
    // A configuration received with a discovery answer: only the four time-outs count.
    void onClientConfig(Container* config) override;
    // Writes the overrides and time-outs back and hands the configuration to the API manager.
    void storeClientConfig();
    // One discovery; the final state goes to the out argument. 0 retrieved, 1 configuration
    // only, -2 no untried alternate, -4 no bootstrap URL, -5 unreachable, -102 an incomplete
    // answer, -104 no client information, else the result of the service's error.
    int32_t retrieveServiceDefs(int32_t& state);
    // Drops the definitions (the pending ones when asked); a blocked state stays.
    void resetServiceDefs(bool dropPending);
    bool addRequestedService(const char* name);
    // The default or the alternate built-in discovery id.
    void selectBuiltInId(bool alternate);
    // Hands the discovery event over once the services are retrieved; 0.
    int32_t tick(int64_t nowSeconds, uint64_t elapsedMs) override;
    // Where the event goes: the telemetry API's internal queue unless a test sets another.
    using EventSink = int32_t (*)(Container* event);
    static void setEventSink(EventSink sink);
    const Container* discoveryEvent() const { return m_discoveryEvent; }
    int32_t state() const { return m_state.load(); }
    bool isBlocked() const { return m_state.load() < kStateIdle; }

    // Takes ownership of a "services" array (null drops the definitions).
    void setServiceDefs(Container* services);
    Container* clientConfig() { return m_clientConfig; }

    BootstrapUrl m_bootstrapUrl;
    int32_t m_connectTimeout = 10;
    int32_t m_requestTimeout = 15;
    int32_t m_sleepDuration = 1;
    int32_t m_operationTimeout = 60;
    bool m_verboseLoggingAllowed = false;
    std::atomic<int32_t> m_state{kStateIdle};
    string m_uiMessage;
    string m_uiLabel;

    // -1 never started, 0 stopped, 1 started. The sign-on API switches it on the caller's
    // thread while discovery reads it on the command thread.
    NetworkStateFSM networkState;
    // The application's networking switch: 0 on, -1 off. Off, no busy indicator nor
    // connection dialogue of a platform call appears.
    UserNetworkRequestFSM networkSwitch;
    // 2 once service definitions are present; -4 a failure.
    std::atomic<int32_t> listenerState{0};
    // Never logged nor written to a file.
    string secret;
    // The application's device-info callback: it adds its device facts to the container.
    void (*deviceInfoCallback)(void* deviceInfo) = nullptr;
    void GetDeviceInfo(Container& info) override;
    // The core API's debug options of discovery.
    bool debugNoForceNetwork = false;
    bool debugOnceArmed = false;
    bool debugNoForceNetworkOnce = false;
    bool alternateBuiltInId = false;
    bool debugForceAtCapacity = false;
    bool debugForceFailedWhiteList = false;
    bool debugForceBanned = false;
    // Debug options 8 to 10: switching one on announces the services offline and runs a
    // discovery that meets the forced answer; switching it off drops the definitions and runs
    // one that meets the real answer.
    void setDebugForceAtCapacity(bool value);
    void setDebugForceFailedWhiteList(bool value);
    void setDebugForceBanned(bool value);

private:
    // Tests run one request of a discovery and read the response it fills: a retrieval
    // discards it, and its log stays shut until a configuration arrives.
    friend struct PortvaneRequestAccess;
    using TriedList = std::vector<std::string>;
    int32_t requestServiceList(const string& url, Container& response, TriedList& tried);
    // Its steps: the "configs.generate" message, its exchange, the debugging options that force a
    // state, the answer judged, the blocked state's switches and texts, a held debug mode dropped.
    int32_t buildDiscoveryMessage(Message& message, Container& response);
    void addPortvaneInfo(Container& params, const string& editions);
    void patchPrecache(int32_t rc, Message& message);
    int32_t sendDiscoveryRequest(const string& url, Message& message, Container& response);
    bool applyForcedState(Container& response);
    int32_t judgeDiscoveryAnswer(const string& url, Container& response, TriedList& tried, int32_t rc, bool answered,
                                 bool forced, bool configApplied, bool& judged);
    void applyBlockedState(Container& response, bool forced);
    void dropHeldDebugMode();
    int32_t setupClientConfig(Container& response);
    int32_t setupServiceDefs(Container& response, TriedList& tried);
    int32_t tryAlternateCandidates(Container& response, TriedList& tried);
    // The bootstrap URL from a "portvane" definition's first instance; false when incomplete.
    bool takeBootstrapFrom(Container& service);
    void clearAnswerState();
    void switchDebugForce(bool& field, bool value, const char* caller, const char* onText, const char* offText);
    void startDiscoveryEvent();
    // The three lists of the event; empty texts unless the answer was judged.
    void finishDiscoveryEvent(bool judged);

    Container* m_pendingServiceDefs = nullptr;
    Container* m_discoveryEvent = nullptr;
    // The configuration the service chose, for the event.
    string m_selectedConfig;
    Container m_requestedServiceNames{true, Container::kOwnedBySdk, false};
    Container m_authorization;
    bool m_serverDefsWereCached = false;
    bool m_retryAlternate = false;
    int32_t m_alternateCount = 0;
    int32_t m_requestContext = 0;
    // The definitions and overrides: the lookup runs on every API's thread, a discovery on
    // the command thread and the debug switches on the application's.
    CriticalSection m_lock;
    // Elements {"serviceName", "action" (only when the key named one), "url"}.
    Container m_overrides{true, Container::kOwnedBySdk, false};
    Container* m_serviceDefs = nullptr;
    Container* m_clientConfig = nullptr;
};

} // namespace tamber

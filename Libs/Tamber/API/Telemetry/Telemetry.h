#pragma once
// The SDK's telemetry API: events of the application and of the SDK itself, recognised by
// "eventName" against the configuration the telemetry service hands out, sampled, admitted by
// priority and filed in one of three buffers under their session key.
// Calls arrive on the application's threads, the command thread and the pumping thread, so one
// recursive lock guards the configuration, the buffers and their counters; recursive because
// intake can flush, and the statistics bridge can queue again, on the same thread.
#include <cstdint>
#include <map>

#include "Tamber/API/DataServiceApi.h"
#include "Tamber/API/Telemetry/EventBuffer.h"
#include "Tamber/Framework/CriticalSection.h"
#include "Tamber/Framework/Singleton.h"
#include "Tamber/Framework/String.h"
#include "Tamber/Framework/TelemetrySink.h"

namespace tamber {

class Container;

class Telemetry : public DataServiceApi, public HeapSingleton<Telemetry>, public TelemetrySink {
public:
    // Published with the instance (HeapSingleton): the asserter and discovery queue their
    // events through it.
    static void publishFaces(Telemetry* instance) { TelemetrySink::publish(instance); }

    using EventBuffer = TelemetryBuffers::EventBuffer;
    using PriorityEvent = TelemetryBuffers::PriorityEvent;
    static constexpr int32_t kBufferCount = TelemetryBuffers::kBufferCount;

    // Command types of the telemetry command handler.
    static constexpr int32_t kCommandFlush = 0;
    static constexpr int32_t kCommandServerConfig = 1;
    static constexpr int32_t kCommandQueueEvent = 2;

    // What intake knows of one event name, built once per configuration.
    struct EventInfo {
        int64_t m_priority = -1;
        string m_name;
        double m_percentSampled = 100.0;
        EventBuffer* m_buffer = nullptr;
        string m_eventDefId;
        int64_t m_bufferId = 0;
    };

    Telemetry();
    ~Telemetry() override;

    static void registerApi();

    int32_t init(Container& clientInfo) override;
    void deinit() override;
    void onServiceDefsRetrieved(bool isConfigOnly) override;
    void onClientConfig(Container* config) override;
    int32_t runCommand(int32_t type, int32_t requestId, uint32_t flags, Container* params, Container* results,
                       Completion callback) override;
    // The periods, the retries of kept batches and the statistics; the pumping thread.
    int32_t tick(int64_t nowSeconds, uint64_t elapsedMs) override;
    void onLoggedOn(bool isCached) override;

    // Intake. The event always passes to telemetry: filed, or deleted. 0 filed, 5 sampled
    // out, 6 refused by priority, 101 queued, -100 unknown, -109, -111.
    int32_t QueueEvent(Container* event, uint32_t flags, int32_t requestId, const string* sessionId) override;
    // Completes the device facts with their defaults and queues them as "DeviceInfo"; takes
    // copy over.
    int32_t _sendDeviceInfo(Container* copy);
    // The SDK's own events, queued on the command thread; -103 for no event.
    static int32_t queueInternalEvent(Container* event);

    // Fetches the configuration ("configs.generate") and applies it; 101 when queued.
    int32_t getServerConfig(uint32_t flags, int32_t requestId, Completion callback);
    // One exchange: 0, -1 without an access token, or the failure of the answer.
    int32_t _getServerConfig(Container& response, Container* groupList);
    // Validates and applies an answer: 0, -102 or -109.
    int32_t _processServerConfig(Container& response);
    // Fetches every configuration whole and rewrites the cached one from it; the configuration
    // in force stays. 0, -1, -109 or a merge failure.
    int32_t refreshConfigCache(Container& response);
    // Puts a configuration cache object in force: 0, -103 when any part of it is malformed
    // (nothing changes then) or -109.
    int32_t _applyCachedConfigs(Container& object);
    // The configuration cache object of what is in force: 0 or -109.
    int32_t _buildConfigsCache(Container& target);

    // Sends a buffer (0 to 2; -5 all three; -1, -2, -3 and other negatives by type): 1 sent,
    // 105 partly, -1 nothing to send, -103, -107 while the service cannot be reached (the
    // events wait), -111, or the mapped failure. Every call is recorded for the tests.
    int32_t FlushQueue(uint32_t flags, int32_t requestId, Completion callback, int64_t bufferId,
                       const string* sessionKey);
    struct FlushRequest {
        uint32_t flags = 0;
        int32_t requestId = 0;
        int64_t bufferId = 0;
        string text;
    };
    // Under the lock: the kept batch with this buffer's filed events appended, the buffer's
    // counters moved; null with status -1 (nothing to send) or -109. Public for the benchmark.
    Container* takeBatch(int32_t requestId, EventBuffer& buffer, const string* sessionKey, int32_t& status);
    uint64_t flushCount();
    bool lastFlush(FlushRequest& out);
    void clearFlushes();

    // Setters of the C interface and the SDK's option call.
    void setConfigVersion(const char* version);
    void setAppPublicId(const char* id);
    void clearAppPublicId();
    // Option 3: limits on for 0 (returned true), off for anything else.
    bool disableLimits(int32_t value);
    // Option 4.
    void setLogEventQueueing(bool value);

    // The administration calls: one REST exchange each with the telemetry service on the
    // caller's thread; no telemetry state changes but generateConfig's applied configuration.
    // 0, -102 for an answer without a "result" or with an id that is not one, or the REST
    // failure. The caller's containers are lent to the request only for the exchange.
    int32_t createConfig(Container& definition, Container& response, int32_t requestId);
    int32_t createEventDef(Container& definition, Container& response, int32_t requestId);
    int32_t createEventDefTemplate(Container& definition, Container& response, int32_t requestId);
    int32_t createEventGroup(Container& definition, Container& response, int32_t requestId);
    int32_t deleteConfig(const string& id, Container& response, int32_t requestId);
    int32_t deleteEventDef(const string& id, Container& response, int32_t requestId);
    int32_t deleteEventDefTemplate(const string& id, Container& response, int32_t requestId);
    int32_t deleteEventGroup(const string& id, Container& response, int32_t requestId);
    int32_t findConfigs(Container& criteria, Container& response, int32_t requestId);
    int32_t findEventDefs(Container& criteria, Container& response, int32_t requestId);
    int32_t findEventDefTemplates(Container& criteria, Container& response, int32_t requestId);
    int32_t findEventGroups(Container& criteria, Container& response, int32_t requestId);
    int32_t getConfig(const string& id, Container& response, int32_t requestId);
    int32_t getEventDef(const string& id, Container& response, int32_t requestId);
    int32_t getEventDefTemplate(const string& id, Container& response, int32_t requestId);
    int32_t getEventGroup(const string& id, Container& response, int32_t requestId);
    // Updates hand no answer back: 0 for any REST success.
    int32_t updateConfig(const string& id, Container& changes, int32_t requestId);
    int32_t updateEventDef(const string& id, Container& changes, int32_t requestId);
    int32_t updateEventDefTemplate(const string& id, Container& changes, int32_t requestId);
    int32_t updateEventGroup(const string& id, Container& changes, int32_t requestId);
    // Applies the generated configuration; 0 after any REST success, applied or not.
    int32_t generateConfig(Container& response, int32_t requestId);

    // The calls by name, for the C interface: request is the definition, criteria or
    // changes the call takes (unused by the others), id the id text of those that take one.
    enum class Admin : int32_t {
        CreateConfig,
        DeleteConfig,
        FindConfigs,
        GetConfig,
        UpdateConfig,
        CreateEventDef,
        DeleteEventDef,
        FindEventDefs,
        GetEventDef,
        UpdateEventDef,
        CreateEventGroup,
        DeleteEventGroup,
        FindEventGroups,
        GetEventGroup,
        UpdateEventGroup,
        CreateEventDefTemplate,
        DeleteEventDefTemplate,
        FindEventDefTemplates,
        GetEventDefTemplate,
        UpdateEventDefTemplate,
        GenerateConfig,
        None
    };
    int32_t administer(Admin operation, Container* request, const char* id, Container& response, int32_t requestId);

    // What a call sends and checks. Create sends "values", find "criteria", delete and get
    // "params" {idKey: id}, update both; their answers need a "result" whose ids under the id
    // key are valid, and for delete, find and get also "appPublicId". Updates and
    // generateConfig check no answer.
    enum class AdminForm : int32_t { Create, Delete, Find, Get, Update, Generate };
    struct AdminRow {
        Admin operation;
        const char* call;
        const char* action;
        AdminForm form;
        const char* idKey;
        // createConfig and updateConfig write "appPublicId" into the caller's container.
        bool writesAppPublicId;
    };
    static const AdminRow kAdminRows[21];
    static const AdminRow* adminRow(Admin operation);
    // An object's string member key, or each object element's of an array, must be a valid
    // id when present: 0 or -102.
    static int32_t _validateIds(Container& container, const char* key);
    // Leaves only the answer's "result" in the response (its members, an array stays one).
    static void _unwrapResult(Container& response);
    // The server configuration an administrator sets (a copy).
    bool setServerConfig(const Container& config);
    Container* serverConfig = nullptr;

    // Read access for the tests and the statistics, each under the lock.
    CriticalSection& lock() { return m_lock; }
    EventBuffer& buffer(int32_t index) { return m_buffers[index]; }
    const Container* activeEvents() const;
    const Container* groupStore() const;
    uint32_t configState() const;
    int64_t serverTime() const;
    int64_t configAppliedAt() const;
    int64_t cacheUpdateCount() const;
    uint64_t sequenceNumber() const;
    bool limitsEnabled() const;
    bool logEventQueueing() const;
    bool updateTelemetryConfig() const;
    bool saveTelemetrySequenceNumber() const;
    bool logEventStats() const;
    string configVersion() const;
    string appPublicIdOverride() const;
    const string* bufferName(int32_t index) const;
    // -1 when the name has no buffer index.
    int64_t bufferIdOf(const string& bufferName) const;
    // The event's buffer name; empty when none.
    string eventBufferName(const string& eventName) const;
    size_t eventInfoCount() const;
    // Drops every filed event and the configuration, for a test's fresh start.
    void resetForTests();
    // Puts a copy of a stored group set in force as the current generation, as a restored
    // cache would.
    bool applyGroupStoreForTests(const Container& store);

private:
    // Intake.
    EventInfo* _getEventInfo(Container& event);
    void _reportStats(const string& name, Container& event);
    int32_t _queueEvent(EventInfo& info, Container* event, const string& sessionKey);
    bool _makeRoom(EventBuffer& buffer, const string& sessionKey, int64_t size, const EventInfo& info,
                   bool evictionAllowed);
    bool _shouldFlush(EventBuffer& buffer);

    // Administration (TelemetryAdmin.cpp).
    int32_t runAdmin(const AdminRow& row, Container* request, const string& id, Container& response, int32_t requestId);
    int32_t runAdminUpdate(const AdminRow& row, const string& id, Container& changes, int32_t requestId);
    // "appPublicId" of the override, else the SDK's own.
    void _setAppPublicId(Container& target) const;

    // Delivery (TelemetryFlush.cpp).
    // Discovery has the service definitions and the service has an endpoint.
    bool canSend() const;
    static const char* _getBufferTypeName(int64_t bufferId);
    int32_t _flushQueue(int32_t requestId, EventBuffer& buffer, const string* sessionKey);
    int32_t exchange(Container& payload, Container& response);
    // Appends from's requests to into's and deletes from.
    static void mergeBatch(Container& into, Container& from);
    void _handleFlushResponse(Container& payload, Container& response);

    // Self-reports (TelemetrySelfReports.cpp).
    int32_t _queueStatistics();
    int32_t queueForCommandThread(Container* event, uint32_t flags, int32_t requestId, const string* sessionId);
    void logIntake(Container& event, bool queued, uint32_t flags, int32_t requestId);

    // Configuration.
    void _applyBufferSettings(Container& settings);
    int32_t _mergeEventDefGroups(Container& groupsByName, Container& store);
    int32_t _mergeConfigEventDefGroups(Container& groups, Container& store, const string& configName);
    bool _checkEventDefGroups(Container& groups);
    void _buildActiveEvents(Container& active, Container& store);
    void _setActiveEvents(Container* active, Container* store);
    void _clearEventInfos();
    Container* groupListOfStore();

    // The configuration cache (TelemetryConfigCache.cpp).
    bool _saveConfigsToCache(Container& cache);
    bool _loadConfigsFromCache(Container& cache);

    mutable CriticalSection m_lock;
    EventBuffer m_buffers[kBufferCount];
    Container* m_activeEvents = nullptr;
    Container* m_configCache = nullptr;
    Container* m_groupStore = nullptr;
    string m_appPublicIdOverride;
    string m_configVersion;
    int64_t m_serverTime = 0;
    int64_t m_cacheUpdateCount = 0;
    int64_t m_configAppliedAt = 0;
    uint32_t m_configState = 0;
    std::map<string, int64_t> m_bufferIdsByName;
    string* m_bufferNames = nullptr;
    std::map<string, string> m_groupBufferNames;
    std::map<string, string> m_eventBufferNames;
    bool m_updateTelemetryConfig = false;
    bool m_saveTelemetrySequenceNumber = false;
    bool m_limitsEnabled = true;
    bool m_logEventQueueing = false;
    bool m_logEventStats = false;
    uint64_t m_sequenceNumber = 0;
    std::map<string, EventInfo*> m_eventInfos;

    // The record of flush calls.
    uint64_t m_flushes = 0;
    FlushRequest m_lastFlush;
};

} // namespace tamber

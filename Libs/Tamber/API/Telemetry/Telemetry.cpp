#include "Tamber/API/Telemetry/Telemetry.h"

#include <new>

#include "Tamber/API/DataServiceTable.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/Memory.h"
#include "Tamber/Framework/RequestId.h"

namespace tamber {

namespace {

constexpr const char* kEventParams = "eventParams";
constexpr const char* kSessionId = "sessionId";
// The command thread's answer for a command that ran.
constexpr int32_t kCommandRan = 10002;

bool switchOf(Container& config, const char* key)
{
    bool value = false;
    return config.findBool(staticstring::literal(key), value) != Container::end() && value;
}

} // namespace

Telemetry::Telemetry() : DataServiceApi(dataServiceRow(TAMBER_API_Telemetry))
{
}

Telemetry::~Telemetry()
{
    deinit();
    Container::destroy(serverConfig);
}

void Telemetry::registerApi()
{
    registerWith<Telemetry>(dataServiceRow(TAMBER_API_Telemetry));
}

int32_t Telemetry::init(Container&)
{
    if (initialised)
        return 0;
    const int32_t status = initHandlers();
    if (status != 0)
        return status;
    ScopedLock hold(m_lock);
    m_bufferNames = new (std::nothrow) string[kBufferCount];
    if (m_bufferNames == nullptr) {
        // Intake and the configuration need the table; without it the API stays down.
        deinitHandlers();
        return -109;
    }
    Container* cache = Container::create();
    if (cache != nullptr) {
        Container::destroy(m_configCache);
        m_configCache = cache;
        if (_loadConfigsFromCache(*m_configCache))
            m_configState = 1;
    }
    initialised = true;
    return 0;
}

void Telemetry::deinit()
{
    if (!initialised)
        return;
    deinitHandlers();
    ScopedLock hold(m_lock);
    if (Container* cache = Container::create()) {
        if (!_saveConfigsToCache(*cache))
            Logger::log(3, "Failed to write to the cache.mzq file");
        Container::destroy(cache);
    }
    _clearEventInfos();
    Container::destroy(m_groupStore);
    m_groupStore = nullptr;
    Container::destroy(m_activeEvents);
    m_activeEvents = nullptr;
    for (EventBuffer& each : m_buffers) {
        each.clearQueue();
        Container::destroy(each.m_pendingRequest);
        each.m_pendingRequest = nullptr;
        each.m_retryCount = 0;
    }
    Container::destroy(m_configCache);
    m_configCache = nullptr;
    m_groupBufferNames.clear();
    m_bufferIdsByName.clear();
    m_eventBufferNames.clear();
    delete[] m_bufferNames;
    m_bufferNames = nullptr;
    releaseNames();
    initialised = false;
}

void Telemetry::onServiceDefsRetrieved(bool isConfigOnly)
{
    APIPluggable::onServiceDefsRetrieved(isConfigOnly);
    if (isConfigOnly)
        return;
    {
        ScopedLock hold(m_lock);
        // Fetched once per run unless the client configuration asks for every arrival.
        if (!m_updateTelemetryConfig && m_configState == 2)
            return;
    }
    getServerConfig(kCallsOwnFlags, Context::GetInstance().nextRequestId(), nullptr);
}

void Telemetry::onClientConfig(Container* config)
{
    if (config == nullptr)
        return;
    ScopedLock hold(m_lock);
    m_updateTelemetryConfig = switchOf(*config, "updateTelemetryConfig");
    m_saveTelemetrySequenceNumber = switchOf(*config, "saveTelemetrySequenceNumber");
    m_logEventQueueing = switchOf(*config, "logTelemetryEventQueueing");
    m_logEventStats = switchOf(*config, "logTelemetryEventStats");
}

int32_t Telemetry::runCommand(int32_t type, int32_t requestId, uint32_t flags, Container* params, Container* results,
                              Completion callback)
{
    switch (type) {
    case kCommandFlush: {
        int64_t bufferId = 0;
        const int32_t answer =
            params != nullptr && params->findI64(staticstring::literal("bufferID"), bufferId) != Container::end()
                ? FlushQueue(flags, requestId, callback, bufferId, nullptr)
                : -103;
        return post(type, requestId, flags, answer, results, callback);
    }
    case kCommandServerConfig: {
        const int32_t answer = getServerConfig(flags, requestId, callback);
        return post(type, requestId, flags, answer, results, callback);
    }
    case kCommandQueueEvent: {
        if (params == nullptr)
            return kCommandRan;
        Container* event = nullptr;
        string sessionId;
        params->findString(staticstring::literal(kSessionId), sessionId);
        if (params->findContainer(staticstring::literal(kEventParams), event) == Container::end())
            return kCommandRan;
        // Taken out of the parameters first, so that the item's clean-up leaves it alone.
        params->erase(staticstring::literal(kEventParams), true);
        QueueEvent(event, flags, requestId, &sessionId);
        return kCommandRan;
    }
    default:
        return -1;
    }
}

void Telemetry::setConfigVersion(const char* version)
{
    ScopedLock hold(m_lock);
    m_configVersion = string(version != nullptr ? version : "");
}

void Telemetry::setAppPublicId(const char* id)
{
    ScopedLock hold(m_lock);
    m_appPublicIdOverride = string(id != nullptr ? id : "");
}

void Telemetry::clearAppPublicId()
{
    ScopedLock hold(m_lock);
    m_appPublicIdOverride = string("");
}

bool Telemetry::disableLimits(int32_t value)
{
    ScopedLock hold(m_lock);
    m_limitsEnabled = value == 0;
    return m_limitsEnabled;
}

void Telemetry::setLogEventQueueing(bool value)
{
    ScopedLock hold(m_lock);
    m_logEventQueueing = value;
}

const Container* Telemetry::activeEvents() const
{
    ScopedLock hold(m_lock);
    return m_activeEvents;
}

const Container* Telemetry::groupStore() const
{
    ScopedLock hold(m_lock);
    return m_groupStore;
}

uint32_t Telemetry::configState() const
{
    ScopedLock hold(m_lock);
    return m_configState;
}

int64_t Telemetry::serverTime() const
{
    ScopedLock hold(m_lock);
    return m_serverTime;
}

int64_t Telemetry::configAppliedAt() const
{
    ScopedLock hold(m_lock);
    return m_configAppliedAt;
}

int64_t Telemetry::cacheUpdateCount() const
{
    ScopedLock hold(m_lock);
    return m_cacheUpdateCount;
}

uint64_t Telemetry::sequenceNumber() const
{
    ScopedLock hold(m_lock);
    return m_sequenceNumber;
}

bool Telemetry::limitsEnabled() const
{
    ScopedLock hold(m_lock);
    return m_limitsEnabled;
}

bool Telemetry::logEventQueueing() const
{
    ScopedLock hold(m_lock);
    return m_logEventQueueing;
}

bool Telemetry::updateTelemetryConfig() const
{
    ScopedLock hold(m_lock);
    return m_updateTelemetryConfig;
}

bool Telemetry::saveTelemetrySequenceNumber() const
{
    ScopedLock hold(m_lock);
    return m_saveTelemetrySequenceNumber;
}

bool Telemetry::logEventStats() const
{
    ScopedLock hold(m_lock);
    return m_logEventStats;
}

string Telemetry::configVersion() const
{
    ScopedLock hold(m_lock);
    return m_configVersion;
}

string Telemetry::appPublicIdOverride() const
{
    ScopedLock hold(m_lock);
    return m_appPublicIdOverride;
}

size_t Telemetry::eventInfoCount() const
{
    ScopedLock hold(m_lock);
    return m_eventInfos.size();
}

const string* Telemetry::bufferName(int32_t index) const
{
    ScopedLock hold(m_lock);
    if (m_bufferNames == nullptr || index < 0 || index >= kBufferCount)
        return nullptr;
    return &m_bufferNames[index];
}

int64_t Telemetry::bufferIdOf(const string& name) const
{
    ScopedLock hold(m_lock);
    auto found = m_bufferIdsByName.find(name);
    return found != m_bufferIdsByName.end() ? found->second : -1;
}

string Telemetry::eventBufferName(const string& eventName) const
{
    ScopedLock hold(m_lock);
    auto found = m_eventBufferNames.find(eventName);
    return found != m_eventBufferNames.end() ? found->second : string("");
}

void Telemetry::resetForTests()
{
    ScopedLock hold(m_lock);
    _clearEventInfos();
    Container::destroy(m_groupStore);
    m_groupStore = nullptr;
    Container::destroy(m_activeEvents);
    m_activeEvents = nullptr;
    for (EventBuffer& each : m_buffers) {
        each.clearQueue();
        each.~EventBuffer();
        new (&each) EventBuffer();
    }
    m_groupBufferNames.clear();
    m_bufferIdsByName.clear();
    m_eventBufferNames.clear();
    if (m_bufferNames != nullptr)
        for (int32_t i = 0; i < kBufferCount; ++i)
            m_bufferNames[i] = string("");
    m_serverTime = 0;
    m_cacheUpdateCount = 0;
    m_configAppliedAt = 0;
    m_configState = 0;
    m_sequenceNumber = 0;
    m_limitsEnabled = true;
    m_logEventQueueing = false;
    m_logEventStats = false;
    m_updateTelemetryConfig = false;
    m_saveTelemetrySequenceNumber = false;
    m_configVersion = string("");
    m_appPublicIdOverride = string("");
    m_flushes = 0;
    m_lastFlush = FlushRequest{};
}

bool Telemetry::setServerConfig(const Container& config)
{
    Container* copy = Container::createCopy(config);
    if (copy == nullptr)
        return false;
    ScopedLock hold(m_lock);
    Container::destroy(serverConfig);
    serverConfig = copy;
    return true;
}

} // namespace tamber

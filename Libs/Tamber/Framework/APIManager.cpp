#include "Tamber/Framework/APIManager.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/CommonFace.h"
#include "Tamber/Framework/DeviceFacts.h"
#include "Tamber/Framework/FilepathManager.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/SdkVersion.h"
#include "Tamber/Framework/StaticString.h"
#include "Tamber/Framework/Thread.h"
#include "Tamber/Framework/TimeUtility.h"

namespace tamber {

namespace {

constexpr const char* kClientInfoFile = "client.mzq";
constexpr const char* kSelfCheckVersion = "kunit";
constexpr uint64_t kTickIntervalMs = 8;

template <size_t N> void copyName(char (&to)[N], const char* from)
{
    std::memset(to, 0, N);
    if (from != nullptr)
        std::strncpy(to, from, N - 1);
}

// The whole text to a private temporary file beside the target, then renamed over it, so
// the old file is replaced only by a complete new one.
bool writeWhole(const string& path, const string& text)
{
    const string temporary = string::format("%s.tmp", path.c_str());
    ::unlink(temporary.c_str());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        Logger::log(3, "APIManager: cannot write %s (errno %d)", temporary.c_str(), errno);
        return false;
    }
    uint64_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.c_str() + written, static_cast<size_t>(text.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<uint64_t>(n);
    }
    const bool complete = written == text.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!complete || ::rename(temporary.c_str(), path.c_str()) != 0) {
        Logger::log(3, "APIManager: writing %s failed; the old file is kept", path.c_str());
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

// ---- Registrar ----

void APIManager::Registrar::registerApi(AddFn addFn, CreateFn createFn, DestroyFn destroyFn, int32_t apiId,
                                        const char* name, const char* serviceName, uint32_t dependencies,
                                        bool initEarly, bool requestsService)
{
    Registration* record = nullptr;
    for (uint32_t i = 0; i < m_apiCount && record == nullptr; ++i)
        if (m_records[i].apiId == apiId)
            record = &m_records[i];
    if (record == nullptr) {
        if (m_apiCount >= MAX_APIS) {
            Asserter::fail("m_apiCount < MAX_APIS", __LINE__, "APIManager.cpp", "%s", "");
            return;
        }
        record = &m_records[m_apiCount++];
    }
    if (!ShouldRegisterApi(static_cast<TAMBER_API>(apiId)))
        Asserter::fail("ShouldRegisterApi( ( TAMBER_API )apiId )", __LINE__, "APIManager.cpp", "%s", "");
    record->addFn = addFn;
    record->createFn = createFn;
    record->destroyFn = destroyFn;
    record->apiId = apiId;
    record->sortKey = apiId;
    record->dependencies = dependencies;
    copyName(record->name, name);
    copyName(record->serviceName, serviceName);
    record->initEarly = initEarly;
    record->requestsService = requestsService;
}

void APIManager::Registrar::createApis()
{
    std::stable_sort(m_records, m_records + m_apiCount,
                     [](const Registration& a, const Registration& b) { return a.sortKey < b.sortKey; });
    for (uint32_t i = 0; i < m_apiCount; ++i)
        if (m_records[i].addFn != nullptr)
            m_records[i].addFn(m_records[i]);
}

void APIManager::Registrar::destroyApis()
{
    for (uint32_t i = 0; i < m_apiCount; ++i)
        if (m_records[i].destroyFn != nullptr)
            m_records[i].destroyFn();
}

void APIManager::Registrar::registerServices(void (*add)(const char* serviceName))
{
    for (uint32_t i = 0; i < m_apiCount && add != nullptr; ++i) {
        if (!m_records[i].requestsService)
            continue;
        bool listed = false;
        for (uint32_t j = 0; j < i && !listed; ++j)
            listed =
                m_records[j].requestsService && std::strcmp(m_records[j].serviceName, m_records[i].serviceName) == 0;
        if (!listed)
            add(m_records[i].serviceName);
    }
}

// ---- Manager ----

APIManager::APIManager() = default;

APIManager::~APIManager()
{
    if (m_clientConfig != nullptr)
        Container::destroy(m_clientConfig);
}

bool APIManager::init()
{
    if (m_initialised)
        return true;
    m_lock.init();
    m_lastTick = Utility::getTickCount();
    initApis();
    m_initialised = true;
    return true;
}

void APIManager::addApi(APIPluggable* api, const Registration& record)
{
    if (m_entryCount >= MAX_APIS)
        return;
    APIEntry& entry = m_entries[m_entryCount++];
    entry.name = api != nullptr ? api->getName() : string(record.name);
    entry.serviceName = api != nullptr ? api->getServiceName() : string(record.serviceName);
    entry.apiId = record.apiId;
    entry.order = record.sortKey;
    entry.initEarly = record.initEarly ? 1 : 0;
    entry.api = api;
    entry.dependencies = record.dependencies;
    entry.initStatus = -1;
    if (record.apiId >= 0 && record.apiId < TAMBER_API_COUNT)
        m_apis[record.apiId] = api;
}

string APIManager::clientInfoPath()
{
    const string& folder = FilepathManager::GetInstance().GetPath(FilepathManager::TYPE_PERM);
    return string::format("%s%s", folder.c_str(), kClientInfoFile);
}

void APIManager::loadClientInfo()
{
    const string path = clientInfoPath();
    struct stat info {};
    bool readable = false;
    if (::stat(path.c_str(), &info) == 0 && static_cast<uint64_t>(info.st_size) > kClientInfoFileLimit)
        Logger::log(2, "APIManager: %s is larger than %llu bytes; starting afresh", path.c_str(),
                    static_cast<unsigned long long>(kClientInfoFileLimit));
    else
        readable = m_clientInfo.loadFromFile(path.c_str());

    // Kept only when written by this version (or for the self-check) with a record per API.
    const string current = SdkVersion::GetInstance().toString();
    Container* version = nullptr;
    string written;
    bool keep = readable && m_clientInfo.findContainer(staticstring("version"), version) != Container::end() &&
                version != nullptr && version->findString(staticstring("api"), written) != Container::end() &&
                (written == current || written == string(kSelfCheckVersion));
    for (Container::iterator at = m_clientInfo.begin(); keep && at != Container::end(); ++at)
        keep = at->isOfType(Container::T_Container);
    if (keep)
        return;
    if (readable)
        Logger::log(1, "APIManager: %s is of another version or malformed; starting afresh", path.c_str());
    m_clientInfo.clear(2, false);
    Container* fresh = Container::create();
    if (fresh == nullptr)
        return;
    fresh->insertString(staticstring("api"), current.c_str());
    if (m_clientInfo.insert(staticstring("version"), fresh) == Container::end())
        Container::destroy(fresh);
}

void APIManager::initApi(APIEntry& entry)
{
    if (entry.api == nullptr)
        return;
    Container* mine = nullptr;
    if (m_clientInfo.findContainer(staticstring(entry.name.c_str()), mine) == Container::end() || mine == nullptr) {
        mine = Container::create();
        if (mine != nullptr && m_clientInfo.insert(staticstring(entry.name.c_str()), mine) == Container::end()) {
            Container::destroy(mine);
            mine = nullptr;
        }
    }
    entry.initStatus = mine != nullptr ? entry.api->init(*mine) : -109;
}

void APIManager::initApis()
{
    Registrar::getInstance().createApis();
    m_lastTick = Utility::getTickCount();
    m_clientInfoLoaded = false;
    loadClientInfo();
    for (uint32_t i = 0; i < m_entryCount; ++i)
        if (m_entries[i].initEarly != 0)
            initApi(m_entries[i]);
    for (uint32_t i = 0; i < m_entryCount; ++i)
        if (m_entries[i].initEarly == 0)
            initApi(m_entries[i]);
    m_clientInfoLoaded = true;
    if (m_savePending)
        saveClientInfo();
}

void APIManager::deinit()
{
    if (!m_initialised)
        return;
    for (uint32_t i = m_entryCount; i-- > 0;) {
        if (m_entries[i].api != nullptr)
            m_entries[i].api->deinit();
        m_entries[i].initStatus = -1;
    }
    Registrar::getInstance().destroyApis();
    std::fill(std::begin(m_apis), std::end(m_apis), nullptr);
    for (uint32_t i = 0; i < m_entryCount; ++i)
        m_entries[i] = APIEntry{};
    m_entryCount = 0;
    m_clientInfo.clear(2, false);
    m_lastTick = 0;
    m_savePending = false;
    // A write asked for before the next start waits for that start's read of the file.
    m_clientInfoLoaded = false;
    m_discoveryInfo.clear(2, false);
    m_deviceInfo.clear(2, false);
    m_deviceInfoFilled = false;
    if (m_clientConfig != nullptr) {
        Container::destroy(m_clientConfig);
        m_clientConfig = nullptr;
    }
    m_initialised = false;
}

APIPluggable* APIManager::lookup(int32_t apiId)
{
    for (uint32_t i = 0; i < m_entryCount; ++i)
        if (m_entries[i].apiId == apiId)
            return m_entries[i].api;
    return nullptr;
}

APIPluggable* APIManager::findApi(const char* name, bool byKey)
{
    if (name == nullptr)
        return nullptr;
    for (uint32_t i = 0; i < m_entryCount; ++i) {
        const char* entryName = m_entries[i].name.c_str();
        if (byKey ? std::strcmp(entryName, name) == 0 : strcasecmp(entryName, name) == 0)
            return m_entries[i].api;
    }
    return nullptr;
}

int32_t APIManager::getInitStatus(int32_t apiId)
{
    for (uint32_t i = 0; i < m_entryCount; ++i)
        if (m_entries[i].apiId == apiId)
            return m_entries[i].initStatus;
    return -1;
}

bool APIManager::isApiInitialized(int32_t apiId)
{
    APIPluggable* api = lookup(apiId);
    return api != nullptr && api->getStatus() == 0;
}

bool APIManager::isApiRegistered(int32_t apiId)
{
    const APIEntry* entry = nullptr;
    for (uint32_t i = 0; i < m_entryCount && entry == nullptr; ++i)
        if (m_entries[i].apiId == apiId)
            entry = &m_entries[i];
    if (entry == nullptr || entry->api == nullptr || entry->api->getStatus() != 0)
        return false;
    // One level deep: the mutual dependencies of the core APIs stay harmless.
    for (int32_t n = 0; n < TAMBER_API_COUNT; ++n) {
        if ((entry->dependencies & (1u << n)) == 0)
            continue;
        if (m_apis[n] == nullptr)
            m_apis[n] = lookup(n);
        if (m_apis[n] == nullptr || m_apis[n]->getStatus() != 0)
            return false;
    }
    return true;
}

void APIManager::tick()
{
    tickAt(Utility::getTickCount(), Utility::getTime());
}

void APIManager::tickAt(uint64_t tickMs, int64_t nowSeconds)
{
    const uint64_t elapsed = tickMs - m_lastTick;
    if (tickMs < m_lastTick || elapsed < kTickIntervalMs)
        return;
    m_lastTick = tickMs;
    forEachApi([&](APIPluggable& api) { api.tick(nowSeconds, elapsed); });
}

Container* APIManager::getClientInfo(const char* name, bool create)
{
    if (name == nullptr || m_clientInfo.empty())
        return nullptr;
    ScopedLock hold(m_lock);
    Container* child = nullptr;
    if (m_clientInfo.findContainer(staticstring(name), child) != Container::end() && child != nullptr)
        return child;
    if (!create || m_clientInfo.exists(staticstring(name)))
        return nullptr;
    child = Container::create();
    if (child != nullptr && m_clientInfo.insert(staticstring(name), child) == Container::end()) {
        Container::destroy(child);
        child = nullptr;
    }
    return child;
}

bool APIManager::setClientInfo(int32_t apiId, Container* container)
{
    APIPluggable* api = container != nullptr ? lookup(apiId) : nullptr;
    if (api == nullptr)
        return false;
    const staticstring name(api->getName().c_str());
    Container* old = nullptr;
    {
        ScopedLock hold(m_lock);
        if (m_clientInfo.findContainer(name, old) == Container::end() || old == nullptr)
            return false;
        m_clientInfo.erase(name, true);
        if (m_clientInfo.insert(name, container) == Container::end()) {
            m_clientInfo.insert(name, old); // keep what was there
            return false;
        }
        saveClientInfo();
    }
    if (old != container)
        Container::destroy(old);
    return true;
}

void APIManager::saveClientInfo()
{
    if (!m_clientInfoLoaded) {
        m_savePending = true;
        return;
    }
    ScopedLock hold(m_lock);
    Container* copy = Container::createCopy(m_clientInfo);
    if (copy == nullptr)
        return;
    // An API's empty record is not worth a line in the file.
    for (Container::iterator at = copy->begin(); at != Container::end();) {
        Container* child = at->isOfType(Container::T_Container) ? at->AsContainer() : nullptr;
        if (child != nullptr && child->empty())
            at = copy->erase(at);
        else
            ++at;
    }
    string text;
    if (copy->toJson(text, true, false) && text.appendChar('\n'))
        writeWhole(clientInfoPath(), text);
    Container::destroy(copy);
    m_savePending = false;
}

template <typename Call> void APIManager::forEachApi(Call call)
{
    for (uint32_t i = 0; i < m_entryCount; ++i)
        if (m_entries[i].api != nullptr)
            call(*m_entries[i].api);
}

void APIManager::setClientConfig(Container* config)
{
    if (config != nullptr && config != m_clientConfig) {
        if (m_clientConfig != nullptr)
            Container::destroy(m_clientConfig);
        m_clientConfig = config;
    }
    forEachApi([&](APIPluggable& api) { api.onClientConfig(m_clientConfig); });
}

void APIManager::notifyPortvaneOnline()
{
    forEachApi([](APIPluggable& api) { api.onPortvaneOnline(); });
}

void APIManager::notifyPortvaneOffline()
{
    // The discovery client hears it first, then once more as an entry.
    if (APIPluggable* discovery = lookup(TAMBER_API_PortvaneClient))
        discovery->onPortvaneOffline();
    forEachApi([](APIPluggable& api) { api.onPortvaneOffline(); });
}

namespace {
constinit APIManager::DiscoveryRunner g_discoveryRunner;
} // namespace

void APIManager::setDiscoveryRunner(DiscoveryRunner runner)
{
    g_discoveryRunner = runner;
}

int32_t APIManager::retrieveServiceDefsAndNotify(int32_t attempts, int32_t* finalState)
{
    constexpr int32_t kRetrieved = 2;
    constexpr int32_t kLastUnblocked = -1;
    const int32_t limit = RequestSettings::current().precacheMode >= 1 ? 3 : attempts;
    int32_t state = -1;
    int32_t result = -1;
    if (g_discoveryRunner.retrieve != nullptr) {
        for (int32_t made = 0;;) {
            result = g_discoveryRunner.retrieve(state);
            ++made;
            if (result >= 0 || result == -5 || state == kRetrieved || state < kLastUnblocked || made >= limit)
                break;
            const int32_t delay =
                g_discoveryRunner.retryDelaySeconds != nullptr ? g_discoveryRunner.retryDelaySeconds() : 0;
            if (delay > 0)
                Thread::sleep(static_cast<uint32_t>(delay) * 1000u);
        }
    }
    if (state == kRetrieved)
        notifyPortvaneOnline();
    if (finalState != nullptr)
        *finalState = state;
    return result;
}

void APIManager::notifyServiceDefsRetrieved(bool isConfigOnly)
{
    if (m_initialised)
        forEachApi([&](APIPluggable& api) { api.onServiceDefsRetrieved(isConfigOnly); });
}

void APIManager::notifyLoggedOn(bool isCached)
{
    if (!m_deviceInfoFilled) {
        // The application's facts first; the ones it left out are the SDK's own.
        if (APIManagerListener* listener = g_discoveryRunner.listener ? g_discoveryRunner.listener() : nullptr)
            listener->GetDeviceInfo(m_deviceInfo);
        fillDeviceFacts(m_deviceInfo, RequestSettings::current().appPublicId.c_str());
        m_deviceInfoFilled = true;
    }
    forEachApi([&](APIPluggable& api) { api.onLoggedOn(isCached); });
}

void APIManager::notifyLoggedOff()
{
    forEachApi([](APIPluggable& api) { api.onLoggedOff(); });
}

void APIManager::notifyFailedLogon()
{
    forEachApi([](APIPluggable& api) { api.onFailedLogon(); });
}

} // namespace tamber

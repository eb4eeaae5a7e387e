// The configuration the telemetry service hands out ("configs.generate"): its event
// definition groups merged into the local store by status and version, the active events
// and their buffer names derived from the store, and each buffer's settings.
#include <new>

#include "Platform/NumberConversion.h"
#include "Tamber/API/Telemetry/Telemetry.h"
#include "Tamber/Framework/APIManager.h"
#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Portvane/PortvaneClient.h"
#include "Tamber/Framework/RequestId.h"
#include "Tamber/Framework/TextTests.h"
#include "Tamber/Framework/TimeUtility.h"
#include "Tamber/Framework/TokenStore.h"
#include "Tamber/Rest/LogMessage.h"
#include "Tamber/Rest/Message.h"

namespace tamber {

namespace {

const char* const kFile = "TelemetryConfig.cpp";
const char* const kExchange = "tamber::Telemetry::_getServerConfig";

staticstring key(const char* text)
{
    return staticstring::literal(text);
}

bool isGroupsContainer(Container::Node& node)
{
    return node.isOfType(Container::T_Container) && node.AsContainer() != nullptr;
}

bool discoveryRetrieved()
{
    const PortvaneClient* discovery = HeapSingleton<PortvaneClient>::peekInstance();
    return discovery != nullptr && discovery->state() == PortvaneClient::kStateServiceDefsRetrieved;
}

// Replaces a keyed child; the copy is deleted when the container refuses it.
bool putCopy(Container& into, const staticstring& name, const Container& value)
{
    Container* copy = Container::createCopy(value);
    if (copy == nullptr)
        return false;
    into.erase(name);
    if (into.insert(name, copy) == Container::end()) {
        Container::destroy(copy);
        return false;
    }
    return true;
}

void readInteger(Container& settings, const char* name, int64_t& field)
{
    settings.findI64(key(name), field);
}

// Reals are truncated toward zero; NaN, infinities and values past 64 bits never meet a cast.
void readReal(Container& settings, const char* name, int64_t& field)
{
    auto found = settings.find(key(name), Container::T_Real);
    if (found != Container::end())
        field = Platform::ClampToInt64(found->AsDouble());
}

uint32_t flagOf(Container& settings, const char* name, uint32_t bit)
{
    bool value = false;
    return settings.findBool(key(name), value) != Container::end() && value ? bit : 0;
}

} // namespace

Container* Telemetry::groupListOfStore()
{
    ScopedLock hold(m_lock);
    if (m_groupStore == nullptr)
        return nullptr;
    Container* list = Container::create();
    if (list == nullptr)
        return nullptr;
    for (auto it = m_groupStore->begin(); it != Container::end(); ++it) {
        Container* group = it->isOfType(Container::T_Container) ? it->AsContainer() : nullptr;
        if (group == nullptr)
            continue;
        Container* entry = Container::create();
        if (entry == nullptr)
            continue;
        auto id = group->find(key("eventDefGroupId"));
        if (id != Container::end())
            entry->insertNode(key("eventDefGroupId"), *id);
        auto version = group->find(key("version"));
        if (version != Container::end())
            entry->insertNode(key("version"), *version);
        list->m_isArray = 1;
        if (list->pushBackContainer(entry) == Container::end())
            Container::destroy(entry);
    }
    return list;
}

int32_t Telemetry::getServerConfig(uint32_t flags, int32_t requestId, Completion callback)
{
    if (!APIManager::GetInstance().isApiRegistered(TAMBER_API_Telemetry))
        return -111;
    if (!onCommandThread()) {
        if ((flags & kCallQueued) != 0) {
            Logger::log(0, "getServerConfig(%08x): Command %d Queued", flags, requestId);
            return queue(kCommandServerConfig, requestId, flags, nullptr, nullptr, callback, true);
        }
        Logger::log(0, "getServerConfig(%08x)", flags);
    }
    Container* groupList = groupListOfStore();
    Container* response = Container::create();
    int32_t result = -109;
    if (response != nullptr) {
        result = _getServerConfig(*response, groupList);
        if (result >= 0 && _processServerConfig(*response) >= 0) {
            ScopedLock hold(m_lock);
            m_configState = 2;
        }
    }
    deliver(kCommandServerConfig, requestId, flags, result, nullptr, callback);
    Container::destroy(response);
    Container::destroy(groupList);
    return result;
}

int32_t Telemetry::_getServerConfig(Container& response, Container* groupList)
{
    string tokenKey;
    const string token = Token::getInstance().getToken(Token::TOKEN_ANY_REFRESHABLE, tokenKey, true);
    if (!Utility::isValidID(token)) {
        Logger::log(3, "Failed to get ServerConfig, no access token available.");
        return -1;
    }
    Message message("telemetry", "configs.generate", 1, Context::GetInstance().nextRequestId());
    message.setTokenSelector(Token::TOKEN_ANY_REFRESHABLE);
    string version;
    {
        ScopedLock hold(m_lock);
        version = m_configVersion;
    }
    if (!version.empty()) {
        if (Container* criteria = Container::create()) {
            criteria->insertString(key("version"), version.c_str());
            if (message.insert(key("criteria"), criteria) == Container::end())
                Container::destroy(criteria);
        }
    }
    if (groupList != nullptr && message.params() != nullptr)
        putCopy(*message.params(), key("eventDefGroups"), *groupList);
    const bool logged = discoveryRetrieved();
    if (logged)
        Utility::logMessage(0, kExchange, "Message", message);
    const int32_t sent = send(kExchange, message, response, true, 17);
    const int32_t result = sent < 0 ? failureOf(response, kExchange) : 0;
    if (logged)
        Utility::logMessage(0, kExchange, "Response", response);
    return result;
}

int32_t Telemetry::_processServerConfig(Container& response)
{
    Container* answer = nullptr;
    if (response.findContainer(key("result"), answer) == Container::end())
        return 0;
    Container groupsByName;
    Container settings;
    ScopedLock hold(m_lock);
    for (auto it = answer->begin(); it != Container::end(); ++it) {
        Container* record = it->isOfType(Container::T_Container) ? it->AsContainer() : nullptr;
        if (record == nullptr)
            continue;
        string configDefId;
        string name;
        string type("UNKNOWN");
        Container* properties = nullptr;
        Container* groups = nullptr;
        int64_t serverTime = 0;
        if (record->findString(key("configDefId"), configDefId) == Container::end() ||
            record->findString(key("name"), name) == Container::end() ||
            record->findContainer(key("properties"), properties) == Container::end() || properties->isArray() ||
            record->findI64(key("serverTime"), serverTime) == Container::end() ||
            record->findContainer(key("eventDefGroups"), groups) == Container::end()) {
            Logger::log(2, "Telemetry: a configuration lacks one of its required members; answer refused");
            return -102;
        }
        record->findString(key("type"), type);
        const staticstring configName(name.c_str());
        if (!putCopy(groupsByName, configName, *groups) || !putCopy(settings, configName, *properties)) {
            // Out of memory, or a name no container key may have ("_" first).
            Logger::log(2, "Telemetry: configuration '%s' could not be taken", name.c_str());
            return -102;
        }
        Container* applied = nullptr;
        if (settings.findContainer(configName, applied) == Container::end())
            return -102;
        applied->insertString(key("name"), name.c_str());
        applied->insertString(key("type"), type.c_str());
        applied->insertString(key("configDefId"), configDefId.c_str());
        m_serverTime = serverTime;
    }

    Container* store = m_groupStore != nullptr ? Container::createCopy(*m_groupStore) : Container::create();
    if (store == nullptr)
        return -109;
    _applyBufferSettings(settings);
    const int32_t merged = _mergeEventDefGroups(groupsByName, *store);
    if (merged < 0) {
        Container::destroy(store);
        return merged;
    }
    Container* active = Container::create();
    if (active == nullptr) {
        Container::destroy(store);
        return -109;
    }
    _buildActiveEvents(*active, *store);
    m_configAppliedAt = Utility::getTime();
    _setActiveEvents(active, store);
    int64_t savedSequence = 0;
    if (m_saveTelemetrySequenceNumber && m_configCache != nullptr &&
        m_configCache->findI64(key("sequenceNumber"), savedSequence) != Container::end())
        m_sequenceNumber = static_cast<uint32_t>(savedSequence);
    Container* cache = Container::create();
    if (cache == nullptr)
        return -109;
    if (_saveConfigsToCache(*cache)) {
        Container::destroy(m_configCache);
        m_configCache = cache;
    } else {
        Container::destroy(cache);
    }
    return 0;
}

void Telemetry::_applyBufferSettings(Container& settings)
{
    if (!APIManager::GetInstance().isApiRegistered(TAMBER_API_Telemetry))
        return;
    int32_t index = 0;
    for (auto it = settings.begin(); it != Container::end() && index < kBufferCount; ++it, ++index) {
        const string name(it.key().c_str(), it.key().size());
        m_bufferIdsByName[name] = index;
        if (m_bufferNames != nullptr)
            m_bufferNames[index] = name;
        Container* values = it->isOfType(Container::T_Container) ? it->AsContainer() : nullptr;
        if (values == nullptr)
            continue;
        EventBuffer& target = m_buffers[index];
        readInteger(*values, "flushAtQueueSize", target.m_flushAtQueueSize);
        readInteger(*values, "flushAtQueueMemSizeBytes", target.m_flushAtQueueMemSizeBytes);
        readReal(*values, "periodicEventIntervalSeconds", target.m_periodicEventIntervalSeconds);
        readReal(*values, "flushPeriodicallyIntervalSeconds", target.m_flushPeriodicallyIntervalSeconds);
        readInteger(*values, "maxBufferBytes", target.m_maxBufferBytes);
        readInteger(*values, "maxFlushBufferSize", target.m_maxFlushBufferSize);
        readInteger(*values, "flushDelayOnErrors", target.m_flushDelayOnErrors);
        readInteger(*values, "FlushSizeOnError", target.m_flushSizeOnError);
        target.m_flushRetryCount = 1;
        readInteger(*values, "flushRetryCount", target.m_flushRetryCount);
        target.m_flags = flagOf(*values, "shouldFlushAtQueueSize", TelemetryBuffers::kFlushAtQueueSize) |
                         flagOf(*values, "shouldFlushAtQueueMemSize", TelemetryBuffers::kFlushAtQueueMemSize) |
                         flagOf(*values, "shouldFlushPeriodically", TelemetryBuffers::kFlushPeriodically) |
                         flagOf(*values, "shouldPriorityFlush", TelemetryBuffers::kPriorityFlush);
        target.m_name = string("UNKNOWN");
        target.m_configDefId = string("UNKNOWN");
        target.m_type = string("UNKNOWN");
        values->findString(key("name"), target.m_name);
        values->findString(key("configDefId"), target.m_configDefId);
        values->findString(key("type"), target.m_type);
    }
}

int32_t Telemetry::_mergeEventDefGroups(Container& groupsByName, Container& store)
{
    ++m_cacheUpdateCount;
    for (auto it = groupsByName.begin(); it != Container::end(); ++it) {
        if (!isGroupsContainer(**it))
            continue;
        const string name(it.key().c_str(), it.key().size());
        const int32_t merged = _mergeConfigEventDefGroups(*it->AsContainer(), store, name);
        if (merged < 0)
            return merged;
    }
    return 0;
}

bool Telemetry::_checkEventDefGroups(Container& groups)
{
    for (auto it = groups.begin(); it != Container::end(); ++it) {
        Container* group = it->isOfType(Container::T_Container) ? it->AsContainer() : nullptr;
        if (group == nullptr || group->isArray())
            return true;
        string id;
        if (group->findString(key("eventDefGroupId"), id) == Container::end() || !Utility::isValidID(id))
            return true;
        int64_t status = 0;
        auto statusNode = group->find(key("status"));
        if (statusNode != Container::end()) {
            if (!statusNode->isOfType(Container::T_Int))
                return true;
            status = statusNode->AsInt64();
        }
        if (status == 0) {
            int64_t version = 0;
            Container* defs = nullptr;
            if (group->findI64(key("version"), version) == Container::end() ||
                group->findContainer(key("eventDefs"), defs) == Container::end())
                return true;
        }
    }
    return false;
}

int32_t Telemetry::_mergeConfigEventDefGroups(Container& groups, Container& store, const string& configName)
{
    if (_checkEventDefGroups(groups)) {
        Logger::log(2, "Telemetry: the event definition groups of '%s' are refused", configName.c_str());
        return -102;
    }
    for (auto it = groups.begin(); it != Container::end(); ++it) {
        Container& group = *it->AsContainer();
        int64_t status = 0;
        if (group.findI64(key("status"), status) == Container::end())
            group.insertI64(key("status"), 0);
        string id;
        group.findString(key("eventDefGroupId"), id);
        const staticstring groupKey(id.c_str());
        m_groupBufferNames[id] = configName;
        Container* stored = nullptr;
        switch (status) {
        case 0: {
            store.erase(groupKey);
            Container* copy = Container::createCopy(group);
            if (copy == nullptr) {
                Asserter::fail("newEventDefGroup", __LINE__, kFile, "%s", "");
                break;
            }
            copy->insertString(key("bufferName"), configName.c_str());
            auto index = m_bufferIdsByName.try_emplace(configName, 0).first;
            copy->insertI64(key("bufferId"), index->second);
            copy->insertI64(key("cacheUpdateCount"), m_cacheUpdateCount);
            if (store.insert(groupKey, copy) == Container::end())
                Container::destroy(copy);
            break;
        }
        case 1:
            if (store.findContainer(groupKey, stored) != Container::end()) {
                stored->insertI64(key("status"), 1);
                stored->insertI64(key("cacheUpdateCount"), m_cacheUpdateCount);
            }
            break;
        case 2:
            // Stays stored with its old generation: inactive.
            break;
        case 3:
            store.erase(groupKey);
            break;
        default:
            Logger::log(2, "Telemetry: event definition group '%s' has unknown status %lld", id.c_str(),
                        static_cast<long long>(status));
            return -102;
        }
    }
    return 0;
}

void Telemetry::_buildActiveEvents(Container& active, Container& store)
{
    active.clear(Container::kOwnedBySdk, false);
    bool badIndexLogged = false;
    for (auto it = store.begin(); it != Container::end(); ++it) {
        Container* group = it->isOfType(Container::T_Container) ? it->AsContainer() : nullptr;
        if (group == nullptr) {
            Asserter::fail("eventDefGroup != NULL", __LINE__, kFile, "%s", "");
            Logger::log(2, "_buildActiveEvents() - stored group '%s' is not an object; skipped", it.key().c_str());
            continue;
        }
        string id;
        group->findString(key("eventDefGroupId"), id);
        string bufferName;
        int64_t bufferId = 0;
        if (group->findString(key("bufferName"), bufferName) != Container::end() &&
            group->findI64(key("bufferId"), bufferId) != Container::end()) {
            if (bufferId >= 0 && bufferId < kBufferCount) {
                m_bufferIdsByName[bufferName] = bufferId;
                m_groupBufferNames[id] = bufferName;
                if (m_bufferNames != nullptr)
                    m_bufferNames[bufferId] = bufferName;
            } else {
                // Only three buffers exist: the group's events get none (they answer -100).
                if (!badIndexLogged)
                    Logger::log(2, "_buildActiveEvents() - bufferId %lld of group '%s' is outside the buffers",
                                static_cast<long long>(bufferId), id.c_str());
                badIndexLogged = true;
                bufferName = string("");
            }
        } else {
            auto known = m_groupBufferNames.find(id);
            if (known != m_groupBufferNames.end()) {
                bufferName = known->second;
            } else {
                Asserter::failNoExpression(__LINE__, kFile, "%s", "");
                bufferName = string("");
            }
        }
        int64_t status = 0;
        int64_t generation = 0;
        group->findI64(key("status"), status);
        group->findI64(key("cacheUpdateCount"), generation);
        if (generation != m_cacheUpdateCount || static_cast<uint64_t>(status) > 1)
            continue;
        Container* defs = nullptr;
        if (group->findContainer(key("eventDefs"), defs) == Container::end()) {
            Asserter::fail("eventDefs", __LINE__, kFile, "%s", "");
            Logger::log(2, "_buildActiveEvents() - active group '%s' has no eventDefs; skipped", id.c_str());
            continue;
        }
        for (auto def = defs->begin(); def != Container::end(); ++def) {
            Container* definition = def->isOfType(Container::T_Container) ? def->AsContainer() : nullptr;
            if (definition == nullptr)
                continue;
            string name;
            definition->findString(key("name"), name);
            const staticstring eventKey(name.c_str());
            if (active.exists(eventKey)) {
                Logger::log(2,
                            "_buildActiveEvents() - Duplicate eventName '%s'. Ignoring subsequent instance and using "
                            "the first definition",
                            name.c_str());
                continue;
            }
            if (putCopy(active, eventKey, *definition))
                m_eventBufferNames[name] = bufferName;
        }
    }
}

bool Telemetry::applyGroupStoreForTests(const Container& store)
{
    ScopedLock hold(m_lock);
    Container* copy = Container::createCopy(store);
    Container* active = Container::create();
    if (copy == nullptr || active == nullptr) {
        Container::destroy(copy);
        Container::destroy(active);
        return false;
    }
    _buildActiveEvents(*active, *copy);
    m_configAppliedAt = Utility::getTime();
    _setActiveEvents(active, copy);
    return true;
}

void Telemetry::_setActiveEvents(Container* active, Container* store)
{
    _clearEventInfos();
    Container::destroy(m_groupStore);
    m_groupStore = store;
    Container::destroy(m_activeEvents);
    m_activeEvents = active;
}

void Telemetry::_clearEventInfos()
{
    for (auto& [name, info] : m_eventInfos)
        delete info;
    m_eventInfos.clear();
}

} // namespace tamber

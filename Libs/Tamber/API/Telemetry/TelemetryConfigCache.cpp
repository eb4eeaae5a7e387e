// The applied configuration kept in the response cache as "telemetry.configs", so that a new
// run accepts events from its start, also offline. The cache file is outside data (its cipher
// only obscures it): the loader checks the whole object before anything changes.
#include "Tamber/API/Telemetry/Telemetry.h"
#include "Tamber/Cache/CacheKey.h"
#include "Tamber/Cache/CacheManager.h"
#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/Keys.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/SignedOnPlayer.h"
#include "Tamber/Framework/Singleton.h"
#include "Tamber/Framework/TextTests.h"
#include "Tamber/Rest/Message.h"

namespace tamber {

namespace {

const char* const kFile = "TelemetryConfigCache.cpp";
constexpr int32_t kCacheTokenSelector = 2;
// Far above any real configuration; a larger stored object is refused, not walked.
constexpr uint64_t kMaxCachedGroups = 1024;
constexpr uint64_t kMaxDefinitionsPerGroup = 4096;
// Levels of containers, the object itself the first: the five of a definition in its group
// and room below it for a rule as deep as the condition evaluator takes.
constexpr int32_t kMaxCachedDepth = 72;

staticstring key(const char* text)
{
    return staticstring::literal(text);
}

string playerId()
{
    const SignedOnPlayer* signOn = SignedOnPlayer::peek();
    return signOn != nullptr ? signOn->signedOnPlayerId() : string("");
}

Container* objectAt(Container::Node& node)
{
    return node.isOfType(Container::T_Container) ? node.AsContainer() : nullptr;
}

Container* childObject(Container& parent, const char* name)
{
    Container* child = nullptr;
    parent.findContainer(key(name), child);
    return child;
}

bool hasInteger(Container& object, const char* name)
{
    return object.find(key(name), Container::T_Int) != Container::end();
}

bool hasString(Container& object, const char* name)
{
    return object.find(key(name), Container::T_String) != Container::end();
}

int64_t integerOr0(Container& object, const char* name)
{
    int64_t value = 0;
    object.findI64(key(name), value);
    return value;
}

bool validProperties(Container& properties)
{
    for (auto at = properties.begin(); at != Container::end(); ++at) {
        Container* entry = objectAt(**at);
        if (entry == nullptr)
            return false;
        for (const char* name :
             {"forceFlushAtQueueSize", "forceFlushAtQueueMemSize", "forceFlushPeriodicIntervalSeconds",
              "periodicEventIntervalSeconds", "settingsFlagsTag"})
            if (!hasInteger(*entry, name))
                return false;
        if (!hasString(*entry, "name"))
            return false;
    }
    return true;
}

bool validGroup(const staticstring& groupKey, Container& group)
{
    if (!Utility::isValidID(string(groupKey.c_str(), groupKey.size())))
        return false;
    Container* definitions = childObject(group, "eventDefs");
    if (!hasString(group, "eventDefGroupId") || !hasInteger(group, "status") || definitions == nullptr ||
        !hasString(group, "bufferName") || definitions->size() > kMaxDefinitionsPerGroup)
        return false;
    // The index must name one of the three buffers.
    auto index = group.find(key("bufferId"));
    if (index != Container::end()) {
        int64_t value = -1;
        if (!index->isOfType(Container::T_Int) || group.findI64(key("bufferId"), value) == Container::end() ||
            value < 0 || value >= TelemetryBuffers::kBufferCount)
            return false;
    }
    for (auto at = definitions->begin(); at != Container::end(); ++at) {
        Container* definition = objectAt(**at);
        string id;
        if (definition == nullptr || definition->findString(key("eventDefId"), id) == Container::end() ||
            !Utility::isValidID(id) || !hasString(*definition, "name") || !hasInteger(*definition, "priority"))
            return false;
    }
    return true;
}

// Whether no container below lies deeper than levels (this one counting as the first); the
// walk stops at the limit, so a hostile object costs no deeper recursion than a sound one.
bool withinDepth(Container& container, int32_t levels)
{
    if (levels <= 0)
        return false;
    for (auto at = container.begin(); at != Container::end(); ++at) {
        Container* child = objectAt(**at);
        if (child != nullptr && !withinDepth(*child, levels - 1))
            return false;
    }
    return true;
}

bool validCache(Container& object)
{
    if (!withinDepth(object, kMaxCachedDepth))
        return false;
    Container* properties = childObject(object, "properties");
    if (properties == nullptr || !validProperties(*properties))
        return false;
    Container* store = childObject(object, "eventGroupCache");
    if (store == nullptr || store->isArray() || store->size() > kMaxCachedGroups)
        return false;
    for (auto at = store->begin(); at != Container::end(); ++at) {
        Container* group = objectAt(**at);
        if (group == nullptr || !validGroup(at.key(), *group))
            return false;
    }
    return true;
}

} // namespace

int32_t Telemetry::_buildConfigsCache(Container& target)
{
    if (m_groupStore != nullptr) {
        Container* copy = Container::createCopy(*m_groupStore);
        if (copy == nullptr)
            return -109;
        target.erase(key("eventGroupCache"));
        if (target.insert(key("eventGroupCache"), copy) == Container::end()) {
            Container::destroy(copy);
            return -109;
        }
        for (auto at = copy->begin(); at != Container::end(); ++at) {
            const string groupId(at.key().c_str(), at.key().size());
            Container* group = objectAt(**at);
            if (group == nullptr)
                continue;
            if (hasInteger(*group, "cacheUpdateCount"))
                group->insertI64(key("cacheUpdateCount"), 0);
            if (hasInteger(*group, "status"))
                group->insertI64(key("status"), 1);
            // A group whose buffer is unknown is written without it: the loader then refuses
            // the object rather than guess a buffer.
            auto name = m_groupBufferNames.find(groupId);
            if (name == m_groupBufferNames.end()) {
                Asserter::failNoExpression(__LINE__, kFile, "%s", "");
                group->erase(key("bufferName"));
                group->erase(key("bufferId"));
                continue;
            }
            group->insertString(key("bufferName"), name->second.c_str());
            auto index = m_bufferIdsByName.find(name->second);
            if (index == m_bufferIdsByName.end()) {
                Asserter::failNoExpression(__LINE__, kFile, "%s", "");
                group->erase(key("bufferName"));
                group->erase(key("bufferId"));
                continue;
            }
            group->insertI64(key("bufferId"), index->second);
        }
    }
    Container* properties = Container::create();
    target.erase(key("properties"));
    if (properties == nullptr || target.insert(key("properties"), properties) == Container::end()) {
        Container::destroy(properties);
        return -109;
    }
    if (m_saveTelemetrySequenceNumber)
        target.insertI64(key("sequenceNumber"), static_cast<int64_t>(m_sequenceNumber));
    for (int32_t i = 0; i < kBufferCount; ++i) {
        const EventBuffer& buffer = m_buffers[i];
        Container* entry = Container::create();
        if (entry == nullptr)
            return -109;
        entry->insertI64(key("forceFlushAtQueueSize"), buffer.m_flushAtQueueSize);
        entry->insertI64(key("forceFlushAtQueueMemSize"), buffer.m_flushAtQueueMemSizeBytes);
        entry->insertI64(key("forceFlushPeriodicIntervalSeconds"), buffer.m_flushPeriodicallyIntervalSeconds);
        entry->insertI64(key("periodicEventIntervalSeconds"), buffer.m_periodicEventIntervalSeconds);
        entry->insertI64(key("maxBufferBytes"), buffer.m_maxBufferBytes);
        entry->insertI64(key("maxFlushBufferSize"), buffer.m_maxFlushBufferSize);
        entry->insertI64(key("settingsFlagsTag"), buffer.m_flags);
        entry->insertI64(key("flushDelayOnErrors"), buffer.m_flushDelayOnErrors);
        entry->insertI64(key("FlushSizeOnError"), buffer.m_flushSizeOnError);
        entry->insertString(key("name"), m_bufferNames != nullptr ? m_bufferNames[i].c_str() : "");
        if (properties->pushBackContainer(entry) == Container::end()) {
            Container::destroy(entry);
            return -109;
        }
    }
    return 0;
}

bool Telemetry::_saveConfigsToCache(Container& out)
{
    ScopedLock hold(m_lock);
    CacheManager& cache = CacheManager::GetInstance();
    // The envelope names the item; it is never sent.
    Message request("telemetry", "configs", 1, 0);
    request.setTokenSelector(kCacheTokenSelector);
    const string player = playerId();
    ScopedLock cacheHold(cache.lock());
    CacheKeys keys;
    Container* item = cache.findItem(getServiceName().c_str(), player.c_str(), request, keys);
    // The lookup falls back on the item of the empty id: a signed-on player's configuration
    // goes into an item of its own, never over that one.
    if (item != nullptr && !player.empty()) {
        CacheKeys shared;
        if (item == cache.findItem(getServiceName().c_str(), "", request, shared))
            item = nullptr;
    }
    Container* cached = item != nullptr ? childObject(*item, "cachedResponse") : nullptr;
    if (cached != nullptr) {
        Container* result = childObject(*cached, "result");
        if (result == nullptr) {
            result = Container::create();
            if (result == nullptr || cached->insert(key("result"), result) == Container::end()) {
                Container::destroy(result);
                return false;
            }
        }
        result->clear(Container::kOwnedBySdk, false);
        if (_buildConfigsCache(*result) != 0)
            return false;
        item->erase(key("preCache"));
        out.copyFrom(*result);
        cache.markDirty();
        cache.flushCache("");
        return true;
    }
    if (!CacheKey::keysFromRequest(getServiceName().c_str(), player.c_str(), request, keys))
        return false;
    Container data;
    Container* result = Container::create();
    if (result == nullptr || data.insert(key("result"), result) == Container::end()) {
        Container::destroy(result);
        return false;
    }
    if (_buildConfigsCache(*result) != 0)
        return false;
    out.copyFrom(*result);
    if (!cache.createItemFromClientData(request, data, -1, -1, "", true, true, keys))
        return false;
    Logger::log(1, "Telemetry::_saveConfigsToCache:Saving cache...");
    cache.saveCache("");
    return true;
}

bool Telemetry::_loadConfigsFromCache(Container& out)
{
    ScopedLock hold(m_lock);
    CacheManager& cache = CacheManager::GetInstance();
    // The envelope names the item; it is never sent.
    Message request("telemetry", "configs", 1, 0);
    request.setTokenSelector(kCacheTokenSelector);
    const string player = playerId();
    ScopedLock cacheHold(cache.lock());
    CacheKeys keys;
    Container* item = cache.findItem(getServiceName().c_str(), player.c_str(), request, keys);
    Container* cached = item != nullptr ? childObject(*item, "cachedResponse") : nullptr;
    Container* object = cached != nullptr ? childObject(*cached, "result") : nullptr;
    if (object == nullptr)
        return false;
    if (_applyCachedConfigs(*object) < 0)
        return false;
    out.copyFrom(*object);
    return true;
}

int32_t Telemetry::_applyCachedConfigs(Container& object)
{
    if (!validCache(object)) {
        Logger::log(2, "Telemetry: the cached configuration is not well formed; nothing restored");
        return -103;
    }
    Container* groups = childObject(object, "eventGroupCache");
    Container* store = groups != nullptr ? Container::createCopy(*groups) : Container::create();
    if (store == nullptr)
        return -109;
    Container* active = nullptr;
    if (!store->empty()) {
        active = Container::create();
        if (active == nullptr) {
            Container::destroy(store);
            return -109;
        }
        _buildActiveEvents(*active, *store);
    }
    Container* properties = childObject(object, "properties");
    int32_t i = 0;
    for (auto at = properties->begin(); at != Container::end() && i < kBufferCount; ++at, ++i) {
        Container& entry = *objectAt(**at);
        EventBuffer& buffer = m_buffers[i];
        buffer.m_flushAtQueueSize = integerOr0(entry, "forceFlushAtQueueSize");
        buffer.m_flushAtQueueMemSizeBytes = integerOr0(entry, "forceFlushAtQueueMemSize");
        buffer.m_flushPeriodicallyIntervalSeconds = integerOr0(entry, "forceFlushPeriodicIntervalSeconds");
        buffer.m_periodicEventIntervalSeconds = integerOr0(entry, "periodicEventIntervalSeconds");
        buffer.m_maxBufferBytes = integerOr0(entry, "maxBufferBytes");
        buffer.m_maxFlushBufferSize = integerOr0(entry, "maxFlushBufferSize");
        buffer.m_flags = static_cast<uint32_t>(integerOr0(entry, "settingsFlagsTag"));
        buffer.m_flushDelayOnErrors = integerOr0(entry, "flushDelayOnErrors");
        buffer.m_flushSizeOnError = integerOr0(entry, "FlushSizeOnError");
        buffer.m_name = string("");
        entry.findString(key("name"), buffer.m_name);
        buffer.m_configDefId = string("");
        entry.findString(key("configDefId"), buffer.m_configDefId);
        buffer.m_type = string("");
        entry.findString(key("type"), buffer.m_type);
    }
    _clearEventInfos();
    Container::destroy(m_groupStore);
    Container::destroy(m_activeEvents);
    m_groupStore = store;
    m_activeEvents = active;
    return 0;
}

int32_t Telemetry::refreshConfigCache(Container& response)
{
    {
        ScopedLock hold(m_lock);
        m_bufferIdsByName.clear();
        if (m_bufferNames != nullptr)
            m_bufferNames[0] = string("");
    }
    if (_getServerConfig(response, nullptr) < 0)
        return -1;
    ScopedLock hold(m_lock);
    Container* result = childObject(response, "result");
    if (result != nullptr) {
        Container groupsByName;
        int32_t i = 0;
        for (auto at = result->begin(); at != Container::end(); ++at) {
            Container* configuration = objectAt(**at);
            if (configuration == nullptr)
                continue;
            string name;
            Container* groups = nullptr;
            configuration->findString(key("name"), name);
            configuration->findContainer(key("eventDefGroups"), groups);
            const staticstring nameKey(name.c_str());
            if (groups != nullptr) {
                Container* copy = Container::createCopy(*groups);
                if (copy != nullptr && groupsByName.insert(nameKey, copy) == Container::end())
                    Container::destroy(copy);
            }
            // A fourth or later configuration gets no buffer of its own.
            if (i < kBufferCount) {
                m_bufferIdsByName[name] = i;
                if (m_bufferNames != nullptr)
                    m_bufferNames[i] = name;
            }
            ++i;
        }
        Container* store = Container::create();
        if (store == nullptr)
            return -109;
        const int32_t merged = _mergeEventDefGroups(groupsByName, *store);
        if (merged < 0) {
            Container::destroy(store);
            return merged;
        }
        Container::destroy(m_groupStore);
        m_groupStore = store;
    }
    Container saved;
    _saveConfigsToCache(saved);
    return 0;
}

} // namespace tamber

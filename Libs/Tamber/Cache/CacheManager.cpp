/*
 * Keeps cached responses in a tree of containers: service, then action, then a shared item list or
 * one list per player, then the item. A lookup derives the keys from the request, using field
 * rules that an earlier response left on the action, so an action no response has described yet
 * cannot be hit. Storing runs the other way: the response's policy first prepares the path and
 * rules, then the item gets its policy values, its filtered content and its key. Changes to the
 * tree set m_isDirty, and deinit saves before it tears down. Public calls hold m_lock while they
 * call helpers that take it again, so the lock must be re-entrant.
 */
#include "Tamber/Cache/CacheManager.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Tamber/Cache/CacheFile.h"
#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/CipherAesCbc.h"
#include "Tamber/Framework/KeyMaterial.h"
#include "Tamber/Framework/Memory.h"
#include "Tamber/Framework/CommonFace.h"
#include "Tamber/Framework/Keys.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/TimeUtility.h"

namespace tamber {

namespace {

// Content version ids of items the application hands in; the first one used is +1.
std::atomic<uint64_t> g_clientCacheId{0xFEED000000000000ull};

Container* childObject(Container& parent, const staticstring& key)
{
    Container* child = nullptr;
    return parent.findContainer(key, child) != Container::end() ? child : nullptr;
}

// Unlike a plain lookup, this replaces an entry of another type: the erase clears the key so that
// the insert can succeed. Null means the container could not be created or inserted, and the
// former entry is gone by then.
Container* ensureObject(Container& parent, const staticstring& key)
{
    if (Container* child = childObject(parent, key))
        return child;
    parent.erase(key);
    Container* child = Container::create();
    if (child != nullptr && parent.insert(key, child) == Container::end()) {
        Container::destroy(child);
        return nullptr;
    }
    return child;
}

// The policy sits at header, then cache, inside the response. Null means the response carries no
// caching instructions, and callers then store nothing.
Container* policyOf(Container& response)
{
    Container* header = childObject(response, keys::k_header);
    return header != nullptr ? childObject(*header, keys::k_cache) : nullptr;
}

// An absent flag reads as false, so callers need no separate test for existence.
bool boolOf(Container& container, const staticstring& key)
{
    bool value = false;
    return container.findBool(key, value) != Container::end() && value;
}

// The prefix and the player key form one name, so player "42" gets the prefix followed by 42.
// _preparePath relies on that prefix to recognise the lists of all players.
staticstring playerItemsKey(const CacheKeys& keys)
{
    const string name = string::format("%s%s", keys::k_playerItems.c_str(), keys.m_playerKey.c_str());
    return staticstring(name.c_str(), name.size());
}

bool startsWith(const staticstring& key, const staticstring& prefix)
{
    // The size test must come first, since it keeps memcmp from reading past the end of a shorter
    // key.
    return key.size() >= prefix.size() && std::memcmp(key.c_str(), prefix.c_str(), prefix.size()) == 0;
}

bool precacheModeOn()
{
    RequestSettings& common = RequestSettings::current();
    return common.precacheMode >= 1;
}

} // namespace

// deinit returns at once when init never succeeded or deinit has already run, so destruction is
// fine in either state.
CacheManager::~CacheManager()
{
    deinit();
}

// Repeated calls return true without reloading. On a cipher failure m_initialized stays false and
// the cipher is destroyed, so a later call starts again from a null m_cipher.
bool CacheManager::init()
{
    if (m_initialized)
        return true;
    // deinit leaves the lock in place, so a second init after a deinit finds it ready and must not
    // set it up again.
    if (!m_lock.isInitialised())
        m_lock.init();
    if (m_cipher != nullptr)
        Asserter::fail("!m_cipher", __LINE__, "CacheManager.cpp", "%s", "");
    void* block = m_cipher == nullptr ? allocateWithRetry(sizeof(cipherAesCbc)) : nullptr;
    // The object is built by placement new in a raw block, which is why destroyCipher pairs an
    // explicit destructor call with freeMemory instead of using delete.
    if (block != nullptr)
        m_cipher = new (block) cipherAesCbc(cipherAesCbc::eMode_256Bits, true);
    const char* key = getCacheKeyText();
    if (m_cipher == nullptr || !m_cipher->init(key, static_cast<int32_t>(std::strlen(key)), getCacheSaltText(),
                                               CacheFile::kDerivationRounds)) {
        Logger::log(3, "CacheManager::init: Could not initialize cipher");
        destroyCipher();
        return false;
    }
    m_writeBuffer.reserve(CacheFile::kWriteBufferBytes);
    // Names set before init are kept. The defaults have to be in place before the two load calls
    // below, and deinit clears both names, so they apply again on the next init unless new names
    // are set.
    if (m_cacheFileName.empty())
        m_cacheFileName = "cache.mzq";
    if (m_precacheFileName.empty())
        m_precacheFileName = "precache.mzq";
    loadCache(nullptr);
    loadPrecache(nullptr);
    m_isDirty = true;
    m_initialized = true;
    return true;
}

void CacheManager::destroyCipher()
{
    if (m_cipher == nullptr)
        return;
    m_cipher->~cipherAesCbc();
    freeMemory(m_cipher);
    m_cipher = nullptr;
}

bool CacheManager::deinit()
{
    if (!m_initialized)
        return true;
    // Saving has to come first: the block below empties the tree, destroys the cipher and clears
    // the file names.
    saveCache(nullptr);
    {
        ScopedLock hold(m_lock);
        m_cachableObjects.clear();
        m_nameToCachebleObjects.clear();
        m_objectCache.clear(Container::kOwnedBySdk, false);
        m_cache.clear(Container::kOwnedBySdk, false);
        m_writeBuffer.clear();
        destroyCipher();
        m_cacheFileName.clear();
        m_precacheFileName.clear();
        m_isDirty = false;
        m_initialized = false;
    }
    return true;
}

// On a miss, keys still holds whatever could be derived, and a later create call can reuse it. An
// empty item key means that the action is unknown, disabled or without field rules. The returned
// item stays part of the tree, so deleteItem or clearCache can take it away from the caller.
Container* CacheManager::findItem(const char* serviceKey, const char* playerId, Container& request, CacheKeys& keys)
{
    Logger::log(0, "CacheManager::findItem: Params=(%s, %s)", serviceKey != nullptr ? serviceKey : "",
                playerId != nullptr ? playerId : "");
    ScopedLock hold(m_lock);
    if (!CacheKey::keysFromRequest(serviceKey, playerId, request, keys))
        return nullptr;
    Container* action = _getActionContainer(keys);
    if (action == nullptr || !CacheKey::computeItemKey(request, *action, keys))
        return nullptr;
    return _findItem(keys);
}

// A disabled action looks the same as an unknown one, which makes every lookup through here miss
// while its items stay in the tree.
Container* CacheManager::_getActionContainer(CacheKeys& keys)
{
    ScopedLock hold(m_lock);
    Container* service = childObject(m_cache, keys.m_serviceKey);
    Container* action = service != nullptr ? childObject(*service, keys.m_actionKey) : nullptr;
    if (action == nullptr || boolOf(*action, keys::k_disable))
        return nullptr;
    return action;
}

// The player's own list wins if it exists; otherwise the shared list is returned. Only one list is
// handed back, so _findItem does not go on to the shared list after a miss in the player's list.
Container* CacheManager::_getItemsContainer(Container& action, CacheKeys& keys, bool preferPlayer)
{
    if (preferPlayer && keys.m_playerKey.size() > 0)
        if (Container* player = childObject(action, playerItemsKey(keys)))
            return player;
    return childObject(action, keys::k_cachedItems);
}

Container* CacheManager::_findItem(CacheKeys& keys)
{
    Container* action = _getActionContainer(keys);
    Container* items = action != nullptr ? _getItemsContainer(*action, keys, true) : nullptr;
    Container* item = items != nullptr ? childObject(*items, keys.m_itemKey) : nullptr;
    Logger::log(0, "CacheManager::_findItem: Cache %s: %s", item != nullptr ? "HIT" : "MISS", keys.describe().c_str());
    return item;
}

// Creates the service and action on the way down and copies the policy's flags and field rules
// onto the action. It must run before computeItemKey when storing, because that reads the rules
// from the action and not from the response.
Container* CacheManager::_preparePath(Container& policy, CacheKeys& keys)
{
    Container* service = ensureObject(m_cache, keys.m_serviceKey);
    if (service == nullptr)
        return nullptr;
    // A clean-all policy empties the item lists of every action under this service, not just the
    // current one. The lists themselves, the disable flags and the field rules stay, so keys can
    // still be computed afterwards.
    if (boolOf(policy, keys::k_cleanAll)) {
        for (auto action = service->begin(); action != Container::end(); ++action) {
            Container* actionContainer = action->isOfType(Container::T_Container) ? action->AsContainer() : nullptr;
            if (actionContainer == nullptr)
                continue;
            for (auto items = actionContainer->begin(); items != Container::end(); ++items)
                if (items->isOfType(Container::T_Container) && startsWith(items.key(), keys::k_playerItems) &&
                    items->AsContainer() != nullptr)
                    items->AsContainer()->clear(Container::kOwnedBySdk, false);
            if (Container* shared = childObject(*actionContainer, keys::k_cachedItems))
                shared->clear(Container::kOwnedBySdk, false);
        }
    }
    // This has to be read before ensureObject creates the action, after which the test could no
    // longer tell a new action from an old one.
    const bool isNew = childObject(*service, keys.m_actionKey) == nullptr;
    Container* action = ensureObject(*service, keys.m_actionKey);
    if (action == nullptr) {
        Asserter::fail("actionIter != serviceContainer->end() && ( *actionIter )->isOfType( Container::T_Container )",
                       __LINE__, __FILE__, "%s", "");
        return nullptr;
    }
    ensureObject(*action, keys::k_cachedItems);
    if (isNew && keys.m_playerKey.size() > 0 && boolOf(policy, keys::k_userControl))
        ensureObject(*action, playerItemsKey(keys));

    bool disable = false;
    // A false flag is written only over an existing one. An action that was never disabled gets no
    // entry, while one disabled earlier is switched back on by an explicit false.
    if (policy.findBool(keys::k_disable, disable) != Container::end() && (action->exists(keys::k_disable) || disable)) {
        action->erase(keys::k_disable);
        action->insertBool(keys::k_disable, disable);
    }
    for (const staticstring* rule : {&keys::k_ignoreFields, &keys::k_onlyFields}) {
        Container* source = childObject(policy, *rule);
        if (source == nullptr)
            continue;
        // The action needs its own copy because the response keeps its policy. Copying before the
        // erase leaves the old rule in force if the copy fails.
        Container* copy = Container::createCopy(*source);
        if (copy == nullptr)
            continue;
        action->erase(*rule);
        if (action->insert(*rule, copy) == Container::end())
            Container::destroy(copy);
    }
    return action;
}

// Also runs on items already in the cache, when updateItem refreshes them, so each value is erased
// before it is inserted. The new insertion time restarts both TTL periods.
void CacheManager::_applyPolicy(Container& item, Container& policy)
{
    item.erase(keys::k_insertionEpoch);
    item.insertI64(keys::k_insertionEpoch, Utility::getTime());
    // Which of these three fields is written depends on the protection type, so all are dropped
    // first and none is left over from an earlier policy.
    for (const staticstring* key : {&keys::k_ptype, &keys::k_pidx, &keys::k_pkey})
        item.erase(*key);

    int64_t type = 0;
    std::vector<string> pieces;
    string protect;
    if (policy.findString(keys::k_protect, protect) != Container::end() &&
        CacheKey::split(protect.c_str(), "=", pieces) && !pieces.empty()) {
        // The text is "type" or "type=value". "1=2" gives type 1 with index 2, and "9" is bounded
        // to type 3. Text that is missing or yields no pieces leaves type 0.
        type = std::atoi(pieces[0].c_str());
        type = type < 1 ? 1 : (type > 3 ? 3 : type);
    }
    if (type == 1 || type == 2) {
        int64_t index = 0;
        if (pieces.size() == 2) {
            const long long read = std::atoll(pieces[1].c_str());
            // Indexes run from 0 to 3, and anything outside becomes 3: "1=7" and "1=-1" both store
            // 3. Without a value, as in "1", the index stays 0.
            index = read < 0 || read > 3 ? 3 : read;
        }
        item.insertI64(keys::k_ptype, type);
        item.insertI64(keys::k_pidx, index);
        if (type == 2)
            Asserter::fail("type != eCipherMode_PreSharedPlayerIdSaltedKey", __LINE__, __FILE__, "%s", "");
    } else if (type == 3) {
        // Type 3 takes its key from the text after "=". With no such text, as in "3" or "3=", the
        // item falls back to type 1 with index 0.
        if (pieces.size() == 2 && !pieces[1].empty()) {
            item.insertI64(keys::k_ptype, 3);
            item.insertBinary(keys::k_pkey, pieces[1].c_str(), pieces[1].size());
        } else {
            item.insertI64(keys::k_ptype, 1);
            item.insertI64(keys::k_pidx, 0);
        }
    } else {
        item.insertI64(keys::k_ptype, 0);
    }

    for (const staticstring* ttl : {&keys::k_onlineTtl, &keys::k_offlineTtl}) {
        int64_t value = 0;
        policy.findI64(*ttl, value);
        item.erase(*ttl);
        item.insertI64(*ttl, value);
    }
    string cacheId;
    // The cache id and the user-control flag are replaced only when the policy names them; a
    // refreshed item otherwise keeps its old values.
    if (policy.findString(keys::k_cacheId, cacheId) != Container::end()) {
        item.erase(keys::k_cacheId);
        item.insertString(keys::k_cacheId, cacheId.c_str());
    }
    bool userControl = false;
    if (policy.findBool(keys::k_userControl, userControl) != Container::end()) {
        item.erase(keys::k_userControl);
        item.insertBool(keys::k_userControl, userControl);
    }
}

// Fills the item's response section, with the only list taking precedence over the ignore list and
// a full copy made when both are absent or empty. Precache mode reads its own pair of lists from
// the policy.
bool CacheManager::_storeResponse(Container& item, Container& response, Container& policy)
{
    auto existing = item.find(keys::k_cachedResponse);
    if (existing != Container::end() && !existing->isOfType(Container::T_Container))
        return false;
    Container* stored = ensureObject(item, keys::k_cachedResponse);
    if (stored == nullptr)
        return false;
    const bool precache = precacheModeOn();
    Container* only = childObject(policy, precache ? keys::k_onlyPrecacheContent : keys::k_onlyContent);
    Container* ignore = childObject(policy, precache ? keys::k_ignorePrecacheContent : keys::k_ignoreContent);
    if (only != nullptr && !only->empty())
        CacheKey::filterFields(response, *only, *stored, true);
    else if (ignore != nullptr && !ignore->empty())
        CacheKey::filterFields(response, *ignore, *stored, false);
    else if (!stored->copyFrom(response))
        return false;
    // The app fields and tokens are dropped after filtering, so they stay out of the stored header
    // whichever branch above filled it.
    if (Container* header = childObject(*stored, keys::k_header))
        for (const staticstring* key :
             {&keys::k_appContext, &keys::k_appVersion, &keys::k_accessToken, &keys::k_refreshToken})
            header->erase(*key);
    return true;
}

// The new item belongs to this function until the insert into a list succeeds, so each failure
// after its creation destroys it.
bool CacheManager::_createItem(Container& request, Container& response, CacheKeys& keys)
{
    ScopedLock hold(m_lock);
    Container* policy = policyOf(response);
    if (policy == nullptr)
        return false;
    Container* action = _preparePath(*policy, keys);
    if (action == nullptr || boolOf(*action, keys::k_disable))
        return false;
    Container* item = Container::create();
    if (item == nullptr)
        return false;
    _applyPolicy(*item, *policy);
    // An item key left in keys by an earlier findItem is used as it is. It is empty when the
    // action was unknown at that time, and can be computed now that _preparePath has stored the
    // rules.
    if (!_storeResponse(*item, response, *policy) ||
        (keys.m_itemKey.size() == 0 && !CacheKey::computeItemKey(request, *action, keys))) {
        Container::destroy(item);
        return false;
    }
    Container* items = nullptr;
    // User control together with a player key selects the player's list, created on demand.
    // Everything else goes to the shared list, which _preparePath has already ensured.
    if (boolOf(*policy, keys::k_userControl) && keys.m_playerKey.size() > 0)
        items = ensureObject(*action, playerItemsKey(keys));
    else if ((items = childObject(*action, keys::k_cachedItems)) == nullptr)
        Asserter::fail("iter != action->end()", __LINE__, __FILE__, "%s", "");
    if (items == nullptr) {
        Container::destroy(item);
        return false;
    }
    // Callers are expected to have removed an older item. If one is still there, the assertion
    // reports it and the new item takes its place.
    if (items->exists(keys.m_itemKey)) {
        Asserter::fail("!cachedItems->exists( keys.m_itemKey )", __LINE__, __FILE__, "%s", "");
        items->erase(keys.m_itemKey);
    }
    if (items->insert(keys.m_itemKey, item) == Container::end()) {
        Container::destroy(item);
        return false;
    }
    Logger::log(0, "CacheManager::_createItem: Inserted new item into cache. %s", keys.describe().c_str());
    return true;
}

bool CacheManager::createItemFromServerData(Container& request, Container& response, CacheKeys& keys)
{
    Logger::log(0, "CacheManager::createItemFromServerData: %s", keys.describe().c_str());
    ScopedLock hold(m_lock);
    if (!_createItem(request, response, keys))
        return false;
    m_isDirty = true;
    return true;
}

// Writes a policy into data in the form a server response has, so that _createItem can handle both
// sources alike. The caller's container is therefore changed: its header gains or loses cache
// entries even when the call then fails.
bool CacheManager::createItemFromClientData(Container& request, Container& data, int64_t onlineTtl, int64_t offlineTtl,
                                            const char* onlyFields, bool protect, bool userControl, CacheKeys& keys)
{
    Logger::log(0,
                "CacheManager::createItemFromClientData: %s, onlineTtl=%llu, offlineTtl=%llu, onlyFieldsIn=%s, "
                "protect=%s, userControl = %s",
                keys.describe().c_str(), static_cast<unsigned long long>(onlineTtl),
                static_cast<unsigned long long>(offlineTtl), onlyFields != nullptr ? onlyFields : "",
                protect ? "TRUE" : "FALSE", userControl ? "TRUE" : "FALSE");
    ScopedLock hold(m_lock);
    // An earlier item with a stored response is removed first, so that _createItem does not find
    // its key occupied.
    if (keys.m_itemKey.size() > 0)
        if (Container* old = _findItem(keys); old != nullptr && childObject(*old, keys::k_cachedResponse) != nullptr)
            _deleteItem(keys);
    Container* header = ensureObject(data, keys::k_header);
    Container* policy = header != nullptr ? ensureObject(*header, keys::k_cache) : nullptr;
    Container* only = policy != nullptr ? ensureObject(*policy, keys::k_onlyFields) : nullptr;
    if (only == nullptr)
        return false;
    // The only list covers just the params section, so two requests of the same action that agree
    // in the listed params get the same item key. A null list is stored as empty text and selects
    // no params.
    only->erase(keys::k_params);
    only->insertString(keys::k_params, onlyFields != nullptr ? onlyFields : "");
    for (const staticstring* key :
         {&keys::k_onlineTtl, &keys::k_offlineTtl, &keys::k_userControl, &keys::k_cacheId, &keys::k_protect})
        policy->erase(*key);
    policy->insertI64(keys::k_onlineTtl, onlineTtl);
    policy->insertI64(keys::k_offlineTtl, offlineTtl);
    policy->insertBool(keys::k_userControl, userControl);
    // Each call takes a new id, printed as 32 hex digits: the first is 16 zeros followed by
    // feed000000000001.
    const uint64_t id = ++g_clientCacheId;
    policy->insertString(keys::k_cacheId, string::format("%032llx", static_cast<unsigned long long>(id)).c_str());
    // "0" still stores the item encrypted: the protect parser bounds the type to at least 1.
    policy->insertString(keys::k_protect, protect ? "1" : "0");
    if (!_createItem(request, data, keys))
        return false;
    m_isDirty = true;
    return true;
}

// Compares the cache ids of the item and the response. Equal ids mean unchanged content, so only
// the policy values and the insertion time are renewed; different ids replace the item. Both ids
// have to be present, or nothing is touched.
bool CacheManager::updateItem(Container& item, Container& request, Container& response, CacheKeys& keys)
{
    Logger::log(0, "CacheManager::updateItem: %s", keys.describe().c_str());
    ScopedLock hold(m_lock);
    Container* policy = policyOf(response);
    string oldId;
    string newId;
    if (policy == nullptr || item.findString(keys::k_cacheId, oldId) == Container::end() ||
        policy->findString(keys::k_cacheId, newId) == Container::end())
        return false;
    Container* action = _preparePath(*policy, keys);
    if (action == nullptr) {
        Logger::log(3, "CacheManager::updateItem: No action container available");
        return false;
    }
    if (boolOf(*action, keys::k_disable))
        return false;
    const bool playerSpecific = boolOf(*policy, keys::k_userControl) && keys.m_playerKey.size() > 0;
    if (!playerSpecific && childObject(*action, keys::k_cachedItems) == nullptr) {
        Asserter::fail("createPlayerSpecific || ( iter != action->end() )", __LINE__, __FILE__, "%s", "");
        return false;
    }
    if (oldId == newId) {
        if (playerSpecific)
            ensureObject(*action, playerItemsKey(keys));
        _applyPolicy(item, *policy);
        Logger::log(0, "CacheManager::updateItem: Response was the same and refreshed policies");
        m_isDirty = true;
        return true;
    }
    // The deletion needs the old item key, so it comes before computeItemKey overwrites keys. The
    // item parameter may be the very entry removed here, and nothing below reads it.
    if (!_deleteItem(keys)) {
        Asserter::fail("always", __LINE__, __FILE__, "%s", "");
        return false;
    }
    Container* items =
        playerSpecific ? ensureObject(*action, playerItemsKey(keys)) : childObject(*action, keys::k_cachedItems);
    Container* fresh = Container::create();
    if (items == nullptr || fresh == nullptr) {
        Container::destroy(fresh);
        return false;
    }
    _applyPolicy(*fresh, *policy);
    // The response may have brought new field rules, so the same request can now hash to another
    // key. The rest of the function and the caller continue with the new one.
    if (!CacheKey::computeItemKey(request, *action, keys) || !_storeResponse(*fresh, response, *policy)) {
        Container::destroy(fresh);
        return false;
    }
    Logger::log(0, "CacheManager::updateItem: Response has changed, key has been recomputed");
    items->erase(keys.m_itemKey);
    if (items->insert(keys.m_itemKey, fresh) == Container::end()) {
        Container::destroy(fresh);
        return false;
    }
    m_isDirty = true;
    return true;
}

// Looks the action up directly instead of through _getActionContainer, so items of a disabled
// action can still be removed by their keys.
bool CacheManager::_deleteItem(CacheKeys& keys)
{
    ScopedLock hold(m_lock);
    Container* service = childObject(m_cache, keys.m_serviceKey);
    Container* action = service != nullptr ? childObject(*service, keys.m_actionKey) : nullptr;
    if (action == nullptr)
        return false;
    bool removed = false;
    if (keys.m_playerKey.size() > 0) {
        Logger::log(0, "CacheManager::_deleteItem: Deleting from PLAYER cache: %s", keys.describe().c_str());
        // Without a player list this returns the shared list, and the second erase below then
        // finds nothing. Joining the results with "|| removed" keeps the first success.
        if (Container* player = _getItemsContainer(*action, keys, true))
            removed = player->erase(keys.m_itemKey) || removed;
    }
    Logger::log(0, "CacheManager::_deleteItem: Deleting from GLOBAL cache: %s", keys.describe().c_str());
    if (Container* shared = childObject(*action, keys::k_cachedItems))
        removed = shared->erase(keys.m_itemKey) || removed;
    return removed;
}

bool CacheManager::deleteItem(CacheKeys& keys)
{
    Logger::log(0, "CacheManager::deleteItem: %s", keys.describe().c_str());
    ScopedLock hold(m_lock);
    if (!_deleteItem(keys))
        return false;
    m_isDirty = true;
    return true;
}

// Derives the keys from the request as findItem does, so it returns false for a disabled action,
// whereas the overload taking ready keys still deletes there.
bool CacheManager::deleteItem(const char* serviceKey, const char* playerId, Container& request, CacheKeys& keys)
{
    Logger::log(0, "CacheManager::deleteItem: Params=(%s, %s)", serviceKey != nullptr ? serviceKey : "",
                playerId != nullptr ? playerId : "");
    ScopedLock hold(m_lock);
    if (!CacheKey::keysFromRequest(serviceKey, playerId, request, keys))
        return false;
    Container* action = _getActionContainer(keys);
    if (action == nullptr || !CacheKey::computeItemKey(request, *action, keys) || !_deleteItem(keys))
        return false;
    m_isDirty = true;
    return true;
}

bool CacheManager::isExpired(Container& item, int32_t mode, bool forceLog)
{
    ScopedLock hold(m_lock);
    int64_t insertion = 0;
    // An item without an insertion time has no age to measure and counts as not expired.
    if (item.findI64(keys::k_insertionEpoch, insertion) == Container::end())
        return false;
    int64_t online = 0;
    item.findI64(keys::k_onlineTtl, online);
    // The offline TTL starts out as the online one, which stands in when the item has no offline
    // value.
    int64_t offline = online;
    item.findI64(keys::k_offlineTtl, offline);
    const int64_t now = Utility::getTime();
    const int64_t delta = now - insertion;
    // A TTL of -1 never runs out, and a TTL of 0 is reached in the same second or tick as the
    // insertion. With online 60, offline 300 and an age of 100, online mode reports expired, while
    // offline mode and the mode that needs both do not.
    const auto reached = [delta](int64_t ttl) { return ttl != -1 && delta >= ttl; };
    bool expired = false;
    switch (mode) {
    case kExpiryOnline:
        expired = reached(online);
        break;
    case kExpiryOffline:
        expired = reached(offline);
        break;
    case kExpiryBoth:
        expired = reached(online) && reached(offline);
        break;
    case kExpiryByConnection: {
        CommonFace* common = CommonFace::peek();
        // Without a CommonFace instance the mode is taken as 0, so the offline TTL decides.
        const int32_t connection = common != nullptr ? common->getConnectionMode(nullptr, nullptr) : 0;
        expired = connection >= 3 ? reached(online) : reached(offline);
        break;
    }
    default:
        break;
    }
    if (expired || forceLog)
        Logger::log(0,
                    "CacheItem::isExpired: Check for expiration mode=%d, now=%llu, insertion=%llu,delta=%llu,"
                    "onlineTTL=%llu,offlineTTL=%llu: %s",
                    mode, static_cast<unsigned long long>(now), static_cast<unsigned long long>(insertion),
                    static_cast<unsigned long long>(delta), static_cast<unsigned long long>(online),
                    static_cast<unsigned long long>(offline), expired ? "EXPIRED" : "NOT EXPIRED");
    return expired;
}

// Ages an item instead of deleting it, so its content remains in the tree. True also covers an
// item that had already expired, which is left as it is and does not mark the cache dirty.
bool CacheManager::expireItemInCache(const char* serviceKey, const char* playerId, Container& request, CacheKeys& keys,
                                     int32_t mode)
{
    Logger::log(0, "CacheManager::expireItemInCache: Params=(%s, %s)", serviceKey != nullptr ? serviceKey : "",
                playerId != nullptr ? playerId : "");
    ScopedLock hold(m_lock);
    Container* item = findItem(serviceKey, playerId, request, keys);
    if (item == nullptr)
        return false;
    if (isExpired(*item, mode, false))
        return true;
    int64_t insertion = 0;
    if (item->findI64(keys::k_insertionEpoch, insertion) == Container::end())
        return false;
    int64_t online = 0;
    item->findI64(keys::k_onlineTtl, online);
    int64_t offline = online;
    item->findI64(keys::k_offlineTtl, offline);
    const int64_t ttl =
        mode == kExpiryOnline ? online : (mode == kExpiryOffline ? offline : (online > offline ? online : offline));
    item->erase(keys::k_insertionEpoch);
    // The insertion time is moved back by the TTL plus one. With now at 1000 and a TTL of 60 it
    // becomes 939, and the age of 61 passes the test in isExpired.
    item->insertI64(keys::k_insertionEpoch, Utility::getTime() - ttl - 1);
    m_isDirty = true;
    return true;
}

// Empties the whole tree, including the actions with their field rules and disable flags. Lookups
// miss until new responses have rebuilt the path.
void CacheManager::clearCache()
{
    Logger::log(0, "CacheManager::clearCache: Clearing full cache");
    {
        ScopedLock hold(m_lock);
        m_cache.clear(Container::kOwnedBySdk, false);
        m_isDirty = true;
    }
    Logger::log(0, "CacheManager::clearCache: Cache cleared");
}

} // namespace tamber

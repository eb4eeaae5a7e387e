#pragma once
// The response cache: a tree of answers by service, action, player and item key, each with
// its lifetimes online and offline and the protection it gets in the cache file. The REST
// engine asks it before going to the network and stores answers under the policy the server
// sends in "header"/"cache". One lock guards the tree; it is taken inside the REST lock.
#include <cstdint>
#include <cstdio>
#include <map>

#include "Tamber/Cache/CacheKey.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/CriticalSection.h"
#include "Tamber/Framework/Singleton.h"
#include "Tamber/Framework/String.h"

namespace tamber {

class CachableObject;
class cipherAesCbc;

class CacheManager : public StaticSingleton<CacheManager> {
public:
    // Expiry modes: the online lifetime, the offline one, both, or by the connection mode.
    static constexpr int32_t kExpiryOnline = 0;
    static constexpr int32_t kExpiryOffline = 1;
    static constexpr int32_t kExpiryBoth = 2;
    static constexpr int32_t kExpiryByConnection = 3;

    ~CacheManager() override;

    bool init();
    bool deinit();
    bool isInitialized() const { return m_initialized; }

    // The item for the request, owned by the tree; null when there is none or no key.
    Container* findItem(const char* serviceKey, const char* playerId, Container& request, CacheKeys& keys);
    // The item the keys of an earlier findItem name, or null.
    Container* findItemByKeys(CacheKeys& keys) { return _findItem(keys); }
    bool createItemFromServerData(Container& request, Container& response, CacheKeys& keys);
    bool createItemFromClientData(Container& request, Container& data, int64_t onlineTtl, int64_t offlineTtl,
                                  const char* onlyFields, bool protect, bool userControl, CacheKeys& keys);
    bool updateItem(Container& item, Container& request, Container& response, CacheKeys& keys);
    bool deleteItem(CacheKeys& keys);
    bool deleteItem(const char* serviceKey, const char* playerId, Container& request, CacheKeys& keys);
    bool expireItemInCache(const char* serviceKey, const char* playerId, Container& request, CacheKeys& keys,
                           int32_t mode);
    bool isExpired(Container& item, int32_t mode, bool forceLog);
    void clearCache();

    // The cache file (path type 2) and the pre-cache file (type 3); an empty name takes the
    // manager's own. Saves go through "<name>.tmp" and a rename: a failed one keeps the old file.
    bool loadCache(const char* fileName);
    bool loadPrecache(const char* fileName);
    bool savePrecache(const char* fileName, Container* tree);
    bool saveCache(const char* fileName);
    bool flushCache(const char* fileName);

    // Settings objects of other APIs kept in the cache file's "objectCache" entry.
    bool registerCachableObject(CachableObject* object, const char* name);
    bool unregisterCachableObject(CachableObject* object);
    bool refreshFromObjectCache(CachableObject* object, bool playerIdRequired);
    bool isObjectCacheDirty() const;
    Container& objectCache() { return m_objectCache; }

    bool isDirty() const { return m_isDirty; }
    void markDirty() { m_isDirty = true; }
    Container& tree() { return m_cache; }
    CriticalSection& lock() { return m_lock; }

    // Set through the C interface before start-up; the first non-empty name wins.
    string m_cacheFileName;
    string m_precacheFileName;

private:
    bool _createItem(Container& request, Container& response, CacheKeys& keys);
    bool _deleteItem(CacheKeys& keys);
    Container* _findItem(CacheKeys& keys);
    Container* _getActionContainer(CacheKeys& keys);
    Container* _getItemsContainer(Container& action, CacheKeys& keys, bool preferPlayer);
    // The action container for the policy, made as needed, with the policy's key rules copied.
    Container* _preparePath(Container& policy, CacheKeys& keys);
    void _applyPolicy(Container& item, Container& policy);
    bool _storeResponse(Container& item, Container& response, Container& policy);

    bool _loadCache(const char* path, Container& tree, bool isPrecache);
    bool _readItem(Container& item, const char* itemKey, bool isPrecache, bool& sawString);
    void _mergePersistentCaches(Container& precache, Container& cache);
    bool _saveCache(const char* path, Container& tree, bool isPrecache);
    bool _writeService(std::FILE* file, Container& service, const staticstring& serviceKey, bool isPrecache);
    bool _writeItems(std::FILE* file, Container& items, const staticstring& serviceKey, const staticstring& actionKey,
                     const staticstring& itemsKey, bool isPrecache);
    bool _writeItem(std::FILE* file, Container& item, const staticstring& itemKey);
    bool _flushBuffer(std::FILE* file);
    void _fileError(const char* description, const char* fileName, std::FILE*& file);
    // The payload cipher, set up again for each payload with the key text of its type.
    bool _encrypt(const string& text, const char* keyText, const char* saltText, Container& into,
                  const staticstring& key);
    bool _decrypt(const binary& bytes, const char* keyText, const char* saltText, string& text);
    bool _serializeObjectCache(Container& objectCache);
    bool _readJsonPayload(Container& entry, const char* entryName, const char* keyText, string& text,
                          bool quiet = false);
    void destroyCipher();
    string _path(int32_t type, const char* fileName, const string& fallback);

    CriticalSection m_lock;
    bool m_initialized = false;
    bool m_isDirty = false;
    std::map<CachableObject*, string> m_cachableObjects;
    std::map<string, CachableObject*> m_nameToCachebleObjects;
    cipherAesCbc* m_cipher = nullptr;
    Container m_cache;
    Container m_objectCache;
    string m_writeBuffer;
};

} // namespace tamber

#include "Tamber/Cache/CacheFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Tamber/Cache/CacheManager.h"
#include "Tamber/Cache/ObjectCache.h"
#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/Binary.h"
#include "Tamber/Framework/CipherAesCbc.h"
#include "Tamber/Framework/ContainerJson.h"
#include "Tamber/Framework/FilepathManager.h"
#include "Tamber/Framework/KeyMaterial.h"
#include "Tamber/Framework/Keys.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/Memory.h"
#include "Tamber/Framework/SdkVersion.h"

namespace tamber {

namespace CacheFile {

const char* keyTextOf(int64_t index)
{
    if (index <= 0)
        return getCacheKeyText();
    return index == 1 ? getCachePayloadKeyText1() : getCachePayloadKeyText2();
}

} // namespace CacheFile

namespace {

using namespace CacheFile;

const char* yesNo(bool value)
{
    return value ? "TRUE" : "FALSE";
}

Container* childObject(Container& parent, const staticstring& key)
{
    Container* child = nullptr;
    return parent.findContainer(key, child) != Container::end() ? child : nullptr;
}

bool isItemsKey(const staticstring& key)
{
    const staticstring& prefix = keys::k_playerItems;
    return key == keys::k_cachedItems ||
           (key.size() >= prefix.size() && std::memcmp(key.c_str(), prefix.c_str(), prefix.size()) == 0);
}

int64_t boundedType(Container& item)
{
    int64_t type = 0;
    auto found = item.find(keys::k_ptype);
    if (found != Container::end() && found->isOfType(Container::T_Int))
        type = found->AsInt64();
    return type < 0 ? 0 : (type > 3 ? 3 : type);
}

// -1 older than the oldest readable, 0 within, 1 newer than this library.
int32_t compareVersions(const SdkVersion& a, const SdkVersion& b)
{
    const uint32_t left[4] = {a.major, a.minor, a.patch, a.build};
    const uint32_t right[4] = {b.major, b.minor, b.patch, b.build};
    for (int32_t i = 0; i < 4; ++i)
        if (left[i] != right[i])
            return left[i] < right[i] ? -1 : 1;
    return 0;
}

JsonWriter fileWriter(int32_t depth)
{
    JsonWriter writer;
    writer.pretty = true;
    writer.depth = depth;
    return writer;
}

void indent(string& out, int32_t depth)
{
    for (int32_t i = 0; i < depth * 4; ++i)
        out.appendChar(' ');
}

// `"key":{` at the depth, the key escaped as the JSON writer escapes keys.
void opening(string& out, const staticstring& key, int32_t depth)
{
    indent(out, depth);
    Container holder;
    holder.insertString(key, "");
    JsonWriter writer;
    string member;
    writeJson(**holder.begin(), key, member, writer);
    // `"key":""`: everything before the last colon is the quoted key.
    const char* colon = std::strrchr(member.c_str(), ':');
    out.appendBytes(member.c_str(), colon != nullptr ? static_cast<uint64_t>(colon - member.c_str()) : 0);
    out.appendBytes(":{\n", 3);
}

void closing(string& out, int32_t depth)
{
    out.appendChar('\n');
    indent(out, depth);
    out.appendChar('}');
}

} // namespace

string CacheManager::_path(int32_t type, const char* fileName, const string& fallback)
{
    const string& folder = FilepathManager::GetInstance().GetPath(static_cast<FilepathManager::Type>(type));
    const char* name = fileName != nullptr && *fileName != '\0' ? fileName : fallback.c_str();
    return string::format("%s%s", folder.c_str(), name);
}

void CacheManager::_fileError(const char* description, const char* fileName, std::FILE*& file)
{
    const int error = errno;
    Logger::log(3, "CacheManager::_fileError: Desc=%s, FileName=%s, Errno=%s (%d)", description, fileName,
                std::strerror(error), error);
    if (file != nullptr) {
        std::fclose(file);
        file = nullptr;
    }
}

bool CacheManager::_flushBuffer(std::FILE* file)
{
    const uint64_t size = m_writeBuffer.size();
    const bool written = size == 0 || std::fwrite(m_writeBuffer.c_str(), 1, size, file) == size;
    if (!written)
        Logger::log(3, "CacheManager::_flushBuffer: Errno=%s (%d)", std::strerror(errno), errno);
    m_writeBuffer.clear();
    return written;
}

bool CacheManager::_encrypt(const string& text, const char* keyText, const char* saltText, Container& into,
                            const staticstring& key)
{
    if (m_cipher == nullptr || keyText == nullptr || saltText == nullptr ||
        !m_cipher->init(keyText, static_cast<int32_t>(std::strlen(keyText)), saltText, kDerivationRounds))
        return false;
    // The terminating zero travels with the text.
    int32_t length = static_cast<int32_t>(text.size() + 1);
    uint8_t* sealed = m_cipher->encrypt(reinterpret_cast<const uint8_t*>(text.c_str()), length);
    if (sealed == nullptr || length <= 0) {
        freeMemory(sealed);
        return false;
    }
    const bool stored = into.insertBinary(key, sealed, static_cast<uint64_t>(length)) != Container::end();
    freeMemory(sealed);
    return stored;
}

bool CacheManager::_decrypt(const binary& bytes, const char* keyText, const char* saltText, string& text)
{
    text.clear();
    if (m_cipher == nullptr || bytes.size() == 0 || keyText == nullptr || saltText == nullptr)
        return false;
    if (std::strlen(keyText) != 64)
        Asserter::fail("( int )strlen( pKey ) == cipherAesCbc::kKeyLength256", __LINE__, "CacheFile.cpp", "%s", "");
    if (bytes.size() > static_cast<uint64_t>(INT32_MAX) ||
        !m_cipher->init(keyText, static_cast<int32_t>(std::strlen(keyText)), saltText, kDerivationRounds))
        return false;
    int32_t length = static_cast<int32_t>(bytes.size());
    uint8_t* plain = m_cipher->decrypt(bytes.data(), length);
    if (plain == nullptr || length <= 0) {
        freeMemory(plain);
        return false;
    }
    // The last byte is the text's terminating zero; a text stops at its first zero anyway.
    const uint64_t kept = static_cast<uint64_t>(length - 1);
    const void* zero = std::memchr(plain, 0, kept);
    text.assign(reinterpret_cast<const char*>(plain),
                zero != nullptr ? static_cast<uint64_t>(static_cast<const uint8_t*>(zero) - plain) : kept);
    freeMemory(plain);
    return true;
}

bool CacheManager::loadCache(const char* fileName)
{
    Logger::log(0, "CacheManager::loadCache: FileName=%s", fileName != nullptr ? fileName : "");
    ScopedLock hold(m_lock);
    const string path = _path(FilepathManager::TYPE_PERM, fileName, m_cacheFileName);
    m_cache.clear(Container::kOwnedBySdk, false);
    m_isDirty = true;
    const bool read = _loadCache(path.c_str(), m_cache, false);
    if (read) {
        Logger::log(0, "CacheManager::loadCache: Loaded cache (size=%llu bytes)",
                    static_cast<unsigned long long>(m_cache.estimateJsonSize()));
        return true;
    }
    Logger::log(2, "CacheManager::loadCache: Failed to load cache, writing new file...");
    if (!_saveCache(path.c_str(), m_cache, false))
        Logger::log(3, "CacheManager::loadCache: Writing of new cache file failed");
    return false;
}

bool CacheManager::loadPrecache(const char* fileName)
{
    Logger::log(0, "CacheManager::loadPrecache: FileName=%s", fileName != nullptr ? fileName : "");
    ScopedLock hold(m_lock);
    const string path = _path(FilepathManager::TYPE_CERTS, fileName, m_precacheFileName);
    Container precache;
    if (!_loadCache(path.c_str(), precache, true)) {
        Logger::log(2, "CacheManager::loadPrecache: Unable to load pre-cache file");
        return false;
    }
    Logger::log(0, "CacheManager::loadPrecache: Loaded pre-cache (size=%llu bytes), merging with existing cache "
                   "(size=%llu bytes)",
                static_cast<unsigned long long>(precache.estimateJsonSize()),
                static_cast<unsigned long long>(m_cache.estimateJsonSize()));
    _mergePersistentCaches(precache, m_cache);
    Logger::log(0, "CacheManager::loadPrecache: Merged cache (size=%llu bytes)",
                static_cast<unsigned long long>(m_cache.estimateJsonSize()));
    m_isDirty = true;
    return true;
}

bool CacheManager::_loadCache(const char* path, Container& tree, bool isPrecache)
{
    Logger::log(0, "CacheManager::_loadCache: filePath=%s, isPrecache=%s", path, yesNo(isPrecache));
    struct stat info {};
    if (::stat(path, &info) == 0 && static_cast<uint64_t>(info.st_size) > kMaxFileBytes) {
        Logger::log(2, "CacheManager::_loadCache: %s is larger than %llu bytes, not read", path,
                    static_cast<unsigned long long>(kMaxFileBytes));
        tree.clear(Container::kOwnedBySdk, false);
        return false;
    }
    if (!tree.loadFromFile(path)) {
        tree.clear(Container::kOwnedBySdk, false);
        return false;
    }
    bool validVersion = false;
    string versionText;
    if (tree.findString(keys::k_version, versionText) == Container::end()) {
        Logger::log(2, "CacheManager::_loadCache: Incompatible Cache - Missing cache version %s", path);
    } else {
        const SdkVersion version = SdkVersion::fromString(versionText.c_str());
        const SdkVersion& own = SdkVersion::GetInstance();
        const SdkVersion oldest(kOldestVersion[0], kOldestVersion[1], kOldestVersion[2], kOldestVersion[3]);
        validVersion = isPrecache ? compareVersions(version, own) == 0
                                  : compareVersions(version, oldest) >= 0 && compareVersions(version, own) <= 0;
        if (!validVersion)
            Logger::log(2, "CacheManager::_loadCache: Invalid cache version %s:%s", path, version.toString().c_str());
    }
    bool debugCache = false;
    if (tree.findBool(keys::k_debugCache, debugCache) != Container::end() && debugCache) {
        Logger::log(3, "CacheManager::_loadCache: Cache is not in proper debug mode file: %s != debug: %s", "TRUE",
                    "FALSE");
        tree.clear(Container::kOwnedBySdk, false);
        return false;
    }
    if (!validVersion) {
        tree.clear(Container::kOwnedBySdk, false);
        return false;
    }

    bool sawString = false;
    for (auto top = tree.begin(); top != Container::end(); ++top) {
        if (!top->isOfType(Container::T_Container) || top->AsContainer() == nullptr) {
            Logger::log(0, "CacheManager::_loadCache: Skipping read for %s because it's not a container",
                        top.key().c_str());
            continue;
        }
        if (top.key() == keys::k_objectCache)
            continue;
        Container& service = *top->AsContainer();
        for (auto action = service.begin(); action != Container::end(); ++action) {
            if (!action->isOfType(Container::T_Container) || action->AsContainer() == nullptr) {
                Logger::log(0, "CacheManager::_loadCache: Skipping read for action %s because it's not a container",
                            action.key().c_str());
                continue;
            }
            Container& actionContainer = *action->AsContainer();
            for (auto items = actionContainer.begin(); items != Container::end(); ++items) {
                if (!items->isOfType(Container::T_Container) || items->AsContainer() == nullptr) {
                    Logger::log(0, "CacheManager::_loadCache: Skipping read for items %s because it's not a container",
                                items.key().c_str());
                    continue;
                }
                if (!isItemsKey(items.key()))
                    continue;
                Container& itemsContainer = *items->AsContainer();
                std::vector<staticstring> purged;
                for (auto item = itemsContainer.begin(); item != Container::end(); ++item) {
                    if (!item->isOfType(Container::T_Container) || item->AsContainer() == nullptr) {
                        Logger::log(0, "CacheManager::_loadCache: Skipping read for item %s because it's not a container",
                                    item.key().c_str());
                        continue;
                    }
                    if (!_readItem(*item->AsContainer(), item.key().c_str(), isPrecache, sawString))
                        purged.push_back(item.key());
                }
                for (const staticstring& key : purged)
                    itemsContainer.erase(key);
            }
        }
    }
    Container* objects = childObject(tree, keys::k_objectCache);
    if (objects != nullptr && !isPrecache)
        m_objectCache.copyFrom(*objects);
    tree.erase(keys::k_objectCache);
    if (sawString) {
        // Imported plain-text responses: the whole file is refused and rewritten.
        tree.clear(Container::kOwnedBySdk, false);
        return false;
    }
    return true;
}

bool CacheManager::_readItem(Container& item, const char* itemKey, bool isPrecache, bool& sawString)
{
    if (!isPrecache && isExpired(item, kExpiryBoth, false)) {
        Logger::log(0, "CacheManager::_loadCache: Purging item %s because it is expired", itemKey);
        return false;
    }
    if (isPrecache)
        item.insertBool(keys::k_preCache, true);
    item.erase(keys::k_unhashedItemKey);

    const int64_t type = boundedType(item);
    int64_t index = 0;
    if (type == 1 || type == 2) {
        auto found = item.find(keys::k_pidx);
        if (found == Container::end() || !found->isOfType(Container::T_Int))
            Asserter::fail("iter != item.end()", __LINE__, "CacheFile.cpp", "%s", "");
        else
            index = found->AsInt64();
        index = index < 0 ? 0 : (index > 2 ? 2 : index);
    }
    string itemKeyText;
    if (type == 3) {
        auto found = item.find(keys::k_pkey);
        if (found == Container::end() || !found->isOfType(Container::T_Binary)) {
            Asserter::fail("iter != item.end()", __LINE__, "CacheFile.cpp", "%s", "");
        } else if (_decrypt(found->AsBinary(), keyTextOf(0), getCacheSaltText(), itemKeyText)) {
            item.insertBinary(keys::k_pkey, itemKeyText.c_str(), itemKeyText.size());
        }
    }

    auto response = item.find(keys::k_cachedResponse);
    if (response == Container::end()) {
        Logger::log(0, "CacheManager::_loadCache: Skipping item %s because %s does not exist", itemKey,
                    keys::k_cachedResponse.c_str());
        return true;
    }
    string text;
    bool parsed = false;
    Container* restored = Container::create();
    if (restored == nullptr) {
        Logger::log(0, "CacheManager::_loadCache: Exiting read because out of memory allocating buffer for %s", itemKey);
        Asserter::failNoExpression(__LINE__, "CacheFile.cpp", "%s", "");
        return false;
    }
    if (response->isOfType(Container::T_String)) {
        sawString = true;
        parsed = restored->parseJson(response->AsString().c_str());
        if (!parsed)
            Logger::log(0, "CacheManager::_loadCache: Purging decryption for item %s import parse error in %s", itemKey,
                        keys::k_cachedResponse.c_str());
    } else if (!response->isOfType(Container::T_Binary)) {
        Logger::log(0, "CacheManager::_loadCache: Purging item %s because %s is an invalid type", itemKey,
                    keys::k_cachedResponse.c_str());
    } else if (type == 0) {
        const binary& bytes = response->AsBinary();
        const void* zero = std::memchr(bytes.data(), 0, bytes.size());
        const uint64_t length =
            zero != nullptr ? static_cast<uint64_t>(static_cast<const uint8_t*>(zero) - bytes.data()) : bytes.size();
        parsed = restored->parseJson(reinterpret_cast<const char*>(bytes.data()), length);
        if (!parsed)
            Logger::log(0, "CacheManager::_loadCache: Purging decryption for item %s binary parse error in %s", itemKey,
                        keys::k_cachedResponse.c_str());
    } else {
        const char* keyText = type == 3 ? itemKeyText.c_str() : keyTextOf(index);
        parsed = _decrypt(response->AsBinary(), keyText, getCacheSaltText(), text) &&
                 restored->parseJson(text.c_str(), text.size());
        if (!parsed)
            Logger::log(0, "CacheManager::_loadCache: Purging decryption for item %s due to parse error in %s", itemKey,
                        keys::k_cachedResponse.c_str());
    }
    if (!parsed || restored->isArray()) {
        Container::destroy(restored);
        return false;
    }
    item.erase(keys::k_cachedResponse);
    if (item.insert(keys::k_cachedResponse, restored) == Container::end()) {
        Container::destroy(restored);
        return false;
    }
    return true;
}

void CacheManager::_mergePersistentCaches(Container& precache, Container& cache)
{
    for (auto service = precache.begin(); service != Container::end(); ++service) {
        if (!service->isOfType(Container::T_Container) || service->AsContainer() == nullptr)
            continue;
        for (auto action = service->AsContainer()->begin(); action != Container::end(); ++action) {
            if (!action->isOfType(Container::T_Container) || action->AsContainer() == nullptr) {
                Logger::log(0, "CacheManager::_mergePersistentCaches: Skipping merge for action %s because it's not a "
                               "container",
                            action.key().c_str());
                continue;
            }
            Container& source = *action->AsContainer();
            for (auto items = source.begin(); items != Container::end(); ++items) {
                if (!items->isOfType(Container::T_Container) || items->AsContainer() == nullptr) {
                    Logger::log(0, "CacheManager::_mergePersistentCaches: Skipping merge for items %s because it's "
                                   "not a container",
                                items.key().c_str());
                    continue;
                }
                if (!isItemsKey(items.key()))
                    continue;
                const bool shared = items.key() == keys::k_cachedItems;
                const char* player = shared ? "" : items.key().c_str() + keys::k_playerItems.size();
                for (auto item = items->AsContainer()->begin(); item != Container::end(); ++item) {
                    if (!item->isOfType(Container::T_Container) || item->AsContainer() == nullptr) {
                        Logger::log(0, "CacheManager::_mergePersistentCaches: Skipping merge for item %s because it's "
                                       "not a container",
                                    item.key().c_str());
                        continue;
                    }
                    CacheKeys keys;
                    keys.m_serviceKey = service.key();
                    keys.m_actionKey = action.key();
                    keys.m_itemKey = item.key();
                    keys.m_playerKey = staticstring(player);
                    if (keys.m_itemKey.size() == 0) {
                        Asserter::fail("!keys.m_itemKey.empty()", __LINE__, "CacheFile.cpp", "%s", "");
                        continue;
                    }
                    Container& incoming = *item->AsContainer();
                    if (Container* existing = &cache == &m_cache ? _findItem(keys) : nullptr) {
                        int64_t newer = 0;
                        int64_t older = 0;
                        if (incoming.findI64(keys::k_insertionEpoch, newer) == Container::end() ||
                            existing->findI64(keys::k_insertionEpoch, older) == Container::end())
                            continue;
                        if (newer > older) {
                            existing->copyFrom(incoming);
                            Logger::log(0, "CacheManager::_mergePersistentCaches: Replacing item due to source being "
                                           "newer");
                        } else {
                            Logger::log(0, "CacheItem::_isItemNewer: Checking insertion=%llu vs insertion=%llu, "
                                           "source item is %s",
                                        static_cast<unsigned long long>(newer), static_cast<unsigned long long>(older),
                                        "OLDER");
                        }
                        continue;
                    }
                    // A new path takes the pre-cache action's key rules, never a disabled action's items.
                    Container policy;
                    bool disable = false;
                    if (source.findBool(keys::k_disable, disable) != Container::end())
                        policy.insertBool(keys::k_disable, disable);
                    for (const staticstring* rule : {&keys::k_ignoreFields, &keys::k_onlyFields})
                        if (Container* rules = childObject(source, *rule))
                            if (Container* copy = Container::createCopy(*rules); copy != nullptr &&
                                policy.insert(*rule, copy) == Container::end())
                                Container::destroy(copy);
                    Container* target = _preparePath(policy, keys);
                    bool targetDisabled = false;
                    if (target == nullptr ||
                        (target->findBool(keys::k_disable, targetDisabled) != Container::end() && targetDisabled))
                        continue;
                    Container* sharedItems = childObject(*target, keys::k_cachedItems);
                    Container* copy = Container::createCopy(incoming);
                    if (sharedItems == nullptr || copy == nullptr ||
                        sharedItems->insert(keys.m_itemKey, copy) == Container::end())
                        Container::destroy(copy);
                }
            }
        }
    }
}

bool CacheManager::saveCache(const char* fileName)
{
    ScopedLock hold(m_lock);
    const bool objectsDirty = isObjectCacheDirty();
    Logger::log(1, "CacheManager::saveCache (if dirty)...[cache %s][object cache %s]", m_isDirty ? "dirty" : "clean",
                objectsDirty ? "dirty" : "clean");
    if (!m_isDirty && !objectsDirty)
        return true;
    if (_saveCache(_path(FilepathManager::TYPE_PERM, fileName, m_cacheFileName).c_str(), m_cache, false))
        m_isDirty = false;
    return !m_isDirty;
}

bool CacheManager::flushCache(const char* fileName)
{
    ScopedLock hold(m_lock);
    Logger::log(1, "CacheManager::flushCache (forced)...[cache %s][object cache %s]", m_isDirty ? "dirty" : "clean",
                isObjectCacheDirty() ? "dirty" : "clean");
    if (_saveCache(_path(FilepathManager::TYPE_PERM, fileName, m_cacheFileName).c_str(), m_cache, false))
        m_isDirty = false;
    return !m_isDirty;
}

bool CacheManager::savePrecache(const char* fileName, Container* tree)
{
    ScopedLock hold(m_lock);
    return _saveCache(_path(FilepathManager::TYPE_CERTS, fileName, m_precacheFileName).c_str(),
                      tree != nullptr ? *tree : m_cache, true);
}

bool CacheManager::_writeItem(std::FILE* file, Container& item, const staticstring& itemKey)
{
    // The file's form of the item: its fields, the payload in place of the response object;
    // the pre-cache marker never goes into a file.
    Container written;
    for (auto field = item.begin(); field != Container::end(); ++field) {
        const staticstring& key = field.key();
        if (key == keys::k_cachedResponse || key == keys::k_pkey || key == keys::k_preCache ||
            key == keys::k_unhashedItemKey || field->isOfType(Container::T_Container))
            continue;
        written.insertNode(key, *field);
    }
    Container* response = childObject(item, keys::k_cachedResponse);
    const int64_t type = boundedType(item);
    int64_t index = 0;
    if (type == 1 || type == 2) {
        auto found = item.find(keys::k_pidx);
        if (found == Container::end() || !found->isOfType(Container::T_Int))
            Asserter::fail("iter != item.end() && ( *iter )->isOfType( Container::T_Int )", __LINE__, "CacheFile.cpp",
                           "%s", "");
        else
            index = found->AsInt64();
        index = index < 0 ? 0 : (index > 2 ? 2 : index);
    }
    string itemKeyText;
    if (type == 3) {
        auto found = item.find(keys::k_pkey);
        if (found == Container::end() || !found->isOfType(Container::T_Binary))
            Asserter::fail("iter != item.end() && ( *iter )->isOfType( Container::T_Binary )", __LINE__,
                           "CacheFile.cpp", "%s", "");
        else
            itemKeyText.assign(reinterpret_cast<const char*>(found->AsBinary().data()), found->AsBinary().size());
    }
    string text;
    response->toJson(text, false, false);
    if (type == 0) {
        written.insertBinary(keys::k_cachedResponse, text.c_str(), text.size() + 1);
    } else {
        const char* keyText = type == 3 ? itemKeyText.c_str() : keyTextOf(index);
        if (!_encrypt(text, keyText, getCacheSaltText(), written, keys::k_cachedResponse))
            written.insertBinary(keys::k_cachedResponse, nullptr, 0);
        if (type == 3)
            _encrypt(itemKeyText, keyTextOf(0), getCacheSaltText(), written, keys::k_pkey);
    }
    Container holder;
    Container* copy = Container::create();
    if (copy == nullptr || !copy->copyFrom(written) || holder.insert(itemKey, copy) == Container::end()) {
        Container::destroy(copy);
        return false;
    }
    JsonWriter writer = fileWriter(4);
    writeJson(**holder.begin(), itemKey, m_writeBuffer, writer);
    return _flushBuffer(file);
}

bool CacheManager::_writeService(std::FILE* file, Container& service, const staticstring& serviceKey, bool isPrecache)
{
    opening(m_writeBuffer, serviceKey, 1);
    bool ok = _flushBuffer(file);
    bool firstAction = true;
    std::vector<staticstring> emptyActions;
    for (auto action = service.begin(); ok && action != Container::end(); ++action) {
        Container* actionContainer = action->isOfType(Container::T_Container) ? action->AsContainer() : nullptr;
        if (actionContainer == nullptr) {
            Logger::log(0, "CacheManager::_saveCache: Skipping write for service %s action %s because it's not a "
                           "container",
                        serviceKey.c_str(), action.key().c_str());
            continue;
        }
        if (!firstAction)
            m_writeBuffer.appendBytes(",\n", 2);
        firstAction = false;
        opening(m_writeBuffer, action.key(), 2);
        ok = _flushBuffer(file);
        std::vector<staticstring> dropped;
        bool firstEntry = true;
        bool holdsItems = false;
        for (auto entry = actionContainer->begin(); ok && entry != Container::end(); ++entry) {
            Container* entryContainer = entry->isOfType(Container::T_Container) ? entry->AsContainer() : nullptr;
            if (entryContainer == nullptr) {
                // "disable" lives in memory only; anything else that is no object goes as well.
                if (!(entry.key() == keys::k_disable))
                    Logger::log(0, "CacheManager::_saveCache: Skipping write for service %s action %s items %s "
                                   "because it's not a container",
                                serviceKey.c_str(), action.key().c_str(), entry.key().c_str());
                dropped.push_back(entry.key());
                continue;
            }
            if (entryContainer->empty()) {
                Logger::log(0, "CacheManager::_saveCache: Skipping write for service %s action %s items %s because "
                               "it's empty",
                            serviceKey.c_str(), action.key().c_str(), entry.key().c_str());
                dropped.push_back(entry.key());
                continue;
            }
            if (!firstEntry)
                m_writeBuffer.appendBytes(",\n", 2);
            firstEntry = false;
            if (!isItemsKey(entry.key())) {
                JsonWriter writer = fileWriter(3);
                writeJson(**entry, entry.key(), m_writeBuffer, writer);
                ok = _flushBuffer(file);
                continue;
            }
            opening(m_writeBuffer, entry.key(), 3);
            ok = _flushBuffer(file);
            bool firstItem = true;
            std::vector<staticstring> badItems;
            for (auto item = entryContainer->begin(); ok && item != Container::end(); ++item) {
                Container* itemContainer = item->isOfType(Container::T_Container) ? item->AsContainer() : nullptr;
                if (itemContainer == nullptr) {
                    Logger::log(0, "CacheManager::_saveCache: Skipping write for service=%s action=%s item=%s because "
                                   "it's not a container",
                                serviceKey.c_str(), action.key().c_str(), item.key().c_str());
                    badItems.push_back(item.key());
                    continue;
                }
                bool pre = false;
                if (!isPrecache && itemContainer->findBool(keys::k_preCache, pre) != Container::end() && pre)
                    continue;
                if (childObject(*itemContainer, keys::k_cachedResponse) == nullptr) {
                    Logger::log(0, "CacheManager::_saveCache: Skipping write for service %s action %s items %s item "
                                   "%s because %s does not exist",
                                serviceKey.c_str(), action.key().c_str(), entry.key().c_str(), item.key().c_str(),
                                keys::k_cachedResponse.c_str());
                    continue;
                }
                if (!firstItem)
                    m_writeBuffer.appendBytes(",\n", 2);
                firstItem = false;
                ok = _writeItem(file, *itemContainer, item.key());
            }
            for (const staticstring& key : badItems)
                entryContainer->erase(key);
            if (entryContainer->empty())
                dropped.push_back(entry.key());
            else
                holdsItems = true;
            closing(m_writeBuffer, 3);
            ok = ok && _flushBuffer(file);
        }
        closing(m_writeBuffer, 2);
        ok = ok && _flushBuffer(file);
        for (const staticstring& key : dropped)
            actionContainer->erase(key);
        if (!holdsItems || actionContainer->empty())
            emptyActions.push_back(action.key());
    }
    for (const staticstring& key : emptyActions)
        service.erase(key);
    closing(m_writeBuffer, 1);
    return ok && _flushBuffer(file);
}

bool CacheManager::_saveCache(const char* path, Container& tree, bool isPrecache)
{
    ScopedLock hold(m_lock);
    Logger::log(0, "CacheManager::_saveCache: Path=%s, Size=%llu, isDirty: %s", path,
                static_cast<unsigned long long>(tree.estimateJsonSize()), yesNo(m_isDirty));
    // Written beside the old file and renamed over it only when complete.
    const string temporary = string::format("%s.tmp", path);
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::FILE* file = descriptor >= 0 ? ::fdopen(descriptor, "wb") : nullptr;
    if (file == nullptr) {
        if (descriptor >= 0)
            ::close(descriptor);
        _fileError("Opening cache file", path, file);
        return false;
    }
    m_writeBuffer.reserve(kWriteBufferBytes);
    m_writeBuffer.assign("\n{\n", 3);
    if (!_flushBuffer(file)) {
        _fileError("Write beginning of cache file", path, file);
        ::unlink(temporary.c_str());
        return false;
    }
    tree.insertString(keys::k_version, SdkVersion::GetInstance().toString().c_str());
    if (auto debug = tree.find(keys::k_debugCache); debug != Container::end() && debug->isOfType(Container::T_Bool))
        tree.erase(keys::k_debugCache);

    bool ok = true;
    bool first = true;
    std::vector<staticstring> emptyServices;
    for (auto top = tree.begin(); ok && top != Container::end(); ++top) {
        if (top.key() == keys::k_objectCache)
            continue;
        if (!first)
            m_writeBuffer.appendBytes(",\n", 2);
        first = false;
        Container* service = top->isOfType(Container::T_Container) ? top->AsContainer() : nullptr;
        if (service == nullptr) {
            JsonWriter writer = fileWriter(1);
            writeJson(**top, top.key(), m_writeBuffer, writer);
            ok = _flushBuffer(file);
            continue;
        }
        ok = _writeService(file, *service, top.key(), isPrecache);
        if (service->empty())
            emptyServices.push_back(top.key());
    }
    for (const staticstring& key : emptyServices)
        tree.erase(key);
    if (!isPrecache && _serializeObjectCache(m_objectCache)) {
        m_writeBuffer.appendBytes(",\n", 2);
        Container holder;
        Container* copy = Container::createCopy(m_objectCache);
        if (copy != nullptr && holder.insert(keys::k_objectCache, copy) != Container::end()) {
            JsonWriter writer = fileWriter(1);
            writeJson(**holder.begin(), keys::k_objectCache, m_writeBuffer, writer);
        } else {
            Container::destroy(copy);
        }
        ok = _flushBuffer(file) && ok;
    }
    m_writeBuffer.assign("\n}\n", 3);
    if (!_flushBuffer(file)) {
        _fileError("Writing end of cache file", path, file);
        ::unlink(temporary.c_str());
        return false;
    }
    ok = std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    if (ok && ::rename(temporary.c_str(), path) != 0) {
        std::FILE* none = nullptr;
        _fileError("Renaming cache file", path, none);
        ok = false;
    }
    if (!ok)
        ::unlink(temporary.c_str());
    Logger::log(0, "CacheManager::_saveCache: Completed with status=%s", yesNo(ok));
    return ok;
}

} // namespace tamber

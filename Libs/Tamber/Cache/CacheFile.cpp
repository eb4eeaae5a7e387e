/*
 * Loads the persistent cache file and the pre-cache file and opens the sealed responses in them.
 * loadCache and loadPrecache take the lock, choose the path and call _loadCache, which tests size,
 * version and debug mark before walking the tree down to its items. _readItem turns a stored
 * response back into parsed JSON, and items it rejects are erased. The ordinary cache is read
 * straight into m_cache, while a pre-cache is read into its own tree and then merged item by item.
 * The steps below those two entry points take no lock themselves.
 */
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

// Index 0 or less gives the general cache key, 1 the first payload key, anything higher the
// second. _readItem keeps the index within 0 to 2, and passes 0 to open the key that a type 3 item
// carries.
const char* keyTextOf(int64_t index)
{
    if (index <= 0)
        return getCacheKeyText();
    return index == 1 ? getCachePayloadKeyText1() : getCachePayloadKeyText2();
}

const char* yesNo(bool value)
{
    return value ? "TRUE" : "FALSE";
}

// A missing key and a null child both come back as null, so callers need a single test.
Container* childObject(Container& parent, const staticstring& key)
{
    Container* child = nullptr;
    return parent.findContainer(key, child) != Container::end() ? child : nullptr;
}

bool isItemsKey(const staticstring& key)
{
    const staticstring& prefix = keys::k_playerItems;
    // The size is compared first so that memcmp never reads past a key shorter than the prefix. A
    // key equal to the prefix matches too, and gives an empty player part in the merge.
    return key == keys::k_cachedItems ||
           (key.size() >= prefix.size() && std::memcmp(key.c_str(), prefix.c_str(), prefix.size()) == 0);
}

// Decides how _readItem reads a response: 0 means plain JSON bytes, 1 and 2 a key picked by index,
// 3 a key stored in the item itself. A missing or non-integer value gives 0, a stored 7 becomes 3
// and a stored -1 becomes 0.
int64_t boundedType(Container& item)
{
    int64_t type = 0;
    auto found = item.find(keys::k_ptype);
    if (found != Container::end() && found->isOfType(Container::T_Int))
        type = found->AsInt64();
    return type < 0 ? 0 : (type > 3 ? 3 : type);
}

} // namespace CacheFile

namespace {

using namespace CacheFile;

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

} // namespace

string CacheManager::_path(int32_t type, const char* fileName, const string& fallback)
{
    // Folder and name are joined with nothing between them, so the folder has to end in its own
    // separator. A null or empty fileName selects the fallback.
    const string& folder = FilepathManager::GetInstance().GetPath(static_cast<FilepathManager::Type>(type));
    const char* name = fileName != nullptr && *fileName != '\0' ? fileName : fallback.c_str();
    return string::format("%s%s", folder.c_str(), name);
}

void CacheManager::_fileError(const char* description, const char* fileName, std::FILE*& file)
{
    // Saved before anything else, because logging and fclose may both overwrite errno.
    const int error = errno;
    Logger::log(3, "CacheManager::_fileError: Desc=%s, FileName=%s, Errno=%s (%d)", description, fileName,
                std::strerror(error), error);
    // The pointer is taken by reference so that the caller's copy becomes null along with the
    // close and the file cannot be closed twice through it.
    if (file != nullptr) {
        std::fclose(file);
        file = nullptr;
    }
}

bool CacheManager::_flushBuffer(std::FILE* file)
{
    const uint64_t size = m_writeBuffer.size();
    // An empty buffer counts as written. A short write, say 100 of 4096 bytes, is a failure even
    // though part of the text may have reached the file.
    const bool written = size == 0 || std::fwrite(m_writeBuffer.c_str(), 1, size, file) == size;
    if (!written)
        Logger::log(3, "CacheManager::_flushBuffer: Errno=%s (%d)", std::strerror(errno), errno);
    // Cleared after a failure too, so the result is the only sign of the loss: calling again would
    // find an empty buffer and return true.
    m_writeBuffer.clear();
    return written;
}

bool CacheManager::_encrypt(const string& text, const char* keyText, const char* saltText, Container& into,
                            const staticstring& key)
{
    // One cipher object serves all calls, so it is set up with key and salt each time. The null
    // tests must stay ahead of strlen and init.
    if (m_cipher == nullptr || keyText == nullptr || saltText == nullptr ||
        !m_cipher->init(keyText, static_cast<int32_t>(std::strlen(keyText)), saltText, kDerivationRounds))
        return false;
    // The terminating zero travels with the text.
    int32_t length = static_cast<int32_t>(text.size() + 1);
    // The length goes in as the size of the plain text and is read afterwards as the size of the
    // sealed bytes. For "abc" it goes in as 4.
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
    // Emptied first, so that a failed call never leaves an earlier text behind.
    text.clear();
    if (m_cipher == nullptr || bytes.size() == 0 || keyText == nullptr || saltText == nullptr)
        return false;
    if (std::strlen(keyText) != 64)
        Asserter::fail("( int )strlen( pKey ) == cipherAesCbc::kKeyLength256", __LINE__, "CacheFile.cpp", "%s", "");
    // The length is handed to the cipher as int32_t, so a larger block is turned away before the
    // cast below could make it negative.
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
    // For "abc" and its zero the length is 4 and 3 bytes are kept; no zero is found among them, so
    // all 3 become the text. A zero at position 1 would cut it to one character.
    const void* zero = std::memchr(plain, 0, kept);
    text.assign(reinterpret_cast<const char*>(plain),
                zero != nullptr ? static_cast<uint64_t>(static_cast<const uint8_t*>(zero) - plain) : kept);
    freeMemory(plain);
    return true;
}

bool CacheManager::loadCache(const char* fileName)
{
    Logger::log(0, "CacheManager::loadCache: FileName=%s", fileName != nullptr ? fileName : "");
    // Held through the read and the possible rewrite, since both work on m_cache and decryption
    // uses the shared m_cipher.
    ScopedLock hold(m_lock);
    const string path = _path(FilepathManager::TYPE_PERM, fileName, m_cacheFileName);
    // What was in memory is dropped before the file is read, so a failed load ends with an empty
    // cache and not with the former contents.
    m_cache.clear(Container::kOwnedBySdk, false);
    m_isDirty = true;
    const bool read = _loadCache(path.c_str(), m_cache, false);
    if (read) {
        Logger::log(0, "CacheManager::loadCache: Loaded cache (size=%llu bytes)",
                    static_cast<unsigned long long>(m_cache.estimateJsonSize()));
        return true;
    }
    Logger::log(2, "CacheManager::loadCache: Failed to load cache, writing new file...");
    // Each failure in _loadCache leaves the tree cleared, so it is an empty cache that gets saved
    // here. The result stays false even if saving works, because it tells whether existing
    // contents were loaded.
    if (!_saveCache(path.c_str(), m_cache, false))
        Logger::log(3, "CacheManager::loadCache: Writing of new cache file failed");
    return false;
}

bool CacheManager::loadPrecache(const char* fileName)
{
    Logger::log(0, "CacheManager::loadPrecache: FileName=%s", fileName != nullptr ? fileName : "");
    ScopedLock hold(m_lock);
    const string path = _path(FilepathManager::TYPE_CERTS, fileName, m_precacheFileName);
    // Read into a local tree, so that a refused pre-cache file leaves m_cache as it was. The tree
    // ends with this function, which is why the merge has to copy what it keeps.
    Container precache;
    if (!_loadCache(path.c_str(), precache, true)) {
        Logger::log(2, "CacheManager::loadPrecache: Unable to load pre-cache file");
        return false;
    }
    Logger::log(0,
                "CacheManager::loadPrecache: Loaded pre-cache (size=%llu bytes), merging with existing cache "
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
    // Asked before reading, so that an oversized file is never pulled into memory. When stat
    // fails, as for a missing file, the decision falls to loadFromFile.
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
    // Only a mark that is present and true refuses the file; a missing mark passes.
    if (tree.findBool(keys::k_debugCache, debugCache) != Container::end() && debugCache) {
        Logger::log(3, "CacheManager::_loadCache: Cache is not in proper debug mode file: %s != debug: %s", "TRUE",
                    "FALSE");
        tree.clear(Container::kOwnedBySdk, false);
        return false;
    }
    // Acted on only here, so the debug test above still runs, and logs, for a file whose version
    // is already known to be wrong.
    if (!validVersion) {
        tree.clear(Container::kOwnedBySdk, false);
        return false;
    }

    bool sawString = false;
    // The tree has four levels: service, action, items and item. Anything that is not a container
    // on the way down is passed over and stays in the tree.
    for (auto top = tree.begin(); top != Container::end(); ++top) {
        if (!top->isOfType(Container::T_Container) || top->AsContainer() == nullptr) {
            Logger::log(0, "CacheManager::_loadCache: Skipping read for %s because it's not a container",
                        top.key().c_str());
            continue;
        }
        // It sits beside the services but is not walked as one; it is dealt with after the loop.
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
                // An action can hold rule containers, such as the field lists the merge copies,
                // beside its items. Those must not be read as items.
                if (!isItemsKey(items.key()))
                    continue;
                Container& itemsContainer = *items->AsContainer();
                // Rejected keys are collected and erased after the loop, because erasing under a
                // running iterator could invalidate it.
                std::vector<staticstring> purged;
                for (auto item = itemsContainer.begin(); item != Container::end(); ++item) {
                    if (!item->isOfType(Container::T_Container) || item->AsContainer() == nullptr) {
                        Logger::log(0,
                                    "CacheManager::_loadCache: Skipping read for item %s because it's not a container",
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
    // Copied out before the key is erased from the tree below. A pre-cache file's object cache is
    // erased without being taken over.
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
    // False tells _loadCache to erase the item, true to keep it. Pre-cache items skip the expiry
    // test and so load whatever their age.
    if (!isPrecache && isExpired(item, kExpiryBoth, false)) {
        Logger::log(0, "CacheManager::_loadCache: Purging item %s because it is expired", itemKey);
        return false;
    }
    // The mark is set before the merge, so copies made from this item carry it into the main
    // cache.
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
        // Keeps the index within what keyTextOf tells apart: a stored 5 becomes 2 and takes the
        // second payload key, a stored -4 becomes 0 and takes the general one.
        index = index < 0 ? 0 : (index > 2 ? 2 : index);
    }
    string itemKeyText;
    // Two steps: the item's own key is sealed with the general cache key and has to be opened
    // first, then the resulting text opens the response below. On success the opened key is stored
    // under the same name for later use.
    if (type == 3) {
        auto found = item.find(keys::k_pkey);
        if (found == Container::end() || !found->isOfType(Container::T_Binary)) {
            Asserter::fail("iter != item.end()", __LINE__, "CacheFile.cpp", "%s", "");
        } else if (_decrypt(found->AsBinary(), keyTextOf(0), getCacheSaltText(), itemKeyText)) {
            item.insertBinary(keys::k_pkey, itemKeyText.c_str(), itemKeyText.size());
        }
    }

    auto response = item.find(keys::k_cachedResponse);
    // An item without a response is kept as it is, since there is nothing to open or parse.
    if (response == Container::end()) {
        Logger::log(0, "CacheManager::_loadCache: Skipping item %s because %s does not exist", itemKey,
                    keys::k_cachedResponse.c_str());
        return true;
    }
    string text;
    bool parsed = false;
    Container* restored = Container::create();
    if (restored == nullptr) {
        Logger::log(0, "CacheManager::_loadCache: Exiting read because out of memory allocating buffer for %s",
                    itemKey);
        Asserter::failNoExpression(__LINE__, "CacheFile.cpp", "%s", "");
        return false;
    }
    if (response->isOfType(Container::T_String)) {
        // Set whether or not the parse succeeds. A single string response is enough to make
        // _loadCache refuse the whole file.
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
        // The bytes are JSON text that may end in a zero, and the parser gets only what comes
        // before the first one. {"a":1} with its zero takes 8 bytes, of which 7 are parsed.
        const void* zero = std::memchr(bytes.data(), 0, bytes.size());
        const uint64_t length =
            zero != nullptr ? static_cast<uint64_t>(static_cast<const uint8_t*>(zero) - bytes.data()) : bytes.size();
        parsed = restored->parseJson(reinterpret_cast<const char*>(bytes.data()), length);
        if (!parsed)
            Logger::log(0, "CacheManager::_loadCache: Purging decryption for item %s binary parse error in %s", itemKey,
                        keys::k_cachedResponse.c_str());
    } else {
        const char* keyText = type == 3 ? itemKeyText.c_str() : keyTextOf(index);
        // Parsing runs only after decryption succeeded. Either failure leaves parsed false and
        // costs just this item, not the file.
        parsed = _decrypt(response->AsBinary(), keyText, getCacheSaltText(), text) &&
                 restored->parseJson(text.c_str(), text.size());
        if (!parsed)
            Logger::log(0, "CacheManager::_loadCache: Purging decryption for item %s due to parse error in %s", itemKey,
                        keys::k_cachedResponse.c_str());
    }
    // An array at the top level is turned away even when it parsed well. The container is not
    // attached to the item yet, so it has to be destroyed by hand.
    if (!parsed || restored->isArray()) {
        Container::destroy(restored);
        return false;
    }
    // The parsed tree takes the place of the stored form. The response iterator refers to the
    // erased entry and must not be used from here on.
    item.erase(keys::k_cachedResponse);
    if (item.insert(keys::k_cachedResponse, restored) == Container::end()) {
        Container::destroy(restored);
        return false;
    }
    return true;
}

void CacheManager::_mergePersistentCaches(Container& precache, Container& cache)
{
    // Plain values at the top level, such as the version text, are passed over, so the cache keeps
    // its own.
    for (auto service = precache.begin(); service != Container::end(); ++service) {
        if (!service->isOfType(Container::T_Container) || service->AsContainer() == nullptr)
            continue;
        for (auto action = service->AsContainer()->begin(); action != Container::end(); ++action) {
            if (!action->isOfType(Container::T_Container) || action->AsContainer() == nullptr) {
                Logger::log(0,
                            "CacheManager::_mergePersistentCaches: Skipping merge for action %s because it's not a "
                            "container",
                            action.key().c_str());
                continue;
            }
            Container& source = *action->AsContainer();
            for (auto items = source.begin(); items != Container::end(); ++items) {
                if (!items->isOfType(Container::T_Container) || items->AsContainer() == nullptr) {
                    Logger::log(0,
                                "CacheManager::_mergePersistentCaches: Skipping merge for items %s because it's "
                                "not a container",
                                items.key().c_str());
                    continue;
                }
                if (!isItemsKey(items.key()))
                    continue;
                // What follows the prefix names the player: the prefix with "42" after it gives
                // "42". Shared items get an empty player key.
                const bool shared = items.key() == keys::k_cachedItems;
                const char* player = shared ? "" : items.key().c_str() + keys::k_playerItems.size();
                for (auto item = items->AsContainer()->begin(); item != Container::end(); ++item) {
                    if (!item->isOfType(Container::T_Container) || item->AsContainer() == nullptr) {
                        Logger::log(0,
                                    "CacheManager::_mergePersistentCaches: Skipping merge for item %s because it's "
                                    "not a container",
                                    item.key().c_str());
                        continue;
                    }
                    // This local does not hide the namespace of the same name: before a :: the
                    // language looks only for namespaces, types and templates, so keys::k_disable
                    // still resolves below.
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
                    // _findItem is given no tree, so it is asked only when the target is m_cache
                    // itself. For another target every incoming item counts as new.
                    if (Container* existing = &cache == &m_cache ? _findItem(keys) : nullptr) {
                        int64_t newer = 0;
                        int64_t older = 0;
                        // Without an insertion time on both sides there is no telling which item
                        // is newer, so the existing one stays.
                        if (incoming.findI64(keys::k_insertionEpoch, newer) == Container::end() ||
                            existing->findI64(keys::k_insertionEpoch, older) == Container::end())
                            continue;
                        // Strictly greater: 200 against 100 replaces the item, while 100 against
                        // 100 keeps the one already there.
                        if (newer > older) {
                            existing->copyFrom(incoming);
                            Logger::log(0, "CacheManager::_mergePersistentCaches: Replacing item due to source being "
                                           "newer");
                        } else {
                            Logger::log(0,
                                        "CacheItem::_isItemNewer: Checking insertion=%llu vs insertion=%llu, "
                                        "source item is %s",
                                        static_cast<unsigned long long>(newer), static_cast<unsigned long long>(older),
                                        "OLDER");
                        }
                        continue;
                    }
                    // A new path takes the pre-cache action's key rules, never a disabled action's items.
                    Container policy;
                    bool disable = false;
                    // Written only when the pre-cache action has the key, so a missing mark is not
                    // turned into an explicit false.
                    if (source.findBool(keys::k_disable, disable) != Container::end())
                        policy.insertBool(keys::k_disable, disable);
                    // The rules are copied because the originals stay with the pre-cache tree. A
                    // rule whose copy or insert fails is left out, and the merge goes on.
                    for (const staticstring* rule : {&keys::k_ignoreFields, &keys::k_onlyFields})
                        if (Container* rules = childObject(source, *rule))
                            if (Container* copy = Container::createCopy(*rules);
                                copy != nullptr && policy.insert(*rule, copy) == Container::end())
                                Container::destroy(copy);
                    Container* target = _preparePath(policy, keys);
                    bool targetDisabled = false;
                    // The mark is read from the target, not from the pre-cache, so the state of
                    // the path in the cache decides. Only this item is skipped; the loop continues
                    // with the next.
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

} // namespace tamber

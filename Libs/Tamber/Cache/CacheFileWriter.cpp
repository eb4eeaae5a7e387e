#include "Tamber/Cache/CacheFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "Tamber/Cache/CacheManager.h"
#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/Binary.h"
#include "Tamber/Framework/ContainerJson.h"
#include "Tamber/Framework/FilepathManager.h"
#include "Tamber/Framework/KeyMaterial.h"
#include "Tamber/Framework/Keys.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/SdkVersion.h"

namespace tamber {

namespace {

using namespace CacheFile;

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

// The items of one entry; those that are no object are dropped from the tree.
bool CacheManager::_writeItems(std::FILE* file, Container& items, const staticstring& serviceKey,
                               const staticstring& actionKey, const staticstring& itemsKey, bool isPrecache)
{
    opening(m_writeBuffer, itemsKey, 3);
    bool ok = _flushBuffer(file);
    bool firstItem = true;
    std::vector<staticstring> badItems;
    for (auto item = items.begin(); ok && item != Container::end(); ++item) {
        Container* itemContainer = item->isOfType(Container::T_Container) ? item->AsContainer() : nullptr;
        if (itemContainer == nullptr) {
            Logger::log(0,
                        "CacheManager::_saveCache: Skipping write for service=%s action=%s item=%s because "
                        "it's not a container",
                        serviceKey.c_str(), actionKey.c_str(), item.key().c_str());
            badItems.push_back(item.key());
            continue;
        }
        bool pre = false;
        if (!isPrecache && itemContainer->findBool(keys::k_preCache, pre) != Container::end() && pre)
            continue;
        if (childObject(*itemContainer, keys::k_cachedResponse) == nullptr) {
            Logger::log(0,
                        "CacheManager::_saveCache: Skipping write for service %s action %s items %s item "
                        "%s because %s does not exist",
                        serviceKey.c_str(), actionKey.c_str(), itemsKey.c_str(), item.key().c_str(),
                        keys::k_cachedResponse.c_str());
            continue;
        }
        if (!firstItem)
            m_writeBuffer.appendBytes(",\n", 2);
        firstItem = false;
        ok = _writeItem(file, *itemContainer, item.key());
    }
    for (const staticstring& key : badItems)
        items.erase(key);
    return ok;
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
            Logger::log(0,
                        "CacheManager::_saveCache: Skipping write for service %s action %s because it's not a "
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
                    Logger::log(0,
                                "CacheManager::_saveCache: Skipping write for service %s action %s items %s "
                                "because it's not a container",
                                serviceKey.c_str(), action.key().c_str(), entry.key().c_str());
                dropped.push_back(entry.key());
                continue;
            }
            if (entryContainer->empty()) {
                Logger::log(0,
                            "CacheManager::_saveCache: Skipping write for service %s action %s items %s because "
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
            ok = _writeItems(file, *entryContainer, serviceKey, action.key(), entry.key(), isPrecache);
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

/*
 * Moves registered settings objects between memory and the cache's object tree, sealed as
 * encrypted JSON. Two maps, object to name and name to object, say which objects take part.
 * refreshFromObjectCache finds an entry by name and player, opens it and hands the parsed fields
 * to the object; _serializeObjectCache goes the other way for objects marked dirty. An object has
 * to be registered before either can reach it.
 */
#include "Tamber/Cache/ObjectCache.h"

#include "Tamber/Cache/CacheFile.h"
#include "Tamber/Cache/CacheManager.h"
#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/Binary.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/KeyMaterial.h"
#include "Tamber/Framework/Keys.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/TimeUtility.h"

namespace tamber {

void CachableObject::setInsertionEpoch(bool now)
{
    m_insertionEpoch = now ? Utility::getTime() : 0;
}

// This base form cannot fail, so the branch in _serializeObjectCache that drops an entry runs only
// for a class that overrides it.
bool CachableObject::sealingKeyText(string& keyText)
{
    keyText = getCacheKeyText();
    return true;
}

// The player id picks the entry, so it must be set before a refresh or a save:
// "SSO::TokenSettings" with player "p7" gives "SSO::TokenSettings+p7".
string CachableObject::entryName(const string& name) const
{
    if (m_playerId.empty())
        return name;
    return string::format("%s+%s", name.c_str(), m_playerId.c_str());
}

// Keeps the two maps as mirrors of each other, so an object and a name may each occur once. The
// pointer is stored as it is and not owned: the object must be unregistered before it dies, or
// later walks over the map would follow a dead pointer. A null name counts as the empty one.
bool CacheManager::registerCachableObject(CachableObject* object, const char* name)
{
    const string text(name != nullptr ? name : "");
    if (m_cachableObjects.count(object) != 0)
        Asserter::fail("!m_cachableObjects.exists( object )", __LINE__, "ObjectCache.cpp", "%s", "");
    if (m_nameToCachebleObjects.count(text) != 0)
        Asserter::fail("!m_nameToCachebleObjects.exists( name )", __LINE__, "ObjectCache.cpp", "%s", "");
    m_cachableObjects[object] = text;
    m_nameToCachebleObjects[text] = object;
    return true;
}

bool CacheManager::unregisterCachableObject(CachableObject* object)
{
    const auto found = m_cachableObjects.find(object);
    if (found == m_cachableObjects.end())
        return false;
    // The name map goes first because its key, found->second, dies with the other map's element.
    if (m_nameToCachebleObjects.erase(found->second) == 0)
        Asserter::fail("m_nameToCachebleObjects.exists( name )", __LINE__, "ObjectCache.cpp", "%s", "");
    m_cachableObjects.erase(found);
    return true;
}

bool CacheManager::isObjectCacheDirty() const
{
    for (const auto& [object, name] : m_cachableObjects)
        if (object->m_isDirty)
            return true;
    return false;
}

// Gets the JSON text by the payload's form and type: a string is taken for type 0, a binary is
// copied for type 0 or decrypted for type 1, and the rest is refused with a log line. With quiet
// set, a failed decryption logs nothing, which suits a caller that has another key to try.
bool CacheManager::_readJsonPayload(Container& entry, const char* entryName, const char* keyText, string& text,
                                    bool quiet)
{
    int64_t type = 0;
    entry.findI64(keys::k_ptype, type);
    auto serialized = entry.find(keys::k_serialized);
    if (serialized == Container::end()) {
        Logger::log(2,
                    "CacheManager::_readJsonPayload: Found objectCache for [%s] but it has no [%s] field. Ignoring it.",
                    entryName, keys::k_serialized.c_str());
        return false;
    }
    if (serialized->isOfType(Container::T_String)) {
        if (type == 0) {
            text = serialized->AsString();
            return true;
        }
        Logger::log(2,
                    "CacheManager::_readJsonPayload: Found string for [%s] but it's encrypted [%d], it should have "
                    "been binary. Ignoring it.",
                    entryName, static_cast<int32_t>(type));
        return false;
    }
    if (serialized->isOfType(Container::T_Binary)) {
        const binary& bytes = serialized->AsBinary();
        if (type == 0) {
            // The blob's last byte is a terminator and not text: 19 bytes give 18 characters. The
            // size test keeps an empty blob from wrapping 0 - 1 round to a huge length.
            text.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size() > 0 ? bytes.size() - 1 : 0);
            return true;
        }
        if (type == 1) {
            if (_decrypt(bytes, keyText, getCacheSaltText(), text))
                return true;
            if (!quiet)
                Logger::log(
                    2, "CacheManager::_readJsonPayload: Could not decrypt [%s] with encryption type [%d]. Ignoring it.",
                    entryName, static_cast<int32_t>(type));
            return false;
        }
        Logger::log(2,
                    "CacheManager::_readJsonPayload: Found binary blob for [%s] but its encryption type [%d] is not "
                    "supported. Ignoring it.",
                    entryName, static_cast<int32_t>(type));
        return false;
    }
    Logger::log(2,
                "CacheManager::_readJsonPayload: Could not read serialized data for [%s] because it is of invalid "
                "type [%d]. Ignoring it.",
                entryName, serialized->getType());
    return false;
}

bool CacheManager::refreshFromObjectCache(CachableObject* object, bool playerIdRequired)
{
    const auto found = m_cachableObjects.find(object);
    if (found == m_cachableObjects.end()) {
        Logger::log(0, "CacheManager::refreshFromObjectCache: Could not find objectCache");
        return false;
    }
    if (playerIdRequired && object->m_playerId.empty()) {
        Logger::log(0, "CacheManager::refreshFromObjectCache: Player ID required to use objectCache for [%s]",
                    found->second.c_str());
        return false;
    }
    const string name = object->entryName(found->second);
    Container* entry = nullptr;
    if (m_objectCache.findContainer(staticstring(name.c_str(), name.size()), entry) == Container::end() ||
        entry == nullptr) {
        Logger::log(0, "CacheManager::refreshFromObjectCache: Could not find objectCache for [%s]", name.c_str());
        return false;
    }
    int64_t insertion = 0;
    int64_t online = 0;
    int64_t offline = 0;
    // The three times are taken together or not at all; with one absent the object keeps its own.
    if (entry->findI64(keys::k_insertionEpoch, insertion) != Container::end() &&
        entry->findI64(keys::k_onlineTtl, online) != Container::end() &&
        entry->findI64(keys::k_offlineTtl, offline) != Container::end()) {
        object->m_insertionEpoch = insertion;
        object->m_onlineTtl = online;
        object->m_offlineTtl = offline;
    }
    // The object's own key first; an entry of the older form opens with the built-in one.
    string ownKey;
    const bool triesOwnKey = object->hasOwnKey() && object->sealingKeyText(ownKey);
    string text;
    Container settings;
    // Parsing is part of the test: text that decrypts but is not JSON also leads on to the
    // built-in key.
    bool opened = triesOwnKey && _readJsonPayload(*entry, name.c_str(), ownKey.c_str(), text, true) &&
                  settings.parseJson(text.c_str(), text.size());
    const bool builtInForm = !opened;
    if (!opened) {
        // A failed parse may have left fields that would mix with those of the second.
        settings.clear(0, false);
        if (!_readJsonPayload(*entry, name.c_str(), getCacheKeyText(), text))
            return false;
        opened = settings.parseJson(text.c_str(), text.size());
    }
    if (!opened) {
        Logger::log(2,
                    "CacheManager::refreshFromObjectCache: Could not parse serialized data for [%s] since it's not "
                    "valid JSON. Ignoring it.",
                    name.c_str());
        return false;
    }
    if (!object->fromContainer(settings)) {
        Logger::log(2,
                    "CacheManager::refreshFromObjectCache: Found objectCache for [%s] but it could not be "
                    "deserialized. Ignoring it.",
                    name.c_str());
        return false;
    }
    // An object without its own key also has builtInForm true here, hence the second test; without
    // it each refresh would ask for a needless save.
    object->m_isDirty = builtInForm && object->hasOwnKey();
    return true;
}

// Clean objects are skipped, so their entries stay as they were and are not encrypted anew. A new
// entry belongs to this loop until insert takes it, which is why the early ways out destroy it. A
// failed encryption returns false with the object still dirty, so a later save tries it again.
bool CacheManager::_serializeObjectCache(Container& objectCache)
{
    for (const auto& [object, registeredName] : m_cachableObjects) {
        if (!object->m_isDirty)
            continue;
        Container* entry = Container::create();
        if (entry == nullptr)
            return false;
        entry->insertI64(keys::k_insertionEpoch, object->m_insertionEpoch);
        entry->insertI64(keys::k_onlineTtl, object->m_onlineTtl);
        entry->insertI64(keys::k_offlineTtl, object->m_offlineTtl);
        entry->insertI64(keys::k_ptype, CacheFile::eCipherMode_PreSharedKey);
        Container settings;
        string keyText;
        if (!object->sealingKeyText(keyText)) {
            // No key to seal it with: the object is not kept (nor its older entry), nothing
            // else is lost.
            Container::destroy(entry);
            // Cleared although nothing is written, or isObjectCacheDirty would go on reporting
            // work that cannot be done.
            object->m_isDirty = false;
            const string name = object->entryName(registeredName);
            objectCache.erase(staticstring(name.c_str(), name.size()));
            continue;
        }
        if (object->toContainer(settings)) {
            string text;
            settings.toJson(text, false, false);
            if (!_encrypt(text, keyText.c_str(), getCacheSaltText(), *entry, keys::k_serialized)) {
                Container::destroy(entry);
                return false;
            }
            object->m_isDirty = false;
        }
        const string name = object->entryName(registeredName);
        const staticstring key(name.c_str(), name.size());
        objectCache.erase(key);
        // An insert that gives end() has not taken the entry, so it is freed here.
        if (objectCache.insert(key, entry) == Container::end())
            Container::destroy(entry);
    }
    return true;
}

} // namespace tamber

/*
 * Turns a request into the keys that address a cached item, and filters containers by field lists.
 * keysFromRequest has to run first, since it fills the service, player and action keys and blanks
 * the item key. The action key then leads the caller to the stored rules of that action, which
 * computeItemKey needs to filter the request and hash the result. The same filter can trim a
 * response before it is stored. No state is kept between calls; results leave through reference
 * parameters.
 */
#include "Tamber/Cache/CacheKey.h"

#include <cstring>

#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/Keys.h"
#include "Tamber/Framework/Utility.h"

namespace tamber {

string CacheKeys::describe() const
{
    return string::format("Keys=(S:%s, P:%s, A:%s, I:%s)", m_serviceKey.c_str(), m_playerKey.c_str(),
                          m_actionKey.c_str(), m_itemKey.c_str());
}

namespace CacheKey {

namespace {

// The member that holds an object, made empty when absent; null when another type sits there.
Container* objectMember(Container& parent, const staticstring& key)
{
    Container* child = nullptr;
    if (parent.findContainer(key, child) != Container::end())
        return child;
    if (parent.exists(key))
        return nullptr;
    child = Container::create();
    if (child == nullptr)
        return nullptr;
    // Until insert succeeds the new child belongs to this function, so a failed insert has to
    // destroy it.
    if (parent.insert(key, child) == Container::end()) {
        Container::destroy(child);
        return nullptr;
    }
    return child;
}

// An empty list counts as no list, so an action with an empty only list falls through to its
// ignore list. On true, fieldLists points into the action, which still owns it.
bool hasEntries(Container& action, const staticstring& key, Container*& fieldLists)
{
    return action.findContainer(key, fieldLists) != Container::end() && fieldLists != nullptr && !fieldLists->empty();
}

} // namespace

bool split(const char* text, const char* pattern, std::vector<string>& out)
{
    // Clearing comes before the checks, so a vector reused across calls, as in filterFields, keeps
    // no pieces of an earlier text.
    out.clear();
    if (pattern == nullptr || *pattern == '\0')
        return false;
    if (text == nullptr)
        return true;
    const size_t step = std::strlen(pattern);
    const char* start = text;
    for (;;) {
        const char* found = std::strstr(start, pattern);
        const char* end = found != nullptr ? found : start + std::strlen(start);
        // "a,,b" split at "," gives "a" and "b": the middle piece has end == start and is skipped.
        if (end > start)
            out.emplace_back(start, static_cast<uint64_t>(end - start));
        if (found == nullptr)
            return true;
        start = found + step;
    }
}

// With the list params = "id,lang" and a source section {id, lang, ts}, only mode yields {id,
// lang} and ignore mode yields {ts}. Sections the lists do not name are left out in only mode and
// copied whole in ignore mode. Names are not trimmed, so "id, lang" looks for " lang" with its
// space. destination must not be the source itself, because only mode empties it before reading.
void filterFields(Container& source, Container& fieldLists, Container& destination, bool onlyMode)
{
    if (onlyMode)
        destination.clear(Container::kOwnedBySdk, false);
    else
        destination.copyFrom(source);
    std::vector<string> fields;
    for (auto entry = fieldLists.begin(); entry != Container::end(); ++entry) {
        if (!entry->isOfType(Container::T_String))
            continue;
        split(entry->AsString().c_str(), ",", fields);
        Container* section = nullptr;
        if (!onlyMode) {
            if (destination.findContainer(entry.key(), section) == Container::end() || section == nullptr)
                continue;
            for (const string& field : fields)
                section->erase(staticstring(field.c_str(), field.size()));
            continue;
        }
        if (source.findContainer(entry.key(), section) == Container::end() || section == nullptr)
            continue;
        Container* kept = Container::create();
        if (kept == nullptr || destination.insert(entry.key(), kept) == Container::end()) {
            Container::destroy(kept);
            continue;
        }
        for (const string& field : fields) {
            const staticstring name(field.c_str(), field.size());
            auto found = section->find(name);
            if (found == Container::end())
                continue;
            if (found->isOfType(Container::T_Container)) {
                // insertNode would move the child out of the source.
                Container* copy =
                    found->AsContainer() != nullptr ? Container::createCopy(*found->AsContainer()) : nullptr;
                if (copy != nullptr && kept->insert(name, copy) == Container::end())
                    Container::destroy(copy);
            } else {
                kept->insertNode(name, *found);
            }
        }
    }
    destination.setOwner(Container::kOwnedBySdk);
}

bool keysFromRequest(const char* serviceKey, const char* playerId, Container& request, CacheKeys& keys)
{
    keys.m_serviceKey = staticstring(serviceKey);
    keys.m_playerKey = staticstring(playerId);
    keys.m_itemKey = staticstring();
    keys.m_actionKey = staticstring();
    Container* header = nullptr;
    string action;
    int64_t version = 0;
    if (request.findContainer(keys::k_header, header) == Container::end() || header == nullptr ||
        header->findString(keys::k_action, action) == Container::end() ||
        header->findI64(keys::k_actionVersion, version) == Container::end())
        return false;
    // Action "load" with version 2 gives the key "load-2".
    const string text = string::format("%s-%d", action.c_str(), static_cast<int32_t>(version));
    keys.m_actionKey = staticstring(text.c_str(), text.size());
    return true;
}

bool computeItemKey(Container& request, Container& action, CacheKeys& keys)
{
    keys.m_itemKey = staticstring();
    Container* fieldLists = nullptr;
    bool onlyMode = true;
    if (!hasEntries(action, keys::k_onlyFields, fieldLists)) {
        onlyMode = false;
        // With neither list there is no rule to build a key from, so the item key stays empty and
        // the caller gets false.
        if (!hasEntries(action, keys::k_ignoreFields, fieldLists))
            return false;
    }
    Container filtered;
    filterFields(request, *fieldLists, filtered, onlyMode);
    // A missing section is added empty, so a request without it is hashed in the same form as one
    // that had only removable fields there.
    if (Container* header = objectMember(filtered, keys::k_header)) {
        for (const staticstring* key : {&keys::k_appContext, &keys::k_appVersion, &keys::k_accessToken,
                                        &keys::k_refreshToken, &keys::k_productVersion, &keys::k_productEdition})
            header->erase(*key);
    }
    if (Container* params = objectMember(filtered, keys::k_params)) {
        params->erase(keys::k_preCache);
        params->erase(keys::k_precacheProductEdition);
    }
    string text;
    if (!filtered.toJson(text, false, true))
        return false;
    string digest;
    Utility::md5Hex(text, digest);
    if (digest.size() != 32)
        return false;
    keys.m_itemKey = staticstring(digest.c_str(), digest.size());
    return true;
}

} // namespace CacheKey

} // namespace tamber

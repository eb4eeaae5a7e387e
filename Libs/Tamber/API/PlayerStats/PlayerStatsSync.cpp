// The group definitions from "configs.generate" merged by version, the service's values from
// "values.get", the sign-on slots and the cached group list.
#include "Tamber/API/PlayerStats/PlayerStats.h"

#include <algorithm>

#include "Tamber/Cache/CacheManager.h"
#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/LogMask.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/RequestId.h"
#include "Tamber/Framework/SignedOnPlayer.h"
#include "Tamber/Framework/TimeUtility.h"
#include "Tamber/Rest/LogMessage.h"
#include "Tamber/Rest/Message.h"

namespace tamber {

namespace {

// Shared by send and both log lines, so a request and its response can be matched in the log under
// one caller name.
constexpr const char* kValuesCaller = "tamber::PlayerStats::_getValues";

// Anonymous and platform accounts keep their groups only under a player id.
bool needsPlayerId(int32_t type)
{
    return type == 1 || type == 2;
}

// A linear search, run once for each local group when _parseServerConfig looks for groups the
// answer did not name.
bool contains(const std::vector<string>& ids, const string& id)
{
    return std::find_if(ids.begin(), ids.end(), [&](const string& seen) { return seen == id; }) != ids.end();
}

} // namespace

// Fetches the group definitions and merges them into the list. The outcome is a status alone:
// _endCommand gets null for the results, so the merged groups have to be read by another call such
// as getValues.
int32_t PlayerStats::getServerConfig(uint32_t flags, int32_t requestId, Completion callback, Container* arguments,
                                     Container* results)
{
    int32_t result = 0;
    if (!_queueCommand(4, flags, requestId, callback, arguments, results, true, result))
        return result;
    Container response;
    result = _getServerConfig(response);
    // An answer is parsed just when the request went through; the parser's code then replaces the
    // request's as the result of the command.
    if (result >= 0)
        result = _parseServerConfig(response);
    return _endCommand(4, flags, requestId, result, nullptr, callback);
}

int32_t PlayerStats::_getServerConfig(Container& response)
{
    // The request gets an id of its own; the id of the command that started it is not passed down
    // here.
    const int32_t requestId = Context::GetInstance().nextRequestId();
    Message message("stats", "configs.generate", 1, requestId);
    message.setTokenSelector(10);
    {
        // Needed while the map is walked, and released with the block before the request is made.
        ScopedLock hold(m_groupList.lock());
        // With no local groups the request goes out without a "statGroups" list. Otherwise the
        // list holds an id and a version for each group, the same two keys the answer is later
        // matched by.
        if (!m_groupList.m_groupMap.empty() && message.params() != nullptr) {
            Container* known = Container::create();
            if (known == nullptr)
                return -109;
            // The container has to be marked as an array, since its entries are pushed without
            // keys.
            known->m_isArray = 1;
            for (auto* node = m_groupList.m_groupMap.begin(); node != nullptr; node = GroupList::GroupMap::next(node)) {
                Container* entry = Container::create();
                if (entry == nullptr) {
                    // The list is not part of the message yet, so it has to be destroyed here
                    // along with the entries it already holds.
                    Container::destroy(known);
                    return -109;
                }
                entry->insertString(staticstring::literal("statGroupId"), node->value.m_id.c_str());
                entry->insertI64(staticstring::literal("version"), node->value.m_version);
                // An entry that could not be added is dropped on its own; the request still goes
                // out with the others.
                if (known->pushBackContainer(entry) == Container::end())
                    Container::destroy(entry);
            }
            if (message.params()->insert(staticstring::literal("statGroups"), known) == Container::end())
                Container::destroy(known);
        }
    }
    return _restCall(requestId, message, response, false);
}

// Brings the local list in line with the service's: a group at the same version is left alone, one
// at another version is merged, an unknown one is added and one the answer does not name is
// removed. Gives -102 when there is no list, -1 when some step failed and 0 otherwise.
int32_t PlayerStats::_parseServerConfig(Container& response)
{
    Container* answer = nullptr;
    Container* groups = nullptr;
    if (response.findContainer(staticstring::literal("result"), answer) == Container::end() || answer == nullptr ||
        answer->findContainer(staticstring::literal("statGroups"), groups) == Container::end() || groups == nullptr) {
        // Not the service's list at all: the player's groups, dirty stats and all, stay.
        Logger::log(2, "PlayerStats::_parseServerConfig: no statGroups in the answer; keeping the local groups");
        return -102;
    }
    // Turns false at the first failure and stays so, but the loop carries on, so one bad entry
    // does not keep the other groups from being updated.
    bool merged = true;
    std::vector<string> seen;
    // Kept until the end, so that no other holder of the lock sees the list between the merging
    // and the removal.
    ScopedLock hold(m_groupList.lock());
    for (Container::iterator it = groups->begin(); it != Container::end(); ++it) {
        Container* entry = it->isOfType(Container::T_Container) ? it->AsContainer() : nullptr;
        if (entry == nullptr)
            continue;
        int64_t version = 0;
        string id;
        const bool usable = entry->findI64(staticstring::literal("version"), version) != Container::end() &&
                            entry->findString(staticstring::literal("statGroupId"), id) != Container::end();
        Logger::log(0, "Reading groupId=[%s] on version=[%lld] with success=[%s]", id.c_str(),
                    static_cast<long long>(version), usable ? "TRUE" : "FALSE");
        if (!usable) {
            Logger::log(2, "Could not properly read version and statGroupId information. Ignoring.");
            merged = false;
            continue;
        }
        if (Group* known = m_groupList.findGroup(id)) {
            // Compared for equality and not for order: local version 7 is also merged when the
            // service names 5.
            if (known->m_version == version) {
                Logger::log(0, "Existing group with name=[%s] at same version=[%lld] found - doing nothing",
                            known->m_name.c_str(), static_cast<long long>(version));
            } else {
                Logger::log(0,
                            "Merging existing group with name=[%s] since serverVersion=[%lld] is different from "
                            "localVersion=[%lld]",
                            known->m_name.c_str(), static_cast<long long>(version),
                            static_cast<long long>(known->m_version));
                // The entry is parsed into a separate object first. If that fails, the known group
                // still has its old definition and values.
                Group fresh;
                if (!fresh.fromContainer(*entry)) {
                    Logger::log(2, "Could not parse server group with id=[%s] [NEW VERSION]", id.c_str());
                    merged = false;
                } else if (!known->mergeFrom(fresh, 1)) {
                    Logger::log(2, "Could not merge server group with id=[%s]", id.c_str());
                    merged = false;
                }
            }
        } else {
            Group fresh;
            if (!fresh.fromContainer(*entry)) {
                Logger::log(2, "Could not parse server group with id=[%s] [NEW GROUP]", id.c_str());
                merged = false;
            } else if (m_groupList.addGroup(fresh)) {
                Logger::log(0, "Created new group with name=[%s]", fresh.m_name.c_str());
            } else {
                Logger::log(2, "Could not add server group with id=[%s]", id.c_str());
                merged = false;
            }
        }
        // Reached for failed parses and merges too. The service did name the group, so the local
        // one must not fall to the removal below.
        seen.push_back(id);
    }
    // The answer is the player's complete list: a group it does not name goes.
    std::vector<string> known;
    // The ids are copied out first, because removeGroup changes the map and the loop must not walk
    // it at the same time.
    m_groupList.groupIds(known);
    // With a, b and c known locally and a, c and d in the answer, d has been added above and b
    // goes here. A "statGroups" list that is present but empty therefore clears all groups.
    for (const string& id : known)
        if (!contains(seen, id) && !m_groupList.removeGroup(id))
            merged = false;
    return merged ? 0 : -1;
}

// Asks for the groups whose ids stand as strings in "values", or for all known groups when the
// arguments hold no such list, and leaves the filtering to _getValues.
int32_t PlayerStats::getValues(uint32_t flags, int32_t requestId, Completion callback, Container* arguments,
                               Container* results)
{
    int32_t result = 0;
    if (!_queueCommand(5, flags, requestId, callback, arguments, results, true, result))
        return result;
    std::vector<string> ids;
    Container* asked = nullptr;
    if (arguments != nullptr) {
        arguments->setOwner(Container::kOwnedBySdk);
        arguments->findContainer(staticstring::literal("values"), asked);
    }
    // A list that is present but empty is not the same as none: it gives no ids, and _getValues
    // then returns 0 without a request.
    if (asked != nullptr) {
        for (Container::iterator it = asked->begin(); it != Container::end(); ++it)
            if (it->isOfType(Container::T_String))
                ids.push_back(it->AsString());
    } else {
        m_groupList.groupIds(ids);
    }
    result = _getValues(requestId, ids, results);
    return _endCommand(5, flags, requestId, result, results, callback);
}

// Refreshes the named groups from the service when signed on, then writes the local list into
// results. A failed request does not fail the call; the values already held are returned in its
// place.
int32_t PlayerStats::_getValues(int32_t requestId, const std::vector<string>& ids, Container* results)
{
    Container* wanted = Container::create();
    if (wanted == nullptr)
        return -109;
    wanted->m_isArray = 1;
    {
        ScopedLock hold(m_groupList.lock());
        for (const string& id : ids) {
            Group* group = m_groupList.findGroup(id);
            // Unknown ids and groups that do not allow reading are dropped without an error.
            if (group != nullptr && group->m_property.m_allowGetValues)
                wanted->pushBackString(id.c_str());
        }
    }
    // Returns before results is filled, so a call in which no group qualifies gives 0 and leaves
    // results as it was.
    if (wanted->empty()) {
        Container::destroy(wanted);
        return 0;
    }
    // In other login states the request is skipped and the answer comes from the local values
    // alone.
    if (_loginState() == 1) {
        Message message("stats", "values.get", 1, requestId);
        message.setTokenSelector(10);
        if (message.params() == nullptr ||
            message.params()->insert(staticstring::literal("statGroupId"), wanted) == Container::end())
            Container::destroy(wanted);
        // By now the message owns the container or it has been destroyed, so the pointer is
        // cleared to keep the Container::destroy below from freeing it a second time.
        wanted = nullptr;
        Utility::logMessage(0, kValuesCaller, "Message", message);
        Container response;
        const int32_t sent = send(kValuesCaller, message, response, true, 80);
        Utility::logMessage(0, kValuesCaller, "Response", response);
        if (sent < 0)
            response.clear(Container::kOwnedBySdk, false);
        else
            _parseValues(response);
    }
    Container::destroy(wanted);
    Logger::log(0, "PlayerStats::_getValues PlayerId: %s", Utility::shownId(_playerId().c_str()).c_str());
    // Callers that want just the refresh may pass null.
    if (results == nullptr)
        return 0;
    return m_groupList.toContainer(*results) ? 0 : -1;
}

// Writes the service's values into the server side of the stats. An entry or stat that cannot be
// used is logged and skipped, so 0 means that the answer had a "result", not that all of it was
// taken.
int32_t PlayerStats::_parseValues(Container& response)
{
    // Read once, so all groups refreshed by one answer carry the same time.
    const int64_t now = Utility::getTime();
    Container* answer = nullptr;
    if (response.findContainer(staticstring::literal("result"), answer) == Container::end() || answer == nullptr) {
        Logger::log(2, "PlayerStats::_parseValues: no result to parse");
        return -102;
    }
    {
        ScopedLock hold(m_groupList.lock());
        for (Container::iterator it = answer->begin(); it != Container::end(); ++it) {
            Container* entry = it->isOfType(Container::T_Container) ? it->AsContainer() : nullptr;
            if (entry == nullptr) {
                Logger::log(2, "PlayerStats::_getGroup: skipping missing object for statGroup");
                continue;
            }
            string id;
            if (entry->findString(staticstring::literal("statGroupId"), id) == Container::end()) {
                Logger::log(2,
                            "PlayerStats::_getGroup: skipping statGroup since we could not find [%s] in the response",
                            "statGroupId");
                continue;
            }
            Group* group = m_groupList.findGroup(id);
            if (group == nullptr) {
                Logger::log(
                    2, "PlayerStats::_parseValues: skipping statGroupId=[%s] values because it's not a known group",
                    id.c_str());
                continue;
            }
            Container* values = nullptr;
            if (entry->findContainer(staticstring::literal("values"), values) == Container::end() ||
                values == nullptr) {
                Logger::log(2,
                            "PlayerStats::_parseValues: skipping statGroupId[%s] values because no values was returned "
                            "by the server",
                            id.c_str());
                continue;
            }
            // Set as soon as the group has a "values" container, before the stats are read, so it
            // counts as refreshed even if some of its stats are then skipped.
            group->m_lastRefresh = now;
            for (Container::iterator stat = values->begin(); stat != Container::end(); ++stat) {
                const string name(stat.key().c_str());
                Container::Node* value = *stat;
                int64_t count = 0;
                // A container is a pair of value and count, a bare number has no count: [37.5, 4]
                // gives 37.5 with count 4, and 12 gives 12 with count 0.
                if (value->isOfType(Container::T_Container)) {
                    Container* pair = value->AsContainer();
                    // The size is checked before the iterator is moved on, since both elements are
                    // read below without a further check for the end.
                    if (pair == nullptr || !pair->isArray() || pair->size() != 2) {
                        Asserter::fail("subValues->isArray() && subValues->size() == 2", __LINE__, __FILE__, "%s", "");
                        Logger::log(2,
                                    "PlayerStats::_parseValues: skipping stat[%s] in statGroupId[%s] because the "
                                    "received sub values are not of the expected format",
                                    name.c_str(), id.c_str());
                        continue;
                    }
                    Container::iterator second = pair->begin();
                    // From here value points at the first element, so the type check below serves
                    // pairs and bare numbers alike.
                    value = *second;
                    ++second;
                    // A second element that is not an integer leaves the count at 0; the value is
                    // still used.
                    if ((*second)->isOfType(Container::T_Int))
                        count = (*second)->toInt64();
                }
                if (!value->isOfType(Container::T_Real) && !value->isOfType(Container::T_Int)) {
                    Logger::log(2,
                                "PlayerStats::_parseValues: skipping stat[%s] in statGroupId[%s] because the sub value "
                                "is of unhandled type=[%d]",
                                name.c_str(), id.c_str(), value->getType());
                    continue;
                }
                if (!group->m_queue.setServerValue(name, value->toDouble(), count))
                    Logger::log(2,
                                "PlayerStats::_parseValues: skipping stat[%s] in statGroupId[%s] because it could not "
                                "be set (not found in schema?)",
                                name.c_str(), id.c_str());
            }
        }
        // Both flags are set once for the whole answer, still under the lock, so that the flush
        // below finds the list marked as changed.
        m_groupList.setInsertionEpoch(true);
        m_groupList.setCacheDirty(true);
    }
    // Outside the list's lock: the cache writer takes its own lock, then the list's.
    CacheManager::GetInstance().flushCache("");
    return 0;
}

void PlayerStats::onLoggedOn(bool)
{
    _logon("PlayerStats::onLoggedOn: Login mode [%s], account type [%s], player id [%s]", true);
}

// Takes the same path as a successful logon, so cached groups are available without one. Just the
// assertion on an invalid account type is left out.
void PlayerStats::onFailedLogon()
{
    _logon("PlayerStats::onFailedLogon: Login mode [%s], account type [%s], player id [%s]", false);
}

// Binds the list to the player, loads the cache and asks for the definitions. The line is a format
// string and must hold three %s, in the order login state, account type, player id.
void PlayerStats::_logon(const char* line, bool reportInvalidAccount)
{
    const int32_t type = _accountType();
    const string id = _playerId();
    // A login id is shown by its prefix, as everywhere else in the SDK's log.
    Logger::log(0, line, ssoLoginStateName(_loginState()), ssoAccountTypeName(type),
                Utility::shownId(id.c_str()).c_str());
    if (reportInvalidAccount && type == 0)
        Asserter::fail("accountType != TAMBER_ACCOUNT_TYPE_INVALID", __LINE__, __FILE__, "%s", "");
    // Without the id these accounts have no list to load, so the method leaves before the reset
    // and the groups in memory stay as they are.
    if (needsPlayerId(type) && id.empty()) {
        Asserter::fail("!keyId.empty()", __LINE__, __FILE__, "%s", "");
        return;
    }
    // The order matters: _loadCache checks the list's player id and its dirty flag, so the reset
    // comes first, and getServerConfig sends the versions of the groups it finds, so the cache has
    // to be loaded before it.
    m_groupList.reset(id);
    _loadCache();
    getServerConfig(kCallsOwnFlags, Context::GetInstance().nextRequestId(), nullptr, nullptr, nullptr);
}

// The same reset as at logon, but with an empty player id, and neither the cache nor the
// definitions are loaded after it.
void PlayerStats::onLoggedOff()
{
    m_groupList.reset(string());
}

// Returns false just when the account type needs a player id and the list has none; true says that
// the refresh was asked for, not that the cache held anything.
bool PlayerStats::_loadCache()
{
    const bool idRequired = needsPlayerId(_accountType());
    if (idRequired && m_groupList.cachePlayerId().empty()) {
        Asserter::fail("!cachePlayerId.empty()", __LINE__, __FILE__, "%s", "");
        return false;
    }
    // Reports a list with unsaved changes but does not stop; the refresh below runs either way.
    if (m_groupList.isCacheDirty())
        Asserter::fail("!m_groupList.isCacheDirty( )", __LINE__, __FILE__, "%s", "");
    CacheManager::GetInstance().refreshFromObjectCache(&m_groupList, idRequired);
    return true;
}

} // namespace tamber

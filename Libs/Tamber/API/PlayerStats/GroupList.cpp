/*
 * Holds a player's stat groups in two maps: m_groupMap owns the groups by name, and
 * m_groupIdToName leads from an id to that name. A lookup by id therefore takes two steps, and
 * whatever adds or removes a group must change both maps together. The methods work under m_lock
 * and some call each other while holding it, so the lock must allow the same thread to take it
 * again. fromContainer and toContainer read and write the whole list as an array of groups.
 */
#include "Tamber/API/PlayerStats/GroupList.h"

#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/LogMask.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/MapImpl.h"
#include "Tamber/Framework/SignedOnPlayer.h"
#include "Tamber/Framework/Singleton.h"

namespace tamber {

// Instantiates the map's members for Group here, where MapImpl.h is included.
template class map<string, playerstats::Group>;

} // namespace tamber

namespace tamber::playerstats {

namespace {

// The id the sign-on API's current logon keys the player's cache entries by.
string currentPlayerId()
{
    // With no sign-on object the id is empty. Otherwise the local player id wins, and the other id
    // is used only when the local one is empty.
    const SignedOnPlayer* signOn = SignedOnPlayer::peek();
    if (signOn == nullptr)
        return string();
    return signOn->signedOnFirstPartyLocalPlayerId().empty() ? signOn->signedOnFirstPartyPlayerId()
                                                             : signOn->signedOnFirstPartyLocalPlayerId();
}

} // namespace

GroupList::GroupList() : CachableObject(-1, -1)
{
}

void GroupList::reset(const string& playerId)
{
    ScopedLock hold(m_lock);
    Logger::log(0, "PlayerStats::GroupList::reset PlayerId: %s", Utility::shownId(playerId.c_str()).c_str());
    // Both maps are emptied under one lock, so no id is left pointing to a name that is gone.
    m_groupMap.Clear();
    m_groupIdToName.Clear();
    m_playerId = playerId;
}

Group* GroupList::findGroup(const string& id)
{
    ScopedLock hold(m_lock);
    IdMap::node_t* named = m_groupIdToName.find(id, true);
    if (named == nullptr)
        return nullptr;
    // Copied out: the next lookup may move the node.
    const string name = named->value;
    return findGroupByName(name);
}

// The pointer leads into the map and outlives the lock taken here, so it must not be kept across
// removeGroup, reset or fromContainer.
Group* GroupList::findGroupByName(const string& name)
{
    ScopedLock hold(m_lock);
    GroupMap::node_t* node = m_groupMap.find(name, true);
    return node != nullptr ? &node->value : nullptr;
}

// Stores a copy, and refuses a group whose name or id is already taken instead of replacing the
// old one.
bool GroupList::addGroup(const Group& group)
{
    ScopedLock hold(m_lock);
    if (m_groupMap.find(group.m_name, true) != nullptr || m_groupIdToName.find(group.m_id, true) != nullptr)
        return false;
    if (m_groupMap.insertOrAssign(group.m_name, group) == nullptr)
        return false;
    if (m_groupIdToName.insertOrAssign(group.m_id, group.m_name) == nullptr) {
        // Takes the first insert back, so a failed add leaves neither map changed.
        m_groupMap.erase(group.m_name);
        return false;
    }
    return true;
}

bool GroupList::removeGroup(const string& id)
{
    ScopedLock hold(m_lock);
    IdMap::node_t* named = m_groupIdToName.find(id, true);
    if (named == nullptr)
        return false;
    // Copied because erasing the id entry destroys the node that holds the name.
    const string name = named->value;
    m_groupIdToName.erase(id);
    m_groupMap.erase(name);
    return true;
}

bool GroupList::hasDirtyStats()
{
    ScopedLock hold(m_lock);
    for (GroupMap::node_t* node = m_groupMap.begin(); node != nullptr; node = GroupMap::next(node))
        if (node->value.m_queue.hasDirtyStats())
            return true;
    return false;
}

bool GroupList::hasServerFlushGroup()
{
    ScopedLock hold(m_lock);
    for (GroupMap::node_t* node = m_groupMap.begin(); node != nullptr; node = GroupMap::next(node))
        if (node->value.m_property.m_allowServerFlush)
            return true;
    return false;
}

// Raises the accumulated count from 0 to 1 for groups that allow a server flush and have dirty
// stats. A count already above 0 is kept: 3 stays 3.
void GroupList::keepStrandedStatsDue()
{
    ScopedLock hold(m_lock);
    for (GroupMap::node_t* node = m_groupMap.begin(); node != nullptr; node = GroupMap::next(node)) {
        Group& group = node->value;
        FlushSettings& flush = group.m_property.m_flushSettings;
        if (group.m_property.m_allowServerFlush && flush.m_statsAccumulated == 0 && group.m_queue.hasDirtyStats())
            flush.m_statsAccumulated = 1;
    }
}

// Appends to out without clearing it first.
void GroupList::groupIds(std::vector<string>& out)
{
    ScopedLock hold(m_lock);
    for (GroupMap::node_t* node = m_groupMap.begin(); node != nullptr; node = GroupMap::next(node))
        out.push_back(node->value.m_id);
}

uint64_t GroupList::size()
{
    ScopedLock hold(m_lock);
    return m_groupMap.size();
}

// Replaces the whole list, under the currently signed-on player's id. A malformed element stops
// the load with false, and the groups read before it stay in the list.
bool GroupList::fromContainer(Container& container)
{
    reset(currentPlayerId());
    ScopedLock hold(m_lock);
    for (Container::iterator it = container.begin(); it != Container::end(); ++it) {
        Container* element = it->isOfType(Container::T_Container) ? it->AsContainer() : nullptr;
        Group group;
        if (element == nullptr || !group.fromContainer(*element))
            return false;
        // A stored id that now names another group must not leave that group unreachable by
        // name through a stale id entry.
        if (GroupMap::node_t* previous = m_groupMap.find(group.m_name, true))
            m_groupIdToName.erase(string(previous->value.m_id));
        // The reverse case, a known id under a new name. After id 7 as "a", an element with id 7
        // as "b" finds 7 -> "a", erases group "a", then stores "b" and 7 -> "b".
        if (IdMap::node_t* named = m_groupIdToName.find(group.m_id, true)) {
            const string oldName = named->value;
            if (!(oldName == group.m_name))
                m_groupMap.erase(oldName);
        }
        if (m_groupMap.insertOrAssign(group.m_name, group) == nullptr ||
            m_groupIdToName.insertOrAssign(group.m_id, group.m_name) == nullptr)
            return false;
    }
    // Dirty stats read back from the cache are still owed to the service.
    keepStrandedStatsDue();
    return true;
}

// False can come with a filled container: a group that fails to convert does not stop the loop,
// while a failed create or push ends it at once.
bool GroupList::toContainer(Container& container)
{
    ScopedLock hold(m_lock);
    container.clear(Container::kOwnedBySdk, false);
    container.m_isArray = 1;
    bool result = true;
    for (GroupMap::node_t* node = m_groupMap.begin(); node != nullptr; node = GroupMap::next(node)) {
        Container* element = Container::create();
        if (element == nullptr)
            return false;
        // The conversion stands left of && so that it still runs for later groups once result is
        // false.
        result = node->value.toContainer(*element) && result;
        if (container.pushBackContainer(element) == Container::end()) {
            Container::destroy(element);
            return false;
        }
    }
    return result;
}

} // namespace tamber::playerstats

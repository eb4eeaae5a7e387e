#pragma once
// The signed-in player's statistics groups by name, with their ids, kept in the object cache
// under the player's id. Every lookup and walk takes the list's lock: a lookup in the ordered
// map reorganises it, so reads change the tree too. The lock is recursive, so a caller may
// hold it around several calls.
#include <cstdint>
#include <vector>

#include "Tamber/API/PlayerStats/StatGroup.h"
#include "Tamber/Cache/ObjectCache.h"
#include "Tamber/Framework/CriticalSection.h"
#include "Tamber/Framework/Map.h"
#include "Tamber/Framework/String.h"

namespace tamber::playerstats {

class GroupList : public CachableObject {
public:
    using GroupMap = map<string, Group>;
    using IdMap = map<string, string>;

    GroupList();
    virtual ~GroupList() = default;
    GroupList(const GroupList&) = delete;
    GroupList& operator=(const GroupList&) = delete;

    // Empties both maps and keys the cache entry by the player id; the dirty flag stays.
    void reset(const string& playerId);
    // Null when absent. The group stays valid while the caller holds lock() and nothing is
    // removed.
    Group* findGroup(const string& id);
    Group* findGroupByName(const string& name);
    // A copy stored; false when a group of that name or that id is there already.
    bool addGroup(const Group& group);
    bool removeGroup(const string& id);
    bool hasDirtyStats();
    // Some group may send its values to the service.
    bool hasServerFlushGroup();
    // A group that may flush and still holds dirty stats counts one change, so that the
    // period rule sends them even when nothing new is queued.
    void keepStrandedStatsDue();
    // The ids of all groups, in name order.
    void groupIds(std::vector<string>& out);

    // An array of groups; the list is reset to the current player first. False at the first
    // element that is no container or no group (the groups before it stay).
    bool fromContainer(Container& container) override;
    bool toContainer(Container& container) override;

    uint64_t size();
    CriticalSection& lock() { return m_lock; }
    const string& cachePlayerId() const { return m_playerId; }
    bool isCacheDirty() const { return m_isDirty; }
    void setCacheDirty(bool dirty) { m_isDirty = dirty; }

    GroupMap m_groupMap;
    IdMap m_groupIdToName;

private:
    CriticalSection m_lock;
};

} // namespace tamber::playerstats

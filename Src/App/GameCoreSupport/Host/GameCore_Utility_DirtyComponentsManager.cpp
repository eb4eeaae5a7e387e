/*
 * Joins two tables: the flags that SetDirtyMessageKey stores per message type and key, and the
 * sets that Subscribe links to a message type. AddDirtyComponent looks up both and puts the
 * component into each subscribed set when the key's flag allows it; readers then walk a set with
 * GetCount and GetEntry and empty it with Clear. All of this lives in one DirtyComponentsState.
 * The free functions and the static members of DirtyComponents take its lock themselves, while the
 * state's own helpers expect it to be held already.
 */
#include "App/GameCoreSupport/Host/GameCore_Utility_DirtyComponentsManager.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

struct DirtyComponentsState
{
    // Not recursive, so code holding it must call the state's IsLive, not DirtyComponents::IsLive,
    // which would lock again. It also guards the entries and counts inside the sets.
    std::mutex m_Lock;
    // Message type to its (key, flag) pairs; SetDirtyMessageKey keeps each key unique within a
    // type.
    std::map<uint32_t, std::vector<std::pair<uint32_t, uint32_t>>> m_Keys;
    std::vector<DirtyComponents*> m_Live;
    // Holds live sets only: Subscribe checks for that and Destroy takes the set out of every list.
    // AddDirtyComponent relies on it and uses these pointers unchecked.
    std::map<uint32_t, std::vector<DirtyComponents*>> m_Subscriptions;
    // Pairs in m_Subscriptions, readable without the lock: every object a library message
    // names passes AddDirtyComponent, and while no set subscribes it need not queue on it.
    std::atomic<uint32_t> m_uSubscriptionCount{0};

    static DirtyComponentsState& Get()
    {
        // Never destroyed: sets may still be reached from script states torn down at exit.
        static DirtyComponentsState* state = new DirtyComponentsState;
        return *state;
    }

    // Compares the address without reading through it, so a pointer to a destroyed set can be
    // asked about.
    bool IsLive(const DirtyComponents* set) const
    {
        return set && std::find(m_Live.begin(), m_Live.end(), set) != m_Live.end();
    }

    // Uses find rather than operator[], so asking about an unknown type does not create it.
    uint32_t Flag(uint32_t messageType, uint32_t key) const
    {
        auto type = m_Keys.find(messageType);
        if (type == m_Keys.end())
            return 0;
        for (const auto& pair : type->second)
            if (pair.first == key)
                return pair.second;
        return 0;
    }

    // Appends after a linear search for an equal entry. False means either a duplicate or a failed
    // allocation; the set is unchanged in both cases.
    static bool Insert(DirtyComponents* set, const ComponentID& component)
    {
        for (uint32_t i = 0; i < set->m_uCount; ++i)
            if (set->m_pEntries[i] == component)
                return false;
        if (set->m_uCount == set->m_uCapacity)
        {
            // Capacity runs 1, 2, 4, 8: the fifth component finds count and capacity both at 4 and
            // grows the array to 8.
            const uint32_t capacity = set->m_uCapacity ? set->m_uCapacity * 2 : 1;
            // The result goes into a separate pointer because a failed realloc leaves the old
            // block valid and still owned by the set. The block must be released with std::free,
            // and ComponentID must stay a type that can be moved bytewise.
            auto* grown = static_cast<ComponentID*>(std::realloc(set->m_pEntries, capacity * sizeof(ComponentID)));
            if (!grown)
                return false;
            set->m_pEntries = grown;
            set->m_uCapacity = capacity;
        }
        set->m_pEntries[set->m_uCount++] = component;
        return true;
    }
};

namespace GameCore
{
void RegisterDirtyMessageType(uint32_t messageType)
{
    DirtyComponentsState& state = DirtyComponentsState::Get();
    std::lock_guard<std::mutex> guard(state.m_Lock);
    state.m_Keys[messageType];
}

void SetDirtyMessageKey(uint32_t messageType, uint32_t key, uint32_t flag)
{
    DirtyComponentsState& state = DirtyComponentsState::Get();
    std::lock_guard<std::mutex> guard(state.m_Lock);
    auto& pairs = state.m_Keys[messageType];
    for (auto& pair : pairs)
        if (pair.first == key)
        {
            pair.second = flag;
            return;
        }
    pairs.emplace_back(key, flag);
}

uint32_t GetDirtyMessageKeyFlag(uint32_t messageType, uint32_t key)
{
    DirtyComponentsState& state = DirtyComponentsState::Get();
    std::lock_guard<std::mutex> guard(state.m_Lock);
    return state.Flag(messageType, key);
}

uint32_t AddDirtyComponent(uint32_t messageType, uint32_t key, const ComponentID& component)
{
    DirtyComponentsState& state = DirtyComponentsState::Get();
    // Only a shortcut: a nonzero count says that some type has a subscriber, so this type is still
    // looked up under the lock.
    if (state.m_uSubscriptionCount.load(std::memory_order_acquire) == 0)
        return 0;
    std::lock_guard<std::mutex> guard(state.m_Lock);
    auto sets = state.m_Subscriptions.find(messageType);
    // The list can be present but empty, because Destroy removes sets from it and leaves the
    // type's entry in the map. Only bit 0 of the flag counts: 3 passes, 2 does not.
    if (sets == state.m_Subscriptions.end() || sets->second.empty() || !(state.Flag(messageType, key) & 1u))
        return 0;
    uint32_t added = 0;
    // With two subscribed sets of which one already holds the component, the result is 1.
    for (DirtyComponents* set : sets->second)
        added += DirtyComponentsState::Insert(set, component) ? 1 : 0;
    return added;
}
} // namespace GameCore

DirtyComponents* DirtyComponents::Create()
{
    auto* set = new DirtyComponents;
    DirtyComponentsState& state = DirtyComponentsState::Get();
    std::lock_guard<std::mutex> guard(state.m_Lock);
    state.m_Live.push_back(set);
    return set;
}

bool DirtyComponents::Destroy(DirtyComponents* set)
{
    DirtyComponentsState& state = DirtyComponentsState::Get();
    {
        std::lock_guard<std::mutex> guard(state.m_Lock);
        // Finding and erasing under one lock lets only one of two concurrent calls for the same
        // set go on to free it.
        auto live = std::find(state.m_Live.begin(), state.m_Live.end(), set);
        if (live == state.m_Live.end())
            return false;
        state.m_Live.erase(live);
        for (auto& subscription : state.m_Subscriptions)
        {
            auto& sets = subscription.second;
            // std::remove moves the other sets forward, so the length of the tail is the number of
            // subscriptions dropped. The counter must fall by exactly that much, or the shortcut
            // in AddDirtyComponent stops matching the map.
            const auto kept = std::remove(sets.begin(), sets.end(), set);
            state.m_uSubscriptionCount.fetch_sub(uint32_t(sets.end() - kept), std::memory_order_release);
            sets.erase(kept, sets.end());
        }
    }
    // Freeing outside the lock works because the set is by now in neither m_Live nor
    // m_Subscriptions, so no other call can reach it.
    std::free(set->m_pEntries);
    delete set;
    return true;
}

bool DirtyComponents::IsLive(const DirtyComponents* set)
{
    DirtyComponentsState& state = DirtyComponentsState::Get();
    std::lock_guard<std::mutex> guard(state.m_Lock);
    return state.IsLive(set);
}

bool DirtyComponents::Subscribe(DirtyComponents* set, uint32_t messageType)
{
    DirtyComponentsState& state = DirtyComponentsState::Get();
    std::lock_guard<std::mutex> guard(state.m_Lock);
    if (!state.IsLive(set) || messageType == 0)
        return false;
    auto& sets = state.m_Subscriptions[messageType];
    // A repeated subscription still returns true but must not raise the counter, which counts
    // pairs and not calls.
    if (std::find(sets.begin(), sets.end(), set) == sets.end())
    {
        sets.push_back(set);
        state.m_uSubscriptionCount.fetch_add(1, std::memory_order_release);
    }
    return true;
}

bool DirtyComponents::Add(DirtyComponents* set, const ComponentID& component)
{
    DirtyComponentsState& state = DirtyComponentsState::Get();
    std::lock_guard<std::mutex> guard(state.m_Lock);
    return state.IsLive(set) && DirtyComponentsState::Insert(set, component);
}

uint32_t DirtyComponents::GetCount(const DirtyComponents* set)
{
    DirtyComponentsState& state = DirtyComponentsState::Get();
    std::lock_guard<std::mutex> guard(state.m_Lock);
    return state.IsLive(set) ? set->m_uCount : 0;
}

bool DirtyComponents::GetEntry(const DirtyComponents* set, uint32_t index, ComponentID* entry)
{
    DirtyComponentsState& state = DirtyComponentsState::Get();
    std::lock_guard<std::mutex> guard(state.m_Lock);
    // The liveness test comes first because the index test already reads the set.
    if (!state.IsLive(set) || index >= set->m_uCount || !entry)
        return false;
    *entry = set->m_pEntries[index];
    return true;
}

bool DirtyComponents::Clear(DirtyComponents* set)
{
    DirtyComponentsState& state = DirtyComponentsState::Get();
    std::lock_guard<std::mutex> guard(state.m_Lock);
    if (!state.IsLive(set))
        return false;
    set->m_uCount = 0;
    return true;
}

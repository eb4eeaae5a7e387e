#pragma once
// Dirty components: the library says, per message type, which keys of its messages mark a
// game object dirty; sets subscribed to a message type collect the objects those keys name,
// so scripts learn what changed without listening to every event.
//
// The key table, the live sets and the subscriptions are process-wide and outlive library
// reloads and host services. They grow on the Game Core thread while scripts read them on
// the main thread, so every access goes through one lock.
#include <cstdint>

#include "App/GameCoreSupport/Host/MessageBridge/GameMessage.h"

namespace GameCore
{
// Creates the type's (empty) key list unless it exists.
void RegisterDirtyMessageType(uint32_t messageType);
// Sets the flag of the key, adding the key (and the type) when missing.
void SetDirtyMessageKey(uint32_t messageType, uint32_t key, uint32_t flag);
// The flag of the key's first pair; 0 when the type or the key is unknown.
uint32_t GetDirtyMessageKeyFlag(uint32_t messageType, uint32_t key);
// Adds component to every set subscribed to the type when bit 0 of the key's flag is set.
// Returns the number of sets it was added to.
uint32_t AddDirtyComponent(uint32_t messageType, uint32_t key, const ComponentID& component);
} // namespace GameCore

// A set of game objects without duplicates. Reached only through the static members, which
// refuse sets that are not live (destroyed or never made).
class DirtyComponents
{
public:
    static DirtyComponents* Create();
    // Unsubscribes the set from every type and frees it. False when it is not live.
    static bool Destroy(DirtyComponents* set);
    static bool IsLive(const DirtyComponents* set);
    // Subscribes the set to the type (at most once); type 0 does nothing.
    static bool Subscribe(DirtyComponents* set, uint32_t messageType);
    // True when the component was added (false when present or the set is not live).
    static bool Add(DirtyComponents* set, const ComponentID& component);
    static uint32_t GetCount(const DirtyComponents* set);
    // False past the end or for a set that is not live.
    static bool GetEntry(const DirtyComponents* set, uint32_t index, ComponentID* entry);
    // Empties the set; its capacity stays.
    static bool Clear(DirtyComponents* set);

private:
    DirtyComponents() = default;
    ~DirtyComponents() = default;
    friend struct DirtyComponentsState;

    ComponentID* m_pEntries = nullptr;
    uint32_t m_uCount = 0;
    uint32_t m_uCapacity = 0;
};

// The handler map: a sorted flat array of {message type, row} built once from the message
// kind table and searched by binary search. Built on the main thread while no update runs;
// the count is published last, so a dispatch sees either no map or the whole map.
#include "App/GameCoreSupport/Host/MessageBridge/MessageHandlerMap.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "App/GameCoreSupport/Context/GameCore_Context.h"
#include "App/GameCoreSupport/Host/MessageBridge/MessageKinds.h"
#include "App/GameCoreSupport/Host/Utility_TypedVariantMapReference.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Systems/GameCorePayloads.h"
#include "GameCore/GameContext.h"

namespace GameCore
{
namespace
{
struct HandlerEntry
{
    uint32_t m_uType;
    uint16_t m_uRow;
};

constexpr uint32_t kMaxHandlers = 256;
constinit HandlerEntry s_aHandlers[kMaxHandlers] = {};
constinit std::atomic<uint32_t> s_uHandlerCount{0};

// Every message passes the lookup: an open-addressed index (at most half full) beside the
// sorted array finds a type in one or two probes where a binary search mispredicts its way
// down eight levels. Slots hold entry index + 1; 0 is empty.
constexpr uint32_t kIndexBits = 9;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
static_assert(kMaxHandlers * 2 <= (1u << kIndexBits), "the index stays at most half full");
constinit uint16_t s_aIndex[1u << kIndexBits] = {};

constexpr uint32_t IndexSlot(uint32_t messageType)
{
    return (messageType * 0x9E3779B1u) >> (32 - kIndexBits);
}

void BuildIndex(uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t slot = IndexSlot(s_aHandlers[i].m_uType);
        while (s_aIndex[slot] != 0)
            slot = (slot + 1) & kIndexMask;
        s_aIndex[slot] = uint16_t(i + 1);
    }
}

const HandlerEntry* Find(uint32_t messageType)
{
    if (s_uHandlerCount.load(std::memory_order_acquire) == 0)
        return nullptr;
    for (uint32_t slot = IndexSlot(messageType);; slot = (slot + 1) & kIndexMask)
    {
        const uint16_t entry = s_aIndex[slot];
        if (entry == 0)
            return nullptr;
        if (s_aHandlers[entry - 1].m_uType == messageType)
            return &s_aHandlers[entry - 1];
    }
}

void ReleaseCombatCopy(void* payload)
{
    uint32_t id;
    std::memcpy(&id, static_cast<const uint8_t*>(payload) + offsetof(GameCoreEvent::CombatPayload, m_uSharedID),
                sizeof id);
    TypedVariantMapStore::ReleaseById(id);
}

void ReleaseStatementCopy(void* payload)
{
    Data::TypedVariantMap* copy;
    std::memcpy(&copy,
                static_cast<const uint8_t*>(payload) + offsetof(GameCoreEvent::DiplomacyStatementPayload, m_Statement) +
                    offsetof(GameCoreEvent::DiplomacyStatementData, m_pValues),
                sizeof copy);
    TypedVariantMapStore::ReleaseByObject(copy);
}

void ForwardCacheUpdate(const void* payload)
{
    int32_t values[4];
    std::memcpy(values, static_cast<const uint8_t*>(payload) + 4, sizeof values);
    if (GameContext* context = GetGameContext())
    {
        context->ApplyCacheUpdate(values);
        context->Release();
    }
}

struct CacheUpdateListener
{
    void OnEvent(const void* payload) { ForwardCacheUpdate(payload); }
};
constinit CacheUpdateListener s_CacheUpdateListener;

Events::ListenerDelegate CacheUpdateDelegate()
{
    return Events::ListenerDelegate::Bind<&CacheUpdateListener::OnEvent>(&s_CacheUpdateListener);
}
} // namespace

void InstallEventCallbacks()
{
    // Idempotent without a flag of its own: the callbacks replace what is there, and the
    // listener is taken out before it goes in (the event systems may have been rebuilt since).
    EventSystem_GameCore::RemoveListener(GameCoreEvent::CacheUpdate::kNumber, CacheUpdateDelegate(),
                                         &g_EventSystemGameCore);
    GameCoreEventSystem::SetPostDispatchCallback(GameCoreEvent::Combat::kNumber,
                                                 Events::MakeCallback(&ReleaseCombatCopy), &g_EventSystemGameCore);
    GameCoreEventSystem::SetPostDispatchCallback(GameCoreEvent::DiplomacyStatement::kNumber,
                                                 Events::MakeCallback(&ReleaseStatementCopy), &g_EventSystemGameCore);
    Events::Subscribe<GameCoreEvent::CacheUpdate>(CacheUpdateDelegate());
}

void RemoveEventCallbacks()
{
    TypedVariantMapStore::Clear();
    GameCoreEventSystem::ClearPostDispatchCallback(GameCoreEvent::Combat::kNumber, &g_EventSystemGameCore);
    GameCoreEventSystem::ClearPostDispatchCallback(GameCoreEvent::DiplomacyStatement::kNumber, &g_EventSystemGameCore);
    EventSystem_GameCore::RemoveListener(GameCoreEvent::CacheUpdate::kNumber, CacheUpdateDelegate(),
                                         &g_EventSystemGameCore);
}

void BuildMessageHandlerMap()
{
    InstallEventCallbacks();
    if (s_uHandlerCount.load(std::memory_order_acquire) != 0)
        return; // the rows never change: a rebuild would write the same pairs
    // Hash 0 marks the extra events of kinds that post several: no message type of their own.
    uint32_t rows = 0;
    for (uint32_t i = 0; i < GetMessageKindCount() && rows < kMaxHandlers; ++i)
        if (GetMessageKind(i).m_uHash != 0)
            s_aHandlers[rows++] = {GetMessageKind(i).m_uHash, uint16_t(i)};
    std::sort(s_aHandlers, s_aHandlers + rows,
              [](const HandlerEntry& a, const HandlerEntry& b) { return a.m_uType < b.m_uType; });
    // One row per message type: a duplicate keeps the later row, as insert-or-assign would.
    uint32_t count = 0;
    for (uint32_t i = 0; i < rows; ++i)
    {
        if (count && s_aHandlers[count - 1].m_uType == s_aHandlers[i].m_uType)
            s_aHandlers[count - 1].m_uRow = std::max(s_aHandlers[count - 1].m_uRow, s_aHandlers[i].m_uRow);
        else
            s_aHandlers[count++] = s_aHandlers[i];
    }
    BuildIndex(count);
    s_uHandlerCount.store(count, std::memory_order_release);
}

int64_t DispatchGameMessage(uint32_t messageType, const GameMessage* record, const Data::TypedVariantMap* map)
{
    const HandlerEntry* entry = Find(messageType);
    if (!entry)
        return 0;
    const MessageKindRow& row = GetMessageKind(entry->m_uRow);
    if (row.m_pfnHandler)
        row.m_pfnHandler(row, messageType, record, map);
    else
        PostMessageKind(row, record, map);
    return 0;
}

uint32_t GetMessageHandlerCount()
{
    return s_uHandlerCount.load(std::memory_order_acquire);
}

uint32_t GetMessageHandlerKey(uint32_t index)
{
    return index < GetMessageHandlerCount() ? s_aHandlers[index].m_uType : 0;
}

int32_t FindMessageHandlerRow(uint32_t messageType)
{
    const HandlerEntry* entry = Find(messageType);
    return entry ? int32_t(entry->m_uRow) : -1;
}
} // namespace GameCore

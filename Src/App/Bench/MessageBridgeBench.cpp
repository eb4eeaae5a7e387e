// A library message through the bridge against posting its event directly. Run by hand in a
// Release build: App_Bench --benchmark_filter=MessageBridge
//   ReceiveGameMessage + dispatch + post of a unit move from a six-entry map should cost at
//   most 3x the direct post of a ready payload and key; both drain the queue with a publish.
#include <benchmark/benchmark.h>

#include <cstring>

#include "App/GameCoreSupport/Host/MessageBridge/GameMessage.h"
#include "App/GameCoreSupport/Host/MessageBridge/MessageHandlerMap.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"

namespace
{
constexpr uint32_t kUnitMoved = 0xBE121408u;
constexpr uint32_t kPublishEvery = 64;

void RegisterOnce()
{
    static const bool registered = [] {
        GameCoreEventSystem::RegisterEvents();
        GameCore::BuildMessageHandlerMap();
        return true;
    }();
    (void)registered;
}

void MessageBridge_UnitMovedMessage(benchmark::State& state)
{
    RegisterOnce();
    Data::TypedVariantMap map;
    const ComponentID unit{1, 1, 17};
    map.SetData(0xF0548BB7u, 1024, &unit, 8, 1, Data::VF_Owned);
    map.SetInt(0x53777B05u, 12);
    map.SetInt(0x4A6C4A44u, 13);
    map.SetBool(0x476BDA03u, true);
    map.SetBool(0xC6A27B74u, false);
    map.SetInt(0x15808E44u, 3);
    uint32_t posted = 0;
    for (auto _ : state)
    {
        GameCore::ReceiveGameMessage(kUnitMoved, &map);
        if (++posted % kPublishEvery == 0)
            EventSystem_GameCore::Publish();
    }
    EventSystem_GameCore::Publish();
}
BENCHMARK(MessageBridge_UnitMovedMessage);

void MessageBridge_UnitMovedDirectPost(benchmark::State& state)
{
    RegisterOnce();
    GameCoreEvent::UnitMoved::Data payload;
    const ComponentID unit{1, 1, 17};
    std::memcpy(reinterpret_cast<uint8_t*>(&payload) + 8, &unit, sizeof unit);
    GameCoreEventKey key = GameCoreEventKey::Default();
    key.m_aObjects[0] = ToObjectRef(unit);
    GameCoreEventQueue& queue = g_EventSystemGameCore.CurrentQueue();
    uint32_t posted = 0;
    for (auto _ : state)
    {
        queue.PostUnitMoved(payload, &key);
        queue.Unlock();
        if (++posted % kPublishEvery == 0)
            EventSystem_GameCore::Publish();
    }
    EventSystem_GameCore::Publish();
}
BENCHMARK(MessageBridge_UnitMovedDirectPost);
} // namespace

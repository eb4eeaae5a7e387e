// The subscription of plain functions and the strategic view's table of listeners.
#include "Graphics/WorldView/StrategicView/Events/Tests/StrategicViewEventFixture.h"

#include <string>

using namespace SvEventTest;

namespace
{
// Handlers are plain functions that receive only the record, so they note their calls here. The
// order of the letters is the order of the calls.
std::string g_Calls;
void HandlerA(const void*)
{
    g_Calls += "A";
}
void HandlerB(const void*)
{
    g_Calls += "B";
}

// Returns the event's live list by reference, so a count read later through it includes handlers
// added in between.
template <typename E> Events::ListenerList& ListenersOf()
{
    return *Events::DescriptorOf<E>().m_pListeners;
}

// The linked listeners of every event of the table, in table order.
std::vector<uint32_t> TableListenerCounts()
{
    std::vector<uint32_t> counts;
// Every row of the table expands to one push_back. Only the event column is used, and the count
// takes in listeners from outside the table too, which is why the tests compare differences.
#define STRATEGICVIEW_LISTENER(order, system, event, handler) counts.push_back(ListenersOf<event>().m_uCount);
#include "Graphics/WorldView/StrategicView/Events/StrategicViewEventList.def"
#undef STRATEGICVIEW_LISTENER
    return counts;
}
} // namespace

using StrategicViewSubscriptionTest = StrategicViewEventTest;

TEST_F(StrategicViewSubscriptionTest, ANullHandlerAddsADelegateOfTwoNullWords)
{
    Events::ListenerList& list = ListenersOf<GameCoreEvent::CityAddedToMap>();
    const uint32_t before = list.m_uCount;
    // The returned slot is an index into m_pSlots, or END on failure, so it is checked before it
    // is used.
    const uint32_t slot = SubscribePlainHandler<GameCoreEvent::CityAddedToMap>(nullptr);
    ASSERT_NE(slot, Events::ListenerList::END);
    EXPECT_EQ(list.m_uCount, before + 1);
    EXPECT_EQ(list.m_pSlots[slot].m_pObject, nullptr);
    EXPECT_EQ(list.m_pSlots[slot].m_pfnFunction, nullptr);

    // A real handler gets {the function, the shared adapter}.
    const uint32_t real = SubscribePlainHandler<GameCoreEvent::CityAddedToMap>(&HandlerA);
    // The handler's own address is stored as the object word, and the adapter is the function that
    // gets called with it.
    EXPECT_EQ(list.m_pSlots[real].m_pObject, reinterpret_cast<void*>(&HandlerA));
    EXPECT_NE(list.m_pSlots[real].m_pfnFunction, nullptr);
    RemoveGameCoreHandler(GameCoreEvent::CityAddedToMap::kNumber, &HandlerA);
    // Removal matches on the handler given, so null finds the entry with two null words. No event
    // is sent while that entry is linked.
    RemoveGameCoreHandler(GameCoreEvent::CityAddedToMap::kNumber, nullptr);
    EXPECT_EQ(list.m_uCount, before);
}

TEST_F(StrategicViewSubscriptionTest, AHandlerSubscribedTwiceRunsTwiceInSubscriptionOrder)
{
    g_Calls.clear();
    SubscribePlainHandler<SerialEvent::LensLayerOn>(&HandlerA);
    SubscribePlainHandler<SerialEvent::LensLayerOn>(&HandlerB);
    SubscribePlainHandler<SerialEvent::LensLayerOn>(&HandlerA);
    auto on = Record<SerialEvent::LensLayerOn>();
    Send<SerialEvent::LensLayerOn>(on);
    EXPECT_EQ(g_Calls, "ABA");

    // One removal takes the first of the two.
    RemoveSerialHandler(SerialEvent::LensLayerOn::kNumber, &HandlerA);
    g_Calls.clear();
    Send<SerialEvent::LensLayerOn>(on);
    // Taking the last A instead would have left "AB".
    EXPECT_EQ(g_Calls, "BA");
    RemoveSerialHandler(SerialEvent::LensLayerOn::kNumber, &HandlerA);
    RemoveSerialHandler(SerialEvent::LensLayerOn::kNumber, &HandlerB);
    g_Calls.clear();
    Send<SerialEvent::LensLayerOn>(on);
    EXPECT_EQ(g_Calls, "");
}

TEST_F(StrategicViewSubscriptionTest, EveryListenerOfTheTableIsAddedAndRemovedGameAfterGame)
{
    // The fixture's game subscribed once already.
    EXPECT_EQ(StrategicView_GetEventListenerCount(), 58u);
    EXPECT_EQ(StrategicView_GetSubscribedEventListeners(), 58u);
    const std::vector<uint32_t> subscribed = TableListenerCounts();
    StrategicView_UnsubscribeEvents();
    EXPECT_EQ(StrategicView_GetSubscribedEventListeners(), 0u);
    const std::vector<uint32_t> removed = TableListenerCounts();
    ASSERT_EQ(removed.size(), subscribed.size());
    // A difference of exactly one per row also requires that no event stands in the table twice;
    // with two rows, its count would fall by two.
    for (size_t i = 0; i < removed.size(); ++i)
        EXPECT_EQ(removed[i] + 1, subscribed[i]) << "row " << i + 1;

    // A second game: each listener once again, not twice.
    StrategicView_SubscribeEvents();
    // Subscribing again also leaves the table linked, as the fixture had set it up.
    EXPECT_EQ(TableListenerCounts(), subscribed);
    EXPECT_EQ(StrategicView_GetSubscribedEventListeners(), 58u);
}

TEST_F(StrategicViewSubscriptionTest, WithoutALoadedGameEveryHandlerLeavesTheViewAlone)
{
    auto city = Record<GameCoreEvent::CityAddedToMap>();
    Put<uint64_t>(city, 8, Component(1, 7));
    PutPlot(city, 16, 2, 2);
    Put<int32_t>(city, 24, kEra);
    // The listeners stay subscribed; only their target is gone, so the record still reaches the
    // handler, which has to drop it.
    StrategicView_SetEventTarget(nullptr);
    Send<GameCoreEvent::CityAddedToMap>(city);
    EXPECT_EQ(List(kListCity).Size(), 0u);

    // The same record once the game is back adds the city.
    LoadGame(kWidth, kHeight);
    Send<GameCoreEvent::CityAddedToMap>(city);
    EXPECT_EQ(List(kListCity).Size(), 1u);
}

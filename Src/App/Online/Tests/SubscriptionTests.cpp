/*
 * Checks which events the client listens to and that its listeners come and go with it. Creating
 * the client subscribes the twenty rows of its table; a separate first-turn listener is added and
 * removed during play, and shutting the client down removes what is left. The last test works on
 * the event system directly and shows how its slots treat duplicates.
 */
#include "OnlineTestSupport.h"

#include "Events/EventSystem_GameCore.h"

using namespace OnlineTest;

namespace SubscriptionTests
{
using SubscriptionTest = ClientTest;

TEST_F(SubscriptionTest, TheTableHoldsTwentyRowsInOrder)
{
    const std::vector<std::string> expected = {
        "LocalMachineEvent::BeginZephLoginProcess",
        "LocalMachineEvent::BeginMyZephLinkAccountProcess",
        "SequenceEvent::AppInitComplete",
        "SequenceEvent::PostLoadBegin",
        "SerialEvent::SaveComplete",
        "Tag",
        "GameCoreEvent::PlayerVictory",
        "GameCoreEvent::PantheonFounded",
        "GameCoreEvent::ReligionFounded",
        "GameCoreEvent::BuildingBuildProgressChanged",
        "GameCoreEvent::GovernmentChanged",
        "GameCoreEvent::TechBoostTriggered",
        "GameCoreEvent::CivicBoostTriggered",
        "GameCoreEvent::UnitEnterFormation",
        "GameCoreEvent::UnitPromoted",
        "GameCoreEvent::TurnBegin",
        "LocalMachineEvent::UserConfirmedClose",
        "LocalMachineEvent::ExitToMainMenu",
        "LocalMachineEvent::OmbrelLiveConfigDataPush",
        "LocalMachineEvent::OptionChanged",
    };
    const std::vector<const char*> names = AppOmbrelLiveClient::SubscriptionNames();
    // Converted to std::string first, because comparing const char* elements would compare
    // addresses instead of text.
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()), expected);
}

TEST_F(SubscriptionTest, EveryListenerOfTheObjectGoesWithIt)
{
    OmbrelLiveClient::CreateAndStart(0);
    AppOmbrelLiveClient* object = OmbrelLiveClient::Get();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(AppOmbrelLiveClient::CountListenersOf(object), 20u);

    // The first-turn listener comes and goes on its own, once.
    object->SubscribeFirstTurnEnd();
    // The repeated call is ignored while the listener is in place, so the count below is 21 and
    // not 22, and a single removal brings it back to 20.
    object->SubscribeFirstTurnEnd();
    EXPECT_TRUE(object->IsFirstTurnEndSubscribed());
    EXPECT_EQ(AppOmbrelLiveClient::CountListenersOf(object), 21u);
    object->UnsubscribeFirstTurnEnd();
    EXPECT_FALSE(object->IsFirstTurnEndSubscribed());
    EXPECT_EQ(AppOmbrelLiveClient::CountListenersOf(object), 20u);

    // Destroyed during a game, with the first-turn listener in place: nothing is left.
    object->SubscribeFirstTurnEnd();
    OmbrelLiveClient::Shutdown();
    EXPECT_EQ(AppOmbrelLiveClient::CountListenersOf(object), 0u);
}

// The event is never raised here; the object only supplies an address and a method to bind.
struct Listener
{
    void OnTurn(const void*) {}
};

TEST_F(SubscriptionTest, ASecondSubscriptionAddsAnEntryAndOneRemovalTakesTheFirst)
{
    Listener listener;
    const Events::ListenerDelegate delegate = Events::ListenerDelegate::Bind<&Listener::OnTurn>(&listener);
    // Subscribe returns the index of the slot it filled. The event system does not look for
    // duplicates, so the same delegate takes two slots, and a caller that wants only one must
    // guard against it.
    const uint32_t first = Events::Subscribe<GameCoreEvent::TurnBegin>(delegate);
    const uint32_t second = Events::Subscribe<GameCoreEvent::TurnBegin>(delegate);
    EXPECT_NE(first, second);
    const Events::ListenerList* list = Events::DescriptorOf<GameCoreEvent::TurnBegin>().m_pListeners;
    ASSERT_NE(list, nullptr);
    auto inUse = [&](uint32_t slot) {
        // A slot counts only if it is in use and holds this listener, since other objects may
        // occupy slots of the same list.
        return list->m_pSlots[slot].IsInUse() && list->m_pSlots[slot].m_pObject == &listener;
    };
    EXPECT_TRUE(inUse(first));
    EXPECT_TRUE(inUse(second));
    // Each call frees one matching slot, starting with the earliest, so there must be as many
    // removals as subscriptions.
    Events::Unsubscribe<GameCoreEvent::TurnBegin>(delegate);
    EXPECT_FALSE(inUse(first));
    EXPECT_TRUE(inUse(second));
    Events::Unsubscribe<GameCoreEvent::TurnBegin>(delegate);
    EXPECT_FALSE(inUse(second));
}
} // namespace SubscriptionTests

// The strategic view hears the sample library's posts in a game: the game view subscribes its
// listeners for the game and the load hands them the run's flat map, revealed plots reach its
// grid over a few frames, the local player's change hides them again, and the game's end
// removes every listener and the target.
#include "../GameCoreSupport/SampleGameFixture.h"

#include "App/GameCoreSupport/Configuration/UserConfiguration.h"
#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "App/GameViewState/GameViewState.h"
#include "Graphics/WorldView/StrategicView/Events/StrategicViewEvents.h"
#include "Graphics/WorldView/StrategicView/StrategicView.h"
#include "Graphics/WorldView/StrategicView/StrategicViewState.h"
#include "AppHost/Config.h"
#include "Events/EventSystem_GameCore.h"
#include "GameCore/Sample/SampleStats.h"
#include "Graphics/Scene/PlotVisibilityMap.h"
#include "Graphics/WorldView/WorldView.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace
{
class StrategicViewEventsInGameTest : public GameCoreTest::GameViewFixture
{
protected:
    void SetUp() override
    {
        GameCoreTest::GameViewFixture::SetUp();
        PlayMessages(FixturePath("world_view_reveal_messages.txt"));
        LoadUserOptions();
    }

    static int32_t Visibility(int32_t x, int32_t y)
    {
        return StrategicView_GetState().GetGrid().GetPlotVisibility(StrategicView::MakePlotKey(x, y));
    }
};
} // namespace

TEST_F(StrategicViewEventsInGameTest, RevealedPlotsReachTheFlatMapsGridThroughTheGameViewsListeners)
{
    ASSERT_NE(LoadSample(), nullptr);
    GameCoreController::Get()->BeginGame();
    OpenGameView();
    // The load hands the events the run's flat map of the sample's size and the game's answers.
    const StrategicView::StrategicViewEventTarget* target = StrategicView::StrategicView_GetEventTarget();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->state, &StrategicView_GetState());
    EXPECT_NE(target->game, nullptr);
    EXPECT_NE(target->map, nullptr);
    ASSERT_EQ(StrategicView_GetState().GetMapWidth(), GameCoreSample::kDefaultMapWidth);
    ASSERT_EQ(StrategicView_GetState().GetMapHeight(), GameCoreSample::kDefaultMapHeight);
    EXPECT_EQ(StrategicView_GetSubscribedEventListeners(), StrategicView_GetEventListenerCount());
    EXPECT_EQ(Events::DescriptorOf<GameCoreEvent::RiverAddedToMap>().m_pListeners->m_uCount, 1u);
    EXPECT_EQ(Visibility(2, 2), -1) << "nothing seen before the game's posts";

    // Two frames of reveals: seen and revealed plots.
    PlayFrame();
    PlayFrame();
    EXPECT_EQ(Visibility(2, 2), 2);
    EXPECT_EQ(Visibility(5, 2), 2);
    EXPECT_EQ(Visibility(4, 2), 1);
    // The local player changes: every plot hidden; then one more reveal.
    PlayFrame();
    PlayFrame();
    EXPECT_EQ(Visibility(2, 2), 0);
    EXPECT_EQ(Visibility(1, 1), 2);

    // The game's end removes the listeners: a later post edits nothing.
    m_pView->Shutdown();
    EXPECT_EQ(StrategicView_GetSubscribedEventListeners(), 0u);
    EXPECT_EQ(StrategicView::StrategicView_GetEventTarget(), nullptr);
    GameCoreEvent::PlotVisibilityChanged::Data late{};
    const int32_t fields[3] = {3, 3, 2};
    std::memcpy(reinterpret_cast<uint8_t*>(&late) + 8, fields, sizeof fields);
    Events::Raise<GameCoreEvent::PlotVisibilityChanged>(late);
    EXPECT_NE(Visibility(3, 3), 2);
}

TEST_F(StrategicViewEventsInGameTest, AGameViewWithTheWorldViewAloneSubscribesNothing)
{
    ASSERT_NE(LoadSample(), nullptr);
    GameCoreController::Get()->BeginGame();
    m_pView = std::make_unique<App::GameViewState>();
    m_pView->SetAvailableViews(App::GameViewState::kWorldOnly);
    m_pView->SetupGameView(0, 1.0f, nullptr);
    m_pView->SetAvailableViews(App::GameViewState::kWorldOnly);
    m_pView->SetupWorldView(0, 0);
    // Only the flat map listens to rivers.
    const Events::ListenerList* rivers = Events::DescriptorOf<GameCoreEvent::RiverAddedToMap>().m_pListeners;
    ASSERT_NE(rivers, nullptr);
    EXPECT_EQ(rivers->m_uCount, 0u);
    m_pView->Shutdown();
}

// A game view that goes away without Shutdown (a start-up that failed half-way) takes the
// flat map's listeners with it: a later post reaches no handler.
TEST_F(StrategicViewEventsInGameTest, AGameViewDestroyedWithoutShutdownRemovesTheListeners)
{
    ASSERT_NE(LoadSample(), nullptr);
    GameCoreController::Get()->BeginGame();
    OpenGameView();
    ASSERT_EQ(StrategicView_GetSubscribedEventListeners(), StrategicView_GetEventListenerCount());
    m_pView.reset();
    EXPECT_EQ(StrategicView_GetSubscribedEventListeners(), 0u);
    EXPECT_EQ(Events::DescriptorOf<GameCoreEvent::RiverAddedToMap>().m_pListeners->m_uCount, 0u);
    GameCoreEvent::PlotVisibilityChanged::Data late{};
    const int32_t fields[3] = {3, 3, 2};
    std::memcpy(reinterpret_cast<uint8_t*>(&late) + 8, fields, sizeof fields);
    Events::Raise<GameCoreEvent::PlotVisibilityChanged>(late);
    EXPECT_NE(Visibility(3, 3), 2) << "the grid of the abandoned game is edited no more";
}

// A unit move of the sample game through the game view: the game-core events reach the unit
// simulation (a unit of a player outside the game is ignored), its path eases the unit to the
// last plot, and the position records it posts carry the unit and its moving and complete flags.
#include "../GameCoreSupport/SampleGameFixture.h"

#include "App/GameCoreSupport/Configuration/UserConfiguration.h"
#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "App/GameViewState/GameViewState.h"
#include "App/Simulation/SimPath.h"
#include "App/Simulation/SimUnitEvents.h"
#include "App/Simulation/SimUnitSystem.h"
#include "AppHost/Config.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "Events/Systems/EventSystem_Serial.h"
#include "Graphics/Scene/PlotVisibilityMap.h"
#include "Graphics/WorldView/WorldView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace UnitMovesInGameTests
{
std::vector<SerialEvent::UnitSimPositionChanged::Data>& Heard()
{
    static std::vector<SerialEvent::UnitSimPositionChanged::Data> heard;
    return heard;
}

void OnPosition(const void* payload)
{
    Heard().push_back(*static_cast<const SerialEvent::UnitSimPositionChanged::Data*>(payload));
}

class UnitMovesInGameTest : public GameCoreTest::GameViewFixture
{
protected:
    void SetUp() override
    {
        GameCoreTest::GameViewFixture::SetUp();
        PlayMessages(FixturePath("unit_move_messages.txt"));
        // Player 0 watches: its own unit's move is seen wherever the camera looks.
        WatchAs(0);
        LoadUserOptions();
        Heard().clear();
    }
};

uint64_t Key(int16_t player, int32_t id)
{
    return static_cast<uint64_t>(static_cast<uint16_t>(player)) | (uint64_t{1} << 16) |
           (static_cast<uint64_t>(static_cast<uint32_t>(id)) << 32);
}

TEST_F(UnitMovesInGameTest, AMoveReportedByTheGameIsEasedToItsLastPlot)
{
    using namespace AppSimulation;
    ASSERT_NE(LoadSample(), nullptr);
    GameCoreController::Get()->BeginGame();
    OpenGameView();
    ASSERT_TRUE(WorldView_IsCreated());
    Events::Subscribe<SerialEvent::UnitSimPositionChanged>(Events::ListenerDelegate(&OnPosition));

    PlayFrame();
    ASSERT_NE(SimUnitSystem::FindUnit(Key(0, 4)), nullptr) << "the unit reached the simulation";
    EXPECT_EQ(SimUnitSystem::FindUnit(Key(70, 5)), nullptr) << "player 70 is not in the game";
    PlayFrame();
    const SimUnit* unit = SimUnitSystem::FindUnit(Key(0, 4));
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(unit->GetFirstPath(), nullptr);
    EXPECT_TRUE(unit->GetFirstPath()->Active) << "started by the move's completion";

    const ZhqVector3 end = SimUnitSystem::PlotToWorld(SimUnitSystem::MakePlotKey(4, 2));
    for (int tick = 0; tick < 100 && !SimUnitSystem::FindUnit(Key(0, 4))->PathIds.empty(); ++tick)
    {
        SimUnitSystem::TickGameView(0.05f);
        EventSystem_Serial::Publish();
    }
    unit = SimUnitSystem::FindUnit(Key(0, 4));
    EXPECT_TRUE(unit->PathIds.empty());
    EXPECT_NEAR(unit->X, end.x, 0.01f);
    EXPECT_NEAR(unit->Y, end.y, 0.01f);
    // One record a tick while moving, the last one complete.
    ASSERT_GE(Heard().size(), 3u);
    for (size_t i = 0; i < Heard().size(); ++i)
    {
        const auto& heard = Heard()[i];
        EXPECT_EQ(heard.m_Unit.m_sKey, 0);
        EXPECT_EQ(heard.m_Unit.m_iID, 4);
        EXPECT_EQ(heard.m_bFlagA, 1);
        EXPECT_EQ(heard.m_bFlagB, i + 1 == Heard().size() ? 1 : 0);
        EXPECT_TRUE(std::isfinite(heard.m_fX) && std::isfinite(heard.m_fY));
    }
    EXPECT_NEAR(Heard().back().m_fX, end.x, 0.01f);

    // A placement (no animation): one record, not moving, at the plot.
    Heard().clear();
    SimUnitSystem::MoveToPlot(0, Key(0, 4), SimUnitSystem::MakePlotKey(6, 2), false, false);
    EventSystem_Serial::Publish();
    ASSERT_EQ(Heard().size(), 1u);
    EXPECT_EQ(Heard()[0].m_bFlagA, 0);
    EXPECT_EQ(Heard()[0].m_bFlagB, 1);
    EXPECT_NEAR(Heard()[0].m_fX, SimUnitSystem::PlotToWorld(SimUnitSystem::MakePlotKey(6, 2)).x, 0.01f);
    m_pView->Shutdown();
    EXPECT_EQ(SimUnitSystem::UnitCount(), 0u);
    EXPECT_EQ(SimPathPool::InUseCount(), 0u);
}
} // namespace UnitMovesInGameTests

/*
 * Checks that what SimUnitSystem posts to the serial event system arrives unchanged and only at a
 * publish. Plain listener functions copy each payload into one global record, and the test reads
 * that record after the event systems have been destroyed. The order matters: the queue is drained
 * and the record cleared before the listeners subscribe, so nothing left by an earlier test is
 * counted.
 */
#include "App/Simulation/SimUnitSystem.h"
#include "Events/Events_Base.h"
#include "Events/Systems/EventSystem_Serial.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
struct Heard
{
    std::vector<SerialEvent::UnitSimPositionChanged::Data> positions;
    std::vector<SerialEvent::UnitSimImprovementChanged::Data> improvements;
    std::vector<SerialEvent::CombatVisibiltyChanged::Data> visibilities;
};
// Global because the listeners are plain functions that receive nothing but the payload. The test
// clears it before subscribing.
Heard g_Heard;

void OnPosition(const void* payload)
{
    // Stores a copy, since the checks run long after the callback has returned.
    g_Heard.positions.push_back(*static_cast<const SerialEvent::UnitSimPositionChanged::Data*>(payload));
}
void OnImprovement(const void* payload)
{
    g_Heard.improvements.push_back(*static_cast<const SerialEvent::UnitSimImprovementChanged::Data*>(payload));
}
void OnVisibility(const void* payload)
{
    g_Heard.visibilities.push_back(*static_cast<const SerialEvent::CombatVisibiltyChanged::Data*>(payload));
}

// The three events reach their listeners at the next publish with what was posted; the unit
// travels as its reference (owner, type, id).
TEST(SimUnitPostTest, TheSerialEventsCarryTheirPayloads)
{
    SerialEventSystem::RegisterEvents();
    EventSystem_Serial::Publish(); // what earlier tests left queued
    g_Heard = {};
    Events::Subscribe<SerialEvent::UnitSimPositionChanged>(Events::ListenerDelegate(&OnPosition));
    Events::Subscribe<SerialEvent::UnitSimImprovementChanged>(Events::ListenerDelegate(&OnImprovement));
    Events::Subscribe<SerialEvent::CombatVisibiltyChanged>(Events::ListenerDelegate(&OnVisibility));
    // Owner 3 sits in the low 16 bits, type 1 in the 16 bits above and id 42 in the upper 32,
    // which the listener sees as m_sKey, m_usClass and m_iID.
    const uint64_t key = 3u | (uint64_t{1} << 16) | (uint64_t{42} << 32);
    AppSimulation::SimUnitSystem::PostPositionChanged(key, {1.5f, -2.0f, 0.25f}, true, false);
    // The second post swaps the two flags, so exchanged or constant flags would show. It also
    // proves that two posts for one unit arrive separately and in order.
    AppSimulation::SimUnitSystem::PostPositionChanged(key, {4.0f, 5.0f, 6.0f}, false, true);
    AppSimulation::SimUnitSystem::PostImprovementChanged(7, -8, 9);
    AppSimulation::SimUnitSystem::PostCombatVisibilityChanged(10, 11, 0.5f);
    EXPECT_TRUE(g_Heard.positions.empty()) << "queued until the publish";
    EventSystem_Serial::Publish();
    // Done ahead of the checks, so a failing ASSERT cannot leave these listeners subscribed for a
    // later test.
    Events::DestroySystems();

    ASSERT_EQ(g_Heard.positions.size(), 2u);
    const auto& moving = g_Heard.positions[0];
    EXPECT_EQ(moving.m_Unit.m_sKey, 3);
    EXPECT_EQ(moving.m_Unit.m_usClass, 1u);
    EXPECT_EQ(moving.m_Unit.m_iID, 42);
    EXPECT_FLOAT_EQ(moving.m_fX, 1.5f);
    EXPECT_FLOAT_EQ(moving.m_fY, -2.0f);
    EXPECT_FLOAT_EQ(moving.m_fZ, 0.25f);
    EXPECT_EQ(moving.m_bFlagA, 1);
    EXPECT_EQ(moving.m_bFlagB, 0);
    EXPECT_EQ(g_Heard.positions[1].m_bFlagA, 0);
    EXPECT_EQ(g_Heard.positions[1].m_bFlagB, 1);
    ASSERT_EQ(g_Heard.improvements.size(), 1u);
    EXPECT_EQ(g_Heard.improvements[0].m_iX, 7);
    EXPECT_EQ(g_Heard.improvements[0].m_iY, -8);
    EXPECT_EQ(g_Heard.improvements[0].m_iValue, 9);
    ASSERT_EQ(g_Heard.visibilities.size(), 1u);
    EXPECT_EQ(g_Heard.visibilities[0].m_iX, 10);
    EXPECT_FLOAT_EQ(g_Heard.visibilities[0].m_fVisibility, 0.5f);
}
} // namespace

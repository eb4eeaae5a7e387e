#include "App/Simulation/SimUnitSystem.h"
#include "App/Simulation/SimUnitSeam.h"
#include "App/Simulation/UnitVisualHandlerBridge.h"
#include "Graphics/WorldView/Units/UnitVisualCallbacks.h"

#include <gtest/gtest.h>

#include <string>

namespace UnitVisualHandlerBridgeTests
{
using namespace AppSimulation;

// Visuals that record what reaches them: only some slots filled, as a partial table may be.
struct RecordingVisuals
{
    uint64_t unit = 0;
    uint32_t worker = 0;
    int32_t member = 0;
    std::string state;
    float heading = 0.0f;
    uint32_t activity = 0;
    int32_t formation = 0;
    int32_t removed = 0;
    int32_t count = 4;

    UnitVisualCallbacks Table()
    {
        UnitVisualCallbacks table;
        Put(table, 2, +[](void* c, uint32_t w, uint64_t id, int32_t m, const char* s) {
            auto& v = *static_cast<RecordingVisuals*>(c);
            v.worker = w, v.unit = id, v.member = m, v.state = s;
        });
        Put(table, 5, +[](void* c, uint32_t w, uint64_t id, int32_t m, float h) {
            auto& v = *static_cast<RecordingVisuals*>(c);
            v.worker = w, v.unit = id, v.member = m, v.heading = h;
        });
        Put(table, 13, +[](void* c, uint64_t) { return static_cast<RecordingVisuals*>(c)->count; });
        Put(table, 14, +[](void* c, uint32_t w, uint64_t, int32_t value) {
            auto& v = *static_cast<RecordingVisuals*>(c);
            v.worker = w, v.formation = value;
        });
        Put(table, 15, +[](void* c, uint32_t w, uint64_t, uint32_t a) {
            auto& v = *static_cast<RecordingVisuals*>(c);
            v.worker = w, v.activity = a;
        });
        Put(table, 19, +[](void* c, uint32_t w, uint64_t id) {
            auto& v = *static_cast<RecordingVisuals*>(c);
            v.worker = w, v.unit = id, ++v.removed;
        });
        return table;
    }
    template <class Fn> void Put(UnitVisualCallbacks& table, uint32_t slot, Fn function)
    {
        table.slots[slot] = {this, reinterpret_cast<UnitVisualCallbacks::Function>(function)};
    }
};

class UnitVisualHandlerBridge : public ::testing::Test
{
protected:
    void SetUp() override { SimUnitSystem::Shutdown(); }
    void TearDown() override
    {
        DetachUnitVisuals(&table);
        SimUnitSystem::Shutdown();
    }
    RecordingVisuals visuals;
    UnitVisualCallbacks table = visuals.Table();
};

TEST_F(UnitVisualHandlerBridge, RequestsReachTheVisualsWithWorkerAndArguments)
{
    GetSimUnitSeam().RegisterCallbacks(&table);
    SimUnitSystem::AddUnit(3, 77, SimUnitSystem::MakePlotKey(2, 2), 0);

    EXPECT_EQ(SimUnitSystem::GetMemberCount(3, 77), 4u);
    SimUnitSystem::SetMemberAnimationState(5, 77, 2, "ATTACK");
    EXPECT_EQ(visuals.worker, 5u);
    EXPECT_EQ(visuals.member, 2);
    EXPECT_EQ(visuals.state, "ATTACK");
    SimUnitSystem::SetMemberHeading(6, 77, -1, 1.25f);
    EXPECT_EQ(visuals.worker, 6u);
    EXPECT_EQ(visuals.member, -1);
    EXPECT_FLOAT_EQ(visuals.heading, 1.25f);
    SimUnitSystem::SetFormation(7, 77, 3);
    EXPECT_EQ(visuals.formation, 3);
    SimUnitSystem::SetActivity(8, 77, 0xABCDu);
    EXPECT_EQ(visuals.worker, 8u);
    EXPECT_EQ(visuals.activity, 0xABCDu);
    SimUnitSystem::DestroyUnit(9, 77);
    EXPECT_EQ(visuals.removed, 1);
    EXPECT_EQ(visuals.unit, 77u);
    EXPECT_EQ(SimUnitSystem::FindUnit(77), nullptr);
    GetSimUnitSeam().RemoveCallbacks(&table);
}

TEST_F(UnitVisualHandlerBridge, OneSetPerTableAndDetachRestoresTheDefaults)
{
    AttachUnitVisuals(&table);
    AttachUnitVisuals(&table);
    AttachUnitVisuals(nullptr);
    ASSERT_EQ(SimUnitSystem::Handlers().size(), 1u);
    // Empty slots of the table stay absent in the set.
    EXPECT_FALSE(SimUnitSystem::Handlers()[0]->MemberPosition.Present());
    EXPECT_FALSE(SimUnitSystem::Handlers()[0]->CreateUnit.Present());
    EXPECT_TRUE(SimUnitSystem::Handlers()[0]->MemberCount.Present());

    SimUnitSystem::AddUnit(0, 5, 0, 0);
    visuals.count = -3; // a bad answer counts as no members
    EXPECT_EQ(SimUnitSystem::GetMemberCount(0, 5), 0u);
    visuals.count = 2;
    EXPECT_EQ(SimUnitSystem::GetMemberCount(0, 5), 2u);

    DetachUnitVisuals(&table);
    EXPECT_TRUE(SimUnitSystem::Handlers().empty());
    EXPECT_EQ(SimUnitSystem::GetMemberCount(0, 5), 0u);
}
} // namespace UnitVisualHandlerBridgeTests

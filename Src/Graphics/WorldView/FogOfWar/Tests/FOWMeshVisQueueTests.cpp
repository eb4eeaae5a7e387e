// The fog-of-war mesh vis system drains its vis manager's queues like the scene's vis systems.
#include "Graphics/Scene/VisManager/VisManager.h"
#include "Graphics/WorldView/FogOfWar/FOWMeshVisStandIn.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace FOWMeshVisQueueTests
{
using namespace Graphics;

struct Record : VisRecord
{
    std::vector<uint64_t> seen; // payloads, in apply order
};

void Note(uint32_t, void* target, void* payload)
{
    uint64_t value = 0;
    std::memcpy(&value, payload, sizeof(value));
    static_cast<Record*>(static_cast<VisRecord*>(target))->seen.push_back(value);
}

void Post(VisManager& manager, VisHandle* handle, uint64_t value)
{
    void* payload = manager.Post(0, handle, MakeVisCallbacks(&Note), 8, VIS_SOURCE_LOCATION);
    ASSERT_NE(payload, nullptr);
    std::memcpy(payload, &value, sizeof(value));
}
} // namespace FOWMeshVisQueueTests

using namespace FOWMeshVisQueueTests;

// A handle whose vis was deleted in an earlier update is one the system no longer knows.
TEST(VisMessageQueue, FogMeshVisSystemAppliesItsQueuesOnEachUpdate)
{
    WorldViewStandIn::FOWMeshVisSystem system;
    system.Load();
    VisManager& manager = system.GetManager();
    Record vis, unknown;
    VisHandle* handle = manager.RegisterVis(vis);
    VisHandle* gone = manager.RegisterVis(unknown);
    manager.PostDelete(0, {}, gone, VIS_SOURCE_LOCATION);
    system.UpdateVises(0);
    Post(manager, gone, 6);
    Post(manager, handle, 7);
    Post(manager, handle, 8);
    system.UpdateVises(0);
    EXPECT_EQ(vis.seen, (std::vector<uint64_t>{7, 8}));
    EXPECT_TRUE(unknown.seen.empty()) << "a target the system does not know is skipped";
    EXPECT_EQ(system.GetAppliedMessages(), 2u);
    system.UpdateVises(0);
    EXPECT_EQ(system.GetAppliedMessages(), 2u) << "each message once";
    // The records are the test's: unregister them before the system goes.
    manager.PostDelete(0, {}, handle, VIS_SOURCE_LOCATION);
    system.UpdateVises(0);
}

// The fog-of-war mesh vis system drains its per-worker vis queues like the scene's vis systems.
#include "Graphics/Scene/VisManager/VisMessageQueue.h"
#include "Graphics/WorldView/FogOfWar/FOWMeshVisStandIn.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace FOWMeshVisQueueTests
{
using namespace Graphics;

struct Record
{
    std::vector<uint64_t> seen; // payloads, in apply order
};

void Note(uint32_t, void* target, void* payload)
{
    uint64_t value = 0;
    std::memcpy(&value, payload, sizeof(value));
    static_cast<Record*>(target)->seen.push_back(value);
}

void Post(VisMessageQueue& queue, Record& record, uint64_t value)
{
    const VisCallbacks callbacks = MakeVisCallbacks(&Note);
    void* payload = queue.Allocate(callbacks, &record, 8, VIS_SOURCE_LOCATION);
    ASSERT_NE(payload, nullptr);
    std::memcpy(payload, &value, sizeof(value));
}
} // namespace FOWMeshVisQueueTests

using namespace FOWMeshVisQueueTests;

TEST(VisMessageQueue, FogMeshVisSystemAppliesItsQueuesOnEachUpdate)
{
    WorldViewStandIn::FOWMeshVisSystem system;
    system.Load();
    Record vis, unknown;
    system.RegisterVis(&vis);
    Post(system.GetQueue(0), unknown, 6);
    Post(system.GetQueue(0), vis, 7);
    Post(system.GetQueue(0), vis, 8);
    system.UpdateVises(0);
    EXPECT_EQ(vis.seen, (std::vector<uint64_t>{7, 8}));
    EXPECT_TRUE(unknown.seen.empty()) << "a target the system does not know is skipped";
    EXPECT_EQ(system.GetAppliedMessages(), 2u);
    system.UpdateVises(0);
    EXPECT_EQ(system.GetAppliedMessages(), 2u) << "each message once";
}

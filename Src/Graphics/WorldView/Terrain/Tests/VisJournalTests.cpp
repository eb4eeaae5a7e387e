// The vis journal reads a frame's queued changes in worker order: one script posted over one
// worker or over eight gives the same journal.
#include "Graphics/WorldView/Terrain/Tests/VisJournal.h"

#include "Platform/Jobs/JobManager.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>

namespace VisJournalTests
{
// Four parts, part p posted on worker p % workers: each creates two vises, fills, fades and
// destroys one of them.
std::string RunScript(int32_t workers)
{
    // The worker count has to be set before the mesh system is loaded, since the number of queues
    // used below comes from it. The inner block ends the mesh system and the journal before the
    // job manager shuts down.
    Platform::JobManager::Init(workers);
    std::string journal;
    {
        Graphics::FOWMeshVisSystem meshes;
        meshes.Load();
        const uint32_t slots = meshes.GetManager().GetQueueCount();
        for (uint32_t part = 0; part < 4; ++part)
        {
            // With one queue all parts land in it in order 0 to 3; with more, part p lands in
            // queue p. Reading queue by queue gives the same order both ways.
            const uint32_t slot = part % slots;
            for (uint32_t v = 0; v < 2; ++v)
            {
                Graphics::VisHandle* vis = meshes.CreateVis(slot);
                Graphics::FOWMeshInstance* room = meshes.SetInstances(slot, vis, 1 + v, {"Script.cpp", 10 + part, 0});
                // SetInstances returns room for 1 + v instances that the caller fills in, so all
                // of it is cleared before one field is set.
                std::memset(room, 0, (1 + v) * sizeof(Graphics::FOWMeshInstance));
                room[0].batchCount = 1;
                meshes.SetInstanceScalar(slot, vis, 0.25f * static_cast<float>(part), {"Script.cpp", 20, 0});
                // The value travels as raw 32 bits. The journal turns them back into the number,
                // 0.5 in the expected text.
                meshes.SetInstanceValueByTag(slot, vis, part, std::bit_cast<uint32_t>(0.5f), {"Script.cpp", 30, 0});
                if (v == 1)
                    meshes.DestroyVis(vis, slot, {"Script.cpp", 40, 0});
            }
        }
        VisJournal::Journal reader;
        reader.DrainFogMeshes(meshes);
        journal = reader.ToJsonLines();
        // Must follow the drain, which reads the changes while they are still queued. Of the eight
        // vises created, four were destroyed, so four remain.
        meshes.UpdateVises(0);
        EXPECT_EQ(meshes.GetVisCount(), 4u) << "the journal only reads: the update applied everything";
        meshes.Release();
    }
    Platform::JobManager::Shutdown();
    return journal;
}
} // namespace VisJournalTests

TEST(VisJournal, OneScriptGivesOneJournalOnOneAndEightWorkers)
{
    const std::string one = VisJournalTests::RunScript(1);
    EXPECT_EQ(one, VisJournalTests::RunScript(8));
    // Part 0 has tag 0 and opacity 0.25 * 0 = 0. Its second vis asks for 1 + 1 = 2 instances.
    const std::string firstPart =
        "{\"system\":\"FOWMeshVisSystem\",\"vis\":0,\"kind\":\"AddInstances\",\"source\":\"Script.cpp:10\",\"values\":[1]}\n"
        "{\"system\":\"FOWMeshVisSystem\",\"vis\":0,\"kind\":\"SetOpacity\",\"source\":\"Script.cpp:20\",\"values\":[0]}\n"
        "{\"system\":\"FOWMeshVisSystem\",\"vis\":0,\"kind\":\"SetOpacityByTag\",\"source\":\"Script.cpp:30\",\"values\":[0,0.5]}\n"
        "{\"system\":\"FOWMeshVisSystem\",\"vis\":1,\"kind\":\"AddInstances\",\"source\":\"Script.cpp:10\",\"values\":[2]}\n";
    EXPECT_EQ(one.substr(0, firstPart.size()), firstPart);
    // Searched for instead of compared in place, because deletes come after the messages of all
    // four parts.
    EXPECT_NE(one.find("\"vis\":1,\"kind\":\"Delete\",\"source\":\"Script.cpp:40\""), std::string::npos);
}

// Each blocker added or removed is read once, after the update that took the change.
TEST(VisJournal, BlockerChangesAreReadOnceEach)
{
    BlockerDatabase blockers;
    blockers.Init({{0, 0, 100, 100}, 10});
    const ZhqVector2 points[3] = {{10, 10}, {20, 10}, {10, 30}};
    const uint16_t indices[3] = {0, 1, 2};
    Blocker* blocker = blockers.AddTriangleBlocker(points, 3, indices, 1, 4, nullptr);
    ASSERT_NE(blocker, nullptr);
    blockers.Update();
    VisJournal::Journal reader;
    reader.DrainBlockers(blockers);
    // The journal remembers how many changes it has read, so this second drain adds nothing.
    reader.DrainBlockers(blockers);
    blockers.DisableBlocker(blocker);
    blockers.Update();
    reader.DrainBlockers(blockers);
    // Adding and disabling give equal records: kinds 4, then the box around the three points,
    // 10,10 to 20,30. The source is ":0" because blocker changes carry no file or line.
    EXPECT_EQ(
        reader.ToJsonLines(),
        "{\"system\":\"BlockerDatabase\",\"vis\":0,\"kind\":\"BlockerChange\",\"source\":\":0\",\"values\":[4,10,10,20,30]}\n"
        "{\"system\":\"BlockerDatabase\",\"vis\":0,\"kind\":\"BlockerChange\",\"source\":\":0\",\"values\":[4,10,10,20,30]}\n");
    blockers.Shutdown();
}

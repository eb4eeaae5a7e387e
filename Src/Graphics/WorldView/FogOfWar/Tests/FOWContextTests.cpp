/*
 * Drives a fog context against a started renderer and checks what it records rather than what it
 * draws. A fixture supplies the look, the grid and the visibility map; each test then takes a
 * context through Load, Create, Update and Render and reads back its mask and decoration streams.
 * Two helpers turn a stream into names or full text, so that two renders can be compared after the
 * first one's streams have been recorded over. The tests cover handles given back after a failed
 * load, the order of passes, rebuilding, and rendering from a worker thread.
 */
#include "Graphics/WorldView/FogOfWar/FOWContext.h"

#include "App/Engine/TerrainFeaturelineDatabase.h"
#include "Graphics/ArtDefs/AssetLibraryRegistry.h"
#include "Graphics/CommandStream.h"
#include "Graphics/CommandStreamNode.h"
#include "Graphics/Renderer.h"
#include "Graphics/Common/Tests/StartedRenderer.h"
#include "Graphics/Scene/WorldGrid.h"
#include "Platform/Jobs/Job.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/TextHash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

namespace
{
// A null stream gives an empty list, the same as a stream without sets, so the check that nothing
// was drawn accepts either. A set without a name shows as "?".
std::vector<std::string> SetNames(const Graphics::CommandStream* stream)
{
    std::vector<std::string> names;
    for (uint32_t i = 0; stream && i < stream->GetSetCount(); ++i)
        names.push_back(stream->GetSets()[i].name ? stream->GetSets()[i].name : "?");
    return names;
}

// What a stream recorded, as text: each set's name, kind and bindings, and for each draw its
// shader set, instance range and constant bytes (a frame's draw states are made anew).
std::string StreamRecord(const Graphics::CommandStream* stream)
{
    std::string out;
    for (uint32_t i = 0; stream && i < stream->GetSetCount(); ++i)
    {
        const Graphics::CommandSet& set = stream->GetSets()[i];
        out += std::string(set.name ? set.name : "?") + " kind " + std::to_string(uint32_t(set.Kind())) + " bind";
        for (uint32_t b = 0; b < set.bindingCount; ++b)
            out += " " + std::to_string(set.bindingSlots[b]) + "=" + std::to_string(set.bindingHandles[b]);
        out += "\n";
        // Only surface sets have their draw ranges read; the other kinds end with their bindings.
        if (set.Kind() != Graphics::CommandKind::SurfaceSet)
            continue;
        for (uint32_t r = set.surface.firstRange; r < set.surface.endRange; ++r)
        {
            const Graphics::DrawRange& range = stream->GetRanges()[r];
            const Graphics::CommandStreamNode* node = Graphics::Renderer::GetCommandStreamNode(range.node);
            const bool all = range.firstDraw == Graphics::kAllNodeDraws;
            const uint32_t first = all ? 0 : range.firstDraw;
            // A range is cut to the draws its node holds: starting at 2 with a count of 5 on a
            // node of 4 draws, it lists draws 2 and 3. A node that is not found gives an end of 0
            // and so no draws.
            const uint32_t end =
                node ? (all ? node->GetDrawCount() : std::min(node->GetDrawCount(), first + range.drawCount)) : 0;
            for (uint32_t d = first; d < end; ++d)
            {
                const Graphics::DrawRecord& draw = node->GetDraws()[d];
                out += "  draw " + std::to_string(draw.shaderSet) + " " + std::to_string(draw.startInstance) + "+" +
                       std::to_string(draw.instanceCount) + " bytes";
                for (uint16_t k = 0; draw.constants && k < draw.constantSize; ++k)
                    out += " " + std::to_string(draw.constants[k]);
                out += "\n";
            }
        }
    }
    return out;
}

// One fog render as a job, noting the worker that ran it.
class FogRenderJob final : public Platform::Job
{
public:
    // The view is copied, so Execute can change its worker index without touching the caller's
    // record. The fog is only referenced and must outlive the job.
    FogRenderJob(FOWContext& fog, const WorldViewFogRenderRecord& view) : m_rFog(fog), m_View(view) {}
    void Execute(int32_t workerIndex) override
    {
        m_View.worker = Platform::JobManager::GetWorkerIndex();
        ranOn = workerIndex;
        m_rFog.Render(m_View);
        // Set last: a thread that sees this atomic flag as true also sees ranOn and everything the
        // render wrote.
        done = true;
    }
    std::atomic<bool> done{false};
    // Stays -1 until the job runs. It is a plain integer, so read it only once done is true or the
    // job has been waited for.
    int32_t ranOn = -1;

private:
    FOWContext& m_rFog;
    WorldViewFogRenderRecord m_View;
};

// Common ground for the tests: a loaded look and a map of 12 x 8 plots. The base class is set up
// first and torn down last, so the look is loaded and shut down while the renderer is running.
class FOWContextTest : public WorldViewRendererTest
{
protected:
    void SetUp() override
    {
        WorldViewRendererTest::SetUp();
        ASSERT_TRUE(FOWSystem_Load(m_Look));
        WorldGrid::Init(m_Grid, {12, 8}, true, 64);
        m_Map.Init(m_Grid);
        // The remainder by 12 is the column, so columns 0 to 3 are deep water in every row, and
        // each plot starts at visibility 1.
        for (int32_t i = 0; i < 12 * 8; ++i)
            m_Map.GetStates()[i] = static_cast<uint8_t>((i % 12 < 4 ? PlotVisibilityMap::kDeepWater : 0) | 1);
    }
    void TearDown() override
    {
        FOWSystem_Shutdown(m_Look);
        WorldViewRendererTest::TearDown();
    }
    // One decoration, a compass rose, and the lines between roses.
    void AddCompassRoses()
    {
        m_Look.fullFogDecorations.resize(1);
        FOWSpriteEntry& rose = m_Look.fullFogDecorations[0];
        rose.width = rose.height = rose.radius = 20.0f;
        rose.weight = 0.05f;
        rose.textureNameHash = Platform::HashString("FOW_Deco_Compass");
        m_Look.compassLineSeparation = 90.0f;
        m_Look.compassLineWidth = 4.0f;
    }
    // The record points at the fixture's own map and grid, which outlive any context made inside a
    // test. Its wrap flag agrees with the one the grid was built with.
    WorldViewFogCreateRecord Record()
    {
        WorldViewFogCreateRecord r;
        r.map = &m_Map;
        r.grid = &m_Grid;
        r.wraps = true;
        r.hexWidth = 64.0f;
        r.fogMask = 2;
        r.terrainHeightMask = 3;
        return r;
    }
    FOWSystem m_Look;
    WorldGrid m_Grid;
    PlotVisibilityMap m_Map;
};
} // namespace

TEST_F(FOWContextTest, LoadFailingHalfwayReleasesWhatItMade)
{
    // Counted after SetUp, so the look's own handles are part of the baseline and only those of
    // the context can shift it.
    const uint32_t before = Graphics::Renderer::GetLiveHandleCount();
    // Step 5, the sprite vertices, is not needed to load: without it no sprite is drawn.
    for (int32_t step : {1, 2, 3, 4, 6, 7})
    {
        FOWContext fog(m_Look);
        fog.FailLoadAtStepForTests(step);
        EXPECT_FALSE(fog.Load()) << step;
        EXPECT_FALSE(fog.IsLoaded()) << step;
        EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), before) << step;
    }
    // An ordinary load must still succeed after the forced failures, and Release must bring the
    // count back to the same baseline.
    FOWContext fog(m_Look);
    EXPECT_TRUE(fog.Load());
    fog.Release();
    EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), before);
}

TEST_F(FOWContextTest, AFrameRecordsTheFogPassesInOrder)
{
    AddCompassRoses();
    m_Map.SetAll(0);

    // The look's resources and its library for the art's fog-of-war entries.
    EXPECT_NE(m_Look.hexSplineLUT, 0);
    EXPECT_NE(m_Look.noise, 0);
    EXPECT_NE(m_Look.lineResourceSet, 0);
    EXPECT_EQ(AssetLibraryRegistry::Get().FindLibrary("FOWSprite"), &m_Look.library);
    EXPECT_EQ(AssetLibraryRegistry::Get().FindLibrary("FOWTexture"), &m_Look.library);

    Engine::TerrainFeaturelineDatabase lines;
    ASSERT_TRUE(lines.Initialize(1024));
    lines.BeginLine(1, 0);
    for (int i = 0; i < 10; ++i)
    {
        const float point[2] = {40.0f * static_cast<float>(i), 100.0f};
        lines.AddPoint(point, 2);
    }
    // Declared before the context, so it is destroyed after it; the record passes only its
    // address, and the rebuild further down still expects the coast.
    const Engine::SplineSet coast(&lines);
    WorldViewFogCreateRecord record = Record();
    record.coastSplines = &coast;

    FOWContext fog(m_Look);
    ASSERT_TRUE(fog.Load());
    ASSERT_TRUE(fog.Create(record));
    // Ten points keep six: five segments of two triangles, four joins of two.
    EXPECT_EQ(fog.GetCoastMesh().segmentTriangles, 10u);
    EXPECT_EQ(fog.GetCoastMesh().joinTriangles, 8u);
    EXPECT_EQ(fog.GetSpriteSeed(), m_Map.GetWaterHash());
    // The lines run between roses, so without any placed the next check would say nothing useful.
    ASSERT_FALSE(fog.GetSprites().GetCompassPositions().empty());
    EXPECT_GT(fog.GetCompassLines().GetQuadCount(), 0u);

    WorldViewFogFrame frame;
    frame.elapsed = 0.1f;
    // The visible area is the whole grid, so no part of the map is left out of the passes by its
    // position.
    frame.visibleMin[0] = m_Grid.boundsMin.x;
    frame.visibleMin[1] = m_Grid.boundsMin.y;
    frame.visibleMax[0] = m_Grid.boundsMax.x;
    frame.visibleMax[1] = m_Grid.boundsMax.y;
    fog.Update(frame);
    WorldViewFogRenderRecord view;
    std::copy(frame.visibleMin, frame.visibleMin + 2, view.visibleMin);
    std::copy(frame.visibleMax, frame.visibleMax + 2, view.visibleMax);
    view.wraps = true;
    view.colourTarget = 2;
    view.viewConstants = 0;
    fog.Render(view);
    EXPECT_EQ(SetNames(fog.GetMaskStream()),
              (std::vector<std::string>{"ClearRT", "ClearRT", "FOWMask", "FOWCoastlineMask"}));
    const std::vector<std::string> decorations = SetNames(fog.GetDecorationStream());
    // Fatal on purpose: the three lines below index the vector.
    ASSERT_EQ(decorations.size(), 3u);
    EXPECT_EQ(decorations[0], "FOWCoastlines");
    EXPECT_EQ(decorations[1], "FOWSprites");
    EXPECT_EQ(decorations[2], "FOWCompassLines");
    EXPECT_FALSE(fog.GetLastMask().batches.empty());

    // An art reload places the same sprites again.
    const std::vector<FOWSpriteInstance> placed = fog.GetSprites().GetInstances();
    fog.Rebuild();
    EXPECT_EQ(fog.GetCoastMesh().segmentTriangles, 10u) << "the coast survives an art reload";
    ASSERT_EQ(fog.GetSprites().GetInstances().size(), placed.size());
    // Compares the bytes of each instance up to its sprite pointer, so position and axes must
    // match bit for bit while the address of the entry is not compared.
    for (size_t i = 0; i < placed.size(); ++i)
        EXPECT_EQ(std::memcmp(&placed[i], &fog.GetSprites().GetInstances()[i], offsetof(FOWSpriteInstance, sprite)), 0);

    // The console's switch off: the targets are only cleared.
    fog.SetMaskShown(false);
    fog.Render(view);
    EXPECT_EQ(SetNames(fog.GetMaskStream()), (std::vector<std::string>{"ClearRT", "ClearRT"}));
    EXPECT_TRUE(SetNames(fog.GetDecorationStream()).empty());
    fog.Shutdown();
    fog.Rebuild(); // no map: nothing
    fog.Release();
}

// The fog's render runs on a job of the world view's render: on a worker it records the same
// sets, draws and bytes as on the main thread (the device's maps take no worker index; the
// record carries the worker's).
TEST_F(FOWContextTest, RenderOnAWorkerRecordsWhatTheMainThreadRecords)
{
    AddCompassRoses();
    // Since 12 divides by 3, visibility runs in column stripes of 0, 1, 2, the same in every row.
    // The mask thus has all three states to deal with, over water and land alike.
    for (int32_t i = 0; i < 12 * 8; ++i)
        m_Map.GetStates()[i] = static_cast<uint8_t>((i % 12 < 4 ? PlotVisibilityMap::kDeepWater : 0) | (i % 3));
    FOWContext fog(m_Look);
    ASSERT_TRUE(fog.Load());
    ASSERT_TRUE(fog.Create(Record()));
    WorldViewFogFrame frame;
    frame.elapsed = 0.1f;
    // Copies two floats starting at x, which relies on y following it in memory.
    std::copy(&m_Grid.boundsMin.x, &m_Grid.boundsMin.x + 2, frame.visibleMin);
    std::copy(&m_Grid.boundsMax.x, &m_Grid.boundsMax.x + 2, frame.visibleMax);
    fog.Update(frame);
    WorldViewFogRenderRecord view;
    std::copy(frame.visibleMin, frame.visibleMin + 2, view.visibleMin);
    std::copy(frame.visibleMax, frame.visibleMax + 2, view.visibleMax);
    view.wraps = true;
    view.colourTarget = 2;

    view.worker = 0;
    fog.Render(view);
    // Kept as text, and the weights below as a copy, because the worker's render records into the
    // same context.
    const std::string mask = StreamRecord(fog.GetMaskStream());
    const std::string decorations = StreamRecord(fog.GetDecorationStream());
    const std::vector<float> weights = fog.GetLastMask().weights;
    // Guards the comparison: two empty records would also be equal.
    ASSERT_NE(mask.find("FOWMask"), std::string::npos);
    ASSERT_NE(mask.find("draw"), std::string::npos);

    Platform::JobManager::Init(2);
    FogRenderJob job(fog, view);
    Platform::JobSet set;
    // From here until the job is done the main thread must leave the context alone, as the worker
    // is rendering into it.
    Platform::JobManager::AddJob(&job, &set, {"FOW Render", 0});
    // A worker takes it: the main thread waits without running it.
    for (int i = 0; i < 5000 && !job.done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Platform::JobManager::Wait(&set);
    Platform::JobManager::DestroyJobSet(&set);
    Platform::JobManager::Shutdown();
    // Checked only after the job manager is shut down, since a fatal failure leaves the test at
    // once and would skip that.
    ASSERT_TRUE(job.done);
    EXPECT_GT(job.ranOn, 0) << "a worker ran it";
    // Compared whole; a difference names where it starts (the records are long).
    const auto same = [](const std::string& a, const std::string& b) {
        // The four-iterator form stops at the end of the shorter text. If a is only the beginning
        // of b, the position equals a's length but the sizes differ, and that is reported as a
        // difference. The excerpt starts up to 40 bytes earlier: a difference at byte 100 shows a
        // from byte 60, 120 bytes long.
        const size_t at = std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
        return at == a.size() && a.size() == b.size()
                   ? std::string("same")
                   : "differs from byte " + std::to_string(at) + ": " + a.substr(at > 40 ? at - 40 : 0, 120);
    };
    EXPECT_EQ(same(StreamRecord(fog.GetMaskStream()), mask), "same");
    EXPECT_EQ(same(StreamRecord(fog.GetDecorationStream()), decorations), "same");
    // The weights must be equal exactly, with no tolerance, since both renders start from the same
    // updated state.
    EXPECT_TRUE(fog.GetLastMask().weights == weights);
    fog.Shutdown();
    fog.Release();
}

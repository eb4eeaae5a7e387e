/*
 * Follows natural wonders from registration to what is drawn. Plots and a piece hash become a
 * record, a visibility change on a plot queues that record, and Update advances its fades and
 * places its models, fog-of-war meshes and ground decals. The tests of records and fades run
 * without services or art, while the placing tests connect real vis systems and must apply their
 * pending changes after Update before looking at a vis. Visibility is passed as a number: 1 is
 * revealed, 2 is in sight, and 0 is the state after a reset.
 */
#include "ArtFixtures.h"

#include "App/Engine/TerrainHeightSampler.h"
#include "Graphics/Common/Tests/StartedRenderer.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/Scene/StateSort.h"
#include "Graphics/Tests/RecordedFrame.h"
#include "Platform/Jobs/JobManager.h"
#include "BLP/Loader/PackageEntryRef.h"
#include "BLP/Package/Hash.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Graphics/WorldView/Terrain/FadeValue.h"
#include "Graphics/WorldView/Terrain/NaturalWonderContext.h"
#include "Graphics/WorldView/Terrain/TerrainMaterialSet.h"
#include "Graphics/WorldView/FogOfWar/FOWMeshVisSystem.h"
#include "ModelKit/ModelKit.h"
#include "Platform/TextHash.h"
#include "Terrain/TerrainDecalChainStore.h"
#include "ZhqModelFramework/TerrainAssetModels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace NaturalWonderContextTests
{
using WorldView::FadeValue;
using WorldView::NaturalWonderContext;

// The values are arbitrary. A hash is known to the context when the model list holds it, which is
// why the tests can use 0xBAD as an unknown one.
constexpr uint32_t kFalls = 0xF00Du;
constexpr uint32_t kSpring = 0x5EEDu;

// Packs the column into the low 32 bits and the row into the high 32. Key(3, 4) is
// 0x0000000400000003. Going through uint32_t keeps a negative column from spreading its sign into
// the row: Key(-1, 3) is 0x00000003FFFFFFFF.
uint64_t Key(int64_t x, int64_t y)
{
    return static_cast<uint32_t>(x) | (static_cast<uint64_t>(static_cast<uint32_t>(y)) << 32);
}

struct WonderFixture
{
    explicit WonderFixture(int32_t width = 20, int32_t height = 12, bool wrap = true)
    {
        WorldView::WorldInfo info;
        info.mapWidth = width;
        info.mapHeight = height;
        info.wrapX = wrap;
        wonders.Setup(info, nullptr);
        // The two entries have no asset and no attachments, so wonders can be recorded and faded
        // but have nothing to place.
        wonders.SetModelList({{nullptr, kFalls, 0, 0}, {nullptr, kSpring, 0, 0}});
    }
    ~WonderFixture() { wonders.Shutdown(); }
    // Frames until the wonder is off the active list (at most 100).
    int Settle(float dt)
    {
        // The cap turns a fade that never ends into a wrong frame count instead of a hang.
        int frames = 0;
        while (wonders.GetActiveCount() > 0 && frames < 100)
        {
            wonders.Update(dt);
            ++frames;
        }
        return frames;
    }
    NaturalWonderContext wonders;
};
} // namespace NaturalWonderContextTests

using namespace NaturalWonderContextTests;

TEST(FadeValue, HoldsThroughTheDelayThenRunsLinearly)
{
    struct Case
    {
        const char* name;
        float delay, duration;
        std::vector<float> steps;
        float value;
        bool finished;
        float from = 0.2f, to = 1.0f;
    };
    // Time is counted from Start, delay included. For "half-way", 0.5 + 1.5 = 2 s less the 1 s
    // delay is half of the 2 s duration, so 0.2 + 0.8 * 0.5 = 0.6. The cases where from equals to
    // can tell the end by the finished flag alone, and a step that is not a number must end the
    // fade at its target rather than leave a broken value.
    const Case cases[] = {{"before the delay", 1.0f, 2.0f, {0.5f}, 0.2f, false},
                          {"half-way", 1.0f, 2.0f, {0.5f, 1.5f}, 0.6f, false},
                          {"past the end", 1.0f, 2.0f, {2.0f, 2.0f}, 1.0f, true},
                          {"no delay, no length", 0.0f, 0.0f, {0.0f}, 1.0f, true},
                          {"zero length after a delay", 1.0f, 0.0f, {1.0f}, 1.0f, true},
                          {"a step that is not a number", 1.0f, 2.0f, {std::nanf("")}, 1.0f, true},
                          {"falling, a quarter of the way", 0.0f, 2.0f, {0.5f}, 0.75f, false, 1.0f, 0.0f},
                          {"from equals to, just before the end", 1.0f, 2.0f, {2.9f}, 0.5f, false, 0.5f, 0.5f},
                          {"from equals to, at the end", 1.0f, 2.0f, {2.9f, 0.1f}, 0.5f, true, 0.5f, 0.5f},
                          {"rising, 0.5 s in all", 1.0f, 2.0f, {0.5f}, 0.0f, false, 0.0f, 1.0f},
                          {"rising, 2 s in all", 1.0f, 2.0f, {0.5f, 1.5f}, 0.5f, false, 0.0f, 1.0f},
                          {"rising, exactly 3 s in all", 1.0f, 2.0f, {0.5f, 1.5f, 1.0f}, 1.0f, true, 0.0f, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FadeValue fade;
        EXPECT_TRUE(fade.Start(c.delay, c.duration, c.from, c.to, true));
        // Start already writes a value: the target when there is neither delay nor length, the
        // starting value otherwise. A zero length behind a delay therefore still begins at from.
        EXPECT_FLOAT_EQ(fade.value, c.delay == 0.0f && c.duration == 0.0f ? c.to : c.from);
        for (float dt : c.steps)
            fade.Advance(dt);
        EXPECT_FLOAT_EQ(fade.value, c.value);
        EXPECT_EQ(fade.finished != 0, c.finished);
        EXPECT_EQ(fade.active, 1) << "only the owner clears it";
    }
    FadeValue idle;
    EXPECT_FALSE(idle.Start(0.0f, 1.0f, 0.0f, 1.0f, false)) << "Start gives its flag back";
    EXPECT_EQ(idle.active, 0);
}

TEST(NaturalWonderRecords, AddsOnlyNewKnownWondersOnTheMap)
{
    WonderFixture f;
    const uint64_t falls[] = {Key(3, 4), Key(4, 4), Key(3, 5)};
    // Through the landmark extra-data registry's names.
    f.wonders.RegisterMultiPlotStructure(falls, 3, 2, kFalls);
    ASSERT_EQ(f.wonders.GetRecordCount(), 1u);
    // The lookup works from any plot of the footprint, not just the first, and gives the same
    // record.
    const NaturalWonderContext::Record* record = f.wonders.GetWonderAt(4, 4);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(f.wonders.GetWonderAt(3, 5), record);
    // Records keep axial coordinates taken from the first plot: q = x - (y >> 1), here 3 - (4 >>
    // 1) = 1, and r = y.
    EXPECT_EQ(record->q, 3 - 2);
    EXPECT_EQ(record->r, 4);
    EXPECT_EQ(record->rotation, 2);
    EXPECT_EQ(record->plotCount, 3);
    EXPECT_NE(f.wonders.GetFlags() & NaturalWonderContext::kActive, 0);
    EXPECT_EQ(f.wonders.GetWonderAt(3, 4, true), nullptr) << "the river sources have their own grid";

    struct Case
    {
        const char* name;
        std::vector<uint64_t> plots;
        uint32_t hash;
        bool river;
    };
    // Apart from the cases about an unknown hash, the hash is known, so the plot is what gets
    // refused. A repeated first plot is enough for a refusal even when the second plot is new.
    // River sources at columns -1 and 20 are refused although this map wraps, unlike wonders,
    // whose columns are wrapped.
    const Case refused[] = {{"the same first plot again", {Key(3, 4), Key(9, 9)}, kFalls, false},
                            {"an unknown piece", {Key(8, 8)}, 0xBADu, false},
                            {"no plots", {}, kFalls, false},
                            {"a row below the map", {Key(2, 12)}, kFalls, false},
                            {"a river source left of the map", {Key(-1, 3)}, kSpring, true},
                            {"a river source right of the map", {Key(20, 3)}, kSpring, true},
                            {"a river source below the map", {Key(3, 12)}, kSpring, true},
                            {"an unknown river source", {Key(3, 3)}, 0xBADu, true}};
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.name);
        if (c.river)
            f.wonders.AddRiverSource(c.plots[0], 0, c.hash);
        else
            f.wonders.AddNaturalWonder(c.plots.data(), static_cast<uint32_t>(c.plots.size()), 0, c.hash);
        EXPECT_EQ(f.wonders.GetRecordCount(), 1u);
    }
    // Plot (3, 4) already carries a wonder, and the spring is still accepted, because duplicates
    // are looked for within its own grid.
    f.wonders.RegisterSinglePlotStructure(Key(3, 4), 5, kSpring);
    const NaturalWonderContext::LMExtraDataRecord* spring = f.wonders.GetWonderAt(3, 4, true);
    ASSERT_NE(spring, nullptr);
    EXPECT_NE(spring->flags & NaturalWonderContext::kRiverSource, 0);
    EXPECT_EQ(spring->plotCount, 1);
}

TEST(NaturalWonderRecords, SeamWondersWrapAndRecordsComeInBlocksOf15)
{
    WonderFixture f;
    // A footprint across the seam, keyed from the far side, with more plots than a record keeps.
    const uint64_t seam[] = {Key(21, 6), Key(19, 6), Key(20, 6), Key(21, 7), Key(19, 7),
                             Key(20, 7), Key(22, 6), Key(22, 7), Key(18, 6)};
    f.wonders.AddNaturalWonder(seam, 9, 0, kFalls);
    const NaturalWonderContext::Record* record = f.wonders.GetWonderAt(1, 6);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->plotCount, NaturalWonderContext::kMaxPlots);
    // Column 21 on a map 20 wide is stored as 21 - 20 = 1, and q is worked out from the wrapped
    // column: 1 - (6 >> 1) = -2.
    EXPECT_EQ(record->plots[0].x, 1);
    EXPECT_EQ(record->q, 1 - 3);
    // Column -1 wraps to 19, the second plot of the footprint.
    EXPECT_EQ(f.wonders.GetWonderAt(-1, 6), record) << "a column left of the seam wraps";
    EXPECT_EQ(f.wonders.GetWonderAt(18, 6), nullptr) << "the eighth plot is not kept";

    // Fifteen more wonders on free plots of row 0 bring the total to 16, one more than a block
    // holds, so a second block must appear.
    for (int32_t i = 1; i <= 15; ++i)
    {
        const uint64_t plot = Key(i, 0);
        f.wonders.AddNaturalWonder(&plot, 1, 0, kFalls);
    }
    EXPECT_EQ(f.wonders.GetRecordCount(), 16u);
    EXPECT_EQ(f.wonders.GetBlockCount(), 2u);

    // Without a wrap, a column off the map is refused.
    WonderFixture flat(20, 12, false);
    // Column 21 of the first plot lies off the map here. The wonder is refused as a whole,
    // although plots such as (19, 6) are on it.
    flat.wonders.AddNaturalWonder(seam, 9, 0, kFalls);
    EXPECT_EQ(flat.wonders.GetRecordCount(), 0u);
}

TEST(NaturalWonderFades, VisiblePlotsFadeModelsInAndTheMeshOut)
{
    WonderFixture f;
    const uint64_t falls[] = {Key(3, 4), Key(4, 4)};
    f.wonders.AddNaturalWonder(falls, 2, 0, kFalls);
    // Adding a wonder raises the active flag. An update that finds nothing queued must drop it
    // again.
    f.wonders.Update(0.1f);
    EXPECT_EQ(f.wonders.GetFlags() & NaturalWonderContext::kActive, 0) << "nothing queued: nothing to do";
    const NaturalWonderContext::Record& w = *f.wonders.GetWonderAt(3, 4);

    // Revealed first: the models stay out, the mesh fades in.
    f.wonders.OnPlotVisibilityChanged(Key(4, 4), 1, 1.0f, 0.0f);
    EXPECT_EQ(f.wonders.GetActiveCount(), 1u);
    // A fade of 1 s in steps of 0.25 s takes four updates, and the wonder leaves the active list
    // in the update that finishes it.
    EXPECT_EQ(f.Settle(0.25f), 4);
    EXPECT_FLOAT_EQ(w.meshFade.value, 1.0f);
    EXPECT_FLOAT_EQ(w.modelFade.value, 0.0f);
    EXPECT_EQ(w.plots[1].current, 1);
    EXPECT_EQ(w.plots[0].current, 0) << "only the plot that changed";
    EXPECT_EQ(w.flags & NaturalWonderContext::kQueued, 0);

    // Then visible, with a delay: the models fade in after it, the mesh out from where it was.
    f.wonders.OnPlotVisibilityChanged(Key(3, 4), 2, 1.0f, 0.5f);
    f.wonders.OnPlotVisibilityChanged(Key(3, 4), 2, 1.0f, 0.5f); // no change: nothing restarts
    // The queue holds a wonder once, however many changes arrive for its plots.
    EXPECT_EQ(f.wonders.GetActiveCount(), 1u);
    // 0.25 s is still inside the 0.5 s delay, so neither fade has moved.
    f.wonders.Update(0.25f);
    EXPECT_FLOAT_EQ(w.modelFade.value, 0.0f);
    EXPECT_FLOAT_EQ(w.meshFade.value, 1.0f);
    // One second in all, less the 0.5 s delay, is half of the 1 s duration. The model and the mesh
    // cross at 0.5, and another 0.5 s ends both.
    f.wonders.Update(0.75f);
    EXPECT_FLOAT_EQ(w.modelFade.value, 0.5f);
    EXPECT_FLOAT_EQ(w.meshFade.value, 0.5f);
    EXPECT_EQ(f.Settle(0.5f), 1);
    EXPECT_FLOAT_EQ(w.modelFade.value, 1.0f);
    EXPECT_FLOAT_EQ(w.meshFade.value, 0.0f);
    EXPECT_EQ(f.wonders.GetFlags() & NaturalWonderContext::kActive, 0);

    // A plot without a wonder changes nothing.
    f.wonders.OnPlotVisibilityChanged(Key(10, 10), 2, 1.0f, 0.0f);
    EXPECT_EQ(f.wonders.GetActiveCount(), 0u);
}

TEST(NaturalWonderFades, ALocalPlayerChangeResetsEveryWonder)
{
    WonderFixture f;
    const uint64_t falls = Key(3, 4), other = Key(8, 8);
    f.wonders.AddNaturalWonder(&falls, 1, 0, kFalls);
    f.wonders.AddNaturalWonder(&other, 1, 0, kFalls);
    f.wonders.AddRiverSource(Key(12, 2), 0, kSpring);
    // With no duration and no delay the fade is complete after one update, so the reset below has
    // something to undo.
    f.wonders.OnPlotVisibilityChanged(falls, 2, 0.0f, 0.0f);
    f.Settle(0.1f);
    ASSERT_FLOAT_EQ(f.wonders.GetWonderAt(3, 4)->modelFade.value, 1.0f);

    f.wonders.OnLocalPlayerChanged(0);
    // The reset queues the wonders that never saw a change as well, and the river source from its
    // separate grid.
    EXPECT_EQ(f.wonders.GetActiveCount(), 3u);
    for (const auto& [x, y, river] : {std::tuple{3, 4, false}, std::tuple{8, 8, false}, std::tuple{12, 2, true}})
    {
        const NaturalWonderContext::Record& w = *f.wonders.GetWonderAt(x, y, river);
        EXPECT_FLOAT_EQ(w.modelFade.value, 0.0f);
        // The reset puts the fade straight back to 0 instead of fading out: the value is 0 and the
        // fade is not running. The plot's target drops at once, while its current state follows in
        // the next update.
        EXPECT_EQ(w.modelFade.active, 0);
        EXPECT_EQ(w.plots[0].target, 0);
    }
    EXPECT_EQ(f.Settle(0.1f), 1);
    EXPECT_EQ(f.wonders.GetWonderAt(3, 4)->plots[0].current, 0);
    // The next player's events reveal it again.
    f.wonders.OnPlotVisibilityChanged(falls, 2, 0.0f, 0.0f);
    EXPECT_EQ(f.wonders.GetActiveCount(), 1u);
}

TEST(NaturalWonderFades, AnArtReloadRelinksAndShowsEveryWonderAfresh)
{
    // Art whose material set has no wonder pieces any more.
    TerrainMaterialSet reloaded;
    WorldView::WorldInfo info;
    info.mapWidth = 20;
    info.mapHeight = 12;
    NaturalWonderContext wonders;
    // The model list is set by hand after Setup, so the wonder starts out linked to entry 0. The
    // reload rebuilds the list from this empty material set, which is how the link gets lost.
    wonders.Setup(info, &reloaded);
    wonders.SetModelList({{nullptr, kFalls, 0, 0}});
    const uint64_t falls = Key(3, 4);
    wonders.AddNaturalWonder(&falls, 1, 0, kFalls);
    wonders.OnPlotVisibilityChanged(falls, 2, 0.0f, 0.0f);
    wonders.Update(0.1f);
    const NaturalWonderContext::Record& w = *wonders.GetWonderAt(3, 4);
    ASSERT_FLOAT_EQ(w.modelFade.value, 1.0f);
    ASSERT_EQ(w.model, 0);

    // The listener runs on a worker: the context takes the change at its next update.
    WorldView::NaturalWonderArtListener listener(wonders);
    // The notice by itself must not touch any record, since the thread that updates the context
    // may be using them. The model index is therefore still 0 right after it.
    listener.OnArtDefsChanged(3);
    EXPECT_EQ(w.model, 0);
    wonders.Update(0.1f);
    EXPECT_EQ(w.model, -1) << "no entry has its name any more";
    EXPECT_FLOAT_EQ(w.modelFade.value, 0.0f) << "the fades start again at rest";
    EXPECT_EQ(wonders.GetActiveCount(), 0u);
    wonders.Shutdown();
}

TEST(NaturalWonderHostileInput, ManyPlacementsAndOddKeys)
{
    WonderFixture f(300, 250, true);
    // 70,000 placements fit the 75,000 plots, so each gets a plot of its own, and the count goes
    // past what 16 bits can hold. The loop index also serves as the rotation, which takes that
    // value far beyond the six steps of a hex.
    for (int32_t i = 0; i < 70000; ++i)
    {
        const uint64_t plot = Key(i % 300, i / 300);
        f.wonders.AddNaturalWonder(&plot, 1, static_cast<uint32_t>(i), kFalls);
    }
    EXPECT_EQ(f.wonders.GetRecordCount(), 70000u);
    EXPECT_EQ(f.wonders.GetBlockCount(), (70000u + 14u) / 15u);
    // For the wrapping key, 2147483647 modulo 300 is 247, and plot (247, 0) was filled by the
    // loop, so the wonder is a duplicate. As a river source the same key is refused, because those
    // columns do not wrap. The other keys have a row off the map.
    for (uint64_t key : {Key(-1, -1), Key(0x7FFFFFFF, 0), Key(0, 0x7FFFFFFF), ~uint64_t{0}})
    {
        f.wonders.AddRiverSource(key, 0, kSpring);
        f.wonders.AddNaturalWonder(&key, 1, 0, kSpring);
        f.wonders.OnPlotVisibilityChanged(key, 2, 1.0f, 0.0f);
    }
    EXPECT_EQ(f.wonders.GetRecordCount(), 70000u) << "(2^31 - 1, 0) wraps onto a plot that has a wonder";
    f.wonders.OnLocalPlayerChanged(0);
    f.wonders.Update(0.1f);
    EXPECT_EQ(f.wonders.GetActiveCount(), 0u);
    // The fixture's destructor calls Shutdown again, so a second call on an emptied context has to
    // work.
    f.wonders.Shutdown();
    EXPECT_EQ(f.wonders.GetRecordCount(), 0u);
    EXPECT_EQ(f.wonders.GetWonderAt(0, 0), nullptr);
}

namespace NaturalWonderContextTests
{
using Attachment = NaturalWonderContext::Attachment;

// Builds a transform that only moves: the orientation is the identity quaternion and the scale is
// the identity matrix. Both must be set, because the value-initialised transform is all zeros and
// would collapse whatever it is applied to.
ModelKit::Transform Placed(float x, float y, float z)
{
    ModelKit::Transform t{};
    t.Position[0] = x;
    t.Position[1] = y;
    t.Position[2] = z;
    t.Orientation[3] = 1.0f;
    for (int i = 0; i < 3; ++i)
        t.ScaleShear[i][i] = 1.0f;
    return t;
}

// Elements 12 to 14 hold the translation. The rest of the matrix and the model entry keep the
// defaults of Attachment.
Attachment At(float x, float y, float z, uint32_t flags = 0, uint32_t index = 0)
{
    Attachment a;
    a.transform[12] = x;
    a.transform[13] = y;
    a.transform[14] = z;
    a.flags = flags;
    a.index = index;
    return a;
}

// A terrain asset of two instances: the first stands at (100, 200, 0) and its one model has a
// two-bone skeleton (the root 10 along x, its child 5 further along y) with the points "Tree"
// (the child's, 1, 2, 3 off it) and "Bush" (on a bone the skeleton lacks); the second has no
// transform record.
struct WonderAsset
{
    // The members point at one another: the model at the skeleton and points, the instances at the
    // placement and the model. An object of this type must therefore stay where it was built and
    // not be copied.
    ModelKit::Bone bones[2] = {};
    ModelKit::Skeleton skeleton{};
    ModelFramework::TerrainAttachmentPoint points[2];
    ModelFramework::TerrainAssetModel model;
    ModelKit::Transform placement = Placed(100.0f, 200.0f, 0.0f);
    ModelFramework::TerrainModelInstance instances[2];
    float matrices[1][16] = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}};
    std::vector<ModelFramework::TerrainPlacement> placements;
    ModelFramework::TerrainAssetModels models;
    BLP::PackageEntryRef self, tree, rock, bush;

    WonderAsset()
    {
        bones[0].ParentIndex = -1;
        bones[0].LocalTransform = Placed(10.0f, 0.0f, 0.0f);
        bones[1].ParentIndex = 0;
        bones[1].LocalTransform = Placed(0.0f, 5.0f, 0.0f);
        skeleton.BoneCount = 2;
        skeleton.Bones = bones;
        // A point names its bone and its matrix by index. Bone 7 does not exist in a skeleton of
        // two bones, which is what sends "Bush" to the fallback.
        points[0] = {BLP::HashName("Tree"), 1, 0};
        points[1] = {BLP::HashName("Bush"), 7, 0};
        model = {&skeleton, points, 2};
        instances[0] = {&placement, 1, &model, 1};
        instances[1] = {nullptr, 0, nullptr, 0};
        models.instances = instances;
        models.instanceCount = 2;
        models.matrices = matrices;
        models.matrixCount = 1;
    }
    // The list is moved into the asset first because the models hold just a pointer to it. Placing
    // again replaces the earlier list.
    void Place(std::vector<ModelFramework::TerrainPlacement> list)
    {
        placements = std::move(list);
        models.placements = placements.data();
        models.placementCount = static_cast<uint32_t>(placements.size());
    }
};

std::vector<float> Translation(const Attachment& a)
{
    return {a.transform[12], a.transform[13], a.transform[14]};
}
} // namespace NaturalWonderContextTests

TEST(NaturalWonderModels, AttachmentsComeFromTheInstancesThenThePlacements)
{
    WonderAsset asset;
    asset.Place({{BLP::HashName("Tree"), &asset.tree, true},
                 {BLP::HashName("Rock"), &asset.rock, false},
                 {BLP::HashName("Gone"), nullptr, true},
                 {BLP::HashName("Tree"), &asset.bush, false},
                 {BLP::HashName("Bush"), &asset.bush, false}});
    std::vector<Attachment> attachments;
    NaturalWonderContext::AddAttachments(&asset.self, asset.models, attachments);

    struct Expected
    {
        const char* what;
        const BLP::PackageEntryRef* model;
        uint32_t index;
        uint32_t flags;
        std::vector<float> at;
    };
    // Tree's place adds up along the bones: (10, 0, 0) for the root, (0, 5, 0) for the child and
    // (1, 2, 3) for the matrix give (11, 7, 3), without the instance's own (100, 200, 0). A
    // placement whose point resolves keeps its own terrain flag. One that falls back to the first
    // instance follows the terrain whatever its flag says, as Rock and Bush show with false.
    const Expected expected[] = {
        {"the first instance, at its transform record", &asset.self, 0, 0, {100.0f, 200.0f, 0.0f}},
        {"the second instance, without one", &asset.self, 1, 0, {0.0f, 0.0f, 0.0f}},
        {"Tree: the point's matrix on its bone's rest place",
         &asset.tree,
         0,
         NaturalWonderContext::kFollowTerrain,
         {11.0f, 7.0f, 3.0f}},
        {"Rock: no such point, so the first instance's place on the terrain",
         &asset.rock,
         0,
         NaturalWonderContext::kFollowTerrain,
         {100.0f, 200.0f, 0.0f}},
        {"Tree again, not following the terrain", &asset.bush, 0, 0, {11.0f, 7.0f, 3.0f}},
        {"Bush: its point's bone is not in the skeleton",
         &asset.bush,
         0,
         NaturalWonderContext::kFollowTerrain,
         {100.0f, 200.0f, 0.0f}},
    };
    ASSERT_EQ(attachments.size(), std::size(expected)) << "the placement whose asset was not found is skipped";
    for (size_t i = 0; i < attachments.size(); ++i)
    {
        SCOPED_TRACE(expected[i].what);
        EXPECT_EQ(attachments[i].model, expected[i].model);
        EXPECT_EQ(attachments[i].index, expected[i].index);
        EXPECT_EQ(attachments[i].flags, expected[i].flags);
        EXPECT_EQ(Translation(attachments[i]), expected[i].at);
        EXPECT_EQ(attachments[i].transform[0], 1.0f);
        EXPECT_EQ(attachments[i].transform[15], 1.0f);
    }

    // An asset with neither instances nor placements adds nothing.
    ModelFramework::TerrainAssetModels none;
    // AddAttachments appends to the list it is given, so the earlier entries have to survive this
    // call.
    NaturalWonderContext::AddAttachments(&asset.self, none, attachments);
    EXPECT_EQ(attachments.size(), std::size(expected));
}

TEST(NaturalWonderModels, TheModelListTakesEachAssetsAttachmentsFromTheQuery)
{
    ArtFixtures::Fixture art;
    ArtFixtures::AddDefaultTerrainEntries(art.Blocks());
    ASSERT_TRUE(art.Load(ArtFixtures::DefaultTerrainArt()));
    TerrainMaterialSet materials;
    materials.Configure(art.Set());
    WonderAsset asset;
    asset.Place({{BLP::HashName("Tree"), &asset.tree, true}});
    struct Query
    {
        const BLP::PackageEntryRef* crater;
        const ModelFramework::TerrainAssetModels* models;
        // The query goes through a plain function pointer, so the object arrives as user. An entry
        // it does not know gives null, meaning that asset has no models.
        static const ModelFramework::TerrainAssetModels* Find(void* user, const BLP::PackageEntryRef* entry)
        {
            const auto* self = static_cast<const Query*>(user);
            return entry == self->crater ? self->models : nullptr;
        }
    };
    ASSERT_FALSE(materials.GetWonderPieces().empty());
    // The expected asset is taken from the loaded pieces, because the query compares entries by
    // address.
    Query query{materials.GetWonderPieces()[0].asset, &asset.models};
    ASSERT_NE(query.crater, nullptr);

    std::vector<Attachment> attachments;
    const std::vector<NaturalWonderContext::ModelEntry> list =
        NaturalWonderContext::MakeModelList(materials, &Query::Find, &query, &attachments);
    ASSERT_EQ(list.size(), 1u) << "the one piece with a terrain asset";
    EXPECT_EQ(list[0].asset, query.crater);
    EXPECT_EQ(list[0].nameHash, Platform::HashString("WONDER_CRATER"));
    EXPECT_EQ(list[0].firstAttachment, 0u);
    EXPECT_EQ(list[0].attachmentCount, 3u) << "two instances and the tree";
    ASSERT_EQ(attachments.size(), 3u);
    // The instances come first and name the terrain asset itself; the placed tree follows and
    // names its own entry.
    EXPECT_EQ(attachments[0].model, query.crater);
    EXPECT_EQ(attachments[2].model, &asset.tree);

    // Without a query the entries carry no attachments.
    const std::vector<NaturalWonderContext::ModelEntry> plain = NaturalWonderContext::MakeModelList(materials);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].attachmentCount, 0u);
}

namespace NaturalWonderContextTests
{
// The wonder fixture with the vis systems and a hex layout: plot (x, y) has its centre at
// (100 q + 50 r, 75 r), q = x - (y >> 1), on a 20-column wrapping map 2,000 units wide.
struct PlacingFixture
{
    PlacingFixture()
    {
        const Graphics::ModelVisSystemDesc desc = {{16, 64, 16384, 1, 1, 0, 65536, 64}};
        models.Init(nullptr, nullptr, &desc);
        // The binding points into the same object, so the fixture must not be copied or moved.
        drawn.binding.model = &drawn.model;
        fogMeshes.Load();
        wonders.SetServices(Services());
        WorldView::WorldInfo info;
        info.mapWidth = 20;
        info.mapHeight = 12;
        info.wrapX = true;
        // Row 0 is the step for q, row 1 the step for r. Plot (3, 4) has q = 1 and r = 4, which
        // gives x = 100 + 200 = 300 and y = 4 * 75 = 300.
        info.hexToWorld[0][0] = 100.0f;
        info.hexToWorld[1][0] = 50.0f;
        info.hexToWorld[1][1] = 75.0f;
        info.hexToWorld[3][3] = 1.0f;
        wonders.Setup(info, nullptr);
    }
    ~PlacingFixture()
    {
        // Shutdown comes first so that the context lets go of its vises while the systems still
        // exist. Apply then carries out those removals before the model system is reset.
        wonders.Shutdown();
        Apply();
        models.Reset();
    }
    void UseHeights()
    {
        Engine::TerrainHeightParameters parameters;
        parameters.width = 21;
        parameters.height = 13;
        parameters.maxX = 2000.0f;
        parameters.maxY = 900.0f;
        ASSERT_TRUE(heights.Initialize(parameters, nullptr));
        // A ramp: 1 unit of height per 10 units east.
        for (uint32_t y = 0; y < parameters.height; ++y)
            for (uint32_t x = 0; x < parameters.width; ++x)
                heights.GetGrid().SetSample(x, y, static_cast<float>(x) * 10.0f);
        // The constructor handed over services without heights, as the sampler was not ready then.
        // They have to be set again for the context to see it.
        NaturalWonderContext::Services services = Services();
        services.heights = &heights;
        wonders.SetServices(services);
    }
    void Apply()
    {
        models.UpdateVises();
        fogMeshes.UpdateVises(0);
    }
    const NaturalWonderContext::Record& Add(std::vector<uint64_t> plots, std::vector<Attachment> attachments)
    {
        // The count is read before the list is moved away in the next call. The record is then
        // looked up by its first plot, so that plot must be on the map and still free.
        const uint32_t count = static_cast<uint32_t>(attachments.size());
        wonders.SetModelList({{&asset, kFalls, count, 0}}, std::move(attachments));
        wonders.AddNaturalWonder(plots.data(), static_cast<uint32_t>(plots.size()), 0, kFalls);
        return *wonders.GetWonderAt(KeyX(plots[0]), KeyY(plots[0]));
    }
    // The step through int32_t brings back the sign, so the low half of Key(-1, 3) reads as -1 and
    // not as 4294967295.
    static int64_t KeyX(uint64_t key) { return static_cast<int32_t>(static_cast<uint32_t>(key)); }
    static int64_t KeyY(uint64_t key) { return static_cast<int32_t>(static_cast<uint32_t>(key >> 32)); }
    // The tags of a vis's instances, and the fade value written into each.
    // The tags are the low 16 bits of the instance ids; the value is the instance's opacity.
    static std::vector<std::pair<uint32_t, float>> Tags(const Graphics::VisHandle* vis)
    {
        std::vector<std::pair<uint32_t, float>> out;
        // A vis that cannot be found gives an empty list, so a comparison with expected tags fails
        // instead of crashing.
        if (const Graphics::ModelVis* applied = Graphics::ModelVisSystem::FindVis(vis))
            for (const Graphics::ModelVisInstance& instance : applied->instances)
                out.emplace_back(instance.id & 0xFFFFu, instance.opacity);
        return out;
    }
    // Every attachment draws the fixture's one model.
    static const Graphics::ModelVisDrawDataModel* Drawn(void* user, const BLP::PackageEntryRef*, uint32_t)
    {
        return &static_cast<PlacingFixture*>(user)->drawn;
    }
    NaturalWonderContext::Services Services()
    {
        NaturalWonderContext::Services services;
        services.models = &models;
        services.visModel = &Drawn;
        services.visModelUser = this;
        services.fogMeshes = &fogMeshes;
        services.fogMesh = [](void* user, const BLP::PackageEntryRef*) -> const ::FOWMeshVisSystem::FOWMeshDrawData* {
            return &static_cast<PlacingFixture*>(user)->fogMesh;
        };
        services.fogMeshUser = this;
        // Null until UseHeights has run, so tests that do not call it place everything without
        // terrain height.
        services.heights = heights.IsInitialized() ? &heights : nullptr;
        return services;
    }

    Graphics::ModelVisDrawDataModel drawn;
    Graphics::ModelVisSystem models;
    Graphics::FOWMeshVisSystem fogMeshes;
    ::FOWMeshVisSystem::FOWMeshDrawData fogMesh = MakeFogMesh(); // three runtime batches, no boxes
    static ::FOWMeshVisSystem::FOWMeshDrawData MakeFogMesh()
    {
        ::FOWMeshVisSystem::FOWMeshDrawData mesh;
        mesh.nDrawRecords = 3;
        return mesh;
    }
    Engine::TerrainHeightSampler heights;
    BLP::PackageEntryRef asset;
    // Declared last so that it is destroyed first, before the systems, heights and asset it refers
    // to.
    NaturalWonderContext wonders;
};
} // namespace NaturalWonderContextTests

TEST(NaturalWonderModels, SeenAttachmentsAreModelsAndRevealedOnesFogMeshesFadingAsTheirPlotsChange)
{
    PlacingFixture f;
    // Plots (3, 4) at (300, 300) and (4, 4) at (400, 300); one attachment over each.
    const NaturalWonderContext::Record& w = f.Add({Key(3, 4), Key(4, 4)}, {At(0, 0, 0), At(100, 0, 5)});
    // One plot is merely revealed and the other in sight, both without a fade. The wonder
    // therefore needs both kinds of vis at once, each holding the attachment nearest to its own
    // plot.
    f.wonders.OnPlotVisibilityChanged(Key(3, 4), 1, 0.0f, 0.0f);
    f.wonders.OnPlotVisibilityChanged(Key(4, 4), 2, 0.0f, 0.0f);
    f.wonders.Update(0.1f);
    f.Apply();
    ASSERT_NE(w.modelVis, nullptr);
    ASSERT_NE(w.meshVis, nullptr);
    const Graphics::ModelVis* seen = Graphics::ModelVisSystem::FindVis(w.modelVis);
    ASSERT_NE(seen, nullptr);
    ASSERT_EQ(seen->instances.size(), 1u) << "the attachment over the plot in sight";
    // Tags are the attachment's index plus one, so 2 is the second attachment, the one over plot
    // (4, 4).
    EXPECT_EQ(seen->instances[0].id & 0xFFFFu, 2u);
    EXPECT_EQ(seen->instances[0].model, &f.drawn.model);
    float positions[2][8];
    ASSERT_TRUE(NaturalWonderContext::GetVisPlotPositions(seen->record, positions)) << "the plot positions";
    EXPECT_EQ(std::vector<float>(positions[0], positions[0] + 4), (std::vector<float>{300, 300, 400, 300}));
    float transform[16];
    seen->definition.transform(0, const_cast<Graphics::ModelVis&>(*seen), seen->instances[0].id, 0, transform);
    EXPECT_EQ((std::vector<float>{transform[12], transform[13]}), (std::vector<float>{400.0f, 300.0f}))
        << "the instance stands over its plot";
    const Graphics::FOWMeshVis* fog = Graphics::FOWMeshVisSystem::FindVis(w.meshVis);
    ASSERT_NE(fog, nullptr);
    ASSERT_EQ(fog->instances.size(), 1u) << "the attachment over the revealed plot";
    EXPECT_EQ(fog->instances[0].mesh, &f.fogMesh) << "the query's mesh";
    EXPECT_EQ(fog->instances[0].batchCount, 3u) << "all its runtime batches";
    EXPECT_EQ(fog->instances[0].batchMask, 0xFFFFu);
    EXPECT_EQ(fog->instances[0].tag, 1u) << "the attachment's tag, which the fades name";
    // The fog mesh keeps its transform as rows, so the translation is the fourth element of each
    // row, not elements 12 to 14 as in an attachment.
    EXPECT_EQ((std::vector<float>{fog->instances[0].rows[0][3], fog->instances[0].rows[1][3]}),
              (std::vector<float>{300.0f, 300.0f}));
    EXPECT_EQ(f.wonders.GetActiveCount(), 0u);

    // The revealed plot comes into sight over a second: the model fades in on its instance.
    f.wonders.OnPlotVisibilityChanged(Key(3, 4), 2, 1.0f, 0.0f);
    f.wonders.Update(0.25f);
    f.Apply();
    Graphics::VisHandle* fading = w.modelVis;
    // Just the instance over the changed plot fades, 0.25 s into 1 s. The other was in sight
    // already and must stay at full opacity although both share one vis.
    EXPECT_EQ(f.Tags(fading), (std::vector<std::pair<uint32_t, float>>{{1u, 0.25f}, {2u, 1.0f}}));
    const Graphics::FOWMeshVis* fadingFog = Graphics::FOWMeshVisSystem::FindVis(w.meshVis);
    ASSERT_NE(fadingFog, nullptr);
    ASSERT_EQ(fadingFog->instances.size(), 1u) << "the plot's fog-of-war mesh fades out meanwhile";
    EXPECT_EQ(fadingFog->instances[0].opacity, w.meshFade.value) << "the wonder's one mesh fade";
    f.wonders.Update(0.25f);
    f.Apply();
    EXPECT_EQ(w.modelVis, fading) << "while it fades the vis stays";
    EXPECT_EQ(f.Tags(fading), (std::vector<std::pair<uint32_t, float>>{{1u, 0.5f}, {2u, 1.0f}}));
    // Together with the two updates above this makes 1.25 s, enough to end the 1 s fade. Once it
    // ends, the fading vis is replaced by one that holds both attachments.
    for (int frame = 0; frame < 3; ++frame)
        f.wonders.Update(0.25f);
    f.Apply();
    EXPECT_EQ(f.wonders.GetActiveCount(), 0u);
    ASSERT_NE(w.modelVis, nullptr);
    EXPECT_EQ(Graphics::ModelVisSystem::FindVis(w.modelVis)->instances.size(), 2u) << "both in sight, placed again";
    EXPECT_EQ(w.meshVis, nullptr) << "nothing only revealed";
    EXPECT_EQ(Graphics::ModelVisSystem::FindVis(fading), nullptr) << "the fading vis was destroyed";
}

namespace NaturalWonderContextTests
{
class NaturalWonderFogPassTest : public WorldViewRendererTest
{
protected:
    void SetUp() override
    {
        // The job manager starts after the renderer and stops before it, so the draw jobs run
        // while both are up.
        WorldViewRendererTest::SetUp();
        Platform::JobManager::Init(2);
    }
    void TearDown() override
    {
        Platform::JobManager::Shutdown();
        WorldViewRendererTest::TearDown();
    }
};
} // namespace NaturalWonderContextTests

// A revealed natural wonder's fog-of-war mesh is drawn by the fog-mesh passes (57 to 65): its
// opaque batch in the base pass, its fins and wings in theirs.
TEST_F(NaturalWonderFogPassTest, ARevealedWondersFogMeshesReachTheFogMeshPasses)
{
    PlacingFixture f;
    // draw key, package batch, 16-bit value, 8-bit value, pass classes, kind: base, fins, wings.
    ::FOWMeshVisSystem::FOWMeshDrawRecord records[3] = {
        {102, 0, 7, 1, 1, 2}, {105, 0, 7, 1, 3, 8}, {104, 0, 7, 1, 3, 4}};
    ::FOWMeshVisSystem::PackageAABB box{{0, 0, 0}, {1, 1, 1}};
    ::FOWMeshVisSystem::PackageBatch batch;
    batch.nStateMask = 0x1;
    // The mesh has to be complete before the plot is revealed, because the wonder gets it through
    // the fixture's query when it is placed.
    f.fogMesh.nDrawRecords = 3;
    f.fogMesh.pDrawRecords = records;
    f.fogMesh.nGeoAABBs = 1;
    f.fogMesh.pGeoAABBs = &box;
    f.fogMesh.nBatches = 1;
    f.fogMesh.pFirstBatch = &batch;
    // Plot (3, 4) stands at (300, 300): revealed, not in sight.
    const NaturalWonderContext::Record& w = f.Add({Key(3, 4)}, {At(0, 0, 0)});
    f.wonders.OnPlotVisibilityChanged(Key(3, 4), 1, 0.0f, 0.0f);
    f.wonders.Update(0.1f);
    f.Apply();
    ASSERT_NE(w.meshVis, nullptr);

    constexpr uint16_t kSlot = 3;
    f.fogMeshes.SetResourceSlot(kSlot);
    f.fogMeshes.GetStateSort()->MergeThreadLists();
    // The planes face inward: a point is inside when normal · point + d is not negative. The first
    // two keep x between 250 and 350, the next two do the same for y, so the mesh at (300, 300) is
    // not culled.
    const ZhqPlane planes[6] = {{1, 0, 0, -250}, {-1, 0, 0, 350}, {0, 1, 0, -250},
                                {0, -1, 0, 350}, {0, 0, 1, 1000}, {0, 0, -1, 1000}};
    CullingVolumeSet frustums;
    frustums.Reset();
    frustums.SetPlanes(0, planes, 6);
    // The frustums must be set before the draw jobs run, and the passes are rendered after the
    // frame's submissions have been closed.
    f.fogMeshes.SetFrustums(frustums, false);
    f.fogMeshes.RunDrawJobs();
    Graphics::SubmissionList::EndFrame();
    RenderView view;
    const uint16_t cascades[4] = {41, 42, 43, 44};
    f.fogMeshes.RenderBase(0, view, cascades);
    f.fogMeshes.RenderBlend(0, view, cascades);
    f.fogMeshes.RenderFinsAndWings(0, view, cascades);
    // The passes that drew the wonder's batches, by pipeline template and draw key.
    std::vector<std::pair<uint16_t, uint32_t>> drawn;
    for (const GraphicsTest::RecordedSet& set : GraphicsTest::RecordedFrame::Read().sets)
        if (set.kind == Graphics::CommandKind::SurfaceSet)
            for (const GraphicsTest::RecordedRange& range : set.ranges)
                for (const GraphicsTest::RecordedDraw& draw : range.draws)
                    drawn.emplace_back(set.record.surface.pipelineTemplate, draw.record.state);
    // Sorting makes the result independent of the order in which the passes were recorded. The
    // exact list also shows that each batch was drawn once: the base (102) in pass 59, the wings
    // (104) in 63 and the fins (105) in 65.
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, (std::vector<std::pair<uint16_t, uint32_t>>{{59, 102}, {63, 104}, {65, 105}}));
    for (const auto& [pass, key] : drawn)
        EXPECT_TRUE(pass >= 57 && pass <= 65) << pass;
}

// A terrain asset's own instances are entries of the terrain asset manager, not of a model
// library: without a draw query they place no model, and the entry is never read as a model one.
TEST(NaturalWonderModels, ATerrainAssetsOwnInstanceIsNotReadAsAModelLibraryEntry)
{
    PlacingFixture f;
    NaturalWonderContext::Services services = f.Services();
    services.visModel = nullptr;
    f.wonders.SetServices(services);
    // It is allocated alone on the heap so that reading it as a larger model entry would run past
    // the end of its block.
    const auto terrainAsset = std::make_unique<BLP::PackageEntryRef>(); // just the header, no model entry around it
    Attachment own = At(0, 0, 0);
    own.model = terrainAsset.get();
    const NaturalWonderContext::Record& w = f.Add({Key(3, 4)}, {own});
    f.wonders.OnPlotVisibilityChanged(Key(3, 4), 2, 0.0f, 0.0f);
    f.wonders.Update(0.1f);
    f.Apply();
    const Graphics::ModelVis* seen = Graphics::ModelVisSystem::FindVis(w.modelVis);
    // Either result is accepted, no vis at all or one without instances, since neither draws
    // anything.
    EXPECT_TRUE(seen == nullptr || seen->instances.empty()) << "an instance without a model draws nothing";
}

TEST(NaturalWonderModels, PivotHeightFollowsTheTerrainUnderItsPivotAndSeamWondersFindPlotsAcrossTheSeam)
{
    PlacingFixture f;
    f.UseHeights();
    // Columns 19 and 0 of row 4: (1,900, 300) and (0, 300); the anchor is the first.
    const NaturalWonderContext::Record& w =
        f.Add({Key(19, 4), Key(0, 4)}, {At(0, 0, 1), At(60, 0, 1, NaturalWonderContext::kFollowTerrain), At(60, 0, 1)});
    float placed[3][16];
    // The last two attachments differ only in the terrain flag, so a difference in their heights
    // comes from the flag alone. Each keeps its own offset of 1 on top of the ground height.
    for (int i = 0; i < 3; ++i)
        f.wonders.PlaceAttachment(w, f.wonders.GetAttachments()[static_cast<size_t>(i)], placed[i]);
    ZhqVector2 anchor(1900.0f, 300.0f), pivot(1960.0f, 300.0f);
    const float anchorHeight = f.heights.GetHeightAt(anchor), pivotHeight = f.heights.GetHeightAt(pivot);
    ASSERT_NE(anchorHeight, pivotHeight);
    EXPECT_FLOAT_EQ(placed[0][14], anchorHeight + 1.0f);
    EXPECT_FLOAT_EQ(placed[1][14], pivotHeight + 1.0f) << "\"Pivot Height\": under its own pivot";
    EXPECT_FLOAT_EQ(placed[2][14], anchorHeight + 1.0f) << "otherwise at the anchor's height";
    EXPECT_FLOAT_EQ(placed[1][12], 1960.0f);

    // 1,960 is 40 from column 0's copy at 2,000 and 60 from column 19: the seam's plot owns it.
    EXPECT_EQ(f.wonders.NearestPlot(w, 1960.0f, 300.0f), 1u);
    // 1,930 is 30 from column 19 at 1,900 and 70 from the copy of column 0 at 2,000, so the first
    // plot keeps it.
    EXPECT_EQ(f.wonders.NearestPlot(w, 1930.0f, 300.0f), 0u);
    f.wonders.OnPlotVisibilityChanged(Key(0, 4), 2, 0.0f, 0.0f);
    f.wonders.Update(0.1f);
    f.Apply();
    ASSERT_NE(w.modelVis, nullptr);
    EXPECT_EQ(f.Tags(w.modelVis), (std::vector<std::pair<uint32_t, float>>{{2u, 1.0f}, {3u, 1.0f}}))
        << "the two past the seam, not the one on the hidden plot";

    // A rotation of two sixths turns the offset before the anchor is added.
    NaturalWonderContext::Record turned = w;
    turned.rotation = 2;
    float rotated[16];
    f.wonders.PlaceAttachment(turned, At(60, 0, 0), rotated);
    EXPECT_NEAR(rotated[12], 1900.0f - 30.0f, 1e-3f);
    EXPECT_NEAR(rotated[13], 300.0f + 60.0f * std::sqrt(3.0f) / 2.0f, 1e-3f);
}

TEST(NaturalWonderModels, GroundDecalsGoOnOncePerWonderMovedTurnedAndScaledWithTheAttachment)
{
    TerrainDecalStoreList stores; // outlives the context
    PlacingFixture f;
    // Two decals of the asset's first instance and one of its second (which has no attachment).
    ModelFramework::TerrainAssetDecal decals[3];
    decals[0].rect[0] = -10.0f;
    decals[0].rect[1] = -5.0f;
    decals[0].rect[2] = 10.0f;
    decals[0].rect[3] = 5.0f;
    decals[0].priority = 2.0f;
    for (uint16_t i = 0; i < 4; ++i)
        decals[0].textures[i] = static_cast<uint16_t>(i + 1);
    decals[0].vertexPool = 3;
    decals[0].indexCount = 6;
    decals[0].kind = 1;
    decals[1] = decals[0];
    decals[1].rect[0] = 40.0f;
    decals[1].rect[2] = 60.0f;
    decals[2] = decals[0];
    // No attachment stands for instance 1, so this decal must not be placed. That is why the query
    // below finds two decals and not three.
    decals[2].instanceIndex = 1;
    ModelFramework::TerrainAssetModels models;
    models.decals = decals;
    models.decalCount = 3;
    struct Query
    {
        const BLP::PackageEntryRef* asset;
        const ModelFramework::TerrainAssetModels* models;
        static const ModelFramework::TerrainAssetModels* Find(void* user, const BLP::PackageEntryRef* entry)
        {
            const auto* self = static_cast<const Query*>(user);
            return entry == self->asset ? self->models : nullptr;
        }
    } query{&f.asset, &models};
    // These services replace the fixture's own and carry just the asset query, so the wonder
    // places decals but neither models nor fog meshes.
    NaturalWonderContext::Services services;
    services.query = &Query::Find;
    services.queryUser = &query;
    f.wonders.SetServices(services);
    f.wonders.Create(&stores, {0.0f, 0.0f, 2000.0f, 900.0f}, 10, 6);
    ASSERT_EQ(stores.GetCount(), 1u);

    // Twice the size, a sixth of a turn: plot (3, 4) at (300, 300) is the anchor.
    Attachment scaled = At(0, 0, 0);
    // The entry is what the query is asked for, and the attachment's index, left at 0, picks the
    // decals of the first instance.
    scaled.model = &f.asset;
    scaled.transform[0] = scaled.transform[5] = scaled.transform[10] = 2.0f;
    f.wonders.SetModelList({{&f.asset, kFalls, 1, 0}}, {scaled});
    const uint64_t plot = Key(3, 4);
    f.wonders.AddNaturalWonder(&plot, 1, 1, kFalls);
    f.wonders.OnPlotVisibilityChanged(plot, 2, 0.0f, 0.0f);
    f.wonders.Update(0.1f);
    TerrainDecalRecord records[8];
    const DecalRect all{0.0f, 0.0f, 2000.0f, 900.0f};
    ASSERT_EQ(const_cast<TerrainDecalChainStore*>(f.wonders.GetDecalStore())->Query(all, ~0u, records, 8), 2u);
    // The order in which the store returns decals is not part of the test, so they are sorted from
    // west to east.
    std::sort(records, records + 2, [](const auto& a, const auto& b) { return a.rect.minX < b.rect.minX; });
    // The first about the anchor, the second 50 units off it in model space (the offset is
    // not turned: only the rectangle moves by the translation and grows by the scale).
    const float expected[2][4] = {{280.0f, 290.0f, 320.0f, 310.0f}, {330.0f, 290.0f, 370.0f, 310.0f}};
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ((std::vector<float>{records[i].rect.minX, records[i].rect.minY, records[i].rect.maxX,
                                      records[i].rect.maxY}),
                  std::vector<float>(expected[i], expected[i] + 4));
        // A rotation of one sixth is 60 degrees. The turn is stored with the record, and the
        // rectangle stays unturned.
        EXPECT_NEAR(records[i].sine, std::sqrt(3.0f) / 2.0f, 1e-4f);
        EXPECT_NEAR(records[i].cosine, 0.5f, 1e-4f);
        // The asset lists its textures as 1, 2, 3, 4, while the record keeps them in another order
        // with the last one second.
        EXPECT_EQ(std::vector<uint16_t>(records[i].textures, records[i].textures + 4),
                  (std::vector<uint16_t>{1, 4, 2, 3}));
        EXPECT_EQ(records[i].triangleCount, 2u);
        EXPECT_EQ(records[i].priority, 2.0f);
        EXPECT_EQ(records[i].mask, 3u);
        EXPECT_EQ(records[i].kind, 1u);
    }

    // Once per wonder: a later change places no more.
    f.wonders.OnPlotVisibilityChanged(plot, 1, 0.0f, 0.0f);
    f.wonders.Update(0.1f);
    // Still two: the wonder going out of sight neither adds decals nor takes away the ones on the
    // ground.
    EXPECT_EQ(const_cast<TerrainDecalChainStore*>(f.wonders.GetDecalStore())->Query(all, ~0u, records, 8), 2u);
    // Called here rather than left to the fixture, so that the list can be checked while it still
    // exists.
    f.wonders.Shutdown();
    EXPECT_EQ(stores.GetCount(), 0u) << "the store leaves the terrain's list";
}

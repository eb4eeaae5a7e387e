/*
 * Checks which command sets, draws and constants the water context produces for a frame. Frame()
 * records the overlay and main entries, submits both streams, reads everything back and only then
 * ends the frame; the helpers filter that recording by set name and stream and reduce its draws to
 * comparable values. The first frame after a map is created or its art changes renders the noise
 * and masks but no water, so tests of the water itself run one frame before the one they measure.
 * Options are switched with ToggleFlags, which the case loops call twice to restore the earlier
 * state.
 */
#include "WaterTestSupport.h"

#include "Graphics/CommandStream.h"
#include "Graphics/Renderer.h"
#include "Graphics/SubmissionList.h"
#include "Graphics/Tests/RecordedFrame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace WaterRenderTests
{
using namespace WaterTestSupport;
using GraphicsTest::RecordedFrame;
using GraphicsTest::RecordedSet;

// What a test compares of a draw. An instance takes 16 constant bytes, so 4096 bytes mean 256
// instances; a river draw has 16 bytes and counts as 1. The defaulted comparison is exact, floats
// included.
struct Draw
{
    uint32_t instances; // constant bytes / 16
    uint16_t variant;
    float shift; // the first constant float (rivers: k x W)
    bool operator==(const Draw&) const = default;
};

// Flattens the ranges in recorded order. A draw with fewer than 4 constant bytes gets a shift of
// 0.
std::vector<Draw> DrawsOf(const RecordedSet& set)
{
    std::vector<Draw> draws;
    for (const GraphicsTest::RecordedRange& range : set.ranges)
        for (const GraphicsTest::RecordedDraw& draw : range.draws)
        {
            float first = 0.0f;
            if (draw.constants.size() >= 4)
                std::memcpy(&first, draw.constants.data(), 4);
            draws.push_back({static_cast<uint32_t>(draw.constants.size() / 16), draw.record.method, first});
        }
    return draws;
}

// The stream has to be part of the filter because the main and overlay streams both use the name
// "Water". The pointers lead into frame.sets, so the frame must outlive the result and must not be
// a temporary.
std::vector<const RecordedSet*> SetsNamed(const RecordedFrame& frame, const std::string& name,
                                          const Graphics::CommandStream* stream)
{
    std::vector<const RecordedSet*> sets;
    for (const RecordedSet& set : frame.sets)
        if (set.name == name && set.stream == stream)
            sets.push_back(&set);
    return sets;
}

// Counts over both streams together, unlike SetsNamed. A name that was not submitted has no entry,
// which is why the tests ask for count() == 0. A null name is filed under the empty string.
std::map<std::string, uint32_t> SubmittedNames()
{
    const char* names[64] = {};
    uint32_t counts[64] = {};
    const uint32_t n = Graphics::Renderer::CountSubmittedSetNames(names, counts, 64);
    std::map<std::string, uint32_t> out;
    for (uint32_t i = 0; i < n && i < 64; ++i)
        out[names[i] ? names[i] : ""] = counts[i];
    return out;
}

class WaterRenderTest : public WaterTest
{
protected:
    // World width 19 on the unit layout (plot spacing 1): the view covers the whole map.
    static constexpr int32_t kWidth = 19, kHeight = 14;

    WaterRenderView View() const
    {
        // The world spans x from -0.5 to 18.5, and the visible rectangle reaches beyond it on all
        // sides, so no plot is cut off. The 7 given as view constants comes back as the first
        // binding of a water set.
        WaterRenderView view;
        view.world[0] = -0.5f;
        view.world[1] = -1.0f;
        view.world[2] = view.world[0] + kWidth;
        view.world[3] = kHeight * kRowHeight;
        view.visible[0] = -5.0f;
        view.visible[1] = -5.0f;
        view.visible[2] = kWidth + 5.0f;
        view.visible[3] = kHeight + 5.0f;
        view.viewConstants = 7;
        view.unclipped = 1;
        return view;
    }
    void ShowAll()
    {
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                m_Water.SetPlotVisible(x, y, true, 0.0f, 0.0f);
    }
    // One frame: both entries recorded and submitted, read back, then the frame ended.
    RecordedFrame Frame(const WaterRenderView& view)
    {
        // The order matters: the recording, the set names and the constant bytes belong to the
        // current frame and must be read after the submits but before SubmitFrame and IncFrame.
        // The m_ members are overwritten by each call, so they describe the latest frame only,
        // while the returned recording can be kept.
        WaterTargets targets;
        targets.colour = 1;
        targets.overlay = 1;
        m_Water.RenderOverlaySurface(0, targets, view);
        m_Water.Render(0, targets, view);
        m_Water.SubmitOverlay();
        m_Water.SubmitMain();
        RecordedFrame frame = RecordedFrame::Read();
        m_Names = SubmittedNames();
        // Constant bytes are the frame's: read before it ends.
        auto bytes = [](uint16_t set) {
            // The copy always takes 256 bytes, so a mapped buffer must be at least that long. With
            // handle 0 or a failed mapping the result stays all zeros.
            std::vector<uint8_t> out(256);
            if (const uint8_t* mapped = set != 0 ? Graphics::Renderer::MapBuffer(set) : nullptr)
                std::memcpy(out.data(), mapped, out.size());
            return out;
        };
        m_WaterBytes = bytes(m_Water.GetWaterConstantSet());
        m_BucketBytes = bytes(m_Water.GetBucketConstantSet(1));
        Graphics::Renderer::SubmitFrame();
        Graphics::Renderer::IncFrame();
        return frame;
    }
    // The shader package instance a technique's set names: what its draws must carry.
    uint16_t InstanceOf(WaterTechnique technique) const
    {
        Graphics::Renderer::HandleSetRecord record;
        return Graphics::Renderer::GetHandleSetInfo(m_Library.GetTechnique(technique), record) ? record.instance : 0;
    }
    // Collects the distinct shader sets of the draws. Comparing with a one-element set therefore
    // proves two things: there is at least one draw, and no draw carries another instance.
    static std::set<uint16_t> ShaderSetsOf(const std::vector<const RecordedSet*>& sets)
    {
        std::set<uint16_t> out;
        for (const RecordedSet* set : sets)
            for (const GraphicsTest::RecordedRange& range : set->ranges)
                for (const GraphicsTest::RecordedDraw& draw : range.draws)
                    out.insert(draw.record.shaderSet);
        return out;
    }
    std::map<std::string, uint32_t> m_Names;
    std::vector<uint8_t> m_WaterBytes, m_BucketBytes;
};

TEST_F(WaterRenderTest, TheFrameAfterCreateRendersNoiseAndMasksThenTheWater)
{
    // Rows 0 to 6 are deep and 7 to 13 lake. Two materials give two mask layers, and the triangles
    // between rows 6 and 7 mix both.
    const TypeAt rows = [](int32_t, int32_t y) { return WaterTypeCell{y < 7 ? kWaterBodyDeep : kWaterBodyLake, 0}; };
    ASSERT_TRUE(CreateMap(kWidth, kHeight, false, rows));
    ShowAll();
    const RecordedFrame first = Frame(View());
    Graphics::CommandStream* main = m_Water.GetMainStream();
    EXPECT_EQ(SetsNamed(first, "CurlNoise", main).size(), 1u);
    EXPECT_EQ(SetsNamed(first, "MaskGeneration", main).size(), 2u) << "one layer per material";
    EXPECT_EQ(m_Names.count("RiverWater"), 0u);
    EXPECT_EQ(SetsNamed(first, "Water", main).size(), 0u) << "no water drawn while the masks regenerate";
    EXPECT_EQ(m_Water.GetFlags() & WaterContext::kFlagRegenerate, 0u);
    // The mask covers the world plus one spacing (the map does not wrap).
    EXPECT_EQ(m_Water.GetMasks().GetExtent()[0], kWidth + 1.0f);
    // The device draws through shader package instances: each draw carries its technique's.
    EXPECT_EQ(ShaderSetsOf(SetsNamed(first, "CurlNoise", main)),
              std::set<uint16_t>{InstanceOf(kWaterTechniqueCurlNoise)});
    EXPECT_EQ(ShaderSetsOf(SetsNamed(first, "MaskGeneration", main)),
              std::set<uint16_t>{InstanceOf(kWaterTechniqueMask)});

    const RecordedFrame second = Frame(View());
    EXPECT_EQ(SetsNamed(second, "CurlNoise", main).size(), 0u);
    EXPECT_EQ(SetsNamed(second, "MaskGeneration", main).size(), 0u);
    // Deep, Lake and the mixed row: three buckets with instances, one set each.
    const std::vector<const RecordedSet*> water = SetsNamed(second, "Water", main);
    EXPECT_EQ(water.size(), 3u);
    EXPECT_EQ(ShaderSetsOf(water), std::set<uint16_t>{InstanceOf(kWaterTechniqueSurface)});
    for (const RecordedSet* set : water)
    {
        EXPECT_EQ(set->record.surface.pipelineTemplate, 49);
        EXPECT_EQ(set->record.multiGpu, 0x301);
        ASSERT_GE(set->bindings.size(), 3u);
        EXPECT_EQ(set->bindings[0], (std::pair<uint16_t, uint16_t>{0, 7}));
    }
    EXPECT_EQ(m_Names.count("RiverWater"), 0u) << "no river, no river sets";
    EXPECT_EQ(SetsNamed(second, "Water", m_Water.GetOverlayStream()).size(), 1u) << "the all-water list";

    // An art change regenerates on the next frame again (into streams made again for the
    // new buckets).
    m_Water.OnArtDefsChanged(0);
    // The pointer has to be fetched again: SetsNamed matches by stream address, and the old one
    // belongs to the stream that was replaced.
    main = m_Water.GetMainStream();
    const RecordedFrame third = Frame(View());
    EXPECT_EQ(SetsNamed(third, "CurlNoise", main).size(), 1u);
    EXPECT_EQ(SetsNamed(third, "Water", main).size(), 0u);
}

TEST_F(WaterRenderTest, ABucketDrawsItsInstancesInChunksOf256)
{
    // A wrapping map 20 x 14, all deep and seen, under a view one world width wide: two
    // triangles for each plot of the rows -1 to 14, 600 in one bucket.
    ASSERT_TRUE(CreateMap(20, kHeight, true, AllOf(kWaterBodyDeep)));
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < 20; ++x)
            m_Water.SetPlotVisible(x, y, true, 0.0f, 0.0f);
    WaterRenderView view = View();
    view.visible[0] = 0.0f;
    view.visible[2] = 0.0f;
    // Widens the view from zero width until it covers exactly 20 columns, one world width. The
    // step of 0.25 is small against the plot spacing of 1, so the loop does not jump past that
    // count. If it were never reached, the loop would end at 40 and the draw counts below would
    // fail.
    while (view.visible[2] < 40.0f)
    {
        const WorldView::WaterVisibleRange range = m_Water.GetSurface().UpdateVisibleInstances(view.visible);
        if (range.endColumn - range.startColumn == 20)
            break;
        view.visible[2] += 0.25f;
    }
    Frame(view);
    const RecordedFrame frame = Frame(view);
    const std::vector<const RecordedSet*> water = SetsNamed(frame, "Water", m_Water.GetMainStream());
    ASSERT_EQ(water.size(), 1u);
    const std::vector<Draw> draws = DrawsOf(*water[0]);
    ASSERT_EQ(draws.size(), 3u);
    // 20 columns * 15 rows * 2 triangles = 600 instances, split as 256 + 256 + 88.
    EXPECT_EQ(draws[0].instances, 256u);
    EXPECT_EQ(draws[1].instances, 256u);
    EXPECT_EQ(draws[2].instances, 88u);
    for (const Draw& d : draws)
        EXPECT_EQ(d.variant, 0);
    const std::vector<const RecordedSet*> overlay = SetsNamed(frame, "Water", m_Water.GetOverlayStream());
    ASSERT_EQ(overlay.size(), 1u);
    EXPECT_EQ(DrawsOf(*overlay[0]).size(), 3u);
    EXPECT_EQ(DrawsOf(*overlay[0])[0].variant, 9);
}

// Materials by (x + 2y) mod 3 give 1-, 2- and 3-material buckets; hidden plots bucket 0.
TEST_F(WaterRenderTest, VariantsFollowTheBucketsQualityAndFogMaskView)
{
    // Neighbouring plots get different materials: (0, 0) is 0, (1, 0) is 1 and (0, 1) is 2.
    // Showing only the upper 7 rows leaves hidden plots as well, so all kinds of bucket occur.
    const TypeAt mixed = [](int32_t x, int32_t y) { return WaterTypeCell{(x + 2 * y) % 3, 0}; };
    ASSERT_TRUE(CreateMap(kWidth, kHeight, false, mixed));
    for (int32_t y = 0; y < kHeight / 2; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            m_Water.SetPlotVisible(x, y, true, 0.0f, 0.0f);
    Frame(View());
    struct Case
    {
        const char* name;
        uint32_t flags;
        std::map<uint16_t, uint16_t> variants; // bucket variant -> drawn variant
        uint16_t allWater;
        uint16_t river;
    };
    // Low quality adds 1 to the bucket's variant. The fog mask view replaces it by 8 for all
    // buckets and wins when both flags are set. The all-water list keeps 9 throughout.
    const Case cases[] = {
        {"full quality", 0, {{0, 0}, {2, 2}, {4, 4}, {6, 6}}, 9, 0},
        {"low quality", WaterContext::kFlagLowQuality, {{0, 1}, {2, 3}, {4, 5}, {6, 7}}, 9, 1},
        {"fog-of-war mask view", WaterContext::kFlagFogMask, {{0, 8}, {2, 8}, {4, 8}, {6, 8}}, 9, 0},
        {"both", WaterContext::kFlagFogMask | WaterContext::kFlagLowQuality, {{0, 8}, {2, 8}, {4, 8}, {6, 8}}, 9, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Water.ToggleFlags(c.flags);
        const RecordedFrame frame = Frame(View());
        // Multisets ignore the order of the draws but keep their number. A bucket of 300 instances
        // adds its variant twice, an empty one not at all. The buckets are read after Frame, when
        // they hold the instances of that view. A bucket variant not in the table makes at() throw
        // and fails the test.
        std::multiset<uint16_t> expected, drawn;
        for (const WorldView::WaterTriangleBucket& bucket : m_Water.GetSurface().GetBuckets())
            for (size_t i = 0; i < bucket.instances.size(); i += 256)
                expected.insert(c.variants.at(bucket.variant));
        for (const RecordedSet* set : SetsNamed(frame, "Water", m_Water.GetMainStream()))
            for (const Draw& d : DrawsOf(*set))
                drawn.insert(d.variant);
        EXPECT_EQ(drawn, expected);
        EXPECT_EQ(expected.count(c.variants.at(4)) > 0, true) << "a 3-material bucket is drawn";
        for (const RecordedSet* set : SetsNamed(frame, "Water", m_Water.GetOverlayStream()))
            for (const Draw& d : DrawsOf(*set))
                EXPECT_EQ(d.variant, c.allWater) << "no river here: only the all-water list";
        m_Water.ToggleFlags(c.flags);
    }
}

class WaterRiverRenderTest : public WaterRenderTest
{
};

// Rivers are added before CreateMap, which builds their ranges. With a world width of 19, the
// first river's x 21 to 27 becomes 2 to 8 at k = -1, inside the view of 0 to 10; unshifted it lies
// outside. The second, at 2 to 5, is visible at k = 0 only. So each river is drawn once per set,
// with shifts of -19 and 0.
TEST_F(WaterRiverRenderTest, ARiverOneWorldWidthRightIsDrawnOnceShiftedBack)
{
    // A river at x 21..27 (the view shows x 0..10 of a world 19 wide) and one in view.
    AddRiver({{{21, 2, 1, 0, 0}}, {{23, 3, 1, 0, 0}}, {{25, 3, 1, 0, 0}}, {{27, 4, 1, 0, 0}}});
    AddRiver({{{2, 2, 1, 0, 0}}, {{3, 3, 1, 0, 0}}, {{4, 3, 1, 0, 0}}, {{5, 4, 1, 0, 0}}});
    ASSERT_TRUE(CreateMap(kWidth, kHeight, true, AllOf(kWaterBodyDeep)));
    ASSERT_EQ(m_Water.GetRivers().GetRanges().size(), 2u);
    WaterRenderView view = View();
    view.visible[0] = 0.0f;
    view.visible[2] = 10.0f;
    Frame(view);
    const float w = static_cast<float>(kWidth);
    struct Case
    {
        const char* name;
        uint32_t flags;
        uint16_t firstVariant;
        uint32_t setFlags;
    };
    const Case cases[] = {
        {"plain", 0, 0, 0},
        {"low quality", WaterContext::kFlagLowQuality, 1, 0},
        {"wireframe", WaterContext::kFlagRiverWireframe, 0, 0x20},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Water.ToggleFlags(c.flags);
        const RecordedFrame frame = Frame(view);
        const std::vector<const RecordedSet*> rivers = SetsNamed(frame, "RiverWater", m_Water.GetMainStream());
        ASSERT_EQ(rivers.size(), 2u);
        EXPECT_EQ(ShaderSetsOf(rivers), std::set<uint16_t>{InstanceOf(kWaterTechniqueRiver)});
        EXPECT_EQ(rivers[0]->record.surface.pipelineTemplate, 48);
        EXPECT_EQ(rivers[1]->record.surface.pipelineTemplate, 50);
        // Sorted by copy: the shifted river (k = -1) first.
        EXPECT_EQ(DrawsOf(*rivers[0]), (std::vector<Draw>{{1, c.firstVariant, -w}, {1, c.firstVariant, 0.0f}}));
        // Low quality changes the variant of the first river set only; the second stays at 2 and
        // the overlay's river set at 3.
        EXPECT_EQ(DrawsOf(*rivers[1]), (std::vector<Draw>{{1, 2, -w}, {1, 2, 0.0f}}));
        EXPECT_EQ(rivers[0]->flags & 0x20u, c.setFlags);
        const std::vector<const RecordedSet*> overlay = SetsNamed(frame, "Water", m_Water.GetOverlayStream());
        ASSERT_EQ(overlay.size(), 2u) << "the rivers, then the all-water list";
        EXPECT_EQ(DrawsOf(*overlay[0]), (std::vector<Draw>{{1, 3, -w}, {1, 3, 0.0f}}));
        m_Water.ToggleFlags(c.flags);
    }
    // Rivers off: no river sets; ocean off: no surface sets.
    m_Water.ToggleFlags(WaterContext::kFlagRivers | WaterContext::kFlagOcean);
    Frame(view);
    EXPECT_EQ(m_Names.count("RiverWater"), 0u);
    EXPECT_EQ(m_Names.count("Water"), 0u);
}

TEST_F(WaterRenderTest, WaterConstantsAndMaterialConstants)
{
    ASSERT_TRUE(CreateMap(kWidth, kHeight, true, AllOf(kWaterBodyDeep)));
    ShowAll();
    WaterRenderView view = View();
    view.time = 3.5f;
    view.lighting[0] = 0.26f;
    view.lighting[1] = 0.26f;
    view.unclipped = 0;
    Frame(view);
    Frame(view);
    const float w = static_cast<float>(kWidth);
    // 36 floats are 144 bytes and 52 are 208, both within the 256 bytes that Frame copies.
    std::vector<float> c(36), m(52);
    std::memcpy(c.data(), m_WaterBytes.data(), 4 * c.size());
    std::memcpy(m.data(), m_BucketBytes.data(), 4 * m.size());
    EXPECT_EQ(c[0], 3.5f);
    EXPECT_EQ(c[1], 4.0f) << "reflection passes while the reflections are on";
    EXPECT_EQ(c[2], 1.0f / 64.0f);
    EXPECT_EQ(c[3], 1.0f / 16.0f);
    // 0.26 * 19 = 4.94 repetitions are rounded to 5, so the pattern meets itself at the seam of
    // the wrapping map. The second component stays at 0.26, as nothing wraps along y.
    EXPECT_EQ(c[4], 5.0f / w) << "snapped to whole repetitions over the world";
    EXPECT_EQ(c[5], 0.26f);
    EXPECT_EQ(c[8], w);
    EXPECT_EQ(c[9], kHeight * kRowHeight + 1.0f);
    EXPECT_EQ(c[10], -0.5f);
    EXPECT_EQ(c[12], w) << "the mask of a wrapping map is the world width";
    EXPECT_EQ(c[14], 4.0f);
    EXPECT_EQ(c[17], 0.35f);
    EXPECT_EQ(c[18], 0.035f);
    EXPECT_EQ(c[20], 0.02f);
    EXPECT_EQ(c[22], 8.0f);
    EXPECT_EQ(c[24], 0.75f);
    EXPECT_EQ(c[26], 0.5f * std::numbers::inv_pi_v<float>);
    EXPECT_EQ(c[27], 0.4f);
    EXPECT_EQ(c[28], -0.5f * w - 0.75f);
    EXPECT_EQ(c[29], 0.25f + 0.5f * w);
    EXPECT_EQ(c[30], 0.75f);
    EXPECT_EQ(c[31], -0.5f);
    EXPECT_EQ(c[32], 1.0f);
    EXPECT_EQ(c[35], 0.125f);

    // The material bytes come from bucket 1, so that bucket has to exist; bucket 0 is for hidden
    // plots.
    ASSERT_GE(m_Water.GetSurface().GetBuckets().size(), 2u);
    EXPECT_EQ(m[0], 0.1f);
    EXPECT_EQ(m[2], -0.1f);
    EXPECT_EQ(m[6], 2.0f);
    EXPECT_EQ(m[7], 0.5f);
    // These scales are also whole repetitions over the world width, 30 and 49 of them.
    EXPECT_EQ(m[8], 30.0f / w);
    EXPECT_EQ(m[9], 49.0f / w);
    EXPECT_EQ(m[10], -0.25f);
    uint32_t words[52];
    // The same bytes are read again as integers, because the material index and the flag word are
    // not floats.
    std::memcpy(words, m_BucketBytes.data(), sizeof words);
    EXPECT_EQ(words[11], 0u) << "material index";
    EXPECT_EQ(words[48], 0x40000001u) << "ocean waves and the slot's white caps";
    // Ocean waves off clears bit 30.
    m_Water.ToggleFlags(WaterContext::kFlagOceanWaves);
    Frame(view);
    std::memcpy(words, m_BucketBytes.data(), sizeof words);
    EXPECT_EQ(words[48], 0x1u);
}
} // namespace WaterRenderTests

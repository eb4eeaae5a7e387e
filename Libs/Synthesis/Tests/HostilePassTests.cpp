// Every map pass of the terrain's first half run together over maps and structures that lie:
// empty maps, maps of one class, not-a-number heights, images of one texel or none, a ridge
// of one node. The sanitizers check that nothing reads outside its arrays; the tests check
// that the heights stay in the quantised range and the words are ones a pass can write.
#include "PassRunFixture.h"

#include "Synthesis/Passes/ConstantHeightPass.h"
#include "Synthesis/Passes/FillIDPass.h"
#include "Synthesis/Passes/HeightFromHexGridPass.h"
#include "Synthesis/Passes/HillsPass.h"
#include "Synthesis/Passes/IDFromMaskPass.h"
#include "Synthesis/Passes/MountainHeightPass.h"
#include "Synthesis/Passes/PartitionMaskPass.h"
#include "Synthesis/Passes/RuleMaskPass.h"
#include "Synthesis/Passes/SandDunePass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace HostilePassTests
{
using namespace Synthesis;
using SynthesisTest::HeightCapturePass;

constexpr uint32_t kLand = 0x1000000, kAll = 0xFFFFFFFF;

// One set of passes with settings wired to each other. hills, mountains and rules hold pointers to
// image, masks, profile and rule inside the same object, and image points at texel, so the object
// must stay in place, uncopied, until the run ends.
struct AllPasses
{
    FillIDPass fill;
    PartitionMaskPass land, ice;
    HeightFromHexGridPass landHeight;
    ConstantHeightPass iceHeight;
    SandDunePass dunes;
    HillsPass hills;
    MountainHeightPass mountains;
    RuleMaskPass rules;
    IDFromMaskPass final;
    HeightCapturePass heights;
    // In hexes of class 0 (bit 1), land cells at or below height 3 take kLand | 3 and higher ones
    // kLand | 4.
    IdRule rule[1] = {{1, kAll, 1, kAll, kLand, kAll, kLand, kAll, 3.0f, kLand | 3, kLand | 4}};
    HillImage image;
    uint8_t texel = 200;
    const uint32_t masks[4] = {1, kAll, 0, 0};
    float profile[2] = {0.0f, 1.0f};

    // imageSize is 1 for an image of a single texel, or 0 for an image with null texels and no
    // width or height.
    explicit AllPasses(int32_t imageSize)
    {
        fill.value = 0x2000002;
        land.quadWidthShift = 4;
        land.hexClassMask = 1;
        land.conditionMask = kAll;
        land.setBits = kLand;
        land.offsetGraphId = 2;
        land.splineGraphId = 1;
        // Class 11 is the class of the all ice case. The bits set here must equal
        // iceHeight.cellId, or that pass has no cells to work on.
        ice.hexClassMask = 1u << 11;
        ice.conditionMask = kAll;
        ice.setBits = 0x10000010;
        landHeight.cellId = kLand;
        landHeight.hexClassMask1 = landHeight.hexClassMask2 = kAll;
        // Must match detail.id in the test, as mountains.graphId must match the ridge's slot, 11;
        // otherwise the hostile data is not the data these passes look up.
        landHeight.gridId = 18;
        iceHeight.cellId = 0x10000010;
        iceHeight.height = 4.0f;
        dunes.hexClassMask1 = dunes.hexClassMask2 = kAll;
        dunes.cellMask = kLand;
        dunes.baseLift = 1.0f;
        dunes.duneHeight = 1000.0f; // far past the range: clamped
        dunes.frequency = 0.05f;
        image = HillImage{imageSize ? &texel : nullptr, 0.0f, 1.0f, 1, imageSize, imageSize};
        hills.cellMask = kLand;
        hills.layerCount = 1;
        hills.layers[0] = HillLayer{0.5f, 1.0f, 0.3f, &image, masks, &HexClassTest};
        mountains.graphId = 11;
        mountains.cellId = kLand;
        mountains.mountainId = 0x4000011;
        mountains.heightScale = 1e30f;
        mountains.radius = 16.0f;
        mountains.profile = CurveTable{profile, 2};
        rules.rules = rule;
        rules.ruleCount = 1;
        final.parameters.altitudeMask1 = 0x4000000;
        final.parameters.altitudeMask2 = kAll;
        final.parameters.altitudeHeight1 = 10.0f;
        final.parameters.altitudeId1 = 18;
        final.parameters.landBandMask1 = kLand;
        final.parameters.landBandMask2 = kAll;
    }
    // The order matters: the mask passes set the ids that the height passes select by, the rules
    // compare heights already written, and the capture comes last to see the result.
    std::vector<MapPass*> List()
    {
        return {&fill, &land, &ice, &landHeight, &iceHeight, &dunes, &hills, &mountains, &rules, &final, &heights};
    }
};

TEST(HostilePassTest, LyingMapsAndStructuresStayInsideTheirGrids)
{
    const struct
    {
        const char* what;
        int32_t width, height;
        // Given to every cell as both its classes. Class 40 has no bit of its own in a 32-bit
        // mask.
        int32_t primaryClass;
        int32_t imageSize;
        bool nanGrid;
        bool oneNodeRidge;
    } cases[] = {
        {"an empty map", 0, 0, 0, 1, false, false},
        {"all mountain", 10, 8, 2, 1, false, true},
        {"all ice", 10, 8, 11, 0, false, false},
        {"not-a-number heights", 10, 8, 0, 1, true, false},
        {"a class index past 31", 10, 8, 40, 1, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SynthesisTest::PassRun run({192, 128}, c.width, c.height, 32.0f);
        run.settings.minHeight = 0.0f;
        run.settings.maxHeight = 100.0f;
        run.settings.minApron = {64, 64};
        run.settings.tileSize = {128, 128};
        // 0x3F sets bits 0 to 5, one for each direction, so every hex has rivers and cliffs all
        // round.
        for (Synthesis::HexMapCell& cell : run.cells)
            cell = HexMapCell{c.primaryClass, c.primaryClass, 0, 0x3F, 0x3F, {0, 0}};
        // The not-a-number case uses class 0 because its bit lets land set kLand, the id
        // landHeight needs before it applies this grid.
        std::vector<float> grid(24 * 20, c.nanGrid ? std::numeric_limits<float>::quiet_NaN() : 50.0f);
        StructureSlot detail{};
        detail.id = 18;
        detail.kind = PayloadKind::DetailGrid;
        detail.payload.detailGrid = FloatGridPayload{24, 20, 1, grid.data()};
        run.structures.push_back(detail);
        const SynthesisTest::LineGraph ridge(
            c.oneNodeRidge ? 1 : 4,
            [](float j, float) {
                return Float2{40.0f + 8 * j, 20.0f};
            },
            std::numeric_limits<float>::infinity());
        run.structures.push_back(ridge.Slot(11));
        AllPasses passes(c.imageSize);
        ASSERT_TRUE(run.Go(passes.List(), 4));
        // A not-a-number height fails both comparisons, so it is caught here too, as is a dune or
        // a mountain scaled by 1e30 that was not clamped to 100.
        for (const float h : passes.heights.heights)
            ASSERT_TRUE(h >= 0.0f && h <= 100.0f) << h;
        // Flags such as kLand occupy the top byte and the final pass has to strip them: kLand | 3
        // comes out as 3.
        for (const uint32_t word : run.capture.words)
            ASSERT_EQ(word & 0xFF000000u, 0u) << std::hex << word;
    }
}
} // namespace HostilePassTests

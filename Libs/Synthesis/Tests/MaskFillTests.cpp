// The class mask's run-based block fills against the same rules applied cell by cell: for
// lattice scales that put many cells exactly on hex edges, skewed and shifted maps, negative
// blocks and quads of every awkward shape, the same words come out.
#include "Synthesis/AllocatorRef.h"
#include "Synthesis/JobContext.h"
#include "Synthesis/Passes/PartitionMaskFill.h"
#include "Synthesis/Passes/PartitionMaskWords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace MaskFillTests
{
using namespace Synthesis;

constexpr int32_t kBlock = PartitionMaskPass::kBlock;
constexpr int32_t kSide = 3 * kBlock; // a tile of three by three blocks

struct FillRun
{
    AllocatorRef heap;
    Tile tile;
    JobData data;
    std::vector<uint32_t> classBits;
    std::vector<uint32_t> start;
    MaskFill::Parameters p{};

    FillRun(Int2 corner, Int2 mapSize, uint32_t seed)
    {
        tile.padded = Rect{corner.x, corner.y, corner.x + kSide, corner.y + kSide};
        tile.core = tile.padded;
        tile.paddedSize = {kSide, kSide};
        data.ids.Allocate({kSide, kSide}, heap);
        // Words that do and do not meet the condition mask, so both kinds are seen.
        std::mt19937 random(seed);
        start.resize(static_cast<size_t>(kSide) * data.ids.pitch);
        for (uint32_t& word : start)
            word = (random() & 7) == 0 ? 0x40u : 0x2000002u;
        classBits.resize(static_cast<size_t>(mapSize.x) * mapSize.y);
        for (uint32_t& bits : classBits)
            bits = (random() % 3) == 0 ? 2u : 1u;
        p.matrix = ZhqMatrixRow::Identity();
        p.coreBounds = tile.padded;
        p.hexMapSize = mapSize;
        p.hexClassMask = 1;
        p.conditionMask = 0xFF000000u;
        p.keepMask = 0x00FF00FFu;
        p.setBits = 0x1000000u;
        p.classBits = classBits.data();
        p.data = &data;
        p.tile = &tile;
        p.globalColumns = 3;
    }
    ~FillRun() { data.ids.Release(heap); }

    std::vector<uint32_t> Words() const
    {
        const uint32_t* cells = data.ids.Cells();
        return std::vector<uint32_t>(cells, cells + start.size());
    }
    void Reset() { std::copy(start.begin(), start.end(), data.ids.Cells()); }
};

// Cells onto the doubled lattice: (a, b) scaled, optionally sheared and shifted.
ZhqMatrixRow LatticeMatrix(float scaleA, float scaleB, float shear, float shiftU, float shiftV)
{
    ZhqMatrixRow m = ZhqMatrixRow::Identity();
    m.mRow0 = {scaleA, shear, 0, 0};
    m.mRow1 = {0, scaleB, 0, 0};
    m.mRow2 = {0, 0, 0, 0};
    m.mRow3 = {shiftU, shiftV, 0, 1};
    return m;
}

// Fills each of the tile's nine blocks by the lattice runs and by the cell rule from the same
// start: the words that differ between the two, and those the rule changed from the start.
struct LatticeComparison
{
    uint32_t differing = 0;
    uint32_t changed = 0;
};
LatticeComparison CompareLatticeBlocks(FillRun& run, Int2 corner)
{
    LatticeComparison result;
    for (int32_t by = 0; by < 3; ++by)
        for (int32_t bx = 0; bx < 3; ++bx)
        {
            const Rect block{corner.x + bx * kBlock, corner.y + by * kBlock, corner.x + (bx + 1) * kBlock,
                             corner.y + (by + 1) * kBlock};
            run.Reset();
            MaskFill::LatticeByCell(run.p, block);
            const std::vector<uint32_t> expected = run.Words();
            run.Reset();
            MaskFill::Lattice(run.p, block);
            const std::vector<uint32_t> words = run.Words();
            for (size_t i = 0; i < words.size(); ++i)
            {
                result.differing += words[i] != expected[i];
                result.changed += expected[i] != run.start[i];
            }
        }
    return result;
}

TEST(MaskFillTest, TheLatticeRunsSetTheCellsTheCellByCellRuleSets)
{
    const struct
    {
        const char* name;
        Int2 corner;
        ZhqMatrixRow matrix;
    } cases[] = {
        // 32 cells a hex, as the game's maps: whole rows of cells lie exactly on hex edges.
        {"power of two", {0, 0}, LatticeMatrix(1.0f / 16, 1.0f / 16, 0, 0, 0)},
        {"negative blocks", {-64, -32}, LatticeMatrix(1.0f / 16, 1.0f / 16, 0, 0, 0)},
        {"half-lattice shift", {32, 64}, LatticeMatrix(1.0f / 16, 1.0f / 16, 0, 0.5f, 0.5f)},
        {"odd scale", {0, 0}, LatticeMatrix(1.0f / 13.7f, 1.0f / 13.7f, 0, 0.21f, -0.4f)},
        {"skewed", {-32, 0}, LatticeMatrix(1.0f / 11, 1.0f / 17, 0.013f, 0, 0)},
        {"small hexes", {0, 0}, LatticeMatrix(0.25f, 0.25f, 0, 0, 0)},
        {"tinier hexes than a block can list", {0, 0}, LatticeMatrix(0.5f, 0.5f, 0, 0, 0)},
        {"cells as hexes", {0, 0}, LatticeMatrix(1.0f, 1.0f, 0, 0, 0)},
        {"far away", {1 << 20, 1 << 19}, LatticeMatrix(1.0f / 16, 1.0f / 16, 0, 0, 0)},
    };
    for (const auto& c : cases)
        for (uint32_t seed = 1; seed <= 3; ++seed)
        {
            SCOPED_TRACE(testing::Message() << c.name << ", seed " << seed);
            FillRun run(c.corner, {10, 8}, seed);
            run.p.matrix = c.matrix;
            const LatticeComparison result = CompareLatticeBlocks(run, c.corner);
            EXPECT_EQ(result.differing, 0u);
            EXPECT_GT(result.changed, 0u) << "the case sets some cells";
        }
}

TEST(MaskFillTest, TheMapsLatticeTableSetsTheCellsTheCellByCellRuleSets)
{
    // Exact maps take the table; the others must refuse it and still fill as the rule does.
    const struct
    {
        const char* name;
        Int2 corner;
        ZhqMatrixRow matrix;
        bool exact;
    } cases[] = {
        {"power of two", {0, 0}, LatticeMatrix(1.0f / 16, 1.0f / 16, 0, 0, 0), true},
        {"negative blocks", {-64, -32}, LatticeMatrix(1.0f / 16, 1.0f / 16, 0, 0, 0), true},
        // Halves of both signs inside one block: those rows are rounded cell by cell.
        {"about the origin", {-48, -48}, LatticeMatrix(1.0f / 16, 1.0f / 16, 0, 0, 0), true},
        {"half-lattice shift", {32, 64}, LatticeMatrix(1.0f / 16, 1.0f / 16, 0, 0.5f, 0.5f), true},
        {"half shift about the origin", {-64, -16}, LatticeMatrix(1.0f / 16, 1.0f / 16, 0, 0.5f, -0.5f), true},
        {"eighth shift, sheared", {-32, 32}, LatticeMatrix(1.0f / 8, 1.0f / 16, 1.0f / 32, 0.125f, 0), true},
        {"blocks a part step apart", {16, 0}, LatticeMatrix(1.0f / 16, 1.0f / 16, 1.0f / 64, 0, 0), true},
        {"odd block origins", {-15, 1}, LatticeMatrix(1.0f / 16, 1.0f / 16, 0, 0, 0), true},
        {"small hexes", {0, 0}, LatticeMatrix(0.25f, 0.25f, 0, 0, 0), true},
        {"far away", {1 << 20, 1 << 19}, LatticeMatrix(1.0f / 16, 1.0f / 16, 0, 0, 0), true},
        {"beyond exact floats", {1 << 24, 0}, LatticeMatrix(1.0f / 16, 1.0f / 16, 0, 0, 0), true},
        {"odd scale", {0, 0}, LatticeMatrix(1.0f / 13.7f, 1.0f / 13.7f, 0, 0.21f, -0.4f), false},
        {"skewed", {-32, 0}, LatticeMatrix(1.0f / 11, 1.0f / 17, 0.013f, 0, 0), false},
    };
    const auto table = std::make_unique<MaskFill::LatticeTable>();
    for (const auto& c : cases)
        for (uint32_t seed = 1; seed <= 3; ++seed)
        {
            SCOPED_TRACE(testing::Message() << c.name << ", seed " << seed);
            EXPECT_EQ(MaskFill::BuildLatticeTable(c.matrix, *table), c.exact);
            FillRun run(c.corner, {10, 8}, seed);
            run.p.matrix = c.matrix;
            run.p.lattice = table.get();
            const LatticeComparison result = CompareLatticeBlocks(run, c.corner);
            EXPECT_EQ(result.differing, 0u);
            EXPECT_GT(result.changed, 0u) << "the case sets some cells";
        }
}

TEST(MaskFillTest, BothWordChangesChangeTheWordsTheRuleChanges)
{
    // Runs of every length up to a few groups past a block, from every start within a group,
    // over rows apart by more than their length; the words between rows must stay.
    constexpr size_t kPitch = 48;
    constexpr int32_t kRows = 3;
    std::mt19937 random(11);
    std::vector<uint32_t> start(kPitch * kRows);
    for (uint32_t& word : start)
        word = random() & 0x0F0F0F0Fu;
    const MaskFill::WordChange change{0x01010100u, 0x00FF00FFu, 0x20000000u};
    using Form = void (*)(uint32_t*, size_t, int32_t, int32_t, const MaskFill::WordChange&);
    std::vector<std::pair<const char*, Form>> forms = {{"narrow", &MaskFill::ChangeRowsNarrow},
                                                       {"chosen", &MaskFill::ChangeRows}};
    if (MaskFill::HasWideWords())
        forms.emplace_back("wide", &MaskFill::ChangeRowsWide);
    for (const auto& [name, form] : forms)
        for (int32_t offset = 0; offset < 8; ++offset)
            for (int32_t count = 0; count + offset <= static_cast<int32_t>(kPitch) - 4; ++count)
            {
                SCOPED_TRACE(testing::Message() << name << ", " << count << " words from " << offset);
                std::vector<uint32_t> expected = start, words = start;
                for (int32_t r = 0; r < kRows; ++r)
                    for (int32_t i = offset; i < offset + count; ++i)
                    {
                        uint32_t& word = expected[r * kPitch + i];
                        if ((word & change.condition) != 0)
                            word = (word & change.keep) | change.set;
                    }
                form(words.data() + offset, kPitch, kRows, count, change);
                ASSERT_EQ(words, expected);
            }

    // The same rule for the words a mask picks, whole groups and single words among them.
    using Masked = void (*)(uint32_t*, uint32_t, int32_t, const MaskFill::WordChange&);
    std::vector<std::pair<const char*, Masked>> masked = {{"narrow", &MaskFill::ChangeMaskedNarrow},
                                                          {"chosen", &MaskFill::ChangeMasked}};
    if (MaskFill::HasWideWords())
        masked.emplace_back("wide", &MaskFill::ChangeMaskedWide);
    for (const auto& [name, form] : masked)
        for (int32_t round = 0; round < 200; ++round)
        {
            const int32_t count = round % 33, offset = (round / 33) % 4;
            uint32_t bits = static_cast<uint32_t>(random());
            bits = round % 3 == 0 ? bits | 0x00FF0FF0u : (round % 3 == 1 ? bits & 0x80402011u : bits);
            SCOPED_TRACE(testing::Message() << name << ", " << count << " words, mask " << std::hex << bits);
            std::vector<uint32_t> expected = start, words = start;
            for (int32_t i = 0; i < count; ++i)
            {
                uint32_t& word = expected[offset + i];
                if (((bits >> i) & 1u) != 0 && (word & change.condition) != 0)
                    word = (word & change.keep) | change.set;
            }
            form(words.data() + offset, bits, count, change);
            ASSERT_EQ(words, expected);
        }
}

TEST(MaskFillTest, TheStripRunsSetTheCellsTheCellByCellRuleSets)
{
    // Quads over the middle block of the tile (bin 4), corner 0 absolute in cell cube
    // coordinates, the others relative.
    const float nan = std::nanf(""), inf = INFINITY;
    const struct
    {
        const char* name;
        Float2 quad[4];
        bool setsCells;
    } cases[] = {
        {"strip quad", {{40, 20}, {7.8f, -3.9f}, {7.8f, 4.1f}, {0, 8}}, true},
        {"the other way round", {{40, 20}, {0, 8}, {7.8f, 4.1f}, {7.8f, -3.9f}}, true},
        {"on whole cells", {{36, 16}, {8, 0}, {8, 8}, {0, 8}}, true},
        {"on half cells", {{36.5f, 16.5f}, {8, -4}, {8, 4}, {0, 8}}, true},
        {"larger than the block", {{20, -10}, {60, -30}, {60, 50}, {0, 80}}, true},
        {"slim", {{33, 30}, {30, -14.9f}, {30, -14.4f}, {0, 0.5f}}, true},
        {"tiny", {{50.2f, 10.3f}, {0.3f, 0}, {0.3f, 0.2f}, {0, 0.2f}}, false},
        {"flat", {{34, 30}, {10, -5}, {20, -10}, {30, -15}}, false},
        {"crossing itself", {{36, 10}, {10, 10}, {10, 0}, {0, 10}}, false},
        {"concave", {{36, 10}, {12, 0}, {3, 3}, {0, 12}}, true},
        {"not a number", {{nan, 10}, {10, 0}, {10, 10}, {0, 10}}, false},
        {"unbounded", {{36, 10}, {inf, 0}, {10, 10}, {0, 10}}, false},
    };
    for (const auto& c : cases)
        for (const Int2 corner : {Int2{0, 0}, Int2{-96, 32}})
        {
            SCOPED_TRACE(testing::Message() << c.name << " at " << corner.x << "," << corner.y);
            FillRun run(corner, {10, 8}, 7);
            std::vector<PartitionMaskPass::Bin> bins(9, PartitionMaskPass::Bin{0, 0});
            bins[4] = PartitionMaskPass::Bin{0, 1};
            run.p.bins = bins.data();
            run.p.quads = c.quad;
            // The middle block, seen at map block (1, 1) whatever the tile's place.
            run.p.coreBounds = Rect{0, 0, kSide, kSide};
            const BlockEntry block{
                Rect{corner.x + kBlock, corner.y + kBlock, corner.x + 2 * kBlock, corner.y + 2 * kBlock}, 4, 1};
            run.Reset();
            MaskFill::StripByCell(run.p, block);
            const std::vector<uint32_t> expected = run.Words();
            run.Reset();
            MaskFill::Strip(run.p, block);
            EXPECT_EQ(run.Words(), expected);
            if (c.setsCells)
            {
                EXPECT_NE(expected, run.start) << "the quad holds cells";
            }
        }
}
TEST(MaskFillTest, StripQuadsAlongAContourDecideTheirEdgeCellsAsTheRuleDoes)
{
    // A contour strip as the pass builds it: quads side by side along a column of cube cells,
    // their shared edges running close to whole cells in the (2, -1) direction, so that cells
    // on and beside them are decided by the test itself; each turn, and sides of both signs.
    const float side = std::sqrt(81.375f);
    for (const float sign : {1.0f, -1.0f})
        for (const bool clockwise : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "side " << sign << (clockwise ? ", clockwise" : ""));
            const float sx = sign * side * 0.8944272f, sy = -sign * side * 0.4472136f;
            std::vector<Float2> quads;
            for (int q = 0; q < 4; ++q)
            {
                const Float2 at{48.0f, 4.0f + 8.0f * static_cast<float>(q)};
                const Float2 corners[4] = {
                    {at.x + sx, at.y + sy}, {at.x + sx, at.y + 8.0f + sy}, {at.x, at.y + 8.0f}, at};
                const int order[4] = {0, clockwise ? 3 : 1, 2, clockwise ? 1 : 3};
                const Float2 first = corners[order[0]];
                quads.push_back(first);
                for (int c = 1; c < 4; ++c)
                    quads.push_back(Float2{corners[order[c]].x - first.x, corners[order[c]].y - first.y});
            }
            FillRun run({0, 0}, {10, 8}, 5);
            std::vector<PartitionMaskPass::Bin> bins(9, PartitionMaskPass::Bin{0, 0});
            bins[4] = PartitionMaskPass::Bin{0, 4};
            run.p.bins = bins.data();
            run.p.quads = quads.data();
            run.p.coreBounds = Rect{0, 0, kSide, kSide};
            const BlockEntry block{Rect{kBlock, kBlock, 2 * kBlock, 2 * kBlock}, 4, 1};
            run.Reset();
            MaskFill::StripByCell(run.p, block);
            const std::vector<uint32_t> expected = run.Words();
            run.Reset();
            MaskFill::Strip(run.p, block);
            EXPECT_EQ(run.Words(), expected);
            EXPECT_NE(expected, run.start) << "the strip holds cells";
        }
}
} // namespace MaskFillTests

// Element stamps: footprint ownership, height blending by mask or by ownership weight, material
// texels through the ID table, the seam copies and the six rotations.
#include "PassRunFixture.h"
#include "PythonCheck.h"

#include "Synthesis/Passes/ElementStampPass.h"
#include "Synthesis/HexSampling.h"
#include "Synthesis/Passes/FillIDPass.h"
#include "Synthesis/Passes/PassInputs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

namespace ElementStampTests
{
using namespace Synthesis;
using SynthesisTest::HeightCapturePass;
using SynthesisTest::HeightPass;

constexpr uint32_t kLand = 0x1000000;
constexpr uint32_t kElement = 0x8000000;
constexpr int32_t kCellsPerHex = 8;

// One element's images, owned by the test.
struct Images
{
    int32_t width = 0, height = 0;
    std::vector<uint8_t> heights, blend, material;
    ElementImageData Data(float valueScale = 1.0f) const
    {
        ElementImageData d{};
        if (!heights.empty())
            d.height = {0, 0, 1, valueScale, heights.data(), width, width, height, width, height};
        if (!blend.empty())
            d.blend = {blend.data(), width, width, height, width, height, 0};
        if (!material.empty())
            d.material = {material.data(), width, width, height, width, height, 0};
        return d;
    }
};

Images Filled(int32_t w, int32_t h, uint8_t height, uint8_t blend, uint8_t material)
{
    Images images;
    images.width = w;
    images.height = h;
    if (height)
        images.heights.assign(static_cast<size_t>(w) * h, height);
    if (blend)
        images.blend.assign(static_cast<size_t>(w) * h, blend);
    if (material)
        images.material.assign(static_cast<size_t>(w) * h, material);
    return images;
}

// Keeps what the stamp pass set up (its elements and hex owners) before the run releases it.
class ProbePass : public MapPass
{
public:
    explicit ProbePass(const ElementStampPass& stamp) : m_stamp(stamp) {}
    std::vector<StampElement> elements;
    std::vector<uint16_t> owners;
    void SetupGlobal(const Input&, JobContext&, const AllocatorRef&, const AllocatorRef&) override {}
    void SetupGlobalPost(const Input& input, JobContext&, const AllocatorRef&, const AllocatorRef&) override
    {
        elements.assign(m_stamp.Elements(), m_stamp.Elements() + m_stamp.ElementCount());
        if (m_stamp.Owners())
            owners.assign(m_stamp.Owners(), m_stamp.Owners() + input.hexMap->width * input.hexMap->height);
    }
    void Release(const AllocatorRef&, LogLines*) override {}
    void ProcessTile(JobContext&, const Tile&, JobData&) override {}

private:
    const ElementStampPass& m_stamp;
};

// Cell cube vectors onto hexes as the world lays them out: the cell lattice turned by a twelfth
// about (1, 1, 1) and scaled, so that a grid row runs along a hex row, `kCellsPerHex` cells a
// column (row vectors; `sign` -1 gives the way back).
ZhqMatrixRow TurnedLattice(float sign)
{
    const float angle = sign * 3.14159265f / 6.0f, c = std::cos(angle), s = std::sin(angle);
    const float k = 0.57735027f, t = (1.0f - c) / 3.0f;
    const float R[3][3] = {{c + t, t - s * k, t + s * k}, {t + s * k, c + t, t - s * k}, {t - s * k, t + s * k, c + t}};
    const float scale = sign > 0 ? 1.0f / (0.866f * kCellsPerHex) : 0.866f * kCellsPerHex;
    ZhqMatrixRow m = ZhqMatrixRow::Identity();
    m.mRow0 = {R[0][0] * scale, R[1][0] * scale, R[2][0] * scale, 0};
    m.mRow1 = {R[0][1] * scale, R[1][1] * scale, R[2][1] * scale, 0};
    m.mRow2 = {R[0][2] * scale, R[1][2] * scale, R[2][2] * scale, 0};
    return m;
}

// A 192 x 128 grid over a 24 x 16 hex map of 8 cells a column; heights 0 to 65,535 by 1, all 10.
struct StampRun : SynthesisTest::PassRun
{
    FillIDPass fill;
    HeightPass base{[](int32_t, int32_t) { return 10u; }};
    HeightCapturePass heights;
    ElementStampPass pass;
    ProbePass probe{pass};
    std::vector<PlacedElement> placed;
    uint32_t idTable[256];
    StampRun() : PassRun({192, 128}, 24, 16, static_cast<float>(kCellsPerHex))
    {
        settings.minHeight = 0.0f;
        settings.maxHeight = 65535.0f;
        settings.minApron = {64, 64};
        settings.tileSize = {128, 128};
        input.parameters.matrices[0] = TurnedLattice(1.0f);
        input.parameters.matrices[1] = TurnedLattice(-1.0f);
        fill.value = kLand;
        for (uint32_t i = 0; i < 256; ++i)
            idTable[i] = 100 + i;
        pass.idTable = idTable;
        pass.cellMask = 0xFFFFFFFFu;
        pass.idFlag = kElement;
        pass.baseHeight = 3.5f;
        pass.cellsPerHex = kCellsPerHex;
        pass.elementSetId = 20;
    }
    // An element at hex (column, row) occupying the first `occupied` footprint hexes.
    void Place(int32_t column, int32_t row, uint32_t rotation, uint32_t occupied, const ElementImageData& data)
    {
        PlacedElement e{};
        e.q = column - (row >> 1);
        e.r = row;
        e.s = -e.q - e.r;
        e.rotation = rotation;
        for (uint32_t f = 0; f < occupied && f < kFootprintCells; ++f)
            e.footprint[f].occupies = 1;
        std::memcpy(e.elementData, &data, sizeof data);
        placed.push_back(e);
    }
    bool Run(int32_t threads = 4)
    {
        StructureSlot slot{};
        slot.id = 20;
        slot.kind = PayloadKind::Placements;
        slot.payload.placements = PlacementsPayload{static_cast<uint32_t>(placed.size()), placed.data()};
        structures.push_back(slot);
        return Go({&fill, &base, &pass, &probe, &heights}, threads);
    }
    // The cell at the centre of hex (column, row).
    Int2 CentreCell(int32_t column, int32_t row) const
    {
        float a, b;
        MapCube(input.parameters.matrices[1], static_cast<float>(column - (row >> 1)), static_cast<float>(row), a, b);
        const HexCoord cell = RoundHex(a, b, -a - b);
        return Int2{cell.q, cell.r + (cell.q >> 1)};
    }
};

TEST(ElementStampTest, OnlyCellsOverTheElementsOwnHexesAreStamped)
{
    StampRun run;
    const Images images = Filled(24, 24, 40, 0, 7);
    run.Place(8, 8, 0, 1, images.Data()); // owns its centre hex only
    ASSERT_TRUE(run.Run());
    const Int2 centre = run.CentreCell(8, 8);
    // Over its hex: the smoothstep of the ownership weight is 1, so the height is 40 + 3.5.
    EXPECT_EQ(run.heights.At(centre.x, centre.y), 43.0f);
    EXPECT_EQ(run.capture.At(centre.x, centre.y), (100u + 7) | kElement);
    // Over the next hex of the row, whose four nearest hexes are none of the element's: unchanged.
    const Int2 next = run.CentreCell(9, 8);
    EXPECT_EQ(run.heights.At(next.x, next.y), 10.0f);
    EXPECT_EQ(run.capture.At(next.x, next.y), kLand);
    EXPECT_EQ(run.probe.owners[8 * 24 + 8], 1u);
    EXPECT_EQ(run.probe.owners[8 * 24 + 9], 0u);
}

TEST(ElementStampTest, ZeroTexelsAndBlackMaskTexelsChangeNothing)
{
    StampRun run;
    // Left half: material 0 under a full mask; right half: material 9 under a black mask.
    Images images = Filled(24, 24, 50, 255, 9);
    for (int32_t y = 0; y < 24; ++y)
        for (int32_t x = 0; x < 12; ++x)
        {
            images.material[static_cast<size_t>(y) * 24 + x] = 0;
            images.blend[static_cast<size_t>(y) * 24 + 23 - x] = 0;
        }
    run.Place(8, 8, 0, 37, images.Data());
    ASSERT_TRUE(run.Run());
    const Int2 c = run.CentreCell(8, 8);
    const Rect& r = run.probe.elements.at(0).bounds;
    EXPECT_EQ(run.heights.At(r.x0 + 3, c.y), 53.0f); // a full mask: the image's height
    EXPECT_EQ(run.capture.At(r.x0 + 3, c.y), kLand); // material texel 0: the ID stays
    EXPECT_EQ(run.heights.At(r.x1 - 3, c.y), 10.0f); // a black mask: nothing changes
    EXPECT_EQ(run.capture.At(r.x1 - 3, c.y), kLand);
}

TEST(ElementStampTest, TheLaterOfTwoElementsOwnsTheSharedHex)
{
    StampRun run;
    const Images first = Filled(24, 24, 0, 0, 7);   // material only
    const Images second = Filled(24, 24, 60, 0, 0); // height only
    run.Place(8, 8, 0, 7, first.Data());
    run.Place(8, 8, 0, 1, second.Data()); // takes the shared centre hex
    ASSERT_TRUE(run.Run());
    const Int2 c = run.CentreCell(8, 8);
    EXPECT_EQ(run.probe.owners[8 * 24 + 8], 2u);
    EXPECT_EQ(run.probe.owners[8 * 24 + 9], 1u);
    EXPECT_EQ(run.heights.At(c.x, c.y), 63.0f);
    EXPECT_EQ(run.capture.At(c.x, c.y), kLand); // the first element no longer stamps here
}

TEST(ElementStampTest, AnElementAtTheSeamStampsItsCopyAcrossIt)
{
    StampRun run;
    run.map.wrapX = 1;
    const Images images = Filled(24, 24, 30, 255, 5);
    run.Place(0, 8, 0, 37, images.Data());
    ASSERT_TRUE(run.Run());
    const Int2 c = run.CentreCell(0, 8);
    const Rect& r = run.probe.elements.at(0).bounds;
    ASSERT_LT(r.x0, 0); // its images reach past column 0
    EXPECT_EQ(run.capture.At(c.x + 2, c.y), (100u + 5) | kElement);
    EXPECT_EQ(run.capture.At(192 + r.x0 + 1, c.y), (100u + 5) | kElement); // the shifted copy
    EXPECT_EQ(run.heights.At(192 + r.x0 + 1, c.y), 33.0f);
    EXPECT_EQ(run.capture.At(150, c.y), kLand);
}

TEST(ElementStampTest, HostileElementsStampNothingOrStayOnTheMap)
{
    const uint8_t texel = 5;
    const struct
    {
        const char* name;
        int32_t column, row, width, height;
        bool nullTexels;
        bool wrap;
    } cases[] = {
        {"0 x 0 images", 8, 8, 0, 0, false, false},
        {"no texels", 8, 8, 24, 24, true, false},
        {"on the top row", 8, 0, 1, 1, false, false},
        {"on the seam of a map that does not wrap", 0, 8, 1, 1, false, false},
        {"on the last row and column of a wrapping map", 23, 15, 1, 1, false, true},
    };
    for (const auto& c : cases)
    {
        StampRun run;
        run.map.wrapX = c.wrap ? 1 : 0;
        ElementImageData data{};
        const uint8_t* texels = c.nullTexels ? nullptr : &texel;
        // Views state a size they do not have beyond one texel: reads stay inside the view.
        data.height = {0, 0, 1, 1, texels, c.width, c.width, c.height, c.width, c.height};
        data.material = {texels, c.width, c.width, c.height, c.width, c.height, 0};
        run.Place(c.column, c.row, 3, 37, data);
        ASSERT_TRUE(run.Run()) << c.name;
        const bool stamps = c.width > 0 && !c.nullTexels;
        const Int2 centre = run.CentreCell(c.column, c.row);
        const int32_t x = (centre.x + 192) % 192, y = std::clamp(centre.y, 0, 127);
        EXPECT_EQ(run.capture.At(x, y), stamps ? (100u + 5) | kElement : kLand) << c.name;
    }
}

TEST(ElementStampTest, SixRotationsLandWhereTurningTheImagePutsThem)
{
    // An asymmetric image: no two texels of a row or column alike, none 0.
    Images images = Filled(24, 24, 0, 255, 1);
    for (int32_t y = 0; y < 24; ++y)
        for (int32_t x = 0; x < 24; ++x)
            images.material[static_cast<size_t>(y) * 24 + x] = static_cast<uint8_t>(1 + (x * 7 + y * 31) % 250);
    const std::string path = "/tmp/element_rotation_" + std::to_string(::getpid()) + ".txt";
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_TRUE(file);
    for (uint32_t rotation = 0; rotation < 6; ++rotation)
    {
        StampRun run;
        run.Place(10, 8, rotation, 37, images.Data());
        ASSERT_TRUE(run.Run());
        const Rect& r = run.probe.elements.at(0).bounds;
        std::fprintf(file, "%u %d %d %d %d 24 24\n", rotation, r.x0, r.y0, r.x1, r.y1);
        for (int32_t y = 0; y < 24; ++y)
        {
            for (int32_t x = 0; x < 24; ++x)
                std::fprintf(file, "%u ", images.material[static_cast<size_t>(y) * 24 + x]);
            std::fprintf(file, "\n");
        }
        for (int32_t y = r.y0; y <= r.y1; ++y)
            for (int32_t x = r.x0; x <= r.x1; ++x)
            {
                const uint32_t id = run.capture.At(x, y);
                std::fprintf(file, "%d %d %u\n", x, y, id == kLand ? 0u : (id & ~kElement) - 100u);
            }
    }
    std::fclose(file);
    std::string output;
    EXPECT_EQ(SynthesisTest::RunPythonCheck("element_rotation.py", path, output), 0) << output;
    std::remove(path.c_str());
}
} // namespace ElementStampTests

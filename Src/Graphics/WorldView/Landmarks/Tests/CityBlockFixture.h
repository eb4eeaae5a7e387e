#pragma once
// A city of hand-built block art for the block tests and the city_blocks_dump tool: one
// generator of one culture and era, small squares (two models) for the core and rectangles for
// the fillers, every model a box around its shape, on a map of hexes of radius 60.
#include "Graphics/Libraries/LandmarkLibraries.h"
#include "Graphics/WorldView/Landmarks/CityBlockGeneration.h"
#include "Graphics/WorldView/Landmarks/LandmarkArtData.h"
#include "Graphics/WorldView/Landmarks/WorldView_LandmarkSims.h"
#include "Graphics/WorldView/Map/WorldViewNames.h"

#include <cstring>
#include <memory>
#include <vector>

namespace CityBlockFixture
{
using namespace CityBlockGeneration;

inline constexpr float kRadius = 60.0f;

// Corner 0 at -30 degrees, corner 2 straight up: the axes of a hex of the given radius.
inline LandmarkMapDescription Map(float radius = kRadius)
{
    LandmarkMapDescription map;
    const float c = 0.8660254f * radius, h = 0.5f * radius;
    const float axes[3][2] = {{c, -h}, {0.0f, radius}, {-c, -h}};
    std::memcpy(map.axes, axes, sizeof axes);
    map.width = 20;
    map.height = 20;
    return map;
}

inline uint64_t P(int32_t x, int32_t y)
{
    return static_cast<uint64_t>(static_cast<uint32_t>(x)) | (uint64_t{static_cast<uint32_t>(y)} << 32);
}

// A generator of one culture and era: small squares (two models) for the core, rectangles for
// the fillers; every model a box around its shape.
struct CityFixture
{
    explicit CityFixture(CityGeneratorMode mode = CityGeneratorMode::HexOnly)
    {
        static const ZhqVector2 square[] = {{-5.25f, -5.25f}, {-5.25f, 5.25f}, {5.25f, 5.25f}, {5.25f, -5.25f}};
        static const ZhqVector2 rectangle[] = {{-10.5f, -5.25f}, {-10.5f, 5.25f}, {10.5f, 5.25f}, {10.5f, -5.25f}};
        shapes[0] = BlockShape{square, 4, 0, 2, 0};
        shapes[1] = BlockShape{rectangle, 4, 1, 1, 0};
        squareBox = {{-5.25f, -5.25f, 0}, {5.25f, 5.25f, 4}};
        rectangleBox = {{-10.5f, -5.25f, 0}, {10.5f, 5.25f, 4}};
        for (LandmarkEntry* m : {&squareA, &squareB})
        {
            m->m_pBoundingBoxes = &squareBox;
            m->m_nModelCount = 1;
        }
        filler.m_pBoundingBoxes = &rectangleBox;
        filler.m_nModelCount = 1;
        refs[0] = {&squareA, 0};
        refs[1] = {&squareB, 0};
        refs[2] = {&filler, 1};
        const uint32_t key = WorldViewNames::Landmark::kDefault ^ WorldViewNames::Landmark::kDefault;
        CityBlockGroup& group = generator.blockGroups.Set(key);
        group.shapeCount = 2;
        group.shapes = shapes;
        group.blockCount = 3;
        group.blocks = refs;
        group.key = key;
        group.shapeClasses = 1 | 4;
        group.shapeSet.AddShape(&shapes[0], 1);
        group.shapeSet.AddShape(&shapes[1], 4);
        group.shapeSet.CollectCornerCodes();
        generator.mode = mode;
        generator.growthStageCount = 2;
        generator.growthStages[0] = {100, 16.0f, 0.5f, 0.7f};
        generator.growthStages[1] = {200, 32.0f, 0.5f, 0.7f};
        generator.blockHeightRange[0] = 2.0f;
        generator.blockHeightRange[1] = 6.0f;
        generator.spineLengthRange[0] = 1.5f;
        generator.spineLengthRange[1] = 2.0f;
        generator.spineWidthRange[0] = 0.1f;
        generator.spineWidthRange[1] = 0.2f;
        art.generator = &generator;
        context.map = Map();
        context.attachmentModels = [](const void* entry) { return static_cast<const LandmarkEntry*>(entry); };
        city.centrePlot = P(5, 5);
        city.appliedPopulation = 150;
    }
    ~CityFixture()
    {
        for (auto& d : districts)
            d->blocks.clear();
    }
    DistrictRecord& AddDistrict(int32_t x, int32_t y, const DistrictArt* districtArt = nullptr)
    {
        auto& d = *districts.emplace_back(std::make_unique<DistrictRecord>());
        d.plot = P(x, y);
        d.art = districtArt ? districtArt : &art;
        const int32_t q = x - (y >> 1), r = y, s = -q - r;
        const HexTransform hex = HexTransform::FromMap(context.map);
        const ZhqVector2 at = hex.Offset(float(q), float(r), float(s));
        d.position[0] = at.x;
        d.position[1] = at.y;
        city.districts.Push(&d);
        return d;
    }
    Totals Generate()
    {
        Totals totals;
        GenerateBlocks(city, context, totals);
        return totals;
    }

    BlockShape shapes[2];
    ZhqBoundBox squareBox, rectangleBox;
    LandmarkEntry squareA, squareB, filler;
    CityBlockRef refs[3];
    CityGeneratorArt generator;
    DistrictArt art;
    LandmarkLayoutContext context;
    CityRecord city;
    std::vector<std::unique_ptr<DistrictRecord>> districts;
};
} // namespace CityBlockFixture

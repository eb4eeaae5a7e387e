#pragma once
// Where the city blocks of one district may go: the district's hex (the hex layout) or the
// hex grown by six spines toward its corners (the spined layout), a score that ranks candidate
// points (positive inside, larger further out) and a generator seeded by the plot, so the
// same plot lays out the same way in every game.
#include "Graphics/WorldView/Map/BlockPlacer.h"
#include "Types/Math/TinyMT.h"
#include "Types/Math/ZhqVector.h"

#include <cstdint>

struct CityGeneratorArt;
struct LandmarkMapDescription;

// The cube-to-world axes of the map: a cube offset (q, r, s) is q a0 + r a1 + s a2.
struct HexTransform
{
    ZhqVector2 axes[3];
    static HexTransform FromMap(const LandmarkMapDescription& map);
    ZhqVector2 Offset(float q, float r, float s) const { return axes[0] * q + axes[1] * r + axes[2] * s; }
    // Corner k (0 to 5) of a hex relative to its centre, in world units.
    ZhqVector2 Corner(uint32_t k) const;
};

class BlockLayout
{
public:
    virtual ~BlockLayout() = default;
    // The layout's region, its points times `scale`, rasterised into the set at the set's scale.
    virtual void BuildRegion(ScaledPolygonSet& set, float scale) const = 0;
    // Positive inside the region, negative outside; the magnitude is 1 + x^2 + y^2.
    virtual float Score(float x, float y) const = 0;

    // The part of the layout's region that the obstacles of the region set leave free, in
    // world units squared; never negative.
    static float FreeArea(const BlockLayout& layout, const CityBlock& regions);
    // The score as the block placer asks for it.
    PlacementCost Cost();

    const ZhqVector2* Corners() const { return m_Corners; }
    Math::TinyMT& Random() { return m_Random; }

protected:
    void CreateHex(int32_t plotX, int32_t plotY, float scale, const HexTransform& hex);
    bool InsideHex(float x, float y) const;

    ZhqVector2 m_Corners[6];
    float m_Corner1X = 0.0f;
    float m_Corner2Y = 0.0f;
    ZhqVector2 m_Edge;
    Math::TinyMT m_Random;
};

class HexBlockLayout final : public BlockLayout
{
public:
    void Create(int32_t plotX, int32_t plotY, float scale, const HexTransform& hex)
    {
        CreateHex(plotX, plotY, scale, hex);
    }
    void BuildRegion(ScaledPolygonSet& set, float scale) const override;
    float Score(float x, float y) const override;
};

class SpinedBlockLayout final : public BlockLayout
{
public:
    // The plot's feature flags pick each spine's length and width: both edges beside it river
    // (or both mountain) take the first values, one river or one class boundary the second,
    // otherwise two draws of the generator blend them.
    void Create(int32_t plotX, int32_t plotY, float scale, const HexTransform& hex, const CityGeneratorArt& generator,
                uint32_t plotFlags);
    void BuildRegion(ScaledPolygonSet& set, float scale) const override;
    float Score(float x, float y) const override;

    const ZhqVector2* SpineEnds() const { return m_SpineEnds; }
    const float* SpineWidths() const { return m_SpineWidths; }

private:
    ZhqVector2 m_SpineEnds[6];
    float m_SpineWidths[6] = {};
};

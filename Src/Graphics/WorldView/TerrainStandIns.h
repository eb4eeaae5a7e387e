#pragma once
// Stand-ins for the world view's terrain, water and features, replaced by that subsystem's
// own systems: each records its calls (see StandInSystem.h) and keeps what the world view
// reads back. The terrain's height sampler is a real, flat one.
#include "App/Engine/TerrainFeaturelineDatabase.h"
#include "App/Engine/TerrainHeightSampler.h"
#include "Graphics/WorldView/StandInSystem.h"
#include "Types/Math/ZhqVector.h"

#include <atomic>
#include <cstdint>
#include <vector>

struct WorldViewCreateInfo;
struct RenderView;
struct TerrainBuildInput;
struct TerrainBuildMaterials;
struct TerrainRiverSourcePlot;

namespace WorldViewStandIn
{
// Stand-in for the terrain synthesis object, replaced by the synthesis frame: its bounds are
// the world bounds of the map it was set up for.
class TerrainSynthesisStandIn
{
public:
    void SetBounds(float minX, float minY, float maxX, float maxY);
    // Out: minimum x, minimum y, maximum x, maximum y.
    void GetBounds(float bounds[4]) const;

private:
    float m_fBounds[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

class TerrainRenderer : public System
{
public:
    TerrainRenderer() : System("TerrainRenderer") {}
    uint32_t optionBits = 0;
    // Console switches: 0x2 wireframe, 0x4 cell mip display, 0x10 quality.
    static constexpr uint8_t kWireframe = 0x2, kCellMips = 0x4, kQuality = 0x10;
    uint8_t renderFlags = 0;
    // 0 regular, 1 base colour, 2 fog-of-war mask.
    int32_t debugMode = 0;
};

class TerrainContext : public System
{
public:
    TerrainContext() : System("TerrainContext") {}
    void SetCreateInfo(const WorldViewCreateInfo& info);
    void CreateRenderer(TerrainRenderer& renderer);
    void DetachRenderer(TerrainRenderer& renderer);
    void Update(uint32_t worker, const RenderView& view);
    // True while the terrain still has post-load work.
    bool PostLoadStep(uint32_t worker);
    // The terrain build proper: records the material count it was handed and builds nothing.
    bool Build(const TerrainBuildInput& input, const TerrainBuildMaterials& materials,
               std::vector<TerrainRiverSourcePlot>& riverSources, uint32_t worker);
    void Release(uint32_t worker);

    Engine::TerrainHeightSampler& GetHeightSampler() { return m_HeightSampler; }
    TerrainSynthesisStandIn& GetSynthesis() { return m_Synthesis; }
    // The feature lines the terrain build produces; this one builds none, tests add them.
    Engine::TerrainFeaturelineDatabase& GetFeatureLines() { return m_FeatureLines; }
    uint32_t bakeCount = 0;
    uint32_t copyCount = 0;
    int32_t state = 0;

    // Console switches: the decal channels shown (0x1 diffuse, 0x2 debug), the debug displays
    // (0x2 source mips, 0x4 cell wireframe, 0x8 decal mips) and the compute mode (0, 2 or 6).
    static constexpr uint8_t kDecalDiffuse = 0x1, kDecalDebug = 0x2;
    static constexpr uint8_t kSourceMips = 0x2, kCellWireframe = 0x4, kDecalMips = 0x8;
    void RebakeTiles() { Record("RebakeTiles"); }
    uint8_t decalChannels = 0;
    uint8_t debugFlags = 0;
    uint16_t computeMode = 0;

private:
    Engine::TerrainHeightSampler m_HeightSampler;
    TerrainSynthesisStandIn m_Synthesis;
    Engine::TerrainFeaturelineDatabase m_FeatureLines;
};

// Runs on the water job: counts its updates instead of recording them, so the trace of the
// main thread stays in order.
class WaterContext : public System
{
public:
    WaterContext() : System("WaterContext") {}
    void Create() { Record("Create"); }
    void MarkPlotVisible() { ++markedPlots; }
    void SetPlotVisible(uint64_t plotKey, bool visible, float fade, float delay) const
    {
        Trace("SetPlotVisible", {plotKey, visible, fade, delay});
    }
    void Update(float elapsed);
    void Release() { Record("Release"); }

    std::atomic<uint32_t> updates{0};
    uint32_t markedPlots = 0;
    uint32_t optionBits = 0;
    uint32_t passCounts[2] = {0, 0};

    // Console settings. River and ocean draw from the start.
    static constexpr uint32_t kRiverWireframe = 0x2, kRiver = 0x4, kOcean = 0x8, kReflection = 0x10,
                              kOceanWaves = 0x20, kFogMask = 0x40, kOceanQuality = 0x80;
    uint32_t flags = kRiver | kOcean;
    float parallaxScale = 0.025f;
    float parallaxOffset = 0.0f;
    float whitecapMin = 0.0f;
    float whitecapMax = 0.0f;
    float whitecapPower = 0.0f;
    // Screen-space reflection passes, kept by the water art and by the context.
    int64_t artReflectionPasses = 0;
    int64_t reflectionPasses = 0;
};

class NaturalWonderContext : public System
{
public:
    NaturalWonderContext() : System("NaturalWonderContext") {}
    void SetBounds() { Record("SetBounds"); }
    void Update(float) { Record("Update"); }
    void SetPlotVisibility(uint64_t plotKey, uint32_t code, float fade, float delay) const
    {
        Trace("SetPlotVisibility", {plotKey, code, fade, delay});
    }
    void ResetVisibility(uint32_t code) const { Trace("ResetVisibility", {code}); }
    void Release() { Record("Release"); }
};

class ClutterContext : public System
{
public:
    ClutterContext() : System("ClutterContext") {}
    void Create() { Record("Create"); }
    void Update(float elapsed);
    void SetDetail(int32_t level);
    // The plots of one feature line and the clutter they get: traced with the plot count, the
    // clutter id, the kind, the seed and the first plot.
    void AddSplineClutter(const uint64_t* keys, size_t count, int32_t clutterId, int32_t kind, uint32_t seed) const
    {
        Trace("AddSplineClutter", {uint64_t{count}, clutterId, kind, seed, count ? keys[0] : ~uint64_t{0}});
    }
    void RebuildAll() { Record("RebuildAll"); }
    void Release() { Record("Release"); }
    void SetPlotVisibility(uint64_t plotKey, uint32_t code, float fade, float delay) const
    {
        Trace("SetPlotVisibility", {plotKey, code, fade, delay});
    }
    void ResetVisibility(uint32_t code) const { Trace("ResetVisibility", {code}); }
    int32_t detail = 0;
};

class CoastalWaves : public System
{
public:
    CoastalWaves() : System("CoastalWaves") {}
    void Load() { Record("Load"); }
    void Create() { Record("Create"); }
    void Update(float) { Record("Update"); }
    void Release() { Record("Release"); }
    void BuildGeometry() { Record("BuildGeometry"); }
    void ReleaseGeometry() { Record("ReleaseGeometry"); }
    uint32_t rebuildWord = 0;
    // Console switches: the waves themselves and their crashing effects.
    uint8_t shown = 1;
    uint8_t crashes = 1;
};

// The clutter on each plot and layer (0 terrain, 1 feature, 2 resource, 3 ice), and the
// plot's suppression per kind.
class ClutterPlotStates : public PlainSystem
{
public:
    using PlainSystem::PlainSystem;
    // 0 when the plot has none on the layer.
    uint32_t GetClutter(uint64_t plotKey, int32_t layer) const;
    void AddClutter(uint64_t plotKey, int32_t layer, uint32_t clutter, int32_t flag);
    void RemoveClutter(uint64_t plotKey, int32_t layer, uint32_t clutter);
    void SetClutterState(uint64_t plotKey, int32_t layer, int32_t clutterState) const
    {
        Trace("SetClutterState", {plotKey, layer, clutterState});
    }
    void SetSuppressed(uint64_t plotKey, int32_t kind, int32_t on) const { Trace("SetSuppressed", {plotKey, kind, on}); }
    // The instance counts to "Clutter.log".
    void WriteInstanceLog() const { Record("WriteInstanceLog"); }
    void Release()
    {
        entries.clear();
        PlainSystem::Release();
    }

    struct Entry
    {
        uint64_t plotKey;
        int32_t layer;
        uint32_t clutter;
    };
    std::vector<Entry> entries;
};

} // namespace WorldViewStandIn

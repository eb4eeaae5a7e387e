#pragma once
// The coastal waves as the world view's core drives them: the core reaches the waves, their
// "Wave" art consumer and their water query only through this face (MakeWorldViewWaves), in
// its load, create, frame, render and shutdown steps and its console switches.
#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>
#include <memory>

class BlockerDatabase;
class IArtDefConsumer;
class WaterPlotMap;
struct RenderView;
namespace Engine
{
class TerrainFeaturelineDatabase;
}
namespace Graphics
{
class VisualEffectSystem;
}

namespace CoastalWaves
{
class CoastalWaveSystem;

// What the waves of a map are placed from, read during Create only (the pointers are kept).
struct WorldViewWavesCreateRecord
{
    const Engine::TerrainFeaturelineDatabase* lines = nullptr;
    // The plots' water classes and how a world position finds its plot.
    const WaterPlotMap* waterPlots = nullptr;
    ZhqMatrixRow worldToHex = ZhqMatrixRow::Identity();
    int32_t mapWidth = 0;
    bool wraps = false;
    Graphics::VisualEffectSystem* effects = nullptr; // the crash effects
    const BlockerDatabase* blockers = nullptr;
    float worldMinX = 0.0f;
    float worldMaxX = 0.0f;
    float worldWidth = 0.0f; // plots across x plot spacing
};

class WorldViewWaves
{
public:
    virtual ~WorldViewWaves() = default;
    // The "Wave" art consumer, registered by the core with the others.
    virtual IArtDefConsumer& Art() = 0;
    // The wave technique and its constants; without them the waves are placed, not drawn.
    virtual bool Load() = 0;
    virtual void Create(const WorldViewWavesCreateRecord& record) = 0;
    virtual void Update(float elapsed) = 0;
    // The frame's draw states, then one "Waves" set per map copy of the view.
    virtual void Render(const RenderView& view, const uint16_t* viewConstants) = 0;
    // After a graphics-option change: the draw states are made again at the next render.
    virtual void OptionsChanged() = 0;
    virtual void Shutdown() = 0;
    // On unload: the technique and its constants go.
    virtual void Unload() = 0;
    // The console's "toggle coastwaves" (off releases the waves) and "wavecrashes".
    virtual void SetEnabled(bool enabled) = 0;
    virtual bool IsEnabled() const = 0;
    virtual void SetCrashEffects(bool on) = 0;
    virtual bool GetCrashEffects() const = 0;
    // The system behind the face, for tests and benchmarks.
    virtual CoastalWaveSystem& System() = 0;
};

std::unique_ptr<WorldViewWaves> MakeWorldViewWaves();
} // namespace CoastalWaves

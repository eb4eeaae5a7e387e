#pragma once
// The water as the world view's core drives it: the core reaches the process-wide water
// context and its library only through this face (MakeWorldViewWater), in its art, load,
// event, frame, option, console, shutdown and unload steps.
#include <cstdint>
#include <vector>
#include <memory>

class IArtDefConsumer;
class IArtDefListener;
class WaterContext;
class WaterLibrary;
struct TerrainWaterTypeBinding;

class WorldViewWater
{
public:
    virtual ~WorldViewWater() = default;
    // The "Water" art's consumer (the library) and the context's listener to it.
    virtual IArtDefConsumer& Art() = 0;
    virtual IArtDefListener& ArtListener() = 0;
    // The library loaded again with the context out of it, then the context back in.
    virtual void Load(uint32_t worker, const std::vector<TerrainWaterTypeBinding>* bindings, int32_t reflectionPasses,
                      bool dropTopMip) = 0;
    virtual void Attach(uint32_t worker) = 0;
    virtual void SetPlotVisible(int64_t x, int64_t y, bool visible, float duration, float delay) = 0;
    virtual void SubmitMain() = 0;
    virtual void SubmitOverlay() = 0;
    virtual void SetLowQuality(bool on) = 0;
    virtual void SetReflectionPasses(int32_t passes) = 0;
    // The console's pass count: the library's copy and the context's.
    virtual void SetReflectionPassCount(int32_t passes) = 0;
    virtual void ToggleFlags(uint32_t bits) = 0;
    virtual void Release() = 0;
    // On unload: the context out of the library, then the library's sets.
    virtual void Unload() = 0;
    // The water behind the face: for its create and draw steps, the update job, tests and
    // benchmarks.
    virtual WaterContext& Context() = 0;
    virtual WaterLibrary& Library() = 0;
};

std::unique_ptr<WorldViewWater> MakeWorldViewWater();

#pragma once
// The farms as the world view's core drives them: the core reaches the farm system and its
// "Farms" art only through this face (MakeWorldViewFarms), in its art, load, create, event,
// shutdown and unload steps and the farm lines of "Renderer.log".
#include <cstdint>
#include <memory>

class BlockerDatabase;
class IArtDefConsumer;
class IArtDefListener;
class LandmarkArtConsumer;
class ModelDrawSettingsHolder;
class PlotGrid;
namespace Graphics
{
class FOWMeshVisSystem;
class ModelVisSystem;
} // namespace Graphics

namespace WorldView
{
class FarmArtDefinitions;
class FarmSystem;
struct FarmMapInfo;
struct FarmServices;
struct FarmTileGrid;
struct FarmTotals;

// What the farms load with, read during Load only (the pointers are kept).
struct WorldViewFarmsLoadRecord
{
    float plotSize = 0.0f; // the size of plot the farm art lays out its fields on
    // The landmark art the farm models are read from.
    LandmarkArtConsumer* landmarkArt = nullptr;
    Graphics::ModelVisSystem* modelVis = nullptr;
    Graphics::FOWMeshVisSystem* fogMeshVis = nullptr;
    BlockerDatabase* blockers = nullptr;
};

class WorldViewFarms
{
public:
    virtual ~WorldViewFarms() = default;
    // The "Farms" art: its consumer and the draw settings it shares; the listener to it.
    virtual IArtDefConsumer& Art() = 0;
    virtual ModelDrawSettingsHolder& ArtDrawSettings() = 0;
    virtual IArtDefListener& ArtListener() = 0;
    // Before a game's world view loads: the last game's farms, then the art's records.
    virtual void Reset() = 0;
    // The art's plot size and model reader, then the system.
    virtual void Load(const WorldViewFarmsLoadRecord& record) = 0;
    // False (nothing created) for a map whose size is not positive.
    virtual bool Create(const FarmMapInfo& map, PlotGrid* plotGrid, const FarmServices& services) = 0;
    virtual void Shutdown(uint32_t worker) = 0;
    // On unload: the art's records.
    virtual void Unload() = 0;

    // Whether the art makes a farm of the improvement.
    virtual bool IsFarm(uint32_t improvementHash) const = 0;
    virtual void AddFarm(uint32_t worker, uint64_t plotKey, uint32_t improvementHash) = 0;
    virtual void RemoveFarm(uint32_t worker, uint64_t plotKey) = 0;
    virtual bool HasFarm(uint64_t plotKey) const = 0;
    virtual void SetOwner(uint32_t worker, uint64_t plotKey, uint32_t player) = 0;
    virtual void SetResource(uint32_t worker, uint64_t plotKey, uint32_t resourceHash) = 0;
    virtual void SetState(uint32_t worker, uint64_t plotKey, uint8_t state) = 0;
    virtual void SetEra(uint32_t worker, uint64_t plotKey, uint32_t era) = 0;
    virtual void SetVisibility(uint32_t worker, uint64_t plotKey, uint32_t visibility, float duration, float delay) = 0;
    virtual void SetAllVisibility(uint32_t worker, uint32_t visibility) = 0;
    virtual void SetEraForPlayer(uint32_t worker, uint32_t player, uint32_t era) = 0;

    // This game's tile grid, the farms it added and what their layouts built.
    virtual const FarmTileGrid& Tiles() const = 0;
    virtual uint32_t AddedCount() const = 0;
    virtual const FarmTotals& Totals() const = 0;

    // The system behind the face: for the background update's steps, tests and benchmarks.
    virtual FarmSystem& System() = 0;
    virtual FarmArtDefinitions& ArtDefinitions() = 0;
};

std::unique_ptr<WorldViewFarms> MakeWorldViewFarms();
} // namespace WorldView

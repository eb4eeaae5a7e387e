#pragma once
// The world-view tests' art fixture as the demo's material set: the terrain art the tests
// configure from, with its 30 materials.
#include <memory>

class ClutterDefinitions;
class TerrainBlockReader;
class TerrainMaterialSet;
struct TerrainGPUMaterial;
namespace AssetObjects
{
class ArtDefSet;
}

class TerrainDemoArt
{
public:
    TerrainDemoArt();
    ~TerrainDemoArt();
    bool Load();
    const TerrainMaterialSet& Set() const;
    const TerrainGPUMaterial* Records() const;

private:
    struct State;
    std::unique_ptr<State> m_State;
};

// The world-view tests' forest art ("FoliageSets") as the demo's clutter definitions.
class ClutterDemoArt
{
public:
    ClutterDemoArt();
    ~ClutterDemoArt();
    bool Load();
    const ClutterDefinitions& Definitions() const;

private:
    struct State;
    std::unique_ptr<State> m_State;
};

// The world-view tests' "WaterSettings" art (the element "Standard", five materials) and the
// reader of its textures.
class WaterDemoArt
{
public:
    WaterDemoArt();
    ~WaterDemoArt();
    bool Load();
    AssetObjects::ArtDefSet& Set();
    TerrainBlockReader& Reader();

private:
    struct State;
    std::unique_ptr<State> m_State;
};

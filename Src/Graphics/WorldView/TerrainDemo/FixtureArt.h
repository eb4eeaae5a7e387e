#pragma once
// The world-view tests' art fixture as the demo's material set: the terrain art the tests
// configure from, with its 30 materials.
#include <memory>

class ClutterDefinitions;
class TerrainMaterialSet;
struct TerrainGPUMaterial;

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

// The demo's art is the terrain tests' fixture art (WorldTerrainTestSupport).
#include "FixtureArt.h"

#include "Graphics/WorldView/Terrain/Tests/ArtFixtures.h"

#include "Graphics/WorldView/Terrain/Clutter/ClutterDefinitions.h"
#include "Graphics/WorldView/Terrain/TerrainMaterialSet.h"

// Wraps the shared art fixture three times, for terrain materials, clutter definitions and water
// settings. A Load adds its block entries to the fixture before loading the art, and the terrain
// and clutter versions then configure their own object from the fixture's set. The accessors hand
// out references or pointers into State, so what they return lives no longer than the demo object.
struct TerrainDemoArt::State
{
    ArtFixtures::Fixture fixture;
    TerrainMaterialSet set;
    // Zeroed at construction; Load leaves them as they are.
    TerrainGPUMaterial records[kTerrainMaterialRecordCount] = {};
};

TerrainDemoArt::TerrainDemoArt() : m_State(std::make_unique<State>())
{
}
// Defaulted here because unique_ptr needs the complete State to delete it, and the header only
// declares it.
TerrainDemoArt::~TerrainDemoArt() = default;

bool TerrainDemoArt::Load()
{
    ArtFixtures::AddDefaultTerrainEntries(m_State->fixture.Blocks());
    if (!m_State->fixture.Load(ArtFixtures::DefaultTerrainArt()))
        return false;
    m_State->set.Configure(m_State->fixture.Set());
    return true;
}

const TerrainMaterialSet& TerrainDemoArt::Set() const
{
    return m_State->set;
}

const TerrainGPUMaterial* TerrainDemoArt::Records() const
{
    return m_State->records;
}

struct ClutterDemoArt::State
{
    ArtFixtures::Fixture fixture;
    ClutterDefinitions definitions;
};

ClutterDemoArt::ClutterDemoArt() : m_State(std::make_unique<State>())
{
}
ClutterDemoArt::~ClutterDemoArt() = default;

bool ClutterDemoArt::Load()
{
    ArtFixtures::AddForestEntries(m_State->fixture.Blocks());
    if (!m_State->fixture.Load({ArtFixtures::ForestArt()}))
        return false;
    m_State->definitions.Configure(m_State->fixture.Set());
    // Art that loads but yields no clutter set counts as a failure.
    return m_State->definitions.GetSetCount() > 0;
}

const ClutterDefinitions& ClutterDemoArt::Definitions() const
{
    return m_State->definitions;
}

struct WaterDemoArt::State
{
    ArtFixtures::Fixture fixture;
};

WaterDemoArt::WaterDemoArt() : m_State(std::make_unique<State>())
{
}
WaterDemoArt::~WaterDemoArt() = default;

bool WaterDemoArt::Load()
{
    ArtFixtures::AddDefaultWaterEntries(m_State->fixture.Blocks());
    return m_State->fixture.Load(ArtFixtures::DefaultWaterArt());
}

AssetObjects::ArtDefSet& WaterDemoArt::Set()
{
    return m_State->fixture.Set();
}

TerrainBlockReader& WaterDemoArt::Reader()
{
    // The fixture is itself the block reader, so this refers into State.
    return m_State->fixture;
}

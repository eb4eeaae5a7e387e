#pragma once
// The world view's wonder movies: the "WonderMovie" art, the system that keeps one sequence a
// wonder plot (over the world's model and fog-of-war vises), and the reveal the event handlers
// started with what it holds of the game-core record, camera and lighting.
#include "Graphics/WorldView/WonderMovieSystem/WonderMovieArtData.h"
#include "Graphics/WorldView/WonderMovieSystem/WonderMovieEntryAssets.h"
#include "Graphics/WorldView/WonderMovieSystem/WonderMovieFogVis.h"
#include "Graphics/WorldView/WonderMovieSystem/WonderMovieModelVis.h"
#include "Graphics/WorldView/WonderMovieSystem/WorldView_WonderMovieSystem.h"

#include "Graphics/ArtDefs/ArtDefInterfaces.h"
#include "Graphics/WorldView/Terrain/DecalManager.h"
#include "Graphics/WorldView/WorldView_AsyncUpdateManager.h"
#include "Platform/SpinLock.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

struct Blocker;
struct WorldGrid;
class FeatureGrid;
class PlotChangeBuffer;
namespace Engine
{
class TerrainFlattenGrid;
class TerrainHeightSampler;
} // namespace Engine

namespace WorldViewInternal
{
// The world the movies stand in: the ground under them and where their road connection points
// go (the plot registry's change buffer, merged before the route build reads the plots).
struct WonderGround
{
    const Engine::TerrainHeightSampler* heights = nullptr;
    PlotChangeBuffer* roadPoints = nullptr;
    // Where the movies' ground decals go (null: they lay none), binned as the landmarks' are.
    TerrainDecalStoreList* decalStores = nullptr;
    DecalRect decalWorld{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t decalColumns = 1;
    int32_t decalRows = 1;
};

// The movies' decal service: each movie's ground decals one decal set of the movies' own decal
// manager (a store in the terrain's list while a game runs), laid where the movie stands and
// shown in the asset states their masks name. Sets change on the calling worker's list; the
// world view applies them after the movies' update.
class WonderDecals final : public WonderMovies::WonderMovieDecalService
{
public:
    ~WonderDecals() override { Shutdown(); }
    void Init(const WonderGround& ground);
    // The sets applied and freed, the store out of the terrain's list, the templates dropped.
    void Shutdown();
    void ApplyPending() { m_Manager.ApplyPending(); }
    uint32_t AddDecals(uint32_t worker, const WonderMovies::WonderMovieAsset& asset,
                       const float placement[16]) override;
    void SetDecalState(uint32_t worker, uint32_t handle, uint32_t decal, uint32_t state) override;
    void RemoveDecals(uint32_t worker, uint32_t handle) override;
    // Decals laid this game.
    uint32_t DecalsLaid() const { return m_uLaid; }
    DecalManager& Manager() { return m_Manager; }

private:
    struct Templates
    {
        std::vector<DecalTemplate> templates;
        std::vector<const DecalTemplate*> pointers;
    };
    DecalSet* SetOf(uint32_t handle) const;

    DecalManager m_Manager;
    bool m_bReady = false;
    // A handle's set at handle - 1 (null once removed) with the templates it names, kept until
    // the shutdown since a removed set is freed only by the next apply.
    struct Laid
    {
        DecalSet* set = nullptr;
        std::unique_ptr<Templates> templates;
    };
    std::vector<Laid> m_Sets;
    uint32_t m_uLaid = 0;
};

// The movies' terrain service: the ground height (the water's where it is higher, 0 without a
// sampler), every attachment kept, each movie's road points as small items of kind 1 of its plot
// (at most 48), taken off the plot when the movie goes, and each movie's footprint a blocker of
// the landmarks' kind. The blocker database is written by the world's update job, so a movie's
// blocker is posted and added (or taken away) by the update's synchronous step.
class WonderTerrain final : public WonderMovies::WonderMovieTerrainService, public PostedBlockers
{
public:
    static constexpr uint8_t kRoadPointKind = 1;
    static constexpr uint32_t kBlockerKind = 4; // as the landmarks' footprints
    ~WonderTerrain() override { DropPosted(); }
    void Set(const WonderGround& ground) { m_Ground = ground; }
    float GetHeight(float x, float y) override;
    void CullAttachments(const WonderMovies::WonderMovieCullPoint*, uint32_t, uint8_t*) override {}
    void AddRoadPoints(uint64_t plotKey, const WonderMovies::WonderMovieRoadPoint* points, uint32_t count) override;
    void RemoveRoadPoints(uint64_t plotKey) override;
    // The footprint placed, posted; 0 for an asset without one.
    uint64_t AddBlocker(const WonderMovies::WonderMovieAsset& asset, const float placement[16]) override;
    void RemoveBlocker(uint64_t handle) override;
    void ApplyPosted(BlockerDatabase& blockers) override;
    // The game's end: posts not applied are dropped (the database frees those it holds).
    void DropPosted();
    // Road points handed to the plots and blockers added to the database this game.
    uint32_t RoadPointsAdded() const { return m_uRoadPoints; }
    uint32_t BlockersAdded() const { return m_uBlockers; }
    void ResetCounts() { m_uRoadPoints = m_uBlockers = 0; }

private:
    struct PostedBlocker
    {
        uint64_t handle = 0;
        ZhqVector2* points = nullptr; // owned until added
        uint16_t* indices = nullptr;
        uint32_t pointCount = 0;
        uint32_t triangles = 0;
    };

    WonderGround m_Ground;
    uint32_t m_uRoadPoints = 0;
    Platform::SpinLock m_PostLock; // the posts and the added table
    std::vector<PostedBlocker> m_Posted;
    std::vector<uint64_t> m_Removals;
    std::vector<std::pair<uint64_t, Blocker*>> m_Added;
    uint64_t m_uLastHandle = 0;
    uint32_t m_uBlockers = 0;
};

struct WorldViewWonderMovies
{
    // At load: the art takes its assets from the wonder-movie library only, which the package
    // loader fills as the library of the asset class "WonderMovie".
    void Load();
    // Once per game, with the world's vises and map: the system's ports and hex axes, the
    // terrain plot grid the facings read and the grid a flattening wonder's hex is marked in.
    void Start(Graphics::ModelVisSystem& models, Graphics::FOWMeshVisSystem& fogMeshes, const WorldGrid& grid,
               int32_t mapWidth, int32_t mapHeight, const FeatureGrid* plots, Engine::TerrainFlattenGrid* flatten,
               const WonderGround& ground = {});
    // What the system reads and marks of the world: the facing sides of the plot grid (the
    // feature grid's flag word: river sides 0-5, coast sides 12-17, the plot's class 24-25, 1
    // for the coast's water), the flattening grid and the entries' descriptions.
    WonderMovies::WonderMovieWorld World(int32_t mapWidth, int32_t mapHeight);
    // Every movie released, the reveal forgotten; "Renderer.log" says what the game held
    // (" Wonder movies at shutdown: <movies> movies, <meshes> visible wonder meshes, <reveals>
    // reveals started", " Wonder movies: <points> road connection points handed to their plots, <decals>
    // ground decals laid, <blockers> blockers added").
    void Stop(uint32_t worker);

    // Every movie rebuilt when the art was configured again.
    struct ArtListener final : IArtDefListener
    {
        explicit ArtListener(WorldViewWonderMovies* owner) : movies(owner) {}
        WorldViewWonderMovies* movies;
        void OnArtDefsChanged(uint32_t worker) override;
    };

    const FeatureGrid* plotGrid = nullptr;
    Engine::TerrainFlattenGrid* flattenGrid = nullptr;

    WonderMovies::WonderMovieArtData art; // the "WonderMovie" art consumer
    WonderMovies::WonderMovieSystem system;
    WonderMovies::WonderMovieEntryAssets assets; // what the sequences read of their entries
    std::unique_ptr<WonderMovies::WonderMovieModelVis> vis;
    std::unique_ptr<WonderMovies::WonderMovieFogVis> fog;
    WonderTerrain terrain;
    WonderDecals decals;

    bool HasWonderArt(uint32_t buildingHash) const { return art.FindDef(buildingHash) != nullptr; }
    bool IsPlaying() const { return playing; }
    // The movie in the reveal slot while one plays.
    const WonderMovies::WonderMovie* RevealMovie() const { return playing ? system.GetRevealMovie() : nullptr; }

    // The reveal the events started: its game-core record, plot and city.
    bool playing = false;
    uint32_t sequence = 0;
    uint64_t plotKey = 0;
    uint64_t city = 0;
    uint32_t revealsStarted = 0;  // this game's
    float elapsed = 0.0f;         // seconds since the reveal started
    float revealThreshold = 0.0f; // seconds before the reveal takes the camera
    uint32_t cameraFrames = 0;    // frames the reveal's camera placed the game's
    bool endReached = false;      // the reveal played to its end (said once)
    // The reveal's lighting: its time-of-day set, blend time and the blend back.
    uint32_t timeOfDayPreset = 0;
    float blendTime = 0.0f;
    float restoreTime = 0.0f;
    ArtListener listener{this};
};
} // namespace WorldViewInternal

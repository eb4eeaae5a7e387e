#pragma once
// The landmark system: what cities build on the map (their districts and buildings) and the
// single-plot landmarks of improvements, features, resources and national parks. Entry points
// run on the main thread from the world view's event handlers and write only wanted values,
// pending lists and dirty lists; the frame update moves them to applied values and work
// lists after the asynchronous job was waited for, so no lock is taken. Wall buildings go to
// the dynamic-geometry system.
#include "Graphics/ArtDefs/ArtDefInterfaces.h"
#include "Graphics/WorldView/Landmarks/LandmarkArtData.h"
#include "Graphics/WorldView/Landmarks/LandmarkDecals.h"
#include "Graphics/WorldView/Landmarks/LandmarkLayoutPass.h"
#include "Graphics/WorldView/Landmarks/LandmarkRecords.h"
#include "Graphics/WorldView/Terrain/DecalManager.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisDrawDataModels.h"

#include <cstdint>
#include <vector>
#include <string>

class BlockerDatabase;
class FeatureGrid;
class PlotGrid;
class WorldViewTranslate;
namespace Engine
{
class TerrainFlattenGrid;
class TerrainHeightSampler;
} // namespace Engine
namespace Graphics
{
class FOWMeshVisSystem;
class ModelVisSystem;
class ModelVisDrawDataModels;
} // namespace Graphics
namespace WorldView
{
struct WorldInfo;
class DynamicManager;
class RouteSystem;
} // namespace WorldView

// What the landmark code reads of the map: the wrap mode (1 wraps in x), the cube-to-world
// transform (an axis per cube coordinate and the origin) and the size in plots.
struct LandmarkMapDescription
{
    int32_t wrapMode = 0;
    float axes[3][2] = {};
    float origin[2] = {0.0f, 0.0f};
    int32_t width = 0;
    int32_t height = 0;
};

// The services every builder and update routine is handed.
struct LandmarkLayoutContext
{
    Graphics::ModelVisSystem* models = nullptr;
    Graphics::FOWMeshVisSystem* fogMeshes = nullptr;
    WorldView::DynamicManager* dynamic = nullptr;
    LandmarkMapDescription map;
    BlockerDatabase* blockers = nullptr;
    const Engine::TerrainHeightSampler* heights = nullptr;
    Engine::TerrainFlattenGrid* flatten = nullptr;
    WorldView::RouteSystem* routes = nullptr;
    PlotGrid* plotGrid = nullptr;
    const FeatureGrid* featureGrid = nullptr;
    // Appeal values to appeal tags for the variant lookups; null: every appeal is tag 0.
    const WorldViewTranslate* translate = nullptr;
    // The model behind an attachment's package entry; null reads the landmark model libraries.
    LandmarkArtDefinitions::LandmarkEntryReader attachmentModels = nullptr;
    // The system's own ground decals; null: none are laid.
    DecalManager* decals = nullptr;
    LandmarkVisuals::LandmarkDecalTemplates* decalTemplates = nullptr;
    // The models' draw data as the model vises read it.
    Graphics::ModelVisDrawDataModels* visModels = nullptr;
};

// What LandmarkSystem::Create takes besides the map.
struct LandmarkCreateServices
{
    const Engine::TerrainHeightSampler* heights = nullptr;
    WorldView::RouteSystem* routes = nullptr;
    PlotGrid* plotGrid = nullptr;
    BlockerDatabase* blockers = nullptr;
    const FeatureGrid* featureGrid = nullptr;
    Engine::TerrainFlattenGrid* flatten = nullptr;
    WorldView::DynamicManager* dynamic = nullptr;
    // Null: the process-wide translation tables.
    const WorldViewTranslate* translate = nullptr;
    // The decal store goes into this list while the world exists; none: no decals.
    TerrainDecalStoreList* decalStores = nullptr;
    DecalRect decalWorld = {};
    int32_t decalColumns = 1;
    int32_t decalRows = 1;
};

class LandmarkSystem final : public IArtDefListener
{
public:
    LandmarkSystem() = default;
    ~LandmarkSystem() override;
    LandmarkSystem(const LandmarkSystem&) = delete;
    LandmarkSystem& operator=(const LandmarkSystem&) = delete;

    // ---- Life cycle, in the world view's order.
    void Init();
    void Load(LandmarkArtConsumer* art, Graphics::ModelVisSystem* models, Graphics::FOWMeshVisSystem* fogMeshes,
              BlockerDatabase* blockers);
    // The consumer's model library under "CityBuildings" and "TileBase"; the callbacks are kept
    // in the consumer.
    void RegisterAssetClasses(LandmarkArtConsumer* art, LandmarkArtConsumer::LoadCallback first,
                              LandmarkArtConsumer::LoadCallback second);
    void UnregisterAssetClasses(LandmarkArtConsumer* art);
    void Create(const WorldView::WorldInfo& map, const LandmarkCreateServices& services);
    // Logs the records the game left to "Renderer.log", then releases every record and block.
    void Shutdown(uint32_t worker);
    // The "Landmarks" art was reloaded: records are laid out again with their new art; what
    // lost its art is dropped.
    void OnArtChanged(uint32_t worker);
    void OnArtDefsChanged(uint32_t workerIndex) override { OnArtChanged(workerIndex); }

    // ---- Per frame (the asynchronous update manager).
    // Advances the fades of the fading records and rebuilds the blockers of the cities the job
    // has just laid out.
    void UpdateFades(uint32_t worker, float seconds);
    // The frame update: hands what the job laid out to the visual builder, follows released
    // feature-line blockers, merges pending records, destroys removed ones, copies wanted values
    // to applied ones and fills the work lists for the next job.
    void Update(uint32_t worker, float seconds);
    // True while the work lists hold records for the job.
    bool HasPendingWork() const;
    // The job's passes: variants, transforms, plot items and city blocks of what needs a
    // layout; then the cities whose plots' routes changed are queued again.
    void RunLayoutPass(uint32_t worker);
    void RunRoadFitPass(uint32_t worker);
    // Off: the layout pass only marks what needs a layout as laid out, keeping the variants,
    // transforms and blocks the records hold (callers that place records by hand). On at start.
    void SetLayoutGeneration(bool on) { m_bLayoutGeneration = on; }
    // Every district on the plot needs a layout, and its city joins the city work list once.
    void QueueCityForPlot(uint64_t plot);

    // The process-wide debug mask ("lmsys"); bit 0 jitters large city-block models.
    static uint32_t GetDebugFlags();
    static void SetDebugFlags(uint32_t flags);

    // ---- Cities, districts and buildings.
    void AddCity(uint64_t city, uint64_t centrePlot, int32_t owner);
    void RemoveCity(uint64_t city);
    void SetCityPopulation(uint64_t city, uint32_t population);
    void AddDistrict(uint64_t city, uint64_t plot, uint32_t districtType);
    void RemoveDistrict(uint64_t city, uint64_t plot);
    void SetDistrictState(uint64_t city, uint64_t plot, uint8_t state);
    void SetDistrictAppeal(uint64_t city, uint64_t plot, int32_t appeal);
    void SetDistrictEraAndCulture(uint64_t city, uint64_t plot, uint32_t era, uint32_t culture);
    void SetDistrictDamage(uint64_t city, uint64_t plot, int32_t damage, int32_t maximum);
    void SetDistrictVisibility(uint64_t city, uint64_t plot, uint32_t visibility, float fadeDuration, float fadeDelay);
    void AddBuilding(uint64_t city, uint64_t plot, uint32_t buildingType);
    void RemoveBuilding(uint64_t city, uint32_t buildingType);
    void SetBuildingState(uint64_t city, uint32_t buildingType, uint8_t state);
    void SetBuildingVisibility(uint64_t city, uint32_t buildingType, uint32_t visibility, float fadeDuration,
                               float fadeDelay);
    void ToggleDistrictBuilding(uint64_t city, uint64_t plot, uint32_t buildingType);
    void AddWallBuilding(uint64_t city, uint64_t plot, uint32_t buildingType);
    void RemoveWalls(uint64_t city, uint64_t plot);
    void SetWallState(uint64_t city, uint64_t plot, uint8_t state);
    void SetWallVisibility(uint64_t city, uint64_t plot, uint32_t visibility, float fadeDuration, float fadeDelay);
    void SetCombatVisibility(uint64_t plot, float weight);

    // ---- Single-plot landmarks.
    void AddLandmark(uint64_t plot, uint32_t landmarkType);
    void RemoveLandmark(uint64_t plot);
    void SetLandmarkVisibility(uint64_t plot, uint32_t visibility, float fadeDelay, float fadeDuration);
    void SetLandmarkState(uint64_t plot, uint8_t state);
    void SetLandmarkOwner(uint64_t plot, int32_t owner);
    void SetLandmarkEraAndCulture(uint64_t plot, uint32_t era, uint32_t culture);
    void SetLandmarkResource(uint64_t plot, uint32_t resource);
    void SetLandmarkAppeal(uint64_t plot, int32_t appeal);
    void SetLandmarkActivated(uint64_t plot, uint8_t activated);

    // ---- Everything of a player or a plot.
    void SetPlayerEra(int32_t player, uint32_t era);
    void SetPlotAppeal(uint64_t plot, int32_t appeal);
    void ResetLandmarkVisibility(uint32_t visibility);
    void ResetDistrictVisibility(uint32_t visibility);
    void ResetBuildingVisibility(uint32_t visibility);
    void ResetWallVisibility(uint32_t visibility);

    // ---- Reading back (tests, diagnostics).
    const CityRecord* FindCity(uint64_t city) const;
    const DistrictRecord* FindDistrict(uint64_t plot) const;
    const BuildingRecord* FindBuilding(uint64_t city, uint32_t buildingType) const;
    const LandmarkRecord* FindLandmark(uint64_t plot) const;
    const LandmarkLayoutContext& Context() const { return m_Context; }
    // The system's ground decals (in the terrain's store list from Create to Shutdown).
    const DecalManager& GetDecals() const { return m_Decals; }
    DecalManager& GetDecals() { return m_Decals; }
    // Called at the end of each update with the decal changes it queued, before they are
    // applied (test journals read them there).
    using DecalObserver = void (*)(void* user, const DecalManager& decals);
    void SetDecalObserver(DecalObserver observer, void* user)
    {
        m_pDecalObserver = observer;
        m_pDecalObserverUser = user;
    }
    void SetAttachmentModelReader(LandmarkArtDefinitions::LandmarkEntryReader reader)
    {
        m_Context.attachmentModels = reader;
    }
    const LandmarkArtData* ArtData() const { return m_pArtData; }
    uint32_t GetBlockerStamp() const { return m_BlockerStamp; }
    // The visuals the visual builder made since the world was created.
    struct BuiltCounts
    {
        uint32_t models = 0, fogMeshes = 0, blockers = 0, decalSets = 0;
        uint32_t groundedDecals = 0; // block decals laid on a grounding material
    };
    BuiltCounts GetBuiltCounts() const { return m_Built; }
    struct PoolSizes
    {
        uint32_t landmarks, cities, districts, buildings; // records in use
        uint32_t landmarkBlocks, cityBlocks, districtBlocks, buildingBlocks;
    };
    PoolSizes GetPoolSizes() const;
    struct ListSizes
    {
        uint32_t dirtyLandmarks, dirtyCities, landmarkWork, cityWork, fadingLandmarks, fadingCities;
    };
    ListSizes GetListSizes() const;
    // Every live record with its wanted values and list memberships, in pool order, as JSON.
    std::string DumpRecordsJson() const;

private:
    // The plot key with x wrapped on a wrapping map; false off the map.
    bool NormalisePlot(uint64_t& plot) const;
    void PlotPosition(uint64_t plot, float out[2]) const;
    CityRecord* City(uint64_t id) const;
    CityRecord* CityAt(uint64_t centrePlot) const;
    DistrictRecord* District(uint64_t plot) const;
    BuildingRecord* Building(const CityRecord& city, uint32_t buildingType) const;
    LandmarkRecord* Landmark(uint64_t plot) const;
    // The city of the id and its district on the plot (the plot normalised); null when the
    // plot is off the map or either is missing.
    DistrictRecord* CityDistrict(uint64_t id, uint64_t& plot, CityRecord*& city) const;
    void MarkDirty(CityRecord& city);
    void MarkDirty(LandmarkRecord& landmark);
    // The district's art for a building type: exact, then "DEFAULT", then the error building
    // or none.
    const DistrictBuildingArt* BuildingArt(const DistrictArt* district, uint32_t buildingType) const;
    void FoldSignature(DistrictRecord& district, const DistrictBuildingArt* art) const;
    // A new district's main transform: its plot's position, turned to the coast when its art
    // asks; it then needs a layout.
    void PlaceDistrict(DistrictRecord& district, const CityRecord& city) const;
    bool HasWalls(uint32_t districtType) const;
    template <class F> void ForEachListedOnPlot(uint64_t plot, F f);

    void DestroyDistrict(DistrictRecord* district);
    void DestroyBuilding(BuildingRecord* building);
    void DestroyCity(CityRecord* city);
    void DestroyLandmark(LandmarkRecord* landmark);
    void UpdateCity(CityRecord& city);
    void UpdateLandmark(LandmarkRecord& landmark);
    void ReleaseEverything();
    // Layout pass steps.
    LandmarkLayout::VariantTags LayoutTags(const LandmarkLook& look) const;
    void UpdateLandmarkLayout(LandmarkRecord& landmark);
    void UpdateDistrictLayout(DistrictRecord& district, uint64_t centrePlot);
    // The convex outline and road entries of a district, after its core blocks are made.
    void BuildDistrictOutline(DistrictRecord& district) const;
    // Walls of the walled districts from the roads that reached them; blocks on roads hide.
    void FitCityToRoads(CityRecord& city);
    // Frame update steps.
    void BuildLaidOutLandmarks();
    void BuildLaidOutCities();
    void FollowBlockerChanges();
    void ApplyDirtyLandmark(LandmarkRecord& landmark);
    void ApplyDirtyCity(CityRecord& city);
    void RebuildLandmarkVisuals(LandmarkRecord& landmark);
    void RebuildBuildingVisuals(BuildingRecord& building);
    void RebuildDistrictVisuals(CityRecord& city, DistrictRecord& district);
    void PlaceBuilding(BuildingRecord& building);
    void RebuildCityBlocker(CityRecord& city);
    // Advances every fading set of the city; false when none was fading.
    bool AdvanceCity(CityRecord& city, float seconds);
    void SetFlattened(uint64_t plot, bool flattened);
    void CountBuilt(const LandmarkVisualSet& set);

    bool m_bLayoutGeneration = true;
    uint32_t m_BlockerStamp = 0;
    uint32_t m_Worker = 0; // of the call under way, for the destroy routines
    BuiltCounts m_Built;
    DecalManager m_Decals;
    Graphics::ModelVisDrawDataModels m_VisModels; // outlives every vis the system made
    DecalObserver m_pDecalObserver = nullptr;
    void* m_pDecalObserverUser = nullptr;
    LandmarkVisuals::LandmarkDecalTemplates m_DecalTemplates;
    LandmarkLayoutContext m_Context;
    LandmarkArtConsumer* m_pArt = nullptr;
    const LandmarkArtData* m_pArtData = nullptr;
    LandmarkRecordPool m_Landmarks;
    CityRecordPool m_Cities;
    DistrictRecordPool m_Districts;
    BuildingRecordPool m_Buildings;
    LandmarkRecordList<LandmarkRecord> m_DirtyLandmarks;
    LandmarkRecordList<CityRecord> m_DirtyCities;
    LandmarkRecordList<LandmarkRecord> m_LandmarkWork;
    LandmarkRecordList<CityRecord> m_CityWork;
    // The cities the job's passes look through: those standing at the last frame update. The
    // entry points add records to the pool while the job runs, so the passes never walk it.
    std::vector<CityRecord*> m_PassCities;
    LandmarkRecordList<LandmarkRecord> m_FadingLandmarks;
    LandmarkRecordList<CityRecord> m_FadingCities;
};

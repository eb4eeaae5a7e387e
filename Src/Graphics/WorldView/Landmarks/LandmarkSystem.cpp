// The landmark system's life cycle, art reload, debug mask and frame update.
#include "App/Engine/TerrainFlattenGrid.h"
#include "Graphics/ArtDefs/AssetLibraryRegistry.h"
#include "Graphics/Libraries/LandmarkLibraries.h"
#include "Graphics/WorldView/Landmarks/LandmarkArtDiagnostics.h"
#include "Graphics/WorldView/Landmarks/LandmarkNameRegistry.h"
#include "Graphics/WorldView/Landmarks/LandmarkVisualBuilder.h"
#include "Graphics/WorldView/Landmarks/WorldView_LandmarkSims.h"
#include "Graphics/WorldView/Map/PlotGrid.h"
#include "Graphics/WorldView/Map/WorldViewTranslate.h"
#include "Graphics/WorldView/Map/WorldInfo.h"
#include "Graphics/WorldView/Map/WorldView_BlockerDatabase.h"
#include "Platform/Log.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>

namespace
{
// Relaxed order is enough while the mask stands alone: reading it promises nothing about other
// memory written before it was set.
std::atomic<uint32_t> g_DebugFlags{0};

// Plot-grid items of kind 0 (landmark road attachments and footprints).
constexpr uint32_t kLandmarkItemKinds = 1;

// Appends bare members without braces or commas around them, so the caller opens the object and
// places the separators. Nine significant digits let a float be read back to the same value.
void AppendLook(std::string& out, const LandmarkLook& look)
{
    char text[256];
    std::snprintf(text, sizeof text,
                  "\"visibility\":%u,\"state\":%u,\"era\":%u,\"culture\":%u,\"owner\":%d,\"appeal\":%d,"
                  "\"combatHidden\":%u,\"fadeDelay\":%.9g,\"fadeDuration\":%.9g",
                  look.visibility, unsigned{look.state}, look.era, look.culture, look.owner, look.appeal,
                  unsigned{look.combatHidden}, double(look.fadeDelay), double(look.fadeDuration));
    out += text;
}

// A float as JSON: not-a-number and the infinities as strings.
std::string JsonFloat(float value)
{
    // Only not-a-number differs from itself. JSON has no literal for it or for the infinities, and
    // a ratio such as damage over maximum can give them: 0/0 is not-a-number, 5/0 is infinity.
    if (value != value)
        return "\"nan\"";
    if (value > 3.4e38f)
        return "\"inf\"";
    if (value < -3.4e38f)
        return "\"-inf\"";
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", double(value));
    return text;
}

// Low 32 bits first, then the high 32: 0x0000000300000007 gives "[7,3]".
std::string PlotText(uint64_t plot)
{
    char text[48];
    std::snprintf(text, sizeof text, "[%u,%u]", static_cast<uint32_t>(plot), static_cast<uint32_t>(plot >> 32));
    return text;
}
} // namespace

// Frees the storage only. Handing visuals back and taking items off the plot grid is the work of
// Shutdown, which has to run while the services in m_Context still exist.
LandmarkSystem::~LandmarkSystem()
{
    ReleaseEverything();
}

uint32_t LandmarkSystem::GetDebugFlags()
{
    return g_DebugFlags.load(std::memory_order_relaxed);
}

void LandmarkSystem::SetDebugFlags(uint32_t flags)
{
    g_DebugFlags.store(flags, std::memory_order_relaxed);
}

// Empties the consumer's own data object, the one m_pArtData also points at, so art pointers held
// by records must not be used after this until OnArtChanged has relinked them.
void LandmarkSystem::Init()
{
    if (m_pArt)
        m_pArt->Data().Clear();
}

// Keeps plain pointers and takes no ownership. A null consumer leaves m_pArtData null, which the
// rest of the code reads as "no art": OnArtChanged then finds no art for any landmark, district or
// building and destroys them.
void LandmarkSystem::Load(LandmarkArtConsumer* art, Graphics::ModelVisSystem* models,
                          Graphics::FOWMeshVisSystem* fogMeshes, BlockerDatabase* blockers)
{
    m_pArt = art;
    m_pArtData = art ? &art->Data() : nullptr;
    m_Context.models = models;
    m_Context.visModels = &m_VisModels;
    m_Context.fogMeshes = fogMeshes;
    m_Context.blockers = blockers;
}

void LandmarkSystem::RegisterAssetClasses(LandmarkArtConsumer* art, LandmarkArtConsumer::LoadCallback first,
                                          LandmarkArtConsumer::LoadCallback second)
{
    if (!art)
        return;
    AssetLibraryRegistry& registry = AssetLibraryRegistry::Get();
    // Both class names lead to the same model library, which is why unregistering goes by the
    // library's address and not by name.
    registry.RegisterLibrary("CityBuildings", &art->Models());
    registry.RegisterLibrary("TileBase", &art->Models());
    art->callbacks[0] = first;
    art->callbacks[1] = second;
}

void LandmarkSystem::UnregisterAssetClasses(LandmarkArtConsumer* art)
{
    if (art)
        AssetLibraryRegistry::Get().UnregisterLibrary(&art->Models());
}

// Takes the map's shape and the services of one game into m_Context, where the other methods find
// them. Call it after Load: the terrain flattening strength is read from the art Load set, and the
// blockers given there are the fallback.
void LandmarkSystem::Create(const WorldView::WorldInfo& map, const LandmarkCreateServices& services)
{
    LandmarkMapDescription& description = m_Context.map;
    description.wrapMode = map.wrapX ? 1 : 0;
    // The first three rows of the matrix give the axes and the fourth the origin; only the first
    // two components of each are kept.
    for (int axis = 0; axis < 3; ++axis)
        for (int i = 0; i < 2; ++i)
            description.axes[axis][i] = map.hexToWorld[axis][i];
    description.origin[0] = map.hexToWorld[3][0];
    description.origin[1] = map.hexToWorld[3][1];
    description.width = map.mapWidth;
    description.height = map.mapHeight;
    m_Context.heights = services.heights;
    m_Context.routes = services.routes;
    m_Context.plotGrid = services.plotGrid;
    // Unlike the services around it, a null here does not overwrite: the database from Load stays
    // in use.
    if (services.blockers)
        m_Context.blockers = services.blockers;
    m_Context.featureGrid = services.featureGrid;
    m_Context.flatten = services.flatten;
    m_Context.dynamic = services.dynamic;
    m_Context.translate = services.translate ? services.translate : &WorldViewTranslate::Get();
    // A second Create without a shutdown between keeps the store: the records' sets live in it.
    if (services.decalStores && !m_Context.decals)
    {
        m_Decals.Init(services.decalWorld, services.decalColumns, services.decalRows, services.decalStores,
                      "Landmarks");
        m_Context.decals = &m_Decals;
        m_Context.decalTemplates = &m_DecalTemplates;
    }
    if (m_Context.flatten && m_pArtData)
        m_Context.flatten->SetStrength(m_pArtData->terrainFlattening);
    m_BlockerStamp = 0;
    // The art in use, also when "Landmarks" was never configured (art without that consumer).
    const LandmarkArtData* data = m_pArtData;
    Platform::LogLinePrintf(
        u"Renderer.log",
        " Landmark system created for a %d x %d map: art of %u landmarks, %u districts, %u generators\r\n",
        map.mapWidth, map.mapHeight, data ? data->landmarks.Count() : 0u, data ? data->districts.Count() : 0u,
        data ? data->generators.Count() : 0u);
}

// The record goes back to the pool last, because Release resets it and the visuals and plot would
// be lost before they were used. No dirty, work or fading list is touched, so the caller must see
// to it that none still holds the pointer.
void LandmarkSystem::DestroyLandmark(LandmarkRecord* landmark)
{
    LandmarkVisuals::Release(landmark->visuals, m_Worker, m_Context);
    if (m_Context.plotGrid)
    {
        // The mask has one bit per item kind, so 1 takes away kind 0 and leaves items of other
        // kinds on the plot.
        m_Context.plotGrid->RemoveSmallItems(landmark->plot, kLandmarkItemKinds);
        m_Context.plotGrid->RemoveLargeItems(landmark->plot, kLandmarkItemKinds);
    }
    m_Landmarks.Release(landmark);
}

// The plot grid is left alone here; only landmarks and districts take their items off it.
void LandmarkSystem::DestroyBuilding(BuildingRecord* building)
{
    LandmarkVisuals::Release(building->visuals, m_Worker, m_Context);
    m_Buildings.Release(building);
}

// Does not unlink the district from its city: DestroyCity clears the list after its loop, and the
// art reload drops the pointer through KeepIf.
void LandmarkSystem::DestroyDistrict(DistrictRecord* district)
{
    LandmarkVisuals::Release(district->mainVisuals, m_Worker, m_Context);
    LandmarkVisuals::Release(district->blockVisuals, m_Worker, m_Context);
    if (m_Context.plotGrid)
    {
        m_Context.plotGrid->RemoveSmallItems(district->plot, kLandmarkItemKinds);
        m_Context.plotGrid->RemoveLargeItems(district->plot, kLandmarkItemKinds);
    }
    m_Districts.Release(district);
}

// Takes down what the city owns before the city itself: the blocker, then attached and pending
// districts and buildings. Once the record is released its lists are gone, and with them the only
// way from the city to those records.
void LandmarkSystem::DestroyCity(CityRecord* city)
{
    if (city->blocker && m_Context.blockers)
        m_Context.blockers->DisableBlocker(static_cast<Blocker*>(city->blocker));
    for (auto* list : {&city->districts, &city->pendingDistricts})
    {
        for (DistrictRecord* district : *list)
            DestroyDistrict(district);
        // The pointers now name records on the free list, which the next Allocate may hand to
        // someone else.
        list->Clear();
    }
    for (auto* list : {&city->buildings, &city->pendingBuildings})
    {
        for (BuildingRecord* building : *list)
            DestroyBuilding(building);
        list->Clear();
    }
    // The pass list holds plain pointers as well, and a released record would turn up there as an
    // empty city. The dirty, work and fading lists are left to the caller.
    std::erase(m_PassCities, city);
    m_Cities.Release(city);
}

// Drops the pointer lists and then the pools they point into. ReleaseAll runs the records'
// destructors, which free a city's lists and a district's blocks, but it does not call
// LandmarkVisuals::Release.
void LandmarkSystem::ReleaseEverything()
{
    m_DirtyLandmarks.Release();
    m_DirtyCities.Release();
    m_LandmarkWork.Release();
    m_CityWork.Release();
    m_PassCities.clear();
    m_FadingLandmarks.Release();
    m_FadingCities.Release();
    m_Landmarks.ReleaseAll();
    m_Cities.ReleaseAll();
    m_Districts.ReleaseAll();
    m_Buildings.ReleaseAll();
}

void LandmarkSystem::Shutdown(uint32_t worker)
{
    // Set first, since the Destroy methods pass m_Worker on when they release visuals.
    m_Worker = worker;
    // Counted before the walks below, which bring the numbers in use down to zero.
    const PoolSizes left = GetPoolSizes();
    Platform::LogLinePrintf(u"Renderer.log",
                            " Landmark records at shutdown: %u cities, %u districts, %u buildings, %u landmarks;"
                            " visuals built: %u model vises, %u fog-mesh vises, %u blockers, %u decal sets,"
                            " %u block decals on grounding materials\r\n",
                            left.cities, left.districts, left.buildings, left.landmarks, m_Built.models,
                            m_Built.fogMeshes, m_Built.blockers, m_Built.decalSets, m_Built.groundedDecals);
    // Records may be released during the walk: the pool only resets them and marks them free, and
    // their block stays in place until ReleaseAll. The dirty, work and fading lists hold stale
    // pointers from here until ReleaseEverything, so nothing may read them in between.
    m_Landmarks.ForEach([this](LandmarkRecord& landmark) { DestroyLandmark(&landmark); });
    m_Cities.ForEach([this](CityRecord& city) { DestroyCity(&city); });
    // Districts and buildings of no city (none are left by the walk above).
    m_Districts.ForEach([this](DistrictRecord& district) { DestroyDistrict(&district); });
    m_Buildings.ForEach([this](BuildingRecord& building) { DestroyBuilding(&building); });
    ReleaseEverything();
    // The removed sets go from the store, then the store leaves the terrain's list.
    if (m_Context.decals)
    {
        m_Decals.ApplyPending();
        m_Decals.Shutdown();
    }
    m_DecalTemplates.Clear();
    // The context is emptied only now because the Destroy methods above needed its services. The
    // null store pointer is also what makes the next Create set the decal store up again.
    m_Context.decals = nullptr;
    m_Context.decalTemplates = nullptr;
    m_Context.heights = nullptr;
    m_Context.flatten = nullptr;
    m_Context.routes = nullptr;
    m_Context.blockers = nullptr;
    m_Context.plotGrid = nullptr;
    m_Context.featureGrid = nullptr;
    m_Context.dynamic = nullptr;
    m_Context.map = {};
}

// Moves all records over to newly configured art. Art pointers are looked up again by type hash,
// visuals are released, and what survives is marked dirty to be laid out and built again. The
// wanted values are kept, so the game need not send its events again. Records whose art no longer
// exists are destroyed.
void LandmarkSystem::OnArtChanged(uint32_t worker)
{
    m_Worker = worker;
    const LandmarkArtData* data = m_pArtData;
    // List and flags are emptied together. A flag left set would claim a place in a list that no
    // longer has the record, and clearing the list first lets MarkDirty fill it afresh during the
    // walk.
    m_DirtyLandmarks.Clear();
    m_FadingLandmarks.Clear();
    m_Landmarks.ForEach([&](LandmarkRecord& landmark) {
        // Clears bits 1 and 2 and keeps kRemoved and kFresh: flags of 13 (1 + 4 + 8) become 12.
        landmark.listFlags &= static_cast<uint8_t>(~(LandmarkRecord::kInDirtyList | LandmarkRecord::kInFadeList));
        // A landmark already marked as removed is finished off here instead of being given new
        // art.
        if (landmark.listFlags & LandmarkRecord::kRemoved)
        {
            DestroyLandmark(&landmark);
            return;
        }
        const LandmarkArt* art = data ? data->FindLandmark(landmark.typeHash) : nullptr;
        if (!art)
        {
            // Its wanted values go with it, so a later reload that brings the type back does not
            // bring back the landmark.
            DestroyLandmark(&landmark);
            return;
        }
        // The variant belongs to the old art: released and forgotten.
        LandmarkVisuals::Release(landmark.visuals, worker, m_Context);
        landmark.visuals = {};
        landmark.art = art;
        // Adds to the work already asked for: both layout and visuals, as the layout's choice of
        // variant was forgotten with the old visuals.
        landmark.work |= kWorkLayout | kWorkVisuals;
        MarkDirty(landmark);
    });
    m_DirtyCities.Clear();
    m_FadingCities.Clear();
    m_Cities.ForEach([&](CityRecord& city) {
        // The bits differ from the landmark's: 1 and 4 are cleared here, while kRemoved (2) and
        // kFresh (16) stay.
        city.listFlags &= static_cast<uint8_t>(~(CityRecord::kInDirtyList | CityRecord::kInFadeList));
        if (city.blocker && m_Context.blockers)
            m_Context.blockers->DisableBlocker(static_cast<Blocker*>(city.blocker));
        // Forgotten once disabled, so that DestroyCity does not disable the same blocker a second
        // time.
        city.blocker = nullptr;
        // A district whose art is gone goes with its buildings, as a landmark does. Pending
        // records are relinked too: the old art they point at was freed by the configure.
        auto relinkDistrict = [&](DistrictRecord* district) {
            const DistrictArt* art = data ? data->FindDistrict(district->typeHash) : nullptr;
            if (m_Context.plotGrid)
            {
                m_Context.plotGrid->RemoveSmallItems(district->plot, kLandmarkItemKinds);
                m_Context.plotGrid->RemoveLargeItems(district->plot, kLandmarkItemKinds);
            }
            LandmarkVisuals::Release(district->mainVisuals, worker, m_Context);
            LandmarkVisuals::Release(district->blockVisuals, worker, m_Context);
            // Emptied after the release, so DestroyDistrict below finds blank sets and no old
            // handles or variant pointers.
            district->mainVisuals = {};
            district->blockVisuals = {};
            if (!art)
            {
                DestroyDistrict(district);
                // False makes KeepIf drop the pointer, which is needed as the record is already
                // back in the pool.
                return false;
            }
            district->art = art;
            // The tint is a copy of the art's values, so it has to be taken again along with the
            // pointer.
            for (int i = 0; i < 3; ++i)
                district->tint[i] = art->tint[i];
            district->work |= kWorkLayout | kWorkVisuals;
            return true;
        };
        // Looks up the district by the hash stored in the building and not through a district
        // record, so it does not matter that those may have been destroyed just before. Buildings
        // are asked for new visuals only, without the layout bit.
        auto relinkBuilding = [&](BuildingRecord* building) {
            const DistrictArt* district = data ? data->FindDistrict(building->districtHash) : nullptr;
            LandmarkVisuals::Release(building->visuals, worker, m_Context);
            building->visuals = {};
            // Points at a variant of the old art; null means that no placement is on record.
            building->placedVariant = nullptr;
            if (!district)
            {
                DestroyBuilding(building);
                return false;
            }
            building->art = BuildingArt(district, building->typeHash);
            building->work |= kWorkVisuals;
            return true;
        };
        // Attached and pending lists are filtered alike, and KeepIf keeps the order of what
        // remains.
        city.districts.KeepIf(relinkDistrict);
        city.pendingDistricts.KeepIf(relinkDistrict);
        city.buildings.KeepIf(relinkBuilding);
        city.pendingBuildings.KeepIf(relinkBuilding);
        city.work |= CityRecord::kWorkGenerate;
        MarkDirty(city);
    });
    // These may still hold landmarks destroyed above. Nothing is lost by emptying them, as each
    // survivor was marked dirty with its work bits set.
    m_LandmarkWork.Clear();
    m_CityWork.Clear();
    if (m_Context.flatten && data)
        m_Context.flatten->SetStrength(data->terrainFlattening);
}

// The values fill the struct by position: four counts in use, then four block counts, both in the
// order landmarks, cities, districts, buildings. Blocks are kept when records are released, so
// block counts fall only at ReleaseAll.
LandmarkSystem::PoolSizes LandmarkSystem::GetPoolSizes() const
{
    return {m_Landmarks.InUse(),      m_Cities.InUse(),      m_Districts.InUse(),      m_Buildings.InUse(),
            m_Landmarks.BlockCount(), m_Cities.BlockCount(), m_Districts.BlockCount(), m_Buildings.BlockCount()};
}

// Filled by position too, so the order here must follow the struct's fields.
LandmarkSystem::ListSizes LandmarkSystem::GetListSizes() const
{
    return {m_DirtyLandmarks.Count(), m_DirtyCities.Count(),     m_LandmarkWork.Count(),
            m_CityWork.Count(),       m_FadingLandmarks.Count(), m_FadingCities.Count()};
}

// Writes the wanted values, not the applied ones, so it shows what the events asked for even
// before a frame update has run. Records come in pool order, where a freed slot is used again
// first, so the order need not be that of creation. Those flagged as removed but not yet released
// are included; the flags tell them apart.
std::string LandmarkSystem::DumpRecordsJson() const
{
    std::string out = "{\"cities\":[";
    bool firstCity = true;
    m_Cities.ForEach([&](const CityRecord& city) {
        char head[256];
        // Leaves the city object and its district array open; they are closed further down. The
        // PlotText temporary lives until the end of the call, so its c_str() may be passed
        // directly.
        std::snprintf(head, sizeof head,
                      "%s{\"id\":%" PRIu64 ",\"centre\":%s,\"owner\":%d,\"population\":%u,\"era\":%u,\"flags\":%u,"
                      "\"districts\":[",
                      firstCity ? "" : ",", city.id, PlotText(city.centrePlot).c_str(), city.owner,
                      city.wantedPopulation, city.wantedEra, unsigned{city.listFlags});
        out += head;
        firstCity = false;
        // Shared by both lists, so that the comma is also right where the pending districts follow
        // the attached ones, or when there are none attached.
        bool first = true;
        for (const auto* list : {&city.districts, &city.pendingDistricts})
            for (const DistrictRecord* district : *list)
            {
                out += first ? "{" : ",{";
                first = false;
                char text[160];
                // Ends in a comma because AppendLook starts straight with its first member.
                std::snprintf(text, sizeof text, "\"type\":%u,\"plot\":%s,\"pending\":%s,\"flags\":%u,",
                              district->typeHash, PlotText(district->plot).c_str(),
                              list == &city.pendingDistricts ? "true" : "false", unsigned{district->flags});
                out += text;
                AppendLook(out, district->wanted);
                std::snprintf(text, sizeof text,
                              ",\"wallRevision\":%u,\"signature\":%u,\"damage\":", district->wanted.wallRevision,
                              district->wanted.buildingSignature);
                out += text;
                // Damage goes through JsonFloat, as a plain %g could print nan or inf and make the
                // whole dump unreadable as JSON.
                out += JsonFloat(district->wanted.damage) + "}";
            }
        out += "],\"buildings\":[";
        // A new array starts, so its first building must again come without a comma.
        first = true;
        for (const auto* list : {&city.buildings, &city.pendingBuildings})
            for (const BuildingRecord* building : *list)
            {
                out += first ? "{" : ",{";
                first = false;
                char text[160];
                std::snprintf(text, sizeof text, "\"type\":%u,\"district\":%u,\"plot\":%s,\"pending\":%s,\"flags\":%u,",
                              building->typeHash, building->districtHash, PlotText(building->plot).c_str(),
                              list == &city.pendingBuildings ? "true" : "false", unsigned{building->flags});
                out += text;
                AppendLook(out, building->wanted);
                out += "}";
            }
        out += "]}";
    });
    out += "],\"landmarks\":[";
    // Separate from the flag inside the city walk, which ended with that lambda.
    bool first = true;
    m_Landmarks.ForEach([&](const LandmarkRecord& landmark) {
        char text[160];
        std::snprintf(text, sizeof text, "%s{\"type\":%u,\"plot\":%s,\"flags\":%u,", first ? "" : ",",
                      landmark.typeHash, PlotText(landmark.plot).c_str(), unsigned{landmark.listFlags});
        first = false;
        out += text;
        AppendLook(out, landmark.wanted);
        std::snprintf(text, sizeof text, ",\"resource\":%u,\"activated\":%u}", landmark.wanted.resource,
                      unsigned{landmark.wanted.activated});
        out += text;
    });
    out += "]}\n";
    return out;
}

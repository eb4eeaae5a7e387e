// The landmark system's main-thread frame update: what the job laid out becomes visuals, what
// the entry points changed becomes work for the next job, and the fades advance.
#include "App/Engine/TerrainFlattenGrid.h"
#include "Graphics/WorldView/Landmarks/LandmarkArtData.h"
#include "Graphics/WorldView/Landmarks/LandmarkGroundHeight.h"
#include "Graphics/WorldView/Landmarks/LandmarkGrounding.h"
#include "Graphics/WorldView/Landmarks/LandmarkPlacementRules.h"
#include "Graphics/WorldView/Landmarks/LandmarkVisualBuilder.h"
#include "Graphics/WorldView/Landmarks/WorldView_LandmarkSims.h"
#include "Graphics/WorldView/Map/FeatureGrid.h"
#include "Graphics/WorldView/Map/PlotGrid.h"
#include "Graphics/WorldView/Map/WorldView_BlockerDatabase.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// These three bits are consumed together when a record's visuals are brought up to date. A work
// bit outside this mask survives ClearWork.
constexpr uint8_t kWorkBits = kWorkLayout | kWorkVisuals | kWorkState;
// Feature lines: rivers and coasts.
constexpr uint32_t kFeatureLineKinds = 1 | 2;
// The plot flag word's bit that selects the per-instance value of the models.
constexpr uint32_t kPlotFlagBit = 1u << 27;

void ClearWork(uint8_t& work)
{
    // The operands are promoted to int, so the complement has high bits set and the result is cast
    // back to the byte the field holds.
    work = static_cast<uint8_t>(work & ~kWorkBits);
}

// A plot key packs the column into its low 32 bits and the row into its high 32. Going through
// uint32_t first keeps negative values intact: a low word of 0xFFFFFFFF reads back as column -1.
int32_t PlotX(uint64_t plot)
{
    return static_cast<int32_t>(static_cast<uint32_t>(plot));
}
int32_t PlotRow(uint64_t plot)
{
    return static_cast<int32_t>(static_cast<uint32_t>(plot >> 32));
}
} // namespace

void LandmarkSystem::SetFlattened(uint64_t plot, bool flattened)
{
    if (!m_Context.flatten)
        return;
    // The grid takes cube coordinates: the column less half the row, rounded down.
    const int32_t y = PlotRow(plot);
    // Division truncates toward zero, so negative rows need their own branch to round down. Row 3
    // gives 1 and row -3 gives -(4 / 2) = -2, where a plain -3 / 2 would give -1 and shift the
    // cell by one column.
    const int32_t q = PlotX(plot) - (y >= 0 ? y / 2 : -((1 - y) / 2));
    m_Context.flatten->SetFlattened(q, y, flattened);
}

// Adds what a set holds after its build to running totals. Nothing is subtracted here, so a set
// that is rebuilt counts again.
void LandmarkSystem::CountBuilt(const LandmarkVisualSet& set)
{
    m_Built.models += set.modelVis ? 1 : 0;
    m_Built.fogMeshes += set.fogVis ? 1 : 0;
    m_Built.blockers += set.blocker ? 1 : 0;
    m_Built.decalSets += set.decalSet ? 1 : 0;
}

// Works from the applied values, which ApplyDirtyLandmark copied from the wanted ones in an
// earlier update. m_Worker must already hold the current worker, which Update stores before it
// gets here.
void LandmarkSystem::RebuildLandmarkVisuals(LandmarkRecord& landmark)
{
    // Without a feature grid the flag is simply false and the build goes on.
    const bool plotFlag =
        m_Context.featureGrid &&
        (m_Context.featureGrid->GetCell(PlotX(landmark.plot), PlotRow(landmark.plot)).flags & kPlotFlagBit);
    LandmarkVisuals::Build(landmark.visuals, m_Worker, landmark.applied.resource, landmark.applied.visibility,
                           landmark.applied.state, LandmarkVisuals::LandmarkStateHash(landmark), nullptr, m_Context,
                           plotFlag);
    CountBuilt(landmark.visuals);
}

// Finds the building's transform in two steps: position and rotation from its placement rule, then
// height from the ground under its model. The variant must be chosen before the call, because the
// height depends on that variant's model.
void LandmarkSystem::PlaceBuilding(BuildingRecord& building)
{
    float position[2];
    PlotPosition(building.plot, position);
    // This upright placement at the plot's position is the fallback. It stands whenever no branch
    // below replaces it, for example when the feature grid is missing.
    ZhqMatrixRow placed = LandmarkPlacement(1.0f, 0.0f, position[0], position[1]);
    // A building without art gets Invalid, which matches none of the branches and so keeps the
    // fallback placement.
    const BuildingPlacementRule rule = building.art ? building.art->placement : BuildingPlacementRule::Invalid;
    // With rule None the building's own stored transform is used as it is, apart from the height,
    // which is still replaced below.
    if (rule == BuildingPlacementRule::None)
        std::memcpy(&placed, building.transform, sizeof placed);
    else if (m_Context.featureGrid && rule == BuildingPlacementRule::Riverside)
        placed = PlaceRiverside(ReadPlotFeatures(*m_Context.featureGrid, PlotX(building.plot), PlotRow(building.plot)),
                                {position[0], position[1]}, building.flowSide);
    else if (m_Context.featureGrid && rule == BuildingPlacementRule::Mountainside)
    {
        // A mountainside building with no mountain edge (and one of no rule) stands at its plot
        // unrotated, as a riverside building without a usable bank does.
        bool leaned = false;
        // The result goes into a local first, since it counts only when the function reports
        // through leaned that the building was set against a mountain.
        const ZhqMatrixRow m = PlaceMountainside(
            ReadPlotFeatures(*m_Context.featureGrid, PlotX(building.plot), PlotRow(building.plot)), leaned);
        if (leaned)
            placed = m;
    }
    // Onto the ground under the chosen variant's model, by the art's follow mode.
    const float ground = LandmarkVisuals::GroundHeightForModel(
        placed, building.visuals.variant ? building.visuals.variant->model : nullptr, m_Context.heights,
        building.art ? building.art->follow : TerrainFollowMode::None, 0.5f, m_Context.map.wrapMode == 1);
    // A ground height that is NaN or infinite becomes 0, so it can't spread through the transform
    // into the visuals.
    placed.mRow3.z = std::isfinite(ground) ? ground : 0.0f;
    std::memcpy(building.visuals.transform, &placed, sizeof placed);
}

// Chooses the variant, places the building if that choice changed, then builds. The order matters,
// since placement reads the variant and the build comes after the transform is written.
void LandmarkSystem::RebuildBuildingVisuals(BuildingRecord& building)
{
    // Without art there is no variant to choose, so the visuals stay as they were.
    if (!building.art)
        return;
    LandmarkVisualSet& set = building.visuals;
    set.plot = building.plot;
    // The building's look: its art's variant for its applied appearance at its plot's seed.
    if (m_bLayoutGeneration)
        set.variant = LandmarkLayout::FindBuildingVariant(building.art, LayoutTags(building.applied),
                                                          LandmarkLayout::PlotSeed(building.plot));
    // Placement is redone only when the variant differs from the one last placed. A rebuild for
    // visibility or state alone keeps the transform and skips the ground query.
    if (set.variant != building.placedVariant)
    {
        building.placedVariant = set.variant;
        PlaceBuilding(building);
    }
    // Set before the build so that the build already sees whether combat hides the decals.
    set.noDecals = building.applied.combatHidden;
    const bool plotFlag =
        m_Context.featureGrid &&
        (m_Context.featureGrid->GetCell(PlotX(building.plot), PlotRow(building.plot)).flags & kPlotFlagBit);
    LandmarkVisuals::Build(set, m_Worker, WorldViewNames::Landmark::kNone, building.applied.visibility,
                           building.applied.state, LandmarkVisuals::BuildingStateHash(building), nullptr, m_Context,
                           plotFlag);
    CountBuilt(set);
}

// Builds the district's two sets: the main visuals, which take the appearances of the buildings on
// its plot, and the blocks. Those buildings must be up to date first, because their variants and
// applied states are read here.
void LandmarkSystem::RebuildDistrictVisuals(CityRecord& city, DistrictRecord& district)
{
    std::vector<LandmarkVisuals::BuildingAppearance> appearances;
    // A building counts only if it stands on this district's plot and has both art and a chosen
    // variant. The variant test also guards the dereference in the line that records its model.
    for (BuildingRecord* building : city.buildings)
        if (building->plot == district.plot && building->art && building->visuals.variant)
            appearances.push_back({building->visuals.variant->model, building->applied.state,
                                   LandmarkVisuals::StateHash(building->applied.state)});
    const bool plotFlag =
        m_Context.featureGrid &&
        (m_Context.featureGrid->GetCell(PlotX(district.plot), PlotRow(district.plot)).flags & kPlotFlagBit);
    // Both sets take the same tint, so the main model and the blocks around it match.
    for (int i = 0; i < 3; ++i)
        district.mainVisuals.tint[i] = district.blockVisuals.tint[i] = district.tint[i];
    LandmarkVisuals::Build(district.mainVisuals, m_Worker, WorldViewNames::Landmark::kNone, district.applied.visibility,
                           district.applied.state, LandmarkVisuals::StateHash(district.applied.state), &appearances,
                           m_Context, plotFlag);
    CountBuilt(district.mainVisuals);
    // A pillaged district shows every block pillaged.
    const float damage = district.applied.state == kStatePillaged ? 1.0f : district.applied.damage;
    // The blocks' vis is culled by their bounds as the generation left them.
    std::memcpy(district.blockVisuals.bounds, district.blockBounds, sizeof district.blockBounds);
    // Grounding overrides depend on the applied era. A district without art passes null, meaning
    // no overrides.
    const auto* grounding =
        district.art ? LandmarkVisuals::GroundingOverridesFor(district.art->grounding, district.applied.era) : nullptr;
    // BuildBlocks returns a count, which is added to the grounded decals total separately from
    // what CountBuilt takes from the set.
    m_Built.groundedDecals +=
        LandmarkVisuals::BuildBlocks(district.blockVisuals, district.blocks, m_Worker, district.applied.visibility,
                                     damage, m_Context, plotFlag, grounding);
    CountBuilt(district.blockVisuals);
}

// Turns the work queued by the previous update into visuals. Landmarks are only read from the list
// here, and it is emptied at the end so that this update can fill it again for the next job.
void LandmarkSystem::BuildLaidOutLandmarks()
{
    for (LandmarkRecord* landmark : m_LandmarkWork)
    {
        // A full rebuild already uses the applied state, so it takes precedence and the cheaper
        // state refresh runs only when no rebuild is due.
        if (landmark->work & kWorkVisuals)
            RebuildLandmarkVisuals(*landmark);
        else if (landmark->work & kWorkState)
            LandmarkVisuals::RefreshState(landmark->visuals, m_Worker, landmark->applied.state,
                                          LandmarkVisuals::LandmarkStateHash(*landmark), m_Context);
        // The layout bit is cleared along with the other two, so the layout it asked for must have
        // run by now.
        ClearWork(landmark->work);
    }
    m_LandmarkWork.Clear();
}

// Handles each city's buildings before its districts, because a changed building can mark its
// district for rebuilding and the district reads the buildings' new variants.
void LandmarkSystem::BuildLaidOutCities()
{
    for (CityRecord* city : m_CityWork)
    {
        for (BuildingRecord* building : city->buildings)
        {
            if (building->work & kWorkVisuals)
                RebuildBuildingVisuals(*building);
            else if (building->work & kWorkState)
            {
                // Art is tested here because this path does not go through RebuildBuildingVisuals,
                // which makes the same test itself.
                if (building->art)
                {
                    building->visuals.noDecals = building->applied.combatHidden;
                    LandmarkVisuals::RefreshState(building->visuals, m_Worker, building->applied.state,
                                                  LandmarkVisuals::BuildingStateHash(*building), m_Context);
                }
            }
            // The district's parts near a building follow its state.
            if (building->work & (kWorkVisuals | kWorkState))
                for (DistrictRecord* district : city->districts)
                    if (district->plot == building->plot)
                        district->work |= kWorkVisuals;
            // Cleared only after the bits were passed on to the districts on the same plot.
            // Clearing earlier would leave those districts with the building's old look.
            ClearWork(building->work);
        }
        // Read once before the loop. With this bit set every district of the city is rebuilt,
        // whatever its own work bits say.
        const bool allDistricts = (city->work & CityRecord::kWorkRebuildDistricts) != 0;
        for (DistrictRecord* district : city->districts)
        {
            if ((district->work & kWorkVisuals) || allDistricts)
                RebuildDistrictVisuals(*city, *district);
            ClearWork(district->work);
        }
        ClearWork(city->work);
    }
    m_CityWork.Clear();
}

// When rivers or coasts have changed since the stored stamp, asks for a new layout of all
// landmarks and a new generation of all cities. It runs before the dirty lists are applied, so
// records marked here are handled in the same update.
void LandmarkSystem::FollowBlockerChanges()
{
    BlockerDatabase* blockers = m_Context.blockers;
    if (!blockers || !blockers->HasChanges(kFeatureLineKinds, m_BlockerStamp))
        return;
    m_Landmarks.ForEach([this](LandmarkRecord& landmark) {
        // A removed record is about to be destroyed or is waiting for it, so laying it out again
        // would be wasted.
        if (landmark.listFlags & LandmarkRecord::kRemoved)
            return;
        landmark.work |= kWorkLayout;
        MarkDirty(landmark);
    });
    m_Cities.ForEach([this](CityRecord& city) {
        if (city.listFlags & CityRecord::kRemoved)
            return;
        city.work |= CityRecord::kWorkGenerate;
        MarkDirty(city);
    });
    // Taken after the marking, so the next call compares against the changes just handled and does
    // not repeat them.
    m_BlockerStamp = blockers->GetUpdateCount();
}

// Compares wanted with applied values, turns the differences into work bits, then makes the wanted
// values the applied ones. Each comparison and the start of the fades need the old values, so they
// come before the copy.
void LandmarkSystem::ApplyDirtyLandmark(LandmarkRecord& landmark)
{
    // Cleared at once so that a later change can queue the landmark again.
    landmark.listFlags &= static_cast<uint8_t>(~LandmarkRecord::kInDirtyList);
    if (landmark.listFlags & LandmarkRecord::kRemoved)
    {
        // The flattening is undone while the record still exists, since its plot is needed. The
        // return after the destruction keeps the landmark out of the work and fade lists.
        SetFlattened(landmark.plot, false);
        DestroyLandmark(&landmark);
        return;
    }
    LandmarkValues& a = landmark.applied;
    const LandmarkValues& w = landmark.wanted;
    // Owner and fade values alone change nothing.
    if (a.resource != w.resource || a.era != w.era || a.culture != w.culture || a.appeal != w.appeal ||
        (landmark.listFlags & LandmarkRecord::kFresh))
        landmark.work |= kWorkLayout;
    // The fresh flag forces one layout even if the first wanted values equal the initial applied
    // ones. It is dropped here so that later updates depend on real differences.
    landmark.listFlags &= static_cast<uint8_t>(~LandmarkRecord::kFresh);
    if (a.visibility != w.visibility || a.combatHidden != w.combatHidden)
    {
        landmark.work |= kWorkLayout;
        // The ramps run from the old visibility to the new one. After the copy below both sides
        // would be equal and there would be nothing to fade.
        LandmarkVisuals::StartRamps(landmark.visuals, a.visibility, a.combatHidden, w.visibility, w.combatHidden,
                                    w.fadeDelay, w.fadeDuration);
    }
    if (a.state != w.state || a.activated != w.activated)
        landmark.work |= kWorkState;
    // From here on a.state is the new state, which the refresh below passes on.
    a = w;
    // A state change shows at once, without waiting for the job.
    if (landmark.work & kWorkState)
        LandmarkVisuals::RefreshState(landmark.visuals, m_Worker, a.state, LandmarkVisuals::LandmarkStateHash(landmark),
                                      m_Context);
    // Queued even when no work bit was set, for instance after a change of owner alone.
    // BuildLaidOutLandmarks then finds no bits on it and does nothing.
    m_LandmarkWork.Push(&landmark);
    // The list flag keeps a landmark from being listed twice, which would advance its fade twice
    // per frame.
    if (LandmarkVisuals::IsFading(landmark.visuals) && !(landmark.listFlags & LandmarkRecord::kInFadeList))
    {
        landmark.listFlags |= LandmarkRecord::kInFadeList;
        m_FadingLandmarks.Push(&landmark);
    }
    // Repeated on each apply, which just sets the same value again. Removal above is what sets it
    // back.
    if (landmark.art && landmark.art->flattenTerrain)
        SetFlattened(landmark.plot, true);
}

// Brings a city's lists up to date first and its values second. Additions are merged before
// removals, so a record added and removed between two updates is merged and destroyed in this one
// call, and the comparisons below see only records that remain.
void LandmarkSystem::ApplyDirtyCity(CityRecord& city)
{
    city.listFlags &= static_cast<uint8_t>(~CityRecord::kInDirtyList);
    // The flag is saved before it is cleared, because it is needed further down to force the first
    // generation.
    const bool fresh = (city.listFlags & CityRecord::kFresh) != 0;
    city.listFlags &= static_cast<uint8_t>(~CityRecord::kFresh);
    for (BuildingRecord* building : city.pendingBuildings)
    {
        building->work |= kWorkLayout;
        city.buildings.Push(building);
    }
    city.pendingBuildings.Clear();
    for (DistrictRecord* district : city.pendingDistricts)
    {
        district->work |= kWorkLayout;
        city.districts.Push(district);
        if (district->art && district->art->flattenTerrain)
            SetFlattened(district->plot, true);
    }
    city.pendingDistricts.Clear();
    // Returning false drops the entry from the list. The building is destroyed in the same step,
    // so the list keeps no pointer to it.
    city.buildings.KeepIf([this](BuildingRecord* building) {
        if (!(building->flags & BuildingRecord::kRemoved))
            return true;
        DestroyBuilding(building);
        return false;
    });
    // A district takes the buildings on its plot with it, removed or not.
    std::vector<uint64_t> goneDistricts;
    city.districts.KeepIf([&](DistrictRecord* district) {
        if (!(district->flags & DistrictRecord::kRemoved))
            return true;
        // The plot is noted before the district is destroyed, since the second pass over the
        // buildings needs it.
        goneDistricts.push_back(district->plot);
        SetFlattened(district->plot, false);
        DestroyDistrict(district);
        return false;
    });
    // Buildings flagged as removed have already left the list, so none is destroyed twice. If a
    // district on plot P goes and the city has three buildings, two of them on P, those two are
    // destroyed here and one remains.
    if (!goneDistricts.empty())
        city.buildings.KeepIf([&](BuildingRecord* building) {
            for (uint64_t plot : goneDistricts)
                if (building->plot == plot)
                {
                    DestroyBuilding(building);
                    return false;
                }
            return true;
        });
    if (city.listFlags & CityRecord::kRemoved)
    {
        // Kept, unchanged, while it still lists anything.
        if (city.districts.Count() == 0 && city.buildings.Count() == 0)
            DestroyCity(&city);
        // Returning here leaves the values alone and keeps the city out of the work list. After
        // DestroyCity the record must not be used any more.
        return;
    }
    if (fresh || city.appliedPopulation != city.wantedPopulation || city.appliedEra != city.wantedEra)
        city.work |= CityRecord::kWorkGenerate;
    city.appliedPopulation = city.wantedPopulation;
    city.appliedEra = city.wantedEra;

    for (BuildingRecord* building : city.buildings)
    {
        LandmarkLook& a = building->applied;
        const LandmarkLook& w = building->wanted;
        if (a.era != w.era || a.culture != w.culture || a.appeal != w.appeal)
            building->work |= kWorkLayout;
        // As with landmarks, the ramps start from the old applied values, so this has to precede
        // the copy at the end of the loop.
        if (a.visibility != w.visibility || a.combatHidden != w.combatHidden)
        {
            building->work |= kWorkLayout;
            LandmarkVisuals::StartRamps(building->visuals, a.visibility, a.combatHidden, w.visibility, w.combatHidden,
                                        w.fadeDelay, w.fadeDuration);
        }
        if (a.state != w.state)
            building->work |= kWorkState;
        a = w;
    }
    for (DistrictRecord* district : city.districts)
    {
        DistrictValues& a = district->applied;
        const DistrictValues& w = district->wanted;
        // These differences change what the layout produces, including the walls' revision and the
        // signature of the buildings.
        if (a.era != w.era || a.culture != w.culture || a.appeal != w.appeal || a.wallRevision != w.wallRevision ||
            a.buildingSignature != w.buildingSignature)
            district->work |= kWorkLayout;
        // Damage rebuilds the blocks without a new layout (NaN compares unequal to itself
        // and is taken once: the copy below makes both sides the same bits).
        if (std::memcmp(&a.damage, &w.damage, sizeof a.damage) != 0 || a.state != w.state)
            district->work |= kWorkVisuals;
        if (a.visibility != w.visibility || a.combatHidden != w.combatHidden)
        {
            district->work |= kWorkLayout;
            // The main visuals and the blocks are separate sets with their own ramps, so both are
            // started with the same values to fade together.
            LandmarkVisuals::StartRamps(district->mainVisuals, a.visibility, a.combatHidden, w.visibility,
                                        w.combatHidden, w.fadeDelay, w.fadeDuration);
            LandmarkVisuals::StartRamps(district->blockVisuals, a.visibility, a.combatHidden, w.visibility,
                                        w.combatHidden, w.fadeDelay, w.fadeDuration);
        }
        a = w;
    }
    m_CityWork.Push(&city);
    // Generating a city affects all its districts, so each gets the layout bit. Districts merged
    // in this call are already in the list and are covered too.
    if (city.work & CityRecord::kWorkGenerate)
        for (DistrictRecord* district : city.districts)
            district->work |= kWorkLayout;
    // One fading set is enough to list the whole city, as AdvanceCity goes through all its
    // records.
    bool fading = false;
    for (BuildingRecord* building : city.buildings)
        fading = fading || LandmarkVisuals::IsFading(building->visuals);
    for (DistrictRecord* district : city.districts)
        fading = fading || LandmarkVisuals::IsFading(district->mainVisuals) ||
                 LandmarkVisuals::IsFading(district->blockVisuals);
    if (fading && !(city.listFlags & CityRecord::kInFadeList))
    {
        city.listFlags |= CityRecord::kInFadeList;
        m_FadingCities.Push(&city);
    }
}

// First builds visuals from the work lists the previous call filled, then applies changes that
// fill those lists again. The order also protects the lists: applying changes can destroy records,
// and by then the old entries have been used and cleared.
void LandmarkSystem::Update(uint32_t worker, float seconds)
{
    (void)seconds;
    m_Worker = worker;
    BuildLaidOutLandmarks();
    BuildLaidOutCities();
    FollowBlockerChanges();
    for (LandmarkRecord* landmark : m_DirtyLandmarks)
        ApplyDirtyLandmark(*landmark);
    m_DirtyLandmarks.Clear();
    for (CityRecord* city : m_DirtyCities)
        ApplyDirtyCity(*city);
    m_DirtyCities.Clear();
    // Collected anew after the dirty cities were applied, so a city destroyed in this update is
    // not taken over from the previous list.
    m_PassCities.clear();
    m_Cities.ForEach([this](CityRecord& city) { m_PassCities.push_back(&city); });
    // A stamp still at 0 takes the current count here, so later updates look for changes from this
    // point on.
    if (m_Context.blockers && m_BlockerStamp == 0)
        m_BlockerStamp = m_Context.blockers->GetUpdateCount();
    if (m_Context.decals)
    {
        // The observer is called before the pending decals are applied, so it sees them while they
        // are still pending.
        if (m_pDecalObserver)
            m_pDecalObserver(m_pDecalObserverUser, *m_Context.decals);
        m_Context.decals->ApplyPending();
    }
}

// Advances what is still fading and reports whether anything was fading before the step. A city
// whose last ramp ends in this call therefore stays listed until the next one, which finds nothing
// left to advance.
bool LandmarkSystem::AdvanceCity(CityRecord& city, float seconds)
{
    bool fading = false;
    for (BuildingRecord* building : city.buildings)
        if (LandmarkVisuals::IsFading(building->visuals))
        {
            fading = true;
            LandmarkVisuals::Advance(building->visuals, m_Worker, seconds, m_Context);
        }
    // If either set fades, both are advanced.
    for (DistrictRecord* district : city.districts)
        if (LandmarkVisuals::IsFading(district->mainVisuals) || LandmarkVisuals::IsFading(district->blockVisuals))
        {
            fading = true;
            LandmarkVisuals::Advance(district->mainVisuals, m_Worker, seconds, m_Context);
            LandmarkVisuals::Advance(district->blockVisuals, m_Worker, seconds, m_Context);
        }
    return fading;
}

// Replaces the city's blocker with one made from its current district blocks and outlines. The old
// one is disabled first, so the two never block together.
void LandmarkSystem::RebuildCityBlocker(CityRecord& city)
{
    if (city.blocker && m_Context.blockers)
        m_Context.blockers->DisableBlocker(static_cast<Blocker*>(city.blocker));
    // Cleared before the early returns, so a city without districts or without a mesh does not
    // keep a pointer to the disabled blocker.
    city.blocker = nullptr;
    if (!m_Context.blockers || city.districts.Count() == 0)
        return;
    // One kind-8 mesh over the city blocks of all the city's districts.
    std::vector<const std::vector<DistrictBlock>*> sets;
    std::vector<const WorldView::DistrictOutline*> outlines;
    for (DistrictRecord* district : city.districts)
    {
        // These point into the district records and are used only within this call, while the
        // records stay in place.
        sets.push_back(&district->blocks);
        outlines.push_back(&district->outline);
    }
    std::vector<ZhqVector2> points;
    std::vector<uint16_t> indices;
    if (!LandmarkVisuals::BuildCityBlockerMesh(sets.data(), static_cast<uint32_t>(sets.size()), points, indices,
                                               outlines.data()))
        return;
    // The vectors end with this function, so the mesh is copied into arrays that can outlive it.
    // They are handed over together with the release function that frees them.
    auto* ownedPoints = new ZhqVector2[points.size()];
    auto* ownedIndices = new uint16_t[indices.size()];
    std::copy(points.begin(), points.end(), ownedPoints);
    std::copy(indices.begin(), indices.end(), ownedIndices);
    // Each pointer is cast back to its real element type, since delete[] must match the new[] that
    // made the array.
    const auto release = [](void* p, void* i) {
        delete[] static_cast<ZhqVector2*>(p);
        delete[] static_cast<uint16_t*>(i);
    };
    constexpr uint32_t kCityBlockKind = 8;
    // The count passed is triangles, not indices: 36 indices make 12 triangles.
    city.blocker =
        m_Context.blockers->AddTriangleBlocker(ownedPoints, static_cast<uint32_t>(points.size()), ownedIndices,
                                               static_cast<uint32_t>(indices.size() / 3), kCityBlockKind, release);
    // Without a blocker nothing has taken over the arrays, so they are freed here.
    if (!city.blocker)
        release(ownedPoints, ownedIndices);
}

// Advances the running fades and drops finished records from both fade lists, then rebuilds the
// blockers of the cities in the work list. That list is left filled, as the next Update still
// needs it.
void LandmarkSystem::UpdateFades(uint32_t worker, float seconds)
{
    m_Worker = worker;
    // The index moves on only when an entry stays. After a removal another entry can take its
    // place, and stepping forward would skip that one for this frame.
    for (uint32_t i = 0; i < m_FadingLandmarks.Count();)
    {
        LandmarkRecord* landmark = m_FadingLandmarks[i];
        // A landmark can be removed or freed while it is still listed, so both are tested before
        // its visuals are touched.
        if (!(landmark->listFlags & LandmarkRecord::kRemoved) && !landmark->free &&
            LandmarkVisuals::IsFading(landmark->visuals))
        {
            LandmarkVisuals::Advance(landmark->visuals, worker, seconds, m_Context);
            ++i;
            continue;
        }
        // Clearing the flag along with the entry lets a later change list the landmark again.
        landmark->listFlags &= static_cast<uint8_t>(~LandmarkRecord::kInFadeList);
        m_FadingLandmarks.RemoveSwap(i);
    }
    for (uint32_t i = 0; i < m_FadingCities.Count();)
    {
        CityRecord* city = m_FadingCities[i];
        // Advanced while any of its records still fades; a removed or freed city leaves.
        const bool fading = !(city->listFlags & CityRecord::kRemoved) && !city->free && AdvanceCity(*city, seconds);
        if (fading)
        {
            ++i;
            continue;
        }
        city->listFlags &= static_cast<uint8_t>(~CityRecord::kInFadeList);
        m_FadingCities.RemoveSwap(i);
    }
    for (CityRecord* city : m_CityWork)
        RebuildCityBlocker(*city);
}

// True while records are queued for the next job. Update fills these lists and empties them at its
// next call, so the answer stays true in between once anything was queued.
bool LandmarkSystem::HasPendingWork() const
{
    return m_LandmarkWork.Count() != 0 || m_CityWork.Count() != 0;
}

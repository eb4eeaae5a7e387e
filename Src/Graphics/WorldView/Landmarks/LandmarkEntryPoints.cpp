// The landmark system's game-event entry points, one function a row: each finds its record,
// writes wanted values, pending lists and removal bits only, and puts the record (for
// districts and buildings, their city) on its dirty list. Unknown cities, plots and types,
// and plots off the map, are ignored.
#include "Graphics/WorldView/Landmarks/LandmarkArtDiagnostics.h"
#include "Graphics/WorldView/Landmarks/LandmarkNameRegistry.h"
#include "Graphics/WorldView/Landmarks/LandmarkPlacementRules.h"
#include "Graphics/WorldView/Landmarks/DynamicManager.h"
#include "Graphics/WorldView/Landmarks/WorldView_LandmarkSims.h"

#include <cstring>

namespace
{
namespace Names = WorldViewNames::Landmark;

// Writes the value; true when it changed.
template <class T> bool Assign(T& field, T value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

// Visibility, delay and duration of a look; true when any changed.
bool AssignVisibility(LandmarkLook& look, uint32_t visibility, float delay, float duration)
{
    // Three statements, not one || chain: a chain would stop at the first change and leave the
    // later fields unwritten.
    const bool a = Assign(look.visibility, visibility);
    const bool b = Assign(look.fadeDelay, delay);
    const bool c = Assign(look.fadeDuration, duration);
    return a || b || c;
}

uint32_t PlotY(uint64_t plot)
{
    // A plot packs x into the low 32 bits and y into the high 32: 0x0000000200000005 is x 5, y 2.
    return static_cast<uint32_t>(plot >> 32);
}
} // namespace

// ---- Look-ups: linear walks over the pools, removed records skipped.

bool LandmarkSystem::NormalisePlot(uint64_t& plot) const
{
    // Brings a plot into the form the records store, so that plots can be compared as plain
    // numbers. Only x can wrap; a y off the map is refused. On false the caller's plot is left as
    // it was.
    const LandmarkMapDescription& map = m_Context.map;
    const int32_t x = static_cast<int32_t>(static_cast<uint32_t>(plot));
    const int32_t y = static_cast<int32_t>(PlotY(plot));
    // The width is tested first because the modulo below would divide by zero.
    if (map.width <= 0 || y < 0 || y >= map.height)
        return false;
    int32_t wrapped = x;
    // The remainder of a negative x is negative in C++, hence the added width: at width 80, x -1
    // gives -1, then 79, and x 80 gives 0.
    if (map.wrapMode == 1)
        wrapped = ((x % map.width) + map.width) % map.width;
    else if (x < 0 || x >= map.width)
        return false;
    plot = static_cast<uint64_t>(static_cast<uint32_t>(wrapped)) | (uint64_t{static_cast<uint32_t>(y)} << 32);
    return true;
}

void LandmarkSystem::PlotPosition(uint64_t plot, float out[2]) const
{
    const LandmarkMapDescription& map = m_Context.map;
    const int32_t x = static_cast<int32_t>(static_cast<uint32_t>(plot));
    const int32_t y = static_cast<int32_t>(PlotY(plot));
    // Rows are staggered, so half of y, rounded down, is taken from x to get a straight hex axis.
    // Plain division rounds towards zero, so negative rows have their own formula: y 3 takes 1, y
    // -1 takes -1 and y -3 takes -2.
    const int32_t q = x - (y >= 0 ? y / 2 : -((1 - y) / 2));
    const int32_t r = y;
    // The three hex coordinates sum to zero: x 4, y 3 gives q 3, r 3, s -6. Each then scales its
    // own map axis, and the origin is added.
    const int32_t s = -(q + r);
    for (int i = 0; i < 2; ++i)
        out[i] = static_cast<float>(q) * map.axes[0][i] + static_cast<float>(r) * map.axes[1][i] +
                 static_cast<float>(s) * map.axes[2][i] + map.origin[i];
}

namespace
{
// The first record of the pool, in block order, that match() accepts.
template <class T, class Pool, class Match> T* FirstOf(const Pool& pool, Match match)
{
    // The walk has no early way out, so the test on found is what keeps a later match from
    // replacing the first.
    T* found = nullptr;
    pool.ForEach([&](T& record) {
        if (!found && match(record))
            found = &record;
    });
    return found;
}
} // namespace

CityRecord* LandmarkSystem::City(uint64_t id) const
{
    // A city flagged as removed no longer answers to its id, so the same id can be added again
    // while the old record still waits in the pool.
    return FirstOf<CityRecord>(
        m_Cities, [id](const CityRecord& city) { return !(city.listFlags & CityRecord::kRemoved) && city.id == id; });
}

CityRecord* LandmarkSystem::CityAt(uint64_t centrePlot) const
{
    return FirstOf<CityRecord>(m_Cities, [centrePlot](const CityRecord& city) {
        return !(city.listFlags & CityRecord::kRemoved) && city.centrePlot == centrePlot;
    });
}

DistrictRecord* LandmarkSystem::District(uint64_t plot) const
{
    return FirstOf<DistrictRecord>(m_Districts, [plot](const DistrictRecord& district) {
        return !(district.flags & DistrictRecord::kRemoved) && district.plot == plot;
    });
}

BuildingRecord* LandmarkSystem::Building(const CityRecord& city, uint32_t buildingType) const
{
    // Listed buildings are searched before pending ones, and a removed one is passed over here, so
    // its type can be added anew.
    for (BuildingRecord* building : city.buildings)
        if (!(building->flags & BuildingRecord::kRemoved) && building->typeHash == buildingType)
            return building;
    // A pending building is found even when removed: adding it again before the frame update
    // is then ignored.
    for (BuildingRecord* building : city.pendingBuildings)
        if (building->typeHash == buildingType)
            return building;
    return nullptr;
}

LandmarkRecord* LandmarkSystem::Landmark(uint64_t plot) const
{
    return FirstOf<LandmarkRecord>(m_Landmarks, [plot](const LandmarkRecord& landmark) {
        return !(landmark.listFlags & LandmarkRecord::kRemoved) && landmark.plot == plot;
    });
}

const CityRecord* LandmarkSystem::FindCity(uint64_t city) const
{
    return City(city);
}

const DistrictRecord* LandmarkSystem::FindDistrict(uint64_t plot) const
{
    // The plot was passed by value, so normalising it does not reach the caller.
    return NormalisePlot(plot) ? District(plot) : nullptr;
}

const BuildingRecord* LandmarkSystem::FindBuilding(uint64_t city, uint32_t buildingType) const
{
    const CityRecord* record = City(city);
    return record ? Building(*record, buildingType) : nullptr;
}

const LandmarkRecord* LandmarkSystem::FindLandmark(uint64_t plot) const
{
    return NormalisePlot(plot) ? Landmark(plot) : nullptr;
}

DistrictRecord* LandmarkSystem::CityDistrict(uint64_t id, uint64_t& plot, CityRecord*& city) const
{
    // Does the checks shared by the district entry points. The caller's plot is normalised in
    // place, so it can be compared with stored plots afterwards. Callers need to test just the
    // returned district: when it is not null, city is set too. An unknown city gives null even if
    // a district stands on the plot.
    city = NormalisePlot(plot) ? City(id) : nullptr;
    return city ? District(plot) : nullptr;
}

void LandmarkSystem::MarkDirty(CityRecord& city)
{
    // The bit keeps a city from being listed twice. It is set only after Push succeeds, so when a
    // push fails the next change tries again.
    if (!(city.listFlags & CityRecord::kInDirtyList) && m_DirtyCities.Push(&city))
        city.listFlags |= CityRecord::kInDirtyList;
}

void LandmarkSystem::MarkDirty(LandmarkRecord& landmark)
{
    // The same rule as for cities: listed once, and flagged only when the push worked.
    if (!(landmark.listFlags & LandmarkRecord::kInDirtyList) && m_DirtyLandmarks.Push(&landmark))
        landmark.listFlags |= LandmarkRecord::kInDirtyList;
}

const DistrictBuildingArt* LandmarkSystem::BuildingArt(const DistrictArt* district, uint32_t buildingType) const
{
    // Tries the art of the exact type, then the district's default entry. If both are missing the
    // gap is reported, and the result is the district's error building, or null when unknown
    // buildings are to be ignored. Callers must therefore cope with null.
    if (!district)
        return nullptr;
    if (const auto* exact = district->buildings.Find(buildingType))
        return exact->get();
    if (const auto* fallback = district->buildings.Find(Names::kDefault))
        return fallback->get();
    LandmarkNameRegistry& names = LandmarkNameRegistry::Get();
    const char* districtName = names.NameFor(district->nameHash);
    const char* items[] = {"Districts", districtName, "BuildingVariants", names.NameFor(buildingType)};
    LandmarkArtDiagnostics::Report("DistrictMissingBuilding-%s", districtName, "Landmarks.artdef", 4, items);
    return LandmarkArtData::ignoreUnknownBuildings ? nullptr : district->errorBuilding;
}

void LandmarkSystem::FoldSignature(DistrictRecord& district, const DistrictBuildingArt* art) const
{
    // XOR makes the signature independent of order and lets the same call add and take away: 0x12
    // folded with 0x30 gives 0x22, and folding 0x12 again leaves 0x30. Each add must thus be
    // matched by exactly one removal. Null art and art that does not affect the layout change
    // nothing.
    if (art && art->affectsDistrictLayout)
        district.wanted.buildingSignature ^= art->set.nameHash;
}

bool LandmarkSystem::HasWalls(uint32_t districtType) const
{
    // False without a dynamic manager, so code behind this test may use m_Context.dynamic without
    // a null check of its own.
    return m_Context.dynamic && m_Context.dynamic->IsWallBuilding(districtType);
}

// Every listed, live building on the plot, of any city.
template <class F> void LandmarkSystem::ForEachListedOnPlot(uint64_t plot, F f)
{
    // The plot must be normalised already, as it is compared with the stored one directly. Pending
    // buildings are not visited.
    m_Cities.ForEach([&](CityRecord& city) {
        for (BuildingRecord* building : city.buildings)
            if (building->plot == plot && !(building->flags & BuildingRecord::kRemoved))
                f(*building);
    });
}

// ---- Cities.

void LandmarkSystem::AddCity(uint64_t id, uint64_t centrePlot, int32_t owner)
{
    // An id already in use is ignored, and the existing city keeps its plot and owner.
    if (!NormalisePlot(centrePlot) || City(id))
        return;
    CityRecord* city = m_Cities.Allocate();
    if (!city)
        return;
    city->id = id;
    city->centrePlot = centrePlot;
    city->owner = owner;
    // This assignment overwrites the whole flag word, so it has to come before MarkDirty, which
    // adds the dirty-list bit.
    city->listFlags = CityRecord::kFresh;
    PlotPosition(centrePlot, city->centre);
    MarkDirty(*city);
}

void LandmarkSystem::RemoveCity(uint64_t id)
{
    CityRecord* city = City(id);
    if (!city)
        return;
    // A city made since the last frame update, with nothing in it, that is the last on the
    // dirty list is returned at once: bursts of add and remove reuse one record.
    const bool empty = city->districts.Count() == 0 && city->pendingDistricts.Count() == 0 &&
                       city->buildings.Count() == 0 && city->pendingBuildings.Count() == 0;
    // Only the last entry can be popped, and releasing a city from further up would leave its
    // pointer on the list. Add A, add B, remove B, remove A returns both at once; removing A first
    // merely flags it.
    if ((city->listFlags & CityRecord::kFresh) && empty && m_DirtyCities.Last() == city)
    {
        m_DirtyCities.PopLast();
        m_Cities.Release(city);
        return;
    }
    city->listFlags |= CityRecord::kRemoved;
    MarkDirty(*city);
}

void LandmarkSystem::SetCityPopulation(uint64_t id, uint32_t population)
{
    // Setting the population the city already wants does not make it dirty.
    if (CityRecord* city = City(id); city && Assign(city->wantedPopulation, population))
        MarkDirty(*city);
}

// ---- Districts.

void LandmarkSystem::AddDistrict(uint64_t id, uint64_t plot, uint32_t districtType)
{
    if (!NormalisePlot(plot))
        return;
    CityRecord* city = City(id);
    // A plot holds one live district, whichever city it belongs to.
    if (!city || District(plot))
        return;
    const DistrictArt* art = m_pArtData ? m_pArtData->FindDistrict(districtType) : nullptr;
    // Without art no record is made; the type is reported and the call ends, so later calls for
    // this plot find no district.
    if (!art)
    {
        const char* name = LandmarkNameRegistry::Get().NameFor(districtType);
        const char* items[] = {"Districts"};
        LandmarkArtDiagnostics::Report("MissingDistrict-%s", name, "Landmarks.artdef", 1, items);
        return;
    }
    DistrictRecord* district = m_Districts.Allocate();
    if (!district)
        return;
    district->typeHash = districtType;
    district->art = art;
    district->plot = plot;
    PlotPosition(plot, district->position);
    // The district and both of its visuals start with the same tint, taken from the art.
    for (int i = 0; i < 3; ++i)
        district->tint[i] = district->mainVisuals.tint[i] = district->blockVisuals.tint[i] = art->tint[i];
    PlaceDistrict(*district, *city);
    // A district that no list holds would stay in the pool and block its plot, so it is released
    // when the push fails.
    if (!city->pendingDistricts.Push(district))
    {
        m_Districts.Release(district);
        return;
    }
    // Comes after the push, so a failed push leaves no walls behind. AddWallBuilding finds the
    // district through the pool by its plot, which was set above.
    if (HasWalls(districtType))
        AddWallBuilding(id, plot, districtType);
    MarkDirty(*city);
}

void LandmarkSystem::PlaceDistrict(DistrictRecord& district, const CityRecord& city) const
{
    // Starts from an unturned placement at the plot's position. Art aligned to the coast replaces
    // it with one worked out from the plot's features and the city centre, provided there is a
    // feature grid to read.
    const ZhqVector2 position = {district.position[0], district.position[1]};
    ZhqMatrixRow placed = LandmarkPlacement(1.0f, 0.0f, position.x, position.y);
    if (district.art && district.art->alignedToCoast && m_Context.featureGrid)
        placed = AlignToCoast(ReadPlotFeatures(*m_Context.featureGrid,
                                               static_cast<int32_t>(static_cast<uint32_t>(district.plot)),
                                               static_cast<int32_t>(PlotY(district.plot))),
                              position, {city.centre[0], city.centre[1]});
    std::memcpy(district.mainVisuals.transform, &placed, sizeof placed);
    district.mainVisuals.plot = district.plot;
    // Added with |= so that work already noted for the district is kept.
    district.work |= kWorkLayout;
}

void LandmarkSystem::RemoveDistrict(uint64_t id, uint64_t plot)
{
    CityRecord* city = nullptr;
    DistrictRecord* district = CityDistrict(id, plot, city);
    if (!district)
        return;
    // The walls live outside the district's record, so flagging the record would not take them
    // away.
    if (HasWalls(district->typeHash))
        RemoveWalls(id, plot);
    // The record is flagged, not released, because the city's lists still point to it. From here
    // on District no longer finds it, and the plot can take a new one.
    district->flags |= DistrictRecord::kRemoved;
    MarkDirty(*city);
}

void LandmarkSystem::SetDistrictState(uint64_t id, uint64_t plot, uint8_t state)
{
    CityRecord* city = nullptr;
    DistrictRecord* district = CityDistrict(id, plot, city);
    if (!district)
        return;
    // Walls are told the state even when the district already wants it; the test below decides
    // only whether the city becomes dirty.
    if (HasWalls(district->typeHash))
        m_Context.dynamic->SetPlotState(plot, state);
    if (Assign(district->wanted.state, state))
        MarkDirty(*city);
}

void LandmarkSystem::SetDistrictAppeal(uint64_t id, uint64_t plot, int32_t appeal)
{
    CityRecord* city = nullptr;
    DistrictRecord* district = CityDistrict(id, plot, city);
    if (!district)
        return;
    bool changed = Assign(district->wanted.appeal, appeal);
    // The |= runs Assign for every building visited, even after a change was found; with || the
    // later ones would be skipped.
    ForEachListedOnPlot(plot, [&](BuildingRecord& building) { changed |= Assign(building.wanted.appeal, appeal); });
    if (changed)
        MarkDirty(*city);
}

void LandmarkSystem::SetDistrictEraAndCulture(uint64_t id, uint64_t plot, uint32_t era, uint32_t culture)
{
    CityRecord* city = nullptr;
    DistrictRecord* district = CityDistrict(id, plot, city);
    if (!district)
        return;
    ForEachListedOnPlot(plot, [&](BuildingRecord& building) {
        building.wanted.era = era;
        building.wanted.culture = culture;
    });
    // Both are written before the test below, so a changed era cannot keep the culture from being
    // stored.
    const bool eraChanged = Assign(district->wanted.era, era);
    const bool cultureChanged = Assign(district->wanted.culture, culture);
    if (HasWalls(district->typeHash))
        m_Context.dynamic->SetPlotEra(plot, era);
    if (eraChanged || cultureChanged)
        MarkDirty(*city);
}

void LandmarkSystem::SetDistrictDamage(uint64_t id, uint64_t plot, int32_t damage, int32_t maximum)
{
    CityRecord* city = nullptr;
    DistrictRecord* district = CityDistrict(id, plot, city);
    if (!district)
        return;
    // 0 / 0 is not a number and fails both comparisons: ignored. Damage over a maximum of 0 is
    // infinite and shows every block pillaged.
    const float fraction = static_cast<float>(damage) / static_cast<float>(maximum);
    // Damage is kept as a share of the maximum: 50 of 200 is 0.25, and so is 25 of 100, which then
    // counts as no change.
    const float current = district->wanted.damage;
    if (!(fraction < current || fraction > current))
        return;
    district->wanted.damage = fraction;
    MarkDirty(*city);
}

void LandmarkSystem::SetDistrictVisibility(uint64_t id, uint64_t plot, uint32_t visibility, float fadeDuration,
                                           float fadeDelay)
{
    CityRecord* city = nullptr;
    DistrictRecord* district = CityDistrict(id, plot, city);
    if (!district)
        return;
    // The delay goes first here, while this method's own parameters have the duration first. Both
    // are floats, so the compiler would not notice a swap.
    if (AssignVisibility(district->wanted, visibility, fadeDelay, fadeDuration))
        MarkDirty(*city);
    if (HasWalls(district->typeHash))
        m_Context.dynamic->SetPlotVisibility(plot, visibility, fadeDuration, fadeDelay);
}

// ---- Buildings.

void LandmarkSystem::AddBuilding(uint64_t id, uint64_t plot, uint32_t buildingType)
{
    CityRecord* city = nullptr;
    DistrictRecord* district = CityDistrict(id, plot, city);
    // A building type is unique within a city, not within a plot: a second one of the same type is
    // ignored even for another district.
    if (!district || Building(*city, buildingType))
        return;
    // The art can be null. The building is still added then, and FoldSignature passes over it.
    const DistrictBuildingArt* art = BuildingArt(district->art, buildingType);
    BuildingRecord* building = m_Buildings.Allocate();
    if (!building)
        return;
    building->art = art;
    building->typeHash = buildingType;
    building->districtHash = district->typeHash;
    building->plot = plot;
    // Sets the diagonal; the last row then carries the translation, which puts the building at its
    // district's plot position.
    for (int i = 0; i < 4; ++i)
        building->transform[i][i] = 1.0f;
    building->transform[3][0] = district->position[0];
    building->transform[3][1] = district->position[1];
    for (int i = 0; i < 3; ++i)
        building->tint[i] = district->tint[i];
    // Era and culture come from the district's wanted values, so a change made to the district
    // just before this call already counts.
    building->wanted.era = district->wanted.era;
    building->wanted.culture = district->wanted.culture;
    building->wanted.state = kStateUnset;
    // Pushed before the signature is touched, so a failed push has nothing to undo there.
    if (!city->pendingBuildings.Push(building))
    {
        m_Buildings.Release(building);
        return;
    }
    FoldSignature(*district, art);
    MarkDirty(*city);
}

void LandmarkSystem::RemoveBuilding(uint64_t id, uint32_t buildingType)
{
    CityRecord* city = City(id);
    BuildingRecord* building = city ? Building(*city, buildingType) : nullptr;
    // Building also returns pending records that are already removed. Without the second test a
    // repeated removal would fold the name in again and put it back into the signature.
    if (!building || (building->flags & BuildingRecord::kRemoved))
        return;
    // The district may have been removed before its building, and then there is no signature to
    // correct.
    if (DistrictRecord* district = District(building->plot))
        FoldSignature(*district, building->art);
    building->flags |= BuildingRecord::kRemoved;
    MarkDirty(*city);
}

void LandmarkSystem::SetBuildingState(uint64_t id, uint32_t buildingType, uint8_t state)
{
    CityRecord* city = City(id);
    BuildingRecord* building = city ? Building(*city, buildingType) : nullptr;
    // Building looks through the pending list too, so a building can be given its state right
    // after it was added.
    if (building && Assign(building->wanted.state, state))
        MarkDirty(*city);
}

void LandmarkSystem::SetBuildingVisibility(uint64_t id, uint32_t buildingType, uint32_t visibility, float fadeDuration,
                                           float fadeDelay)
{
    CityRecord* city = City(id);
    BuildingRecord* building = city ? Building(*city, buildingType) : nullptr;
    // The fade values change places here as well: delay before duration.
    if (building && AssignVisibility(building->wanted, visibility, fadeDelay, fadeDuration))
        MarkDirty(*city);
}

void LandmarkSystem::ToggleDistrictBuilding(uint64_t id, uint64_t plot, uint32_t buildingType)
{
    CityRecord* city = nullptr;
    DistrictRecord* district = CityDistrict(id, plot, city);
    if (!district)
        return;
    // Folds the type into the signature without making or removing a building record. A second
    // call with the same type takes it out again, so calls have to come in pairs to leave the
    // layout as it was. The city is marked dirty even if the art left the signature unchanged.
    FoldSignature(*district, BuildingArt(district->art, buildingType));
    MarkDirty(*city);
}

// ---- Walls, kept by the dynamic-geometry system.

void LandmarkSystem::AddWallBuilding(uint64_t id, uint64_t plot, uint32_t buildingType)
{
    // Called from AddDistrict with a normalised plot; normalising it a second time changes
    // nothing.
    if (!NormalisePlot(plot) || !m_Context.dynamic)
        return;
    DistrictRecord* district = District(plot);
    if (!district)
        return;
    m_Context.dynamic->AddWallPlot(plot, buildingType);
    m_Context.dynamic->SetPlotEra(plot, district->applied.era);
    // Goes up with each call, so the wanted values differ from before even when the same walls are
    // added again.
    ++district->wanted.wallRevision;
    if (CityRecord* city = City(id))
        MarkDirty(*city);
}

void LandmarkSystem::RemoveWalls(uint64_t id, uint64_t plot)
{
    if (!NormalisePlot(plot) || !m_Context.dynamic)
        return;
    m_Context.dynamic->RemovePlot(plot);
    // The city is needed only for the dirty list; the walls are gone even when the id is unknown.
    if (CityRecord* city = City(id))
        MarkDirty(*city);
}

void LandmarkSystem::SetWallState(uint64_t id, uint64_t plot, uint8_t state)
{
    (void)id;
    // Goes straight to the dynamic manager: no district is looked up and no city becomes dirty.
    if (NormalisePlot(plot) && m_Context.dynamic)
        m_Context.dynamic->SetPlotState(plot, state);
}

void LandmarkSystem::SetWallVisibility(uint64_t id, uint64_t plot, uint32_t visibility, float fadeDuration,
                                       float fadeDelay)
{
    (void)id;
    if (NormalisePlot(plot) && m_Context.dynamic)
        m_Context.dynamic->SetPlotVisibility(plot, visibility, fadeDuration, fadeDelay);
}

void LandmarkSystem::SetCombatVisibility(uint64_t plot, float weight)
{
    if (!NormalisePlot(plot))
        return;
    // The city is found by its centre plot, so a plot elsewhere in its territory does nothing.
    CityRecord* city = CityAt(plot);
    if (!city)
        return;
    // A weight of 0.3 stores 0; a weight of 0 or below stores 1, and so does one that is not a
    // number, since it fails the comparison.
    const uint8_t hidden = weight > 0.0f ? 0 : 1;
    auto hide = [hidden](LandmarkLook& look) {
        // Replaces whatever fade was wanted before with one of 0.5 without delay, even when
        // combatHidden already has the right value.
        if (look.combatHidden != hidden || look.fadeDelay != 0.0f || look.fadeDuration != 0.5f)
        {
            look.combatHidden = hidden;
            look.fadeDelay = 0.0f;
            look.fadeDuration = 0.5f;
        }
    };
    for (BuildingRecord* building : city->buildings)
        if (building->plot == plot)
            hide(building->wanted);
    if (DistrictRecord* district = District(plot))
        hide(district->wanted);
    MarkDirty(*city);
}

// ---- Single-plot landmarks.

void LandmarkSystem::AddLandmark(uint64_t plot, uint32_t landmarkType)
{
    // One live landmark to a plot: a second is ignored, but one flagged as removed does not stand
    // in the way.
    if (!NormalisePlot(plot) || Landmark(plot))
        return;
    const LandmarkArt* art = m_pArtData ? m_pArtData->FindLandmark(landmarkType) : nullptr;
    if (!art)
    {
        const char* name = LandmarkNameRegistry::Get().NameFor(landmarkType);
        const char* items[] = {"Landmarks"};
        LandmarkArtDiagnostics::Report("MissingLandmark-%s", name, "Landmarks.artdef", 1, items);
        return;
    }
    LandmarkRecord* landmark = m_Landmarks.Allocate();
    if (!landmark)
        return;
    landmark->typeHash = landmarkType;
    landmark->art = art;
    landmark->plot = plot;
    // Its visuals stand at the plot until layout generation places them.
    float position[2];
    PlotPosition(plot, position);
    // Elements 12 and 13 begin the fourth row, the same translation cells that a building's
    // transform has as [3][0] and [3][1].
    landmark->visuals.transform[12] = position[0];
    landmark->visuals.transform[13] = position[1];
    landmark->visuals.plot = plot;
    // As with cities, this overwrites the flag word and so must come before MarkDirty sets its
    // bit.
    landmark->listFlags = LandmarkRecord::kFresh;
    MarkDirty(*landmark);
}

void LandmarkSystem::RemoveLandmark(uint64_t plot)
{
    if (!NormalisePlot(plot))
        return;
    LandmarkRecord* landmark = Landmark(plot);
    if (!landmark)
        return;
    // Made since the last frame update and last on the dirty list: nothing saw it yet, so it
    // goes back at once and bursts of add and remove reuse one record.
    if ((landmark->listFlags & LandmarkRecord::kFresh) && m_DirtyLandmarks.Last() == landmark)
    {
        // Taken off the list before the release, so the list does not point to a record the pool
        // may hand out again.
        m_DirtyLandmarks.PopLast();
        m_Landmarks.Release(landmark);
        return;
    }
    // From here on the plot counts as free, while the flagged record waits on the dirty list. If
    // it was listed already, MarkDirty leaves it there once.
    landmark->listFlags |= LandmarkRecord::kRemoved;
    MarkDirty(*landmark);
}

// The landmark setters: one wanted field each, dirty when it changed.
#define LANDMARK_SETTER(NAME, PARAMETERS, WRITE)                                                                       \
    void LandmarkSystem::NAME PARAMETERS                                                                               \
    {                                                                                                                  \
        if (!NormalisePlot(plot))                                                                                      \
            return;                                                                                                    \
        LandmarkRecord* landmark = Landmark(plot);                                                                     \
        if (landmark && [&](LandmarkValues& wanted) { return WRITE; }(landmark->wanted))                               \
            MarkDirty(*landmark);                                                                                      \
    }

// WRITE runs inside a lambda where wanted is the record's own set of values, and the macro relies
// on a parameter called plot. This setter takes the delay before the duration, unlike those for
// districts, buildings and walls. The one for era and culture joins its writes with | because ||
// would skip the culture once the era had changed.
LANDMARK_SETTER(SetLandmarkVisibility, (uint64_t plot, uint32_t visibility, float fadeDelay, float fadeDuration),
                AssignVisibility(wanted, visibility, fadeDelay, fadeDuration))
LANDMARK_SETTER(SetLandmarkState, (uint64_t plot, uint8_t state), Assign(wanted.state, state))
LANDMARK_SETTER(SetLandmarkOwner, (uint64_t plot, int32_t owner), Assign(wanted.owner, owner))
LANDMARK_SETTER(SetLandmarkEraAndCulture, (uint64_t plot, uint32_t era, uint32_t culture),
                Assign(wanted.era, era) | Assign(wanted.culture, culture))
LANDMARK_SETTER(SetLandmarkResource, (uint64_t plot, uint32_t resource), Assign(wanted.resource, resource))
LANDMARK_SETTER(SetLandmarkAppeal, (uint64_t plot, int32_t appeal), Assign(wanted.appeal, appeal))
LANDMARK_SETTER(SetLandmarkActivated, (uint64_t plot, uint8_t activated), Assign(wanted.activated, activated))
#undef LANDMARK_SETTER

// ---- Everything of a player or a plot.

void LandmarkSystem::SetPlayerEra(int32_t player, uint32_t era)
{
    // Writes the era without comparing, so the player's landmarks and cities become dirty even
    // when it is the same as before. Landmarks are matched by their wanted owner, so a change of
    // owner made just before this call already counts.
    m_Landmarks.ForEach([&](LandmarkRecord& landmark) {
        if (!(landmark.listFlags & LandmarkRecord::kRemoved) && landmark.wanted.owner == player)
        {
            landmark.wanted.era = era;
            MarkDirty(landmark);
        }
    });
    m_Cities.ForEach([&](CityRecord& city) {
        // Returns from the lambda, which skips this city and goes on with the next.
        if ((city.listFlags & CityRecord::kRemoved) || city.owner != player)
            return;
        for (DistrictRecord* district : city.districts)
            district->wanted.era = era;
        for (BuildingRecord* building : city.buildings)
            building->wanted.era = era;
        city.wantedEra = era;
        if (m_Context.dynamic)
            m_Context.dynamic->SetPlotEra(city.centrePlot, era);
        MarkDirty(city);
    });
}

void LandmarkSystem::SetPlotAppeal(uint64_t plot, int32_t appeal)
{
    if (!NormalisePlot(plot))
        return;
    // No city is named, so the whole of both pools is walked. Landmarks become dirty only on the
    // plot itself, whereas cities are marked whether or not something of theirs stands there.
    m_Landmarks.ForEach([&](LandmarkRecord& landmark) {
        if (!(landmark.listFlags & LandmarkRecord::kRemoved) && landmark.plot == plot)
        {
            landmark.wanted.appeal = appeal;
            MarkDirty(landmark);
        }
    });
    m_Cities.ForEach([&](CityRecord& city) {
        for (DistrictRecord* district : city.districts)
            if (district->plot == plot)
                district->wanted.appeal = appeal;
        for (BuildingRecord* building : city.buildings)
            if (building->plot == plot)
                building->wanted.appeal = appeal;
        MarkDirty(city);
    });
}

namespace
{
// A visibility reset: the visibility set and the delay cleared (with the duration when asked)
// when either differs or a fade is pending.
void ResetLook(LandmarkLook& look, uint32_t visibility, bool duration)
{
    // A duration left over counts as a pending fade too. With visibility 1, delay 0 and duration
    // 0.5, a reset to 1 goes on to the writes, and clears the duration only if asked.
    if (look.visibility == visibility && look.fadeDelay == 0.0f && look.fadeDuration == 0.0f)
        return;
    look.visibility = visibility;
    look.fadeDelay = 0.0f;
    if (duration)
        look.fadeDuration = 0.0f;
}
} // namespace

void LandmarkSystem::ResetLandmarkVisibility(uint32_t visibility)
{
    // Every landmark in the pool is reset and marked dirty, even where ResetLook found nothing to
    // change.
    m_Landmarks.ForEach([&](LandmarkRecord& landmark) {
        ResetLook(landmark.wanted, visibility, false);
        MarkDirty(landmark);
    });
}

void LandmarkSystem::ResetDistrictVisibility(uint32_t visibility)
{
    m_Cities.ForEach([&](CityRecord& city) {
        // The braces hold pointers, so the city's own lists are walked and not copies. Pending
        // districts are included, so those added since the last frame update are reset as well.
        // Districts have their fade duration cleared too.
        for (const auto* list : {&city.districts, &city.pendingDistricts})
            for (DistrictRecord* district : *list)
                ResetLook(district->wanted, visibility, true);
        MarkDirty(city);
    });
}

void LandmarkSystem::ResetBuildingVisibility(uint32_t visibility)
{
    m_Cities.ForEach([&](CityRecord& city) {
        // Covers listed and pending buildings, but keeps their fade duration, as the reset of
        // landmarks does.
        for (const auto* list : {&city.buildings, &city.pendingBuildings})
            for (BuildingRecord* building : *list)
                ResetLook(building->wanted, visibility, false);
        MarkDirty(city);
    });
}

void LandmarkSystem::ResetWallVisibility(uint32_t visibility)
{
    // The walls have no looks in the records here, so the dynamic manager resets them itself and
    // no city is marked dirty.
    if (m_Context.dynamic)
        m_Context.dynamic->SetAllVisibility(visibility);
}

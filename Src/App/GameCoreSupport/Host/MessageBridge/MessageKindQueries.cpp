// The builders of the message kinds that ask the game. Each runs on the thread that delivers
// the message with the GC lock held, takes its references through GameRef and hands the
// generic walk its values in row order; a failed lookup leaves the value at its preset.
#include "App/GameCoreSupport/Host/MessageBridge/MessageKindQueries.h"

#include <algorithm>
#include <cstring>

#include "App/GameCoreSupport/Context/ApplicationServices.h"
#include "App/GameCoreSupport/Context/GameCore_Context.h"
#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/Host/GameCoreUIRecord.h"
#include "App/GameCoreSupport/Host/MessageBridge/GameMessage.h"
#include "App/GameCoreSupport/Host/MessageBridge/GameQueries.h"
#include "App/GameCoreSupport/Host/MessageBridge/MessageKinds.h"
#include "App/GameCoreSupport/Host/MessageBridge/MessageParameters.h"
#include "App/GameCoreSupport/Host/Utility_TypedVariantMapReference.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "Events/EventSystem_GameCore.h"
#include "GameCore/GameContext.h"
#include "Platform/Memory.h"
#include "Platform/TextHash.h"
#include "Types/String/BasicT.h"

namespace GameCore
{
namespace
{
// Marks a coordinate that is not known. IsKnownCoordinate accepts everything from -9998 up, so the
// two have to change together.
constexpr int32_t kNoCoordinate = -9999;

// For the message's own ComponentID; AddRef does the same for the library's ComponentRef, whose
// members have other names.
void AddReference(MessageValues& values, const ComponentID& reference)
{
    values.AddReference(reference.playerID, reference.componentType, reference.componentID);
}

// Kind, x and y, value, revealing object.
void AddVisibility(MessageValues& values, int32_t kind, const Data::TypedVariantMap* map)
{
    // Everything but the kind comes from the message's map. The kind is the caller's choice, since
    // some take it from Value1 and the park builder takes it from a parameter.
    const Visibility visibility = ReadVisibility(map);
    values.AddInt(kind);
    values.AddPair(visibility.m_iX, visibility.m_iY);
    values.AddInt(visibility.m_iValue);
    AddReference(values, visibility.m_Revealer);
}

// The result can be empty, so callers test it, or something they reached through it, before they
// use it.
GameRef TheContext()
{
    return GameRef::Interface(GetGameContext());
}

// The appeal of the plot at x, y; -1 without a plot.
int32_t PlotAppeal(int32_t x, int32_t y)
{
    GameRef plot = FindPlotAt(x, y);
    return plot ? plot.As<IPlot>()->GetAppeal() : -1;
}

// One plot's location and appeal.
void PostPlotAppeal(const MessageKindRow& row, const GameMessage* record, const Data::TypedVariantMap* map, int32_t x,
                    int32_t y)
{
    // Each call has its own set of values, so BuildPlotAppeal can post seven events for one
    // message without values piling up.
    MessageValues values;
    values.AddInt(x);
    values.AddInt(y);
    values.AddInt(PlotAppeal(x, y));
    PostMessageKind(row, record, map, &values);
}

// Location's improvement: city reference, type, owner, the owner's two type hashes, resource,
// appeal and two bytes. Without a plot, the preset reference and zeros.
void AddImprovementRecord(MessageValues& values, const GameMessage& record)
{
    GameRef plot = FindPlotAt(record.LocationX, record.LocationY);
    if (!plot)
    {
        // The reference and eight zeros match the reference and eight values added when there is a
        // plot. Both ways must add the same number: BuildImprovementVisibility appends its
        // visibility afterwards, and those values would otherwise slide into the improvement's
        // fields.
        values.AddReference(-1, kComponentTypeCity, -1);
        for (int i = 0; i < 8; ++i)
            values.Add(0);
        return;
    }
    IPlot* at = plot.As<IPlot>();
    PlotOwnershipRecord ownership;
    PlotTerrainRecord terrain;
    ReadPlotOwnership(*at, ownership);
    ReadPlotTerrain(*at, terrain);
    values.AddReference(ownership.owner, kComponentTypeCity, ownership.cityId);
    values.AddInt(at->GetImprovementType());
    // The owner of the improvement is asked separately from the owner of the plot, which is in the
    // reference above. The two type hashes follow the improvement's owner.
    const int32_t owner = at->GetImprovementOwner();
    values.AddInt(owner);
    values.AddInt(GetPlayerTypeHash(owner));
    values.AddInt(GetAurevantTypeHash(owner));
    values.AddInt(terrain.resourceType);
    values.AddInt(at->GetAppeal());
    values.Add(at->GetImprovementByte());
    // Reduced to a flag: zero and negative values give 0, anything above gives 1.
    values.Add(at->GetImprovementValue() > 0 ? 1u : 0u);
}
// FNV-1a of a library type name; 0 for none.
uint32_t NameHash(const char* name)
{
    return name ? Platform::HashString(name) : 0u;
}

// The first signed 32-bit element of a list held out of line; -1 for anything else.
int32_t FirstListInt(const Data::TypedVariantMap& map, uint32_t key)
{
    const Data::TypedVariant* cell = map.Find(key);
    // An Int32 cell can also hold a single value, so the array form, the data pointer, the element
    // size and the count are all checked before four bytes are read from its memory.
    if (!cell || cell->m_eType != Data::dvt_Int32 || !cell->m_Value.IsArray() || !cell->m_Value.m_Payload.m_pData ||
        cell->m_Value.m_uiElementSize != sizeof(int32_t) || cell->m_Value.GetCount() == 0)
        return -1;
    int32_t value;
    std::memcpy(&value, cell->m_Value.m_Payload.m_pData, sizeof value);
    return value;
}

// What the district records need of a district; presets when it is not found.
struct DistrictFacts
{
    int32_t m_iType = -1;
    ComponentRef m_City{-1, kComponentTypeNone, -1};
    int32_t m_iX = kNoCoordinate;
    int32_t m_iY = kNoCoordinate;
    uint8_t m_uData = 0;
    int32_t m_iDamage = 0;
};

// Gathers in one lookup what the district events need, so that a builder posting several events
// gives them the same facts. Damage is asked only when a kind is passed, as BuildDistrictDamage
// does; for the other callers it stays 0.
DistrictFacts ReadDistrict(const ComponentID& reference, const int32_t* damageKind = nullptr)
{
    DistrictFacts facts;
    GameRef found = FindPlayerDistrict(reference);
    if (!found)
        return facts;
    IDistrict* district = found.As<IDistrict>();
    facts.m_iType = district->GetDistrictType();
    // The answer is read through the returned pointer, not from the scratch, because only the
    // pointer tells whether there is one. On null the preset city stays. The plot below is read in
    // the same way.
    ComponentRef cityScratch{-1, kComponentTypeNone, -1};
    if (const ComponentRef* city = district->GetCity(&cityScratch))
        facts.m_City = *city;
    int32_t plotScratch[2] = {kNoCoordinate, kNoCoordinate};
    if (const int32_t* xy = district->GetPlotXY(plotScratch))
    {
        facts.m_iX = xy[0];
        facts.m_iY = xy[1];
    }
    // Zeroed beforehand, so the data byte is 0 if the call writes nothing.
    DistrictDataRecord data{};
    district->GetDataRecord(&data, 0);
    facts.m_uData = data.value;
    if (damageKind)
        facts.m_iDamage = district->GetDamage(*damageKind);
    return facts;
}

void AddRef(MessageValues& values, const ComponentRef& reference)
{
    values.AddReference(reference.playerId, reference.type, reference.id);
}

// The district's type and city.
void AddDistrict(MessageValues& values, const DistrictFacts& facts)
{
    values.AddInt(facts.m_iType);
    AddRef(values, facts.m_City);
}

// District, location (row), type, city, the owner's two hashes, value, appeal, data byte.
void AddDistrictRecord(MessageValues& values, const GameMessage& record, const DistrictFacts& facts, int32_t value)
{
    AddDistrict(values, facts);
    // The hashes come from the owner in the message's reference and the appeal from the message's
    // location. Both are therefore filled even when the district was not found and facts holds
    // presets.
    values.AddInt(GetPlayerTypeHash(record.District1.playerID));
    values.AddInt(GetAurevantTypeHash(record.District1.playerID));
    values.AddInt(value);
    values.AddInt(PlotAppeal(record.LocationX, record.LocationY));
    values.Add(facts.m_uData);
}

// The building's references and ownership byte from the plot at the location.
struct BuildingFacts
{
    // Tells whether a plot was found, which the owner alone cannot show. BuildBuildingAdded and
    // BuildGreatWorkCreated depend on it to hold back the message's own values.
    bool m_bPlot = false;
    ComponentRef m_City{-1, kComponentTypeCity, -1};
    ComponentRef m_District{-1, kComponentTypeDistrict, -1};
    uint8_t m_uByte = 0;
    int32_t m_iOwner = -1;
};

BuildingFacts ReadBuilding(int32_t x, int32_t y)
{
    BuildingFacts facts;
    GameRef plot = FindPlotAt(x, y);
    if (!plot)
        return facts;
    PlotOwnershipRecord ownership;
    ReadPlotOwnership(*plot.As<IPlot>(), ownership);
    facts.m_bPlot = true;
    facts.m_iOwner = ownership.owner;
    // The plot's record gives only an owner and two ids; the references are put together from
    // them, with the types set here. City and district thus share the plot's owner.
    facts.m_City = {ownership.owner, kComponentTypeCity, ownership.cityId};
    facts.m_District = {ownership.owner, kComponentTypeDistrict, ownership.districtId};
    facts.m_uByte = ownership.flag;
    return facts;
}

// For events whose city comes from the plot. BuildBuildingChanged adds the district and the byte
// itself, because its city is the message's.
void AddBuilding(MessageValues& values, const BuildingFacts& facts)
{
    AddRef(values, facts.m_City);
    AddRef(values, facts.m_District);
    values.Add(facts.m_uByte);
}

bool IsKnownCoordinate(int32_t x, int32_t y)
{
    // Both coordinates must be known: -9999 with 5 is refused. Other negative values pass, as this
    // does not test whether the plot lies on the map.
    return x >= -9998 && y >= -9998;
}

// Plot indices as (x, y) pairs, at most 32; pairs without a map width stay -9999.
struct PlotPairs
{
    // Builders hand this array over by address, so the object has to stay alive until
    // PostMessageKind returns.
    int32_t m_aXY[64];
    uint32_t m_uCount = 0;
};

void FillPlotPairs(const NationalParkQuery& query, PlotPairs& pairs)
{
    for (int32_t& value : pairs.m_aXY)
        value = kNoCoordinate;
    // A missing list counts as empty whatever query.count says, and a list of 40 plots is cut to
    // the first 32.
    pairs.m_uCount = query.plots ? std::min<uint32_t>(query.count, 32u) : 0u;
    // A negative index leaves its pair at -9999 but keeps its place, so pair i still belongs to
    // plot i of the library's list.
    for (uint32_t i = 0; i < pairs.m_uCount; ++i)
        if (GetMapWidth() > 0 && query.plots[i] >= 0)
            PlotIndexToXY(query.plots[i], pairs.m_aXY[2 * i], pairs.m_aXY[2 * i + 1]);
}

// The national-park queries answer only in a game that is not being loaded.
bool ParksAvailable(const Data::TypedVariantMap* map)
{
    // The application services may be absent; then the map and the game interfaces alone decide.
    const App::ApplicationServices* app = App::ApplicationServices::Get();
    return map && AreGameInterfacesSet() && !(app && app->IsLoadGameViewCurrent());
}

// The location pair held in 0x8C468E3C, or -9999, -9999.
void ReadParkLocation(const Data::TypedVariantMap* map, int32_t* xy)
{
    // Both halves are set before the first return, so callers may pass an array without initial
    // values.
    xy[0] = kNoCoordinate;
    xy[1] = kNoCoordinate;
    const Data::TypedVariant* cell = map ? map->Find(0x8C468E3Cu) : nullptr;
    if (!cell)
        return;
    // Eight bytes are copied at once, so the list must hold at least that much. Its element type
    // is not checked.
    if (cell->m_Value.IsArray() && cell->m_Value.m_Payload.m_pData && cell->m_Value.GetArrayBytes() >= 8)
        std::memcpy(xy, cell->m_Value.m_Payload.m_pData, 8);
}

// Asks the national parks by location (position 4) or by park (position 5); the list and
// name the library filled are freed here.
bool QueryParks(bool byPark, const int32_t* xy, const ComponentRef& park, PlotPairs& pairs)
{
    pairs = PlotPairs{};
    // An empty PlotPairs has zeros for coordinates, and 0, 0 could pass for a real plot. The pairs
    // are therefore marked unknown here, for the ways out on which FillPlotPairs does not run.
    for (int32_t& value : pairs.m_aXY)
        value = kNoCoordinate;
    // Goes from the context over the game object to the parks. An empty step makes the later ones
    // empty too, and the return comes before the query exists, so there is nothing to free yet.
    GameRef context = TheContext();
    GameRef game = context ? GameRef::Interface(context.As<GameContext>()->GetGameObject()) : GameRef();
    GameRef parks = game ? GameRef::Interface(game.As<IGameObject>()->GetNationalParks()) : GameRef();
    if (!parks)
        return false;
    // The name starts as the library's empty string, so FreeStorage has a proper string to take
    // even if the query writes none.
    NationalParkQuery query{nullptr, 0, 0, EXP_GetEmptyBasicString(), {-1, 70, -1}};
    const bool found = byPark ? parks.As<INationalParks>()->FindParkPlots(&park, &query)
                              : parks.As<INationalParks>()->FindParkAt(xy, &query);
    // Must come before the list is freed, because FillPlotPairs reads it. Afterwards the pairs
    // hold coordinates of their own.
    if (found)
        FillPlotPairs(query, pairs);
    // List and name are given back whether or not a park was found.
    Platform::Free(query.plots);
    String::BasicT<char>::FreeStorage(query.name);
    return found;
}
} // namespace

// Turns the message's map into one combat event: four combatants, a key made from them and the id
// of a stored copy of the map, through which listeners can still reach the parameters once the
// message is gone.
void BuildCombat(const MessageKindRow& row, uint32_t, const GameMessage* record, const Data::TypedVariantMap* map)
{
    if (!ValidateMessageKind(row, record, map))
        return;
    static constexpr uint32_t kCombatantKeys[4] = {0x55592F25u, 0x9EB82C8Bu, 0x2EEA931Fu, 0x1D6A8599u};
    ComponentID combatants[4];
    GameCoreEventKey key = GameCoreEventKey::Default();
    for (uint32_t i = 0; i < 4; ++i)
    {
        // A combatant missing from the map keeps an unset reference and is still added to the
        // values below, so the four keep their places.
        combatants[i] = {-1, kComponentTypeNone, -1};
        const Data::TypedVariant* cell = map->Find(kCombatantKeys[i]);
        if (cell && cell->m_eType == Data::dvt_TypedVariantMap)
            ReadComponentParameter(cell->AsTypedVariantMap(), 0x57C6ED30u, &combatants[i]);
        // A unit goes into the key slot with its own number, so a unit in third place is
        // m_aObjects[2] and slots without a unit stay at the default. Cities share the one
        // location slot.
        if (combatants[i].componentType == kComponentTypeUnit)
            key.m_aObjects[i] = ToObjectRef(combatants[i]);
        else if (combatants[i].componentType == kComponentTypeCity)
            key.m_Location = ToObjectRef(combatants[i]); // a later city replaces an earlier one
    }
    // Only the first two combatants count here. One of them has to be a set reference with a
    // player that HasPlayer accepts; without the players interface the answer stays false and the
    // flags become 1.
    bool localCombatant = false;
    if (IPlayers* players = GetPlayersInterface())
        for (uint32_t i = 0; i < 2; ++i)
            if (combatants[i].playerID != -1 && combatants[i].componentID != -1 &&
                players->HasPlayer(combatants[i].playerID))
                localCombatant = true;
    key.m_uOrderFlags = localCombatant ? 18u : 1u;

    // The copy has to be stored before the post, because its id is one of the event's values. From
    // here on somebody owes the store a release.
    const uint32_t id = TypedVariantMapStore::Add(map);
    MessageValues values;
    for (const ComponentID& combatant : combatants)
        AddReference(values, combatant);
    values.Add(id);
    // Only the address is kept, so the key must outlive the post; it does, as both belong to this
    // function.
    values.m_pKey = &key;
    // The Combat callback gives the copy back after the listeners; without a post, now.
    if (!PostMessageKind(row, record, map, &values))
        TypedVariantMapStore::ReleaseById(id);
}

// Posts the diplomacy event with a stored copy of the map. Without a map the row's validation
// decides whether an event goes out at all; if so, it carries presets and a null address.
void BuildDiplomacy(const MessageKindRow& row, uint32_t, const GameMessage* record, const Data::TypedVariantMap* map)
{
    Data::TypedVariantMap* copy = nullptr;
    if (map)
    {
        TypedVariantMapStore::Add(map, &copy);
        NoteLocalDiplomacy();
    }
    MessageValues values;
    // Read from the copy, whose address the event carries too, so these values agree with what a
    // listener finds there.
    values.AddInt(copy ? ReadParameterInt(copy, 0x9C594AFFu) : -1);
    values.AddInt(copy ? ReadParameterInt(copy, 0x18383F56u) : -1);
    values.AddInt(copy ? ReadParameterInt(copy, 0x9EC5F4E8u) : 0);
    values.Add(copy && ReadParameterBool(copy, 0x27035944u) ? 1u : 0u);
    values.Add(reinterpret_cast<uintptr_t>(copy));
    // When nothing was posted, no listener receives the address, so the copy is released here or
    // it would stay in the store. The test of copy covers a message without a map.
    if (!PostMessageKind(row, record, map, &values) && copy)
        TypedVariantMapStore::ReleaseByObject(copy);
}

void BuildUnitVisibility(const MessageKindRow& row, uint32_t, const GameMessage* record,
                         const Data::TypedVariantMap* map)
{
    if (!ValidateMessageKind(row, record, map))
        return;
    MessageValues values;
    // Reduces Value1 to two kinds: 2 stays 2 and everything else becomes 0. BuildVisibility passes
    // Value1 on as it is.
    AddVisibility(values, record->Value1 == 2 ? 2 : 0, map);
    PostMessageKind(row, record, map, &values);
}

void BuildVisibility(const MessageKindRow& row, uint32_t, const GameMessage* record, const Data::TypedVariantMap* map)
{
    if (!ValidateMessageKind(row, record, map))
        return;
    MessageValues values;
    AddVisibility(values, record->Value1, map);
    PostMessageKind(row, record, map, &values);
}

// Serves two kinds of row with one sequence of lookups. Unlike builders that fall back on presets,
// it posts nothing when the context, the player or the value source is missing.
void BuildPlayerValues(const MessageKindRow& row, uint32_t, const GameMessage* record, const Data::TypedVariantMap* map)
{
    if (!ValidateMessageKind(row, record, map))
        return;
    GameRef context = TheContext();
    if (!context)
        return;
    const int32_t playerId = record->Value1;
    GameRef player = GameRef::Interface(context.As<GameContext>()->GetPlayer(playerId));
    if (!player)
        return;
    // The row's event chooses the source: TreasuryChanged asks the treasury, and another row with
    // this builder asks faith. Both are then read through the same IPlayerValues interface.
    const bool treasury = row.m_uEvent == GameCoreEvent::TreasuryChanged::kNumber;
    GameRef source =
        GameRef::Interface(treasury ? player.As<IPlayer>()->GetTreasury() : player.As<IPlayer>()->GetFaith());
    if (!source)
        return;
    // Position 3 is asked first.
    int32_t secondScratch = 0;
    int32_t firstScratch = 0;
    const int32_t* second = source.As<IPlayerValues>()->GetSecondValue(&secondScratch);
    const int32_t* first = source.As<IPlayerValues>()->GetFirstValue(&firstScratch);
    MessageValues values;
    // Added as player, first, second, although the second value was asked before the first. A null
    // answer counts as 0.
    values.AddInt(playerId);
    values.AddInt(first ? *first : 0);
    values.AddInt(second ? *second : 0);
    PostMessageKind(row, record, map, &values);
}

void BuildUnitMoveComplete(const MessageKindRow& row, uint32_t, const GameMessage* record,
                           const Data::TypedVariantMap* map)
{
    if (!ValidateMessageKind(row, record, map))
        return;
    // Stays in place when the unit cannot be found; the event is posted all the same.
    uint32_t activity = 0x6B25012Eu; // ACTIVITY_AWAKE
    if (GameRef unit = FindPlayerUnit(record->Unit1))
    {
        UnitMovementRecord movement{};
        movement.first = kNoCoordinate;
        movement.second = kNoCoordinate;
        // The record holds a string besides the activity. It starts as the empty string and is
        // freed after the call, though only the activity is used, since the call may have filled
        // it.
        movement.name = EXP_GetEmptyBasicString();
        unit.As<IUnit>()->GetMovementRecord(&movement, 0);
        activity = movement.activity;
        String::BasicT<char>::FreeStorage(movement.name);
    }
    MessageValues values;
    values.Add(activity);
    PostMessageKind(row, record, map, &values);
}

void BuildPlotOwnership(const MessageKindRow& row, uint32_t, const GameMessage* record,
                        const Data::TypedVariantMap* map)
{
    if (!ValidateMessageKind(row, record, map))
        return;
    MessageValues values;
    values.AddInt(GetPlotOwner(record->LocationX, record->LocationY));
    PostMessageKind(row, record, map, &values);
}

void BuildPlotAppeal(const MessageKindRow& row, uint32_t, const GameMessage* record, const Data::TypedVariantMap* map)
{
    if (!ValidateMessageKind(row, record, map))
        return;
    const int32_t x = record->LocationX;
    const int32_t y = record->LocationY;
    // The plot itself goes first, then directions 0 to 5, so one message gives up to seven events.
    PostPlotAppeal(row, record, map, x, y);

    GameRef context = TheContext();
    GameRef plots = context ? GameRef::Interface(context.As<GameContext>()->GetPlots()) : GameRef();
    const int32_t xy[2] = {x, y};
    for (int32_t direction = 0; direction < 6; ++direction)
    {
        // Reset for each direction. A neighbour that cannot be had is posted with -9999, -9999
        // instead of the coordinates of the direction before it.
        int32_t nx = kNoCoordinate;
        int32_t ny = kNoCoordinate;
        if (plots)
            if (const int32_t* neighbour = plots.As<IPlots>()->GetNeighbourXY(xy, direction))
            {
                nx = neighbour[0];
                ny = neighbour[1];
            }
        PostPlotAppeal(row, record, map, nx, ny);
    }
}

void BuildResource(const MessageKindRow& row, uint32_t, const GameMessage* record, const Data::TypedVariantMap* map)
{
    if (!ValidateMessageKind(row, record, map))
        return;
    MessageValues values;
    values.AddInt(GetPlotResourceType(record->LocationX, record->LocationY));
    PostMessageKind(row, record, map, &values);
}

// Visibility, then the plot's feature type (FeatureVisibilityChanged) or resource type.
void BuildPlotTypeVisibility(const MessageKindRow& row, uint32_t, const GameMessage* record,
                             const Data::TypedVariantMap* map)
{
    if (!ValidateMessageKind(row, record, map))
        return;
    const bool feature = row.m_uEvent == GameCoreEvent::FeatureVisibilityChanged::kNumber;
    MessageValues values;
    // The visibility goes in ahead of the type, so a row with this builder lists the type as its
    // last Built argument.
    AddVisibility(values, record->Value1, map);
    values.AddInt(feature ? GetPlotFeatureType(record->LocationX, record->LocationY)
                          : GetPlotResourceType(record->LocationX, record->LocationY));
    PostMessageKind(row, record, map, &values);
}

void BuildCityPlacement(const MessageKindRow& row, uint32_t, const GameMessage* record,
                        const Data::TypedVariantMap* map)
{
    if (!ValidateMessageKind(row, record, map))
        return;
    // Asked once and used for all three values, so the owner and the two hashes belong together.
    const int32_t owner = GetPlotOwner(record->LocationX, record->LocationY);
    MessageValues values;
    values.AddInt(owner);
    values.AddInt(GetPlayerTypeHash(owner));
    values.AddInt(GetAurevantTypeHash(owner));
    PostMessageKind(row, record, map, &values);
}

void BuildCityPopulation(const MessageKindRow& row, uint32_t, const GameMessage* record,
                         const Data::TypedVariantMap* map)
{
    if (!ValidateMessageKind(row, record, map))
        return;
    MessageValues values;
    // Here the hash from GetAurevantTypeHash comes first, the reverse of BuildCityPlacement.
    // Values are matched by order alone, so exchanging the two lines would exchange the fields
    // without an error.
    values.AddInt(GetAurevantTypeHash(record->City1.playerID));
    values.AddInt(GetPlayerTypeHash(record->City1.playerID));
    PostMessageKind(row, record, map, &values);
}

void BuildCityProductionCompleted(const MessageKindRow& row, uint32_t, const GameMessage* record,
                                  const Data::TypedVariantMap* map)
{
    if (!ValidateMessageKind(row, record, map))
        return;
    // The result is not looked at: the project event below can go out even when this one was not
    // posted.
    PostMessageKind(row, record, map);
    if (record->Value1 != 3) // only a project completes a project
        return;
    const MessageKindRow* project = FindExtraEventRow(GameCoreEvent::CityProjectCompleted::kNumber);
    if (!project)
        return;
    // The project's plot stays unknown (-9999, -9999): see the closing note of this kind.
    MessageValues values;
    values.AddPair(kNoCoordinate, kNoCoordinate);
    PostMessageKind(*project, record, map, &values);
}

void BuildImprovement(const MessageKindRow& row, uint32_t, const GameMessage* record, const Data::TypedVariantMap* map)
{
    if (!ValidateMessageKind(row, record, map))
        return;
    MessageValues values;
    AddImprovementRecord(values, *record);
    PostMessageKind(row, record, map, &values);
}

void BuildImprovementVisibility(const MessageKindRow& row, uint32_t, const GameMessage* record,
                                const Data::TypedVariantMap* map)
{
    if (!ValidateMessageKind(row, record, map))
        return;
    MessageValues values;
    AddImprovementRecord(values, *record);
    // Takes its right place only because AddImprovementRecord adds the same number of values with
    // and without a plot.
    AddVisibility(values, record->Value1, map);
    PostMessageKind(row, record, map, &values);
}
void BuildUnitAddedToMap(const MessageKindRow& row, uint32_t, const GameMessage* record,
                         const Data::TypedVariantMap* map)
{
    if (!ValidateMessageKind(row, record, map))
        return;
    MessageValues values;
    // The unit through the player the context names; without it everything after the
    // location stays 0.
    GameRef context = TheContext();
    // Each lookup needs the one before it, so a missing context, player or collection simply ends
    // in an empty unit.
    GameRef player =
        context ? GameRef::Interface(context.As<GameContext>()->GetPlayer(record->Unit1.playerID)) : GameRef();
    GameRef units = player ? GameRef::Interface(player.As<IPlayer>()->GetUnits()) : GameRef();
    GameRef unit = units ? GameRef::Collected(units.As<ICollection>()->Find(record->Unit1.componentID)) : GameRef();
    if (unit)
    {
        IUnit* at = unit.As<IUnit>();
        // The context needs no new test here, because the unit could only be found through it.
        GameRef types = GameRef::Interface(context.As<GameContext>()->GetTypeNames());
        ITypeNames* names = types.As<ITypeNames>();
        const int32_t typeIndex = at->GetTypeIndex();
        const uint32_t firstName = names ? NameHash(names->GetUnitTypeName(typeIndex)) : 0u;
        // The first type's name is the fallback: with a second index of -1, or no name for that
        // index, both hashes in the event are the same.
        uint32_t name = firstName;
        const int32_t secondIndex = at->GetSecondTypeIndex();
        if (names && secondIndex != -1)
            if (const char* second = names->GetSecondTypeName(secondIndex))
                name = NameHash(second);
        const uint32_t playerName =
            names ? NameHash(names->GetPlayerTypeName(player.As<IPlayer>()->GetTypeIndex())) : 0u;
        // Either the unit itself or the message's parameter can mark it. The parameter is read
        // only when the unit says no, and the event then carries the same number the parameter is
        // compared with, or -1.
        const bool marked = at->IsMarked() || ReadParameterInt(map, 0x15808E44u) == 0x0FBB4F61;
        values.AddInt(typeIndex);
        values.Add(name);
        values.Add(firstName);
        values.Add(GetPlayerCulture(record->Unit1.playerID));
        values.Add(playerName);
        values.AddInt(at->GetUnitValue());
        values.AddInt(record->Value2);
        values.AddInt(marked ? 0x0FBB4F61 : -1);
    }
    PostMessageKind(row, record, map, &values);
}

void BuildUnitActivity(const MessageKindRow& row, uint32_t, const GameMessage* record, const Data::TypedVariantMap* map)
{
    if (!ValidateMessageKind(row, record, map))
        return;
    int32_t operation = 0;
    // An entry stays -1 when the message is no operation, the unit is not found, the parameter is
    // missing or its cell holds a list. The operation value stays 0 in the first two cases.
    int32_t entries[4] = {-1, -1, -1, -1};
    // Only an operation asks the unit.
    if (uint32_t(record->Value1) == 0x490CC8E1u) // ACTIVITY_OPERATION
        if (GameRef unit = FindPlayerUnit(record->Unit1))
        {
            operation = unit.As<IUnit>()->GetOperationValue();
            Data::TypedVariantMap parameters;
            unit.As<IUnit>()->GetOperationParameters(&parameters);
            // The order of the keys is the order of the event's entries: the parameter under
            // kKeys[i] goes into entries[i].
            static constexpr uint32_t kKeys[4] = {0xCBCB6FB5u, 0xF6DDB036u, 0x72206D37u, 0x27394309u};
            for (uint32_t i = 0; i < 4; ++i)
                if (const Data::TypedVariant* cell = parameters.Find(kKeys[i]))
                    if (!cell->m_Value.IsArray())
                        entries[i] = ReadCellInt(*cell);
        }
    MessageValues values;
    values.AddInt(operation);
    for (int32_t entry : entries)
        values.AddInt(entry);
    PostMessageKind(row, record, map, &values);
}

void BuildUnitExperience(const MessageKindRow& row, uint32_t, const GameMessage* record,
                         const Data::TypedVariantMap* map)
{
    if (!ValidateMessageKind(row, record, map))
        return;
    // The experience event goes out first and does not depend on the lookups below. The promotion
    // event is an addition, posted only when the library says the unit can start the command.
    PostMessageKind(row, record, map);
    GameRef context = TheContext();
    GameRef commands = context ? GameRef::Interface(context.As<GameContext>()->GetUnitCommands()) : GameRef();
    const MessageKindRow* promotion = FindExtraEventRow(GameCoreEvent::UnitPromotionAvailable::kNumber);
    if (!commands || !promotion)
        return;
    ComponentRef unit{record->Unit1.playerID, record->Unit1.componentType, record->Unit1.componentID};
    Data::TypedVariantMap parameters;
    Data::TypedVariantMap result;
    if (!commands.As<IUnitCommands>()->CanStartCommand(&unit, 0xB4EDD43Fu /* UNITCOMMAND_PROMOTE */, &parameters, 1,
                                                       &result))
        return;
    MessageValues values;
    values.AddReference(unit.playerId, unit.type, unit.id);
    // Takes the first entry of the list in the command's result. Without a usable list it is -1,
    // and the event is posted all the same.
    values.AddInt(FirstListInt(result, 0x315247E7u));
    PostMessageKind(*promotion, record, map, &values);
}

void BuildNaturalWonder(const MessageKindRow& row, uint32_t, const GameMessage* record,
                        const Data::TypedVariantMap* map)
{
    if (!ValidateMessageKind(row, record, map))
        return;
    // Done once the message is valid and before the post, and not undone if the post gives nothing
    // back.
    NoteLocalPresentation();
    GameCore::GameCoreUIRecord::SetFlags(GameCore::GameCoreUIRecord::kCanEndTurn);
    GameCoreEventKey key = GameCoreEventKey::Default();
    // Without a map the participant keeps the key's default.
    if (IMap* cached = GetMap())
        key.m_iParticipantA = cached->GetPlotKey(record->LocationX, record->LocationY);
    ComponentID finder{-1, 0, -1};
    // The finder is compared only after it was read from the map. The flags are 2 when it belongs
    // to the local player, and 0 when it does not or when the map names no finder.
    key.m_uOrderFlags =
        ReadComponentParameter(map, 0x5B55A347u, &finder) && finder.playerID == GetLocalPlayerID() ? 2u : 0u;
    MessageValues values;
    values.m_pKey = &key;
    PostMessageKind(row, record, map, &values);
}

void BuildRoute(const MessageKindRow& row, uint32_t, const GameMessage* record, const Data::TypedVariantMap* map)
{
    if (!ValidateMessageKind(row, record, map))
        return;
    MessageValues values;
    // Without a plot only the location is set.
    if (GameRef plot = FindPlotAt(record->LocationX, record->LocationY))
    {
        PlotTerrainRecord terrain;
        PlotOwnershipRecord ownership;
        ReadPlotTerrain(*plot.As<IPlot>(), terrain);
        ReadPlotOwnership(*plot.As<IPlot>(), ownership);
        // Types and routes are looked up apart, and either may be missing. Its values are then
        // added as 0 rather than left out, since leaving one out would move all later values up a
        // place.
        GameRef context = TheContext();
        GameRef types = context ? GameRef::Interface(context.As<GameContext>()->GetTypeNames()) : GameRef();
        GameRef game = context ? GameRef::Interface(context.As<GameContext>()->GetGameObject()) : GameRef();
        GameRef routes = game ? GameRef::Interface(game.As<IGameObject>()->GetRouteValues()) : GameRef();
        values.AddInt(terrain.routeType);
        values.Add(types ? types.As<ITypeNames>()->GetTypeHash(terrain.typeIndex) : 0u);
        values.Add(routes ? routes.As<IRouteValues>()->GetRouteValue(record->LocationX, record->LocationY) : 0u);
        // Value2 goes in ahead of Value1; the order is that of the row's arguments, not of the
        // record.
        values.AddInt(record->Value2);
        values.AddInt(record->Value1);
        values.Add(ownership.districtId != -1 ? 1u : 0u);
        values.Add(routes ? routes.As<IRouteValues>()->GetRouteByte(record->LocationX, record->LocationY) : 0u);
        // Takes bits 1 and 2 of the flags as separate bytes: flags of 6 give 1 and 1, flags of 2
        // give 1 and 0. Bit 0 is not passed on.
        values.Add((terrain.flags >> 1) & 1u);
        values.Add((terrain.flags >> 2) & 1u);
    }
    PostMessageKind(row, record, map, &values);
}

void BuildDistrictRecord(const MessageKindRow& row, uint32_t, const GameMessage* record,
                         const Data::TypedVariantMap* map)
{
    if (!ValidateMessageKind(row, record, map))
        return;
    MessageValues values;
    // The record's value is Value1 here, whereas BuildDistrictChanged passes Value2 to the same
    // helper.
    AddDistrictRecord(values, *record, ReadDistrict(record->District1), record->Value1);
    PostMessageKind(row, record, map, &values);
}

void BuildDistrictChanged(const MessageKindRow& row, uint32_t, const GameMessage* record,
                          const Data::TypedVariantMap* map)
{
    if (!ValidateMessageKind(row, record, map))
        return;
    // Read once and used for every event below, so they all describe the same state of the
    // district.
    const DistrictFacts facts = ReadDistrict(record->District1);
    MessageValues progress;
    AddDistrictRecord(progress, *record, facts, record->Value2);
    // Kind chooses what is posted: 0xCCB6D5BE gives the progress event twice, 0x51330671 gives it
    // once and then the pillaged event, and anything else gives it once.
    const uint32_t reason = uint32_t(record->Kind);
    // A completed build reports its progress twice, as the library's own handler does.
    if (reason == 0xCCB6D5BEu)
        PostMessageKind(row, record, map, &progress);
    PostMessageKind(row, record, map, &progress);
    if (reason != 0x51330671u)
        return;
    if (const MessageKindRow* pillaged = FindExtraEventRow(GameCoreEvent::DistrictPillaged::kNumber))
    {
        MessageValues values;
        // This event takes a shorter set than the progress record: type, city, value and data
        // byte, without the hashes and the appeal.
        AddDistrict(values, facts);
        values.AddInt(record->Value2);
        values.Add(facts.m_uData);
        PostMessageKind(*pillaged, record, map, &values);
    }
}

void BuildDistrictRemoved(const MessageKindRow& row, uint32_t, const GameMessage* record,
                          const Data::TypedVariantMap* map)
{
    if (!ValidateMessageKind(row, record, map))
        return;
    // If the library no longer finds the district, the type is -1 and the city unset, and the
    // event still goes out.
    const DistrictFacts facts = ReadDistrict(record->District1);
    MessageValues values;
    AddDistrict(values, facts);
    PostMessageKind(row, record, map, &values);
}

void BuildDistrictCombat(const MessageKindRow& row, uint32_t, const GameMessage* record,
                         const Data::TypedVariantMap* map)
{
    if (!ValidateMessageKind(row, record, map))
        return;
    const DistrictFacts facts = ReadDistrict(record->District1);
    MessageValues values;
    // The plot that ReadDistrict found is not handed on; this event carries its coordinates as
    // unknown. BuildDistrictDamage passes the real ones.
    values.AddPair(kNoCoordinate, kNoCoordinate);
    AddDistrict(values, facts);
    PostMessageKind(row, record, map, &values);
}

void BuildDistrictDamage(const MessageKindRow& row, uint32_t, const GameMessage* record,
                         const Data::TypedVariantMap* map)
{
    if (!ValidateMessageKind(row, record, map))
        return;
    // Kind is the damage kind in this message. Passing its address is what makes ReadDistrict ask
    // for the damage; without a district it stays 0.
    const DistrictFacts facts = ReadDistrict(record->District1, &record->Kind);
    MessageValues values;
    values.AddPair(facts.m_iX, facts.m_iY);
    AddDistrict(values, facts);
    values.AddInt(facts.m_iDamage);
    PostMessageKind(row, record, map, &values);
}

void BuildDistrictVisibility(const MessageKindRow& row, uint32_t, const GameMessage* record,
                             const Data::TypedVariantMap* map)
{
    if (!ValidateMessageKind(row, record, map))
        return;
    const DistrictFacts facts = ReadDistrict(record->District1);
    MessageValues values;
    // The location is the district's own plot, not the message's location, and -9999, -9999 when
    // the district is not found.
    values.AddPair(facts.m_iX, facts.m_iY);
    AddDistrict(values, facts);
    AddVisibility(values, record->Value1, map);
    PostMessageKind(row, record, map, &values);
}

void BuildDistrictBuildingRestore(const MessageKindRow& row, uint32_t, const GameMessage* record,
                                  const Data::TypedVariantMap* map)
{
    if (!ValidateMessageKind(row, record, map))
        return;
    const DistrictFacts facts = ReadDistrict(record->District1);
    // One element of the block in the event: a source entry with the two hashes put in before c.
    // Elements are copied as raw bytes, so the size is fixed by the assertion below.
    struct Entry
    {
        int32_t a, b, typeHash, aurevantHash, c;
        uint8_t d;
        uint8_t unused[3];
    };
    static_assert(sizeof(Entry) == 24);
    struct SourceEntry
    {
        int32_t a, b, c;
        uint8_t d;
        uint8_t unused[3];
    };
    static_assert(sizeof(SourceEntry) == 16);
    // Zeroed and always 32 elements long, 768 bytes, because a BuiltBlock copies the byte count
    // fixed in the row however few elements are in use. That count must not be larger than this
    // array.
    Entry entries[32] = {};
    uint32_t count = 0;
    // Only a list held out of line, with 16-byte elements, is read.
    const Data::TypedVariant* list = map ? map->Find(0xC1641D80u) : nullptr;
    if (list && list->m_Value.IsArray() && list->m_Value.m_Payload.m_pData &&
        list->m_Value.m_uiElementSize == sizeof(SourceEntry))
    {
        // The upper eight bits of this word are no part of the count: 0x01000005 gives 5. Entries
        // past the 32nd are dropped.
        const uint32_t listed = list->m_Value.m_uiCountAndFlags & 0x00FFFFFFu;
        count = std::min<uint32_t>(listed, 32u);
        // The owner of the message's city supplies the hashes. They are the same for each entry,
        // so they are looked up once before the loop.
        const int32_t player = record->City1.playerID;
        const int32_t typeHash = GetPlayerTypeHash(player);
        const int32_t aurevantHash = GetAurevantTypeHash(player);
        for (uint32_t i = 0; i < count; ++i)
        {
            SourceEntry source;
            std::memcpy(&source, static_cast<const uint8_t*>(list->m_Value.m_Payload.m_pData) + i * sizeof source,
                        sizeof source);
            entries[i] = {source.a, source.b, typeHash, aurevantHash, source.c, source.d, {}};
        }
    }
    MessageValues values;
    values.AddPair(facts.m_iX, facts.m_iY);
    values.AddInt(facts.m_iType);
    values.AddInt(int32_t(count));
    // The post copies the block into the payload before it returns, so an array on this stack is
    // enough.
    values.Add(reinterpret_cast<uintptr_t>(entries));
    PostMessageKind(row, record, map, &values);
}

void BuildBuildingAdded(const MessageKindRow& row, uint32_t, const GameMessage* record,
                        const Data::TypedVariantMap* map)
{
    if (!ValidateMessageKind(row, record, map))
        return;
    const BuildingFacts facts = ReadBuilding(record->LocationX, record->LocationY);
    MessageValues values;
    AddBuilding(values, facts);
    // Without a plot the message's own values are held back too: Value1 and Value2 become 0, and
    // owner and hashes -1. A value is added in either case, as the order decides the field.
    values.AddInt(facts.m_bPlot ? record->Value1 : 0);
    values.AddInt(facts.m_iOwner);
    values.AddInt(facts.m_bPlot ? record->Value2 : 0);
    values.Add(0);
    values.AddInt(facts.m_bPlot ? GetPlayerTypeHash(facts.m_iOwner) : -1);
    values.AddInt(facts.m_bPlot ? GetAurevantTypeHash(facts.m_iOwner) : -1);
    PostMessageKind(row, record, map, &values);
}

void BuildBuildingRemoved(const MessageKindRow& row, uint32_t, const GameMessage* record,
                          const Data::TypedVariantMap* map)
{
    if (!ValidateMessageKind(row, record, map))
        return;
    const BuildingFacts facts = ReadBuilding(record->LocationX, record->LocationY);
    MessageValues values;
    AddBuilding(values, facts);
    PostMessageKind(row, record, map, &values);
}

void BuildBuildingVisibility(const MessageKindRow& row, uint32_t, const GameMessage* record,
                             const Data::TypedVariantMap* map)
{
    if (!ValidateMessageKind(row, record, map))
        return;
    const BuildingFacts facts = ReadBuilding(record->LocationX, record->LocationY);
    MessageValues values;
    AddBuilding(values, facts);
    AddVisibility(values, record->Value1, map);
    PostMessageKind(row, record, map, &values);
}

// Turns one change of a building into up to three events, chosen by the reason in Kind. Reasons
// other than the three tested here post nothing.
void BuildBuildingChanged(const MessageKindRow& row, uint32_t, const GameMessage* record,
                          const Data::TypedVariantMap* map)
{
    if (!ValidateMessageKind(row, record, map))
        return;
    const uint32_t reason = uint32_t(record->Kind);
    const bool pillaged = reason == 0x51330671u;
    const bool progress = reason == 0x79F8C073u || reason == 0xCCB6D5BEu;
    if (!pillaged && !progress)
        return;
    // The city is the message's; the district comes from the plot, when there is one to ask.
    const bool known = IsKnownCoordinate(record->LocationX, record->LocationY);
    // With an unknown location the library is not asked. The district is then unset and the byte
    // 0, but the events still go out.
    const BuildingFacts facts = known ? ReadBuilding(record->LocationX, record->LocationY) : BuildingFacts{};
    // All four events posted from this function begin with these two values, so their rows must
    // begin their Built arguments the same way.
    auto building = [&](MessageValues& values) {
        AddRef(values, facts.m_District);
        values.Add(facts.m_uByte);
    };
    // A pillaged building posts only the extra event; the row's own event is left out.
    if (pillaged)
    {
        if (const MessageKindRow* event = FindExtraEventRow(GameCoreEvent::BuildingPillaged::kNumber))
        {
            MessageValues values;
            building(values);
            PostMessageKind(*event, record, map, &values);
        }
        return;
    }
    MessageValues values;
    building(values);
    PostMessageKind(row, record, map, &values);
    if (const MessageKindRow* changed = FindExtraEventRow(GameCoreEvent::BuildingChanged::kNumber))
    {
        MessageValues change;
        building(change);
        // Skipped plot: the values after the record keep the event's defaults.
        if (known)
        {
            change.AddInt(record->Value1);
            change.AddInt(record->City1.playerID);
            change.AddInt(record->Value2);
        }
        PostMessageKind(*changed, record, map, &change);
    }
    // From here on it is about a finished wonder. The reason, a Value2 of at least 100, a known
    // location and a game view are all needed; at 99 the work ends with the two events above.
    if (reason != 0xCCB6D5BEu || record->Value2 < 100 || !known || !HasGameView())
        return;
    const ComponentID districtId{facts.m_District.playerId, kComponentTypeDistrict, facts.m_District.id};
    GameRef district = FindPlayerDistrict(districtId);
    if (!district)
        return;
    // Carries the district to the library and brings the answer back in its typeIndex member.
    BuildingTypeQuery query{facts.m_District, 0, -1};
    district.As<IDistrict>()->GetBuildingTypeIndex(&query);
    GameRef context = TheContext();
    GameRef types = context ? GameRef::Interface(context.As<GameContext>()->GetTypeNames()) : GameRef();
    // The event is posted only for this one type hash. Without the type names it cannot be
    // compared, so the building is then not reported as a wonder.
    if (!types || types.As<ITypeNames>()->GetBuildingTypeHash(query.typeIndex) != 0x62F1B509u)
        return;
    if (const MessageKindRow* wonder = FindExtraEventRow(GameCoreEvent::WonderCompleted::kNumber))
    {
        MessageValues completed;
        building(completed);
        // A fixed 100, even when Value2 is higher.
        completed.AddInt(100);
        PostMessageKind(*wonder, record, map, &completed);
    }
    // Runs for a completed wonder whether or not its event was posted, the same two steps as in
    // BuildNaturalWonder. ClearTurnFlagsAndPost clears the flag again when a turn begins.
    NoteLocalPresentation();
    GameCore::GameCoreUIRecord::SetFlags(GameCore::GameCoreUIRecord::kCanEndTurn);
}

void BuildGreatWorkCreated(const MessageKindRow& row, uint32_t, const GameMessage* record,
                           const Data::TypedVariantMap* map)
{
    if (!ValidateMessageKind(row, record, map))
        return;
    const BuildingFacts facts = ReadBuilding(record->LocationX, record->LocationY);
    MessageValues values;
    AddRef(values, facts.m_City);
    // The district is added as unset although the plot's district was read; of the plot's
    // references only the city is used.
    values.AddReference(-1, kComponentTypeDistrict, -1);
    // Without a plot the remaining values keep the event's defaults. They can be left out because
    // they come last, so nothing after them would move.
    if (facts.m_bPlot)
    {
        values.AddInt(record->Value1);
        values.AddInt(facts.m_iOwner);
        values.AddInt(record->Value2);
        AddReference(values, record->Unit1);
    }
    PostMessageKind(row, record, map, &values);
}

void BuildNationalPark(const MessageKindRow& row, uint32_t messageType, const GameMessage* record,
                       const Data::TypedVariantMap* map)
{
    if (!ValidateMessageKind(row, record, map) || !ParksAvailable(map))
        return;
    // One builder for two messages: this type asks the library by park, any other by location.
    const bool removed = messageType == 0x6359A82Cu;
    ComponentID park{-1, 70, -1};
    ReadComponentParameter(map, 0x1C6A0A9Eu, &park);
    int32_t xy[2] = {kNoCoordinate, kNoCoordinate};
    // A removed park brings no player and no location: player and hashes go out as -1 and the
    // coordinates as -9999. The event then relies on the park reference.
    const int32_t player = removed ? -1 : ReadParameterInt(map, 0xF06A2AF2u);
    if (!removed)
        ReadParkLocation(map, xy);
    PlotPairs pairs;
    const ComponentRef parkRef{park.playerID, park.componentType, park.componentID};
    // A failed query does not stop the event. It goes out with a count of 0 and pairs that are all
    // -9999.
    if (!QueryParks(removed, xy, parkRef, pairs))
        pairs.m_uCount = 0;
    MessageValues values;
    values.AddInt(player);
    values.AddInt(removed ? -1 : GetPlayerTypeHash(player));
    values.AddInt(removed ? -1 : GetAurevantTypeHash(player));
    values.AddPair(xy[0], xy[1]);
    AddReference(values, park);
    values.AddInt(int32_t(pairs.m_uCount));
    // The address of 64 integers, 256 bytes, copied during the post. The whole array is filled, so
    // the pairs beyond the count read as unknown, not as stray memory.
    values.Add(reinterpret_cast<uintptr_t>(pairs.m_aXY));
    PostMessageKind(row, record, map, &values);
}

void BuildNationalParkVisibility(const MessageKindRow& row, uint32_t, const GameMessage* record,
                                 const Data::TypedVariantMap* map)
{
    if (!ValidateMessageKind(row, record, map) || !ParksAvailable(map))
        return;
    ComponentID park{-1, 70, -1};
    ReadComponentParameter(map, 0x1C6A0A9Eu, &park);
    int32_t xy[2];
    ReadParkLocation(map, xy);
    MessageValues values;
    // The kind comes from a parameter here, not from Value1, so this builder itself reads nothing
    // from the record.
    AddVisibility(values, ReadParameterInt(map, 0xF36F4928u), map);
    AddReference(values, park);
    values.AddPair(xy[0], xy[1]);
    PostMessageKind(row, record, map, &values);
}
} // namespace GameCore

/*
 * Gives the handler tests a complete small world: in-memory versions of the type catalogue, map,
 * terrain art and game, and art documents read by the view's own consumers. SetUp registers the
 * event systems, loads the art and the game and subscribes last; TearDown undoes this from the
 * subscription back. A test writes fields into a record at raw byte offsets, sends it through the
 * event system, and then reads the view's sprite lists and grid. The event target points at the
 * fixture's own members, so it must be cleared before they are destroyed.
 */
#pragma once
// A loaded 8 x 6 game for the strategic view's event handlers: the event systems registered,
// the view's listeners subscribed, the art written for a few types of each kind, a small test
// map and game. Records are raised through the events' own dispatch, so the subscription is
// part of every test. Gameplay type i of kind k is the type "T<k>_<i>" of the test catalogue.
#include "Graphics/WorldView/StrategicView/Events/StrategicViewEventHandlers.h"
#include "Graphics/WorldView/StrategicView/Events/StrategicViewEvents.h"
#include "Graphics/WorldView/StrategicView/StrategicViewFill.h"
#include "Graphics/WorldView/StrategicView/StrategicViewState.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "Events/Systems/EventSystem_Sequence.h"
#include "GameCore/GameCore_Hash.h"
#include "Graphics/Libraries/StrategicViewLibraries.h"
#include "Graphics/WorldView/Map/WorldViewHost.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewArtConsumers.h"
#include "Graphics/WorldView/StrategicView/Art/Tests/StrategicViewArtFixture.h"
#include "Graphics/WorldView/StrategicView/Sprites/StrategicViewSpriteList.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace SvEventTest
{
using namespace StrategicView;

// TestMap is sized by these two constants. LoadGame can give the view another size, but the map
// source stays 8 x 6.
inline constexpr int32_t kWidth = 8;
inline constexpr int32_t kHeight = 6;

// Gameplay types by kind and index.
inline constexpr int32_t kRoad = 1;
inline constexpr int32_t kFarm = 1;  // one piece per plot
inline constexpr int32_t kFence = 2; // joins its neighbours
// The catalogue knows this index, as it answers for 16 types of every kind, but no art document or
// feature table translates it. It drives the handlers into their missing type reports.
inline constexpr int32_t kUnknownType = 9;
inline constexpr int32_t kCampus = 1;
inline constexpr int32_t kLibrary = 1; // level 1 of the chain
inline constexpr int32_t kUniversity = 2;
// The single city entry is tied to this era, and TestGame starts all its players in it.
inline constexpr int32_t kEra = 2;
inline constexpr int32_t kWoods = 3; // features: a test art list
// Features drawn without sprites: their first asset is the plot's cliff art, or names none.
inline constexpr int32_t kCliffs = 4;
// Has a feature definition like kCliffs, but its first asset is one that FindCliffArt does not
// know.
inline constexpr int32_t kBadCliffs = 6;
inline constexpr uint32_t kCliffAsset = 0xD0000001u;
inline constexpr uint32_t kWoodsArt = 0xC0000001u;
inline constexpr uint32_t kMeadow = 5; // terrains: a test art list
inline constexpr uint32_t kMeadowArt = 0xA0000001u;
inline constexpr uint32_t kTreeSprite = 0xB0000001u;

// Used both for the catalogue's hashes and for the element names in the art documents. The two
// must come from one function, or the translations would not match the gameplay types.
inline std::string TypeName(int32_t kind, int32_t index)
{
    return "T" + std::to_string(kind) + "_" + std::to_string(index);
}

class TestCatalog final : public WorldViewTypeCatalog
{
public:
    // The kind is ignored, so indices 0 to 15 exist for all kinds, including types without art.
    int32_t GetTypeCount(int32_t) const override { return 16; }
    uint32_t GetTypeHash(int32_t kind, int32_t index) const override
    {
        return GameCore::MakeHash(TypeName(kind, index).c_str());
    }
    // No readable name is offered; types are identified by their hash alone.
    const char* GetTypeName(int32_t, int32_t) const override { return nullptr; }
};

class CatalogHost final : public WorldViewHost
{
public:
    // Each call hands the caller a catalogue of its own. The class holds no data, so all of them
    // give the same answers.
    std::unique_ptr<WorldViewTypeCatalog> AcquireGameplayTypes() const override
    {
        return std::make_unique<TestCatalog>();
    }
};

// Plots in odd-row offset layout; odd rows sit half a hex east. Nothing wraps.
class TestMap final : public IStrategicViewMapSource
{
public:
    TestMap() : m_Plots(size_t(kWidth * kHeight)) {}
    // Does not check the range; GetPlot does so before it calls this. Tests can use the returned
    // reference to set up a plot, for instance as water.
    StrategicViewMapPlot& At(int32_t x, int32_t y) { return m_Plots[size_t(y * kWidth + x)]; }
    int32_t GetMapWidth() const override { return kWidth; }
    // Follows one step on the offset grid and returns -1 past any border. Plot (3, 2) is index 19;
    // direction 0 on its even row leads to (3, 3), index 27. Direction 3 from there, on an odd
    // row, leads back to 19.
    int32_t AdjacentPlotIndex(int32_t index, int32_t direction) const override
    {
        // Directions d and d + 3 are opposite, which the handlers' edge numbering depends on. The
        // row's parity decides whether a diagonal step also changes x.
        static constexpr int32_t kEven[6][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}};
        static constexpr int32_t kOdd[6][2] = {{1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, 0}, {0, 1}};
        if (index < 0 || index >= kWidth * kHeight || direction < 0 || direction > 5)
            return -1;
        const int32_t x = index % kWidth, y = index / kWidth;
        const auto& step = (y & 1) ? kOdd[direction] : kEven[direction];
        const int32_t nx = x + step[0], ny = y + step[1];
        // The column and row are tested separately, before they are joined into an index.
        // Otherwise x = 8 in row 2 would quietly become column 0 of row 3.
        return nx < 0 || ny < 0 || nx >= kWidth || ny >= kHeight ? -1 : ny * kWidth + nx;
    }
    // Expects an index on the map, such as one AdjacentPlotIndex returned after a test for -1.
    bool IsWater(int32_t index) const override { return m_Plots[size_t(index)].water; }
    bool GetPlot(int32_t x, int32_t y, StrategicViewMapPlot& plot) override
    {
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight)
            return false;
        // Hands out a copy, so a handler that changes the feature in its plot, as FeatureArtOf
        // does, leaves the test map as it was.
        plot = At(x, y);
        return true;
    }
    void ReportMissingTerrain(uint32_t) override {}
    // Features without a translation are recorded so that a test can check them; terrain reports
    // are dropped.
    void ReportMissingFeature(int32_t type) override { reportedFeatures.push_back(type); }
    bool WrapsX() const override { return false; }

    std::vector<int32_t> reportedFeatures;

private:
    std::vector<StrategicViewMapPlot> m_Plots;
};

// The woods draw one piece; the meadow has two variants, each with a drawn tree sprite.
class TestTerrainArt final : public IStrategicViewTerrainArt
{
public:
    // Fills three kinds of art: woods with one entry, a meadow with two variants, and two cliff
    // features with assets but no entries.
    TestTerrainArt()
    {
        // Zero means no art, so the woods have a name only in the first of the 23 slots.
        m_WoodsNames.fill(0);
        m_WoodsNames[0] = kWoodsArt;
        m_Woods.nameHash = kWoodsArt;
        m_Woods.render = true;
        // With a single entry, piece 0 is the only one that gives a sprite; a larger piece would
        // be taken for cliff art.
        m_Woods.entries.resize(1);
        m_Meadow.nameHash = kMeadowArt;
        m_Meadow.entries.resize(2);
        // Both variants share one sprite, so a tree appears whichever variant the random draw
        // selects.
        for (auto& entry : m_Meadow.entries)
            entry.spriteHash = kTreeSprite;
        m_Tree.nameHash = kTreeSprite;
        m_Tree.render = true;
        for (int i = 0; i < 2; ++i)
        {
            // No entries are added here, so every piece lies past the end and the feature takes
            // the cliff art path, with no sprite appended.
            StrategicViewFeatureDef& cliffs = m_Cliffs[i];
            m_CliffNames[i].fill(0);
            // Gives the feature hashes 0xC0000002 and 0xC0000003, next to the woods' 0xC0000001,
            // and puts the same value in the name table so that the two lookups agree.
            m_CliffNames[i][0] = cliffs.nameHash = 0xC0000002u + uint32_t(i);
            cliffs.render = true;
            // The first asset has the hash FindCliffArt accepts. The second is one higher,
            // 0xD0000002, and finds nothing.
            m_CliffAssets[i].m_Header.m_nNameHash = i == 0 ? kCliffAsset : kCliffAsset + 1;
            // The definition points into this object's own array, so a copy of TestTerrainArt
            // would still refer to the assets of the one it was copied from.
            cliffs.assets.push_back(&m_CliffAssets[i]);
            cliffs.firstAssetName = m_CliffAssets[i].m_Header.m_nNameHash;
        }
        m_Cliff.m_Header.m_nNameHash = kCliffAsset;
    }
    // The returned pointer is to a constant with static storage, so it outlives the call. Types
    // other than the meadow get null, which the terrain handler reports as missing.
    const uint32_t* TranslateTerrain(uint32_t type) const override { return type == kMeadow ? &kMeadowArt : nullptr; }
    const StrategicViewTerrainType* FindTerrainType(uint32_t name) const override
    {
        return name == kMeadowArt ? &m_Meadow : nullptr;
    }
    const std::array<uint32_t, 23>* TranslateFeature(int32_t type) const override
    {
        // Tests the two cliff types first and picks their table by index: 0 for kCliffs, 1 for
        // kBadCliffs.
        if (type == kCliffs || type == kBadCliffs)
            return &m_CliffNames[type == kCliffs ? 0 : 1];
        return type == kWoods ? &m_WoodsNames : nullptr;
    }
    const StrategicViewFeatureDef* FindFeature(uint32_t name) const override
    {
        for (const StrategicViewFeatureDef& cliffs : m_Cliffs)
            if (name == cliffs.nameHash)
                return &cliffs;
        return name == kWoodsArt ? &m_Woods : nullptr;
    }
    const RouteEntry* FindCliffArt(uint32_t name) const override { return name == kCliffAsset ? &m_Cliff : nullptr; }
    // Lets a test compare the address stored in the grid or state with the one entry that can be
    // found.
    const RouteEntry& CliffArt() const { return m_Cliff; }
    const StrategicViewSpriteDef* FindTerrainSprite(uint32_t name) const override
    {
        return name == kTreeSprite ? &m_Tree : nullptr;
    }

private:
    std::array<uint32_t, 23> m_WoodsNames{};
    StrategicViewFeatureDef m_Woods;
    StrategicViewTerrainType m_Meadow;
    StrategicViewSpriteDef m_Tree;
    std::array<uint32_t, 23> m_CliffNames[2]{};
    StrategicViewFeatureDef m_Cliffs[2];
    SpriteEntry m_CliffAssets[2];
    RouteEntry m_Cliff;
};

// Answers for four players, 0 to 3, and keeps the handlers' reports in the order they came.
class TestGame final : public IStrategicViewEventGame
{
public:
    bool GetLocalVisibility(int32_t, int32_t, int32_t& visibility) override
    {
        // Every plot is in state 2, so the terrain handler does not stop for lack of visibility
        // and its new sprites get that state.
        visibility = 2;
        return true;
    }
    bool HasPlayer(int32_t player) override { return player >= 0 && player < 4; }
    bool GetPlayerEra(int32_t player, int32_t& era) override
    {
        // The check keeps the index within the array and leaves era untouched for an unknown
        // player.
        if (!HasPlayer(player))
            return false;
        era = eras[size_t(player)];
        return true;
    }
    // Player 3 exists but is excluded, so a test can tell that case from a player who is not there
    // at all.
    bool IsPlayerExcluded(int32_t player) override { return player == 3; }
    void ReportMissingType(int32_t kind, int32_t type) override { reported.push_back({kind, type}); }

    std::vector<std::pair<int32_t, int32_t>> reported;
    // Public and writable: a test can move one player to an era without city art and leave the
    // others as they are.
    std::array<int32_t, 4> eras{kEra, kEra, kEra, kEra};
};

// The translations of the world view's type art and the strategic view's sprite and route art.
struct EventArt
{
    // Members are destroyed in reverse order, so the consumers go first, then the set, and the
    // assets last.
    SvArt::Assets assets;
    std::unique_ptr<AssetObjects::ArtDefSet> set;
    StrategicViewTranslateConsumer translate;
    StrategicViewSpriteConsumer sprites;
    StrategicViewRouteConsumer routes;

    // Builds one gameplay type's element from pairs of art name and state. Two pairs give the
    // children S0 and S1; the state is told by its State reference, not by its position.
    static std::string States(const std::string& type, const std::vector<std::pair<std::string, std::string>>& names)
    {
        std::string entries;
        for (size_t i = 0; i < names.size(); ++i)
            entries += SvArt::Element("S" + std::to_string(i),
                                      SvArt::Ref("XrefName", names[i].first) + SvArt::Ref("State", names[i].second));
        return SvArt::Element(type, "", SvArt::Collection("StrategicView", entries));
    }
    // Each definition refers to the position set Mid, the placement rule Centered and the entry
    // E1. Load has to define all three, or these references would lead nowhere.
    static std::string Def(const std::string& name, const std::string& extra = "", bool render = true,
                           const std::string& children = "")
    {
        return SvArt::Element(name,
                              SvArt::Ref("PositionSet", "Mid") + SvArt::Ref("PlacementRule", "Centered") +
                                  SvArt::Bool("Render", render) + extra,
                              SvArt::Collection("Entries", SvArt::Element("R0", SvArt::Ref("ArtDefEntry", "E1"))) +
                                  children);
    }
    // Improvements list their assets, none here.
    static std::string ImprovementDef(const std::string& name, const std::string& extra = "")
    {
        return Def(name, extra, true, SvArt::Collection("Assets", ""));
    }
    // The same extra fields go to every name. Collections whose members differ, such as Units with
    // its undrawn one, are put together from Def instead.
    static std::string Defs(const std::string& collection, const std::vector<std::string>& names,
                            const std::string& extra = "")
    {
        std::string elements;
        for (const std::string& name : names)
            elements += Def(name, extra);
        return SvArt::Collection(collection, elements);
    }

    // Registers the texture and route assets, writes the documents that refer to them by name, and
    // then configures the three consumers from the finished set. A new type needs its art in the
    // strategic document and its translation in the document of its kind.
    bool Load()
    {
        assets.Sprite("tex", 64, 32);
        assets.Route("road");
        assets.Route("bridge");
        const std::string learning = SvArt::Ref("BuildingChain", "Learning");
        const std::string lens = SvArt::Str("AnimType", "NONE");
        std::string entryLists;
        // Each kind of sprite has an entry list of its own, so E1 is added to all eight for Def to
        // be usable with any of them.
        for (const char* kind : {"ImprovementEntries", "DistrictEntries", "BuildingEntries", "CityEntries",
                                 "ParkEntries", "EffectEntries", "UILensEntries", "UnitEntries"})
            entryLists += SvArt::Collection(kind, SvArt::Element("E1", SvArt::WholeRegions("tex", "tex")));
        // RuinedRoad uses the same two assets as Road with their roles exchanged, so a test can
        // tell the pillaged route from the whole one. Among the units an undrawn Hidden comes
        // before Warrior, so a search for the first drawn unit has one to pass over.
        const std::string strategic =
            SvArt::Collection(
                "PositionSets",
                SvArt::Element(
                    "Mid", "",
                    SvArt::Collection("Positions", SvArt::Element("P0", SvArt::Coord("Coordinate", 0.0f, 0.0f))))) +
            SvArt::Collection("PlacementRules", SvArt::Element("Centered", "")) + entryLists +
            SvArt::Collection("Improvements", ImprovementDef("Farm", SvArt::Int("TileCount", 1)) +
                                                  ImprovementDef("FarmRuin", SvArt::Int("TileCount", 1)) +
                                                  ImprovementDef("Fence")) +
            Defs("Districts", {"Campus", "CampusWip", "CampusRuin"}) +
            SvArt::Collection("Buildings", Def("Library", learning) + Def("LibraryWip", learning) +
                                               Def("LibraryRuin", learning) + Def("University", learning) +
                                               Def("UniversityWip", learning) + Def("UniversityRuin", learning)) +
            Defs("Cities", {"Town"}) + Defs("Parks", {"NationalForest"}) + Defs("Effects", {"NuclearFallout"}) +
            SvArt::Collection("Units", Def("Hidden", "", false) + Def("Warrior") + Def("Settler")) +
            SvArt::Collection("UILenses", Def("Marker", lens) + Def("Second", lens) + Def("Hidden", lens, false) +
                                              Def("AdjacencyArrow", lens) +
                                              Def("CityPanel_HexBorderGrowth_Container", lens) +
                                              Def("MoveCounter_Digit2", lens) + Def("MoveCounter_Digit3", lens) +
                                              Def("MoveCounter_Digit7", lens) + Def("Yield", lens)) +
            SvArt::Collection("Routes", SvArt::Element("Road", SvArt::Blp("RouteXLPEntry", "road") +
                                                                   SvArt::Blp("BridgeXLPEntry", "bridge")) +
                                            SvArt::Element("RuinedRoad", SvArt::Blp("RouteXLPEntry", "bridge") +
                                                                             SvArt::Blp("BridgeXLPEntry", "road")));
        // One level of a building chain: a collection with a single element whose reference,
        // District or Building, names the gameplay type.
        const auto chainLevel = [](const std::string& collection, const std::string& ref, const std::string& type) {
            return SvArt::Collection(collection, SvArt::Element("L", SvArt::Ref(ref, type)));
        };
        // Ties the gameplay types to the names defined above, one document for each kind. Fence is
        // given only a Completed state, while Farm and the road also have a Pillaged one.
        // Districts and buildings add UnderConstruction as a third.
        set = SvArt::MakeSet(
            {SvArt::Document("StrategicView", strategic),
             SvArt::Document("Routes",
                             SvArt::Collection("Route", States(TypeName(kTypeRoute, kRoad),
                                                               {{"Road", "Completed"}, {"RuinedRoad", "Pillaged"}}))),
             SvArt::Document(
                 "Improvements",
                 SvArt::Collection(
                     "Improvement",
                     States(TypeName(kTypeImprovement, kFarm), {{"Farm", "Completed"}, {"FarmRuin", "Pillaged"}}) +
                         States(TypeName(kTypeImprovement, kFence), {{"Fence", "Completed"}}))),
             SvArt::Document("Districts", SvArt::Collection("District", States(TypeName(kTypeDistrict, kCampus),
                                                                               {{"Campus", "Completed"},
                                                                                {"CampusRuin", "Pillaged"},
                                                                                {"CampusWip", "UnderConstruction"}}))),
             SvArt::Document(
                 "Buildings",
                 SvArt::Collection("Building",
                                   States(TypeName(kTypeBuilding, kLibrary), {{"Library", "Completed"},
                                                                              {"LibraryRuin", "Pillaged"},
                                                                              {"LibraryWip", "UnderConstruction"}}) +
                                       States(TypeName(kTypeBuilding, kUniversity),
                                              {{"University", "Completed"},
                                               {"UniversityRuin", "Pillaged"},
                                               {"UniversityWip", "UnderConstruction"}})) +
                     SvArt::Collection(
                         "BuildingChains",
                         SvArt::Element(
                             "Learning", "",
                             chainLevel("Districts", "District", TypeName(kTypeDistrict, kCampus)) +
                                 chainLevel("Buildings (Level 1)", "Building", TypeName(kTypeBuilding, kLibrary)) +
                                 chainLevel("Buildings (Level 2)", "Building", TypeName(kTypeBuilding, kUniversity)) +
                                 SvArt::Collection("Buildings (Level 3)", "")))),
             SvArt::Document(
                 "Cities",
                 SvArt::Collection("City", SvArt::Element("One", SvArt::Ref("XrefName", "Town") +
                                                                     SvArt::Ref("Era", TypeName(kTypeEra, kEra)))))},
            assets);
        // The consumers are left unconfigured here; SetUp asserts the result, so no test body runs
        // on half-loaded art.
        if (!set)
            return false;
        translate.Configure(*set);
        sprites.Configure(*set);
        routes.Configure(*set);
        return true;
    }
};

class StrategicViewEventTest : public ::testing::Test
{
protected:
    // The event systems are registered before anything subscribes to them, and the subscription
    // comes after the target is set, so no handler is called while the game is only partly loaded.
    void SetUp() override
    {
        SequenceEventSystem::RegisterEvents();
        SerialEventSystem::RegisterEvents();
        LocalMachineEventSystem::RegisterEvents();
        GameCoreEventSystem::RegisterEvents();
        WorldView_SetHost(&m_Host);
        ASSERT_TRUE(m_Art.Load());
        LoadGame(kWidth, kHeight);
        StrategicView_SubscribeEvents();
    }
    // The listeners go first, so no event can reach a handler once the target is gone. The systems
    // are destroyed last, after everything that used them has let go.
    void TearDown() override
    {
        StrategicView_UnsubscribeEvents();
        StrategicView_SetEventTarget(nullptr);
        WorldView_SetHost(nullptr);
        Events::DestroySystems();
    }

    // A test may call this again to load a game of another size. The assertion leaves only this
    // function when the load fails, and the event target is then not changed.
    void LoadGame(int32_t width, int32_t height)
    {
        StrategicViewLoadRecord record;
        record.mapWidth = width;
        record.mapHeight = height;
        // One array serves as both primary and secondary colours; its four entries cover the four
        // players of TestGame.
        record.primaryColors = m_Colours.data();
        record.secondaryColors = m_Colours.data();
        record.colorCount = uint32_t(m_Colours.size());
        ASSERT_TRUE(m_State.Load(record));
        StrategicViewEventTarget target;
        // These are plain addresses of fixture members. They stay valid for the whole test, and
        // TearDown withdraws them before the members are destroyed.
        target.state = &m_State;
        target.map = &m_Map;
        target.terrainArt = &m_TerrainArt;
        target.translate = &m_Art.translate;
        target.sprites = &m_Art.sprites;
        target.routes = &m_Art.routes;
        target.game = &m_Game;
        target.worldToHex = m_WorldToHex;
        StrategicView_SetEventTarget(&target);
    }

    // The record is value-initialised, so a test needs to put only the fields that matter to it.
    template <typename E> static typename E::Data Record() { return typename E::Data(); }
    // Copies bytes, so neither the record's declared fields nor alignment matter. The type given
    // for T sets how many bytes are written: a flag needs uint8_t, or its neighbours are
    // overwritten. The offset must lie within the record, as nothing checks it.
    template <typename T, typename R> static void Put(R& record, size_t offset, T value)
    {
        std::memcpy(reinterpret_cast<uint8_t*>(&record) + offset, &value, sizeof value);
    }
    // Writes x and then y four bytes later, the layout in which the handlers read a plot. A plot
    // put at 8 fills bytes 8 to 15, and a state can follow at 16.
    template <typename R> static void PutPlot(R& record, size_t offset, int32_t x, int32_t y)
    {
        Put<int32_t>(record, offset, x);
        Put<int32_t>(record, offset + 4, y);
    }
    template <typename E> static void Send(typename E::Data& record) { Events::Raise<E>(record); }

    // A component reference {player, class, id}.
    static uint64_t Component(int16_t player, int32_t id, uint16_t objectClass = 0)
    {
        // The player fills bits 0 to 15, the class 16 to 31 and the id 32 to 63. Component(1, 5)
        // is 0x0000000500000001. The casts to unsigned come first, because a player of -1 widened
        // directly would set every bit; this way it gives 0xFFFF.
        return uint64_t(uint16_t(player)) | uint64_t(objectClass) << 16 | uint64_t(uint32_t(id)) << 32;
    }

    SpriteList& List(uint32_t list) { return m_State.GetSprites().List(list); }
    StrategicViewCellGrid& Grid() { return m_State.GetGrid(); }
    // The cell slot that holds the plot itself.
    const StrategicViewCell& PlotCell(int32_t x, int32_t y) { return *Grid().GetCell(x + (y & 1), y); }
    static uint32_t Hash(const char* name) { return SvArt::NameHash(name); }
    // Builds the key in the same two steps as the view, from plot code to lens key, so that a
    // marker can be looked up by its plot and layer.
    static uint64_t LensKey(int32_t x, int32_t y, uint32_t layer)
    {
        return StrategicView_LensSpriteKey(StrategicView_SpritePlotCode(x, y), layer);
    }

    // Whole-grid snapshot, for "nothing changed".
    std::vector<uint8_t> GridBytes()
    {
        // Compares equal only if every byte of every cell is unchanged, which also catches edits
        // to plots a test did not think of. It relies on the cells lying one after another from
        // cell (0, 0).
        const size_t cells = size_t(Grid().GetWidth()) * size_t(Grid().GetHeight());
        const auto* first = reinterpret_cast<const uint8_t*>(Grid().GetCell(0, 0));
        return std::vector<uint8_t>(first, first + cells * sizeof(StrategicViewCell));
    }
    // Sums all lists, so a sprite that was added to the wrong one is noticed too.
    size_t SpriteCount()
    {
        size_t count = 0;
        for (uint32_t list = 0; list < kSpriteListCount; ++list)
            count += List(list).Size();
        return count;
    }

    CatalogHost m_Host;
    EventArt m_Art;
    TestMap m_Map;
    TestTerrainArt m_TerrainArt;
    TestGame m_Game;
    // Declared after the art, map and game, and therefore destroyed before them.
    StrategicViewState m_State;
    std::vector<ZhqVector4> m_Colours{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
    // The identity leaves world coordinates as they are, so tests can reckon positions without a
    // conversion.
    ZhqMatrixRow m_WorldToHex = ZhqMatrixRow::Identity();
};
} // namespace SvEventTest

/*
 * Stands in for the running game when audio code asks about it: one shared Game object holds plain
 * data, and the installed queries read it at the moment they are called. A test calls Reset first,
 * which replaces that object, builds the grid and installs the queries, then changes answers by
 * writing fields through Get(). Centre and LookAt need the grid that Reset built. The rest
 * prepares input: event records filled by offset, freshly registered event systems, and art texts
 * whose type names hash to the values used as terrains and features.
 */
#pragma once
// A small game for the in-game audio tests: a map of terrains and features given as type
// hashes, the local player's visibility, units of named types, and a game view whose camera
// looks at a chosen plot. Installed as the audio's game queries; the art texts give the
// cross-references of the fixture content (terrains, features, resources, improvements,
// units, goody huts).
#include "App/Audio/AudioGameQueries.h"
#include "App/Audio/AudioMiner.h"
#include "App/Audio/Tests/AudioXrefTestSupport.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "GameCore/GameCore_Hash.h"
#include "Graphics/Scene/WorldGrid.h"
#include "KilnUI/Events/UIEventSystem.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace AudioTestGame
{
// Event records filled field by field at their stored offsets, as the game core posts them.
template <typename E> typename E::Data Record()
{
    // Value-initialised, so plain fields that a test doesn't Put are zero and not leftover memory.
    typename E::Data record{};
    return record;
}

// The type of the value decides how many bytes are written: an int32_t fills four, a uint64_t
// eight, so pass exactly the stored type. Offset plus size must stay within the record. memcpy
// allows any alignment.
template <typename E, typename T> void Put(typename E::Data& record, size_t offset, T value)
{
    std::memcpy(reinterpret_cast<uint8_t*>(&record) + offset, &value, sizeof value);
}

// The event systems the audio listens to, registered afresh for a test.
inline void RegisterEventSystems()
{
    SequenceEventSystem::RegisterEvents();
    SerialEventSystem::RegisterEvents();
    LocalMachineEventSystem::RegisterEvents();
    GameCoreEventSystem::RegisterEvents();
    KilnUI::UIEventSystem::ResetForTests();
}

// The defaults describe a running single-player game on a wrapping map of 20 by 12 plots, all
// grass and all visible.
struct Game
{
    int32_t width = 20;
    int32_t height = 12;
    bool wraps = true;
    // The terrain of plots that have no entry in the map below, so a test lists just the
    // exceptions.
    uint32_t defaultTerrain = GameCore::MakeHash("TERRAIN_GRASS");
    std::map<std::pair<int32_t, int32_t>, uint32_t> terrains;
    std::map<std::pair<int32_t, int32_t>, uint32_t> features;
    // Empty: every plot is visible.
    std::set<std::pair<int32_t, int32_t>> visible;
    // This flag decides, not whether the set has entries: while false every plot is visible, and
    // when true with an empty set none is.
    bool onlyListedVisible = false;
    int32_t localPlayer = 0;
    bool running = true;
    int32_t renderView = 0;
    bool networkGame = false;
    bool atWar = false;
    // Written by the keyboard light query, one entry per call in call order, for tests to read
    // back.
    std::vector<bool> lights; // true: alert
    ZhqVector3 eye = {0.0f, 0.0f, 0.0f};
    ZhqVector3 lookAt = {0.0f, 0.0f, 0.0f};
    WorldGrid grid;
    // Keyed by the packed unit key. Being listed here also makes a unit visible; there is no
    // separate flag.
    std::map<uint64_t, std::string> unitTypes;
    // First half of a two-step look-up: the data id gives a weapon, and weaponHashes gives that
    // weapon's type hash. A test needs both entries to get a hash.
    std::map<uint32_t, int32_t> combatWeapons; // data id -> weapon
    std::map<int32_t, uint32_t> weaponHashes;
    std::vector<uint32_t> aurevants; // per configuration
};

inline Game& Get()
{
    // A static in an inline function is one object for the whole program, so tests and queries in
    // different source files share it. Reset assigns into it, which keeps references to the object
    // itself valid.
    static Game game;
    return game;
}

inline void Install()
{
    // The lambdas capture nothing and go through Get() on each call, so a field changed after
    // Install takes effect without installing again.
    GameAudio::GameQueries q;
    q.mapSize = [](int32_t& w, int32_t& h) {
        w = Get().width;
        h = Get().height;
    };
    q.plotTypes = [](int32_t x, int32_t y, int32_t& terrain, int32_t& feature) {
        const Game& g = Get();
        // Coordinates are not wrapped, even on a wrapping map: x = -1 is refused, not read as 19.
        // The outputs are left untouched then.
        if (x < 0 || y < 0 || x >= g.width || y >= g.height)
            return false;
        const auto t = g.terrains.find({x, y});
        // The cast keeps the bits of the hash, so one above 0x7FFFFFFF comes out negative; compare
        // it after casting back.
        terrain = static_cast<int32_t>(t == g.terrains.end() ? g.defaultTerrain : t->second);
        const auto f = g.features.find({x, y});
        // -1 stands for no feature.
        feature = f == g.features.end() ? -1 : static_cast<int32_t>(f->second);
        return true;
    };
    q.isPlotVisible = [](int32_t x, int32_t y) { return !Get().onlyListedVisible || Get().visible.count({x, y}) != 0; };
    q.localPlayer = [] { return Get().localPlayer; };
    q.unitTypeName = [](uint64_t key, char* out, uint32_t capacity) {
        const auto found = Get().unitTypes.find(key);
        if (found == Get().unitTypes.end())
            return false;
        // A name longer than the buffer is cut and still terminated, and the answer is still true.
        std::snprintf(out, capacity, "%s", found->second.c_str());
        return true;
    };
    q.isUnitVisible = [](uint64_t key) { return Get().unitTypes.count(key) != 0; };
    q.isGameViewRunning = [] { return Get().running; };
    q.renderView = [] { return Get().renderView; };
    q.camera = [](ZhqVector3& eye, ZhqVector3& lookAt) {
        eye = Get().eye;
        lookAt = Get().lookAt;
        return true;
    };
    q.worldGrid = [](WorldGrid& grid) {
        grid = Get().grid;
        return true;
    };
    q.worldToPlot = [](float x, float y) {
        const ZhqVector2 origin = WorldGrid::GetPlotCentre(Get().grid, 0, 0);
        (void)origin;
        // The nearest plot centre: the test maps are small.
        TZhqInt2 best = {GameAudio::kNoPlotCoordinate, GameAudio::kNoPlotCoordinate};
        // Larger than any squared distance on a small map, so the first plot replaces it. The "no
        // plot" coordinates survive only if the map has no plots; a point far outside still gets
        // the nearest edge plot.
        float bestDistance = 1e30f;
        for (int32_t row = 0; row < Get().height; ++row)
            for (int32_t column = 0; column < Get().width; ++column)
            {
                const ZhqVector2 c = WorldGrid::GetPlotCentre(Get().grid, column, row);
                // Squared distances order the same as real ones, so no root is needed. The wrap is
                // not considered.
                const float d = (c.x - x) * (c.x - x) + (c.y - y) * (c.y - y);
                // Strictly less, so on a tie the plot met first stays: the lower row, then the
                // lower column.
                if (d < bestDistance)
                {
                    bestDistance = d;
                    best = {column, row};
                }
            }
        return best;
    };
    q.isNetworkMultiplayer = [] { return Get().networkGame; };
    q.isLocalPlayerAtWar = [] { return Get().atWar; };
    q.setKeyboardLight = [](bool alert) { Get().lights.push_back(alert); };
    q.configurationCount = [] { return static_cast<int32_t>(Get().aurevants.size()); };
    q.configurationAurevant = [](int32_t index) {
        // With two configurations, indices 0 and 1 are answered from the list, while 2 or -1 gives
        // 0xFFFFFFFF.
        return index >= 0 && size_t(index) < Get().aurevants.size() ? Get().aurevants[size_t(index)] : 0xFFFFFFFFu;
    };
    q.combatWeapon = [](uint32_t id, int32_t& weapon) {
        const auto found = Get().combatWeapons.find(id);
        if (found == Get().combatWeapons.end())
            return false;
        weapon = found->second;
        return true;
    };
    q.weaponTypeHash = [](int32_t weapon) {
        const auto found = Get().weaponHashes.find(weapon);
        return found == Get().weaponHashes.end() ? 0u : found->second;
    };
    GameAudio::SetGameQueries(q);
}

// A new game of that size; the camera looks at plot (0, 0).
inline void Reset(int32_t width = 20, int32_t height = 12, bool wraps = true)
{
    // Must come first: it drops everything an earlier test set, including the recorded lights.
    // Fields set before Reset are lost.
    Get() = Game{};
    Get().width = width;
    Get().height = height;
    Get().wraps = wraps;
    // The grid takes size and wrap here. Changing those fields later changes what the queries
    // report but not the grid, so call Reset again instead.
    WorldGrid::Init(Get().grid, {width, height}, wraps, 64);
    Install();
}

inline ZhqVector3 Centre(int32_t x, int32_t y)
{
    const ZhqVector2 c = WorldGrid::GetPlotCentre(Get().grid, x, y);
    return {c.x, c.y, 0.0f};
}

// The camera looks down at the plot from 400 units up and 300 back.
inline void LookAt(int32_t x, int32_t y)
{
    // Set before the eye, which is derived from it: for a centre (x, y) the eye is (x, y - 300,
    // 400), 500 units away.
    Get().lookAt = Centre(x, y);
    Get().eye = {Get().lookAt.x, Get().lookAt.y - 300.0f, 400.0f};
    // Writing the fields notifies nobody, so the miner is told here.
    AudioMiner::MarkDirty();
}

inline uint64_t UnitKey(int16_t player, int32_t id)
{
    // Builds the key in the form unitTypes is looked up with, so store a unit's name under this
    // value.
    return AudioMiner::UnitKey{player, 1, id}.Packed();
}

// The art of the fixture content: terrains, features, resources, improvements and units.
inline std::vector<std::string> ArtDocuments()
{
    using AudioXrefTest::ElementXml;
    using AudioXrefTest::StringXml;
    // Wraps the values the way the fixtures carry audio: a collection "Audio" with a single
    // element "Main".
    const auto audio = [](const std::string& values) {
        return ArtTest::CollectionXml("Audio", ElementXml("Main", values));
    };
    // For a type with nothing but an "XrefName": the element has no values of its own, and the
    // name sits in its audio child.
    const auto plain = [&](const char* name, const char* value) {
        return ElementXml(name, "", audio(StringXml("XrefName", value)));
    };
    std::vector<std::string> documents;
    documents.push_back(ArtTest::ArtDefDocument(
        "Terrains",
        ArtTest::CollectionXml("Terrain", plain("TERRAIN_GRASS", "Grass") + plain("TERRAIN_DESERT", "Desert") +
                                              plain("TERRAIN_TUNDRA", "Tundra") + plain("TERRAIN_OCEAN", "Ocean") +
                                              plain("TERRAIN_COAST", "Coast"))));
    documents.push_back(ArtTest::ArtDefDocument(
        "Features",
        ArtTest::CollectionXml("Feature", plain("FEATURE_FOREST", "Forest") + plain("FEATURE_OASIS", "Oasis"))));
    // Whales have a 3D start and stop sound but no "XrefName", which is why plain() is not used.
    documents.push_back(ArtTest::ArtDefDocument(
        "Resources", ArtTest::CollectionXml("Resource", ElementXml("RESOURCE_WHALES", "",
                                                                   audio(StringXml("Xref3DName", "Play_Whales_3D") +
                                                                         StringXml("Xref3DStop", "Stop_Whales_3D"))))));
    documents.push_back(ArtTest::ArtDefDocument(
        "Improvements", ArtTest::CollectionXml("Improvement", plain("IMPROVEMENT_FISHING_BOATS", "FishingBoat") +
                                                                  plain("IMPROVEMENT_PYRAMIDS", "WW_Pyramids") +
                                                                  plain("IMPROVEMENT_FARM", "Farm"))));
    documents.push_back(
        ArtTest::ArtDefDocument("Units", ArtTest::CollectionXml("Units", plain("UNIT_WARRIOR", "Warrior"))));
    // One level deeper than the others: the hut itself has no audio, its two sub-types each carry
    // their own.
    documents.push_back(ArtTest::ArtDefDocument(
        "GoodyHuts",
        ArtTest::CollectionXml(
            "GoodyHut",
            ElementXml(
                "GOODYHUT_GOLD", "",
                ArtTest::CollectionXml(
                    "SubType", ElementXml("GOODYHUT_SMALL_GOLD", "", audio(StringXml("XrefName", "Goody_Gold"))) +
                                   ElementXml("DEFAULT", "", audio(StringXml("XrefName", "Goody_Default"))))))));
    return documents;
}
} // namespace AudioTestGame

#pragma once
// What the world view reads of the application and the game that it is not handed as
// arguments: the application fills one host at start-up (the game view state does), tests a
// fake. Without a host the answers are those of a single-player game with no game view.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One era in the game's era order: its catalogue index and name ("" when it has none).
struct WorldViewEra
{
    int32_t index = 0;
    std::string name;
};

struct WorldViewNationalPark
{
    int32_t owner = -1;
    std::vector<int32_t> plotIndices; // x + width * y
};

// The gameplay library's type catalogue, held while the world view reads it. Kinds are the
// library's numbers (routes 0, eras 1, terrains 2, districts 3, resources 4, features 5,
// improvements 6, aurevants 7, buildings 8). Everything it returns is outside data.
class WorldViewTypeCatalog
{
public:
    virtual ~WorldViewTypeCatalog() = default;
    virtual int32_t GetTypeCount(int32_t kind) const = 0;
    virtual uint32_t GetTypeHash(int32_t kind, int32_t index) const = 0;
    // Null when the type has no name.
    virtual const char* GetTypeName(int32_t kind, int32_t index) const = 0;
};

// What the gameplay library says of one plot (indices into the type catalogue).
struct WorldViewPlotInfo
{
    int32_t terrain = -1;
    int32_t feature = -1;
    int32_t owner = -1;
    bool lake = false;
    bool cliff[3] = {false, false, false}; // the three edges the plot owns (A, B, C)
    bool river[3] = {false, false, false};
    int32_t flow[3] = {0, 0, 0};                                   // directions 0 to 5
    bool crossing[6] = {false, false, false, false, false, false}; // library directions
};

// Rows of a gameplay-database query, their integer columns in order.
using GameplayQueryRows = std::vector<std::vector<int64_t>>;

class WorldViewHost
{
public:
    virtual ~WorldViewHost() = default;

    // The game view: whether it exists, its state value (no wonder movie starts unless 0),
    // and whether it shows the strategic view instead of the 3D view.
    virtual bool HasGameView() const { return false; }
    virtual int32_t GetGameViewStateValue() const { return 0; }
    virtual bool IsStrategicViewShown() const { return false; }
    // The application's wish for sun shadows this frame, and its screen-space overlay flag.
    virtual bool IsSunShadowRequested() const { return false; }
    virtual bool IsScreenSpaceOverlayOn() const { return false; }
    virtual void GetRenderSize(int32_t& width, int32_t& height) const { width = height = 1; }
    // The console's changes to the application's screen-space overlay and ocean-quality flags.
    virtual void SetScreenSpaceOverlayOn(bool on) const { (void)on; }
    virtual void SetOceanQuality(bool on) const { (void)on; }

    // The game.
    virtual int32_t GetCurrentTurn() const { return 0; }
    virtual bool IsLocalPlayerAlive() const { return false; }
    // -1 without a game.
    virtual int32_t GetLocalPlayerId() const { return -1; }
    // The local player's diplomacy query for a player slot (open borders with it).
    virtual bool HasOpenBordersWith(int32_t slot) const
    {
        (void)slot;
        return false;
    }
    // The eras in the era interface's order.
    virtual void GetEras(std::vector<WorldViewEra>& out) const { out.clear(); }
    virtual void GetNationalParks(std::vector<WorldViewNationalPark>& out) const { out.clear(); }
    // The local observer's view of a plot: 0 hidden, 1 revealed, 2 visible.
    virtual int32_t GetPlotVisibility(int32_t x, int32_t y) const
    {
        (void)x;
        (void)y;
        return 0;
    }
    // The name hashes of the plot's terrain, feature and improvement type names (0: none).
    virtual void GetPlotTypeHashes(int32_t x, int32_t y, uint32_t& terrain, uint32_t& feature,
                                   uint32_t& improvement) const
    {
        (void)x;
        (void)y;
        terrain = feature = improvement = 0;
    }
    // The gameplay library's plot (false: no plot, out left as it was).
    virtual bool GetPlotInfo(int32_t x, int32_t y, WorldViewPlotInfo& out) const
    {
        (void)x;
        (void)y;
        (void)out;
        return false;
    }
    // Runs a query of the table on the gameplay database; false (and no rows) when the table
    // is missing or the statement cannot be prepared.
    virtual bool RunGameplayQuery(const char* table, const char* sql, GameplayQueryRows& rows) const
    {
        (void)table;
        (void)sql;
        rows.clear();
        return false;
    }
    // The game's type catalogue (null without a game).
    virtual std::unique_ptr<WorldViewTypeCatalog> AcquireGameplayTypes() const { return nullptr; }
    // The plot's special type is the national park.
    virtual bool IsNationalParkPlot(int32_t x, int32_t y) const
    {
        (void)x;
        (void)y;
        return false;
    }

    // The map's distance in plots (the map interface); without a game, the hex distance on a
    // map that does not wrap.
    virtual int32_t GetPlotDistance(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY) const;
    // A unit's plot, by its component id (false: no such unit).
    virtual bool GetUnitPlot(uint64_t unit, int32_t& x, int32_t& y) const
    {
        (void)unit;
        (void)x;
        (void)y;
        return false;
    }
    // The plot's answer whether a new district plays no effect there (false: no plot).
    virtual bool GetPlotSuppressesDistrictEffect(int32_t x, int32_t y, bool& suppresses) const
    {
        (void)x;
        (void)y;
        suppresses = false;
        return false;
    }
    // The city's two building lists (one plot index per building type, built and in progress)
    // and the district's pillaged state; false unless the city and the district exist.
    virtual bool GetDistrictBuildings(uint64_t city, uint64_t district, std::vector<int16_t>& built,
                                      std::vector<int16_t>& inProgress, bool& pillaged) const
    {
        (void)city;
        (void)district;
        built.clear();
        inProgress.clear();
        pillaged = false;
        return false;
    }
    // The application's current view state suppresses world effects.
    virtual bool AreWorldEffectsSuppressed() const { return false; }
    // The audio side's record of a unit the world view added (the payload is the event's):
    // the name hash of the unit art in use, or -1 when the unit system refused the unit.
    virtual void AddUnitAudio(uint64_t unit, int64_t unitArtType, const void* payload) const
    {
        (void)unit;
        (void)unitArtType;
        (void)payload;
    }
    // The sound object of a unit the audio side made (by player and unit number), or of a
    // position when the unit has none; -1 when there is none.
    virtual int64_t GetUnitSoundObject(int32_t player, int32_t unitNumber, float x, float y) const
    {
        (void)player;
        (void)unitNumber;
        (void)x;
        (void)y;
        return -1;
    }
    // The switch flags of a sound id in the loaded banks; -1 when none.
    virtual int64_t FindSoundSwitchFlags(uint32_t soundId) const
    {
        (void)soundId;
        return -1;
    }

    // Configuration.
    virtual bool IsQuickMovement() const { return false; }
    virtual bool IsAnyMultiplayer() const { return false; }
    virtual bool IsNetworkMultiplayer() const { return false; }
};

// Null restores the built-in answers. The host must outlive its use.
void WorldView_SetHost(WorldViewHost* host);
const WorldViewHost& WorldView_GetHost();

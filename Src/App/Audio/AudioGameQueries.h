#pragma once
// What audio asks of the running game and of the game view: type hashes and players for the
// cross-reference look-ups, the map and its plots, units, and the game view's camera, grid and
// render view for the map miner and the game sound triggers. The gameplay-library host, which
// lies above audio, fills it at start-up; a query left null answers as without a game.
#include "Types/Math/ZhqVector.h"

#include <cstdint>

struct WorldGrid;

namespace GameAudio
{
constexpr int32_t kNoPlotCoordinate = -9999;

struct GameQueries
{
    uint32_t (*typeHash)(int32_t kind, int32_t index) = nullptr;
    int32_t (*playerTypeIndex)(int32_t playerId) = nullptr;

    // The map: {width, height}; a plot's terrain type (index or hash) and feature type (-1
    // none), false without the plot; whether the local player sees the plot now.
    void (*mapSize)(int32_t& width, int32_t& height) = nullptr;
    bool (*plotTypes)(int32_t x, int32_t y, int32_t& terrain, int32_t& feature) = nullptr;
    bool (*isPlotVisible)(int32_t x, int32_t y) = nullptr;
    int32_t (*localPlayer)() = nullptr;

    // Units by key (player | kind << 16 | id << 32): the type's name into out (false without
    // the unit's interface), and whether the local player sees the unit's plot.
    bool (*unitTypeName)(uint64_t unitKey, char* out, uint32_t capacity) = nullptr;
    bool (*isUnitVisible)(uint64_t unitKey) = nullptr;

    // The game view: current with a game running in it; its render view (1 strategic); the
    // camera's eye and the wrapped point under the screen centre; the world grid (false
    // without one); a world point's plot, -9999 on both axes outside the game view.
    bool (*isGameViewRunning)() = nullptr;
    int32_t (*renderView)() = nullptr;
    bool (*camera)(ZhqVector3& eye, ZhqVector3& lookAt) = nullptr;
    bool (*worldGrid)(WorldGrid& grid) = nullptr;
    TZhqInt2 (*worldToPlot)(float x, float y) = nullptr;

    // What the game sound triggers read: the game is a network game; the local player is at
    // war with a human player still in the game; the keyboard lighting (the war alert or the
    // local player's colour); the player configurations and each one's aurevant type hash; the
    // weapon a combat's data names (false without the data; 0 when it names none) and the type
    // hash of a weapon.
    bool (*isNetworkMultiplayer)() = nullptr;
    bool (*isLocalPlayerAtWar)() = nullptr;
    void (*setKeyboardLight)(bool alert) = nullptr;
    int32_t (*configurationCount)() = nullptr;
    uint32_t (*configurationAurevant)(int32_t index) = nullptr;
    bool (*combatWeapon)(uint32_t combatDataId, int32_t& weapon) = nullptr;
    uint32_t (*weaponTypeHash)(int32_t weapon) = nullptr;
};

// Main thread, while no audio update runs (start-up, tests).
void SetGameQueries(const GameQueries& queries);
void ClearGameQueries();
// The table now in place (every entry null without one).
const GameQueries& Queries();

// 0xFFFFFFFF without a game or a catalogue.
uint32_t QueryTypeHash(int32_t kind, int32_t index);
// -1 without a game or such a player.
int32_t QueryPlayerTypeIndex(int32_t playerId);

// The answers without a game: (0, 0), false, -1, false, 0.
void QueryMapSize(int32_t& width, int32_t& height);
bool QueryPlotTypes(int32_t x, int32_t y, int32_t& terrain, int32_t& feature);
bool QueryPlotVisible(int32_t x, int32_t y);
int32_t QueryLocalPlayer();
bool QueryUnitTypeName(uint64_t unitKey, char* out, uint32_t capacity);
bool QueryUnitVisible(uint64_t unitKey);
bool QueryGameViewRunning();
int32_t QueryRenderView();
bool QueryCamera(ZhqVector3& eye, ZhqVector3& lookAt);
bool QueryWorldGrid(WorldGrid& grid);
TZhqInt2 QueryWorldToPlot(float x, float y);
// false, false, nothing, 0, 0xFFFFFFFF, false, 0xFFFFFFFF.
bool QueryNetworkMultiplayer();
bool QueryLocalPlayerAtWar();
void QuerySetKeyboardLight(bool alert);
int32_t QueryConfigurationCount();
uint32_t QueryConfigurationAurevant(int32_t index);
bool QueryCombatWeapon(uint32_t combatDataId, int32_t& weapon);
uint32_t QueryWeaponTypeHash(int32_t weapon);
} // namespace GameAudio

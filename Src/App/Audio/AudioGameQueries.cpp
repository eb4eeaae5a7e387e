/*
 * Lets audio code ask the running game for facts through a table of function pointers.
 * SetGameQueries publishes a table through one atomic pointer; each Query function loads that
 * table, calls its entry when there is one and otherwise gives the no-game answer. Out parameters,
 * apart from the world grid, get their no-game value before the call.
 */
#include "App/Audio/AudioGameQueries.h"

#include <atomic>

namespace GameAudio
{
namespace
{
// Two tables, so a reader on a worker never sees one half written: a set fills the table not
// in use and publishes it.
GameQueries g_Tables[2];
std::atomic<const GameQueries*> g_pQueries{&g_Tables[0]};
} // namespace

void SetGameQueries(const GameQueries& queries)
{
    // The release store pairs with the acquire load in Queries, so a reader that sees the new
    // pointer also sees the finished copy. With table 0 published, a set writes table 1 and the
    // next set writes table 0 again, so a reference from Queries must not be kept across sets.
    GameQueries* next = g_pQueries.load(std::memory_order_acquire) == &g_Tables[0] ? &g_Tables[1] : &g_Tables[0];
    *next = queries;
    g_pQueries.store(next, std::memory_order_release);
}

void ClearGameQueries()
{
    SetGameQueries(GameQueries{});
}

const GameQueries& Queries()
{
    return *g_pQueries.load(std::memory_order_acquire);
}

uint32_t QueryTypeHash(int32_t kind, int32_t index)
{
    // The entry is copied once, so the null test and the call use the same pointer even if another
    // table is published in between. The functions below do the same.
    const auto query = Queries().typeHash;
    return query ? query(kind, index) : 0xFFFFFFFFu;
}

int32_t QueryPlayerTypeIndex(int32_t playerId)
{
    const auto query = Queries().playerTypeIndex;
    return query ? query(playerId) : -1;
}

void QueryMapSize(int32_t& width, int32_t& height)
{
    width = height = 0;
    if (const auto query = Queries().mapSize)
        query(width, height);
}

bool QueryPlotTypes(int32_t x, int32_t y, int32_t& terrain, int32_t& feature)
{
    terrain = feature = -1;
    const auto query = Queries().plotTypes;
    return query && query(x, y, terrain, feature);
}

bool QueryPlotVisible(int32_t x, int32_t y)
{
    const auto query = Queries().isPlotVisible;
    return query && query(x, y);
}

int32_t QueryLocalPlayer()
{
    const auto query = Queries().localPlayer;
    return query ? query() : -1;
}

bool QueryUnitTypeName(uint64_t unitKey, char* out, uint32_t capacity)
{
    if (capacity == 0)
        return false;
    out[0] = '\0';
    const auto query = Queries().unitTypeName;
    if (!query || !query(unitKey, out, capacity))
        return false;
    // Cuts a name that fills the whole buffer: with capacity 4, four letters written without an
    // end become three. Capacity 0 has returned earlier, as there is no byte to write.
    out[capacity - 1] = '\0';
    return true;
}

bool QueryUnitVisible(uint64_t unitKey)
{
    const auto query = Queries().isUnitVisible;
    return query && query(unitKey);
}

bool QueryGameViewRunning()
{
    const auto query = Queries().isGameViewRunning;
    return query && query();
}

int32_t QueryRenderView()
{
    const auto query = Queries().renderView;
    return query ? query() : 0;
}

bool QueryCamera(ZhqVector3& eye, ZhqVector3& lookAt)
{
    eye = lookAt = {0.0f, 0.0f, 0.0f};
    const auto query = Queries().camera;
    return query && query(eye, lookAt);
}

bool QueryWorldGrid(WorldGrid& grid)
{
    // Unlike the other out parameters, grid is not set first: without a query it keeps what the
    // caller had.
    const auto query = Queries().worldGrid;
    return query && query(grid);
}

TZhqInt2 QueryWorldToPlot(float x, float y)
{
    const auto query = Queries().worldToPlot;
    return query ? query(x, y) : TZhqInt2{kNoPlotCoordinate, kNoPlotCoordinate};
}

bool QueryNetworkMultiplayer()
{
    const auto query = Queries().isNetworkMultiplayer;
    return query && query();
}

bool QueryLocalPlayerAtWar()
{
    const auto query = Queries().isLocalPlayerAtWar;
    return query && query();
}

void QuerySetKeyboardLight(bool alert)
{
    if (const auto query = Queries().setKeyboardLight)
        query(alert);
}

int32_t QueryConfigurationCount()
{
    const auto query = Queries().configurationCount;
    return query ? query() : 0;
}

uint32_t QueryConfigurationAurevant(int32_t index)
{
    const auto query = Queries().configurationAurevant;
    return query ? query(index) : 0xFFFFFFFFu;
}

bool QueryCombatWeapon(uint32_t combatDataId, int32_t& weapon)
{
    weapon = 0;
    const auto query = Queries().combatWeapon;
    return query && query(combatDataId, weapon);
}

uint32_t QueryWeaponTypeHash(int32_t weapon)
{
    const auto query = Queries().weaponTypeHash;
    return query ? query(weapon) : 0xFFFFFFFFu;
}
} // namespace GameAudio

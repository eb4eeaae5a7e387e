/*
 * Supplies the audio look-ups with a table of plain functions that answer from the running game.
 * Install puts the table in place and Remove takes it away; between the two, the functions fetch
 * game objects anew on each call and keep none of them. The camera is the exception: CaptureCamera
 * copies it into a shared record, and the camera query reads only that copy. When the game, a
 * player or a view is absent, the queries fall back to values such as false, -1, 0 or 0xFFFFFFFF,
 * so they may be called with no game loaded.
 */
#include "App/GameCoreSupport/UI/AudioGameQueriesLocal.h"

#include "App/Audio/AudioGameQueries.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration_Player.h"
#include "App/GameCoreSupport/Context/ApplicationServices.h"
#include "App/GameCoreSupport/Context/GameCore_Context.h"
#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/Context/GameViewServices.h"
#include "App/GameCoreSupport/Host/MessageBridge/GameQueries.h"
#include "App/GameCoreSupport/Host/Utility_TypedVariantMapReference.h"
#include "App/GameCoreSupport/UI/GameCoreUIManager.h"
#include "DataVariant/Data_TypedVariant.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "GameCore/GameContext.h"
#include "Graphics/Scene/GameCamera.h"
#include "Graphics/Scene/PlotVisibilityMap.h"
#include "Graphics/Scene/WorldGrid.h"

#include <cstdio>

namespace App
{
namespace AudioGameQueriesLocal
{
namespace
{
// Compared with a plot's state byte after masking with kStateMask, so the byte's other bits do not
// affect the answer.
constexpr uint8_t kPlotVisible = 2;

uint32_t TypeHash(int32_t kind, int32_t index)
{
    // Stays the answer when there is no game context or no type catalogue.
    uint32_t hash = 0xFFFFFFFFu;
    if (GameCore::GameContext* context = GameCore::GetGameContext())
    {
        if (GameCore::GameRef types = GameCore::GameRef::Interface(context->GetGameplayTypes()))
            hash = types.As<GameCore::GameplayTypeCatalog>()->GetTypeHash(kind, index);
        // The context is released by hand on this one path, while the catalogue is held by its
        // GameRef.
        context->Release();
    }
    return hash;
}

int32_t PlayerTypeIndex(int32_t playerId)
{
    int32_t index = -1;
    if (GameCore::GameRef player = GameCore::GameRef::Interface(GameCore::GetPlayer(playerId)))
        index = player.As<GameCore::IPlayer>()->GetTypeIndex();
    return index;
}

void MapSize(int32_t& width, int32_t& height)
{
    GameCore::GetMapSize(width, height);
}

// The outputs are written only once the plot has been found and its record read; on false they
// keep the caller's values.
bool PlotTypes(int32_t x, int32_t y, int32_t& terrain, int32_t& feature)
{
    GameCore::GameRef plot = GameCore::FindPlotAt(x, y);
    if (!plot)
        return false;
    GameCore::PlotTerrainRecord record{};
    if (!GameCore::ReadPlotTerrain(*plot.As<GameCore::IPlot>(), record))
        return false;
    terrain = record.typeIndex;
    feature = record.featureType;
    return true;
}

bool PlotVisible(int32_t x, int32_t y)
{
    const PlotVisibilityMap& map = PlotVisibilityMap::Get();
    const uint8_t* states = map.GetStates();
    // The bounds test has to come before the index: a negative coordinate cast to size_t would
    // become a huge offset.
    if (!states || !map.Contains(x, y))
        return false;
    // States are stored row by row, so on a map 80 plots wide, plot (3, 2) is at 2 * 80 + 3 = 163.
    return (states[size_t(y) * size_t(map.GetWidth()) + size_t(x)] & PlotVisibilityMap::kStateMask) == kPlotVisible;
}

GameCore::ComponentRef RefOf(uint64_t key)
{
    // Unpacks player from bits 0 to 15, type from bits 16 to 31 and id from the upper 32 bits:
    // 0x0000000500010002 gives player 2, type 1, id 5. The casts to signed types turn a field of
    // all one bits into -1.
    return {static_cast<int16_t>(key & 0xFFFFu), static_cast<int16_t>(key >> 16 & 0xFFFFu),
            static_cast<int32_t>(key >> 32)};
}

// False means that there is no such unit or no game context, and out is then untouched. A unit
// whose type has no name still gives true, with an empty string.
bool UnitTypeName(uint64_t key, char* out, uint32_t capacity)
{
    GameCore::GameRef unit = GameCore::GameRef::Collected(GameCore::GetPlayerComponentA(RefOf(key)));
    if (!unit)
        return false;
    const int32_t type = unit.As<GameCore::IUnit>()->GetTypeIndex();
    const char* name = nullptr;
    GameCore::GameContext* context = GameCore::GetGameContext();
    if (!context)
        return false;
    GameCore::GameRef types = GameCore::GameRef::Interface(context->GetGameplayTypes());
    // A type the catalogue does not list may still have a name in the type-name interface.
    GameCore::GameRef names = GameCore::GameRef::Interface(context->GetTypeNames());
    // Released as soon as both interfaces are fetched, as nothing below needs the context and
    // there is no early return between taking and releasing it.
    context->Release();
    if (types)
        name = types.As<GameCore::GameplayTypeCatalog>()->GetTypeName(GameCore::kGameplayUnits, type);
    // Asked only when the catalogue is absent or gave no name, so the catalogue's name wins when
    // both have one.
    if (!name && names)
        name = names.As<GameCore::ITypeNames>()->GetUnitTypeName(type);
    // Copied while types and names are still held, since name points to text that one of them
    // handed out. A name longer than the buffer is cut to capacity - 1 characters and still
    // terminated.
    std::snprintf(out, capacity, "%s", name ? name : "");
    return true;
}

// A unit counts as visible when the plot it stands on is; an unknown unit is not visible.
bool UnitVisible(uint64_t key)
{
    GameCore::GameRef unit = GameCore::GameRef::Collected(GameCore::GetPlayerComponentA(RefOf(key)));
    if (!unit)
        return false;
    const GameCore::PlotCoordinates plot = unit.As<GameCore::IUnit>()->GetPlotCoordinates();
    return PlotVisible(plot.x, plot.y);
}

// Null also when a game view exists but is not the current one, so GameViewRunning, RenderView and
// CaptureCamera treat a view in the background as none.
GameViewServices* CurrentGameView()
{
    const ApplicationServices* app = ApplicationServices::Get();
    return app && app->IsGameViewCurrent() ? app->GetGameView() : nullptr;
}

bool GameViewRunning()
{
    const GameViewServices* view = CurrentGameView();
    return view && view->IsGameRunning();
}

int32_t RenderView()
{
    const GameViewServices* view = CurrentGameView();
    return view ? view->GetRenderViewSelection() : GameViewServices::kWorldView;
}

// Written by CaptureCamera and Remove, read by Camera. The fields are plain and have no lock, so a
// capture must not overlap a read.
struct CameraCapture
{
    bool taken = false; // false without a current game view
    ZhqVector3 eye{0.0f, 0.0f, 0.0f};
    ZhqVector3 lookAt{0.0f, 0.0f, 0.0f};
};
CameraCapture g_Camera;

// Without a capture the outputs are left alone and the caller gets false.
bool Camera(ZhqVector3& eye, ZhqVector3& lookAt)
{
    if (!g_Camera.taken)
        return false;
    eye = g_Camera.eye;
    lookAt = g_Camera.lookAt;
    return true;
}

bool Grid(WorldGrid& grid)
{
    // Takes the game view whether or not it is current, unlike the queries that go through
    // CurrentGameView.
    const ApplicationServices* app = ApplicationServices::Get();
    const GameViewServices* view = app ? app->GetGameView() : nullptr;
    if (!view)
        return false;
    grid = view->GetWorldGrid();
    // A grid with no columns is still copied out but reported as false, so the result has to be
    // checked before the grid is used.
    return grid.columns > 0;
}

TZhqInt2 WorldToPlot(float x, float y)
{
    return GameCoreUIManager::WorldToPlot(x, y);
}

// Counts slots, not players: with a configuration it is 64 even if few slots are filled, and
// ConfigurationAurevant answers 0xFFFFFFFF for a slot without a player.
int32_t ConfigurationCount()
{
    return GameCoreConfiguration::Get() ? 64 : 0;
}

uint32_t ConfigurationAurevant(int32_t index)
{
    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    const PlayerConfiguration* player = configuration ? configuration->GetPlayer(index) : nullptr;
    return player ? player->GetAurevantTypeID() : 0xFFFFFFFFu;
}

// The weapon of a combat: the integer under 0xA7C79E07 of the combat's stored map (0 when it
// names none or not as a number); false without the map.
bool CombatWeapon(uint32_t combatDataId, int32_t& weapon)
{
    constexpr uint32_t kWeaponKey = 0xa7c79e07u;
    const Data::TypedVariantMap* map = TypedVariantMapStore::Find(combatDataId);
    if (!map)
        return false;
    // Set before the key is looked up, so a map without the key, or with a value of another kind,
    // gives true with weapon 0.
    weapon = 0;
    if (const Data::TypedVariant* value = map->Find(kWeaponKey))
        switch (value->m_eType)
        {
        case Data::dvt_Bool:
        case Data::dvt_Int32:
        case Data::dvt_UInt32:
        case Data::dvt_char8:
        case Data::dvt_Int64:
        case Data::dvt_UInt64:
            weapon = value->m_Value.m_Payload.m_iValue;
            break;
        default:
            break;
        }
    return true;
}

uint32_t WeaponTypeHash(int32_t weapon)
{
    return TypeHash(GameCore::kGameplayWeapons, weapon);
}

// The local player (0 to 63, still in the game, with diplomacy) is at war with a human player
// of the configurations whom the library counts (not excluded); the first one ends the search.
bool LocalPlayerAtWar()
{
    constexpr int32_t kPlayerSlots = 64;
    const int32_t local = GameCore::GetLocalPlayerID();
    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    // GetLocalPlayerID can lie outside the slots, so it is checked before it is used to fetch a
    // player.
    if (local < 0 || local >= kPlayerSlots || !configuration)
        return false;
    GameCore::GameRef player = GameCore::GameRef::Interface(GameCore::GetPlayer(local));
    if (!player || !player.As<GameCore::IPlayer>()->IsActive())
        return false;
    GameCore::GameRef diplomacy = GameCore::GameRef::Interface(player.As<GameCore::IPlayer>()->GetDiplomacy());
    if (!diplomacy)
        return false;
    for (int32_t index = 0; index < kPlayerSlots; ++index)
    {
        const PlayerConfiguration* slot = configuration->GetPlayer(index);
        if (!slot || !slot->IsHuman())
            continue;
        // The game knows the player by the slot's own ID, which need not equal the slot index, so
        // the look-up and the war test both use the ID.
        const int32_t other = static_cast<int32_t>(slot->GetID());
        GameCore::GameRef otherPlayer = GameCore::GameRef::Interface(GameCore::GetPlayer(other));
        if (!otherPlayer || !otherPlayer.As<GameCore::IPlayer>()->CountsForMusicThemes())
            continue;
        if (diplomacy.As<GameCore::IPlayerDiplomacy>()->IsAtWarWith(other))
            return true;
    }
    return false;
}

bool NetworkMultiplayer()
{
    const GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    return configuration && configuration->IsNetworkMultiplayer();
}
} // namespace

void Install()
{
    // Starts from a copy of the present table, so an entry not assigned below keeps its value, and
    // the finished table is handed over in one call.
    GameAudio::GameQueries queries = GameAudio::Queries();
    queries.typeHash = &TypeHash;
    queries.playerTypeIndex = &PlayerTypeIndex;
    queries.mapSize = &MapSize;
    queries.plotTypes = &PlotTypes;
    queries.isPlotVisible = &PlotVisible;
    queries.localPlayer = &GameCore::GetLocalPlayerID;
    queries.unitTypeName = &UnitTypeName;
    queries.isUnitVisible = &UnitVisible;
    queries.isGameViewRunning = &GameViewRunning;
    queries.renderView = &RenderView;
    queries.camera = &Camera;
    queries.worldGrid = &Grid;
    queries.worldToPlot = &WorldToPlot;
    queries.isNetworkMultiplayer = &NetworkMultiplayer;
    queries.configurationCount = &ConfigurationCount;
    queries.configurationAurevant = &ConfigurationAurevant;
    queries.combatWeapon = &CombatWeapon;
    queries.weaponTypeHash = &WeaponTypeHash;
    queries.isLocalPlayerAtWar = &LocalPlayerAtWar;
    GameAudio::SetGameQueries(queries);
}

// Dropping the capture as well makes Camera answer false after a later Install until CaptureCamera
// has run again.
void Remove()
{
    GameAudio::ClearGameQueries();
    g_Camera = {};
}

void CaptureCamera()
{
    GameViewServices* view = CurrentGameView();
    if (!view)
    {
        // Clearing the flag is enough: eye and lookAt keep their old values, but Camera no longer
        // hands them out.
        g_Camera.taken = false;
        return;
    }
    ZhqMatrixRow world;
    // The view matrix takes world space to camera space, so its inverse takes the camera's origin
    // back to the world and its translation row is the eye position. The rigid inverse holds only
    // for a view made of rotation and translation, without scale.
    ZhqMatrixRow::InverseRigid(world, view->GetCamera().GetView());
    g_Camera.eye = {world.mRow3.x, world.mRow3.y, world.mRow3.z};
    g_Camera.lookAt = view->WrapWorldPosition(0.5f, 0.5f);
    g_Camera.taken = true;
}
} // namespace AudioGameQueriesLocal
} // namespace App

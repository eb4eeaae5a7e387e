/*
 * Answers questions about players, plots and game objects. Most queries climb from the game
 * context through a sub-interface to an object, holding each step in a GameRef so that an early
 * return gives back what was taken. A missing step yields an empty reference, -1 or 0 instead of
 * an error. The plot getters share FindPlotAt and the record readers, and the two presentation
 * notes share one test for the local player.
 */
#include "App/GameCoreSupport/Host/MessageBridge/GameQueries.h"

#include <cstring>

#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration_Player.h"
#include "App/GameCoreSupport/Context/GameCore_Context.h"
#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "App/GameCoreSupport/Host/GameCoreUIRecord.h"
#include "App/GameCoreSupport/Host/MessageBridge/MessageParameters.h"
#include "App/Simulation/UnitCultureMap.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "GameCore/GameContext.h"
#include "Platform/TextHash.h"

namespace GameCore
{
namespace
{
ComponentRef ToComponentRef(const ComponentID& reference)
{
    return {reference.playerID, reference.componentType, reference.componentID};
}

GameRef Context()
{
    return GameRef::Interface(GetGameContext());
}

// -1 when the player presented is not the local player or there is no game object.
bool IsLocalPlayerPresented()
{
    GameRef context = Context();
    if (!context)
        return false;
    GameRef game = GameRef::Interface(context.As<GameContext>()->GetGameObject());
    return game && game.As<IGameObject>()->GetPresentedPlayerId() == GetLocalPlayerID();
}
} // namespace

GameRef& GameRef::operator=(GameRef&& other) noexcept
{
    if (this != &other)
    {
        // The held reference is given back first. m_bCollected moves with the pointer because it
        // decides how the new reference is released.
        Reset();
        m_pObject = other.m_pObject;
        m_bCollected = other.m_bCollected;
        other.m_pObject = nullptr;
    }
    return *this;
}

void GameRef::Reset()
{
    IObject* object = m_pObject;
    // The member is cleared before the release, so anything that reaches this GameRef again during
    // the release finds it empty and cannot release twice.
    m_pObject = nullptr;
    if (!object)
        return;
    if (m_bCollected)
        static_cast<ICollected*>(object)->ReleaseReferences(1);
    else
        object->Release();
}

GameRef FindPlayerUnit(const ComponentID& reference)
{
    return GameRef::Collected(GetPlayerComponentA(ToComponentRef(reference)));
}

GameRef FindPlayerCity(const ComponentID& reference)
{
    return GameRef::Collected(GetPlayerCity(ToComponentRef(reference)));
}

GameRef FindPlayerDistrict(const ComponentID& reference)
{
    return GameRef::Collected(GetPlayerComponentB(ToComponentRef(reference)));
}

GameRef FindPlotAt(int32_t x, int32_t y)
{
    GameRef context = Context();
    if (!context)
        return {};
    GameRef plots = GameRef::Interface(context.As<GameContext>()->GetPlots());
    if (!plots)
        return {};
    // The plot carries its own reference, so it outlives context and plots, which are released as
    // this function returns.
    return GameRef::Interface(plots.As<IPlots>()->GetPlot(x, y));
}

int32_t GetPlotOwner(int32_t x, int32_t y)
{
    GameRef plot = FindPlotAt(x, y);
    return plot ? plot.As<IPlot>()->GetOwner() : -1;
}

bool ReadPlotOwnership(IPlot& plot, PlotOwnershipRecord& record)
{
    // Zeroing has to precede the -1 presets, which it would otherwise wipe. Id and owner fields
    // that the plot leaves alone then read -1, not 0.
    std::memset(&record, 0, sizeof record);
    record.cityId = -1;
    record.districtId = -1;
    record.owner = -1;
    plot.GetOwnershipRecord(&record, 0);
    return true;
}

bool ReadPlotTerrain(IPlot& plot, PlotTerrainRecord& record)
{
    std::memset(&record, 0, sizeof record);
    record.featureType = -1;
    record.resourceType = -1;
    record.routeType = -1;
    plot.GetTerrainRecord(&record, 0);
    // The plot is passed by reference, so the result is always true; the getters below test their
    // GameRef before calling.
    return true;
}

int32_t GetPlotFeatureType(int32_t x, int32_t y)
{
    GameRef plot = FindPlotAt(x, y);
    PlotTerrainRecord terrain;
    // The plot test short-circuits: without a plot, terrain is never filled, and the conditional
    // picks -1 without reading it.
    return plot && ReadPlotTerrain(*plot.As<IPlot>(), terrain) ? terrain.featureType : -1;
}

int32_t GetPlotResourceType(int32_t x, int32_t y)
{
    GameRef plot = FindPlotAt(x, y);
    PlotTerrainRecord terrain;
    return plot && ReadPlotTerrain(*plot.As<IPlot>(), terrain) ? terrain.resourceType : -1;
}

int32_t GetPlayerTypeHash(int32_t playerId)
{
    if (playerId == kNoPlayer)
        return -1;
    GameRef context = Context();
    if (!context)
        return -1;
    GameRef player = GameRef::Interface(context.As<GameContext>()->GetPlayer(playerId));
    if (!player)
        return -1;
    GameRef types = GameRef::Interface(context.As<GameContext>()->GetTypeNames());
    if (!types)
        return -1;
    // The hash is carried as a signed number, so one with the top bit set is negative: 0x80000000
    // becomes -2147483648. Callers have to compare with -1, not test the sign.
    return static_cast<int32_t>(types.As<ITypeNames>()->GetTypeHash(player.As<IPlayer>()->GetTypeIndex()));
}

int32_t GetAurevantTypeHash(int32_t playerId)
{
    if (playerId == kNoPlayer)
        return -1;
    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    PlayerConfiguration* player = configuration ? configuration->GetPlayer(playerId) : nullptr;
    return player ? static_cast<int32_t>(player->GetAurevantTypeID()) : -1;
}

uint32_t GetPlayerCulture(int32_t playerId)
{
    static const uint32_t kDefaultCulture = Platform::HashStringNoCase("DEFAULT");
    uint32_t culture = kDefaultCulture;
    // culture already holds the default for a lookup that finds nothing. A player without a
    // configuration gives type hash -1, which is looked up as 0xFFFFFFFF.
    if (playerId != kNoPlayer)
        AppSimulation::UnitCultureMap::Get().Find(static_cast<uint32_t>(GetAurevantTypeHash(playerId)), &culture);
    return culture;
}

int32_t GetLocalPlotVisibility(int32_t x, int32_t y)
{
    const int32_t width = GetMapWidth();
    int32_t observer = GetLocalObserverID();
    if (observer == kNoPlayer)
        observer = GetLocalPlayerID();
    // The bounds are checked before an index is made from them: on a map 80 wide, x = 79 passes
    // and x = 80 is refused.
    if (observer == kNoPlayer || width <= 0 || x < 0 || y < 0 || x >= width || y >= GetMapHeight())
        return 0;
    GameRef context = Context();
    GameRef visibility = context ? GameRef::Interface(context.As<GameContext>()->GetVisibility()) : GameRef();
    if (!visibility)
        return 0;
    const int32_t index = PlotXYToIndex(x, y);
    IVisibility& sight = *visibility.As<IVisibility>();
    // Visible is asked first, so a plot that is both visible and revealed gives 2.
    return sight.IsVisible(observer, index) ? 2 : sight.IsRevealed(observer, index) ? 1 : 0;
}

Visibility ReadVisibility(const Data::TypedVariantMap* map)
{
    Visibility visibility;
    if (!map)
        return visibility;
    // The revealer is read before the other checks, so it can be set while the coordinates keep
    // their presets.
    ReadComponentParameter(map, 0x5B55A347u, &visibility.m_Revealer);
    if (!AreGameInterfacesSet())
        return visibility;
    const Data::TypedVariant* cell = map->Find(0xA1FBC372u);
    if (!cell)
        return visibility;
    const int32_t index = ReadCellInt(*cell);
    // Without a map width there are no coordinates to give (the division would fail).
    if (index < 0 || GetMapWidth() <= 0)
        return visibility;
    PlotIndexToXY(index, visibility.m_iX, visibility.m_iY);
    visibility.m_iValue = ReadParameterInt(map, 0x38F292C8u);
    return visibility;
}

bool ReadComponentParameter(const Data::TypedVariantMap* map, uint32_t key, ComponentID* reference)
{
    const Data::TypedVariant* cell = map ? map->Find(key) : nullptr;
    // The array must hold at least the 8 bytes of a ComponentID; a longer one passes and only its
    // first 8 bytes are copied.
    if (!cell || !cell->m_Value.IsArray() || !cell->m_Value.m_Payload.m_pData ||
        cell->m_Value.GetArrayBytes() < sizeof(ComponentID))
        return false;
    std::memcpy(reference, cell->m_Value.m_Payload.m_pData, sizeof(ComponentID));
    return true;
}

// This only switches the block and the flag on; when another player is presented both stay as they
// are, and neither is cleared here.
void NoteLocalPresentation()
{
    if (!IsLocalPlayerPresented())
        return;
    GameCoreController::Get()->SetPresentationBlocked(true);
    GameCore::GameCoreUIRecord::SetFlags(GameCore::GameCoreUIRecord::kCanEndTurn);
}

void NoteLocalDiplomacy()
{
    if (IsLocalPlayerPresented())
        GameCore::GameCoreUIRecord::SetFlags(GameCore::GameCoreUIRecord::kCanEndTurn);
}
} // namespace GameCore

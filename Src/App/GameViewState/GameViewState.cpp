/*
 * Runs one game on screen, from loading its systems to taking them down again. SetupGameView and
 * SetupCamera prepare the renderer, the views and their art, SetupWorldViewForMap starts a game on
 * them, and CreateUIRoots and PostLoadStep finish the loading. While the view is active,
 * PreAsyncSetup fixes the frame's camera and render view, and Tick then steps the gameplay
 * library, the simulation and the drawing from them. Shutdown ends the game and ShutdownWorldView
 * the systems under it; the destructor covers a state left half-way. Program events and user input
 * mostly change flags that the next frame reads.
 */
#include "App/GameViewState/GameViewState.h"
#include "Graphics/WorldView/StrategicView/Events/StrategicViewEvents.h"

#include "App/AppUIManager.h"
#include "App/Audio/AudioApp.h"
#include "App/Audio/AudioGameQueries.h"
#include "App/Audio/AudioMiner.h"
#include "App/Audio/AudioSoundbanks.h"
#include "App/Audio/GameAudioXref.h"
#include "App/Audio/GameSoundTriggers.h"
#include "App/Automation/Automation.h"
#include "App/Benchmark/BenchmarkSystem.h"
#include "App/GameCoreSupport/Configuration/Colors.h"
#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration_Player.h"
#include "App/GameCoreSupport/Configuration/UserConfiguration.h"
#include "App/GameCoreSupport/Context/GameCore_Context.h"
#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "App/GameCoreSupport/Host/GameCoreSupport.h"
#include "App/GameCoreSupport/Host/MessageBridge/GameQueries.h"
#include "App/GameCoreSupport/Saves/GameCore_Serializer.h"
#include "App/GameCoreSupport/UI/GameCoreUIManager.h"
#include "App/GameViewState/GameViewCoordinates.h"
#include "App/GameViewState/GameViewWorldAnchors.h"
#include "App/GameViewState/GameViewSimulationHost.h"
#include "App/GameViewState/StrategicViewEventGameOfGame.h"
#include "App/GameViewState/StrategicViewMapOfGame.h"
#include "App/KeyboardLight.h"
#include "App/Network/NetworkManager.h"
#include "App/Simulation/SimUnitEvents.h"
#include "App/Simulation/SimUnitSeam.h"
#include "App/Simulation/SimUnitSystem.h"
#include "App/Simulation/SimulationHost.h"
#include "App/Simulation/Simulation_CombatSystem.h"
#include "App/Simulation/UnitCultureMap.h"
#include "App/UIPreview.h"
#include "App/Vlq6App.h"
#include "AppHost/AppHost.h"
#include "AppHost/Config.h"
#include "Audio/LLAudio.h"
#include "BLP/AssetObjects/ArtDefSet.h"
#include "Database/Database.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "GameCore/GameContext.h"
#include "GameCore/GameCore_Hash.h"
#include "Graphics/ArtDefs/ArtDefManager.h"
#include "Graphics/CommandStream.h"
#include "Graphics/Common/GraphicsOptions.h"
#include "Graphics/Common/RenderDebugSettings.h"
#include "Graphics/Common/RenderGlobals.h"
#include "Graphics/Libraries/RegisterGraphicsPackageTypes.h"
#include "Graphics/Renderer.h"
#include "Graphics/Scene/Blitter.h"
#include "Graphics/Scene/ColorKeySystem.h"
#include "Graphics/Scene/LeaderScreen/LeaderScreen.h"
#include "Graphics/Scene/Lighting/GameLighting.h"
#include "Graphics/Scene/PlotVisibilityMap.h"
#include "Graphics/Scene/Sky.h"
#include "Graphics/WorldView/Map/WorldViewHost.h"
#include "Graphics/WorldView/Minimap/Minimap.h"
#include "Graphics/WorldView/StrategicView/StrategicView.h"
#include "Graphics/WorldView/WorldView.h"
#include "KilnUI/Context.h"
#include "KilnUI/Core/UILock.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Manager/UIManager.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/Log.h"
#include "Platform/Memory.h"
#include "Platform/ProfileScope.h"
#include "Platform/StandInTrace.h"
#include "Platform/TextHash.h"
#include "Platform/Time.h"
#include "Types/String/BasicT.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace App
{
namespace
{
// A record without a source carries this (or less) as its source position.
constexpr int32_t kNoSource = -9999;
// Players whose map pins bound the camera.
constexpr int32_t kPinPlayers = 22;
// The UI's clear colour, opaque and with the world let through (the final pass blends the UI
// over the world by its alpha).
constexpr float kOpaqueClear[4] = {0.2f, 0.2f, 0.2f, 1.0f};
// Used from Begin to End when there is a 3D world to show beneath the UI.
constexpr float kSeeThroughClear[4] = {0.2f, 0.2f, 0.2f, 0.0f};

// The sixteen entries of a matrix, row by row, at full float precision.
std::string MatrixText(const ZhqMatrixRow& m)
{
    // Nine significant digits are enough to get the same float back from the text. The longest
    // such number with its leading space and terminator fits the 24 characters of entry.
    std::string text;
    char entry[24];
    for (const ZhqVector4* row : {&m.mRow0, &m.mRow1, &m.mRow2, &m.mRow3})
        for (const float v : {row->x, row->y, row->z, row->w})
        {
            std::snprintf(entry, sizeof entry, text.empty() ? "%.9g" : " %.9g", static_cast<double>(v));
            text += entry;
        }
    return text;
}

// The world's first view of a game: the camera it was built from and the view-projection it
// gave, so that a picture of the run can be checked against an outside reference of the view.
void LogFirstWorldView(const RenderViewCamera& camera, const ViewTargetDesc& target, const RenderView& view)
{
    // The temporary strings live until the end of this call, so their c_str pointers are valid for
    // the whole print.
    Platform::LogLinePrintf(u"Renderer.log",
                            " Game view: the world's first view, %u x %u, copies %d to %d; camera view [%s]"
                            " projection [%s]; view-projection [%s]\r\n",
                            target.width, target.height, view.firstCopy, view.lastCopy, MatrixText(camera.view).c_str(),
                            MatrixText(camera.projection).c_str(), MatrixText(view.viewProjection).c_str());
}

// A view of the free camera, once for each placement, or of a wonder's reveal, at each frame
// its camera moves ("the free camera's", "the wonder reveal's"): pictures taken from it (a
// script's look past the map's edge, the reveal) are checked against it.
void LogCameraView(const char* whose, const RenderViewCamera& camera, const ViewTargetDesc& target,
                   const RenderView& view)
{
    Platform::LogLinePrintf(u"Renderer.log",
                            " Game view: %s view, %u x %u; camera view [%s] projection [%s]; view-projection [%s]\r\n",
                            whose, target.width, target.height, MatrixText(camera.view).c_str(),
                            MatrixText(camera.projection).c_str(), MatrixText(view.viewProjection).c_str());
}

int32_t ReadInt32(const void* payload, size_t offset)
{
    // Copied bytewise because a payload field need not be aligned for an int32_t. The payload must
    // hold at least offset + 4 bytes.
    int32_t value;
    std::memcpy(&value, static_cast<const uint8_t*>(payload) + offset, sizeof value);
    return value;
}

template <typename E, auto Member> void Listen(GameViewState* state, bool subscribe)
{
    // The delegate is built anew from the same object and member for both directions, so
    // unsubscribing relies on an equal delegate and not on a stored one.
    const Events::ListenerDelegate listener = Events::ListenerDelegate::Bind<Member>(state);
    if (subscribe)
        Events::Subscribe<E>(listener);
    else
        Events::Unsubscribe<E>(listener);
}

void ConsoleThunk(void* object, const void* payload)
{
    static_cast<GameViewState*>(object)->ExecuteConsoleCommand(payload);
}

// The gameplay library's catalogue, held for as long as the world view reads it.
class GameCatalogForWorldView final : public WorldViewTypeCatalog
{
public:
    // Takes over the reference, so the library's catalogue stays valid until the world view
    // destroys this object.
    explicit GameCatalogForWorldView(GameCore::GameRef types) : m_Types(std::move(types)) {}
    int32_t GetTypeCount(int32_t kind) const override { return Catalog()->GetTypeCount(kind); }
    uint32_t GetTypeHash(int32_t kind, int32_t index) const override { return Catalog()->GetTypeHash(kind, index); }
    const char* GetTypeName(int32_t kind, int32_t index) const override { return Catalog()->GetTypeName(kind, index); }

private:
    GameCore::GameplayTypeCatalog* Catalog() const { return m_Types.As<GameCore::GameplayTypeCatalog>(); }
    GameCore::GameRef m_Types;
};

// What the world view reads of the game view and the game.
class GameViewWorldViewHost final : public WorldViewHost
{
public:
    // The game view between its set-up and its exit (null outside).
    void Bind(const GameViewState* view) { m_pView = view; }
    // Lets the destructor see whether a newer game view has taken the host over, in which case it
    // must leave the host alone.
    bool IsBoundTo(const GameViewState* view) const { return m_pView == view; }
    bool HasGameView() const override { return m_pView != nullptr; }
    bool IsStrategicViewShown() const override
    {
        return m_pView && m_pView->GetRenderViewSelection() == GameViewState::kStrategicView;
    }
    void GetRenderSize(int32_t& width, int32_t& height) const override
    {
        // At least 1 x 1, with no application and with a minimised window's empty targets alike,
        // so a ratio of the two can be formed.
        width = height = 1;
        if (const Vlq6App* app = Vlq6App::Get())
        {
            const RenderTargetBlock& targets = app->GetRenderTargets();
            width = std::max<int32_t>(static_cast<int32_t>(targets.width), 1);
            height = std::max<int32_t>(static_cast<int32_t>(targets.height), 1);
        }
    }
    // The world view's console keeps the application's graphics settings in step with its own.
    void SetScreenSpaceOverlayOn(bool on) const override
    {
        if (const Vlq6App* app = Vlq6App::Get(); app && app->GetRenderSettings())
            app->GetRenderSettings()->screenSpaceOverlayEnabled = on;
    }
    int32_t GetCurrentTurn() const override
    {
        // Turn 0 stands for no context or no game. Each reference that was obtained is released
        // before returning.
        GameCore::GameContext* context = GameCore::GetGameContext();
        if (!context)
            return 0;
        int32_t turn = 0;
        if (GameCore::IGameObject* game = context->GetGameObject())
        {
            turn = game->GetTurn();
            game->Release();
        }
        context->Release();
        return turn;
    }
    int32_t GetLocalPlayerId() const override { return GameCore::GetLocalPlayerID(); }
    int32_t GetPlotDistance(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY) const override
    {
        // Without the library's map the base class measures the distance.
        GameCore::IMap* map = GameCore::GetMap();
        return map ? map->GetPlotDistance({fromX, fromY}, {toX, toY})
                   : WorldViewHost::GetPlotDistance(fromX, fromY, toX, toY);
    }
    // The unit's emitter of the audio miner; the position alone names none.
    int64_t GetUnitSoundObject(int32_t player, int32_t unitNumber, float, float) const override
    {
        const uint32_t emitter = AudioMiner::GetUnitEmitter(player, unitNumber);
        // The unsigned id is widened to 64 bits, so a valid emitter cannot turn into the -1 that
        // means none.
        return emitter == LLAudio::kInvalidId ? -1 : static_cast<int64_t>(emitter);
    }
    int64_t FindSoundSwitchFlags(uint32_t soundId) const override
    {
        const uint32_t flags = AudioSoundbanks::FindSwitchFlags(soundId);
        return flags == 0xFFFFFFFFu ? -1 : static_cast<int64_t>(flags);
    }
    // The audio side finds the unit's sounds under the art type the unit system chose.
    void AddUnitAudio(uint64_t, int64_t unitArtType, const void* payload) const override
    {
        if (payload)
            AudioMiner::AddUnit(payload, static_cast<int32_t>(unitArtType));
    }
    bool IsQuickMovement() const override
    {
        const UserConfiguration* user = UserConfiguration::Get();
        return user && user->IsQuickMovement();
    }
    bool IsAnyMultiplayer() const override
    {
        const GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
        return configuration && configuration->IsAnyMultiplayer();
    }
    bool IsNetworkMultiplayer() const override
    {
        const GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
        return configuration && configuration->IsNetworkMultiplayer();
    }
    void GetEras(std::vector<WorldViewEra>& out) const override
    {
        // Cleared first, so a caller's list does not keep the last game's eras when the library is
        // gone.
        out.clear();
        GameCore::GameContext* context = GameCore::GetGameContext();
        if (!context)
            return;
        GameCore::GameRef eras = GameCore::GameRef::Interface(context->GetEras());
        GameCore::GameRef types = GameCore::GameRef::Interface(context->GetGameplayTypes());
        if (eras && types)
        {
            auto* catalog = types.As<GameCore::GameplayTypeCatalog>();
            // The library's count is outside data: no game has thousands of eras.
            const int32_t count = std::clamp(catalog->GetTypeCount(GameCore::kGameplayEras), 0, kMaxEras);
            // Entries the library does not fill keep -1. They still give a row, with an empty name
            // if the catalogue has none.
            std::vector<int32_t> indices(static_cast<size_t>(count), -1);
            eras.As<GameCore::IEras>()->FillEraOrder(indices.data(), count);
            for (int32_t index : indices)
            {
                const char* name = catalog->GetTypeName(GameCore::kGameplayEras, index);
                out.push_back({index, name ? name : ""});
            }
        }
        context->Release();
    }
    void GetNationalParks(std::vector<WorldViewNationalPark>& out) const override
    {
        out.clear();
        GameCore::GameContext* context = GameCore::GetGameContext();
        if (!context)
            return;
        GameCore::GameRef game = GameCore::GameRef::Interface(context->GetGameObject());
        GameCore::GameRef parks =
            game ? GameCore::GameRef::Interface(game.As<GameCore::IGameObject>()->GetNationalParks())
                 : GameCore::GameRef();
        if (parks)
        {
            auto* list = parks.As<GameCore::INationalParks>();
            // The clamp also turns a negative count into an empty loop.
            const int32_t count = std::clamp(list->GetParkCount(), 0, kMaxParks);
            for (int32_t i = 0; i < count; ++i)
            {
                // A fresh query for each park: the library hangs its plot list and name on it, and
                // both are freed at the end of the pass.
                GameCore::NationalParkQuery query{nullptr, 0, 0, EXP_GetEmptyBasicString(), {-1, 70, -1}};
                if (list->GetPark(i, &query))
                {
                    WorldViewNationalPark park;
                    park.owner = query.park.playerId;
                    // The plots are copied into the park, because the library's array is freed a
                    // few lines below.
                    if (query.plots)
                        park.plotIndices.assign(query.plots, query.plots + query.count);
                    out.push_back(std::move(park));
                }
                // The library's list and name come from the program's allocators.
                Platform::Free(query.plots);
                // Reached for a refused park as well, so whatever the library had put into the
                // query by then does not leak.
                String::BasicT<char>::FreeStorage(query.name);
            }
        }
        context->Release();
    }
    void GetPlotTypeHashes(int32_t x, int32_t y, uint32_t& terrain, uint32_t& feature,
                           uint32_t& improvement) const override
    {
        // The catalogue's names of the plot's types; those of index -1 without a plot.
        int32_t indices[3] = {-1, -1, -1};
        if (GameCore::GameRef plot = GameCore::FindPlotAt(x, y))
        {
            GameCore::PlotTerrainRecord record;
            GameCore::ReadPlotTerrain(*plot.As<GameCore::IPlot>(), record);
            indices[0] = record.typeIndex;
            indices[1] = record.featureType;
            indices[2] = plot.As<GameCore::IPlot>()->GetImprovementType();
        }
        static constexpr int32_t kKinds[3] = {GameCore::kGameplayTerrains, GameCore::kGameplayFeatures,
                                              GameCore::kGameplayImprovements};
        // Without a context or catalogue the three outputs are still written, as 0.
        uint32_t hashes[3] = {0, 0, 0};
        if (GameCore::GameContext* context = GameCore::GetGameContext())
        {
            if (GameCore::GameRef types = GameCore::GameRef::Interface(context->GetGameplayTypes()))
                for (int k = 0; k < 3; ++k)
                    hashes[k] = Platform::HashString(
                        types.As<GameCore::GameplayTypeCatalog>()->GetTypeName(kKinds[k], indices[k]));
            context->Release();
        }
        terrain = hashes[0];
        feature = hashes[1];
        improvement = hashes[2];
    }
    // The caller owns the result and through it a reference to the catalogue. The context can be
    // released at once because that reference does not depend on it.
    std::unique_ptr<WorldViewTypeCatalog> AcquireGameplayTypes() const override
    {
        GameCore::GameContext* context = GameCore::GetGameContext();
        if (!context)
            return nullptr;
        GameCore::GameRef types = GameCore::GameRef::Interface(context->GetGameplayTypes());
        context->Release();
        if (!types)
            return nullptr;
        return std::make_unique<GameCatalogForWorldView>(std::move(types));
    }
    bool GetPlotInfo(int32_t x, int32_t y, WorldViewPlotInfo& out) const override
    {
        GameCore::GameRef plot = GameCore::FindPlotAt(x, y);
        if (!plot)
            return false;
        // The reference is good as long as plot, which holds the object, is in scope.
        GameCore::IPlot& p = *plot.As<GameCore::IPlot>();
        GameCore::PlotTerrainRecord record{};
        // If the terrain cannot be read, terrain and feature keep what the caller had put there;
        // the other fields are filled and the answer is still true.
        if (GameCore::ReadPlotTerrain(p, record))
        {
            out.terrain = record.typeIndex;
            out.feature = record.featureType;
        }
        out.owner = p.GetOwner();
        out.lake = p.IsLake();
        for (int32_t edge = 0; edge < 3; ++edge)
        {
            out.cliff[edge] = p.IsCliff(edge);
            out.river[edge] = p.IsRiver(edge);
            out.flow[edge] = p.GetRiverFlow(edge);
        }
        for (int32_t direction = 0; direction < 6; ++direction)
            out.crossing[direction] = p.IsRiverCrossing(direction);
        return true;
    }
    // False means that the query could not be run and true that it ran, even with no rows. Callers
    // read the values by column position.
    bool RunGameplayQuery(const char* table, const char* sql, GameplayQueryRows& rows) const override
    {
        rows.clear();
        const Vlq6App* app = Vlq6App::Get();
        Database::IDatabaseConnection1* connection = app ? app->GetGameplayDatabaseConnection() : nullptr;
        if (!connection || !HasTable(*connection, table))
            return false; // content without the table: no rows, and nothing to report
        Database::DatabaseQuery* query = connection->Prepare(sql);
        if (!query)
            return false;
        // The clamp bounds the width of a row: columns past the eighth are dropped.
        const int32_t columns = std::clamp(query->GetColumnCount(), 0, 8);
        while (query->Step())
        {
            std::vector<int64_t> row(static_cast<size_t>(columns));
            for (int32_t c = 0; c < columns; ++c)
                row[static_cast<size_t>(c)] = query->GetColumnInt64(c);
            rows.push_back(std::move(row));
        }
        query->Release();
        return true;
    }
    int32_t GetPlotVisibility(int32_t x, int32_t y) const override
    {
        const PlotVisibilityMap& map = PlotVisibilityMap::Get();
        const uint8_t* states = map.GetStates();
        // 0 is also the state of an unrevealed plot, so a place off the map, or a map without
        // states, reads as hidden.
        if (!states || !map.Contains(x, y))
            return 0;
        return states[x + map.GetWidth() * y] & PlotVisibilityMap::kStateMask;
    }

private:
    static bool HasTable(Database::IDatabaseConnection1& connection, const char* table)
    {
        // The name is bound as a parameter and not pasted into the text. SQLite compares it with
        // regard to case here, so it must be spelt as in the schema.
        Database::DatabaseQuery* query =
            connection.Prepare("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?");
        if (!query)
            return false;
        // Read left to right: stepping needs the bound name, and the column can be read once a row
        // has been stepped to.
        const bool found = query->BindText(1, table) && query->Step() && query->GetColumnInt(0) > 0;
        query->Release();
        return found;
    }

    // Upper limits for counts the library reports, so that a bad count cannot size a huge
    // allocation or an endless loop.
    static constexpr int32_t kMaxEras = 1024;
    static constexpr int32_t kMaxParks = 4096;
    const GameViewState* m_pView = nullptr;
};

// The fog map's water from the plots' terrain. The gameplay library's visibility interface
// answers no queries of a plot, so every plot starts unrevealed and the library's visibility
// events reveal them.
class FogMapSourceOfGame final : public FOWMapGameSource
{
public:
    int32_t GetTerrainIndex(int32_t x, int32_t y) const override
    {
        GameCore::GameRef plot = GameCore::FindPlotAt(x, y);
        if (!plot)
            return -1;
        // -1 stands both for a missing plot and for one whose terrain cannot be read.
        GameCore::PlotTerrainRecord record{};
        return GameCore::ReadPlotTerrain(*plot.As<GameCore::IPlot>(), record) ? record.typeIndex : -1;
    }
    int32_t GetVisibility(int32_t x, int32_t y) const override { return GameCore::GetLocalPlotVisibility(x, y); }
};

GameViewWorldViewHost& WorldViewHostOfGameView()
{
    // One host for the run, handed from view to view by Bind. It outlives them, so a view going
    // away must unbind itself.
    static GameViewWorldViewHost host;
    return host;
}

uint32_t WorkerIndex()
{
    // A negative index becomes 0, since callers pass the result on as an unsigned worker number.
    const int32_t worker = Platform::JobManager::GetWorkerIndex();
    return worker < 0 ? 0u : static_cast<uint32_t>(worker);
}

// Fills what the game view owns of a fade record; the renderer's own fields stay.
void StartFade(PlotFadeRecord& fade, uint8_t active, uint8_t previous, float duration, float delay)
{
    // Rewinds elapsed to 0, so starting a fade on a plot that is still fading begins it again with
    // the new times.
    fade.active = active;
    fade.previousState = previous;
    fade.start[0] = fade.start[1] = 0.0f;
    fade.flags = 0;
    fade.duration = duration;
    fade.delay = delay;
    fade.elapsed = 0.0f;
}

// A packed colour (red in the low byte) as linear red, green and blue with straight alpha.
void ToLinearColor(uint32_t packed, float out[4])
{
    // The power 2.2 takes the stored channel to linear light: 128 becomes about 0.22, while 0 and
    // 255 stay 0 and 1. Alpha below is a plain fraction, so 128 there is about 0.5.
    for (int channel = 0; channel < 3; ++channel)
        out[channel] =
            static_cast<float>(std::pow(static_cast<double>((packed >> (8 * channel)) & 0xFFu) / 255.0, 2.2));
    out[3] = static_cast<float>(static_cast<double>(packed >> 24) / 255.0);
}

void SetWhite(float out[4])
{
    out[0] = out[1] = out[2] = out[3] = 1.0f;
}

// The players' colours and full-level mask, and the game's colour list into colors (four
// floats per entry).
void FillWorldViewColors(WorldViewCreateInfo& info, std::vector<float>& colors)
{
    const uint32_t fullLevel = GameCore::MakeHash("AUREVANT_LEVEL_FULL_VLQ");
    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    // Both colours start white, so a slot without a present player or a configuration still has
    // something to draw with.
    for (uint32_t id = 0; id < WorldViewCreateInfo::kPlayerCount; ++id)
    {
        SetWhite(info.primaryColors[id]);
        SetWhite(info.secondaryColors[id]);
        GameCore::IPlayer* player = GameCore::GetPlayer(static_cast<int32_t>(id));
        if (!player)
            continue;
        // Presence is read into a local so that the player can be released before the early exits
        // below.
        const bool present = player->IsPresent();
        player->Release();
        PlayerConfiguration* slot = configuration ? configuration->GetPlayer(static_cast<int32_t>(id)) : nullptr;
        if (!present || !slot)
            continue;
        const PlayerColors::Entry& entry = Colors::FindPlayerColor(slot->GetColor());
        ToLinearColor(entry.m_uPrimary, info.primaryColors[id]);
        ToLinearColor(entry.m_uSecondary, info.secondaryColors[id]);
        // One bit per player id; the 64-bit one keeps ids from 32 up from shifting out of an int.
        if (slot->GetAurevantLevelTypeID() == fullLevel)
            info.fullLevelMask |= uint64_t{1} << id;
    }

    GameCore::GameContext* context = GameCore::GetGameContext();
    GameCore::IColorList* list = context ? context->GetColorList() : nullptr;
    const int32_t count = list ? std::max(list->GetCount(), 0) : 0;
    // Four floats for each entry, preset to white. Entries without a name keep that, so an entry's
    // position still equals its index in the game's list.
    colors.assign(static_cast<size_t>(count) * 4, 1.0f);
    for (int32_t i = 0; i < count; ++i)
    {
        const char* name = list->GetName(i);
        if (!name)
            continue; // white
        char key[256];
        std::snprintf(key, sizeof key, "COLOR_%s", name);
        ToLinearColor(Colors::FindColor(GameCore::MakeHash(key), 0), &colors[static_cast<size_t>(i) * 4]);
    }
    // info borrows the vector's storage. The caller must keep colors alive and unchanged for as
    // long as info is used.
    info.colors = colors.data();
    info.colorCount = static_cast<uint32_t>(count);
    if (list)
        list->Release();
    if (context)
        context->Release();
}

// The fog of war's full-fog parchment transform (scale x, y, offset x, y).
constexpr float kParchmentTransform[4] = {1.0f, 1.0f, 0.0f, 0.0f};
// The strategic view's second tiling vector: the same parchment transform.
constexpr ZhqVector4 kStrategicTilingB = {1.0f, 1.0f, 0.0f, 0.0f};

// The map the minimap draws; its blip quad sits at the origin, unmapped.
MinimapGameView MinimapViewOf(const WorldGrid& grid)
{
    // The view points at the grid and does not copy it, so the grid has to outlive the call it is
    // made for.
    MinimapGameView view;
    view.grid = &grid;
    return view;
}
} // namespace

void FOWBackgroundColor::Configure(uint8_t red, uint8_t green, uint8_t blue)
{
    rgb[0] = static_cast<float>(red) / 255.0f;
    rgb[1] = static_cast<float>(green) / 255.0f;
    rgb[2] = static_cast<float>(blue) / 255.0f;
}

void FOWBackgroundColor::Configure(AssetObjects::ArtDefSet& set)
{
    // Black stands in for a missing element as well as for a missing field.
    ZhqVector3 color{0.0f, 0.0f, 0.0f};
    if (const AssetObjects::ArtDefElement* element = set.FindElement("FOWConfig", "Default"))
        element->m_Fields.GetRGB(color, "BackgroundColor", ZhqVector3{0.0f, 0.0f, 0.0f});
    const float channels[3] = {color.x, color.y, color.z};
    // The art definition gives channels as 0 to 255. Clamping before the division keeps the result
    // within 0 to 1: 300 becomes 1, not 1.18.
    for (int channel = 0; channel < 3; ++channel)
        rgb[channel] = std::clamp(channels[channel], 0.0f, 255.0f) / 255.0f;
}

GameViewState::GameViewState() = default;

GameViewState::~GameViewState()
{
    // Both calls return at once if End and ShutdownWorldView have already done this.
    SubscribeActivationListeners(false);
    SubscribeProgramListeners(false);
    // A state set up but never shut down (start-up failed) still leaves nothing behind.
    if (ArtDefManager* art = ArtDefManager::Get())
        UnregisterArtConsumers(*art);
    Graphics::CommandStream::Destroy(m_pCommandStream);
    StrategicView_DestroyRenderContext(m_StrategicContext);
    // The fog's textures and handle sets: the renderer's handle-set table is small, and a
    // state that never shut down would keep two sets of it for the rest of the run.
    if (m_Fog.loaded)
        FOWSystem_Shutdown(m_Fog);
    // The world view and the strategic view may outlive this state: they must not call a fog
    // that is gone.
    WorldView_DetachFog(&m_FogContext);
    StrategicView_DetachFog(&m_Fog);
    // A game left without Shutdown: its events must not reach the flat map any more.
    if (m_bStrategicEventsSubscribed)
        StrategicView_UnsubscribeEvents();
    // Skipped when a newer view is bound, because the host, the simulation access and the world
    // view are then that view's.
    if (WorldViewHostOfGameView().IsBoundTo(this))
    {
        // The world view this state created goes with it: its terrain lives in a process-wide
        // context that would otherwise hold renderer textures until exit, and release them
        // there after the renderer itself is gone. A newer view has taken the host over.
        if (m_bRunning && !IsWorldViewDisabled() && WorldView_IsCreated())
            WorldView_Shutdown();
        // The process-wide users of this view are cut off one by one, and the host forgets it
        // last.
        WorldView_SetHost(nullptr);
        SetUnitSimulationAccess(nullptr);
        RemoveGameViewSimulationHost();
        WorldViewHostOfGameView().Bind(nullptr);
    }
}

void GameViewState::SubscribeProgramListeners(bool subscribe)
{
    // Makes the call repeatable: a second subscribe would deliver events twice, and the destructor
    // may unsubscribe again. The listeners run from SetupGameView to ShutdownWorldView, so they
    // also hear events while a game loads.
    if (m_bProgramListeners == subscribe)
        return;
    m_bProgramListeners = subscribe;
    Listen<LocalMachineEvent::ExitToMainMenu, &GameViewState::OnExitToMainMenu>(this, subscribe);
    Listen<LocalMachineEvent::UserConfirmedClose, &GameViewState::OnUserConfirmedClose>(this, subscribe);
    if (subscribe)
        Events::Subscribe<UIEvent::DebugConsoleInput>(Events::ListenerDelegate(this, &ConsoleThunk));
    else
        Events::Unsubscribe<UIEvent::DebugConsoleInput>(Events::ListenerDelegate(this, &ConsoleThunk));
    Listen<LocalMachineEvent::ResolutionChanged, &GameViewState::OnResolutionChanged>(this, subscribe);
    Listen<GameCoreEvent::PlotVisibilityChanged, &GameViewState::OnPlotVisibilityChanged>(this, subscribe);
    Listen<GameCoreEvent::LocalPlayerChanged, &GameViewState::OnLocalPlayerChanged>(this, subscribe);
}

void GameViewState::SubscribeActivationListeners(bool subscribe)
{
    // These listeners exist from Begin to End, the time in which the view is the one on screen.
    // The guard works as for the program listeners.
    if (m_bActivationListeners == subscribe)
        return;
    m_bActivationListeners = subscribe;
    Listen<LocalMachineEvent::ShowLeaderScreen, &GameViewState::OnShowLeaderScreen>(this, subscribe);
    Listen<LocalMachineEvent::HideLeaderScreen, &GameViewState::OnHideLeaderScreen>(this, subscribe);
    Listen<LocalMachineEvent::ToggleGrid, &GameViewState::OnToggleGrid>(this, subscribe);
    Listen<LocalMachineEvent::SetWorldRenderView, &GameViewState::OnSetWorldRenderView>(this, subscribe);
    Listen<LocalMachineEvent::BeginWonderReveal, &GameViewState::OnBeginWonderReveal>(this, subscribe);
    Listen<LocalMachineEvent::EndWonderReveal, &GameViewState::OnEndWonderReveal>(this, subscribe);
}

void GameViewState::Begin()
{
    WriteProfileMark("GameViewState", "Begin");
    // The world's final pass does not write the frame's primary colour yet: without a clear
    // the game's UI would be drawn over what the load screen left there. The frame shows the
    // world's colour under the UI, so the UI's background lets it through.
    if (KilnUI::KilnUI_UIManager* manager = KilnUI::KilnUI_UIManager::GetGlobal())
    {
        // Set even without a 3D world, whereas the see-through colour below needs a world that
        // shows through it. DestroyUIRoots switches the clear off again.
        manager->SetClearPrimaryTarget(true);
        if (!IsWorldViewDisabled())
            manager->SetClearColor(kSeeThroughClear);
    }
    if (m_pInGameRoot)
        m_pInGameRoot->SetHide(false);
    // Before the script, so that events its first lines queue find their listeners in place.
    SubscribeActivationListeners(true);
    RunScript();
    // Queued after the script's opening lines have run, so a script can change flags and views
    // before others hear that the view has begun.
    Events::Queue<LocalMachineEvent::BeginGameView>();
    UIPreview::SetGameViewActive(true);
}

void GameViewState::End()
{
    WriteProfileMark("GameViewState", "End");
    // Other screens have no world beneath the UI, so the background must be opaque again.
    if (KilnUI::KilnUI_UIManager* manager = KilnUI::KilnUI_UIManager::GetGlobal())
        manager->SetClearColor(kOpaqueClear);
    SetKeyboardLightDefault();
    if (m_pInGameRoot)
        m_pInGameRoot->SetHide(true);
    SubscribeActivationListeners(false);
    // The game is taken down before EndGameView is queued. Shutdown discards just the game core's
    // events, so this one would survive it in either order.
    Shutdown();
    Events::Queue<LocalMachineEvent::EndGameView>();
    UIPreview::SetGameViewActive(false);
}

bool GameViewState::HandleEvent(AppHost::HostEvent& event)
{
    return m_Camera.HandleInput(event);
}

void GameViewState::LimitCameraToRevealedBounds()
{
    ZhqVector4 bounds = ComputeRevealedBounds();
    const WorldGrid& grid = m_Camera.GetGrid();
    // The width of the whole map. A revealed span that crosses the edge, with its margins, can
    // come out wider than this.
    const float limit = static_cast<float>(grid.columns) * static_cast<float>(kHexSize);
    const float span = bounds.z - bounds.x;
    // On a map of 10 columns at 64 units the limit is 640: a span of 700 from x 100 ends at 740
    // and not at 800.
    bounds.z = bounds.x + std::min(span, limit);
    // Uses the span before the cut, and counts an exact fit as spanning the map. The camera is
    // told this before it gets the bounds.
    m_Camera.SetBoundsSpanMap(span >= limit);
    m_Camera.SetFocusBounds(bounds);
}

void GameViewState::PreAsyncSetup(const GameViewFrameInfo& frame)
{
    if (!m_bRunning)
        return;
    PLATFORM_PROFILE_SCOPE("GameViewState_PreAsyncSetup", 0.01);
    // Runs ahead of the camera's update, so that plots revealed since the last frame already widen
    // where it may go.
    LimitCameraToRevealedBounds();
    // A look-at starts its move once the world has settled.
    m_Camera.SetViewReady(!m_bWorldSettling);
    // Compares before the assignment below, so the line is logged once for each change of view.
    if (m_iFramedView != m_iRenderViewSelection)
        Platform::LogLinePrintf(u"Renderer.log", "Game view: the %s is shown from this frame\r\n",
                                m_iRenderViewSelection == kStrategicView ? "strategic view" : "3D view");
    // The view drawn in this frame is fixed here. Events and console commands may change the
    // selection during Tick, and the camera, the update and the drawing must still agree until the
    // next frame.
    m_iFramedView = m_iRenderViewSelection;
    m_Camera.Update(frame.aspectRatio, frame.frameTime, m_iFramedView == kStrategicView);
    // After the camera's update, since the render view is built from the camera's new matrices.
    UpdateRenderView(frame);
    // One record per map copy the view sees, for the render globals and, before the UI's
    // update, the UI's world anchors, which follow this frame's map.
    const RenderGlobalsShadowCascades cascades = m_RenderView.GetShadowCascades();
    RenderGlobals::PublishShadowCascades(cascades);
    PublishWorldAnchorState(cascades);
}

// The fog of war's background colour tints the fogged plots.
void GameViewState::CopyFogBackground()
{
    ZhqVector3& tint = m_RenderView.lighting.fogOfWarTint;
    tint = {m_FogBackground.rgb[0], m_FogBackground.rgb[1], m_FogBackground.rgb[2]};
}

void GameViewState::Tick(const GameViewFrameInfo& frame)
{
    PLATFORM_PROFILE_SCOPE("GameViewState_Tick", 0.1);
    if (m_bRunning)
    {
        // Grows just while a game runs, and is the time the render view is built with.
        // SetupWorldViewForMap sets it back to 0.
        m_dTotalTime += frame.frameTime;
        if (BenchmarkSystem::IsRunning())
            BenchmarkSystem::Update(frame.frameTime, m_bWorldSettling);
        UpdateCursor();
        // 1: a save was written this frame; 2: a load request was taken and the game is
        // already shut down.
        const uint32_t request = GameCoreSerializer::Update();
        // The library is not stepped in a frame that wrote a save or took a load.
        if (request == GameCoreSerializer::REQUEST_NONE)
            UpdateGameCore(frame.frameTime);
        // After a load request the game under this view is gone, so nothing below may touch the
        // world, the units or the views.
        if (request != GameCoreSerializer::REQUEST_LOAD)
        {
            const uint32_t worker = WorkerIndex();
            if (!IsWorldViewDisabled())
            {
                // The combat reads the members' animation times of the models' last step: that
                // step's triggers reach it first, so an attack played out in one step has shot.
                WorldView_DeliverUnitTriggers();
                // Needs the triggers delivered just above, and comes before the units' tick and
                // the world's update, which moves the models on.
                CombatVis::Update(
                    CombatVis::MakeFrameClock(m_dTickSeconds, frame.frameTime, AppHost::IsTickLengthFixed()));
            }
            AppSimulation::SimUnitSystem::TickGameView(static_cast<float>(frame.frameTime));
            // Both may happen in a frame: the leader screen is updated while the world beneath
            // keeps running.
            if (m_bLeaderScreenShown)
                LeaderScreen_Update(frame.frameTime);
            if (!IsWorldViewDisabled())
            {
                WorldView_Update(worker, m_RenderView);
                // State 0 ends the settling. The flag is not raised again until the next map is
                // set up, so later terrain work does not stop the camera's look-at or the script.
                if (WorldView_GetTerrainState() == 0)
                    m_bWorldSettling = false;
            }
            else
            {
                // There is no 3D terrain to wait for, so the camera and the script can go on at
                // once.
                m_bWorldSettling = false;
            }
            // The script's held lines count frames of the settled world, or of the flat map,
            // which the 3D world's bakes do not change.
            if ((!m_bWorldSettling || m_iFramedView == kStrategicView) && IsScriptWaiting())
                AdvanceScript();
            // The flat map is left alone under the leader screen, since neither it nor the minimap
            // is drawn then.
            if (!m_bLeaderScreenShown)
            {
                StrategicView_Update(m_RenderView.flags & RenderView::kFlagGrid);
                // The context is refreshed for the framed view, the same test as for drawing, so
                // it is current when StrategicView_Render uses it.
                if (m_iFramedView == kStrategicView)
                    StrategicView_RefreshRenderContext(m_StrategicContext, m_RenderView, kStrategicTilingB);
            }
            CopyFogBackground();
            // UI-only rendering skips the drawing here; the updates above have run all the same.
            if (!m_bUIOnlyRendering)
            {
                if (m_bLeaderScreenShown)
                {
                    RenderLeaderScreen(worker);
                }
                else
                {
                    // The minimap comes before the main view and does not depend on which of the
                    // two is framed.
                    if (m_bMinimapShown)
                        Minimap_Render(m_RenderView, MinimapViewOf(m_Grid));
                    if (m_iFramedView == kWorldView)
                        WorldView_Render(worker, m_RenderView, m_Grid, WorldFrameOutput());
                    else
                        StrategicView_Render(worker, m_RenderView, m_StrategicContext);
                }
            }
        }
    }
    // Outside the running test, so a confirmed close also works when no game is running. The flag
    // stays set and the request is repeated on each tick.
    if (m_bQuitRequested)
    {
        if (Vlq6App* app = Vlq6App::Get())
            app->RequestQuit();
    }
}

namespace
{
// Whether the host is ready for the library to go on, and the advance flag to send with it.
struct Readiness
{
    // Whether to tell the library to go on at all.
    bool ready = false;
    // Set when a turn start is pending; in the other cases the library is told to go on without
    // it.
    bool advance = false;
};

// With events pending the answer is no in each case, because the host has not yet caught up with
// what the library did. Otherwise a turn start waits for an unpaused game, waiting work is ready
// at once, and without work it depends on the player who is deciding. No deciding player means not
// ready.
Readiness DecideReadiness(GameCoreController& controller, GameCore::GameContext& context, bool eventsPending)
{
    Readiness r;
    if (controller.IsTurnStartPending())
    {
        GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
        // The assignment gives both fields the same value. A missing configuration counts as not
        // paused.
        r.ready = r.advance = !(configuration && configuration->IsPaused()) && !eventsPending;
        return r;
    }
    if (eventsPending)
        return r;
    GameCore::IUpdateObject* update = context.GetUpdateObject();
    if (!update)
        return r;
    if (update->HasWork())
    {
        r.ready = true;
    }
    else
    {
        // Looks for the first selected, active and deciding entry, and lets that one settle the
        // answer; later entries are not asked.
        const int32_t players = context.GetPlayerCount();
        for (int32_t i = 0; i < players; ++i)
        {
            GameCore::IUpdateEntry* entry = update->GetEntry(i);
            if (!entry)
                continue;
            const bool deciding = entry->IsSelected() && entry->IsActive() && entry->IsDeciding();
            if (deciding)
            {
                GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
                const int32_t player = entry->GetPlayerId();
                bool wantsPause = false;
                // A hotseat player may ask for a pause, for instance while the seat changes hands.
                // In other modes the wish is not read and the deciding player is ready.
                if (entry->IsHotseatTurn() && configuration && configuration->IsHotseat())
                {
                    PlayerConfiguration* slot = configuration->GetPlayer(player);
                    wantsPause = slot && slot->GetWantsPause();
                }
                r.ready = !wantsPause;
            }
            // Released before the break, so the entry that ends the loop gives back its reference
            // like the skipped ones.
            entry->Release();
            if (deciding)
                break;
        }
    }
    update->Release();
    return r;
}
} // namespace

void GameViewState::UpdateGameCore(float frameTime)
{
    // Everything here goes through the controller; without one there is no library to step and no
    // turn timer.
    GameCoreController* controller = GameCoreController::Get();
    if (!controller)
        return;
    PLATFORM_PROFILE_SCOPE("GameViewState_UpdateGameCore", 0.05);
    if (m_bRunning && controller->IsStarted())
    {
        GameCore::GameContext* context = GameCore::GetGameContext();
        // The library's state is only touched while its thread is idle.
        const bool busy = controller->IsGameCoreBusy();
        // The context is asked about the world builder just when the thread is idle. While it is
        // busy this reads false, and mayStep is false for that reason.
        const bool worldBuilder = !busy && context && context->IsWorldBuilder();
        const bool mayStep =
            !controller->IsAwaitingTurnSync() && !controller->IsUpdatePaused() && !busy && context && !worldBuilder;
        if (mayStep)
        {
            // Stepping comes first, because it may queue events that the readiness test and the
            // branches below have to see.
            context->HostStep(0, NetworkManager::IsHost());
            GameCoreEventQueue& queue = g_EventSystemGameCore.CurrentQueue();
            // Decided once here from the queue as it stands after the step.
            const Readiness readiness =
                DecideReadiness(*controller, *context, GameCoreEventQueue::HasPendingEvents(queue));
            // The branches form a cycle over several frames: events appear and mark the cache
            // dirty, the first step after they are published refreshes it, and the step after that
            // tells the library to go on. Going on earlier would let it change state that the
            // caches have not yet taken in.
            if (controller->IsEventHoldActive())
            {
                PLATFORM_PROFILE_SCOPE("GameViewState_Synchronize", 0.05);
                // The hold may end only when the library's thread has finished its update, so that
                // the update's events go out together.
                controller->WaitForGameCoreIdle();
                // The update's events go out at the next publish, after QueueFlushed.
                controller->HoldGameCoreEvents(false);
                // With nothing left to publish, the cache can be refreshed now; otherwise the
                // events lead to the dirty branch first.
                if (!GameCoreEventQueue::HasPendingEvents(queue))
                    UpdateVisibilityCache();
            }
            else if (GameCoreEventQueue::HasPendingEvents(queue))
            {
                // The refresh waits until these events have been published, so that listeners and
                // caches do not run apart.
                m_bVisibilityCacheDirty = true;
                if (readiness.ready)
                    controller->SendTurnReady(readiness.advance);
            }
            else if (m_bVisibilityCacheDirty)
            {
                // A step of its own: the library is told to go on in a later frame, once the cache
                // is up to date.
                UpdateVisibilityCache();
            }
            else if (readiness.ready)
            {
                controller->SendTurnReady(readiness.advance);
            }
        }
        else
        {
            if (controller->IsAwaitingTurnSync())
            {
                PLATFORM_PROFILE_SCOPE("GameViewState_UpdateTurnSynchronizationBarrier", 0.05);
                // The turn barrier is driven from here because stepping is off for as long as it
                // is awaited.
                controller->StartTurnSync();
            }
            // The world builder never reaches the stepping branch, so its held events are let out
            // here, as are those of a paused automation. The idle test still applies.
            if (!busy && (Automation::IsPaused() || worldBuilder))
                controller->HoldGameCoreEvents(false);
        }
        // The context was obtained whether or not the step ran, so it is released after both
        // branches.
        if (context)
            context->Release();
        {
            PLATFORM_PROFILE_SCOPE("GameViewState_UpdateUI", 0.05);
            if (GameCoreUIManager* ui = GameCoreUIManager::GetInstance())
                ui->Update(frameTime);
        }
    }
    {
        PLATFORM_PROFILE_SCOPE("GameViewState_GameCoreController_Update", 0.05);
        // Runs outside the started test, so the timer is also updated in frames where the library
        // is not stepped.
        controller->UpdateTurnTimer();
    }
}

void GameViewState::UpdateVisibilityCache()
{
    GameCoreController* controller = GameCoreController::Get();
    // Read once, so that the version stored below is the one this refresh was decided on.
    const int32_t version = GameCore::GetVisibilityVersion();
    // A changed version refreshes the caches in full. The console's cache check forces this on
    // each call and passes its flag on to the controller.
    if (controller && (version != m_iVisibilityVersion || m_bCacheCheck))
    {
        PLATFORM_PROFILE_SCOPE("GameViewState_UpdateCache", 0.05);
        controller->UpdateCaches(m_bCacheCheck);
        m_iVisibilityVersion = version;
    }
    else if (controller)
    {
        // The version is unchanged, so one player's visibility is enough. The viewer may be an
        // observer, or -1 when there is neither.
        const int32_t viewer = GameCore::GetLocalPlayerOrObserverID();
        // 1000 is the observer, who has no visibility of his own.
        if (viewer != -1 && viewer != 1000)
        {
            PLATFORM_PROFILE_SCOPE("GameViewState_UpdatePlayerVisCache", 0.01);
            GameCore::ComponentRef component{};
            component.playerId = static_cast<int16_t>(viewer);
            component.type = 37;
            component.id = 0;
            controller->UpdateVisibilityCache(component, 0);
        }
    }
    // Raised at once and not queued, and also when no cache was refreshed, since listeners take it
    // as the end of the publish.
    Events::Raise<SerialEvent::GameCoreEventPublishComplete>();
    // Cleared last; until then UpdateGameCore would come back here and hold off the turn-ready
    // message.
    m_bVisibilityCacheDirty = false;
}

namespace
{
// The chain at the screen's size: the back buffer's, which the world's main colour has.
void CreateBloomChain(BloomMipChain& chain)
{
    chain.Create(Graphics::Renderer::GetBackBufferWidth(), Graphics::Renderer::GetBackBufferHeight());
}
} // namespace

namespace
{
// The primary colour of the player's configured colour, red in the lowest byte.
uint32_t LocalPlayerPrimaryColor(int32_t player, void*)
{
    // The second parameter is unused and is there for the callback's signature. Without a
    // configuration or a slot the colour is 0, which is black.
    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    PlayerConfiguration* slot = configuration ? configuration->GetPlayer(player) : nullptr;
    return slot ? Colors::FindPlayerColor(slot->GetColor()).m_uPrimary : 0u;
}

// The game sound triggers' keyboard light: the war alert, or the local player's colour.
void SetKeyboardLightForAudio(bool alert)
{
    if (alert)
        SetKeyboardLightAlert();
    else
        SetKeyboardLightPlayerColor(GameCore::GetLocalPlayerOrObserverID(), LocalPlayerPrimaryColor, nullptr);
}
} // namespace

void GameViewState::SetupGameView(uint32_t workerIndex, float cameraLookAtTimeScale, GraphicsOptions* settings)
{
    // The present set of queries is copied, changed in one entry and put back, so the other
    // callbacks stay as they were.
    GameAudio::GameQueries audioQueries = GameAudio::Queries();
    audioQueries.setKeyboardLight = &SetKeyboardLightForAudio;
    GameAudio::SetGameQueries(audioQueries);
    // Read only when declared: an undeclared "AvailableViews" would read 0 (strategic only).
    if (Vlq6App* app = Vlq6App::Get())
    {
        const AppHost::Config& graphics = app->GetGraphicsOptions();
        const uint32_t availableId = AppHost::Config::KeyId("AvailableViews");
        const uint32_t generalId = AppHost::Config::SectionId("General");
        // When the key is declared its value is taken as it stands; otherwise the member keeps its
        // default.
        if (graphics.FindEntry(generalId, availableId))
            m_iAvailableViews = graphics.GetInt(generalId, availableId);
        const uint32_t uiOnlyId = AppHost::Config::KeyId("UIOnlyRendering");
        const uint32_t debugId = AppHost::Config::SectionId("Debug");
        if (graphics.FindEntry(debugId, uiOnlyId))
            m_bUIOnlyRendering = graphics.GetInt(debugId, uiOnlyId) != 0;
    }
    // Early in the set-up, so a close request or a new resolution is heard during the long loading
    // that follows.
    SubscribeProgramListeners(true);
    RegisterGraphicsPackageTypes();
    // A zeroed description whose fifth word, the command-set count, is 2.
    Graphics::CommandStreamDesc streamDesc{};
    streamDesc.commandSets = 2;
    // A second set-up keeps the stream it has; ShutdownWorldView clears the pointer so that a
    // later one makes a new stream.
    if (!m_pCommandStream)
        m_pCommandStream = Graphics::CommandStream::Create(streamDesc, workerIndex);
    m_Camera.SubscribeEvents();
    ColorKeySystem_Setup();
    FOWSystem_Load(m_Fog);
    Sky::Get().Setup();
    bool shadows = false;
    int32_t shadowMapResolution = 0;
    int32_t leaderQuality = 0;
    if (Vlq6App* app = Vlq6App::Get())
    {
        const AppHost::Config& graphics = app->GetGraphicsOptions();
        shadows = graphics.GetInt(AppHost::Config::SectionId("Shadows"), AppHost::Config::KeyId("EnableShadows")) != 0;
        shadowMapResolution =
            graphics.GetInt(AppHost::Config::SectionId("Video"), AppHost::Config::KeyId("ShadowMapResolution"));
        leaderQuality = graphics.GetInt(AppHost::Config::SectionId("Leaders"), AppHost::Config::KeyId("Quality"));
    }
    Lighting::GameLighting& lighting = Lighting::GameLighting::Get();
    // A negative resolution from the options becomes 0 before the cast, which would otherwise make
    // it a huge size. The outcome is passed on to the world view below.
    const bool lightingReady =
        lighting.Setup("../../Assets", shadows, static_cast<uint32_t>(std::max(shadowMapResolution, 0)), 40);
    // Must follow the lighting's set-up, whose shadow map and shadow depth target the leader
    // screen is given.
    LeaderScreen_Setup(workerIndex, &leaderQuality, lighting.GetShadowMapTexture(), lighting.GetShadowDepthTarget());
    LeaderScreen_SetBloomEnabled(settings && settings->bloomEnabled);
    m_Camera.SetLookAtTimeScale(cameraLookAtTimeScale);
    // The host gets its view before the world view gets the host. The other way round, the first
    // questions would find no game view.
    WorldViewHostOfGameView().Bind(this);
    WorldView_SetHost(&WorldViewHostOfGameView());
    SetUnitSimulationAccess(&AppSimulation::GetSimUnitSeam());
    InstallGameViewSimulationHost(this);
    // Hands the world view pointers to systems owned here or process-wide. The fog context and
    // camera are members of this state, which is why the destructor detaches the fog and shuts
    // down a world view left running.
    WorldViewSystems systems;
    systems.fog = &m_FogContext;
    systems.camera = &m_Camera;
    systems.plotVisibility = &PlotVisibilityMap::Get();
    systems.skyBoxLoaded = true;
    systems.lightingLoaded = lightingReady;
    WorldView_Load(workerIndex, settings, systems);
    // Without bloom no chain exists, and OnResolutionChanged then has nothing to resize.
    if (settings && settings->bloomEnabled)
        CreateBloomChain(m_BloomChain);
    // The sources are set before StrategicView_Init, so the flat map can read the game from its
    // first use.
    StrategicView_SetMapSources(&StrategicViewMapOfGame::Get(), &StrategicViewMapOfGame::Get(),
                                &StrategicViewEventGameOfGame::Get());
    StrategicView_Init(workerIndex, StrategicViewSetup{m_iAvailableViews},
                       StrategicViewSetupPointers{&m_Fog, &PlotVisibilityMap::Get()});
    // After the set-up, whose fog gives the vertex format the context's geometry is made of. A
    // second set-up makes the context afresh.
    StrategicView_DestroyRenderContext(m_StrategicContext);
    // A context is made whenever the flat map can be shown, which includes having both views.
    if (m_iAvailableViews != kWorldOnly)
        m_StrategicContext.Create(0);
    // Told which views exist, as the minimap's picture is painted by the strategic view.
    Minimap_Setup(m_iAvailableViews);
    // The minimap's picture of the map is the flat map drawn into its own context.
    Minimap_SetMapPainter(&StrategicView_RenderMinimap);
    Platform::StandInTrace::Record("GameViewState", "SetupGameView");
}

void GameViewState::SetupCamera()
{
    Platform::StandInTrace::Record("GameViewState", "SetupCamera");
    ArtDefManager* art = ArtDefManager::Get();
    // Without the manager there is no art to load, and no consumer is registered.
    if (!art)
        return;
    ColorKeySystem_RegisterConsumer(*art);
    LeaderScreen_RegisterArt(*art);
    // Both are off when only the 3D view is available.
    if (m_iAvailableViews != kWorldOnly)
    {
        // Registered for the flat-only and both-views settings, matching the context made in
        // SetupGameView.
        StrategicView_RegisterArtDefConsumers(*art);
        Minimap_RegisterArtConsumer(*art);
    }
    AppSimulation::RegisterUnitArtConsumers(*art);
    GameAudio::RegisterAudioConsumer(*art);
    // The lens manager is the game-core UI manager's; a game view without one (no in-game UI)
    // has no lenses, and nothing reads "Lenses".
    if (GameCoreUIManager* ui = GameCoreUIManager::GetInstance())
        ui->GetLensManager().RegisterArtDefConsumer(*art);
    else
        Platform::LogLinePrintf(u"Renderer.log", "Game view without the in-game UI: no \"Lenses\" consumer\r\n");
    WorldView_RegisterArtDefConsumers(*art);
    // The camera, the fog of war's background colour, the fog of war and the sky box load
    // their art through the manager.
    static constexpr const char* kCameraRoots[] = {"Cameras"};
    // The pointers registered from here on are to members of this state and to the sky. A consumer
    // added here must also be added to UnregisterArtConsumers, or the manager would keep a pointer
    // into a destroyed state.
    art->RegisterConsumer("Camera", &m_Camera, 1, kCameraRoots);
    static constexpr const char* kFogBackgroundRoots[] = {"FOWConfig"};
    art->RegisterConsumer("FOW", &m_FogBackground, 1, kFogBackgroundRoots);
    art->RegisterConsumer("FOW", &m_Fog, 1);
    art->RegisterConsumer("SkyBox", &Sky::Get(), 1);
}

void GameViewState::UnregisterArtConsumers(ArtDefManager& art)
{
    // The casts give the list one element type; the four classes are unrelated apart from their
    // common base. The fog background and the camera live inside this object, so they must be gone
    // from the manager before it is destroyed.
    for (const IArtDefConsumer* consumer :
         {static_cast<const IArtDefConsumer*>(&m_FogBackground), static_cast<const IArtDefConsumer*>(&m_Camera),
          static_cast<const IArtDefConsumer*>(&m_Fog), static_cast<const IArtDefConsumer*>(&Sky::Get())})
        art.UnregisterConsumer(consumer);
}

void GameViewState::SetupWorldView(uint32_t workerIndex, int32_t setupFlags)
{
    int32_t width = 0, height = 0;
    // The size stays 0 x 0 if the library does not fill it in, and the grid is then empty.
    GameCore::GetMapSize(width, height);
    SetupWorldViewForMap(workerIndex, setupFlags, width, height, GameCore::IsMapWrapX());
}

void GameViewState::SetupWorldViewForMap(uint32_t workerIndex, int32_t setupFlags, int32_t width, int32_t height,
                                         bool wraps)
{
    // Forgets the last game's cursor. The hex (-1, -1) lies on no map, so the first hex the cursor
    // meets is reported as new.
    m_LastWorld = {0.0f, 0.0f, 0.0f};
    m_LastHex = {-1, -1};
    m_LastComputedHex = {-1, -1};
    m_bWorldSettling = true;
    m_bLeaderScreenShown = false;
    // Counted down by PostLoadStep, which draws this many frames before the loading counts as
    // finished.
    m_iPostLoadFramesLeft = kPostLoadFrames;
    // From here on Shutdown has something to take down, and Tick and PreAsyncSetup do their work.
    m_bRunning = true;
    m_bGridShown = true;
    m_bVisibilityCacheDirty = false;
    m_bPostLoadUpdatePending = true;
    m_dTotalTime = 0.0;
    m_iMarketingFlags = 0;
    m_iSetupFlags = setupFlags;
    m_iVisibilityVersion = 0;
    m_bLastOnMap = false;
    // The log flags are reset, so the first view and the first off-map plot are reported once per
    // game and not once per run.
    m_bReportedOffMapPlot = false;
    m_bFirstViewLogged = false;

    // The controller and then the UI manager are started before the map's systems are built.
    if (GameCoreController* controller = GameCoreController::Get())
        controller->Initialize();
    if (GameCoreUIManager* ui = GameCoreUIManager::GetInstance())
        ui->BeginGameView();

    m_bWraps = wraps;
    // Negative sizes count as 0. The grid must be ready before the camera, the fog map and the
    // world view, which are given it.
    WorldGrid::Init(m_Grid, {std::max(width, 0), std::max(height, 0)}, wraps, kHexSize);
    // Stands in when the application has no render targets yet; dividing by an empty height is
    // avoided by the test below.
    float aspectRatio = 16.0f / 9.0f;
    if (const Vlq6App* app = Vlq6App::Get())
    {
        const RenderTargetBlock& targets = app->GetRenderTargets();
        if (targets.width > 0 && targets.height > 0)
            aspectRatio = static_cast<float>(targets.width) / static_cast<float>(targets.height);
    }
    m_Camera.Setup(m_Camera.FindDefaultConfig(), m_Grid, aspectRatio);
    m_Camera.SetWraps(wraps);
    m_Camera.SetSoundObject(AudioMiner::GetCameraObject());
    // The fog map reads the terrain through the temporary source during this call, so the plots
    // must already exist in the library.
    FOWMap_InitFromGame(PlotVisibilityMap::Get(), m_Grid, FogMapSourceOfGame());

    WorldViewCreateInfo info;
    info.mode = wraps ? 1 : 0;
    info.plotWidth = kHexSize;
    info.grid = m_Grid;
    info.mapWidth = std::max(width, 0);
    info.mapHeight = std::max(height, 0);
    info.lightingHash = Platform::HashString("DEFAULT_LIGHTING");
    info.waterHash = Platform::HashString("DEFAULT_WATER");
    // Only while the record is built.
    std::vector<float> colors;
    // info points into colors from here on. Both are locals of this method, so they last through
    // the 3D world, the strategic view and the minimap, which are given the record or its colours.
    FillWorldViewColors(info, colors);
    // The units use the grid layout of the same record as the world view, so that both place a
    // plot at the same spot.
    AppSimulation::SimUnitSystem::StartGameView(
        AppSimulation::MapGridLayout::FromGrid(info.grid, info.mode, info.plotWidth, info.mapWidth));
    // With a fixed tick length the library's updates keep step with the frames, as the world
    // view's do below.
    if (GameCoreController* controller = GameCoreController::Get())
        controller->SetUpdateLockstep(AppHost::IsTickLengthFixed());
    if (!IsWorldViewDisabled())
    {
        // Started ahead of the world view's creation; Shutdown stops it after the world view has
        // gone.
        CombatVis::Startup();
        WorldView_SetFrameLockstep(AppHost::IsTickLengthFixed());
        WorldView_Create(info);
    }
    else
    {
        // The flat map is then the one view there is, whatever the settings had chosen.
        m_iRenderViewSelection = kStrategicView;
    }
    // The map source must know the size and the wrap before StrategicView_Load reads the map
    // through it.
    StrategicViewMapOfGame::Get().BeginMap(info.mapWidth, info.mapHeight, wraps);
    StrategicView_Load(workerIndex, info);
    if (m_iAvailableViews != kWorldOnly)
    {
        StrategicView_SubscribeEvents();
        // Remembered so that the destructor can unsubscribe for a game that ended without
        // Shutdown.
        m_bStrategicEventsSubscribed = true;
    }
    Minimap_CreateTextures(m_Grid, info.secondaryColors, info.playerCount);
    // Sets the camera's limits once before the first frame; PreAsyncSetup repeats this in each
    // later one.
    LimitCameraToRevealedBounds();
    // The same flag keeps Shutdown from closing the leader screen that was not set up here.
    if (!(setupFlags & kSetupSkipLeaderQuality))
    {
        int32_t quality = 0;
        if (Vlq6App* app = Vlq6App::Get())
            quality = app->GetGraphicsOptions().GetInt(AppHost::Config::SectionId("Leaders"),
                                                       AppHost::Config::KeyId("Quality"));
        LeaderScreen_SetupQuality(ArtDefManager::Get(), quality);
    }
    // The audio is told which view the game opens in, so the selection has to be final by now.
    AudioApp::OnGameViewSetup(m_iRenderViewSelection == kStrategicView);
    if (GameSoundTriggers::IsLocalPlayerAtWar())
        SetKeyboardLightAlert();
    else
        SetKeyboardLightPlayerColor(GameCore::GetLocalPlayerOrObserverID(), LocalPlayerPrimaryColor, nullptr);
}

void GameViewState::Shutdown()
{
    // Traced on every call: the application's shut-down order is checked through it.
    Platform::StandInTrace::Record("GameViewState", "Shutdown");
    // A second call does nothing more than leave its trace, so End may follow an earlier Shutdown.
    if (!m_bRunning)
        return;
    // Cleared first, so that handlers testing it, such as the one for the main menu, treat the
    // game as over while it is being taken down.
    m_bRunning = false;
    ClearWorldAnchorState();
    // A load request has already left the network game.
    if (GameCoreSerializer::GetActiveRequestType() != GameCoreSerializer::REQUEST_LOAD)
        NetworkManager::LeaveGame();
    // The automation hears of the end while the views and the library are still there.
    Automation::OnGameEnded();
    m_Camera.ClearConfig();
    AudioApp::OnGameViewShutdown();
    if (!(m_iSetupFlags & kSetupSkipLeaderQuality))
        LeaderScreen_Shutdown();
    Minimap_ReleaseMapTexture();
    // The world view goes before the units it draws, which end further below.
    if (!IsWorldViewDisabled())
        WorldView_Shutdown();
    StrategicView_ReleaseGame();
    StrategicView_UnsubscribeEvents();
    // The destructor must not unsubscribe the events a second time.
    m_bStrategicEventsSubscribed = false;
    StrategicViewEventGameOfGame::Get().EndGame();
    StrategicViewMapOfGame::Get().EndMap();
    if (!IsWorldViewDisabled())
        CombatVis::Shutdown();
    AppSimulation::SimUnitSystem::EndGameView();
    // The scripts of the UI roots end before the UI manager leaves the game view and the library
    // is closed, since they may still ask both.
    DestroyUIRoots();
    if (GameCoreUIManager* ui = GameCoreUIManager::GetInstance())
        ui->EndGameView();
    // From here the map has no plot states until the next game sets it up.
    PlotVisibilityMap::Get().Release();
    // The manager leaves its in-game mode; the game's consumers drop their pending loads.
    if (ArtDefManager* art = ArtDefManager::Get())
        art->SetInGame(false);
    // The controller is shut down before the game itself ends, so that it no longer drives a
    // library whose game is gone.
    if (GameCoreController* controller = GameCoreController::Get())
        controller->Shutdown();
    GameCore::EndGame();
    // Only the game's own unpublished events go: a close request, a finished save or a hot
    // load queued in this frame on the other systems must still arrive.
    EventSystem_GameCore::Discard();
}

void GameViewState::CreateUIRoots()
{
    // Roots of an earlier game are removed first; the pointers below would otherwise be
    // overwritten and the old contexts lost.
    DestroyUIRoots();
    if (GameCoreUIManager* ui = GameCoreUIManager::GetInstance())
        ui->EnableLenses();
    // 0 when there is no application, which leaves the 3D view as the start.
    int32_t startInStrategicView = 0;
    if (Vlq6App* app = Vlq6App::Get())
        startInStrategicView = app->GetUserOptions().GetInt(AppHost::Config::SectionId("Gameplay"),
                                                            AppHost::Config::KeyId("StartInStrategicView"));
    // With both views available the user's option decides. With a single one the option has no
    // say, and a disabled world view overrides everything below.
    if (m_iAvailableViews == kStrategicOnly)
        m_iRenderViewSelection = kStrategicView;
    else if (m_iAvailableViews != kWorldOnly && startInStrategicView > 0)
        m_iRenderViewSelection = kStrategicView;
    else
        m_iRenderViewSelection = kWorldView;
    // The library may ask for the strategic view only.
    if (IsWorldViewDisabled())
        m_iRenderViewSelection = kStrategicView;
    // Nothing is framed yet, so the two are made equal; PreAsyncSetup would otherwise log a change
    // of view in the first frame.
    m_iFramedView = m_iRenderViewSelection;

    bool worldBuilder = false;
    if (GameCore::GameContext* context = GameCore::GetGameContext())
    {
        worldBuilder = context->IsWorldBuilder();
        context->Release();
    }
    KilnUI::KilnUI_UIManager* manager = KilnUI::KilnUI_UIManager::GetGlobal();
    if (!manager)
        return;
    // Without a UI manager neither root is made and both pointers stay null, which their other
    // users test for.
    m_pInGameRoot = AppUIManager::CreateContext();
    if (m_pInGameRoot)
        static_cast<KilnUI::LuaContext*>(m_pInGameRoot)->InitializeFromFile(worldBuilder ? u"WorldBuilder" : u"InGame");
    m_pTutorialRoot = AppUIManager::CreateContext();
    if (m_pTutorialRoot)
    {
        // The tutorial root is loaded and made a root here before the in-game root is added below.
        static_cast<KilnUI::LuaContext*>(m_pTutorialRoot)->InitializeFromFile(u"TutorialUIRoot");
        manager->AddRootContext(m_pTutorialRoot);
        manager->GetTutorialManager().AddActiveContext(m_pTutorialRoot);
    }
    if (m_pInGameRoot)
    {
        // Made on a loading job: once it is a root the main thread's UI render reads it
        // under the UI lock.
        KilnUI::ScopedUILock lock;
        manager->AddRootContext(m_pInGameRoot);
        // Stays hidden during the loading; Begin shows it.
        m_pInGameRoot->SetHide(true);
    }
}

void GameViewState::DestroyUIRoots()
{
    // Returns with nothing to remove, so the manager's interrupts and clear setting are left alone
    // on a repeated call.
    if (!m_pInGameRoot && !m_pTutorialRoot)
        return;
    KilnUI::KilnUI_UIManager* manager = KilnUI::KilnUI_UIManager::GetGlobal();
    if (manager)
    {
        // Open interrupts are popped while their contexts still exist.
        manager->PopAllInterrupts();
        manager->SetClearPrimaryTarget(false);
    }
    // Walks the addresses of the members, so that each can be set to null after its context is
    // destroyed.
    for (KilnUI::ContextBase** root : {&m_pInGameRoot, &m_pTutorialRoot})
    {
        if (!*root)
            continue;
        // Taken out of the manager first, so that it no longer updates or draws a context that is
        // shutting down.
        if (manager)
            manager->RemoveRootContext(*root);
        (*root)->Shutdown();
        (*root)->DestroyControl();
        *root = nullptr;
    }
}

// Called while loading until it returns false. At first the world view's own post-load work runs
// step by step; when that is done, a fixed number of whole frames is updated and drawn. These
// frames give the streaming and the terrain time before the game is shown.
bool GameViewState::PostLoadStep(const GameViewFrameInfo& frame)
{
    // Without a 3D world nothing needs warming up.
    if (IsWorldViewDisabled())
        return false;
    // Holds back a look-at's move during the loading frames.
    m_Camera.SetViewReady(false);
    m_iFramedView = m_iRenderViewSelection;
    m_Camera.Update(frame.aspectRatio, frame.frameTime, m_iFramedView == kStrategicView);
    const uint32_t worker = WorkerIndex();
    // The call that finishes the work also returns true, so the frames start with the next one.
    if (m_bPostLoadUpdatePending)
    {
        UpdateRenderView(frame);
        m_bPostLoadUpdatePending = WorldView_PostLoadUpdate(worker, frame.frameTime);
        return true;
    }
    // With 3 frames left, three more calls return true and the fourth returns false.
    if (m_iPostLoadFramesLeft <= 0)
        return false;
    --m_iPostLoadFramesLeft;
    UpdateRenderView(frame);
    WorldView_Update(worker, m_RenderView);
    CopyFogBackground();
    StrategicView_Update(m_RenderView.flags & RenderView::kFlagGrid);
    if (!m_bUIOnlyRendering)
    {
        if (m_bMinimapShown)
            Minimap_Render(m_RenderView, MinimapViewOf(m_Grid));
        // Draws the 3D world whichever view is selected, because its content is what these frames
        // have to bring in.
        WorldView_Render(worker, m_RenderView, m_Grid, WorldFrameOutput());
    }
    return true;
}

void GameViewState::ShutdownWorldView()
{
    // Takes down what SetupGameView made, and is meant to follow Shutdown, which ends the game on
    // top of it.
    ColorKeySystem_Shutdown();
    LeaderScreen_ShutdownWorldView();
    m_BloomChain.Release();
    Lighting::GameLighting::Get().Shutdown();
    WorldView_Unload();
    // The host is withdrawn after WorldView_Unload, so the world view can still ask the game view
    // while it unloads.
    WorldView_SetHost(nullptr);
    SetUnitSimulationAccess(nullptr);
    RemoveGameViewSimulationHost();
    WorldViewHostOfGameView().Bind(nullptr);
    // The strategic context goes before the strategic view and the fog it was made with.
    StrategicView_DestroyRenderContext(m_StrategicContext);
    StrategicView_Shutdown();
    Minimap_Shutdown();
    m_Camera.Shutdown();
    // Follows the world view and the strategic view, which were both given this fog.
    FOWSystem_Shutdown(m_Fog);
    Sky::Get().Shutdown();
    RenderGlobals::ClearShadowCascades();
    Graphics::CommandStream::Destroy(m_pCommandStream);
    // The destructor also destroys the stream, so the pointer must not keep the old address.
    m_pCommandStream = nullptr;
    if (ArtDefManager* art = ArtDefManager::Get())
        UnregisterArtConsumers(*art);
    // Last, so that events for this state are heard until its systems are down.
    SubscribeProgramListeners(false);
    Platform::StandInTrace::Record("GameViewState", "ShutdownWorldView");
}

void GameViewState::OnGraphicsOptionsChanged(const GraphicsOptions* oldSettings, const GraphicsOptions* newSettings)
{
    Platform::StandInTrace::Record("GameViewState", "OnGraphicsOptionsChanged");
    // The world view compares old and new itself, so it is called before the early return, which
    // concerns just the bloom.
    WorldView_UpdateGraphicsOptions(oldSettings, newSettings, &m_Grid);
    // Needs both settings to see a change. With bloom unchanged the chain is kept, as making it
    // again would give the same chain.
    if (!oldSettings || !newSettings || oldSettings->bloomEnabled == newSettings->bloomEnabled)
        return;
    LeaderScreen_SetBloomEnabled(newSettings->bloomEnabled);
    if (newSettings->bloomEnabled)
        CreateBloomChain(m_BloomChain);
    else
        m_BloomChain.Release();
}

void GameViewState::OnBeginContentHotload()
{
    // The strategic view has no part in this, so nothing happens without a 3D world.
    if (!IsWorldViewDisabled())
        WorldView_OnBeginContentHotload(WorkerIndex());
}

void GameViewState::OnEndContentHotload()
{
    if (!IsWorldViewDisabled())
        WorldView_OnEndContentHotload(WorkerIndex());
}

ZhqVector3 GameViewState::ScreenToWorld(float x, float y) const
{
    // Screen points come in 0..1 with y down; the camera takes device coordinates.
    return m_Camera.ScreenToGround({2.0f * x - 1.0f, 1.0f - 2.0f * y});
}

ZhqVector3 GameViewState::WrapWorldPosition(float x, float y) const
{
    // Screen to ground and then by whole map widths, so that a cursor over a repeated copy of a
    // wrapping map gives the position on the map itself. Without wrapping the ground point is
    // returned as it is.
    return GameViewCoordinates::WrapWorldPosition(m_Grid, m_bWraps, ScreenToWorld(x, y));
}

TZhqInt2 GameViewState::WorldToHex(const ZhqVector3& world) const
{
    return GameViewCoordinates::WorldToHex(m_Grid, m_bWraps, world);
}

int32_t GameViewState::GetHexDirectionAt(const ZhqVector3& world) const
{
    return GameViewCoordinates::GetHexDirectionAt(m_Grid, world);
}

ZhqVector4 GameViewState::ComputeRevealedBounds() const
{
    std::vector<TZhqInt2> pins;
    // A local player comes first and an observer stands in for him. With neither, no pins are
    // gathered and the plot states alone decide.
    int32_t viewer = GameCore::GetLocalPlayerID();
    if (viewer == -1)
        viewer = GameCore::GetLocalObserverID();
    if (viewer != -1)
    {
        if (GameCoreConfiguration* configuration = GameCoreConfiguration::Get())
        {
            for (int32_t slot = 0; slot < kPinPlayers; ++slot)
            {
                PlayerConfiguration* player = configuration->GetPlayer(slot);
                if (!player)
                    continue;
                for (const MapPinConfiguration& pin : player->GetMapPins())
                {
                    // Pins the viewer may not see are left out; they would give away ground
                    // through the camera's limits.
                    if (pin.IsVisible(viewer))
                        pins.push_back({static_cast<int32_t>(pin.GetHexX()), static_cast<int32_t>(pin.GetHexY())});
                }
            }
        }
    }
    // The states are read as columns x rows bytes of the grid. If the visibility map has another
    // size, as before it is set up, null is passed and the pins alone count.
    const PlotVisibilityMap& map = PlotVisibilityMap::Get();
    const bool mapMatches =
        map.GetWidth() == static_cast<int32_t>(m_Grid.columns) && map.GetHeight() == static_cast<int32_t>(m_Grid.rows);
    return GameViewCoordinates::ComputeRevealedBounds(m_Grid, mapMatches ? map.GetStates() : nullptr, pins.data(),
                                                      pins.size());
}

void GameViewState::UpdateCursor()
{
    const AppUIManager::CursorPosition cursor = AppUIManager::GetCursorPosition();
    const ZhqVector3 world = WrapWorldPosition(cursor.x, cursor.y);
    const TZhqInt2 hex = WorldToHex(world);
    // Tested here against the grid as well, because a wrapping map keeps a row above or below the
    // map instead of giving (-1, -1).
    const bool onMap = hex.i >= 0 && hex.i < static_cast<int32_t>(m_Grid.columns) && hex.j >= 0 &&
                       hex.j < static_cast<int32_t>(m_Grid.rows);

    // A NaN coordinate compares equal here, as the comparison below reads.
    const bool moved = world.x > m_LastWorld.x || world.x < m_LastWorld.x || world.y > m_LastWorld.y ||
                       world.y < m_LastWorld.y || world.z > m_LastWorld.z || world.z < m_LastWorld.z;
    if (moved || onMap != m_bLastOnMap)
    {
        // In the frame that crosses the map's edge the old position is kept and reported with the
        // new flag. The position still differs in the next frame, when the flag no longer changes,
        // and is then stored and reported.
        if (onMap == m_bLastOnMap)
            m_LastWorld = world;
        if (auto e = Events::Queue<LocalMachineEvent::CursorWorldPositionChanged>())
        {
            e->m_fX = m_LastWorld.x;
            e->m_fY = m_LastWorld.y;
            e->m_fZ = m_LastWorld.z;
            e->m_bOnMap = onMap;
        }
    }
    // Compared with the hex computed last frame, not only the last one on the map, so a
    // cursor resting off the map reports once.
    if (hex != m_LastComputedHex || onMap != m_bLastOnMap)
    {
        m_LastComputedHex = hex;
        // m_LastHex keeps the last hex on the map. A cursor that leaves from (3, 2) is reported as
        // (3, 2) with m_bOnMap false.
        if (onMap)
            m_LastHex = hex;
        if (auto e = Events::Queue<LocalMachineEvent::CursorHexPositionChanged>())
        {
            e->m_iX = m_LastHex.i;
            e->m_iY = m_LastHex.j;
            // Row times width plus column, worked in 64 bits: hex (3, 2) on a map 106 wide is plot
            // 215.
            e->m_iPlot = static_cast<int32_t>(static_cast<int64_t>(m_LastHex.j) * m_Grid.columns + m_LastHex.i);
            e->m_bOnMap = onMap;
        }
    }
    // Written last, since both tests above compare with last frame's value.
    m_bLastOnMap = onMap;
}

void GameViewState::UpdateRenderView(const GameViewFrameInfo& frame)
{
    // The flags are built afresh from the toggles each time. No-wrap is the inverse of m_bWraps,
    // so a wrapping map leaves its bit clear.
    uint32_t flags = 0;
    if (m_bGridShown)
        flags |= RenderView::kFlagGrid;
    if (!m_bWraps)
        flags |= RenderView::kFlagNoWrap;
    if (m_bShadowClip)
        flags |= RenderView::kFlagShadowClip;
    RenderViewCamera camera;
    camera.view = m_Camera.GetView();
    camera.projection = m_Camera.GetProjection();
    camera.zoom = m_Camera.GetZoom();
    camera.flags = m_Camera.GetFlags();
    camera.nearValue = m_Camera.GetNearClip();
    camera.farValue = m_Camera.GetFarClip();
    ViewTargetDesc target;
    // Negative sizes become 0, not huge unsigned ones; an empty target is then left out of the
    // logs below.
    target.width = static_cast<uint32_t>(std::max(frame.targets.width, 0));
    target.height = static_cast<uint32_t>(std::max(frame.targets.height, 0));
    // A camera that cannot make a view leaves the last frame's view in place.
    RenderView built = m_RenderView;
    // Built in a copy with last frame's view passed in beside it, so a failure half-way cannot
    // damage the view in use.
    if (RenderView::InitWorldView(built, &m_RenderView, target, camera, m_dTotalTime, frame.frameTime, m_Grid,
                                  WorldView_GetSunDirection(), flags))
    {
        m_RenderView = built;
        // Waits for a target with an area, so that a first frame in a minimised window does not
        // use up the one log line.
        if (!m_bFirstViewLogged && target.width > 0 && target.height > 0)
        {
            m_bFirstViewLogged = true;
            LogFirstWorldView(camera, target, m_RenderView);
        }
        // The placement number changes when the free camera is placed again, so one placement is
        // logged once however long it is held.
        if (m_Camera.IsFreeCamActive() && m_Camera.GetFreeCamPlacement() != m_uLoggedFreeCamPlacement &&
            target.width > 0 && target.height > 0)
        {
            m_uLoggedFreeCamPlacement = m_Camera.GetFreeCamPlacement();
            LogCameraView("the free camera's", camera, target, m_RenderView);
        }
        // The camera is locked only by a wonder's reveal, which places it.
        const std::string revealView = m_Camera.IsLocked() ? MatrixText(m_RenderView.viewProjection) : std::string();
        // The matrix text doubles as the test for movement: while the reveal's camera rests the
        // text is equal and nothing is logged.
        if (!revealView.empty() && revealView != m_LoggedRevealView && target.width > 0 && target.height > 0)
            LogCameraView("the wonder reveal's", camera, target, m_RenderView);
        // Empty while the camera is unlocked, so the next reveal logs its first view even if it
        // looks the same as the last.
        m_LoggedRevealView = revealView;
    }
    if (!IsWorldViewDisabled())
    {
        // The shadow set-up runs on the new view first and the completion after it; PreAsyncSetup
        // later reads the shadow cascades from the result.
        WorldView_SetupFrameSunShadow(m_RenderView);
        WorldView_CompleteRenderView(m_RenderView);
    }
    // From here on the values are written even if the camera could not make a view, so zoom, fog
    // and bloom stay current on last frame's matrices.
    m_RenderView.zoom = m_Camera.GetZoom();
    // The camera's fog at this zoom (density, start, radial weight), its bloom and its extra
    // exposure range.
    float fog[3];
    m_Camera.GetFogValues(fog);
    for (int i = 0; i < 3; ++i)
        m_RenderView.fogParams[i] = fog[i];
    // The fourth: the render globals' fog saturation (the console's "fogsaturation").
    const RenderDebugSettings& debug = GetRenderDebugSettings();
    // Takes the debug settings' present value each frame, so a console change shows in the next
    // one.
    m_RenderView.fogParams[3] = debug.fogSaturation;
    float bloom[4];
    m_Camera.GetBloomValues(bloom);
    // The console's "extra ev" adds to the camera's extra exposure range.
    m_RenderView.SetBloomAndExposure(bloom[0], bloom[1], bloom[2], bloom[3] + debug.extraExposure);
    // The same rectangle as for the camera's limit, but without the cut to one map width, so its
    // right side may lie past the map.
    const ZhqVector4 revealed = ComputeRevealedBounds();
    const float creatorValue[4] = {revealed.x, revealed.y, revealed.z, revealed.w};
    std::memcpy(m_RenderView.creatorValue, creatorValue, sizeof creatorValue);
    // Comes last because the constants are filled from the finished render view.
    BuildSceneConstants();
}

void GameViewState::BuildSceneConstants()
{
    m_RenderView.FillViewConstants(m_SceneConstants);
}

void GameViewState::OnShowLeaderScreen(const void* payload)
{
    const auto* data = static_cast<const LocalMachineEvent::ShowLeaderScreen::Data*>(payload);
    // At most 255 characters whatever the payload holds.
    std::memcpy(m_szLeaderName, data->m_szLeader, sizeof m_szLeaderName - 1);
    // The copy fills the buffer up to this byte without looking for an end, so a longer name is
    // cut and still terminated.
    m_szLeaderName[sizeof m_szLeaderName - 1] = '\0';
    // From the next Tick the leader's scene is drawn in place of the minimap and the world or the
    // flat map.
    m_bLeaderScreenShown = true;
    LeaderScreen_ShowLeader(true, data->m_bFlag != 0, m_szLeaderName);
    Platform::StandInTrace::Record("Audio", "Enter_Leader_Screen");
}

WorldViewFrameOutput GameViewState::WorldFrameOutput() const
{
    WorldViewFrameOutput output;
    // A pointer to the member, so the output is for the current frame and must not be kept beyond
    // this state. The chain is passed even when bloom is off and it was not created.
    output.bloomChain = &m_BloomChain;
    output.target = Graphics::Renderer::GetBackBuffer();
    return output;
}

// In place of the world view: the back buffer cleared to black, then the leader's scene (or
// its picture, which the UI draws) over the render globals' targets.
void GameViewState::RenderLeaderScreen(uint32_t worker)
{
    const RenderGlobals::Targets& targets = RenderGlobals::AcquireTargets();
    LeaderScreenFrame frame;
    frame.width = Graphics::Renderer::GetBackBufferWidth();
    frame.height = Graphics::Renderer::GetBackBufferHeight();
    // Targets are acquired for this frame; the leader's scene shares the world's colour and depth,
    // which are free because the world is not drawn now.
    frame.mainColor = targets.mainColor;
    frame.mainDepth = targets.mainDepth;
    frame.resolveTarget = targets.mainResolve;
    frame.finalOutput = Graphics::Renderer::GetBackBuffer();
    // Without a stream or a back buffer the clear is left out and the leader's scene is still
    // drawn.
    if (m_pCommandStream != nullptr && frame.finalOutput != 0)
    {
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        const uint32_t set = m_pCommandStream->ClearRT(frame.finalOutput, black);
        // A clear that could not be recorded has no set to submit. The submit comes before the
        // leader's scene, which would otherwise be wiped.
        if (set != Graphics::kNoRecord)
            m_pCommandStream->Submit(set);
    }
    LeaderScreen_Render(worker, frame, &m_BloomChain);
}

void GameViewState::OnHideLeaderScreen(const void* payload)
{
    (void)payload;
    m_bLeaderScreenShown = false;
}

void GameViewState::OnToggleGrid(const void* payload)
{
    // The payload's first byte is the state wanted, so despite the event's name a repeated event
    // does not switch the grid back.
    m_bGridShown = static_cast<const uint8_t*>(payload)[0] != 0;
}

void GameViewState::OnSetWorldRenderView(const void* payload)
{
    // Read as unsigned, so a negative request counts as not 0 and gives the strategic view.
    const uint32_t requested = static_cast<uint32_t>(ReadInt32(payload, 0));
    // Only the 3D world (0) and the strategic view (1) exist; anything else is the latter.
    int32_t view = requested == 0 ? kWorldView : kStrategicView;
    // What is available overrides the request, and a disabled world view, tested last, overrides
    // even the world-only setting.
    if (m_iAvailableViews == kWorldOnly)
        view = kWorldView;
    if (m_iAvailableViews == kStrategicOnly)
        view = kStrategicView;
    if (IsWorldViewDisabled())
        view = kStrategicView;
    // Takes effect on screen with the next PreAsyncSetup; the frame in progress keeps its view.
    m_iRenderViewSelection = view;
    // Reports the view that was settled on, which may not be the one requested, so that the UI can
    // follow it.
    if (auto e = Events::Queue<LocalMachineEvent::WorldRenderViewChanged>())
        e->m_iValue = view;
}

void GameViewState::OnBeginWonderReveal(const void* payload)
{
    (void)payload;
}

void GameViewState::OnEndWonderReveal(const void* payload)
{
    (void)payload;
}

void GameViewState::OnExitToMainMenu(const void* payload)
{
    (void)payload;
    Vlq6App* app = Vlq6App::Get();
    // The listener stays subscribed outside the active time, so the request counts just when this
    // state is the current one and has a game running. Otherwise the end of the state could be
    // queued for a view that is not shown.
    if (!app || app->GetCurrentState() != this || !m_bRunning)
        return;
    if (auto e = Events::Queue<SequenceEvent::GameViewStateDone>())
        e->m_iResult = 0;
}

void GameViewState::OnUserConfirmedClose(const void* payload)
{
    (void)payload;
    // Noted here and acted on at the end of the next Tick, not in the middle of event handling.
    m_bQuitRequested = true;
}

void GameViewState::OnResolutionChanged(const void* payload)
{
    // A chain exists just while bloom is on; when bloom is switched on later, the chain takes the
    // back buffer's size of that time.
    if (!m_BloomChain.created)
        return;
    const auto* data = static_cast<const LocalMachineEvent::ResolutionChanged::Data*>(payload);
    // Released before it is created again, as the old mips have the old size. Negative sizes in
    // the event become 0.
    m_BloomChain.Release();
    m_BloomChain.Create(static_cast<uint32_t>(std::max(data->m_iWidth, 0)),
                        static_cast<uint32_t>(std::max(data->m_iHeight, 0)));
}

void GameViewState::OnPlotVisibilityChanged(const void* payload)
{
    // The fields are read at fixed byte offsets: plot at 8 and 12, state at 16, source at 20 and
    // 24, radius at 28. The payload must therefore hold at least 32 bytes.
    const int32_t x = ReadInt32(payload, 8);
    const int32_t y = ReadInt32(payload, 12);
    const int32_t state = ReadInt32(payload, 16);
    const int32_t sourceX = ReadInt32(payload, 20);
    const int32_t sourceY = ReadInt32(payload, 24);
    const int32_t radius = ReadInt32(payload, 28);
    // The states are 0 to 2. Another value would be written over bits of the plot byte that are
    // not the state's.
    if (state < 0 || state > 2)
        return;
    PlotVisibilityMap& map = PlotVisibilityMap::Get();
    // Must come before the index is formed, since the states are written through a plain
    // reference.
    if (!map.Contains(x, y))
    {
        // The library named a plot that is not on the map: nothing to write.
        if (!m_bReportedOffMapPlot)
        {
            m_bReportedOffMapPlot = true;
            Platform::LogLinePrintf(u"Engine.log", " Plot visibility change outside the map ignored: (%d, %d)\r\n", x,
                                    y);
        }
        return;
    }
    uint8_t& plot =
        map.GetStates()[static_cast<size_t>(y) * static_cast<size_t>(map.GetWidth()) + static_cast<size_t>(x)];
    // Taken before the byte is changed at the end; the fades start from this state.
    const uint8_t old = plot & PlotVisibilityMap::kStateMask;

    const UserConfiguration* user = UserConfiguration::Get();
    // The time one plot of distance takes in the ripple, a tenth as long with quick movement.
    const float step = user && user->IsQuickMovement() ? 0.1f : 1.0f;
    float delay1 = 0.0f, duration1 = 0.0f, delay2 = 0.0f, duration2 = 0.0f;
    // Without a source the times stay 0 and the change shows at once.
    if (sourceX > kNoSource && sourceY > kNoSource)
    {
        const int32_t distance = GameCore::GetPlotDistance(sourceX, sourceY, x, y);
        // The second layer takes twice as long as the first, for reveals and hides alike.
        duration1 = step;
        duration2 = 2.0f * step;
        // With normal movement, a plot 3 away from the source starts its first layer after 2.0 and
        // its second after 2.5. The source and its neighbours both start at 0 and 0.5.
        if (state == 2)
        {
            // Reveals ripple outward from the source.
            delay1 = static_cast<float>(std::max(distance - 1, 0)) * step;
            delay2 = delay1 + step * 0.5f;
        }
        else
        {
            // Hides ripple inward.
            const int64_t t = std::max<int64_t>(static_cast<int64_t>(radius) - distance - 1, 0);
            // For radius 4 and a plot at distance 1, t is 2, giving delays of 2.5 and 2.0; at
            // distance 3 it is 0, giving 0.5 and 0. The outer plots go first, and the second layer
            // leads.
            delay1 = static_cast<float>(t) * step + step * 0.5f;
            delay2 = static_cast<float>(t) * step;
        }
    }
    // Started even if the new state equals the old one, which begins the fade again.
    StartFade(map.GetFade(0, x, y), 1, old, duration1, delay1);
    // The second layer only fades in from hidden.
    StartFade(map.GetFade(1, x, y), old == 0 ? 1 : 0, old, duration2, delay2);
    // Replaces the state bits and keeps the others. The state takes effect now, and just its look
    // follows the delays.
    plot = static_cast<uint8_t>((plot & ~PlotVisibilityMap::kStateMask) | state);
}

void GameViewState::OnLocalPlayerChanged(const void* payload)
{
    (void)payload;
    // Hides the whole map at once and without fades, because the states belong to the previous
    // player. The new player's plots come back through his visibility events.
    PlotVisibilityMap::Get().SetAll(0);
}
} // namespace App

#pragma once
// A game with only players and a map, for tests and benchmarks of code that walks them: the
// objects count no references, and every other query of the game answers "none".
#include "GameCore/GameContext.h"

namespace GameCoreStubs
{
template <typename Interface> class Uncounted : public Interface
{
public:
    void* Query(const GameCore::InterfaceId&) override { return nullptr; }
    void Release() override {}
};

// A map without plots, for games whose tests look only at players.
class EmptyMap : public Uncounted<GameCore::IMap>
{
public:
    GameCore::IObject* GetPlotByIndex(int32_t) override { return nullptr; }
    GameCore::IObject* GetPlot(int32_t, int32_t) override { return nullptr; }
    GameCore::IObject* GetAdjacentPlot(int32_t, int32_t, int32_t) override { return nullptr; }
    int32_t GetPlotDistance(GameCore::PlotCoordinates, GameCore::PlotCoordinates) override { return 0; }
    GameCore::IOpaque* GetPathInterface() override { return nullptr; }
    GameCore::IOpaque* GetAuxiliaryInterface() override { return nullptr; }
    void GetMapRecord(GameCore::MapRecord* record) override { *record = GameCore::MapRecord{}; }
};

class MapOnlyGame : public Uncounted<GameCore::GameContext>
{
public:
    // The players and the map may be members of the derived game: they are only kept here.
    MapOnlyGame(GameCore::IPlayers& players, GameCore::IMap& map, int32_t localPlayer)
        : m_Players(players), m_Map(map), m_LocalPlayer(localPlayer)
    {
    }
    bool HasScriptInterface() override { return false; }
    void EndGame() override {}
    void SetHostServices(GameCore::IHostServices*) override {}
    GameCore::IScriptBridge* GetScriptBridge() override { return nullptr; }
    int32_t GetPlayerCount() override { return 1; }
    int32_t GetLocalPlayerId() override { return m_LocalPlayer; }
    int32_t GetLocalObserverId() override { return -1; }
    GameCore::IGameObject* GetGameObject() override { return nullptr; }
    GameCore::ITurnState* GetTurnState() override { return nullptr; }
    GameCore::IPlayers* GetPlayers() override { return &m_Players; }
    GameCore::IMap* GetMap() override { return &m_Map; }
    GameCore::IPlayer* GetPlayer(int32_t id) override { return m_Players.GetPlayer(id); }
    GameCore::IVisibility* GetVisibility() override { return nullptr; }
    GameCore::IPlayerRecordTable* GetPlayerRecords() override { return nullptr; }
    GameCore::ITypeNames* GetTypeNames() override { return nullptr; }
    void RestoreVisualState() override {}
    void UpdateVisibilityCache(GameCore::ComponentRef, int32_t) override {}
    bool Connect(bool) override { return true; }
    bool IsWorldBuilder() override { return false; }
    bool IsTunerReady() override { return false; }
    void SendMessage(uint32_t, int32_t, Data::TypedVariantMap*) override {}
    void SendMessageNoData(uint32_t, int32_t) override {}
    void RunUpdateStep() override {}
    bool IsGameRunning() override { return true; }
    void SetGameplayDatabase(Database::IDatabaseConnection1*) override {}
    bool CheckGameplayDatabase(Database::IDatabaseConnection1*) override { return true; }

private:
    GameCore::IPlayers& m_Players;
    GameCore::IMap& m_Map;
    int32_t m_LocalPlayer;
};
} // namespace GameCoreStubs

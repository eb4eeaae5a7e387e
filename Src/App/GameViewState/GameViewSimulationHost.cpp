/*
 * Answers the simulation's questions from the user's settings, the game view and the gameplay
 * library. One static host object serves the whole run; installing gives it a view and hands it to
 * the simulation, and removing takes both back. Questions asked without a user configuration, a
 * view or a library get false or 0.
 */
#include "App/GameViewState/GameViewSimulationHost.h"

#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/UserConfiguration.h"
#include "App/GameCoreSupport/Context/GameCore_Context.h"
#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/Context/GameViewServices.h"
#include "App/GameCoreSupport/Host/MessageBridge/GameQueries.h"
#include "App/GameCoreSupport/Host/Utility_TypedVariantMapReference.h"
#include "App/Simulation/SimulationHost.h"
#include "GameCore/GameContext.h"

namespace App
{
namespace
{
class GameViewSimulationHost final : public AppSimulation::SimulationHost
{
public:
    // Borrowed: the host outlives the views, so the pointer has to be cleared before its view is
    // destroyed.
    const GameViewServices* m_pView = nullptr;

    int32_t GetMaxPlayers() const override { return ConfigKey::kPlayerSlots; }
    int32_t GetLocalPlayerId() const override { return GameCore::GetLocalObserverID(); }
    bool IsQuickMovement() const override
    {
        const UserConfiguration* user = UserConfiguration::Get();
        return user && user->IsQuickMovement();
    }
    bool IsQuickCombat() const override
    {
        const UserConfiguration* user = UserConfiguration::Get();
        return user && user->IsQuickCombat();
    }
    // Needs both a bound view and a running game, so it is false between set-up and the start of a
    // game.
    bool HasGameView() const override { return m_pView && m_pView->IsGameRunning(); }
    bool IsWorldView3D() const override
    {
        return m_pView && m_pView->GetRenderViewSelection() == GameViewServices::kWorldView;
    }
    const Data::TypedVariantMap* FindCombatResult(uint32_t id) const override { return TypedVariantMapStore::Find(id); }
    uint32_t GetEraHash(int32_t era) const override { return TypeHash(GameCore::kGameplayEras, era); }
    uint32_t GetWMDHash(int32_t wmd) const override { return TypeHash(GameCore::kGameplayWeapons, wmd); }
    uint32_t GetGameplayTypeHash(int32_t kind, int32_t index) const override { return TypeHash(kind, index); }

private:
    // The library's hash of the type's name; 0 without a library or for an index it lacks.
    static uint32_t TypeHash(int32_t kind, int32_t index)
    {
        // The context comes with a reference to give back. The catalogue is held by its own
        // reference, so the context can go before the catalogue is used.
        GameCore::GameContext* context = GameCore::GetGameContext();
        if (!context)
            return 0;
        GameCore::GameRef types = GameCore::GameRef::Interface(context->GetGameplayTypes());
        context->Release();
        if (!types)
            return 0;
        auto* catalog = types.As<GameCore::GameplayTypeCatalog>();
        // The count is per kind, so an index valid for one kind may be refused for another.
        if (index < 0 || index >= catalog->GetTypeCount(kind))
            return 0;
        return catalog->GetTypeHash(kind, index);
    }
};

GameViewSimulationHost& Host()
{
    // Made on first use; install and remove reach the same object.
    static GameViewSimulationHost host;
    return host;
}
} // namespace

void InstallGameViewSimulationHost(const GameViewServices* view)
{
    // The view is set before the simulation receives the host, so its first question already finds
    // one.
    Host().m_pView = view;
    AppSimulation::SetSimulationHost(&Host());
}

void RemoveGameViewSimulationHost()
{
    // The reverse order of installing: the simulation lets go of the host before the host loses
    // its view.
    AppSimulation::SetSimulationHost(nullptr);
    Host().m_pView = nullptr;
}
} // namespace App

#include "App/GameViewState/GameViewSimulationHost.h"

#include "App/GameCoreSupport/GameCore_Interfaces.h"
#include "App/GameCoreSupport/UI/GameViewServices.h"
#include "App/GameCoreSupport/UserConfiguration.h"
#include "App/GameCoreSupport/Utility_TypedVariantMapReference.h"
#include "App/Simulation/SimulationHost.h"

namespace App
{
namespace
{
class GameViewSimulationHost final : public AppSimulation::SimulationHost
{
public:
    const GameViewServices* m_pView = nullptr;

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
    bool HasGameView() const override { return m_pView && m_pView->IsGameRunning(); }
    bool IsWorldView3D() const override
    {
        return m_pView && m_pView->GetRenderViewSelection() == GameViewServices::kWorldView;
    }
    const Data::TypedVariantMap* FindCombatResult(uint32_t id) const override
    {
        return TypedVariantMapStore::Find(id);
    }
};

GameViewSimulationHost g_Host;
} // namespace

void InstallGameViewSimulationHost(const GameViewServices* view)
{
    g_Host.m_pView = view;
    AppSimulation::SetSimulationHost(&g_Host);
}

void RemoveGameViewSimulationHost()
{
    AppSimulation::SetSimulationHost(nullptr);
    g_Host.m_pView = nullptr;
}
} // namespace App

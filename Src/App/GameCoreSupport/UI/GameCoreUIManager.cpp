/*
 * Owns the single manager instance and takes it through the start and end of a game view.
 * SetInstance swaps the atomic pointer and keeps the host's record aimed at the living manager's
 * flags and parameters, which is how the static flag calls reach them. BeginGameView subscribes
 * the listeners and resets selections, cycle lists and timer for the local player; EndGameView
 * undoes this and gives back the held event records. The destructor repeats the unsubscribing and
 * releasing, so a manager replaced in the middle of a view leaves neither behind.
 */
#include "App/GameCoreSupport/UI/GameCoreUIManager.h"

#include "App/GameCoreSupport/Configuration/UserConfiguration.h"
#include "App/GameCoreSupport/Context/ApplicationServices.h"
#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/Context/GameViewServices.h"
#include "App/GameCoreSupport/Host/GameCoreUIRecord.h"
#include "App/GameCoreSupport/Host/Lua/LuaTypedDataVariant.h"
#include "AppHost/Config.h"
#include "LuaSystem/Exposure/LiveObjects.h"

namespace App
{
namespace
{
constinit std::atomic<GameCoreUIManager*> s_pInstance{nullptr};
} // namespace

GameCoreUIManager::GameCoreUIManager()
{
    m_MapZoomCurve = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
    m_UnitCycle.SetOwner(0);
    // The query captures this and reads the selection at each call, so the cycle list sees the
    // current head without being told of changes.
    m_UnitCycle.SetHeadSelectedQuery(
        [this] { return m_SelectedUnits.empty() ? UnitCycleList::kNoUnit : m_SelectedUnits.front(); });
    // Scripts reach the game parameters only while the manager lives.
    LuaSystem::LiveObjects::Register(&m_GameParameters, LuaSupport::kTypedDataVariantParametersType);
}

GameCoreUIManager::~GameCoreUIManager()
{
    LuaSystem::LiveObjects::Unregister(&m_GameParameters, LuaSupport::kTypedDataVariantParametersType);
    Unsubscribe();
    ReleaseAllEvents();
}

void GameCoreUIManager::SetInstance(GameCoreUIManager* manager)
{
    // The pointer is emptied before the delete, so GetInstance answers null while the old manager
    // is being destroyed.
    GameCoreUIManager* old = s_pInstance.exchange(nullptr);
    // The host and the saves reach the instance's flags byte and game parameters through the
    // record: it never points at a manager that is gone.
    GameCore::GameCoreUIRecord::Set(nullptr, nullptr);
    delete old;
    s_pInstance.store(manager);
    if (manager)
        GameCore::GameCoreUIRecord::Set(&manager->m_Flags, &manager->m_GameParameters);
}

TZhqInt2 GameCoreUIManager::WorldToPlot(float x, float y)
{
    const ApplicationServices* app = ApplicationServices::Get();
    GameViewServices* view = app && app->IsGameViewCurrent() ? app->GetGameView() : nullptr;
    if (!view)
        return {-9999, -9999};
    return view->WorldToHex(ZhqVector3{x, y, 0.0f});
}

GameCoreUIManager* GameCoreUIManager::GetInstance()
{
    return s_pInstance.load(std::memory_order_acquire);
}

void GameCoreUIManager::Instantiate()
{
    // The old manager goes first, so two never coexist.
    SetInstance(nullptr);
    SetInstance(new GameCoreUIManager());
}

void GameCoreUIManager::SetInstanceFlags(uint8_t bits)
{
    GameCore::GameCoreUIRecord::SetFlags(bits);
}

void GameCoreUIManager::ClearInstanceFlags(uint8_t bits)
{
    GameCore::GameCoreUIRecord::ClearFlags(bits);
}

void GameCoreUIManager::BeginGameView()
{
    Subscribe();
    // Cleared directly, not through the Deselect methods, so no deselection events are posted.
    m_SelectedUnits.clear();
    m_SelectedCities.clear();
    m_SelectedDistricts.clear();
    m_UnitCycle.Clear();
    m_CityCycle.Clear();
    const int32_t local = GameCore::GetLocalPlayerID();
    m_UnitCycle.SetOwner(local);
    m_CityCycle.SetOwner(local);
    // The mask 0x3F spares bits 6 and 7: flags of 0xC5 become 0xC0.
    ClearFlags(kGameViewResetFlags);
    m_fCycleAdvanceTimer = 0.0f;
    m_fDefaultCycleAdvanceDelay = kDefaultCycleAdvanceDelay;
    m_uInterfaceMode = kSelectionInterfaceMode;
    const AppHost::Config* options = ::UserConfiguration::GetOptionsStore();
    // A missing options store, or a value of 0 or less, leaves the path off.
    m_bMovementPathOn = options && options->GetInt(AppHost::Config::SectionId("Gameplay"),
                                                   AppHost::Config::KeyId("MovementPathOn")) > 0;
    if (!m_Lenses.IsEnabled())
        m_Lenses.Enable();
}

void GameCoreUIManager::EndGameView()
{
    // Listeners go first, so no handler changes the selections or cycles while they are being
    // emptied.
    Unsubscribe();
    m_Lenses.Disable();
    m_SelectedUnits.clear();
    m_SelectedCities.clear();
    m_SelectedDistricts.clear();
    m_UnitCycle.Clear();
    m_CityCycle.Clear();
    m_GameParameters.Clear();
    ReleaseAllEvents();
}

void GameCoreUIManager::EnableLenses()
{
    m_Lenses.Enable();
}
} // namespace App

/*
 * Connects the GameTelemetry interface to the handlers of this namespace. InstallGameTelemetry
 * registers one shared object whose overrides pass the payload on unchanged: whole-game events to
 * the session functions, single events to SendGameEvent with their kind, option changes to
 * SendOptionChanged. The object keeps no data itself.
 */
#include "App/Online/Game/GameTelemetryFiller.h"

#include "App/Online/Game/GameEventTelemetry.h"
#include "App/Online/Game/GameSessionTelemetry.h"
#include "App/Online/GameTelemetry.h"

namespace OnlineGame
{
namespace
{
class GameTelemetryFiller final : public GameTelemetry
{
public:
    // The namespace qualifier is essential in these overrides: without it the name would find the
    // member itself and recurse endlessly.
    void OnPostLoadBegin(const void* p) override { OnlineGame::OnPostLoadBegin(p); }
    void OnSaveComplete(const void* p) override { OnlineGame::OnSaveComplete(p); }
    void OnPlayerVictory(const void* p) override { OnlineGame::OnPlayerVictory(p); }
    void OnPantheonFounded(const void* p) override { SendGameEvent(GameEvent::PantheonFounded, p); }
    void OnReligionFounded(const void* p) override { SendGameEvent(GameEvent::ReligionFounded, p); }
    // Every progress change is forwarded under this kind; completion is not tested here.
    void OnBuildingBuildProgressChanged(const void* p) override { SendGameEvent(GameEvent::BuildingComplete, p); }
    void OnGovernmentChanged(const void* p) override { SendGameEvent(GameEvent::GovernmentChanged, p); }
    void OnTechBoostTriggered(const void* p) override { SendGameEvent(GameEvent::TechBoost, p); }
    void OnCivicBoostTriggered(const void* p) override { SendGameEvent(GameEvent::CivicBoost, p); }
    void OnUnitEnterFormation(const void* p) override { SendGameEvent(GameEvent::UnitFormation, p); }
    void OnUnitPromoted(const void* p) override { SendGameEvent(GameEvent::UnitPromoted, p); }
    void OnTurnBegin(const void* p) override { OnlineGame::OnTurnBegin(p); }
    void OnUserConfirmedClose(const void* p) override { OnlineGame::OnUserConfirmedClose(p); }
    void OnExitToMainMenu(const void* p) override { OnlineGame::OnExitToMainMenu(p); }
    void OnOptionChanged(const void* p) override { SendOptionChanged(p); }
    void OnFirstTurnEnd(const void* p) override { OnlineGame::OnFirstTurnEnd(p); }
};

GameTelemetryFiller& Filler()
{
    // Built on first use and kept at one address, which the comparison in UninstallGameTelemetry
    // depends on.
    static GameTelemetryFiller filler;
    return filler;
}
} // namespace

void InstallGameTelemetry()
{
    GameTelemetry::Set(&Filler());
}

void UninstallGameTelemetry()
{
    // Clears the registration only if it is still this object, so another one set meanwhile stays.
    if (GameTelemetry::Get() == &Filler())
        GameTelemetry::Set(nullptr);
}
} // namespace OnlineGame

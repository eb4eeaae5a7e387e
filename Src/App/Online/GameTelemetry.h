#pragma once
// The face through which the game-event telemetry reaches code that reads the game (its
// configuration lives in a library above this one). Null until the game-telemetry work
// installs its filler; the client object's listeners forward to it and do nothing while it
// is null.
class GameTelemetry
{
public:
    virtual ~GameTelemetry() = default;
    virtual void OnPostLoadBegin(const void* payload) = 0;
    virtual void OnSaveComplete(const void* payload) = 0;
    virtual void OnPlayerVictory(const void* payload) = 0;
    virtual void OnPantheonFounded(const void* payload) = 0;
    virtual void OnReligionFounded(const void* payload) = 0;
    virtual void OnBuildingBuildProgressChanged(const void* payload) = 0;
    virtual void OnGovernmentChanged(const void* payload) = 0;
    virtual void OnTechBoostTriggered(const void* payload) = 0;
    virtual void OnCivicBoostTriggered(const void* payload) = 0;
    virtual void OnUnitEnterFormation(const void* payload) = 0;
    virtual void OnUnitPromoted(const void* payload) = 0;
    virtual void OnTurnBegin(const void* payload) = 0;
    virtual void OnUserConfirmedClose(const void* payload) = 0;
    virtual void OnExitToMainMenu(const void* payload) = 0;
    virtual void OnOptionChanged(const void* payload) = 0;
    virtual void OnFirstTurnEnd(const void* payload) = 0;

    static GameTelemetry* Get() { return s_pInstance; }
    static void Set(GameTelemetry* instance) { s_pInstance = instance; }

private:
    static inline GameTelemetry* s_pInstance = nullptr;
};

#pragma once
// The view state that turns a configured or saved game into a running one. It shows the
// "LoadScreen" UI and runs the load on a worker job ("LoadGameViewInitJob") with the Serial,
// NonSerial, LocalMachine and GameCore publish locks held: content and mods, a saved game
// when one was requested, the gameplay log levels, the new or loaded game in the gameplay
// library, the game's art, the game view's UI roots and world view. A per-frame post-load
// phase on the main thread follows; then LoadGameViewStateDone reports 1 (or 0 on failure or
// abort). Every phase is timed into "LoadGameViewState.log" and telemetry.
#include "App/ViewState.h"
#include "Platform/Jobs/Job.h"
#include "Platform/Time.h"

#include <atomic>
#include <cstdint>

namespace KilnUI
{
class ContextBase;
}

namespace App
{
class Vlq6App;

class LoadGameViewState final : public ViewState
{
public:
    // Load steps.
    enum Step : int32_t
    {
        kTunerFlag = 0,
        kChoosePath = 1,
        kContent = 2,
        kLogLevels = 3,
        kBeginReadSave = 4,
        kWaitReadSave = 5,
        kNewGame = 6,
        kLoadSavedGame = 7,
        kWaitForArt = 8,
        kSetupWorldView = 9,
        kFinished = 10,
        kFailed = 11,
        kAbandoned = 12,
    };
    // Status.
    static constexpr int32_t kRunning = 0;
    static constexpr int32_t kStatusFailed = 1;
    static constexpr int32_t kAborted = 2;
    // Between attempts while mod downloads are pending.
    static constexpr uint32_t kDownloadWaitMs = 50;

    explicit LoadGameViewState(Vlq6App& app);
    ~LoadGameViewState() override;

    void Begin() override;
    void End() override;
    void PreAsyncSetup(const GameViewFrameInfo& frame) override { (void)frame; }
    void Tick(const GameViewFrameInfo& frame) override;
    // From step 3 on the application counts the load as in game.
    bool HasGameStarted() const { return m_bGameStarted.load(); }

    void StartLoadJob();
    void LoadUI();
    void UnloadUI();
    // The job body (a worker thread).
    void LoadGameViewInitJob(int32_t workerIndex);
    // Performs the current step.
    void StartGame(int32_t workerIndex);
    void FinishGameStart();

    void OnAppInitComplete(const void* payload);
    void OnPostLoadBegin(const void* payload);
    void OnExitToMainMenu(const void* payload);

    int32_t GetStep() const { return m_iStep.load(); }
    int32_t GetStatus() const { return m_iStatus.load(); }
    bool IsPostLoadRunning() const { return m_bPostLoadRunning; }
    KilnUI::ContextBase* GetLoadScreen() const { return m_pLoadScreen; }

    // Tests: steps taken by the job, in order (at most kStepTraceCapacity), and the sleep
    // between download attempts replaced by a counter.
    static constexpr int32_t kStepTraceCapacity = 64;
    int32_t CopyStepTrace(int32_t* steps, int32_t capacity) const;
    using SleepFunction = void (*)(uint32_t milliseconds);
    static void SetSleepForTests(SleepFunction sleep);
    // Tests: waits for the job to finish.
    void WaitForJob();

private:
    class InitJob final : public Platform::Job
    {
    public:
        explicit InitJob(LoadGameViewState& state) : m_rState(state) {}
        void Execute(int32_t workerIndex) override { m_rState.LoadGameViewInitJob(workerIndex); }

    private:
        LoadGameViewState& m_rState;
    };

    void Fail();
    void StepContent();
    void StepLogLevels();
    void StepNewGame();
    void StepWaitReadSave();
    void FailLoad(const char* what, int result);
    void StepLoadSavedGame();
    void StepWaitForArt();
    void StepSetupWorldView(int32_t workerIndex);
    void ReportDone(int32_t result);
    void SendTiming(const char* name, double seconds);

    Vlq6App& m_App;
    KilnUI::ContextBase* m_pLoadScreen = nullptr;
    // Written by the job and by main-thread listeners, read by Tick.
    std::atomic<int32_t> m_iStep{kTunerFlag};
    std::atomic<int32_t> m_iStatus{kRunning};
    InitJob m_Job;
    Platform::JobSet m_JobSet;
    bool m_bBegun = false;
    std::atomic<bool> m_bGameStarted{false};
    bool m_bPostLoadRunning = false;
    bool m_bInitComplete = false;
    bool m_bExitListener = false;
    bool m_bWaitLogged = false;
    Platform::Timer m_PostLoadTimer;
    int32_t m_aStepTrace[kStepTraceCapacity] = {};
    std::atomic<int32_t> m_iStepTraceCount{0};
};
} // namespace App

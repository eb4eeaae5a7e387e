// Vlq6App: the per-frame update, event publishing, the queue locks, the three per-frame
// jobs, the no-render statistics and screenshots.
#include "App/Vlq6App.h"

#include "App/AppJobs.h"
#include "App/AppUI.h"
#include "App/Automation/Automation.h"
#include "App/GameCoreSupport/Context/GameCore_Context.h"
#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "App/GameCoreSupport/Host/GameCoreSupport.h"
#include "App/GameCoreSupport/Saves/GameCore_Serializer.h"
#include "App/GameCoreSupport/UI/AudioGameQueriesLocal.h"
#include "App/GameViewState/GameViewState.h"
#include "App/LoadGameViewState/LoadGameViewState.h"
#include "App/MainMenuState.h"
#include "App/Network/NetworkManager.h"
#include "App/Online/OmbrelLiveClient.h"
#include "App/Scripting/AppLuaScriptSystem.h"
#include "App/Scripting/Store/SteamControllerInput.h"
#include "App/Scripting/Store/SteamStats.h"
#include "App/StartupState.h"
#include "AppHost/WritableFolder.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "GameCore/GameContext.h"
#include "LuaSystem/LuaLock.h"
#include "Network/SocketRegistry.h"
#include "Platform/Directories.h"
#include "Platform/FileOps.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/Log.h"
#include "Platform/MemoryBuffer.h"
#include "Platform/ProfileScope.h"
#include "Platform/StandInTrace.h"
#include "Platform/TempHeap.h"
#include "Platform/Utf.h"
#include "Platform/WholeFile.h"
#include "Store/Steam.h"

#include <sched.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace App
{
namespace
{
bool GameCoreIdle()
{
    return !GameCoreController::Get()->IsGameCoreBusy();
}

// The game context reports a running game.
bool IsGameRunning()
{
    // The context comes with a reference, so the answer is read first and the reference then given
    // back. No context means no running game.
    GameCore::GameContext* context = GameCore::GetGameContext();
    if (!context)
        return false;
    const bool running = context->IsGameRunning();
    context->Release();
    return running;
}

// A screenshot name from outside (scripts, mods, the console) is only ever a plain file
// name: no folders, no drive, nothing hidden, no control characters.
bool IsPlainFileName(const char16_t* name)
{
    // "shot1" passes; ".shot", "a/b", "C:x" and "a..b" are refused, as are null and empty names.
    if (!name || !*name || name[0] == u'.')
        return false;
    for (const char16_t* p = name; *p; ++p)
    {
        if (*p < 0x20 || *p == 0x7F || *p == u'/' || *p == u'\\' || *p == u':')
            return false;
        // Reading p[1] stays inside the string, because after the last character it is the
        // terminator.
        if (p[0] == u'.' && p[1] == u'.')
            return false;
    }
    return true;
}
} // namespace

void Vlq6App::Update(const AppHost::TickInfo& tick)
{
    {
        PLATFORM_PROFILE_SCOPE("Vlq6App_SteamAPI_RunCallbacks", 0.02);
        SteamAPI_RunCallbacks();
    }
    if (m_pControllerInput)
        m_pControllerInput->Update();
    // Keeps swallowing the keyboard for a number of updates: from 3, the third update reaches 0
    // and turns it off. The first test stops the counter at 0, so the flag is cleared once per
    // countdown.
    if (m_iOverlayCountdown > 0 && --m_iOverlayCountdown == 0)
        m_bSwallowKeyboard = false;
    {
        PLATFORM_PROFILE_SCOPE("Vlq6App_AudioUpdateWait", 0.05);
        // The audio job added by the last frame must finish before UpdateFrame writes new times
        // into the same job object and adds it again.
        if (m_pJobs->audioSpawned)
        {
            Platform::JobManager::Wait(&m_pJobs->audioSet);
            m_pJobs->audioSpawned = false;
        }
    }

    // The second time carries both factors. A tick of 0.02 seconds with factors [1] = 0.5 and [0]
    // = 2 gives 0.01 scaled and 0.02 doubly scaled.
    const float scaled = static_cast<float>(tick.seconds) * m_fTimeScale[1];
    const float doublyScaled = scaled * m_fTimeScale[0];
    g_EventSystemSequencer.m_Extra.m_uCurrentTick = tick.tickNumber;

    // The end-user agreement given on the command line is accepted again each update while
    // the startup state waits for it.
    if (m_bAcceptEULA && m_pCurrentState && m_pCurrentState == m_pStartupState)
        Events::Queue<LocalMachineEvent::UserAcceptsEULA>();

    // While the local-machine lock is taken, no AppUpdate event is queued for this update. Queue
    // can also return nothing, hence the test on its result.
    if (!Events::IsPublishLockTaken(g_EventSystemLocalMachine.m_uPublishLock))
    {
        if (auto update = Events::Queue<LocalMachineEvent::AppUpdate>())
        {
            update->m_uTick = tick.tickNumber;
            // The frame number goes up only after the frame is done, so the event carries the
            // number of the frame about to be made.
            update->m_uFrame = m_uFrameNumber;
            update->m_fFrameTime = scaled;
        }
    }
    PublishEvents();
    {
        PLATFORM_PROFILE_SCOPE("AppAutomationManager_Update", 0.02);
        Automation::OnAppUpdateComplete(scaled);
    }
    UpdateFrame(scaled, doublyScaled);
    {
        PLATFORM_PROFILE_SCOPE("AppLuaScriptSystem_EndFrame", 0.02);
        if (AppLuaScriptSystem* scripts = AppLuaScriptSystem::Get())
            scripts->EndFrame();
    }
    // States are swapped after UpdateFrame, so one state gets both the setup and the tick of a
    // frame.
    HandleGameStateSwap();
    UIDebugOverlays(scaled);
    ++m_uFrameNumber;
    if (AppOmbrelLiveClient* client = OmbrelLiveClient::Get())
    {
        PLATFORM_PROFILE_SCOPE("Vlq6App_OmbrelLiveUpdate", 0.005);
        client->Update();
    }
    UIWatcherUpdate();
    // Tested at the end so that a quit set during this update, such as the one for a failed
    // present, is acted on at once.
    if (m_uFlags.load() & kFlagQuit)
        AppHost::RequestQuit(m_iExitCode.load());
}

void Vlq6App::PublishEvents()
{
    PLATFORM_PROFILE_SCOPE("Vlq6App_PublishEvents", 0.1);
    {
        // The publish picks plain, record or verify mode from the attached recorder's flags.
        PLATFORM_PROFILE_SCOPE("Vlq6App_SequencerEvents", 0.05);
        Platform::StandInTrace::Record("Vlq6App", "Publish Sequencer");
        EventSystem_Sequence::Publish();
    }
    // Game events go out only once start-up is complete and the game core is idle. The completion
    // event is raised only after such a publish, and ahead of the non-serial, serial and
    // local-machine queues.
    if ((m_uFlags.load() & kFlagInitComplete) && GameCoreIdle())
    {
        PLATFORM_PROFILE_SCOPE("Vlq6App_PublishGameCoreEvents", 0.03);
        Platform::StandInTrace::Record("Vlq6App", "Publish GameCore");
        EventSystem_GameCore::Publish();
        Platform::StandInTrace::Record("Vlq6App", "Raise GameCoreEventPublishComplete");
        Events::Raise<SerialEvent::GameCoreEventPublishComplete>();
    }
    {
        PLATFORM_PROFILE_SCOPE("Vlq6App_PublishNonSerial", 0.05);
        Platform::StandInTrace::Record("Vlq6App", "Publish NonSerial");
        EventSystem_NonSerial::Publish();
    }
    {
        PLATFORM_PROFILE_SCOPE("Vlq6App_PublishSerialEvents", 0.05);
        Platform::StandInTrace::Record("Vlq6App", "Publish Serial");
        EventSystem_Serial::Publish();
    }
    {
        PLATFORM_PROFILE_SCOPE("Vlq6App_PublishLocalMachine", 0.05);
        Platform::StandInTrace::Record("Vlq6App", "Publish LocalMachine");
        EventSystem_LocalMachine::Publish();
    }
}

void Vlq6App::LockEventQueues()
{
    // All four locks are held on return, and UnlockEventQueues must follow. They are taken in this
    // fixed order, keeping those already held while waiting for the next; another place that takes
    // several must use the same order or the two could block each other.
    uint32_t* words[4] = {&g_EventSystemSerial.m_uPublishLock, &g_EventSystemNonSerial.m_uPublishLock,
                          &g_EventSystemLocalMachine.m_uPublishLock, &g_EventSystemGameCore.m_uPublishLock};
    size_t taken = 0;
    while (taken < 4)
    {
        const size_t before = taken;
        while (taken < 4 && Events::TryTakePublishLock(*words[taken]))
            ++taken;
        // Yields only after a pass that gained nothing. If two locks are free and the third is
        // held, the first pass takes two and the next one yields.
        if (taken == before)
            sched_yield();
    }
}

void Vlq6App::UnlockEventQueues()
{
    // Released in the reverse of the order in which LockEventQueues took them; the caller must
    // hold all four.
    Events::ReleasePublishLock(g_EventSystemGameCore.m_uPublishLock);
    Events::ReleasePublishLock(g_EventSystemLocalMachine.m_uPublishLock);
    Events::ReleasePublishLock(g_EventSystemNonSerial.m_uPublishLock);
    Events::ReleasePublishLock(g_EventSystemSerial.m_uPublishLock);
}

void Vlq6App::UpdateNoRenderStatistics(float scaledTime)
{
    // Updates made while rendering is off are added up here. The first update with rendering back
    // on writes the totals and clears them.
    if (!m_bRendering.load())
    {
        m_fNoRenderCount += 1.0f;
        if (scaledTime < m_fNoRenderMin)
            m_fNoRenderMin = scaledTime;
        if (scaledTime > m_fNoRenderMax)
            m_fNoRenderMax = scaledTime;
        m_fNoRenderTime += scaledTime;
        return;
    }
    // The usual case while rendering: nothing was gathered, so there is nothing to write or reset.
    if (m_fNoRenderCount <= 0.0f && m_fNoRenderTime <= 0.0f)
        return;
    // A gap of 0.01 scaled seconds or less is not worth a file, but its totals are still cleared
    // below.
    if (m_fNoRenderTime > 0.01f)
    {
        Platform::TempHeapAllocator allocator;
        Platform::MemoryBuffer text(&allocator, 2048);
        if (text.Data())
        {
            // For example, 100 updates over 2 seconds average 0.02. The count test prevents a
            // division by zero.
            const float average = m_fNoRenderCount > 0.0f ? m_fNoRenderTime / m_fNoRenderCount : 0.0f;
            const int n = std::snprintf(reinterpret_cast<char*>(text.Data()), 2048, "%s%f\n%s%f\n%s%f\n%s%f\n%s%f\n",
                                        "NumUpdates = ", m_fNoRenderCount, "MinFrameTime = ", m_fNoRenderMin,
                                        "MaxFrameTime = ", m_fNoRenderMax, "AccumulatedTime = ", m_fNoRenderTime,
                                        "AvgTime = ", average);
            if (n > 0)
            {
                // snprintf returns the length the full text needs, even when it was cut. The size
                // is therefore held to 2047, the most characters that fit beside the terminator.
                text.SetSize(static_cast<uint64_t>(n < 2048 ? n : 2047));
                Platform::WriteCompleteFile("NoRenderFrame.log", text);
            }
        }
    }
    m_fNoRenderCount = 0.0f;
    m_fNoRenderTime = 0.0f;
    // Minimum and maximum start far outside any real frame time, so the first sample replaces
    // both.
    m_fNoRenderMin = 4000000.0f;
    m_fNoRenderMax = -4000000.0f;
}

void Vlq6App::UpdateFrame(float scaledTime, float doublyScaledTime)
{
    PLATFORM_PROFILE_SCOPE("Vlq6App_UpdateFrame", 0.1);
    ApplyPendingUIResolution();
    UpdateNoRenderStatistics(scaledTime);
    // Read once, so the whole frame agrees: the targets are prepared here, the UI may be left out,
    // and the picture is taken after the present.
    const bool screenshot = m_Screenshot.requested;
    if (screenshot)
        PrepareScreenshotTargets();

    GameViewFrameInfo frame{};
    frame.frameTime = scaledTime;
    frame.scaledFrameTime = doublyScaledTime;
    frame.rendering = m_bRendering.load();
    frame.targets = m_Targets;
    // The cast avoids integer division: 1920 by 1080 gives about 1.78, not 1. A height of 0 gives
    // 1.0.
    frame.aspectRatio = m_Targets.height > 0 ? static_cast<float>(m_Targets.width) / m_Targets.height : 1.0f;

    MovieTick();
    // Setup runs before the audio job is added, while Tick runs after it and so may overlap with
    // the job. Work that must not overlap belongs in the setup.
    if (m_pCurrentState)
        GetCurrentState()->PreAsyncSetup(frame);

    // The job reads the camera as it stands now: this frame's tick moves it meanwhile.
    AudioGameQueriesLocal::CaptureCamera();
    // The times are filled in before AddJob, because a worker may start the job at once. Update
    // has already waited for the last run, so no worker is still reading them.
    m_pJobs->audioJob.frameTime = scaledTime;
    m_pJobs->audioJob.scaledFrameTime = doublyScaledTime;
    m_pJobs->audioJob.m_descriptor.name = "AudioUpdateJob";
    Platform::JobManager::AddJob(&m_pJobs->audioJob, &m_pJobs->audioSet, m_pJobs->audioJob.m_descriptor);
    m_pJobs->audioSpawned = true;

    // Hiding the UI skips both its update and its post-render step for this one frame; the current
    // state still ticks.
    const bool hideUI = screenshot && m_Screenshot.hideUI;
    if (!hideUI)
        UIUpdateJob(scaledTime, frame.rendering, frame.targets);
    if (m_pCurrentState)
        GetCurrentState()->Tick(frame);
    if (frame.rendering && !hideUI)
        UIPostRender();
    SceneSupportFrameStep();
    // A one-shot request: the flag is cleared after the action, so it runs once per request. The
    // renderer debug flag below works the same way.
    if (m_bDumpCommandSets)
    {
        DumpCommandSets();
        m_bDumpCommandSets = false;
    }
    if (m_bRendererDebug)
    {
        RunRendererDebugAction();
        m_bRendererDebug = false;
    }
    {
        PLATFORM_PROFILE_SCOPE("Vlq6App_Graphics_Render", 0.1);
        RenderFrame();
    }
    Network::WakeThread();
    if ((m_uFlags.load() & kFlagInitComplete) && GameCoreIdle())
    {
        {
            PLATFORM_PROFILE_SCOPE("Vlq6App_UpdateNetwork", 0.1);
            if (NetworkManager* manager = NetworkManager::Get())
                manager->Update(scaledTime);
        }
        // A new update waits until the last one's events were published (its QueueFlushed
        // came through): the game view's tick releases the hold earlier in this frame, and
        // taking it again at once would keep every game event from ever being published.
        if (m_pCurrentState && m_pCurrentState == m_pGameViewState && IsGameRunning() &&
            !GameCore::IsSaveOrLoadInProgress() && GameCoreController::Get()->IsQueueFlushComplete())
        {
            PLATFORM_PROFILE_SCOPE("Vlq6App_GameCoreUpdate", 0.1);
            // The update's events stay back until the game view releases the hold.
            GameCoreController* controller = GameCoreController::Get();
            controller->HoldGameCoreEvents(true);
            controller->Update();
        }
    }
    // Comes after the controller's update, so if that left the game core busy, no collection is
    // scheduled this frame.
    ScheduleLuaGarbageCollect();
    {
        PLATFORM_PROFILE_SCOPE("Vlq6App_Graphics_Present", 0.2);
        // A failed present does not cut the frame short. It sets the quit flag, which Update reads
        // once the frame is finished.
        if (!PresentFrame())
        {
            m_uFlags |= kFlagDisplayFailed | kFlagQuit;
            SendPresentFailTelemetry();
        }
    }
    {
        PLATFORM_PROFILE_SCOPE("Vlq6App_Graphics_IncFrame", 0.03);
        AdvanceRendererFrame();
    }
    if (screenshot)
    {
        TakeScreenshot();
        // Cleared so that the next screenshot shows the UI unless it asks otherwise.
        m_Screenshot.hideUI = 0;
    }
    m_Screenshot.requested = false;
}

void Vlq6App::ScheduleLuaGarbageCollect()
{
    // Collection is scheduled only in the main menu, load-game and game view states, and only
    // while the game core is idle.
    const bool state = m_pCurrentState && (m_pCurrentState == m_pMainMenuState || m_pCurrentState == m_pLoadGameState ||
                                           m_pCurrentState == m_pGameViewState);
    if (!state || GameCoreController::Get()->IsGameCoreBusy())
        return;
    // A job still running is left alone and this frame's collection is skipped, because the same
    // job object can't be added twice and waiting would hold up the frame. The first test avoids
    // waiting on a set that never had a job.
    if (m_pJobs->luaSpawned && !Platform::JobManager::TryWait(&m_pJobs->luaSet))
        return;
    m_pJobs->luaJob.m_descriptor.name = "LuaGarbageCollectJob";
    Platform::JobManager::AddJob(&m_pJobs->luaJob, &m_pJobs->luaSet, m_pJobs->luaJob.m_descriptor);
    m_pJobs->luaSpawned = true;
}

void LuaGarbageCollectJob::Execute(int32_t workerIndex)
{
    (void)workerIndex;
    AppLuaScriptSystem* scripts = AppLuaScriptSystem::Get();
    if (!scripts || !scripts->GetLuaState())
        return;
    static std::atomic<uint64_t> s_counter{0};
    // The time budget grows with the number of steps, at 0.005 for each.
    Platform::ProfileScope scope("LuaGarbageCollectJob_Execute", kSteps * 0.005, &s_counter);
    for (uint32_t i = 0; i < kSteps; ++i)
    {
        attempts.fetch_add(1, std::memory_order_relaxed);
        // A busy lock costs the step; it is not retried. The job thus never waits for Lua, and
        // attempts minus completed tells how many steps were lost.
        if (!LuaSystem::TryLock())
            continue;
        {
            PLATFORM_PROFILE_SCOPE("LuaGarbageCollectJob_Collect", 0.005);
            scripts->CollectStep(kStepSize);
        }
        completed.fetch_add(1, std::memory_order_relaxed);
        // Released after each step and not after the whole loop, so other threads can get at Lua
        // between steps.
        LuaSystem::Unlock();
    }
}

void AudioUpdateJob::Execute(int32_t workerIndex)
{
    (void)workerIndex;
    // The times are those UpdateFrame stored in the job before adding it. Without an application
    // object there is nothing to update.
    if (Vlq6App* app = Vlq6App::Get())
        app->RunAudioUpdate(frameTime, scaledFrameTime);
}

AppJobs::~AppJobs()
{
    Platform::JobManager::DestroyJobSet(&audioSet);
    Platform::JobManager::DestroyJobSet(&initSet);
    Platform::JobManager::DestroyJobSet(&luaSet);
}

std::string Vlq6App::ChooseScreenshotPath(const std::string& folder, const char16_t* requested)
{
    // The folder must end in "/", since names are simply joined to it. A name that was cut short
    // is refused like an unsuitable one, because it is no longer the name asked for. No check is
    // made for an existing file of a requested name.
    if (requested && *requested)
    {
        if (IsPlainFileName(requested) && !m_Screenshot.nameTruncated)
            return folder + Platform::Utf16ToUtf8(requested) + ".tga";
        Platform::LogLinePrintf(u"Startup.log", " Screenshot name refused; using a numbered name.\r\n");
    }
    // The longest name, "Vlq6Screen9999.tga", has 18 characters, so it fits with its terminator.
    char name[32];
    // The counter is kept between calls, so used numbers are not tested from the start again. It
    // does not move past the number returned: if that file gets written, the next call finds it
    // and steps on; if not, the number is used again. Past 9999 the result is an empty path.
    for (; m_uScreenshotCounter <= 9999; ++m_uScreenshotCounter)
    {
        std::snprintf(name, sizeof name, "Vlq6Screen%04u.tga", m_uScreenshotCounter);
        if (!Platform::FileExists((folder + name).c_str()))
            return folder + name;
    }
    return std::string();
}

void Vlq6App::TakeScreenshot()
{
    const std::string folder = GetProductFolder() + "/Screenshots";
    std::string reason;
    if (!AppHost::PrepareWritableFolder(folder, reason))
    {
        AppHost::ReportUnusablePath("screenshot folder", folder, reason, "no screenshot taken");
    }
    else
    {
        const std::string path = ChooseScreenshotPath(folder + "/", m_Screenshot.name);
        std::string tga;
        // An empty path means no number was free; the picture is then not encoded and no file is
        // written.
        if (!path.empty() && EncodeScreenshot(tga, m_Screenshot.colorKey != 0))
        {
            // The buffer is built on the string's own bytes, so tga must outlive it, which the
            // order of declaration ensures.
            Platform::MemoryBuffer buffer(tga.data(), tga.size());
            buffer.SetSize(tga.size());
            // Cleared so that an older error is not reported as the cause; if the write fails
            // without setting errno, EIO stands in.
            errno = 0;
            if (Platform::WriteCompleteFile(path.c_str(), buffer) != 0)
                AppHost::ReportUnusablePath("screenshot file", path, std::strerror(errno ? errno : EIO),
                                            "no screenshot taken");
        }
    }
    // Reached on failure as well as success, so the targets made by PrepareScreenshotTargets are
    // released whether or not a file was written.
    ReleaseScreenshotTargets();
    // The name is cleared so that a later request without one gets a numbered name and not this
    // one again.
    m_Screenshot.name[0] = u'\0';
    m_Screenshot.nameTruncated = false;
}
} // namespace App

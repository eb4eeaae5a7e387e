/*
 * Runs the start-up sequence as a small phase machine: logo movie (0), intro cinematic (1),
 * start-up screen (2), then the main menu. Advance is the only place that moves the phase on; it
 * is called from Begin under automation, from Tick when a skip delay runs out, and from the EULA
 * acceptance. Input and movie events mostly just set flags or a delay, which Tick turns into
 * closing the movie and advancing. Movie, audio, subtitles and screen are released as the phases
 * pass, and End and the destructor release what is left.
 */
#include "App/StartupState.h"

#include "App/Automation/Automation.h"
#include "App/FrontEndContexts.h"
#include "AppHost/AppHost.h"
#include "AppHost/HostEvent.h"
#include "App/Audio/AudioSoundbanks.h"
#include "Audio/LLAudio.h"
#include "Events/Events_Base.h"
#include "KilnUI/Context.h"
#include "KilnUI/Manager/UIManager.h"
#include "Movie/MovieEvents.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/Utf.h"

#include <string>

namespace App
{
namespace
{
// A negative index, as from a thread that is no job worker, is mapped to 0 so that it can be used
// as unsigned.
uint32_t WorkerIndex()
{
    const int32_t index = Platform::JobManager::GetWorkerIndex();
    return index < 0 ? 0 : static_cast<uint32_t>(index);
}

// Plain function for the movie's listener; object is the StartupState put into subtitleListener by
// Advance.
void SubtitleThunk(void* object, const char* text, MovieSubtitleTrack*, uint32_t)
{
    static_cast<StartupState*>(object)->OnSubtitle(text);
}
} // namespace

StartupState::StartupState(Vlq6App& app) : StartupState(FrontEndCallsOf(app))
{
}

StartupState::StartupState(FrontEndCalls calls) : m_Calls(std::move(calls))
{
}

StartupState::~StartupState()
{
    // Goes first so that no event reaches a half-destroyed object.
    Unsubscribe();
    if (m_pMovie)
        Movie_Close(m_pMovie);
    ReleaseAudio();
    UnloadSubtitles();
    UnloadRootContext(m_pStartupScreen);
    m_Blitter.Release();
}

void StartupState::Begin()
{
    m_iSkipDelay = 0;
    m_fAutomationWait = 0.0f;
    m_bAutomation = Automation::IsActive();
    if (m_bAutomation)
    {
        // Under automation this single call runs through phases 0 and 1 by recursion and ends in
        // phase 2 with the start-up screen loaded; no movie is opened and no sound bank loaded.
        Advance();
    }
    else
    {
        // A group loaded in part is unloaded at the end all the same.
        AudioSoundbanks::LoadTextTable(AudioSoundbanks::kGroupFMV);
        m_bBanksLoaded = true;
        m_iAudioObject = LLAudio::RegisterGameObject();
        MovieInfo info;
        m_pMovie = Movie_Open(info, kLogosMovie, nullptr, WorkerIndex());
        if (m_pMovie)
        {
            m_uMovieTexture = info.texture;
            m_bMoviePlaying = true;
            m_bSkipRequested = false;
        }
        else
        {
            m_bSkipRequested = true;
            m_bSkippable = false;
            // With no logo movie no clip-finished event will come, so a delay of 1 makes the next
            // Tick count down to 0 and advance in the same call.
            m_iSkipDelay = 1;
        }
    }
    m_Blitter.Init(1, WorkerIndex());
    Subscribe();
    AppHost::SetTickInterval(kTickIntervalMs);
}

void StartupState::End()
{
    Unsubscribe();
    m_Blitter.Release();
    UnloadStartupScreen();
    // Whatever the phases have not released yet goes now, so nothing stays for the run.
    if (m_pMovie)
    {
        Movie_Close(m_pMovie);
        m_pMovie = nullptr;
    }
    // Tick draws whenever this is not 0, so it must not outlive the movie it came from.
    m_uMovieTexture = 0;
    m_bMoviePlaying = false;
    ReleaseAudio();
    UnloadSubtitles();
}

// Each part is guarded by its own state and resets it, so repeated calls from Tick, End and the
// destructor do no harm.
void StartupState::ReleaseAudio()
{
    if (m_bBanksLoaded)
    {
        AudioSoundbanks::UnloadBankGroup(AudioSoundbanks::kGroupFMV);
        m_bBanksLoaded = false;
    }
    if (m_iAudioObject != LLAudio::kInvalidId)
    {
        LLAudio::UnregisterGameObject(m_iAudioObject);
        m_iAudioObject = LLAudio::kInvalidId;
    }
}

void StartupState::Subscribe()
{
    // Guards against double registration, which would deliver each event twice.
    if (m_bSubscribed)
        return;
    Events::Subscribe<MovieEvent::ClipFinished, &StartupState::OnClipFinished>(this);
    Events::Subscribe<LocalMachineEvent::UserAcceptsEULA, &StartupState::OnUserAcceptsEULA>(this);
    Events::Subscribe<LocalMachineEvent::UserRequestClose, &StartupState::OnUserRequestClose>(this);
    m_bSubscribed = true;
}

// The delegates are rebuilt from the same methods and object as in Subscribe; an event added there
// needs its counterpart here.
void StartupState::Unsubscribe()
{
    if (!m_bSubscribed)
        return;
    EventSystem_Movie::RemoveListener(MovieEvent::ClipFinished::kNumber,
                                      Events::ListenerDelegate::Bind<&StartupState::OnClipFinished>(this));
    EventSystem_LocalMachine::RemoveListener(LocalMachineEvent::UserAcceptsEULA::kNumber,
                                             Events::ListenerDelegate::Bind<&StartupState::OnUserAcceptsEULA>(this),
                                             &g_EventSystemLocalMachine);
    EventSystem_LocalMachine::RemoveListener(LocalMachineEvent::UserRequestClose::kNumber,
                                             Events::ListenerDelegate::Bind<&StartupState::OnUserRequestClose>(this),
                                             &g_EventSystemLocalMachine);
    m_bSubscribed = false;
}

void StartupState::Advance()
{
    switch (m_iPhase)
    {
    case 0:
    {
        // Set before anything else, so the recursive call below lands in case 1 and goes straight
        // on to the start-up screen.
        m_iPhase = 1;
        // The cinematic is left out under automation or when the option reads 0. If no appOption
        // call is supplied, it is played.
        if (m_bAutomation || (m_Calls.appOption && m_Calls.appOption("Video", "PlayIntroVideo") == 0))
        {
            Advance();
            return;
        }
        MovieOpenOptions options;
        KilnUI::KilnUI_UIManager* manager = KilnUI::KilnUI_UIManager::GetGlobal();
        if (manager && manager->SubtitlesNeeded())
        {
            const std::u16string language = Platform::Utf8ToUtf16(manager->GetDisplayLanguage());
            options.SetSubtitleLanguage(language);
            options.subtitleListener = {this, &SubtitleThunk};
        }
        MovieInfo info;
        m_pMovie = Movie_Open(info, kCinematicMovie, &options, WorkerIndex());
        if (m_pMovie)
        {
            m_uMovieTexture = info.texture;
            m_bMoviePlaying = true;
            m_bSkipRequested = false;
            m_bSkippable = true;
        }
        else
        {
            m_uMovieTexture = 0;
            // A failed open is treated as a skip: the next Tick takes the skip branch, waits out
            // the delay and moves to phase 2.
            m_bSkipRequested = true;
            m_bSkippable = false;
        }
        // Comes after the open, which was already given the listener; OnSubtitle ignores text
        // until the context exists.
        LoadSubtitles();
        if (m_iAudioObject != LLAudio::kInvalidId)
            LLAudio::PostEvent(m_iAudioObject, LLAudio::GetIDFromString("Play_Cinematic_Intro"));
        return;
    }
    case 1:
        m_iPhase = 2;
        m_fAutomationWait = 0.0f;
        UnloadSubtitles();
        LoadStartupScreen();
        RunScript();
        return;
    case 2:
    case 3:
        // The phase moves on before the call out. An acceptance in phase 2 leads to 3 and one in
        // phase 3 to 4, each asking for the main menu; from 4 on, Advance does nothing.
        ++m_iPhase;
        if (m_Calls.goToMainMenu)
            m_Calls.goToMainMenu();
        return;
    default:
        return;
    }
}

// Does one of three things per frame: counts down a running delay, starts a skip, or draws the
// movie. The automation timer below runs independently of them.
void StartupState::Tick(const GameViewFrameInfo& frame)
{
    if (m_iSkipDelay != 0)
    {
        // Nothing is drawn while the delay runs.
        if (--m_iSkipDelay == 0)
        {
            // In phase 1 the delay was started together with the stop event, so the bank and audio
            // object are released only kSkipDelayFrames ticks after that event was posted.
            if (m_iPhase == 1)
                ReleaseAudio();
            // Cleared before Advance, which sets it again if it opens the cinematic; the other
            // order would make the new movie unskippable.
            m_bMoviePlaying = false;
            Advance();
        }
    }
    else if (m_iPhase == 1 && m_bSkipRequested)
    {
        if (m_pMovie)
            Movie_Close(m_pMovie);
        if (m_iAudioObject != LLAudio::kInvalidId)
            LLAudio::PostEvent(m_iAudioObject, LLAudio::GetIDFromString("Stop_Cinematic_Intro"));
        // Both a user's skip and the natural end of the cinematic arrive here through
        // m_bSkipRequested, so the movie is closed in one place.
        m_iSkipDelay = kSkipDelayFrames;
        m_uMovieTexture = 0;
        m_pMovie = nullptr;
        m_bSkipRequested = false;
    }
    else if (m_uMovieTexture != 0)
    {
        m_Blitter.Blit(frame.targets.backBuffer, m_uMovieTexture, 0);
    }

    if (m_bAutomation && m_iPhase == 2)
    {
        // Adds up frame times in phase 2 and then queues the same event a user's acceptance
        // raises, so automation follows the ordinary route to the menu.
        m_fAutomationWait += frame.frameTime;
        if (m_fAutomationWait > kAutomationAcceptSeconds)
            Events::Queue<LocalMachineEvent::UserAcceptsEULA>();
    }
}

// Returns true only for the input that starts the skip. Clearing m_bSkippable lets further key
// presses pass through unhandled.
bool StartupState::HandleEvent(AppHost::HostEvent& event)
{
    if (!m_bMoviePlaying || !m_bSkippable)
        return false;
    bool skip = false;
    switch (event.type)
    {
    case AppHost::HostEventType::KeyDown:
    {
        const int32_t key = static_cast<const AppHost::HostEventKeyDown&>(event).keyCode;
        skip = key == AppHost::KEY_SPACE || key == AppHost::KEY_RETURN || key == AppHost::KEY_ESCAPE;
        break;
    }
    case AppHost::HostEventType::MouseButton:
    {
        const int32_t action = static_cast<const AppHost::HostEventMouseButton&>(event).action;
        skip = action == 1 || action == 2;
        break;
    }
    case AppHost::HostEventType::PointerDown:
        skip = true;
        break;
    default:
        break;
    }
    if (!skip)
        return false;
    m_bSkipRequested = true;
    m_bSkippable = false;
    return true;
}

void StartupState::OnClipFinished(const MovieEvent::ClipFinishedData* data)
{
    if (m_iPhase == 0)
    {
        // Whichever clip ended, the logos are over.
        if (m_pMovie)
            Movie_Close(m_pMovie);
        m_iSkipDelay = kSkipDelayFrames;
        m_uMovieTexture = 0;
        m_pMovie = nullptr;
        m_bMoviePlaying = false;
    }
    else if (m_iPhase == 1)
    {
        // Only the current cinematic counts. After a skip m_pMovie is null, so a late event for
        // the closed movie is ignored.
        if (m_pMovie && data && data->m_pMovie == m_pMovie)
        {
            m_bSkipRequested = true;
            m_bSkippable = false;
        }
    }
}

void StartupState::OnUserAcceptsEULA(const void* data)
{
    (void)data;
    Advance();
    if (m_Calls.saveAppOptions)
        m_Calls.saveAppOptions();
}

void StartupState::OnUserRequestClose(const void* data)
{
    (void)data;
    // No dialog during the start-up: the close is confirmed at once.
    Events::Queue<LocalMachineEvent::UserConfirmedClose>();
}

void StartupState::OnSubtitle(const char* text)
{
    if (!m_pSubtitleContext || !m_pSubtitleText)
        return;
    // Null text means that no subtitle is due, and hides the whole context.
    if (text)
    {
        m_pSubtitleContext->SetHide(false);
        m_pSubtitleText->SetText(text);
    }
    else
    {
        m_pSubtitleContext->SetHide(true);
    }
}

void StartupState::LoadStartupScreen()
{
    LoadRootContext(m_pStartupScreen, kStartupScreen);
}

void StartupState::UnloadStartupScreen()
{
    // Makes a second call harmless, since the pointer is cleared at the end.
    if (!m_pStartupScreen)
        return;
    if (KilnUI::KilnUI_UIManager* manager = KilnUI::KilnUI_UIManager::GetGlobal())
    {
        manager->PopAllInterrupts();
        manager->RemoveRootContext(m_pStartupScreen);
        manager->SetClearPrimaryTarget(false);
    }
    m_pStartupScreen->Shutdown();
    m_pStartupScreen->DestroyControl();
    m_pStartupScreen = nullptr;
}

void StartupState::LoadSubtitles()
{
    // Drops any earlier context first, so a repeated load leaves no second one behind.
    UnloadSubtitles();
    KilnUI::KilnUI_UIManager* manager = KilnUI::KilnUI_UIManager::GetGlobal();
    if (!manager)
        return;
    KilnUI::ContextBase* context = manager->CreateContextBlock();
    if (!context)
        return;
    context->SetBaseFileName(kSubtitleContext);
    context->Initialize();
    manager->AddRootContext(context);
    context->SetHide(true);
    m_pSubtitleContext = context;
    // Null if the control is absent or is no TextControl; the context then stays loaded but
    // hidden, as OnSubtitle returns early.
    m_pSubtitleText = dynamic_cast<KilnUI::TextControl*>(context->InternalLookUpControl("SubtitleText"));
    if (m_pSubtitleText && manager->GetDisplayLanguage().find("zh_") != std::string::npos)
        m_pSubtitleText->SetFontSize(kChineseSubtitleFontSize);
}

void StartupState::UnloadSubtitles()
{
    if (!m_pSubtitleContext)
        return;
    // The context is taken out of the manager before it is shut down and destroyed, so the manager
    // is not left with a dead root. Without a manager only that step is left out.
    if (KilnUI::KilnUI_UIManager* manager = KilnUI::KilnUI_UIManager::GetGlobal())
        manager->RemoveRootContext(m_pSubtitleContext);
    m_pSubtitleContext->Shutdown();
    m_pSubtitleContext->DestroyControl();
    m_pSubtitleContext = nullptr;
    // Looked up inside the context just destroyed, so it has to be cleared along with it.
    m_pSubtitleText = nullptr;
}
} // namespace App

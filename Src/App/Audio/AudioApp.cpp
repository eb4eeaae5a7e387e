/*
 * Forwards the application's phases to the sound-bank catalogue, the map miner, the music, the
 * notification queue, the turn sounds and the game sound triggers, in a fixed order. Startup
 * brings the objects up after the catalogue and Shutdown takes them down in reverse; a game view's
 * set-up and end mirror each other in the same way. The menu, game view, per-frame and reload
 * functions touch no audio until the catalogue is ready.
 */
#include "App/Audio/AudioApp.h"

#include "App/Audio/AudioMiner.h"
#include "App/Audio/AudioMusic.h"
#include "App/Audio/AudioOptions.h"
#include "App/Audio/AudioSaveSection.h"
#include "App/Audio/AudioSoundbanks.h"
#include "App/Audio/GameSoundTriggers.h"
#include "App/Audio/NotificationSoundQueue.h"
#include "App/Audio/SoundOptionsHost.h"
#include "App/Audio/TurnSound.h"
#include "Events/Events_Base.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "Platform/ProfileScope.h"
#include "Platform/StandInTrace.h"
#include "SoundEngine/SoundEngine.h"
#include "Window/Display.h"

namespace AudioApp
{
namespace
{
constexpr uint32_t kGroupMenu = 1;
constexpr uint32_t kGroupInGame = 2;

// Startup subscribes and Shutdown unsubscribes with a delegate built here, so both calls name the
// same target.
Events::ListenerDelegate ConsoleListener()
{
    return Events::ListenerDelegate(nullptr, &AudioOptions::OnConsoleCommand);
}
} // namespace

bool Startup()
{
    // Heard only in a window: headless runs stay silent (a journal or a WAV file at most).
    SoundEngine::UseAudioDevice(Window::GetDisplayKind() != Window::DisplayKind::Headless);
    const bool started = AudioSoundbanks::Start();
    // After a failed start no object is initialised and no listener attached, so the view and
    // frame functions rely on IsReady to stay away from them.
    if (started)
    {
        AudioMiner::Init();
        AudioMusic::Init();
        NotificationSoundQueue::Init();
        TurnSound::Init();
        Events::Subscribe<UIEvent::DebugConsoleInput>(ConsoleListener());
    }
    AudioOptions::MarkAudioSetUp();
    return started;
}

void Shutdown(App::SoundOptionsHost& app)
{
    // Traced: the application's shut-down order is checked through it.
    Platform::StandInTrace::Record("Audio", "Shutdown");
    Events::Unsubscribe<UIEvent::DebugConsoleInput>(ConsoleListener());
    Platform::StandInTrace::Record("Audio", "SaveSoundOptions");
    app.SaveSoundOptions();
    // The reverse of Startup's order. AudioMiner::Shutdown still hands its camera object back to
    // the catalogue, so Stop must come last.
    TurnSound::Shutdown();
    NotificationSoundQueue::Shutdown();
    AudioMusic::Shutdown();
    AudioMiner::Shutdown();
    AudioSoundbanks::Stop();
}

void OnMainMenuBegin()
{
    if (!AudioSoundbanks::IsReady())
        return;
    AudioMusic::PlayMenuMusic();
    AudioSoundbanks::LoadTextTable(kGroupMenu);
}

void OnMainMenuEnd()
{
    if (AudioSoundbanks::IsReady())
        AudioSoundbanks::UnloadBankGroup(kGroupMenu);
}

void OnGameViewSetup(bool strategicView)
{
    // Traced: the game view's set-up and shut-down orders are checked through it.
    Platform::StandInTrace::Record("Audio", "OnGameViewSetup");
    if (!AudioSoundbanks::IsReady())
        return;
    AudioSoundbanks::LoadTextTable(kGroupInGame);
    AudioMiner::OnGameStart();
    GameSoundTriggers::Init(strategicView);
    AudioMusic::BeginGame();
}

void OnGameViewShutdown()
{
    Platform::StandInTrace::Record("Audio", "OnGameViewShutdown");
    if (!AudioSoundbanks::IsReady())
        return;
    // The bank group goes last: AudioMiner::OnGameEnd still posts stop events for running
    // ambiences, and unloading first could take away the sounds those events act on.
    AudioMusic::EndGame();
    GameSoundTriggers::Stop();
    AudioMiner::OnGameEnd();
    AudioSoundbanks::UnloadBankGroup(kGroupInGame);
}

void OnLoadGameEnd()
{
    AudioMusic::OnLoadScreenClosed();
    AudioMiner::MarkDirty();
}

void Update(double)
{
    if (!AudioSoundbanks::IsReady())
        return;
    // One scope name for the four stages, each with its own line counter.
    {
        PLATFORM_PROFILE_SCOPE("AudioMiner_Update", 0.05);
        AudioMiner::Update();
    }
    {
        PLATFORM_PROFILE_SCOPE("AudioMiner_Update", 0.05);
        GameSoundTriggers::UpdateKeyboardLight();
    }
    {
        PLATFORM_PROFILE_SCOPE("AudioMiner_Update", 0.05);
        NotificationSoundQueue::Update();
    }
    {
        PLATFORM_PROFILE_SCOPE("AudioMiner_Update", 0.05);
        AudioSoundbanks::RenderAudio();
    }
}

void HotReload(bool inGameView, bool strategicView)
{
    if (!AudioSoundbanks::IsReady())
        return;
    // The view group comes out first and goes back last, so the global banks are replaced while
    // neither it nor the in-game group is loaded on top of them.
    GameSoundTriggers::UnloadViewGroups();
    if (inGameView)
        AudioSoundbanks::UnloadBankGroup(kGroupInGame);
    AudioSoundbanks::ReloadGlobalBanks();
    if (inGameView)
        AudioSoundbanks::LoadTextTable(kGroupInGame);
    GameSoundTriggers::LoadViewGroup(strategicView);
}

bool SaveState(Serialization::OutputStream& stream)
{
    return AudioSaveSection::Write(stream);
}

bool LoadState(Serialization::InputStream& stream, uint32_t sectionVersion)
{
    // The last argument tells Read to apply the section; CheckState passes false to have it only
    // checked.
    return AudioSaveSection::Read(stream, sectionVersion, true);
}

bool CheckState(Serialization::InputStream& stream, uint32_t sectionVersion)
{
    return AudioSaveSection::Read(stream, sectionVersion, false);
}
} // namespace AudioApp

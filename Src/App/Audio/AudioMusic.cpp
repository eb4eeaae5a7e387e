#include "App/Audio/AudioMusic.h"

#include "App/Audio/AudioMiner.h"
#include "App/Audio/AudioSoundbanks.h"
#include "Audio/AudioXrefHost.h"
#include "Audio/LLAudio.h"
#include "Audio/MusicState.h"
#include "Graphics/Libraries/MusicThemes.h"

#include <atomic>
#include <mutex>

namespace AudioMusic
{
namespace
{
std::atomic<bool> g_menuMusic{false};
// The music's own game object besides the camera object it plays on, held from start-up to
// shut-down.
std::atomic<uint32_t> g_ownObject{LLAudio::kInvalidId};
constexpr uint32_t kNoAurevant = 0xFFFFFFFFu;

void Post(const char* event)
{
    LLAudio::PostEvent(AudioMiner::GetCameraObject(), LLAudio::GetIDFromString(event));
}
} // namespace

void Init()
{
    g_menuMusic = false;
    MusicThemes::Initialize(AudioMiner::GetCameraObject());
    const uint32_t own = AudioSoundbanks::AcquireGameObject();
    AudioSoundbanks::ReleaseGameObject(g_ownObject.exchange(own));
}

void Shutdown()
{
    MusicThemes::Shutdown();
    // The camera object is the map miner's, which releases it after the music.
    AudioSoundbanks::ReleaseGameObject(g_ownObject.exchange(LLAudio::kInvalidId));
    MusicState& state = MusicState::Get();
    {
        std::lock_guard<std::recursive_mutex> guard(state.m_Lock);
        state.m_KnownAurevants.clear();
        state.m_bRestored = false;
    }
    g_menuMusic = false;
}

uint32_t GetOwnGameObject()
{
    return g_ownObject.load();
}

void PlayMenuMusic()
{
    if (g_menuMusic.exchange(true))
        return;
    Post("Play_Menu_Music");
}

void SetMenuMusic(bool on)
{
    if (on)
    {
        PlayMenuMusic();
        return;
    }
    Post("Stop_Main_Menu_Music");
    g_menuMusic = false;
}

bool IsMenuMusicPlaying()
{
    return g_menuMusic.load();
}

void BeginGame()
{
    MusicState& state = MusicState::Get();
    std::lock_guard<std::recursive_mutex> guard(state.m_Lock);
    const int32_t player = MusicThemes::GetMusicPlayerID();
    const uint32_t aurevant = MusicThemes::GetAurevantOfPlayer(player);
    const int32_t era = LLAudio::GetPlayerAudioEntry(player);
    state.SetThemeSwitches(LLAudio::GetAurevantAudioId(aurevant), era);
    g_menuMusic = false;
    state.m_bInGameMusicStarted = false;
    state.m_bHold = true; // until the loading screen closes
    state.m_uLastTheme = MusicState::kNoTheme;
    // Without a player of its own the game has no theme to add; the restored flag stays.
    if (aurevant == kNoAurevant)
        return;
    MusicState::KnownAurevant& entry = state.m_KnownAurevants[aurevant];
    entry.m_bPlayed = false;
    entry.m_iEraState = era != -1 ? era : state.m_Ids.m_iAncientEra;
}

void OnLoadScreenClosed()
{
    MusicThemes::OnGameViewEntered();
    // The in-game music took over: the next main menu plays its music again.
    g_menuMusic = false;
}

void EndGame()
{
    MusicThemes::Reset();
}

void SkipTrack()
{
    MusicThemes::SkipTheme();
}

void StopGameMusic()
{
    Post("Stop_Ingame_Music");
    Post("Stop_Silence");
}

bool SaveState(Serialization::OutputStream& stream)
{
    return MusicThemes::WriteKnownAurevants(stream);
}

bool LoadState(Serialization::InputStream& stream)
{
    return MusicThemes::ReadKnownAurevants(stream);
}

namespace Test
{
void Reset()
{
    g_menuMusic = false;
}
} // namespace Test
} // namespace AudioMusic

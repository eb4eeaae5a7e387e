#include "App/Audio/AudioMusic.h"

#include "App/Audio/AudioMiner.h"
#include "Audio/LLAudio.h"
#include "Graphics/Libraries/MusicThemes.h"

#include <atomic>

namespace AudioMusic
{
namespace
{
std::atomic<bool> g_menuMusic{false};

void Post(const char* event)
{
    LLAudio::PostEvent(AudioMiner::GetCameraObject(), LLAudio::GetIDFromString(event));
}
} // namespace

void Init()
{
    g_menuMusic = false;
    MusicThemes::Initialize(AudioMiner::GetCameraObject());
}

void Shutdown()
{
    MusicThemes::Shutdown();
    g_menuMusic = false;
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
    g_menuMusic = false;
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

#include "Audio/SoundEvents.h"

#include "Platform/StandInTrace.h"

#include <atomic>
#include <string>

namespace
{
std::atomic<bool> g_atWar{false};
std::atomic<bool> g_menuMusic{false};

void Record(const char* who, const std::string& what)
{
    Platform::StandInTrace::Record(who, what.c_str());
}
} // namespace

namespace GameAudio
{
void BeginFrontEnd()
{
    Record("GameAudio", "BeginFrontEnd");
}

void EndFrontEnd()
{
    Record("GameAudio", "EndFrontEnd");
}

void BeginGame()
{
    Record("GameAudio", "BeginGame");
}

void EndGame()
{
    Record("GameAudio", "EndGame");
}

bool IsLocalPlayerAtWar()
{
    return g_atWar.load();
}

void RegisterArtDefConsumers(ConsumerRegistration registration, void* manager)
{
    if (registration)
        registration(manager, "Audio");
}
} // namespace GameAudio

namespace AudioMusic
{
void PlayMenuMusic()
{
    if (g_menuMusic.exchange(true))
        return;
    Record("AudioMusic", "Play_Menu_Music");
}

void EndMenuMusic()
{
    g_menuMusic = false;
}

void StopMenuMusic()
{
    Record("AudioMusic", "Stop_Main_Menu_Music");
    g_menuMusic = false;
}

bool IsMenuMusicPlaying()
{
    return g_menuMusic.load();
}
} // namespace AudioMusic

namespace Audio::Test
{
void Reset()
{
    g_atWar = false;
    g_menuMusic = false;
}

void SetLocalPlayerAtWar(bool atWar)
{
    g_atWar = atWar;
}
} // namespace Audio::Test

namespace LLAudio
{
void SetMasterVolume(int32_t volume)
{
    Record("LLAudio", "SetMasterVolume " + std::to_string(volume));
}

void SetMuteFocus(bool mute)
{
    Record("LLAudio", mute ? "SetMuteFocus 1" : "SetMuteFocus 0");
}
} // namespace LLAudio

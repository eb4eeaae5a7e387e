#include "Audio/MusicState.h"

#include "Audio/AudioXrefHost.h"
#include "Platform/Time.h"

namespace
{
// The seed: the system time in milliseconds, or the test clock's stamp while a test has
// fixed it, so a test's theme order is the same on every run.
uint32_t SeedFromTime()
{
    int64_t fixed = 0;
    if (Platform::GetFixedTimeForTests(fixed))
        return static_cast<uint32_t>(fixed * 1000);
    return static_cast<uint32_t>(Platform::GetSystemTimeMs(true, true));
}
} // namespace

MusicState& MusicState::Get()
{
    static MusicState state;
    return state;
}

void MusicState::Initialize()
{
    using LLAudio::GetIDFromString;
    m_Ids.m_iGameStartMusic = GetIDFromString("Game_Start_Music");
    m_Ids.m_iPlayMapAmbience = GetIDFromString("Play_Map_Ambience");
    m_Ids.m_iStopMapAmbience = GetIDFromString("Stop_Map_Ambience");
    m_Ids.m_iPlayMenuMusic = GetIDFromString("Play_Menu_Music");
    m_Ids.m_iStopIngameMusic = GetIDFromString("Stop_Ingame_Music");
    m_Ids.m_iEndMusicSnippet = GetIDFromString("End_Music_Snippet");
    m_Ids.m_iGameMusicPlaylist = GetIDFromString("Game_Music_Playlist");
    m_Ids.m_iPlaySilence = GetIDFromString("Play_Silence");
    m_Ids.m_iStopSilence = GetIDFromString("Stop_Silence");
    m_Ids.m_iAurevantSwitch = GetIDFromString("AUREVANT");
    m_Ids.m_iGameLocationSwitch = GetIDFromString("GAME_LOCATION");
    m_Ids.m_iAncientEra = GetIDFromString("ANCIENT_ERA");
    m_Ids.m_iGameViewsGroup = GetIDFromString("GAME_VIEWS");
    m_Ids.m_iNormalView = GetIDFromString("NORMAL_VIEW");
    // The music's game object is given by whoever starts the music (the camera object).
    m_iGameObject = -1;
    m_Random.Seed(SeedFromTime());
    m_KnownAurevants.clear();
    m_bInGameMusicStarted = false;
    m_bRestored = false;
    m_bThemePlaying = false;
    m_bHold = false;
    m_uLastTheme = kNoTheme;
}

void MusicState::SetThemeSwitches(int32_t themeSwitch, int32_t eraState) const
{
    LLAudio::SetSwitch(m_iGameObject, m_Ids.m_iAurevantSwitch, themeSwitch);
    LLAudio::SetSwitch(m_iGameObject, m_Ids.m_iGameLocationSwitch, eraState);
}

void MusicState::OnEraChanged(uint32_t aurevant, int32_t eraState, bool localAurevant)
{
    const auto found = m_KnownAurevants.find(aurevant);
    if (found == m_KnownAurevants.end() || eraState == -1 || found->second.m_iEraState == eraState)
        return;
    found->second.m_iEraState = eraState;
    if (!localAurevant)
        return;
    SetThemeSwitches(LLAudio::GetAurevantAudioId(aurevant), eraState);
    if (!m_bInGameMusicStarted)
        return;
    // The new era is announced by the start music in its variant; the cycle goes on after it.
    LLAudio::PostEvent(m_iGameObject, m_Ids.m_iStopIngameMusic);
    LLAudio::PostEvent(m_iGameObject, m_Ids.m_iStopSilence);
    LLAudio::PostEventWithCallback(m_iGameObject, m_Ids.m_iGameStartMusic, LLAudio::kCallbackEndOfEvent, m_pThemeEnded);
    m_bThemePlaying = true;
    found->second.m_bPlayed = true;
}

void MusicState::OnPlayerDestroyed()
{
    LLAudio::PostEvent(m_iGameObject, LLAudio::GetIDFromString("Notification_Player_Eliminated"));
}

void MusicState::Reset()
{
    LLAudio::PostEvent(m_iGameObject, m_Ids.m_iStopIngameMusic);
    LLAudio::PostEvent(m_iGameObject, m_Ids.m_iStopMapAmbience);
    m_bRestored = false;
    m_bHold = true;
    // The next game starts its own music: left set, its first city would never start it and
    // entering its game view would play the start music of a game that has no city yet.
    m_bInGameMusicStarted = false;
    m_bThemePlaying = false;
    m_uLastTheme = kNoTheme;
    m_KnownAurevants.clear();
}

#pragma once
// The audio layer's music state: the one object the in-game music is driven from. It holds
// the flags, the last theme, the music's game object, the sound-engine ids, the table of
// known aurevants and the random generator; its own handlers are the era change, the
// destroyed player and the reset at the end of a game.
// The table is filled and the themes are cycled by the music themes of the graphics layer,
// which also makes the event subscriptions with this object as their listener.
// The end-of-event callbacks fire on the thread that renders audio while the main thread
// handles events: whoever touches the object holds m_Lock.
#include "Audio/LLAudio.h"
#include "Types/Math/MersenneTwister.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

class MusicState
{
public:
    struct KnownAurevant
    {
        bool m_bPlayed = false;
        int32_t m_iEraState = -1; // the "GAME_LOCATION" switch value, -1 when none
    };

    // The sound-engine ids, fetched once by Initialize.
    struct Ids
    {
        int32_t m_iGameStartMusic = -1;
        int32_t m_iPlayMapAmbience = -1;
        int32_t m_iStopMapAmbience = -1;
        int32_t m_iPlayMenuMusic = -1;
        int32_t m_iStopIngameMusic = -1;
        int32_t m_iEndMusicSnippet = -1;
        int32_t m_iGameMusicPlaylist = -1;
        int32_t m_iPlaySilence = -1;
        int32_t m_iStopSilence = -1;
        int32_t m_iAurevantSwitch = -1;
        int32_t m_iGameLocationSwitch = -1;
        int32_t m_iAncientEra = -1;
        int32_t m_iGameViewsGroup = -1;
        int32_t m_iNormalView = -1;
    };

    static constexpr uint32_t kNoTheme = 0xFFFFFFFFu;

    static MusicState& Get();

    // Fetches the ids and the game object, seeds the generator from the system time, empties
    // the table and clears every flag.
    void Initialize();
    // A player's aurevant reached a new era (its era switch value, -1 when it has none): the
    // entry keeps it; for the local aurevant the switches follow and the start music plays
    // again when the in-game music has started.
    void OnEraChanged(uint32_t aurevant, int32_t eraState, bool localAurevant);
    void OnPlayerDestroyed();
    // The end of a game: stops the music and the ambience and forgets the game's table.
    void Reset();

    // Sets "AUREVANT" and "GAME_LOCATION" on the music's game object.
    void SetThemeSwitches(int32_t themeSwitch, int32_t eraState) const;

    bool m_bInGameMusicStarted = false;
    bool m_bRestored = false; // the table came from a saved game
    bool m_bThemePlaying = false;
    bool m_bHold = false; // set at the end of a game, cleared when the game view is entered
    uint32_t m_uLastTheme = kNoTheme;
    int32_t m_iGameObject = -1;
    Ids m_Ids;
    std::unordered_map<uint32_t, KnownAurevant> m_KnownAurevants;
    Math::MersenneTwister m_Random;
    // The callback the end of a theme or of the start music runs (the theme cycle's owner
    // sets it); null leaves the start music without one.
    LLAudio::EventDelegate* m_pThemeEnded = nullptr;
    // Recursive: a handler holding it calls the object's own locked steps.
    std::recursive_mutex m_Lock;
};

// The theme cycle: the end of the start music or of a theme plays a silence, and the end of
// the silence plays a theme of the known aurevants that has not played in this round.
#include "Audio/AudioXrefHost.h"
#include "Audio/MusicState.h"
#include "Graphics/Libraries/MusicThemesInternal.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace MusicThemes::Detail
{
namespace
{
void OnSilenceEnded(void* object, uint32_t callbackBits)
{
    if ((callbackBits & LLAudio::kCallbackEndOfEvent) == 0)
        return;
    MusicState& state = *static_cast<MusicState*>(object);
    std::lock_guard<std::recursive_mutex> guard(state.m_Lock);
    PlayNextTheme(state);
}

void OnThemeEnded(void* object, uint32_t callbackBits)
{
    if ((callbackBits & LLAudio::kCallbackEndOfEvent) == 0)
        return;
    // Each delegate is set up once for the process and carries the music state; the engine
    // keeps only its address.
    static LLAudio::EventDelegate silenceEnded(&MusicState::Get(), &OnSilenceEnded);
    MusicState& state = *static_cast<MusicState*>(object);
    std::lock_guard<std::recursive_mutex> guard(state.m_Lock);
    LLAudio::PostEventWithCallback(state.m_iGameObject, state.m_Ids.m_iPlaySilence, LLAudio::kCallbackEndOfEvent,
                                   &silenceEnded);
}
} // namespace

LLAudio::EventDelegate& ThemeEndedCallback()
{
    static LLAudio::EventDelegate themeEnded(&MusicState::Get(), &OnThemeEnded);
    return themeEnded;
}

void PlayNextTheme(MusicState& state)
{
    std::vector<uint32_t> candidates;
    for (const auto& [aurevant, entry] : state.m_KnownAurevants)
    {
        if (!entry.m_bPlayed)
            candidates.push_back(aurevant);
    }
    if (candidates.empty())
    {
        // A new round: every theme may play again.
        for (auto& [aurevant, entry] : state.m_KnownAurevants)
        {
            entry.m_bPlayed = false;
            candidates.push_back(aurevant);
        }
    }
    if (candidates.empty())
        return;
    // The table's order depends on its hashing; sorted, a fixed seed gives a fixed order.
    std::sort(candidates.begin(), candidates.end());
    const uint32_t count = static_cast<uint32_t>(candidates.size());
    uint32_t pick = candidates[state.m_Random.NextInRange(count)];
    while (count > 1 && pick == state.m_uLastTheme)
        pick = candidates[state.m_Random.NextInRange(count)];

    MusicState::KnownAurevant& entry = state.m_KnownAurevants[pick];
    state.SetThemeSwitches(LLAudio::GetAurevantAudioId(pick), entry.m_iEraState);
    LLAudio::PostEventWithCallback(state.m_iGameObject, state.m_Ids.m_iGameMusicPlaylist, LLAudio::kCallbackEndOfEvent,
                                   &ThemeEndedCallback());
    entry.m_bPlayed = true;
    state.m_uLastTheme = pick;
}
} // namespace MusicThemes::Detail

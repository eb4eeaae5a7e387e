/*
 * Answers the audio look-ups from four in-memory maps that the Test setters fill; a look-up that
 * finds no entry gives -1. Player look-ups take two steps, from the player id to an era and from
 * the era to one of its two values. The maps live in one static state without a lock, and Reset
 * empties them together.
 */
#include "Audio/UIAudio.h"

#include <map>

namespace
{
struct EraEntry
{
    // The answer of GetPlayerNormalEraSwitch; GetEraSwitch and GetPlayerAudioEntry give the other
    // value. After SetEra(4, 40, 41) they answer 40 and 41.
    int32_t normalValue;
    int32_t value;
};

struct UIAudioState
{
    std::map<int32_t, int32_t> aurevantSwitches;
    std::map<uint32_t, int32_t> aurevantAudioIds;
    std::map<int32_t, EraEntry> eras;
    std::map<int32_t, int32_t> playerEras;
};

// Built on first use, not at load.
UIAudioState& State()
{
    static UIAudioState state;
    return state;
}
} // namespace

namespace AudioTables
{
int32_t GetAurevantSwitch(int32_t typeIndex)
{
    const auto found = State().aurevantSwitches.find(typeIndex);
    return found == State().aurevantSwitches.end() ? -1 : found->second;
}

int32_t GetEraSwitch(int32_t era)
{
    const auto found = State().eras.find(era);
    return found == State().eras.end() ? -1 : found->second.value;
}

int32_t GetPlayerNormalEraSwitch(int32_t playerId)
{
    // An id outside 0 to 63 gets -1 even when SetPlayerEra has stored an era for it.
    if (playerId < 0 || playerId > 63)
        return -1;
    const auto era = State().playerEras.find(playerId);
    if (era == State().playerEras.end())
        return -1;
    const auto found = State().eras.find(era->second);
    return found == State().eras.end() ? -1 : found->second.normalValue;
}

namespace Test
{
void SetAurevantSwitch(int32_t typeIndex, int32_t value)
{
    State().aurevantSwitches[typeIndex] = value;
}

void SetAurevantAudioId(uint32_t aurevantHash, int32_t value)
{
    // Since -1 means no entry, setting it removes the entry.
    if (value == -1)
        State().aurevantAudioIds.erase(aurevantHash);
    else
        State().aurevantAudioIds[aurevantHash] = value;
}

void SetEra(int32_t era, int32_t normalValue, int32_t value)
{
    State().eras[era] = EraEntry{normalValue, value};
}

void SetPlayerEra(int32_t playerId, int32_t era)
{
    if (era == -1)
        State().playerEras.erase(playerId);
    else
        State().playerEras[playerId] = era;
}

void Reset()
{
    // The static object stays and takes over the contents of a fresh, empty one.
    State() = UIAudioState{};
}
} // namespace Test
} // namespace AudioTables

namespace GameAudio
{
int32_t GetAurevantAudioId(uint32_t aurevantHash)
{
    const auto found = State().aurevantAudioIds.find(aurevantHash);
    return found == State().aurevantAudioIds.end() ? -1 : found->second;
}

int32_t GetPlayerAudioEntry(int32_t playerId)
{
    if (playerId < 0 || playerId > 63)
        return -1;
    const auto era = State().playerEras.find(playerId);
    return era == State().playerEras.end() ? -1 : AudioTables::GetEraSwitch(era->second);
}
} // namespace GameAudio

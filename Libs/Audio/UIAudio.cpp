#include "Audio/UIAudio.h"

#include "Audio/Audio.h"
#include "Audio/LLAudio.h"
#include "Platform/StandInTrace.h"

#include <algorithm>
#include <deque>
#include <map>
#include <string>

namespace
{
struct EraEntry
{
    int32_t normalValue;
    int32_t value;
};

struct UIAudioState
{
    int32_t uiObject = 1;
    uint32_t ticks = 0;
    bool limitedPlayed = false;
    uint32_t limitedAt = 0;
    int32_t playing = -1;
    std::deque<int32_t> queued;
    int32_t clipDistance = 0;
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

void Trace(const char* who, const std::string& what)
{
    Platform::StandInTrace::Record(who, what.c_str());
}

void PlayOnUIObject(int32_t id)
{
    LLAudio::PostEvent(static_cast<uint32_t>(State().uiObject), static_cast<uint32_t>(id));
    Trace("LLAudio", "Play " + std::to_string(id) + " on " + std::to_string(State().uiObject));
}
} // namespace

namespace LLAudio
{
int32_t GetUISoundObject()
{
    return State().uiObject;
}

void SetUISoundObject(int32_t gameObject)
{
    State().uiObject = gameObject;
}
} // namespace LLAudio

namespace AudioNotifications
{
void PlayRateLimited(int32_t id)
{
    UIAudioState& state = State();
    if (state.uiObject == -1)
        return;
    if (id == kLimitedId)
    {
        if (state.limitedPlayed && state.ticks - state.limitedAt < kLimitTicks)
            return;
        state.limitedPlayed = true;
        state.limitedAt = state.ticks;
    }
    PlayOnUIObject(id);
}

void Enqueue(int32_t id)
{
    UIAudioState& state = State();
    if (state.playing == -1)
    {
        state.playing = id;
        PlayOnUIObject(id);
        return;
    }
    if (id != state.playing)
        state.queued.push_back(id);
}

void OnNotificationEnded()
{
    UIAudioState& state = State();
    state.playing = -1;
    if (state.queued.empty())
        return;
    const int32_t next = state.queued.front();
    state.queued.pop_front();
    Enqueue(next);
}

void AdvanceTicks(uint32_t ticks)
{
    State().ticks += ticks;
}

int32_t GetPlaying()
{
    return State().playing;
}

uint32_t GetQueuedCount()
{
    return static_cast<uint32_t>(State().queued.size());
}
} // namespace AudioNotifications

namespace AudioMusic
{
void StopInGameMusic()
{
    Trace("AudioMusic", "Stop_Game_Music");
    Trace("AudioMusic", "Stop_Map_Ambience");
}

void SkipSong()
{
    StopInGameMusic();
    Trace("AudioMusic", "Next_Song");
}
} // namespace AudioMusic

namespace AudioSoundbanks
{
void HotReload()
{
    if (!Audio::IsRunning())
        return;
    Trace("AudioSoundbanks", "HotReload");
}
} // namespace AudioSoundbanks

namespace AudioAmbience
{
int32_t GetClipDistance()
{
    return State().clipDistance;
}

void SetClipDistance(int32_t distance)
{
    State().clipDistance = distance;
}
} // namespace AudioAmbience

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

#include "Audio/SoundEvents.h"

#include "Platform/StandInTrace.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace
{
std::atomic<bool> g_recorder{false};
std::mutex g_lock;
// Built on first use, not at load.
std::map<std::string, int32_t>& EventIds()
{
    static std::map<std::string, int32_t> ids;
    return ids;
}
int32_t g_nextObject = 1;
std::atomic<bool> g_atWar{false};
std::atomic<bool> g_menuMusic{false};

// Callbacks of ended events, in the order their events were posted.
std::vector<LLAudio::EventCallback>& EndedEvents()
{
    static std::vector<LLAudio::EventCallback> ended;
    return ended;
}

void Record(const char* who, const std::string& what)
{
    if (g_recorder)
        Platform::StandInTrace::Record(who, what.c_str());
}

const char* GroupName(int32_t group)
{
    static const char* const kNames[] = {"Global", "Menu", "InGame", "2D", "3D", "FMV"};
    return group >= 0 && group < 6 ? kNames[group] : nullptr;
}
} // namespace

namespace LLAudio
{
int32_t GetIDFromString(const char* name)
{
    if (!g_recorder || !name || !*name)
        return -1;
    std::lock_guard<std::mutex> guard(g_lock);
    auto found = EventIds().find(name);
    if (found == EventIds().end())
        found = EventIds().emplace(name, 1000 + static_cast<int32_t>(EventIds().size())).first;
    return found->second;
}

namespace
{
void RecordPost(int32_t gameObject, int32_t eventId, const char* suffix)
{
    if (!g_recorder)
        return;
    std::string name = std::to_string(eventId);
    {
        std::lock_guard<std::mutex> guard(g_lock);
        for (const auto& [text, id] : EventIds())
        {
            if (id == eventId)
                name = text;
        }
    }
    Record("LLAudio", "PostEvent " + name + " on " + std::to_string(gameObject) + suffix);
}
} // namespace

int32_t PostEvent(int32_t gameObject, int32_t eventId)
{
    RecordPost(gameObject, eventId, "");
    return eventId;
}

int32_t PostEventWithCallback(int32_t gameObject, int32_t eventId, uint32_t flags, const EventCallback* callback)
{
    const bool wantsEnd = (flags & kEndOfEventCallback) && callback && callback->m_pfnFunction;
    RecordPost(gameObject, eventId, wantsEnd ? " with callback" : "");
    if (wantsEnd && eventId != -1)
    {
        std::lock_guard<std::mutex> guard(g_lock);
        EndedEvents().push_back(*callback);
    }
    return eventId;
}

uint32_t FireEndedEvents()
{
    std::vector<EventCallback> ended;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        ended.swap(EndedEvents());
    }
    // Outside the lock: a callback posts the next event, which queues its own callback.
    for (const EventCallback& callback : ended)
        callback.m_pfnFunction(callback.m_pObject);
    return static_cast<uint32_t>(ended.size());
}

int32_t RegisterGameObject()
{
    if (!g_recorder)
        return -1;
    int32_t id;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        id = g_nextObject++;
    }
    Record("LLAudio", "RegisterGameObject " + std::to_string(id));
    return id;
}

void UnregisterGameObject(int32_t gameObject)
{
    if (gameObject == -1 || gameObject == 0)
        return;
    Record("LLAudio", "UnregisterGameObject " + std::to_string(gameObject));
}
} // namespace LLAudio

namespace AudioSoundbanks
{
bool LoadBankGroup(int32_t group)
{
    const char* name = GroupName(group);
    if (!name)
        return false;
    Record("AudioSoundbanks", std::string("LoadBankGroup ") + name);
    return true;
}

void MarkGroupUnloaded(int32_t group); // BankLists.cpp

void UnloadBankGroup(int32_t group)
{
    if (const char* name = GroupName(group))
        Record("AudioSoundbanks", std::string("UnloadBankGroup ") + name);
    MarkGroupUnloaded(group);
}
} // namespace AudioSoundbanks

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
void SetRecorder(bool on)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_recorder = on;
    EventIds().clear();
    g_nextObject = 1;
    g_atWar = false;
    g_menuMusic = false;
    EndedEvents().clear();
}

void SetLocalPlayerAtWar(bool atWar)
{
    g_atWar = atWar;
}
} // namespace Audio::Test

namespace LLAudio
{
void SetRTPCValue(int32_t id, float value)
{
    if (id == -1)
        return;
    char text[32];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
    Record("LLAudio", "SetRTPCValue " + std::to_string(id) + " " + text);
}

void SetMasterVolume(int32_t volume)
{
    Record("LLAudio", "SetMasterVolume " + std::to_string(volume));
}

void SetMuteFocus(bool mute)
{
    Record("LLAudio", mute ? "SetMuteFocus 1" : "SetMuteFocus 0");
}
} // namespace LLAudio

/*
 * Keeps the state of an audio system that plays nothing: whether it runs, whether it is muted and
 * which option store it reads. One mutex guards that state, and the volume is worked out from it
 * on request. SetOptionsPersistence has to come before SetupSoundOptions for the load callback to
 * run, and Shutdown calls the save callback before it lets go of the store.
 */
#include "Audio/Audio.h"

#include "AppHost/Config.h"
#include "Platform/StandInTrace.h"

#include <atomic>
#include <mutex>

namespace Audio
{
namespace
{
struct SoundOption
{
    const char* name;
    int32_t defaultValue;
    const char* description;
};

const SoundOption kSoundOptions[] = {
    {"Master Volume", 100, "Master volume of all game sounds and music, except voice chat (0-100)"},
    {"Chat Volume", 100, "Volume of incoming voice chat (0-100)"},
    {"Music Volume", 100, "Volume of game music (0-100)"},
    {"SFX Volume", 100, "Volume of game sound effects (0-100)"},
    {"Ambience Volume", 100, "Volume of game's environmental ambience in 3D mode (0-100)"},
    {"Speech Volume", 100, "Volume of speech by leaders (0-100)"},
    {"Mute Focus", 1, "Mute the game when it loses focus (1=yes, 0=no)"},
};

struct State
{
    std::mutex lock;
    bool running = false;
    bool startFails = false;
    bool muted = false;
    AppHost::Config* store = nullptr;
    OptionsCallback load = nullptr;
    OptionsCallback save = nullptr;
    void* userData = nullptr;
};

State& GetState()
{
    static State state;
    return state;
}

void Trace(const char* what)
{
    Platform::StandInTrace::Record("Audio", what);
}

// Caller holds the lock.
int32_t Option(State& state, const char* name, int32_t fallback)
{
    // Before SetupSoundOptions and after Shutdown there is no store, so the caller's fallback
    // applies; it also stands in for an entry that is missing.
    if (!state.store)
        return fallback;
    const uint32_t sound = AppHost::Config::SectionId("Sound");
    return state.store->FindEntry(sound, AppHost::Config::KeyId(name))
               ? state.store->GetInt(sound, AppHost::Config::KeyId(name))
               : fallback;
}
} // namespace

void SetOptionsPersistence(OptionsCallback load, OptionsCallback save, void* userData)
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    state.load = load;
    state.save = save;
    state.userData = userData;
}

bool Start()
{
    Trace("Start");
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    // A refused start leaves running and muted as they were.
    if (state.startFails || Platform::IsTestFailureRequested("audio-start"))
    {
        Trace("Start refused");
        return false;
    }
    state.running = true;
    state.muted = false;
    return true;
}

bool IsRunning()
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.running;
}

void RegisterSoundOptions(AppHost::Config& store)
{
    Trace("RegisterSoundOptions");
    store.version = kSoundOptionsVersion;
    for (const SoundOption& option : kSoundOptions)
        store.AddInt("Sound", option.name, option.defaultValue, option.description);
}

// Keeps the address of the store until Shutdown, so the store must live at least that long.
void SetupSoundOptions(AppHost::Config& store)
{
    RegisterSoundOptions(store);
    // The callback is copied under the lock but called after it is released. The mutex is not
    // recursive, so a callback that calls IsRunning or GetMasterBusVolume would otherwise
    // deadlock.
    OptionsCallback load;
    void* userData;
    {
        State& state = GetState();
        std::lock_guard<std::mutex> guard(state.lock);
        state.store = &store;
        load = state.load;
        userData = state.userData;
    }
    Trace("LoadSoundOptions");
    if (load)
        load(userData);
}

void Shutdown()
{
    Trace("Shutdown");
    OptionsCallback save;
    void* userData;
    {
        State& state = GetState();
        std::lock_guard<std::mutex> guard(state.lock);
        save = state.save;
        userData = state.userData;
    }
    Trace("RemoveConsoleListener");
    Trace("SaveSoundOptions");
    if (save)
        save(userData);
    // Cleared only after the save, so the callback still finds the system running and the store in
    // place. The lock is taken afresh, as it was released for the callback.
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    state.running = false;
    state.store = nullptr;
}

void Update(float, float)
{
    Trace("Update");
}

void OnFocusGained()
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.running && Option(state, "Mute Focus", 1) != 0)
    {
        Trace("OnFocusGained");
        state.muted = false;
    }
}

void OnFocusLost()
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    // The option is read at each focus change, so a new value counts from the next one. Without a
    // store the fallback 1 mutes.
    if (state.running && Option(state, "Mute Focus", 1) != 0)
    {
        Trace("OnFocusLost");
        state.muted = true;
    }
}

float GetMasterBusVolume()
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!state.running || state.muted)
        return 0.0f;
    int32_t volume = Option(state, "Master Volume", 100);
    // Limits the stored value to 0 to 100 before scaling: 55 gives 0.55, 150 gives 1.0 and -5
    // gives 0.
    return float(volume < 0 ? 0 : volume > 100 ? 100 : volume) / 100.0f;
}

namespace Test
{
// Read by the next Start; a system that already runs keeps running.
void SetStartFails(bool fails)
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    state.startFails = fails;
}
} // namespace Test
} // namespace Audio

/*
 * Keeps the volume and mute-focus options in one static state and carries changes from the options
 * file, the setters and the console to that state and the bus parameters. Setup declares the
 * entries in every case, but it loads and applies them only if MarkAudioSetUp ran before it. From
 * then on, focus changes mute the master bus and restore it from the remembered value. One option
 * table drives declaring, loading and console parsing, and the command and help tables refer to
 * its rows by number.
 */
#include "App/Audio/AudioOptions.h"

#include "App/Audio/AudioSoundbanks.h"
#include "App/Audio/SoundOptionsHost.h"
#include "AppHost/Config.h"
#include "Audio/LLAudio.h"
#include "KilnUI/Events/UIEventPayloads.h"
#include "KilnUI/Managers/UILog.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace AudioOptions
{
namespace
{
struct State
{
    // Starts as all zeros, not as the table's defaults; those arrive only when Setup copies the
    // store's entries in.
    Remembered values{};
    bool audioSetUp = false;
    AppHost::Config* store = nullptr; // the application's, written back by the console
    // Set once the options are read: the set-up runs on an init job while the main thread
    // already handles focus changes, which wait for it (the set-up applies the buses itself).
    std::atomic<bool> focusReady{false};
};

State& GetState()
{
    static State state;
    return state;
}

// One row per entry of "SoundOpts.txt", in file order; console: its command word (null: none).
struct OptionRow
{
    const char* key;
    int32_t defaultValue;
    const char* description;
    const char* bus; // null: remembered only
    // A pointer to member lets one loop reach the right field for whichever row it is on, as
    // state.values.*row.value.
    int32_t Remembered::*value;
    const char* command;
};

// kMaster, kChat, kCommandOrder and kHelpValues name these rows by index, so moving or inserting a
// row means changing them too.
constexpr OptionRow kOptions[] = {
    {"Master Volume", 100, "Master volume of all game sounds and music, except voice chat (0-100)",
     "GAMEMASTER_BUS_VOLUME", &Remembered::master, "mvol "},
    {"Chat Volume", 100, "Volume of incoming voice chat (0-100)", nullptr, &Remembered::chat, "chatvol "},
    {"Music Volume", 100, "Volume of game music (0-100)", "MASTER_MUSIC_BUS_VOLUME", &Remembered::music, "musvol "},
    {"SFX Volume", 100, "Volume of game sound effects (0-100)", "MASTER_SFX_BUS_VOLUME", &Remembered::sfx, "sfxvol "},
    {"Ambience Volume", 100, "Volume of game's environmental ambience in 3D mode (0-100)", "AMBIENCE_BUS_VOLUME",
     &Remembered::ambience, "ambvol "},
    {"Speech Volume", 100, "Volume of speech by leaders (0-100)", "MASTER_SPEECH_BUS_VOLUME", &Remembered::speech,
     "spchvol "},
    {"Mute Focus", 1, "Mute the game when it loses focus (1=yes, 0=no)", nullptr, &Remembered::muteFocus, nullptr},
};
constexpr uint32_t kMaster = 0;
constexpr uint32_t kChat = 1;

// The console looks for the commands in this order.
constexpr uint32_t kCommandOrder[] = {1, 0, 2, 3, 4, 5};

constexpr const char* kHelpLines[] = {
    "----------------------------------------------------------------------",
    "Vlq6Audio CONSOLE COMMANDS",
    "----------------------------------------------------------------------",
};

struct HelpRow
{
    // Passed to the log as the format itself with one int argument, so each text needs exactly one
    // %i.
    const char* format;
    uint32_t option;
};
constexpr HelpRow kHelpValues[] = {
    {"  chatvol %i : sets the volume of incoming voice chat (0-100)", 1},
    {"  mvol %i    : sets the master volume of all game sounds and music, except voice chat (0-100)", 0},
    {"  musvol %i  : sets the volume of game music (0-100)", 2},
    {"  sfxvol %i  : sets the volume of game sound effects (0-100)", 3},
    {"  ambvol %i  : sets the volume of the environmental ambience (0-100)", 4},
    {"  spchvol %i  : sets the volume of the leader speech (0-100)", 5},
};

uint32_t SoundSection()
{
    return AppHost::Config::SectionId("Sound");
}

void SetBus(const char* bus, int32_t value)
{
    LLAudio::SetRTPCValue(LLAudio::GetIDFromString(bus), value);
}
} // namespace

void DeclareEntries(AppHost::Config& store)
{
    for (const OptionRow& row : kOptions)
        store.AddInt("Sound", row.key, row.defaultValue, row.description);
    store.version = kFileVersion;
}

void Setup(App::SoundOptionsHost& app)
{
    State& state = GetState();
    AppHost::Config& store = app.GetSoundOptions();
    DeclareEntries(store);
    state.store = &store;
    // With audio disabled the file is neither read nor written: the defaults stay.
    if (!state.audioSetUp)
        return;
    app.LoadSoundOptions();
    for (const OptionRow& row : kOptions)
        state.values.*row.value = store.GetInt(SoundSection(), AppHost::Config::KeyId(row.key));
    // Rows without a bus, chat and mute focus, are remembered in the loop above but have nothing
    // to apply here.
    for (const OptionRow& row : kOptions)
        if (row.bus != nullptr)
            SetBus(row.bus, state.values.*row.value);
    // The release store pairs with the acquire loads in the focus handlers: a thread that sees
    // true also sees the values written above.
    state.focusReady.store(true, std::memory_order_release);
}

void MarkAudioSetUp()
{
    GetState().audioSetUp = true;
}

bool IsAudioSetUp()
{
    return GetState().audioSetUp;
}

void OnFocusRegained()
{
    const State& state = GetState();
    if (state.focusReady.load(std::memory_order_acquire) && state.values.muteFocus != 0)
        SetBus(kOptions[kMaster].bus, state.values.master);
}

// Sets the bus to 0 but leaves the remembered master volume alone, because OnFocusRegained puts
// that value back: with master at 70 the bus goes to 0, then to 70 again.
void OnFocusLost()
{
    const State& state = GetState();
    if (state.focusReady.load(std::memory_order_acquire) && state.values.muteFocus != 0)
        SetBus(kOptions[kMaster].bus, 0);
}

// Before the audio set-up the call is dropped. Otherwise it changes the remembered value only,
// which the next return of focus sends to the bus; the option store is not touched.
void SetMasterVolume(int32_t volume)
{
    if (GetState().audioSetUp)
        GetState().values.master = volume;
}

void SetMuteFocus(int32_t mute)
{
    if (GetState().audioSetUp)
        GetState().values.muteFocus = mute;
}

// Finds command words anywhere in the text, so one input can set several volumes. For "mvol 30"
// the word is found at 0, the number is read from offset 5, and 30 goes to the remembered master,
// its bus and the store. The words are matched by case, while "help" is not.
void OnConsoleCommand(void*, const void* payload)
{
    if (payload == nullptr || !AudioSoundbanks::IsReady())
        return;
    const auto* input = static_cast<const UIEvent::UIE_DebugConsoleInputData*>(payload);
    // The record's text may fill its buffer without a terminator.
    const std::string text(input->m_szText, strnlen(input->m_szText, sizeof(input->m_szText)));
    State& state = GetState();
    if (strcasecmp(text.c_str(), "help") == 0)
    {
        for (const char* line : kHelpLines)
            KilnUI::UILogF(nullptr, "%s", line);
        for (const HelpRow& row : kHelpValues)
            KilnUI::UILogF(nullptr, row.format, state.values.*kOptions[row.option].value);
    }
    for (uint32_t index : kCommandOrder)
    {
        // The mute-focus row has a null command and must stay out of kCommandOrder, since
        // searching a string for a null pointer is undefined.
        const OptionRow& row = kOptions[index];
        const size_t at = text.find(row.command);
        if (at == std::string::npos)
            continue;
        // As atoi reads it, but a number too long for an int is out of range, not undefined.
        const long value = std::strtol(text.c_str() + at + std::strlen(row.command), nullptr, 10);
        // An out-of-range number leaves this option unchanged and the search goes on with the next
        // command; of the six, chat alone reports it.
        if (value < 0 || value > 100)
        {
            if (index == kChat)
                KilnUI::UILogF(nullptr, "Error: chatvol must be between 0 and 100");
            continue;
        }
        state.values.*row.value = static_cast<int32_t>(value);
        // Chat volume ends here: it is remembered, but neither sent to a bus nor put in the store.
        if (row.bus == nullptr)
            continue;
        SetBus(row.bus, static_cast<int32_t>(value));
        if (state.store != nullptr)
            state.store->SetInt(SoundSection(), AppHost::Config::KeyId(row.key), static_cast<int32_t>(value));
    }
}

Remembered GetRemembered()
{
    return GetState().values;
}

namespace Test
{
void Reset()
{
    State& state = GetState();
    state.values = Remembered{};
    state.audioSetUp = false;
    state.store = nullptr;
    state.focusReady.store(false, std::memory_order_relaxed);
}
} // namespace Test
} // namespace AudioOptions

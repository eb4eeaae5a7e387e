// The kit's state: initialisation steps, banks, game objects, voices and the audio clock.
#include "SoundEngine/SoundEngine.h"

#include "Platform/StandInTrace.h"
#include "SoundEngine/BankFormat.h"
#include "SoundEngine/DeviceOutput.h"
#include "SoundEngine/Journal.h"
#include "SoundEngine/WavMixer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace AK
{
namespace
{
// The master bus parameter (0-100) that scales the WAV output.
constexpr const char* kMasterBusParameter = "GAMEMASTER_BUS_VOLUME";
// A double, so a rate that is not a whole number of frames per millisecond keeps its fraction:
// 44100 would give 44.1. It turns durations into frames and the clock back into milliseconds.
constexpr double kFramesPerMs = ::SoundEngine::kSampleRate / 1000.0;

// One event being played. It carries its own ids, flags and share of the samples, so it needs
// nothing from the bank once it has started. Voices leave the list in RenderBlock, or all at once
// in Term.
struct Voice
{
    AkPlayingID playingId;
    AkUniqueID eventId;
    AkBankID bankId;
    AkGameObjectID object;
    AkUInt32 flags;
    AkCallbackFunc callback;
    void* cookie;
    uint64_t endFrame; // 0: loops until stopped
    bool music;
    // Set by StopAll, UnloadBank and stop events in place of erasing, so that the next rendered
    // block removes the voice and still collects its end-of-event callback.
    bool stopped;
    ::SoundEngine::MixVoice mix;
};

struct StreamManager final : IAkStreamMgr
{
    void Destroy() override;
};

struct EngineState
{
    // Not recursive: code that holds it must not call a function that takes it. That is why the
    // helpers get the state as an argument and client callbacks run after it is released.
    std::mutex lock;
    bool memoryReady = false;
    bool soundReady = false;
    bool musicReady = false;
    std::unique_ptr<StreamManager> streamManager;
    IAkFileLocationResolver* resolver = nullptr;
    IAkIOHookDeferred* device = nullptr;
    AkDeviceID nextDevice = 0;
    std::map<AkBankID, ::SoundEngine::Bank> banks;
    std::set<AkGameObjectID> objects;
    std::map<AkGameObjectID, AkVector> positions;
    AkListenerPosition listener{{0, 0, 1}, {0, 1, 0}, {0, 0, 0}};
    std::map<AkUniqueID, float> globalParameters;
    std::vector<Voice> voices;
    // Starts at 1 and grows by one for each event found, stop events included; a post that finds
    // no event uses up no id.
    AkPlayingID nextPlaying = 1;
    // The audio clock in frames. Rendering moves it by whole blocks, so voice ends are noticed
    // only at block boundaries.
    uint64_t frame = 0;
    ::SoundEngine::WavMixer wav;
    bool deviceWanted = false;
    ::SoundEngine::DeviceOutput audioDevice;
    std::vector<int16_t> block;
};

EngineState& State()
{
    static EngineState state;
    return state;
}

double TimeMs(const EngineState& state)
{
    return state.frame / kFramesPerMs;
}

// The caller holds the lock. The stamp is the audio clock, not wall time, so calls made between
// two renders bear the same time. Callers write the entry before they test their arguments, so
// refused calls show up too.
void Journal(const EngineState& state, const ::SoundEngine::JournalEntry& entry)
{
    ::SoundEngine::WriteJournal(entry, TimeMs(state));
}

void StreamManager::Destroy()
{
    EngineState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    Journal(state, {"StreamMgr::Destroy"});
    state.resolver = nullptr;
    state.device = nullptr;
    // Deletes this very object, so it comes last and nothing after it may touch a member. The lock
    // belongs to the state, which lives on, so the guard can still release it.
    state.streamManager.reset();
}

// The result points into state.banks, so it holds only while the lock is held and the banks stay
// unchanged. Banks are searched by ascending id: if banks 3 and 7 both have the event, the one in
// 3 is played. On a miss bankId is left as it was.
const ::SoundEngine::BankEvent* FindEvent(const EngineState& state, AkUniqueID eventId, AkBankID& bankId)
{
    for (const auto& [id, bank] : state.banks)
        for (const ::SoundEngine::BankEvent& event : bank.events)
            if (event.eventId == eventId)
            {
                bankId = id;
                return &event;
            }
    return nullptr;
}

// Full volume until the parameter is first set. Values are clamped here, not when stored: 50 gives
// 0.5, while 150 gives 1. GetIDFromString takes no lock, so it can be called with the lock held.
float MasterGain(const EngineState& state)
{
    const auto found = state.globalParameters.find(AK::SoundEngine::GetIDFromString(kMasterBusParameter));
    const float volume = found == state.globalParameters.end() ? 100.0f : found->second;
    return std::clamp(volume, 0.0f, 100.0f) / 100.0f;
}

// Left/right from the emitter's offset along listener 0's side vector (top x front).
float PanOf(const EngineState& state, AkGameObjectID object)
{
    const auto found = state.positions.find(object);
    if (found == state.positions.end())
        return 0.0f;
    const AkVector& f = state.listener.OrientationFront;
    const AkVector& t = state.listener.OrientationTop;
    // With the starting listener, front (0,0,1) and top (0,1,0), this gives (1,0,0), so an emitter
    // towards +X gets a positive pan. Swapping the operands of the cross product would swap the
    // sides.
    const AkVector side{t.Y * f.Z - t.Z * f.Y, t.Z * f.X - t.X * f.Z, t.X * f.Y - t.Y * f.X};
    const AkVector d{found->second.X - state.listener.Position.X, found->second.Y - state.listener.Position.Y,
                     found->second.Z - state.listener.Position.Z};
    const float length = std::sqrt(d.X * d.X + d.Y * d.Y + d.Z * d.Z);
    const float sideLength = std::sqrt(side.X * side.X + side.Y * side.Y + side.Z * side.Z);
    // An emitter exactly at the listener, or front and top that are parallel or zero, give no
    // direction; the centre is returned rather than dividing by zero.
    if (length <= 0.0f || sideLength <= 0.0f)
        return 0.0f;
    // The cosine of the angle to the side vector, so only direction counts and distance does not.
    // For the starting listener, an emitter at (3,0,4) gives 3 / 5 = 0.6.
    return (d.X * side.X + d.Y * side.Y + d.Z * side.Z) / (length * sideLength);
}

// A call to make once the lock is released. The info is held by value because the voice it
// describes is erased before the call is made.
struct PendingCallback
{
    AkCallbackFunc callback;
    AkCallbackType type;
    AkEventCallbackInfo info;
};

// Headless the clock steps one block a render. On the audio device it keeps pace with what the
// device plays, so a sound lasts as long as it is heard whatever the frame rate: blocks until a
// few wait for the device, none while they do.
constexpr size_t kDeviceQueuedBlocks = 3;

uint32_t BlocksToRender(EngineState& state)
{
    if (!state.audioDevice.IsOpen())
        return 1;
    // A partly drained block counts as not queued. With two and a half blocks waiting this gives
    // 2, so one more is rendered; the queue thus stays under four blocks, below the length at
    // which Push drops old frames.
    const size_t queued = state.audioDevice.QueuedFrames() / ::SoundEngine::kBlockFrames;
    // Zero means that this render does not move the clock: no voice ends, and stopped voices wait
    // for a later render to be removed.
    return queued >= kDeviceQueuedBlocks ? 0 : static_cast<uint32_t>(kDeviceQueuedBlocks - queued);
}

// The lock is held: one block mixed to the outputs, the clock advanced, the ended voices gone
// with their callbacks added to pending.
void RenderBlock(EngineState& state, std::vector<PendingCallback>& pending)
{
    const uint64_t blockEnd = state.frame + ::SoundEngine::kBlockFrames;
    // With no output open the mixing is skipped, but the clock, the voice ends and the callbacks
    // below go on as usual, so timing does not depend on sound being heard.
    if (state.wav.IsOpen() || state.audioDevice.IsOpen())
    {
        const float gain = MasterGain(state);
        std::vector<::SoundEngine::MixVoice*> mixing;
        for (Voice& voice : state.voices)
            if (!voice.stopped && (voice.mix.toneHz > 0.0f || voice.mix.samples != nullptr))
            {
                ::SoundEngine::PanGains(PanOf(state, voice.object), gain, voice.mix.gainLeft, voice.mix.gainRight);
                mixing.push_back(&voice.mix);
            }
        // Voices that end inside the block still sound for the whole block: the clock's
        // grain is one block.
        ::SoundEngine::MixVoices(mixing, ::SoundEngine::kBlockFrames, state.block);
        state.wav.WriteBlock(state.block);
        state.audioDevice.Push(state.block);
    }
    // Moved before the ends are tested, so a voice whose end falls inside this block goes now.
    // Were a block 1000 frames, a voice ending at frame 1001 would stay after the first block and
    // go after the second.
    state.frame = blockEnd;
    for (auto it = state.voices.begin(); it != state.voices.end();)
    {
        // The zero test must stay: an endFrame of 0 marks a loop, and without the test every loop
        // would end at its first block.
        const bool ended = it->stopped || (it->endFrame != 0 && it->endFrame <= state.frame);
        if (!ended)
        {
            ++it;
            continue;
        }
        if (it->callback != nullptr)
        {
            const AkEventCallbackInfo info{{it->cookie, it->object}, it->playingId, it->eventId};
            // The cue means that the music reached its own end, so a stopped voice gives none, and
            // a loop never gets here unless it was stopped. It is queued ahead of the
            // end-of-event, so a client that asked for both hears of the cue first.
            if (it->music && !it->stopped && (it->flags & AK_MusicSyncUserCue) != 0)
                pending.push_back({it->callback, AK_MusicSyncUserCue, info});
            if ((it->flags & AK_EndOfEvent) != 0)
                pending.push_back({it->callback, AK_EndOfEvent, info});
        }
        // erase returns the next voice, which is why the loop header has no increment. The order
        // of the remaining voices is kept, so callbacks follow the order of posting within a
        // block.
        it = state.voices.erase(it);
    }
}
} // namespace

// Null before Create and after Destroy. The state keeps ownership; a caller ends the manager with
// Destroy and must not delete it.
IAkStreamMgr* IAkStreamMgr::Get()
{
    EngineState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.streamManager.get();
}

void SetAudioInputCallbacks(AkAudioInputPluginExecuteCallbackFunc, AkAudioInputPluginGetFormatCallbackFunc,
                            AkAudioInputPluginGetGainCallbackFunc)
{
    EngineState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    Journal(state, {"SetAudioInputCallbacks"});
}

namespace MemoryMgr
{
// First step of the start order: StreamMgr::Create and SoundEngine::Init both fail until this has
// succeeded. A second call without Term in between fails too.
AKRESULT Init(AkMemSettings* settings)
{
    EngineState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    const double pools = settings != nullptr ? settings->uMaxNumPools : 0;
    Journal(state, {"MemoryMgr::Init", false, 0, {}, {pools}});
    if (settings == nullptr || state.memoryReady)
        return AK_Fail;
    state.memoryReady = true;
    return AK_Success;
}

bool IsInitialized()
{
    EngineState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.memoryReady;
}

void Term()
{
    EngineState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    Journal(state, {"MemoryMgr::Term"});
    state.memoryReady = false;
}
} // namespace MemoryMgr

namespace StreamMgr
{
void GetDefaultSettings(AkStreamMgrSettings& out)
{
    // The whole struct is reset first, so a field not set here does not keep what the caller had
    // in it.
    out = AkStreamMgrSettings{};
    out.uMemorySize = 0x10000;
}

IAkStreamMgr* Create(const AkStreamMgrSettings&)
{
    EngineState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    Journal(state, {"StreamMgr::Create"});
    if (!state.memoryReady || state.streamManager)
        return nullptr;
    state.streamManager = std::make_unique<StreamManager>();
    return state.streamManager.get();
}

void GetDefaultDeviceSettings(AkDeviceSettings& out)
{
    out = AkDeviceSettings{};
    out.uIOMemorySize = 0x200000;
    out.uGranularity = 16384;
    out.uSchedulerTypeFlags = 1;
    out.fTargetAutoStmBufferLength = 380.0f;
    out.uMaxConcurrentIO = 8;
}

AkDeviceID CreateDevice(const AkDeviceSettings& settings, IAkIOHookDeferred* hook)
{
    EngineState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    Journal(state,
            {"StreamMgr::CreateDevice",
             false,
             0,
             {},
             {double(settings.uIOMemorySize), double(settings.uGranularity), double(settings.uMaxConcurrentIO)}});
    // One device at a time, and only while a stream manager exists. The hook is kept as a plain
    // pointer, so its owner must keep it alive while it is registered.
    if (!state.streamManager || hook == nullptr || state.device != nullptr)
        return AK_INVALID_DEVICE_ID;
    state.device = hook;
    // The counter is not set back by DestroyDevice, so a device made after the first was destroyed
    // gets id 1, not 0 again.
    return state.nextDevice++;
}

AKRESULT DestroyDevice(AkDeviceID device)
{
    EngineState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    Journal(state, {"StreamMgr::DestroyDevice", false, 0, {device}});
    if (state.device == nullptr || device == AK_INVALID_DEVICE_ID)
        return AK_Fail;
    state.device = nullptr;
    return AK_Success;
}

IAkFileLocationResolver* GetFileLocationResolver()
{
    EngineState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.resolver;
}

void SetFileLocationResolver(IAkFileLocationResolver* resolver)
{
    EngineState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // Journaled as 1 or 0 for set or cleared, since an address would differ from run to run.
    Journal(state, {"StreamMgr::SetFileLocationResolver", false, 0, {resolver != nullptr ? 1u : 0u}});
    state.resolver = resolver;
}
} // namespace StreamMgr

namespace SoundEngine
{
void GetDefaultInitSettings(AkInitSettings& out)
{
    out = AkInitSettings{};
    out.uDefaultPoolSize = 0x400000;
    out.uMaxNumPaths = 255;
}

void GetDefaultPlatformInitSettings(AkPlatformInitSettings& out)
{
    out = AkPlatformInitSettings{};
    out.uLEngineDefaultPoolSize = 0x400000;
}

AKRESULT Init(AkInitSettings* settings, AkPlatformInitSettings* platformSettings)
{
    EngineState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    Journal(state, {"SoundEngine::Init",
                    false,
                    0,
                    {},
                    {settings != nullptr ? double(settings->uDefaultPoolSize) : 0.0,
                     platformSettings != nullptr ? double(platformSettings->uLEngineDefaultPoolSize) : 0.0}});
    // Needs MemoryMgr::Init first and refuses a second start without Term. Nothing has been
    // changed at this point, so a refused call leaves a running engine as it is.
    if (Platform::IsTestFailureRequested("audio-start") || settings == nullptr || platformSettings == nullptr ||
        !state.memoryReady || state.soundReady)
        return AK_Fail;
    state.soundReady = true;
    // What a former run may have left is reset here, since Term clears banks, objects and voices
    // but not the clock, the parameters or the listener.
    state.frame = 0;
    state.nextPlaying = 1;
    state.globalParameters.clear();
    state.listener = AkListenerPosition{{0, 0, 1}, {0, 1, 0}, {0, 0, 0}};
    const char* wavPath = std::getenv("AUREVANT_AUDIO_WAV");
    // Neither output is needed to start: if the WAV file or the device cannot be opened, a message
    // goes to stderr and Init still succeeds.
    if (wavPath != nullptr && *wavPath != '\0' && !state.wav.Open(wavPath))
        std::fprintf(stderr, "Sound engine: cannot write \"%s\"; output stays silent.\n", wavPath);
    if (std::string why; state.deviceWanted && !state.audioDevice.Open(why))
        std::fprintf(stderr, "Sound engine: no audio device (%s); the sound stays silent.\n", why.c_str());
    return AK_Success;
}

bool IsInitialized()
{
    EngineState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.soundReady;
}

void Term()
{
    EngineState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    Journal(state, {"SoundEngine::Term"});
    state.soundReady = false;
    state.banks.clear();
    state.objects.clear();
    state.positions.clear();
    // Drops the voices without their callbacks, so a client waiting for an end-of-event will not
    // get one from here.
    state.voices.clear();
    state.wav.Close();
    // Closing under the engine's lock cannot deadlock with the audio callback, because that
    // callback takes only the queue's own lock.
    state.audioDevice.Close();
}

void RegisterCodec(AkUInt32 companyId, AkUInt32 codecId, AkCreateFileSourceCallback, AkCreateBankSourceCallback)
{
    EngineState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    Journal(state, {"SoundEngine::RegisterCodec", false, 0, {companyId, codecId}});
}

AKRESULT RegisterPlugin(AkPluginType type, AkUInt32 companyId, AkUInt32 pluginId, AkCreatePluginCallback,
                        AkCreateParamCallback)
{
    EngineState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    Journal(state, {"SoundEngine::RegisterPlugin", false, 0, {uint64_t(type), companyId, pluginId}});
    return state.soundReady ? AK_Success : AK_Fail;
}

AKRESULT LoadBank(const void* inMemory, AkUInt32 size, AkBankID& outBankId)
{
    EngineState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    ::SoundEngine::Bank bank;
    // Nothing is parsed before Init has succeeded. On failure outBankId is not written and the
    // loaded banks stay as they are.
    const bool parsed = state.soundReady && ::SoundEngine::ParseBank(inMemory, size, bank);
    Journal(state, {"SoundEngine::LoadBank", false, 0, {parsed ? bank.id : 0u}, {double(size), parsed ? 1.0 : 0.0}});
    if (!parsed)
        return AK_Fail;
    outBankId = bank.id;
    // A bank with an id already loaded replaces the old one. Voices started from the old bank play
    // on, since they share ownership of their samples. std::move is only a cast, so bank.id is
    // read before the contents are moved.
    state.banks[bank.id] = std::move(bank);
    return AK_Success;
}

AKRESULT UnloadBank(AkBankID bankId, const void*)
{
    EngineState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    Journal(state, {"SoundEngine::UnloadBank", false, 0, {bankId}});
    if (state.banks.erase(bankId) == 0)
        return AK_Fail;
    // The voices are only marked here; their samples live on through their own shared pointers
    // until the next rendered block removes them.
    for (Voice& voice : state.voices)
        if (voice.bankId == bankId)
            voice.stopped = true;
    return AK_Success;
}

// 32-bit FNV-1 of the lower-cased name: multiply first, then xor; the other order would give
// different ids. "a" and "A" both give 0x050C5D7E. Overflow wraps, as unsigned arithmetic does.
AkUInt32 GetIDFromString(const char* name)
{
    if (name == nullptr)
        return AK_INVALID_UNIQUE_ID;
    AkUInt32 hash = 2166136261u;
    for (const char* c = name; *c != '\0'; ++c)
    {
        hash *= 16777619u;
        // The inner cast matters: std::tolower is undefined for negative values other than EOF,
        // which a plain char above 127 can be.
        hash ^= static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(*c)));
    }
    return hash;
}

AKRESULT RegisterGameObj(AkGameObjectID object, AkUInt32 listenerMask)
{
    EngineState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    Journal(state, {"SoundEngine::RegisterGameObj", true, object, {listenerMask}});
    if (!state.soundReady || object == 0 || object == AK_INVALID_GAME_OBJECT)
        return AK_Fail;
    // A set, so registering the same object twice succeeds and one unregister removes it.
    state.objects.insert(object);
    return AK_Success;
}

AKRESULT UnregisterGameObj(AkGameObjectID object)
{
    EngineState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    Journal(state, {"SoundEngine::UnregisterGameObj", true, object});
    // Voices on the object play on; with its position gone, PanOf puts them in the centre.
    state.positions.erase(object);
    return state.objects.erase(object) != 0 ? AK_Success : AK_Fail;
}

AkPlayingID PostEvent(AkUniqueID eventId, AkGameObjectID object, AkUInt32 flags, AkCallbackFunc callback, void* cookie)
{
    EngineState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    AkBankID bankId = 0;
    // The pointer is used only while the lock is held, so no other call can unload the bank under
    // it.
    const ::SoundEngine::BankEvent* event = state.soundReady ? FindEvent(state, eventId, bankId) : nullptr;
    const AkPlayingID playingId = event != nullptr ? state.nextPlaying++ : AK_INVALID_PLAYING_ID;
    Journal(state, {"SoundEngine::PostEvent", true, object, {eventId, flags, playingId}});
    if (event == nullptr)
        return AK_INVALID_PLAYING_ID;
    if ((event->flags & ::SoundEngine::kBankEventStop) != 0)
    {
        // Ends at the next render, like StopAll, with the stopped voices' end-of-event.
        for (Voice& voice : state.voices)
            if (voice.eventId == event->toneHz && voice.object == object)
                voice.stopped = true;
        // A stop event makes no voice, so its own flags and callback are not used, though the
        // caller still gets a valid playing id.
        return playingId;
    }
    Voice voice{};
    voice.playingId = playingId;
    voice.eventId = eventId;
    voice.bankId = bankId;
    voice.object = object;
    voice.flags = flags;
    voice.callback = callback;
    voice.cookie = cookie;
    voice.music = (event->flags & ::SoundEngine::kBankEventMusic) != 0;
    // At least one frame is added because 0 is kept for loops: an event of 0 ms posted at frame 0
    // would otherwise never end. At a rate of 48000, 250 ms would be 12000 frames.
    voice.endFrame =
        (event->flags & ::SoundEngine::kBankEventLoop) != 0
            ? 0
            : state.frame + std::max<uint64_t>(1, uint64_t(std::llround(event->durationMs * kFramesPerMs)));
    voice.mix.toneHz = static_cast<float>(event->toneHz);
    voice.mix.samples = event->samples;
    state.voices.push_back(voice);
    return playingId;
}

AKRESULT PostTrigger(AkUniqueID triggerId, AkGameObjectID object)
{
    EngineState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    Journal(state, {"SoundEngine::PostTrigger", true, object, {triggerId}});
    // The trigger is journaled and has no other effect. Success says only that the engine is up,
    // not that the id or the object is known; SetSwitch, SetState and SetActiveListeners answer
    // the same way.
    return state.soundReady ? AK_Success : AK_Fail;
}

AKRESULT SetSwitch(AkUniqueID switchGroup, AkUniqueID switchState, AkGameObjectID object)
{
    EngineState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    Journal(state, {"SoundEngine::SetSwitch", true, object, {switchGroup, switchState}});
    return state.soundReady ? AK_Success : AK_Fail;
}

AKRESULT SetState(AkUniqueID stateGroup, AkUniqueID stateId)
{
    EngineState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    Journal(state, {"SoundEngine::SetState", false, 0, {stateGroup, stateId}});
    return state.soundReady ? AK_Success : AK_Fail;
}

AKRESULT SetRTPCValue(AkUniqueID parameter, AkRtpcValue value, AkGameObjectID object, AkTimeMs transitionMs,
                      AkCurveInterpolation curve, bool bypassInternalInterpolation)
{
    EngineState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    Journal(state, {"SoundEngine::SetRTPCValue",
                    true,
                    object,
                    {parameter},
                    {value, double(transitionMs), double(curve), bypassInternalInterpolation ? 1.0 : 0.0}});
    if (!state.soundReady)
        return AK_Fail;
    // Only global values are kept, and they apply at once, whatever the transition time or curve.
    // A value for a single object is journaled and not stored.
    if (object == AK_INVALID_GAME_OBJECT)
        state.globalParameters[parameter] = value;
    return AK_Success;
}

AKRESULT SetActiveListeners(AkGameObjectID object, AkUInt32 listenerMask)
{
    EngineState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    Journal(state, {"SoundEngine::SetActiveListeners", true, object, {listenerMask}});
    return state.soundReady ? AK_Success : AK_Fail;
}

AKRESULT SetPosition(AkGameObjectID object, const AkSoundPosition& position)
{
    EngineState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    const float p[3] = {position.Position.X, position.Position.Y, position.Position.Z};
    Journal(state, {"SoundEngine::SetPosition",
                    true,
                    object,
                    {},
                    {position.Orientation.X, position.Orientation.Y, position.Orientation.Z},
                    p});
    if (!state.soundReady)
        return AK_Fail;
    // Only the place is kept, for panning; the orientation goes to the journal. The new pan is
    // heard from the next mixed block.
    state.positions[object] = position.Position;
    return AK_Success;
}

AKRESULT SetListenerPosition(const AkListenerPosition& position, AkUInt32 listenerIndex)
{
    EngineState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    const float p[3] = {position.Position.X, position.Position.Y, position.Position.Z};
    Journal(state, {"SoundEngine::SetListenerPosition",
                    false,
                    0,
                    {listenerIndex},
                    {position.OrientationFront.X, position.OrientationFront.Y, position.OrientationFront.Z,
                     position.OrientationTop.X, position.OrientationTop.Y, position.OrientationTop.Z},
                    p});
    if (!state.soundReady)
        return AK_Fail;
    // Panning uses listener 0 alone; other indices are journaled and still succeed.
    if (listenerIndex == 0)
        state.listener = position;
    return AK_Success;
}

// AK_INVALID_GAME_OBJECT stands for all objects. The voices stay in the list until the next
// rendered block, which also collects their end-of-event callbacks, so a callback's cookie must
// remain valid past this call.
void StopAll(AkGameObjectID object)
{
    EngineState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    Journal(state, {"SoundEngine::StopAll", true, object});
    for (Voice& voice : state.voices)
        if (object == AK_INVALID_GAME_OBJECT || voice.object == object)
            voice.stopped = true;
}

AKRESULT RenderAudio()
{
    EngineState& state = State();
    std::vector<PendingCallback> pending;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        Journal(state, {"SoundEngine::RenderAudio", false, 0, {}, {double(state.voices.size())}});
        if (!state.soundReady)
            return AK_Fail;
        // The count is taken once, before the loop, so the blocks pushed here do not shorten it.
        // Callbacks from all the blocks gather in one list, the earliest block first.
        for (uint32_t block = BlocksToRender(state); block > 0; --block)
            RenderBlock(state, pending);
    }
    // Outside the lock: a callback may post the next event.
    for (PendingCallback& call : pending)
        call.callback(call.type, &call.info);
    return AK_Success;
}
} // namespace SoundEngine

namespace MusicEngine
{
void GetDefaultInitSettings(AkMusicSettings& out)
{
    out = AkMusicSettings{};
}

AKRESULT Init(AkMusicSettings* settings)
{
    EngineState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    Journal(state, {"MusicEngine::Init"});
    // Needs SoundEngine::Init first; unlike that call, a repeated one succeeds.
    if (settings == nullptr || !state.soundReady)
        return AK_Fail;
    state.musicReady = true;
    return AK_Success;
}

void Term()
{
    EngineState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    Journal(state, {"MusicEngine::Term"});
    state.musicReady = false;
}
} // namespace MusicEngine
} // namespace AK

namespace SoundEngine
{
// Read only by SoundEngine::Init, so it must be called before that. It neither opens nor closes a
// device on a running engine, and Term leaves the choice in place for the next start.
void UseAudioDevice(bool on)
{
    AK::EngineState& state = AK::State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.deviceWanted = on;
}

namespace Test
{
bool AudioDeviceOpen()
{
    AK::EngineState& state = AK::State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.audioDevice.IsOpen();
}

size_t AudioDeviceQueuedFrames()
{
    AK::EngineState& state = AK::State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.audioDevice.QueuedFrames();
}

// Counts voices marked as stopped until a rendered block removes them, so it does not fall right
// after StopAll.
uint32_t PlayingCount()
{
    AK::EngineState& state = AK::State();
    std::lock_guard<std::mutex> guard(state.lock);
    return static_cast<uint32_t>(state.voices.size());
}

// Moves in whole blocks. It keeps its last value after Term and goes back to 0 at the next
// successful Init.
double AudioTimeMs()
{
    AK::EngineState& state = AK::State();
    std::lock_guard<std::mutex> guard(state.lock);
    return AK::TimeMs(state);
}
} // namespace Test
} // namespace SoundEngine

/*
 * Wraps the sound engine behind free functions that test g_audioOn first and then translate ids,
 * axes and callback bits for the engine. Init brings up memory, streaming, sound and music in that
 * order, creates the IO hook and its device, and raises the flag last; Term takes it all down
 * again. LayerState holds what the layer itself owns: the hook, the game-object ids in use and the
 * bank images, the last two each under their own lock. A bank image belongs to the layer but is
 * read by the engine, so it may be freed only after the engine has unloaded or replaced it.
 */
#include "Audio/LLAudio.h"

#include "Audio/LLAudioIO.h"
#include "Platform/File.h"
#include "Platform/Memory.h"
#include "SoundEngine/SoundEngine.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <sys/mman.h>
#include <vector>

namespace
{
// Read by every operation on any thread, written only by Init and Term.
std::atomic<bool> g_audioOn{false};

// A bank is read whole into one block: refuse sizes no bank of ours comes near.
constexpr uint64_t kMaxBankBytes = 256ull << 20;
constexpr size_t kBankAlignment = 128;

struct LayerState
{
    LLAudio::PathCallback pathCallback = nullptr;
    LLAudio::LowLevelIOHook* hook = nullptr;
    std::mutex objectLock;
    // The id is the index. Slot 0 is never handed out, as 0 doubles as "none found" in
    // RegisterGameObject.
    std::vector<uint8_t> objectSlots; // in-use flag per game-object id
    std::mutex bankLock;
    // An unloaded bank keeps its key with a null image, so readers of the map must expect null.
    std::map<uint32_t, void*> banks; // bank id -> image
};

LayerState& State()
{
    static LayerState state;
    return state;
}

struct PluginRow
{
    AK::AkPluginType type;
    uint32_t company;
    uint32_t pluginId;
};
// Callers name a plug-in by its row number here, so the order of rows in the .def file is part of
// the interface.
constexpr PluginRow kPlugins[] = {
#define LLAUDIO_PLUGIN(type, company, id) {AK::AkPluginType(type), company, id},
#include "Audio/LLAudioPlugins.def"
#undef LLAUDIO_PLUGIN
};
constexpr int32_t kPluginCount = static_cast<int32_t>(sizeof(kPlugins) / sizeof(kPlugins[0]));

struct CallbackBitRow
{
    uint32_t programBit;
    uint32_t engineFlag;
};
constexpr CallbackBitRow kCallbackBits[] = {
#define LLAUDIO_CALLBACK_BIT(bit, flag) {bit, flag},
#include "Audio/LLAudioCallbackBits.def"
#undef LLAUDIO_CALLBACK_BIT
};

// The engine's creation functions of codecs and plug-ins: the kit keeps only registrations.
void* NoCreation()
{
    return nullptr;
}

constexpr uint32_t kVorbisCodec = 4;
constexpr uint32_t kAudioInputPlugin = 200;
constexpr AK::AkGameObjectID kAllObjects = AK::AK_INVALID_GAME_OBJECT;

void AudioInputExecute(AK::AkPlayingID, AK::AkAudioBuffer* buffer)
{
    // No audio-input provider exists: the source is always out of data.
    buffer->uValidFrames = 0;
    buffer->eState = AK::AK_NoMoreData;
}
void AudioInputGetFormat(AK::AkPlayingID, AK::AkAudioFormat&)
{
}
float AudioInputGetGain(AK::AkPlayingID)
{
    return 1.0f;
}

bool RegisterPlugins(const int32_t* list)
{
    // A null list registers nothing and succeeds. Any other list must end with kPluginListEnd, the
    // only thing that stops the walk; the marker is tested before the range check.
    for (const int32_t* index = list; index != nullptr && *index != LLAudio::kPluginListEnd; ++index)
    {
        if (*index < 0 || *index >= kPluginCount)
            return false;
        const PluginRow& row = kPlugins[*index];
        if (AK::SoundEngine::RegisterPlugin(row.type, row.company, row.pluginId, NoCreation, NoCreation) !=
            AK::AK_Success)
            return false;
    }
    return true;
}

// Swaps y and z, since game z is up and engine y is up: (1, 2, 3) becomes (1, 3, 2).
AK::AkVector EngineAxes(const ZhqVector3& v)
{
    return {v.x, v.z, v.y};
}
} // namespace

namespace AK
{
void* AllocHook(size_t size)
{
    return Platform::AllocateAligned(size, 16, __FILE__, __LINE__);
}

void FreeHook(void* block)
{
    Platform::Free(block);
}

void* VirtualAllocHook(void* address, size_t size, uint32_t, uint32_t)
{
    void* block = mmap(address, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure as MAP_FAILED, which is not null, so it is turned into the null an
    // allocator's caller tests for.
    return block == MAP_FAILED ? nullptr : block;
}

void VirtualFreeHook(void* address, size_t size, uint32_t)
{
    if (address != nullptr)
        munmap(address, size);
}
} // namespace AK

namespace LLAudio
{
// A failing step returns at once and undoes nothing. The flag then stays down, so operations
// remain no-ops, and Term can still take down what was built because its teardown does not depend
// on the flag.
bool Init(uint32_t defaultPoolSize, uint32_t lowerEnginePoolSize, const int32_t* pluginIndexList,
          PathCallback pathCallback)
{
    LayerState& state = State();
    state.pathCallback = pathCallback;
    {
        std::lock_guard<std::mutex> guard(state.objectLock);
        // Forgets ids from an earlier run, so numbering starts at 1 again.
        state.objectSlots.clear();
    }
    AK::AkMemSettings memory;
    memory.uMaxNumPools = 20;
    if (AK::MemoryMgr::Init(&memory) != AK::AK_Success)
        return false;
    AK::AkStreamMgrSettings streams;
    AK::StreamMgr::GetDefaultSettings(streams);
    if (AK::StreamMgr::Create(streams) == nullptr)
        return false;
    AK::AkInitSettings init;
    AK::AkPlatformInitSettings platform;
    AK::SoundEngine::GetDefaultInitSettings(init);
    AK::SoundEngine::GetDefaultPlatformInitSettings(platform);
    init.uDefaultPoolSize = defaultPoolSize;
    platform.uLEngineDefaultPoolSize = lowerEnginePoolSize;
    if (AK::SoundEngine::Init(&init, &platform) != AK::AK_Success)
        return false;
    AK::AkMusicSettings music;
    AK::MusicEngine::GetDefaultInitSettings(music);
    if (AK::MusicEngine::Init(&music) != AK::AK_Success)
        return false;
    AK::SoundEngine::RegisterCodec(0, kVorbisCodec, NoCreation, NoCreation);
    if (!RegisterPlugins(pluginIndexList))
        return false;
    if (AK::SoundEngine::RegisterPlugin(AK::AkPluginTypeSource, 0, kAudioInputPlugin, NoCreation, NoCreation) !=
        AK::AK_Success)
        return false;
    AK::SetAudioInputCallbacks(AudioInputExecute, AudioInputGetFormat, AudioInputGetGain);
    // Must exist before CreateDevice, which takes it as the device's IO hook. Term deletes it.
    state.hook = new LowLevelIOHook(pathCallback);
    AK::AkDeviceSettings device;
    AK::StreamMgr::GetDefaultDeviceSettings(device);
    device.uIOMemorySize = 0x100000;
    device.uGranularity = 8192;
    device.uSchedulerTypeFlags = 2;
    device.fTargetAutoStmBufferLength = 2000.0f;
    device.uMaxConcurrentIO = 48;
    device.bUseStreamCache = true;
    // A resolver set by someone else is left in place; Term makes the matching check before it
    // removes one.
    if (AK::StreamMgr::GetFileLocationResolver() == nullptr)
        AK::StreamMgr::SetFileLocationResolver(state.hook);
    // The hook copies this id into each file descriptor it opens.
    state.hook->m_deviceId = AK::StreamMgr::CreateDevice(device, state.hook);
    if (state.hook->m_deviceId == AK::AK_INVALID_DEVICE_ID)
        return false;
    // Raised last, so other threads cannot reach an engine that is only partly set up.
    g_audioOn = true;
    return true;
}

// Works from the users down to what they use: voices, banks, IO device, engines, stream manager,
// memory. It may also run after a failed Init.
void Term()
{
    LayerState& state = State();
    if (g_audioOn)
    {
        AK::SoundEngine::StopAll(kAllObjects);
        // The engine queues a stop and acts on it while rendering, so frames are rendered here
        // before the bank images that voices may be reading are freed.
        AK::SoundEngine::RenderAudio();
        AK::SoundEngine::RenderAudio();
    }
    {
        std::lock_guard<std::mutex> guard(state.bankLock);
        for (auto& [bankId, image] : state.banks)
        {
            // Left behind by UnloadBank, which has already released this bank.
            if (image == nullptr)
                continue;
            AK::SoundEngine::UnloadBank(bankId, image);
            Platform::Free(image);
        }
        state.banks.clear();
    }
    g_audioOn = false;
    if (state.hook != nullptr)
    {
        if (AK::StreamMgr::GetFileLocationResolver() == state.hook)
            AK::StreamMgr::SetFileLocationResolver(nullptr);
        // The device holds a pointer to the hook, so it goes before the hook is deleted.
        AK::StreamMgr::DestroyDevice(state.hook->m_deviceId);
        delete state.hook;
        state.hook = nullptr;
    }
    AK::MusicEngine::Term();
    if (AK::SoundEngine::IsInitialized())
        AK::SoundEngine::Term();
    if (AK::IAkStreamMgr* streams = AK::IAkStreamMgr::Get())
        streams->Destroy();
    // Last, because the engines and the stream manager allocate from these pools.
    if (AK::MemoryMgr::IsInitialized())
        AK::MemoryMgr::Term();
}

bool IsOn()
{
    return g_audioOn;
}

// Reads the whole file into one block and lets the engine use it in place. On success the block
// stays in state.banks under the id the engine reports, until UnloadBank, Term or a reload of the
// same bank frees it; on failure it is freed here.
uint32_t LoadBankFromFile(const char16_t* fullPath)
{
    if (!g_audioOn || fullPath == nullptr)
        return kInvalidId;
    Platform::File file;
    file.m_uiOpenMode = Platform::FILE_MODE_READ;
    file.m_uiShareMode = Platform::FILE_SHARE_READ;
    if (Platform::OpenFile(fullPath, file) != Platform::IO_OK)
        return kInvalidId;
    const uint64_t size = file.m_uiSize;
    // The upper limit of 268,435,456 bytes also keeps the cast to 32 bits below from losing
    // anything.
    if (size == 0 || size > kMaxBankBytes)
    {
        file.Close();
        return kInvalidId;
    }
    void* image = Platform::AllocateAligned(size, kBankAlignment, __FILE__, __LINE__);
    uint64_t bytesRead = 0;
    const bool read = image != nullptr && file.Read(0, size, image, &bytesRead) == Platform::IO_OK && bytesRead == size;
    file.Close();
    AK::AkBankID bankId = 0;
    if (!read || AK::SoundEngine::LoadBank(image, static_cast<uint32_t>(size), bankId) != AK::AK_Success)
    {
        Platform::Free(image);
        return kInvalidId;
    }
    void* replaced = nullptr;
    {
        LayerState& state = State();
        std::lock_guard<std::mutex> guard(state.bankLock);
        // A first load creates a null entry; a reload finds the earlier image, which is freed
        // after the lock is released.
        void*& entry = state.banks[bankId];
        replaced = entry;
        entry = image;
    }
    // The engine now reads the new image; the one it replaced would otherwise leak.
    if (replaced != nullptr && replaced != image)
        Platform::Free(replaced);
    return bankId;
}

void UnloadBank(uint32_t bankId)
{
    if (!g_audioOn)
        return;
    void* image = nullptr;
    {
        LayerState& state = State();
        std::lock_guard<std::mutex> guard(state.bankLock);
        // Taking the image and leaving null under the lock means that of two threads unloading the
        // same bank only one gets the block to free. An unknown id yields null.
        void*& entry = state.banks[bankId];
        image = entry;
        entry = nullptr;
    }
    // Before the free, as the engine may read the image until it has unloaded the bank.
    AK::SoundEngine::UnloadBank(bankId, image);
    Platform::Free(image);
}

uint32_t GetIDFromString(const char* name)
{
    if (!g_audioOn || name == nullptr || *name == '\0')
        return kInvalidId;
    return AK::SoundEngine::GetIDFromString(name);
}

// Hands out the lowest free id, so ids are reused soon after release. The first call grows the
// empty table to 32 slots and returns 1; with 1 to 31 taken, the next grows it to 64 and returns
// 32.
uint32_t RegisterGameObject()
{
    if (!g_audioOn)
        return kInvalidId;
    LayerState& state = State();
    uint32_t id = 0;
    {
        std::lock_guard<std::mutex> guard(state.objectLock);
        std::vector<uint8_t>& slots = state.objectSlots;
        for (uint32_t i = 1; i < slots.size(); ++i)
            if (slots[i] == 0)
            {
                id = i;
                break;
            }
        if (id == 0)
        {
            const uint32_t oldSize = static_cast<uint32_t>(slots.size());
            // Doubling keeps reallocations rare although the size grows by 32: at size and
            // capacity 64, 96 slots are needed and 128 are reserved.
            if (slots.capacity() < oldSize + 32)
                slots.reserve(std::max<size_t>(slots.capacity() * 2, oldSize + 32));
            slots.resize(oldSize + 32, 0);
            id = oldSize == 0 ? 1 : oldSize;
        }
        // Marked while the lock is held, so a parallel call cannot choose the same id.
        slots[id] = 1;
    }
    AK::SoundEngine::RegisterGameObj(id, 1);
    return id;
}

void UnregisterGameObject(uint32_t gameObject)
{
    if (!g_audioOn || gameObject == kInvalidId || gameObject == 0)
        return;
    // The engine drops the object before the slot is freed. The other way round, another thread
    // could get this id and have its new object unregistered here.
    AK::SoundEngine::UnregisterGameObj(gameObject);
    LayerState& state = State();
    std::lock_guard<std::mutex> guard(state.objectLock);
    if (gameObject < state.objectSlots.size())
        state.objectSlots[gameObject] = 0;
}

// Bits without a table row are dropped. A mask of 3 (beat and bar) gathers the flags of the rows
// for bits 1 and 2.
uint32_t EngineFlagsFromBits(uint32_t bits)
{
    uint32_t flags = 0;
    for (const CallbackBitRow& row : kCallbackBits)
        if ((bits & row.programBit) != 0)
            flags |= row.engineFlag;
    return flags;
}

uint32_t BitsFromEngineFlags(uint32_t flags)
{
    uint32_t bits = 0;
    for (const CallbackBitRow& row : kCallbackBits)
        if ((flags & row.engineFlag) != 0)
            bits |= row.programBit;
    return bits;
}

// Takes the cookie to be an EventDelegate, so it may only be paired with posts that pass one, as
// PostEventWithCallback does. The delegate gets program bits, not engine flags.
void EventCallbackThunk(AK::AkCallbackType type, AK::AkCallbackInfo* info)
{
    auto* delegate = info != nullptr ? static_cast<EventDelegate*>(info->pCookie) : nullptr;
    if (delegate == nullptr || delegate->IsEmpty())
        return;
    (*delegate)(BitsFromEngineFlags(type));
}

// Off gives 0, the engine's invalid playing id, and not kInvalidId as the id functions do. The
// engine takes the event first and the object second, the reverse of this layer.
uint32_t PostEvent(uint32_t gameObject, uint32_t eventId)
{
    if (!g_audioOn)
        return 0;
    return AK::SoundEngine::PostEvent(eventId, gameObject);
}

uint32_t PostEventWithCallback(uint32_t gameObject, uint32_t eventId, uint32_t callbackBits, EventDelegate* delegate)
{
    if (!g_audioOn)
        return 0;
    return AK::SoundEngine::PostEvent(eventId, gameObject, EngineFlagsFromBits(callbackBits), EventCallbackThunk,
                                      delegate);
}

// The mask is still given in program bits, but the callback gets the engine's own flags and finds
// the cookie in info->pCookie.
void PostEventWithEngineCallback(uint32_t gameObject, uint32_t eventId, uint32_t callbackBits, void* cookie,
                                 EngineCallback callback)
{
    if (!g_audioOn)
        return;
    AK::SoundEngine::PostEvent(eventId, gameObject, EngineFlagsFromBits(callbackBits), callback, cookie);
}

void PostTrigger(uint32_t gameObject, uint32_t triggerId)
{
    if (g_audioOn)
        AK::SoundEngine::PostTrigger(triggerId, gameObject);
}

void SetSwitch(uint32_t gameObject, uint32_t switchGroup, uint32_t switchState)
{
    if (g_audioOn)
        AK::SoundEngine::SetSwitch(switchGroup, switchState, gameObject);
}

void SetState(uint32_t stateGroup, uint32_t state)
{
    if (g_audioOn)
        AK::SoundEngine::SetState(stateGroup, state);
}

void SetRTPCValue(uint32_t parameterId, int32_t value)
{
    // The invalid object id selects the global scope, and a duration of 0 applies the value
    // without a ramp.
    if (g_audioOn)
        AK::SoundEngine::SetRTPCValue(parameterId, static_cast<float>(value), kAllObjects, 0,
                                      AK::AkCurveInterpolation_Linear, false);
}

void SetRTPCValueOnObject(uint32_t gameObject, uint32_t parameterId, int32_t value)
{
    if (g_audioOn)
        AK::SoundEngine::SetRTPCValue(parameterId, static_cast<float>(value), gameObject, 0,
                                      AK::AkCurveInterpolation_Linear, false);
}

void SetActiveListeners(uint32_t gameObject, uint32_t listenerMask)
{
    // Keeps the low eight bits, one per listener: 0x1FF becomes 0xFF.
    if (g_audioOn)
        AK::SoundEngine::SetActiveListeners(gameObject, listenerMask & 0xFFu);
}

void SetPosition(uint32_t gameObject, const ZhqVector3& position)
{
    if (!g_audioOn)
        return;
    // Orientation is already in engine axes: a fixed (0, 1, 0), which is game up.
    const AK::AkSoundPosition engine{EngineAxes(position), {0.0f, 1.0f, 0.0f}};
    AK::SoundEngine::SetPosition(gameObject, engine);
}

void SetListenerPosition(const ZhqVector3& position, const ZhqVector3& front, uint32_t listenerIndex)
{
    if (!g_audioOn)
        return;
    // The order is front, top, position, unlike this function's parameters. Top is fixed to game
    // up, so listener roll is not passed on.
    const AK::AkListenerPosition engine{EngineAxes(front), {0.0f, 1.0f, 0.0f}, EngineAxes(position)};
    AK::SoundEngine::SetListenerPosition(engine, listenerIndex);
}

void StopAll(uint32_t gameObject)
{
    if (g_audioOn)
        AK::SoundEngine::StopAll(gameObject);
}
} // namespace LLAudio

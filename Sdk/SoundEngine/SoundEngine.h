#pragma once
// The sound-engine kit: the calls the sound-engine layer makes, with the kit's own names.
// Output levels: off (Init fails when the "audio-start" test failure is requested), silent
// (events play for their bank durations and fire their callbacks, nothing is heard), WAV
// (AUREVANT_AUDIO_WAV=<file>: each playing event's frames, or a tone, mixed into a 48 kHz
// stereo file) and the audio device (UseAudioDevice: the same mix, heard).
// AUREVANT_AUDIO_JOURNAL=<file> writes one JSON line per call.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace AK
{
using AKRESULT = int32_t;
constexpr AKRESULT AK_Success = 1;
constexpr AKRESULT AK_Fail = 2;
constexpr AKRESULT AK_NoMoreData = 46;

using AkUInt32 = uint32_t;
using AkUniqueID = uint32_t;
using AkBankID = uint32_t;
using AkPlayingID = uint32_t;
using AkDeviceID = uint32_t;
using AkFileID = uint32_t;
using AkGameObjectID = uint64_t;
using AkRtpcValue = float;
using AkTimeMs = int32_t;

constexpr AkPlayingID AK_INVALID_PLAYING_ID = 0;
constexpr AkUniqueID AK_INVALID_UNIQUE_ID = 0;
constexpr AkDeviceID AK_INVALID_DEVICE_ID = 0xFFFFFFFFu;
constexpr AkGameObjectID AK_INVALID_GAME_OBJECT = ~AkGameObjectID(0);

enum AkCallbackType : uint32_t
{
    AK_EndOfEvent = 0x1,
    AK_Marker = 0x4,
    AK_MusicSyncBeat = 0x100,
    AK_MusicSyncBar = 0x200,
    AK_MusicSyncExit = 0x800,
    AK_MusicSyncUserCue = 0x2000,
    AK_MusicSyncPoint = 0x4000,
    AK_MIDIEvent = 0x10000,
};

enum AkCurveInterpolation : int32_t
{
    AkCurveInterpolation_Linear = 4,
};

struct AkCallbackInfo
{
    void* pCookie;
    AkGameObjectID gameObjID;
};
struct AkEventCallbackInfo : AkCallbackInfo
{
    AkPlayingID playingID;
    AkUniqueID eventID;
};
using AkCallbackFunc = void (*)(AkCallbackType type, AkCallbackInfo* info);

struct AkVector
{
    float X;
    float Y;
    float Z;
};
struct AkSoundPosition
{
    AkVector Position;
    AkVector Orientation;
};
struct AkListenerPosition
{
    AkVector OrientationFront;
    AkVector OrientationTop;
    AkVector Position;
};

struct AkMemSettings
{
    AkUInt32 uMaxNumPools = 0;
};
struct AkStreamMgrSettings
{
    AkUInt32 uMemorySize = 0;
};
struct AkDeviceSettings
{
    AkUInt32 uIOMemorySize = 0;
    AkUInt32 uGranularity = 0;
    AkUInt32 uSchedulerTypeFlags = 0;
    float fTargetAutoStmBufferLength = 0.0f;
    AkUInt32 uMaxConcurrentIO = 0;
    bool bUseStreamCache = false;
};
struct AkInitSettings
{
    AkUInt32 uDefaultPoolSize = 0;
    AkUInt32 uMaxNumPaths = 0;
};
struct AkPlatformInitSettings
{
    AkUInt32 uLEngineDefaultPoolSize = 0;
};
struct AkMusicSettings
{
    float fStreamingLookAheadRatio = 1.0f;
};

// Low-level IO.
enum AkOpenMode : int32_t
{
    AK_OpenModeRead = 0,
    AK_OpenModeWrite = 1,
    AK_OpenModeWriteOvrwr = 2,
    AK_OpenModeReadWrite = 3,
};
struct AkFileSystemFlags
{
    AkUInt32 uCompanyID = 0;
    AkUInt32 uCodecID = 0;
    AkUInt32 uCustomParamSize = 0;
    void* pCustomParam = nullptr;
    bool bIsLanguageSpecific = false;
};
struct AkFileDesc
{
    int64_t iFileSize = 0;
    AkUInt32 uSector = 0;
    AkUInt32 uCustomParamSize = 0;
    void* pCustomParam = nullptr;
    AkDeviceID deviceID = AK_INVALID_DEVICE_ID;
};
struct AkIoHeuristics
{
    float fDeadline = 0.0f;
    int32_t priority = 0;
};
struct AkAsyncIOTransferInfo;
using AkIOCallback = void (*)(AkAsyncIOTransferInfo* transfer, AKRESULT result);
struct AkAsyncIOTransferInfo
{
    void* pBuffer = nullptr;
    AkUInt32 uBufferSize = 0;
    AkUInt32 uRequestedSize = 0;
    uint64_t uFilePosition = 0;
    AkIOCallback pCallback = nullptr;
    void* pCookie = nullptr;
};
struct AkDeviceDesc
{
    AkDeviceID deviceID = AK_INVALID_DEVICE_ID;
};

class IAkFileLocationResolver
{
public:
    virtual ~IAkFileLocationResolver() = default;
    virtual AKRESULT Open(AkFileID fileId, AkOpenMode mode, AkFileSystemFlags* flags, bool& syncOpen,
                          AkFileDesc& desc) = 0;
    virtual AKRESULT Open(const char16_t* fileName, AkOpenMode mode, AkFileSystemFlags* flags, bool& syncOpen,
                          AkFileDesc& desc) = 0;
};

class IAkIOHookDeferred
{
public:
    virtual ~IAkIOHookDeferred() = default;
    virtual AKRESULT Close(AkFileDesc& desc) = 0;
    virtual AkUInt32 GetBlockSize(AkFileDesc& desc) = 0;
    virtual void GetDeviceDesc(AkDeviceDesc& out) = 0;
    virtual AkUInt32 GetDeviceData() = 0;
    virtual AKRESULT Read(AkFileDesc& desc, const AkIoHeuristics& heuristics, AkAsyncIOTransferInfo& transfer) = 0;
    virtual AKRESULT Write(AkFileDesc& desc, const AkIoHeuristics& heuristics, AkAsyncIOTransferInfo& transfer) = 0;
    virtual void Cancel(AkFileDesc& desc, AkAsyncIOTransferInfo& transfer, bool& cancelAllForFile) = 0;
};

class IAkStreamMgr
{
public:
    static IAkStreamMgr* Get();
    virtual void Destroy() = 0;

protected:
    virtual ~IAkStreamMgr() = default;
};

// Plug-ins and codecs: the kit keeps only their registrations.
using AkCreatePluginCallback = void* (*)();
using AkCreateParamCallback = void* (*)();
using AkCreateFileSourceCallback = void* (*)();
using AkCreateBankSourceCallback = void* (*)();
enum AkPluginType : int32_t
{
    AkPluginTypeSource = 2,
    AkPluginTypeEffect = 3,
};

// The audio-input source's callbacks.
struct AkAudioBuffer
{
    AkUInt32 uValidFrames = 0;
    AKRESULT eState = AK_Success;
};
struct AkAudioFormat
{
    AkUInt32 uSampleRate = 0;
    AkUInt32 uChannels = 0;
};
using AkAudioInputPluginExecuteCallbackFunc = void (*)(AkPlayingID playingId, AkAudioBuffer* buffer);
using AkAudioInputPluginGetFormatCallbackFunc = void (*)(AkPlayingID playingId, AkAudioFormat& format);
using AkAudioInputPluginGetGainCallbackFunc = float (*)(AkPlayingID playingId);
void SetAudioInputCallbacks(AkAudioInputPluginExecuteCallbackFunc execute,
                            AkAudioInputPluginGetFormatCallbackFunc getFormat,
                            AkAudioInputPluginGetGainCallbackFunc getGain);

// Memory hooks: the program defines them; the kit itself allocates on its own.
void* AllocHook(size_t size);
void FreeHook(void* block);
void* VirtualAllocHook(void* address, size_t size, uint32_t allocationType, uint32_t protect);
void VirtualFreeHook(void* address, size_t size, uint32_t freeType);

namespace MemoryMgr
{
AKRESULT Init(AkMemSettings* settings);
bool IsInitialized();
void Term();
} // namespace MemoryMgr

namespace StreamMgr
{
void GetDefaultSettings(AkStreamMgrSettings& out);
IAkStreamMgr* Create(const AkStreamMgrSettings& settings);
void GetDefaultDeviceSettings(AkDeviceSettings& out);
AkDeviceID CreateDevice(const AkDeviceSettings& settings, IAkIOHookDeferred* hook);
AKRESULT DestroyDevice(AkDeviceID device);
IAkFileLocationResolver* GetFileLocationResolver();
void SetFileLocationResolver(IAkFileLocationResolver* resolver);
} // namespace StreamMgr

namespace SoundEngine
{
void GetDefaultInitSettings(AkInitSettings& out);
void GetDefaultPlatformInitSettings(AkPlatformInitSettings& out);
AKRESULT Init(AkInitSettings* settings, AkPlatformInitSettings* platformSettings);
bool IsInitialized();
void Term();

void RegisterCodec(AkUInt32 companyId, AkUInt32 codecId, AkCreateFileSourceCallback fileCreate,
                   AkCreateBankSourceCallback bankCreate);
AKRESULT RegisterPlugin(AkPluginType type, AkUInt32 companyId, AkUInt32 pluginId, AkCreatePluginCallback create,
                        AkCreateParamCallback createParam);

// Banks are loaded from memory: the block must stay valid until UnloadBank.
AKRESULT LoadBank(const void* inMemory, AkUInt32 size, AkBankID& outBankId);
AKRESULT UnloadBank(AkBankID bankId, const void* inMemory);

// 32-bit FNV-1 over the lower-cased name; 0 for null.
AkUInt32 GetIDFromString(const char* name);

AKRESULT RegisterGameObj(AkGameObjectID object, AkUInt32 listenerMask);
AKRESULT UnregisterGameObj(AkGameObjectID object);
// AK_INVALID_PLAYING_ID when no loaded bank holds the event.
AkPlayingID PostEvent(AkUniqueID eventId, AkGameObjectID object, AkUInt32 flags = 0, AkCallbackFunc callback = nullptr,
                      void* cookie = nullptr);
AKRESULT PostTrigger(AkUniqueID triggerId, AkGameObjectID object);
AKRESULT SetSwitch(AkUniqueID switchGroup, AkUniqueID switchState, AkGameObjectID object);
AKRESULT SetState(AkUniqueID stateGroup, AkUniqueID state);
AKRESULT SetRTPCValue(AkUniqueID parameter, AkRtpcValue value, AkGameObjectID object = AK_INVALID_GAME_OBJECT,
                      AkTimeMs transitionMs = 0, AkCurveInterpolation curve = AkCurveInterpolation_Linear,
                      bool bypassInternalInterpolation = false);
AKRESULT SetActiveListeners(AkGameObjectID object, AkUInt32 listenerMask);
AKRESULT SetPosition(AkGameObjectID object, const AkSoundPosition& position);
AKRESULT SetListenerPosition(const AkListenerPosition& position, AkUInt32 listenerIndex = 0);
void StopAll(AkGameObjectID object = AK_INVALID_GAME_OBJECT);
// Mixes one 1024-frame block (on the audio device: as many as keep it fed, maybe none),
// advances the audio clock and fires the callbacks of the events that ended, on the calling
// thread.
AKRESULT RenderAudio();
} // namespace SoundEngine

namespace MusicEngine
{
void GetDefaultInitSettings(AkMusicSettings& out);
AKRESULT Init(AkMusicSettings* settings);
void Term();
} // namespace MusicEngine
} // namespace AK

namespace SoundEngine
{
// A line of the program's own in the journal, beside the engine's calls (what the program
// tried that never reached the engine, such as a bank list it did not find).
void JournalNote(const char* call, std::initializer_list<uint64_t> ids, const char* text);
// Whether the next Init opens the desktop's audio device (the program runs in a window). Without
// a device Init still succeeds: one line on stderr and the sound stays silent.
void UseAudioDevice(bool on);

namespace Test
{
// Keeps the journal's lines in memory as well (from the next call on); Take also clears them.
void KeepJournal(bool on);
std::vector<std::string> JournalLines();
std::vector<std::string> TakeJournal();
// Called with each journal line as it is written while the journal is kept (null: none).
using JournalListener = void (*)(const std::string& line);
void SetJournalListener(JournalListener listener);
// Playing events right now.
uint32_t PlayingCount();
// The audio clock in milliseconds.
double AudioTimeMs();
bool AudioDeviceOpen();
// Rendered frames the device has not taken yet.
size_t AudioDeviceQueuedFrames();
} // namespace Test
} // namespace SoundEngine

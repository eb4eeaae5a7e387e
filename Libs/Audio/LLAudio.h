#pragma once
// The sound-engine layer: the only code that calls the sound engine. Every operation does
// nothing (ids -1) until Init has fully succeeded and again after Term, so the program runs
// unchanged without sound. Game positions (z up) reach the engine as (x, z, y).
#include "Types/FastDelegate.h"
#include "Types/Math/ZhqVector.h"

#include <cstdint>

namespace AK
{
enum AkCallbackType : uint32_t;
struct AkCallbackInfo;
} // namespace AK

namespace LLAudio
{
// File name -> full path into out (capacity in characters); true when written.
using PathCallback = bool (*)(const char16_t* name, char16_t* out, uint32_t capacity);
// Receives the program's callback bits; runs on the thread that renders audio.
using EventDelegate = fastdelegate::FastDelegate1<uint32_t>;
using EngineCallback = void (*)(AK::AkCallbackType type, AK::AkCallbackInfo* info);

// The program's callback bits.
constexpr uint32_t kCallbackBeat = 1;
constexpr uint32_t kCallbackBar = 2;
constexpr uint32_t kCallbackUserCue = 4;
constexpr uint32_t kCallbackMarker = 8;
constexpr uint32_t kCallbackExit = 16;
constexpr uint32_t kCallbackSyncPoint = 32;
constexpr uint32_t kCallbackMidi = 64;
constexpr uint32_t kCallbackEndOfEvent = 128;

// Plug-in list end marker.
constexpr int32_t kPluginListEnd = 11;

constexpr uint32_t kInvalidId = 0xFFFFFFFFu;

bool Init(uint32_t defaultPoolSize, uint32_t lowerEnginePoolSize, const int32_t* pluginIndexList,
          PathCallback pathCallback);
void Term();
bool IsOn();

// -1 on failure (off, missing file, short read, a size of 0 or above 256 MiB, engine refusal).
uint32_t LoadBankFromFile(const char16_t* fullPath);
void UnloadBank(uint32_t bankId);

uint32_t GetIDFromString(const char* name);
uint32_t RegisterGameObject();
void UnregisterGameObject(uint32_t gameObject);

uint32_t PostEvent(uint32_t gameObject, uint32_t eventId);
// The delegate must outlive every sound posted with it: only its address reaches the engine.
// The playing id like PostEvent: 0 when the engine refused the post, which then never calls back.
uint32_t PostEventWithCallback(uint32_t gameObject, uint32_t eventId, uint32_t callbackBits, EventDelegate* delegate);
void PostEventWithEngineCallback(uint32_t gameObject, uint32_t eventId, uint32_t callbackBits, void* cookie,
                                 EngineCallback callback);
void PostTrigger(uint32_t gameObject, uint32_t triggerId);
void SetSwitch(uint32_t gameObject, uint32_t switchGroup, uint32_t switchState);
void SetState(uint32_t stateGroup, uint32_t state);
void SetRTPCValue(uint32_t parameterId, int32_t value);
void SetRTPCValueOnObject(uint32_t gameObject, uint32_t parameterId, int32_t value);
void SetActiveListeners(uint32_t gameObject, uint32_t listenerMask);
void SetPosition(uint32_t gameObject, const ZhqVector3& position);
void SetListenerPosition(const ZhqVector3& position, const ZhqVector3& front, uint32_t listenerIndex);
void StopAll(uint32_t gameObject);

// Program bits <-> engine flags, through one table.
uint32_t EngineFlagsFromBits(uint32_t bits);
uint32_t BitsFromEngineFlags(uint32_t flags);
void EventCallbackThunk(AK::AkCallbackType type, AK::AkCallbackInfo* info);
} // namespace LLAudio

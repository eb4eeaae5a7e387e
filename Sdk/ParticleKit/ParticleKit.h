#pragma once
// Our particle kit: effect definitions read in place from their blobs, and point particles
// simulated inside one memory block that the caller gives. Everything is deterministic: each
// emitter draws from a fixed pseudo-random sequence seeded from its effect's seed and its index,
// so the same calls give the same particles on every run.
//
// Definition blobs (the chunk layout is in KitFormat.h). FixDefinitionOffsets checks every
// chunk, offset, count and reference against the blob's length and 4-byte alignment before it
// writes anything; a blob that fails is left as it was. After the fix-up bytes 0-7 of the blob
// hold the kit's prepared mark, and every later use checks the blob again in its fixed-up form.
//
// Emitter definition fields the kit reads beyond the documented ones (offsets from the
// definition's start, floats unless noted):
//   0    rotation rate, degrees per second
//   8    weight of the system's global vector in the particles' acceleration
//   108  particle lifetime in seconds (0 or less: 1)
//   112  initial speed along the emitter's z axis
//   116  half-angle of the emission cone, degrees
//   124, 128, 164  first, middle and last size key (the middle key's life fraction is at 120)
//   184  acceleration, three floats
//   224  emission duration in seconds (0 or less: until stopped)
// and the documented ones: colour keys (16-64, fractions at 80 and 84), base extents (136: the
// particles start spread over width x height in the emitter's x-y plane), base angle (152, the
// first rotation), emission rate (204), maximum live particles (228; 0 or less: no limit),
// burst count (260) with its random interval (548-552; 0: one burst at the start), animation
// rate (264) over the texture reference count, time scale (272; 0 or less: 1), flags word 1
// bits 0x100000, 0x10000000, 0x20000000, 0x40000000 and the animation bits 1, 2, 4, 0x40000,
// flags word 3 bit 0x10, and bit 31 of flags word 1 (no distance-fade callback).
// Child lists are fixed up, given their parent's matrix and reached by ChildDefinition; the kit
// does not simulate children. A particle that dies creates one emitter per resolved spawn
// reference of its emitter's definition, through callback 6, at the particle's position.
//
// Time: an update's step covers [time, time + step). An emitter's run-until time and emission
// duration are met by the time at the start of a step; a particle ages in the step that emits
// it and dies (is freed in post-processing) in the step its age reaches its lifetime.
//
// Emitter flags: 4 drawn (set at creation), 8 disabled (no emission, not drawn), 16 finished
// (emission ended for good: duration, run-until time or StopEmission), 64 distance fade on
// (callback 11 is asked only then). An emitter dies in post-processing once it is finished and
// has no live particle left; an effect whose emitters are all gone is released there too.
#include <cstddef>
#include <cstdint>

namespace ParticleKit
{
inline constexpr uint32_t kDefinitionVersion = 118;
inline constexpr uint32_t kMaxEmitterDefinitions = 128;
// The kit refuses a memory block larger than this (QueryMemorySize gives 0).
inline constexpr size_t kMaxMemoryBytes = size_t(1) << 30;

inline constexpr uint32_t kFlagDrawn = 4;
inline constexpr uint32_t kFlagDisabled = 8;
inline constexpr uint32_t kFlagFinished = 16;
inline constexpr uint32_t kFlagDistanceFade = 64;

struct Context;
struct Definition;
struct EmitterDefinition; // the definition's bytes inside its blob
struct System;
struct Effect;
struct Emitter;

struct Particle
{
    float position[3];
    float velocity[3];
    float age;
    float lifetime;
    float size;
    float color[4];
    float rotation;
    uint32_t frame;
    uint32_t startFrame;
    uint32_t emitter; // index in the context's emitter pool
    uint32_t next;    // next particle of the same emitter, kNone at the end
    uint8_t alive;
    uint8_t dying;
};
inline constexpr uint32_t kNone = 0xFFFFFFFFu;

// ---- Memory.
struct Limits
{
    uint32_t systems = 1;
    uint32_t emitters = 0;
    uint32_t particles = 0;
    uint32_t effects = 0;
    uint32_t definitions = 0;
};
void SetAlignment(uint32_t alignment);
// Bytes for one block holding every pool; 0 when the counts do not fit kMaxMemoryBytes.
size_t QueryMemorySize(const Limits& limits);
// 0 on success with *context made (and current); non-zero when the block is too small,
// misaligned or null.
int Initialize(void* block, size_t size, const Limits& limits, Context** context);
Context* GetCurrentContext();
void SetCurrentContext(Context* context);
// Frees the pools (every definition, effect and system of the context goes with them).
void Shutdown(Context* context);

// ---- Definitions.
// The version of the first emitter definition in chunk order; 0 when there is none or the
// chunk chain leaves the blob.
uint32_t DefinitionVersion(const void* blob, size_t size);
// Checks, then turns offsets into pointers, child lists and spawn references; once per blob
// (true again for a blob already fixed up at this address). On false *why says what failed.
bool FixDefinitionOffsets(void* blob, size_t size, const char** why);
bool IsFixedUp(const void* blob, size_t size);
// 0 and *definition for a fixed-up blob; non-zero when the blob is not fixed up, fails its
// check, or the pool is full.
int LoadDefinition(void* blob, size_t size, Context* context, Definition** definition);
void ReleaseDefinition(Definition* definition);
uint32_t EmitterDefinitionCount(const Definition* definition);
EmitterDefinition* GetEmitterDefinition(const Definition* definition, uint32_t index);
// The emitter definition's chunk name; "" for a child.
const char* EmitterDefinitionName(const Definition* definition, const EmitterDefinition* emitter);
// Type 3 record of the emitter (its n words, unaligned) and type 4 group (its bytes); null
// when none.
const uint8_t* NamedRecordOf(const Definition* definition, uint32_t index, uint32_t* count);
const uint8_t* TaggedRecordsOf(const Definition* definition, uint32_t index);
uint32_t ChildDefinitionCount(const EmitterDefinition* emitter);
EmitterDefinition* ChildDefinition(const EmitterDefinition* emitter, uint32_t index);
// The child list itself (what callback 6 hands back); null without one.
const void* ChildList(const EmitterDefinition* emitter);
// The emitter definitions of a fixed-up blob in chunk order, without loading it; false when
// the blob is not fixed up or fails its check. At most kMaxEmitterDefinitions.
bool ListEmitterDefinitions(void* blob, size_t size, EmitterDefinition* (&emitters)[kMaxEmitterDefinitions],
                            uint32_t* count);

enum class ReferenceList
{
    Textures,
    Shaders,
    Spawns,
};
uint32_t ReferenceCount(const EmitterDefinition* emitter, ReferenceList list);
// A reference's file name counts by its base name: after the last back-slash or slash.
const char* BaseName(const char* fileName);
uint32_t ReferenceKind(const EmitterDefinition* emitter, ReferenceList list, uint32_t index);
const char* ReferenceFileName(const EmitterDefinition* emitter, ReferenceList list, uint32_t index);
uint64_t ReferenceSlot(const EmitterDefinition* emitter, ReferenceList list, uint32_t index);
void SetReferenceSlot(EmitterDefinition* emitter, ReferenceList list, uint32_t index, uint64_t value);
// The data of the first property block of that kind; null when none.
const uint8_t* FindPropertyBlock(const EmitterDefinition* emitter, uint32_t kind, uint32_t* size);

// Parameters 0-32 by id (15-21 are not defined: false). Sizes: 0-3 and 7 and 24 are 16 bytes,
// 13 is 24 bytes, 12, 14, 22 and 30 one byte, all others 4 bytes; `size` must match.
bool GetParameter(const EmitterDefinition* emitter, uint32_t id, void* value, uint32_t size);
bool SetParameter(EmitterDefinition* emitter, uint32_t id, const void* value, uint32_t size);
uint32_t DefinitionFlags(const EmitterDefinition* emitter, uint32_t word); // words 1, 2, 3
uint8_t VariantGroup(const EmitterDefinition* emitter);
void GetDefinitionMatrix(const EmitterDefinition* emitter, float matrix[16]);
void SetDefinitionMatrix(EmitterDefinition* emitter, const float matrix[16]);

// ---- Callbacks, called on the thread that drives the kit.
struct SpawnResult
{
    Emitter* emitter = nullptr;
    const void* childList = nullptr;
    System* system = nullptr;
};
struct Callbacks
{
    // 6: a particle's death asks for a spawned emitter; non-zero refuses.
    int (*spawn)(Effect* effect, EmitterDefinition* definition, Emitter* parent, const char* name,
                 SpawnResult* result) = nullptr;
    // 8: an emitter is destroyed.
    void (*emitterDestroyed)(Emitter* emitter) = nullptr;
    // 10: after an emission step while the emitter has live particles.
    int (*meshEmission)(Emitter* emitter) = nullptr;
    // 11: the emitter's distance fade factor, 0 (gone) to 1 (fully shown): its particles' alpha
    // is multiplied by it. Emitters not asked keep factor 1.
    float (*distanceFade)(Emitter* emitter) = nullptr;
    // 12: the emitter's time reached its run-until time; null: StopEmission.
    void (*runUntil)(Emitter* emitter) = nullptr;
    // 13: the effect finished (no emitter left) or is released.
    void (*effectFinished)(Effect* effect) = nullptr;
};

// ---- System.
int CreateSystem(const char* name, uint32_t maxParticles, Context* context, System** system);
void DestroySystem(System* system);
// Option 0: the system matrix (null: identity).
void SetSystemMatrix(System* system, const float* matrix);
// Option 2: draw order 0 creation order, 1-5 by the definitions' sort value.
void SetDrawOrder(System* system, uint32_t mode);
void SetGlobalVector(System* system, const float vector[3]);
// Emitters: time, distance fade, emission (callbacks 10, 12).
void PreProcess(System* system, float seconds);
// Ages and moves the particles of the pool's range; disjoint ranges may run at once.
void ProcessParticleRange(System* system, uint32_t start, uint32_t count);
// Frees dead particles (spawning, callback 6), destroys finished emitters (8), releases
// effects with none left (13), orders the effects and lists the emitters to draw.
void PostProcess(System* system, float seconds);
uint32_t LiveParticleCount(const System* system);
uint32_t ParticleHighWater(const System* system); // highest live index + 1
const Particle* ParticleAt(const System* system, uint32_t index);
// Particles the last pre-processing could not emit because the pool was full (at most the
// pool's size per emitter and step: bursts are capped by the pool, rates by 10^6 a step).
uint32_t RefusedParticleCount(const System* system);
uint32_t GetDrawList(const System* system, Emitter* const** emitters);
// Callback 10's view: the particles emitted by the emitter's last step.
uint32_t GetEmissionList(const System* system, const Particle* const** particles);

// ---- Effects. The seed starts the effect's emitters' sequences (the program gives the
// definition's key).
// Names of effects and emitters are labels of the caller's; the kit keeps none.
// The callbacks, when given, are the effect's and its emitters' from the start (as
// SetEffectCallbacks would set them, without a second pass).
int CreateEffect(const char* name, Definition* definition, Context* context, uint64_t seed, Effect** effect,
                 const Callbacks* callbacks = nullptr);
// Creation with its set-up in one pass: as CreateEffect, then AttachEffect to the system,
// SetEffectMatrix, SetEffectScale, SetEffectUser and StartEffect, for those given.
struct EffectStart
{
    const Callbacks* callbacks = nullptr; // copied
    // Or a set that outlives the effect and does not change (a constant): kept as given.
    const Callbacks* lastingCallbacks = nullptr;
    System* system = nullptr;
    const float* matrix = nullptr;
    // The given matrix's first three rows are taken times this (a scaling in front of it).
    float matrixRowScale = 1.0f;
    float scale = 1.0f;
    void* user = nullptr;
    bool start = false;
    // When given, receives the effect's emitters in order and a null after them (room for
    // kMaxEmitterDefinitions + 1).
    Emitter** emitters = nullptr;
};
int CreateEffect(const char* name, Definition* definition, Context* context, uint64_t seed, Effect** effect,
                 const EffectStart& start);
int AttachEffect(Effect* effect, System* system);
void StartEffect(Effect* effect);
void DetachEffect(Effect* effect);
// Calls callback 13, then 8 for each emitter, and frees the effect.
void ReleaseEffect(Effect* effect);
// Frees the effect and its emitters without a callback: for an owner dropping all its records.
void DiscardEffect(Effect* effect);
// DiscardEffect for every effect attached to the system, in one pass.
void DiscardEffects(System* system);
void SetEffectCallbacks(Effect* effect, const Callbacks& callbacks);
// Sets or clears the flag on every emitter of the effect.
void SetEffectFlag(Effect* effect, uint32_t flag, bool on);
Emitter* FirstEmitter(const Effect* effect);
Emitter* NextEmitter(const Emitter* emitter);
void* GetEffectUser(const Effect* effect);
void SetEffectUser(Effect* effect, void* user);
// The emitters are placed by this matrix (with their own and the system's) when they are next
// updated or their place is read.
void SetEffectMatrix(Effect* effect, const float matrix[16]);
void SetEffectScale(Effect* effect, float scale);
void GetEffectPosition(const Effect* effect, float position[3]);
// Moves the effect, its emitters (position and cached matrix) and their live particles.
void TranslateEffect(Effect* effect, const float delta[3]);

// ---- Emitters.
int CreateEmitter(EmitterDefinition* definition, Effect* effect, const char* name, Emitter** emitter);
Effect* EffectOf(const Emitter* emitter);
EmitterDefinition* DefinitionOf(const Emitter* emitter);
void* GetEmitterUser(const Emitter* emitter);
void SetEmitterUser(Emitter* emitter, void* user);
float EmitterTime(const Emitter* emitter);
float EmitterRunUntil(const Emitter* emitter);
void SetEmitterRunUntil(Emitter* emitter, float time); // 0: no limit
void GetEmitterPosition(const Emitter* emitter, float position[3]);
void GetEmitterMatrix(const Emitter* emitter, float matrix[16]);
uint32_t EmitterFlags(const Emitter* emitter);
void SetEmitterFlag(Emitter* emitter, uint32_t flag, bool on);
void SetEmitterFlags(Emitter* emitter, uint32_t flags); // the whole word
// SetEmitterUser, the flags set then cleared, and, when minimumRun is not negative, the run-until
// time minimumRun from the emitter's time: a new emitter's set-up in one call.
void SetUpEmitter(Emitter* emitter, void* user, uint32_t setFlags, uint32_t clearFlags, float minimumRun);
// Ends emission for good; particles that never age out go at once.
void StopEmission(Emitter* emitter);
uint32_t EmitterParticleCount(const Emitter* emitter);
const Particle* FirstParticle(const Emitter* emitter);
const Particle* NextParticle(const Emitter* emitter, const Particle* particle);
void SetEmitterCallbacks(Emitter* emitter, const Callbacks& callbacks);
} // namespace ParticleKit

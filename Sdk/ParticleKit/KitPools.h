#pragma once
// The kit's pools, all inside the caller's memory block: the context at its start, then the
// definitions, systems, effects (with their simulation-only sides and own callback sets),
// emitters (with their simulation states) and particles, their free stacks and the scratch
// lists of the frame. Effects and emitters are split by use so that creation and release touch
// one cache line of each.
#include "ParticleKit/ParticleKit.h"

namespace ParticleKit
{
inline constexpr uint32_t kNameBytes = 64;
inline constexpr uint32_t kCallbackSets = 8;

struct Definition
{
    uint8_t used;
    uint8_t* blob;
    uint64_t size;
    uint32_t emitterCount;
    uint32_t startCount; // emitters an effect starts with: those no spawn reference targets
    uint32_t childCount;
    uint64_t emitters[kMaxEmitterDefinitions]; // data offsets
    uint64_t names[kMaxEmitterDefinitions];    // chunk offsets (their names)
    uint64_t namedRecords[kMaxEmitterDefinitions];
    uint64_t taggedRecords[kMaxEmitterDefinitions];
    Context* context;
};

// What the simulation reads of an emitter definition, decoded once when the emitter starts.
struct EmitterParams
{
    float rotationRate;
    float globalWeight;
    float lifetime;
    float speed;
    float cone;
    float sizeKeys[3];
    float sizeMiddle;
    float acceleration[3];
    float duration;
    float colorKeys[4][4];
    float colorFractions[2];
    float extents[2];
    float baseAngle;
    float rate;
    float maxLive;
    uint32_t burstCount;
    float burstInterval[2];
    float animationRate;
    uint32_t frameCount;
    float timeScale;
    uint32_t flags1;
    uint32_t flags3;
    uint32_t spawnCount;
};

// The pools are split by use: what creation, the lists and release touch is one cache line per
// emitter (Emitter) in one array, and the simulation's own state (EmitterState) is a second
// array by the same index, set up when the emitter is first simulated (Decode) or placed.
struct alignas(64) Emitter
{
    uint8_t used;
    uint8_t decoded;
    uint8_t bursted;
    uint8_t spawned; // placed by its particle, not by the effect's matrix
    uint32_t flags;
    Effect* effect;
    EmitterDefinition* definition;
    void* user;
    const Callbacks* callbacks; // a set of the context's table, or the state's own
    uint32_t next;              // next emitter of the effect
    uint32_t ordinal;           // position in the effect, for the seed
    uint32_t firstParticle;
    uint32_t particleCount;
    float time;
    float runUntil;
};
static_assert(sizeof(Emitter) == 64);

struct EmitterState
{
    float carry;
    float nextBurst;
    float fade; // the distance fade factor of the current update (1: fully shown)
    float step; // scaled seconds of the current update
    // Set by the simulation (any thread, through std::atomic_ref) once a particle of the
    // emitter dies in the update; only such emitters are walked to collect the dead.
    uint8_t dyingNoted;
    uint64_t random;
    float position[3];
    float globalVector[3];
    float matrix[16];
    EmitterParams params;
    Callbacks ownCallbacks; // when the context's table is full
};

// As for emitters: one line for creation, the lists and release, one for the matrix; what the
// simulation alone reads (EffectSide) and the rarely used own callbacks are arrays apart.
struct alignas(64) Effect
{
    uint8_t used;
    uint8_t attached;
    uint8_t started;
    uint8_t placed; // kPlaced, kPlaceOwed or kPlaceAtUpdate
    uint32_t nextLive;
    Context* context;
    Definition* definition;
    System* system;
    void* user;
    const Callbacks* callbacks;
    uint32_t firstEmitter;
    uint32_t lastEmitter;
    uint32_t emitterCount;
    uint32_t previousLive; // attached effects, in creation order
    float matrix[16];
};
static_assert(sizeof(Effect) == 128);

// Packed, so that creation touches a quarter of a line for it.
struct EffectSide
{
    uint64_t seed;
    float scale;
};

// Emitters are placed lazily, at the first update or read of their place: the matrix the effect
// was given is kept until then. An owed placement uses the system's matrix of the moment it was
// owed (SetSystemMatrix places owed effects first); one made at attachment waits for the update.
inline constexpr uint8_t kPlaceAtUpdate = 0;
inline constexpr uint8_t kPlaced = 1;
inline constexpr uint8_t kPlaceOwed = 2;

struct System
{
    uint8_t used;
    Context* context;
    uint32_t maxParticles;
    uint32_t drawOrder;
    float matrix[16];
    float globalVector[3];
    uint32_t firstLive; // attached effects
    uint32_t lastLive;
    uint32_t drawCount;
    uint32_t emissionCount;
    uint32_t refusedParticles; // of the last pre-processing
    char name[kNameBytes];
};

struct Context
{
    Limits limits;
    Definition* definitions;
    System* systems;
    Effect* effects;
    EffectSide* effectSides;
    Callbacks* effectCallbacks; // own sets, when the table is full
    Emitter* emitters;
    EmitterState* emitterStates;
    Particle* particles;
    uint32_t* freeEffects;
    uint32_t* freeEmitters;
    uint32_t freeEffectCount;
    uint32_t freeEmitterCount;
    uint32_t freeParticle; // chain through Particle::next
    uint32_t liveParticles;
    uint32_t highWater;
    Emitter** drawList;
    const Particle** emissionList;
    // Distinct callback sets, shared by the effects and emitters that use them.
    Callbacks callbackSets[kCallbackSets];
    uint32_t callbackSetCount;
    uint32_t lastCallbackSet;
};

// Pool helpers of the kit's files.
void FreeParticles(Context& context, Emitter& emitter);
uint32_t NewParticle(Context& context);
void DestroyEmitter(Emitter& emitter);
void PlaceEmitters(Effect& effect);
void EnsurePlaced(Effect& effect);
// The context's copy of the set, or own when the table is full.
const Callbacks* ShareCallbacks(Context& context, const Callbacks& callbacks, Callbacks& own);
inline uint32_t IndexOf(const Context& context, const Emitter& emitter)
{
    return uint32_t(&emitter - context.emitters);
}
inline uint32_t IndexOf(const Context& context, const Effect& effect)
{
    return uint32_t(&effect - context.effects);
}
inline EffectSide& SideOf(const Effect& effect)
{
    return effect.context->effectSides[IndexOf(*effect.context, effect)];
}
inline EmitterState& StateOf(const Emitter& emitter)
{
    const Context& context = *emitter.effect->context;
    return context.emitterStates[IndexOf(context, emitter)];
}
void CopyName(char (&to)[kNameBytes], const char* from);
void Multiply(const float a[16], const float b[16], float out[16]);
extern const float kIdentity[16];
} // namespace ParticleKit

#pragma once
// The kit's pools, all inside the caller's memory block: the context at its start, then the
// definitions, systems, effects, emitters and particles with their free stacks and the scratch
// lists of the frame.
#include "ParticleKit/ParticleKit.h"

namespace ParticleKit
{
inline constexpr uint32_t kNameBytes = 64;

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

struct Emitter
{
    uint8_t used;
    uint8_t decoded;
    uint8_t bursted;
    uint8_t spawned; // placed by its particle, not by the effect's matrix
    uint32_t index;  // in the pool
    Effect* effect;
    EmitterDefinition* definition;
    uint32_t next;    // next emitter of the effect
    uint32_t ordinal; // position in the effect, for the seed
    void* user;
    Callbacks callbacks;
    float time;
    float runUntil;
    float carry;
    float nextBurst;
    float fade;
    float step; // scaled seconds of the current update
    uint32_t flags;
    float position[3];
    float matrix[16];
    float globalVector[3];
    uint32_t firstParticle;
    uint32_t particleCount;
    uint64_t random;
    EmitterParams params;
    char name[kNameBytes];
};

struct Effect
{
    uint8_t used;
    uint8_t attached;
    uint8_t started;
    uint8_t placed; // emitters follow the effect's (and the system's) matrix
    uint32_t index;
    Context* context;
    Definition* definition;
    System* system;
    uint64_t seed;
    void* user;
    Callbacks callbacks;
    float matrix[16];
    float scale;
    uint32_t firstEmitter;
    uint32_t lastEmitter;
    uint32_t emitterCount;
    uint32_t previousLive; // attached effects, in creation order
    uint32_t nextLive;
    char name[kNameBytes];
};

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
    Emitter* emitters;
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
};

// Pool helpers of the kit's files.
Emitter* NewEmitter(Context& context);
void FreeEmitter(Context& context, Emitter& emitter);
void FreeParticles(Context& context, Emitter& emitter);
uint32_t NewParticle(Context& context);
void DestroyEmitter(Emitter& emitter);
void PlaceEmitters(Effect& effect);
void CopyName(char (&to)[kNameBytes], const char* from);
void Multiply(const float a[16], const float b[16], float out[16]);
extern const float kIdentity[16];
} // namespace ParticleKit

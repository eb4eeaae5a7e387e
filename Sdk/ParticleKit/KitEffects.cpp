#include <cstdint>
#include <cstring>

#include "ParticleKit/KitFormat.h"
#include "ParticleKit/KitPools.h"

namespace ParticleKit
{
namespace
{
bool IsSpawnTarget(const EmitterDefinition* definition)
{
    return (DefinitionFlags(definition, 1) & Format::kSpawnTarget) != 0;
}

// The identity times m is m itself, bit for bit, when no element of m is -0 or non-finite:
// the product's sums of 0 * x terms would turn a -0 into +0 and spread an inf or NaN as NaN.
bool KeptByIdentity(const float m[16])
{
    uint32_t bad = 0;
    for (int i = 0; i < 16; ++i)
    {
        uint32_t bits;
        std::memcpy(&bits, &m[i], sizeof bits);
        bad |= static_cast<uint32_t>((bits & 0x7f800000u) == 0x7f800000u) | static_cast<uint32_t>(bits == 0x80000000u);
    }
    return bad == 0;
}

void Place(Emitter& emitter)
{
    const Effect& effect = *emitter.effect;
    float own[16];
    GetDefinitionMatrix(emitter.definition, own);
    // Most definitions place their emitters at the effect's origin.
    if (std::memcmp(own, kIdentity, sizeof(kIdentity)) == 0 && KeptByIdentity(effect.matrix))
        std::memcpy(emitter.matrix, effect.matrix, sizeof(emitter.matrix));
    else
        Multiply(own, effect.matrix, emitter.matrix);
    if (effect.system != nullptr && std::memcmp(effect.system->matrix, kIdentity, sizeof(kIdentity)) != 0)
        Multiply(emitter.matrix, effect.system->matrix, emitter.matrix);
    std::memcpy(emitter.position, emitter.matrix + 12, sizeof(emitter.position));
}

void Append(Effect& effect, Emitter& emitter)
{
    Context& context = *effect.context;
    emitter.effect = &effect;
    emitter.ordinal = effect.emitterCount++;
    if (effect.firstEmitter == kNone)
        effect.firstEmitter = emitter.index;
    else
        context.emitters[effect.lastEmitter].next = emitter.index;
    effect.lastEmitter = emitter.index;
    emitter.callbacks = effect.callbacks;
}

void Unlink(System& system, Effect& effect)
{
    Context& context = *system.context;
    if (effect.previousLive != kNone)
        context.effects[effect.previousLive].nextLive = effect.nextLive;
    else
        system.firstLive = effect.nextLive;
    if (effect.nextLive != kNone)
        context.effects[effect.nextLive].previousLive = effect.previousLive;
    else
        system.lastLive = effect.previousLive;
    effect.previousLive = effect.nextLive = kNone;
}
} // namespace

void PlaceEmitters(Effect& effect)
{
    for (Emitter* e = FirstEmitter(&effect); e != nullptr; e = NextEmitter(e))
        if (e->spawned == 0)
            Place(*e);
    effect.placed = 1;
}

void DestroyEmitter(Emitter& emitter)
{
    Effect& effect = *emitter.effect;
    Context& context = *effect.context;
    if (emitter.callbacks.emitterDestroyed != nullptr)
        emitter.callbacks.emitterDestroyed(&emitter);
    uint32_t previous = kNone;
    for (uint32_t i = effect.firstEmitter; i != kNone && i != emitter.index; i = context.emitters[i].next)
        previous = i;
    if (previous == kNone)
        effect.firstEmitter = emitter.next;
    else
        context.emitters[previous].next = emitter.next;
    if (effect.lastEmitter == emitter.index)
        effect.lastEmitter = previous;
    --effect.emitterCount;
    FreeEmitter(context, emitter);
}

int CreateEffect(const char* name, Definition* definition, Context* context, uint64_t seed, Effect** out,
                 const Callbacks* callbacks)
{
    if (definition == nullptr || context == nullptr || out == nullptr || definition->used == 0 ||
        definition->context != context)
        return 1;
    if (context->freeEffectCount == 0 || definition->startCount > context->freeEmitterCount)
        return 2;
    const uint32_t index = context->freeEffects[--context->freeEffectCount];
    Effect& effect = context->effects[index];
    effect.used = 1;
    effect.attached = effect.started = effect.placed = 0;
    effect.system = nullptr;
    effect.user = nullptr;
    effect.emitterCount = 0;
    effect.index = index;
    effect.context = context;
    effect.definition = definition;
    effect.seed = seed;
    effect.scale = 1.0f;
    effect.callbacks = callbacks != nullptr ? *callbacks : Callbacks{};
    effect.firstEmitter = effect.lastEmitter = kNone;
    effect.previousLive = effect.nextLive = kNone;
    std::memcpy(effect.matrix, kIdentity, sizeof(effect.matrix));
    CopyName(effect.name, name);
    for (uint32_t i = 0; i < definition->emitterCount; ++i)
    {
        EmitterDefinition* emitterDefinition = GetEmitterDefinition(definition, i);
        if (IsSpawnTarget(emitterDefinition))
            continue;
        Emitter& emitter = *NewEmitter(*context);
        emitter.definition = emitterDefinition;
        CopyName(emitter.name, reinterpret_cast<const char*>(definition->blob + definition->names[i]));
        Append(effect, emitter);
        // Placed by the effect's matrix: SetEffectMatrix, or the first update.
    }
    *out = &effect;
    return 0;
}

int AttachEffect(Effect* effect, System* system)
{
    if (effect == nullptr || system == nullptr || effect->attached != 0 || system->context != effect->context)
        return 1;
    Context& context = *system->context;
    effect->system = system;
    effect->attached = 1;
    effect->previousLive = system->lastLive;
    effect->nextLive = kNone;
    if (system->lastLive != kNone)
        context.effects[system->lastLive].nextLive = effect->index;
    else
        system->firstLive = effect->index;
    system->lastLive = effect->index;
    effect->placed = 0;
    return 0;
}

void StartEffect(Effect* effect)
{
    if (effect != nullptr)
        effect->started = 1;
}

void DetachEffect(Effect* effect)
{
    if (effect == nullptr || effect->attached == 0)
        return;
    Unlink(*effect->system, *effect);
    effect->attached = 0;
}

void ReleaseEffect(Effect* effect)
{
    if (effect == nullptr || effect->used == 0)
        return;
    if (effect->callbacks.effectFinished != nullptr)
        effect->callbacks.effectFinished(effect);
    while (effect->firstEmitter != kNone)
        DestroyEmitter(effect->context->emitters[effect->firstEmitter]);
    DetachEffect(effect);
    effect->used = 0;
    Context& context = *effect->context;
    context.freeEffects[context.freeEffectCount++] = effect->index;
}

void SetEffectCallbacks(Effect* effect, const Callbacks& callbacks)
{
    if (effect == nullptr)
        return;
    effect->callbacks = callbacks;
    for (Emitter* e = FirstEmitter(effect); e != nullptr; e = NextEmitter(e))
        e->callbacks = callbacks;
}

void SetEffectFlag(Effect* effect, uint32_t flag, bool on)
{
    for (Emitter* e = FirstEmitter(effect); e != nullptr; e = NextEmitter(e))
        SetEmitterFlag(e, flag, on);
}

Emitter* FirstEmitter(const Effect* effect)
{
    if (effect == nullptr || effect->firstEmitter == kNone)
        return nullptr;
    return &effect->context->emitters[effect->firstEmitter];
}

Emitter* NextEmitter(const Emitter* emitter)
{
    if (emitter == nullptr || emitter->next == kNone)
        return nullptr;
    return &emitter->effect->context->emitters[emitter->next];
}

void* GetEffectUser(const Effect* effect) { return effect != nullptr ? effect->user : nullptr; }
void SetEffectUser(Effect* effect, void* user)
{
    if (effect != nullptr)
        effect->user = user;
}

void SetEffectMatrix(Effect* effect, const float matrix[16])
{
    if (effect == nullptr)
        return;
    std::memcpy(effect->matrix, matrix, sizeof(effect->matrix));
    PlaceEmitters(*effect);
}

void SetEffectScale(Effect* effect, float scale)
{
    if (effect != nullptr)
        effect->scale = scale;
}

void GetEffectPosition(const Effect* effect, float position[3])
{
    std::memcpy(position, effect->matrix + 12, 3 * sizeof(float));
}

void TranslateEffect(Effect* effect, const float delta[3])
{
    if (effect == nullptr)
        return;
    Context& context = *effect->context;
    for (int k = 0; k < 3; ++k)
        effect->matrix[12 + k] += delta[k];
    for (Emitter* e = FirstEmitter(effect); e != nullptr; e = NextEmitter(e))
    {
        for (int k = 0; k < 3; ++k)
        {
            e->position[k] += delta[k];
            e->matrix[12 + k] += delta[k];
        }
        for (uint32_t i = e->firstParticle; i != kNone; i = context.particles[i].next)
            for (int k = 0; k < 3; ++k)
                context.particles[i].position[k] += delta[k];
    }
}

int CreateEmitter(EmitterDefinition* definition, Effect* effect, const char* name, Emitter** out)
{
    if (definition == nullptr || effect == nullptr || out == nullptr)
        return 1;
    Emitter* emitter = NewEmitter(*effect->context);
    if (emitter == nullptr)
        return 2;
    emitter->definition = definition;
    emitter->spawned = 1;
    CopyName(emitter->name, name != nullptr && *name != 0 ? name : "SEmitter0");
    Append(*effect, *emitter);
    Place(*emitter);
    *out = emitter;
    return 0;
}

Effect* EffectOf(const Emitter* emitter) { return emitter != nullptr ? emitter->effect : nullptr; }
EmitterDefinition* DefinitionOf(const Emitter* emitter) { return emitter != nullptr ? emitter->definition : nullptr; }
void* GetEmitterUser(const Emitter* emitter) { return emitter != nullptr ? emitter->user : nullptr; }
void SetEmitterUser(Emitter* emitter, void* user)
{
    if (emitter != nullptr)
        emitter->user = user;
}
float EmitterTime(const Emitter* emitter) { return emitter->time; }
float EmitterRunUntil(const Emitter* emitter) { return emitter->runUntil; }
void SetEmitterRunUntil(Emitter* emitter, float time)
{
    if (emitter != nullptr)
        emitter->runUntil = time;
}
void GetEmitterPosition(const Emitter* emitter, float position[3])
{
    std::memcpy(position, emitter->position, sizeof(emitter->position));
}
void GetEmitterMatrix(const Emitter* emitter, float matrix[16])
{
    std::memcpy(matrix, emitter->matrix, sizeof(emitter->matrix));
}
uint32_t EmitterFlags(const Emitter* emitter) { return emitter != nullptr ? emitter->flags : 0; }
void SetEmitterFlag(Emitter* emitter, uint32_t flag, bool on)
{
    if (emitter != nullptr)
        emitter->flags = on ? emitter->flags | flag : emitter->flags & ~flag;
}

void StopEmission(Emitter* emitter)
{
    if (emitter == nullptr)
        return;
    emitter->flags |= kFlagFinished;
    // Particles that never age out would outlive their emitter for ever.
    if ((DefinitionFlags(emitter->definition, 1) & 0x30100000u) != 0 ||
        (DefinitionFlags(emitter->definition, 3) & 0x10u) != 0)
        FreeParticles(*emitter->effect->context, *emitter);
}

uint32_t EmitterParticleCount(const Emitter* emitter) { return emitter != nullptr ? emitter->particleCount : 0; }

const Particle* FirstParticle(const Emitter* emitter)
{
    if (emitter == nullptr || emitter->firstParticle == kNone)
        return nullptr;
    return &emitter->effect->context->particles[emitter->firstParticle];
}

const Particle* NextParticle(const Emitter* emitter, const Particle* particle)
{
    if (emitter == nullptr || particle == nullptr || particle->next == kNone)
        return nullptr;
    return &emitter->effect->context->particles[particle->next];
}

void SetEmitterCallbacks(Emitter* emitter, const Callbacks& callbacks)
{
    if (emitter != nullptr)
        emitter->callbacks = callbacks;
}
} // namespace ParticleKit

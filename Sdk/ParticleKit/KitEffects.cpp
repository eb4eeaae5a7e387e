/*
 * Hands out effects and emitters from a context's fixed pools, places them in space and gives them
 * back. Both pools are arrays with a stack of free indices, and lists link by index, with kNone as
 * the end. CreateEffect fills an effect and appends one emitter for each definition that is not a
 * spawn target; CreateEmitter adds further ones, marked as spawned. Emitter matrices are worked
 * out late: the placed field says whether PlaceEmitters still has to run, and readers call
 * EnsurePlaced first. An attached effect sits on its system's live list and must come off it when
 * its index returns to the pool.
 */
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
    return (Format::ReadU32(reinterpret_cast<const uint8_t*>(definition), Format::kFlags1) & Format::kSpawnTarget) != 0;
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
        // An exponent of all ones means inf or NaN, and the sign bit alone is -0: 1.0f,
        // 0x3f800000, passes, while minus infinity, 0xff800000, is caught by the mask.
        bad |= static_cast<uint32_t>((bits & 0x7f800000u) == 0x7f800000u) | static_cast<uint32_t>(bits == 0x80000000u);
    }
    return bad == 0;
}

// The pools' emitters live and die here, with the effects that own them (inlined into the
// creation loop, its hot path).
[[gnu::always_inline]] inline Emitter* NewEmitter(Context& context)
{
    // Null tells CreateEmitter that the pool is empty; CreateEffect has compared startCount with
    // the free count beforehand and does not test for it.
    if (context.freeEmitterCount == 0)
        return nullptr;
    const uint32_t index = context.freeEmitters[--context.freeEmitterCount];
    Emitter& e = context.emitters[index];
    // The first cache line only: the simulation's state is set up by Decode, the matrix and
    // position by the placement, both before they are read.
    e.used = 1;
    e.decoded = 0;
    e.bursted = 0;
    e.spawned = 0;
    e.flags = kFlagDrawn;
    e.effect = nullptr;
    e.definition = nullptr;
    e.user = nullptr;
    e.callbacks = nullptr;
    e.next = kNone;
    e.ordinal = 0;
    e.firstParticle = kNone;
    e.particleCount = 0;
    e.time = e.runUntil = 0.0f;
    return &e;
}

// Effects come in runs: the lines the next creation writes are fetched for writing now, so
// its stores do not wait for them (the pools outgrow the first-level cache).
void PrefetchNext(const Context& context)
{
    // Called after a creation has popped its own indices, so the tops of the two stacks are what
    // the next one will take.
    if (context.freeEffectCount != 0)
    {
        const Effect* next = &context.effects[context.freeEffects[context.freeEffectCount - 1]];
        __builtin_prefetch(next, 1);
        __builtin_prefetch(next->matrix, 1);
    }
    if (context.freeEmitterCount != 0)
        __builtin_prefetch(&context.emitters[context.freeEmitters[context.freeEmitterCount - 1]], 1);
}

// Returns the particles first, as the emitter holds the head of their chain. Does not unlink: the
// caller takes the emitter off its effect's list or drops the whole list.
void FreeEmitter(Context& context, Emitter& emitter)
{
    if (emitter.firstParticle != kNone)
        FreeParticles(context, emitter);
    emitter.used = 0;
    context.freeEmitters[context.freeEmitterCount++] = IndexOf(context, emitter);
}

// Applies the definition's matrix, then the effect's, then the system's, so emitter.effect must be
// set before. Elements 12 to 14 hold the translation and are copied out as the position.
void Place(Emitter& emitter)
{
    const Effect& effect = *emitter.effect;
    EmitterState& state = StateOf(emitter);
    float own[16];
    GetDefinitionMatrix(emitter.definition, own);
    // Most definitions place their emitters at the effect's origin.
    if (std::memcmp(own, kIdentity, sizeof(kIdentity)) == 0 && KeptByIdentity(effect.matrix))
        std::memcpy(state.matrix, effect.matrix, sizeof(state.matrix));
    else
        Multiply(own, effect.matrix, state.matrix);
    if (effect.system != nullptr && std::memcmp(effect.system->matrix, kIdentity, sizeof(kIdentity)) != 0)
        Multiply(state.matrix, effect.system->matrix, state.matrix);
    std::memcpy(state.position, state.matrix + 12, sizeof(state.position));
}

// Adds at the tail, so the list runs in creation order. Relies on NewEmitter having set next to
// kNone, and hands the effect's callbacks on to the emitter.
void Append(Effect& effect, Emitter& emitter)
{
    Context& context = *effect.context;
    const uint32_t index = IndexOf(context, emitter);
    emitter.effect = &effect;
    emitter.ordinal = effect.emitterCount++;
    if (effect.firstEmitter == kNone)
        effect.firstEmitter = index;
    else
        context.emitters[effect.lastEmitter].next = index;
    effect.lastEmitter = index;
    emitter.callbacks = effect.callbacks;
}

// At the end of the system's live list.
void Link(System& system, Effect& effect, uint32_t index)
{
    Context& context = *system.context;
    effect.system = &system;
    effect.attached = 1;
    effect.previousLive = system.lastLive;
    effect.nextLive = kNone;
    if (system.lastLive != kNone)
        context.effects[system.lastLive].nextLive = index;
    else
        system.firstLive = index;
    system.lastLive = index;
}

// Takes constant time, as both neighbours are known; where one is missing, the system's head or
// tail moves instead. The attached flag is left to the caller.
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

// Passes over spawned emitters, which CreateEmitter placed once; a later SetEffectMatrix therefore
// does not move them.
void PlaceEmitters(Effect& effect)
{
    for (Emitter* e = FirstEmitter(&effect); e != nullptr; e = NextEmitter(e))
        if (e->spawned == 0)
            Place(*e);
    effect.placed = kPlaced;
}

// Both kPlaceAtUpdate and kPlaceOwed count as not placed here, so a reader that asks before the
// first update still gets computed matrices.
void EnsurePlaced(Effect& effect)
{
    if (effect.placed != kPlaced)
        PlaceEmitters(effect);
}

// The callback runs first, while the emitter is still linked and whole. Links go one way, so the
// predecessor is found by walking from the head; ReleaseEffect takes the head each time, which
// ends that walk at once.
void DestroyEmitter(Emitter& emitter)
{
    Effect& effect = *emitter.effect;
    Context& context = *effect.context;
    if (emitter.callbacks->emitterDestroyed != nullptr)
        emitter.callbacks->emitterDestroyed(&emitter);
    const uint32_t index = IndexOf(context, emitter);
    uint32_t previous = kNone;
    for (uint32_t i = effect.firstEmitter; i != kNone && i != index; i = context.emitters[i].next)
        previous = i;
    if (previous == kNone)
        effect.firstEmitter = emitter.next;
    else
        context.emitters[previous].next = emitter.next;
    // Without this step, removing the tail would leave Append writing next into a freed emitter.
    // An emptied list gets kNone here.
    if (effect.lastEmitter == index)
        effect.lastEmitter = previous;
    --effect.emitterCount;
    FreeEmitter(context, emitter);
}

int CreateEffect(const char* name, Definition* definition, Context* context, uint64_t seed, Effect** out,
                 const Callbacks* callbacks)
{
    EffectStart start;
    start.callbacks = callbacks;
    return CreateEffect(name, definition, context, seed, out, start);
}

// Returns 1 for bad arguments, 2 when a pool is too small and 0 on success. The tests come before
// the first index is popped, so a failed call leaves the pools and *out as they were.
int CreateEffect(const char* /*name*/, Definition* definition, Context* context, uint64_t seed, Effect** out,
                 const EffectStart& start)
{
    if (definition == nullptr || context == nullptr || out == nullptr || definition->used == 0 ||
        definition->context != context || (start.system != nullptr && start.system->context != context))
        return 1;
    if (context->freeEffectCount == 0 || definition->startCount > context->freeEmitterCount)
        return 2;
    const uint32_t index = context->freeEffects[--context->freeEffectCount];
    Effect& effect = context->effects[index];
    effect.used = 1;
    effect.attached = 0;
    effect.started = start.start ? 1 : 0;
    // Placed at the first update, or as owed by the given matrix.
    effect.placed = start.matrix != nullptr ? kPlaceOwed : kPlaceAtUpdate;
    effect.system = nullptr;
    effect.user = start.user;
    effect.emitterCount = 0;
    effect.context = context;
    effect.definition = definition;
    context->effectSides[index] = EffectSide{seed, start.scale};
    // lastingCallbacks is kept as a bare pointer and must outlive the effect; callbacks goes
    // through ShareCallbacks instead. With neither, set 0 is used, because later code follows
    // effect.callbacks without a null test.
    if (start.lastingCallbacks != nullptr)
        effect.callbacks = start.lastingCallbacks;
    else
        effect.callbacks = start.callbacks != nullptr
                               ? ShareCallbacks(*context, *start.callbacks, context->effectCallbacks[index])
                               : &context->callbackSets[0];
    effect.firstEmitter = effect.lastEmitter = kNone;
    effect.previousLive = effect.nextLive = kNone;
    // Scales only the first three rows, elements 0 to 11. With a factor of 2, a row 1 0 0 0
    // becomes 2 0 0 0, while a last row 5 0 0 1 keeps its translation.
    if (start.matrix != nullptr && start.matrixRowScale != 1.0f)
    {
        for (int i = 0; i < 12; ++i)
            effect.matrix[i] = start.matrix[i] * start.matrixRowScale;
        for (int i = 12; i < 16; ++i)
            effect.matrix[i] = start.matrix[i];
    }
    else
        std::memcpy(effect.matrix, start.matrix != nullptr ? start.matrix : kIdentity, sizeof(effect.matrix));
    for (uint32_t i = 0; i < definition->emitterCount; ++i)
    {
        auto* emitterDefinition = reinterpret_cast<EmitterDefinition*>(definition->blob + definition->emitters[i]);
        if (IsSpawnTarget(emitterDefinition))
            continue;
        Emitter& emitter = *NewEmitter(*context);
        emitter.definition = emitterDefinition;
        // emitterCount is still the index of the emitter about to be added, so this comes before
        // Append, which raises it. The array needs one slot more than the emitters made, for the
        // closing null.
        if (start.emitters != nullptr)
            start.emitters[effect.emitterCount] = &emitter;
        Append(effect, emitter);
    }
    if (start.emitters != nullptr)
        start.emitters[effect.emitterCount] = nullptr;
    if (start.system != nullptr)
        Link(*start.system, effect, index);
    PrefetchNext(*context);
    *out = &effect;
    return 0;
}

// Refuses an effect already on a list, since Link would overwrite its neighbours, and a system of
// another context, since links are indices into one pool. Placement starts over because the
// system's matrix now takes part.
int AttachEffect(Effect* effect, System* system)
{
    if (effect == nullptr || system == nullptr || effect->attached != 0 || system->context != effect->context)
        return 1;
    Link(*system, *effect, IndexOf(*system->context, *effect));
    effect->placed = kPlaceAtUpdate;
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

// Calls effectFinished while the emitters still exist, then emitterDestroyed for each. The used
// test keeps a repeated call from pushing the same index twice, which would hand one slot to two
// effects.
void ReleaseEffect(Effect* effect)
{
    if (effect == nullptr || effect->used == 0)
        return;
    if (effect->callbacks->effectFinished != nullptr)
        effect->callbacks->effectFinished(effect);
    while (effect->firstEmitter != kNone)
        DestroyEmitter(effect->context->emitters[effect->firstEmitter]);
    DetachEffect(effect);
    effect->used = 0;
    Context& context = *effect->context;
    context.freeEffects[context.freeEffectCount++] = IndexOf(context, *effect);
}

// Ends the effect as ReleaseEffect does, but without callbacks; the emitter list is dropped whole,
// so no emitter is unlinked singly.
void DiscardEffect(Effect* effect)
{
    if (effect == nullptr || effect->used == 0)
        return;
    Context& context = *effect->context;
    for (uint32_t i = effect->firstEmitter; i != kNone;)
    {
        Emitter& emitter = context.emitters[i];
        i = emitter.next;
        FreeEmitter(context, emitter);
    }
    effect->firstEmitter = effect->lastEmitter = kNone;
    effect->emitterCount = 0;
    DetachEffect(effect);
    effect->used = 0;
    context.freeEffects[context.freeEffectCount++] = IndexOf(context, *effect);
}

// Empties the live list without callbacks. Effects skip Unlink because the system's head and tail
// are reset together at the end; nextLive is read before it is cleared.
void DiscardEffects(System* system)
{
    if (system == nullptr)
        return;
    Context& context = *system->context;
    for (uint32_t fx = system->firstLive; fx != kNone;)
    {
        Effect& effect = context.effects[fx];
        fx = effect.nextLive;
        for (uint32_t i = effect.firstEmitter; i != kNone;)
        {
            Emitter& emitter = context.emitters[i];
            i = emitter.next;
            FreeEmitter(context, emitter);
        }
        effect.firstEmitter = effect.lastEmitter = kNone;
        effect.emitterCount = 0;
        effect.previousLive = effect.nextLive = kNone;
        effect.attached = 0;
        effect.used = 0;
        context.freeEffects[context.freeEffectCount++] = IndexOf(context, effect);
    }
    system->firstLive = system->lastLive = kNone;
}

// Reaches emitters that already exist too, and replaces a set that SetEmitterCallbacks gave to one
// of them.
void SetEffectCallbacks(Effect* effect, const Callbacks& callbacks)
{
    if (effect == nullptr)
        return;
    effect->callbacks = ShareCallbacks(*effect->context, callbacks,
                                       effect->context->effectCallbacks[IndexOf(*effect->context, *effect)]);
    for (Emitter* e = FirstEmitter(effect); e != nullptr; e = NextEmitter(e))
        e->callbacks = effect->callbacks;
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

void* GetEffectUser(const Effect* effect)
{
    return effect != nullptr ? effect->user : nullptr;
}
void SetEffectUser(Effect* effect, void* user)
{
    if (effect != nullptr)
        effect->user = user;
}

// Only marks the placement as owed, so several calls in a row cost one placement if no emitter
// matrix is read in between.
void SetEffectMatrix(Effect* effect, const float matrix[16])
{
    if (effect == nullptr)
        return;
    std::memcpy(effect->matrix, matrix, sizeof(effect->matrix));
    effect->placed = kPlaceOwed;
}

void SetEffectScale(Effect* effect, float scale)
{
    if (effect != nullptr)
        SideOf(*effect).scale = scale;
}

void GetEffectPosition(const Effect* effect, float position[3])
{
    std::memcpy(position, effect->matrix + 12, 3 * sizeof(float));
}

// Shifts finished matrices, positions and particles in place instead of marking a new placement as
// owed, so spawned emitters move as well.
void TranslateEffect(Effect* effect, const float delta[3])
{
    if (effect == nullptr)
        return;
    Context& context = *effect->context;
    // Owed placements are made first: they keep the matrices they were owed for.
    EnsurePlaced(*effect);
    for (int k = 0; k < 3; ++k)
        effect->matrix[12 + k] += delta[k];
    for (Emitter* e = FirstEmitter(effect); e != nullptr; e = NextEmitter(e))
    {
        EmitterState& state = StateOf(*e);
        for (int k = 0; k < 3; ++k)
        {
            state.position[k] += delta[k];
            state.matrix[12 + k] += delta[k];
        }
        for (uint32_t i = e->firstParticle; i != kNone; i = context.particles[i].next)
            for (int k = 0; k < 3; ++k)
                context.particles[i].position[k] += delta[k];
    }
}

int CreateEmitter(EmitterDefinition* definition, Effect* effect, const char* /*name*/, Emitter** out)
{
    if (definition == nullptr || effect == nullptr || out == nullptr)
        return 1;
    Emitter* emitter = NewEmitter(*effect->context);
    if (emitter == nullptr)
        return 2;
    emitter->definition = definition;
    // PlaceEmitters will pass over this emitter, so it is placed right here. Append has to come
    // first because Place reads emitter.effect.
    emitter->spawned = 1;
    Append(*effect, *emitter);
    Place(*emitter);
    *out = emitter;
    return 0;
}

Effect* EffectOf(const Emitter* emitter)
{
    return emitter != nullptr ? emitter->effect : nullptr;
}
EmitterDefinition* DefinitionOf(const Emitter* emitter)
{
    return emitter != nullptr ? emitter->definition : nullptr;
}
void* GetEmitterUser(const Emitter* emitter)
{
    return emitter != nullptr ? emitter->user : nullptr;
}
void SetEmitterUser(Emitter* emitter, void* user)
{
    if (emitter != nullptr)
        emitter->user = user;
}
float EmitterTime(const Emitter* emitter)
{
    return emitter->time;
}
float EmitterRunUntil(const Emitter* emitter)
{
    return emitter->runUntil;
}
void SetEmitterRunUntil(Emitter* emitter, float time)
{
    if (emitter != nullptr)
        emitter->runUntil = time;
}
// May write although the emitter is const: an owed placement is made for the whole effect before
// the position is read.
void GetEmitterPosition(const Emitter* emitter, float position[3])
{
    EnsurePlaced(*emitter->effect);
    std::memcpy(position, StateOf(*emitter).position, sizeof(float[3]));
}
void GetEmitterMatrix(const Emitter* emitter, float matrix[16])
{
    EnsurePlaced(*emitter->effect);
    std::memcpy(matrix, StateOf(*emitter).matrix, sizeof(float[16]));
}
uint32_t EmitterFlags(const Emitter* emitter)
{
    return emitter != nullptr ? emitter->flags : 0;
}
// Clearing comes after setting, so a bit in both masks ends up clear: flags 1, set 6 and clear 2
// give 5. A negative minimumRun leaves runUntil alone; otherwise it counts from the emitter's
// present time, so 2 at time 1.5 gives 3.5.
void SetUpEmitter(Emitter* emitter, void* user, uint32_t setFlags, uint32_t clearFlags, float minimumRun)
{
    if (emitter == nullptr)
        return;
    emitter->user = user;
    emitter->flags = (emitter->flags | setFlags) & ~clearFlags;
    if (minimumRun >= 0.0f)
        emitter->runUntil = emitter->time + minimumRun;
}

void SetEmitterFlags(Emitter* emitter, uint32_t flags)
{
    if (emitter != nullptr)
        emitter->flags = flags;
}
void SetEmitterFlag(Emitter* emitter, uint32_t flag, bool on)
{
    if (emitter != nullptr)
        emitter->flags = on ? emitter->flags | flag : emitter->flags & ~flag;
}

// Marks the emitter as finished but keeps it in its effect's list. Its particles stay too, unless
// one of the two flag tests below holds.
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

uint32_t EmitterParticleCount(const Emitter* emitter)
{
    return emitter != nullptr ? emitter->particleCount : 0;
}

const Particle* FirstParticle(const Emitter* emitter)
{
    if (emitter == nullptr || emitter->firstParticle == kNone)
        return nullptr;
    return &emitter->effect->context->particles[emitter->firstParticle];
}

// The particle holds only an index; the emitter serves to find the pool, so both must belong to
// the same context.
const Particle* NextParticle(const Emitter* emitter, const Particle* particle)
{
    if (emitter == nullptr || particle == nullptr || particle->next == kNone)
        return nullptr;
    return &emitter->effect->context->particles[particle->next];
}

void SetEmitterCallbacks(Emitter* emitter, const Callbacks& callbacks)
{
    if (emitter != nullptr)
        emitter->callbacks = ShareCallbacks(*emitter->effect->context, callbacks, StateOf(*emitter).ownCallbacks);
}
} // namespace ParticleKit

/*
 * Lays out, fills and recycles the pools of a context inside one memory block that the caller
 * supplies and frees. Plan computes the pool offsets; QueryMemorySize uses it to find a sufficient
 * size and Initialize to place the pools, so the alignment must not change between those two
 * calls. Initialize links the free particles into a chain, from which NewParticle takes and to
 * which FreeParticles returns. ShareCallbacks keeps equal callback sets as one table entry. The
 * alignment and the current context are plain globals without locking, shared by all threads.
 */
#include <algorithm>
#include <cstring>
#include <new>

#include "ParticleKit/KitPools.h"

namespace ParticleKit
{
namespace
{
uint32_t g_alignment = 16;
Context* g_current = nullptr;

// Effects and emitters start on cache lines: their pools are laid out from the block's own
// address, so the padding depends on where the block lies.
constexpr size_t kLine = 64;

// The block's layout; false when the counts do not fit the kit's maximum. `origin` is the
// block's address modulo a cache line.
struct Layout
{
    // Offsets from the block's start, not addresses. When Plan fails, the offsets after the
    // failing pool stay unset.
    size_t definitions, systems, effects, effectSides, effectCallbacks, emitters, emitterStates, particles, freeEffects,
        freeEmitters, drawList, emissionList, total;
};
// Positions are counted from the cache line boundary at or below the block, so aligning them
// aligns the real addresses. With origin 16, a pool at position 128 lies at offset 112.
bool Plan(const Limits& limits, size_t origin, Layout& layout)
{
    const size_t cap = kMaxMemoryBytes;
    auto align = [](size_t n, size_t to) { return (n + to - 1) / to * to; };
    size_t at = align(origin + sizeof(Context), g_alignment);
    auto take = [&](size_t& offset, size_t count, size_t bytes, size_t alignment) {
        at = align(at, std::max<size_t>(g_alignment, alignment));
        offset = at - origin;
        // Dividing the cap instead of multiplying the count keeps count * bytes from overflowing.
        if (count > cap / bytes)
            return false;
        at = align(at + count * bytes, g_alignment);
        return at - origin <= cap;
    };
    const bool fits = take(layout.definitions, limits.definitions, sizeof(Definition), alignof(Definition)) &&
                      take(layout.systems, limits.systems, sizeof(System), alignof(System)) &&
                      take(layout.effects, limits.effects, sizeof(Effect), alignof(Effect)) &&
                      take(layout.effectSides, limits.effects, sizeof(EffectSide), alignof(EffectSide)) &&
                      take(layout.effectCallbacks, limits.effects, sizeof(Callbacks), alignof(Callbacks)) &&
                      take(layout.emitters, limits.emitters, sizeof(Emitter), alignof(Emitter)) &&
                      take(layout.emitterStates, limits.emitters, sizeof(EmitterState), alignof(EmitterState)) &&
                      take(layout.particles, limits.particles, sizeof(Particle), alignof(Particle)) &&
                      take(layout.freeEffects, limits.effects, sizeof(uint32_t), alignof(uint32_t)) &&
                      take(layout.freeEmitters, limits.emitters, sizeof(uint32_t), alignof(uint32_t)) &&
                      take(layout.drawList, limits.emitters, sizeof(Emitter*), alignof(Emitter*)) &&
                      take(layout.emissionList, limits.particles, sizeof(Particle*), alignof(Particle*));
    layout.total = at - origin;
    return fits;
}
// A callback added to the struct stops the build here until the comparison covers it; otherwise
// sets differing only in the new one would be merged.
static_assert(sizeof(Callbacks) == 6 * sizeof(void (*)()), "SameCallbacks compares every callback");
bool SameCallbacks(const Callbacks& a, const Callbacks& b)
{
    return a.spawn == b.spawn && a.emitterDestroyed == b.emitterDestroyed && a.meshEmission == b.meshEmission &&
           a.distanceFade == b.distanceFade && a.runUntil == b.runUntil && a.effectFinished == b.effectFinished;
}
} // namespace

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void Multiply(const float a[16], const float b[16], float out[16])
{
    // The product is built in a local array, so out may be the same matrix as a or b.
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[i * 4 + j] =
                a[i * 4] * b[j] + a[i * 4 + 1] * b[4 + j] + a[i * 4 + 2] * b[8 + j] + a[i * 4 + 3] * b[12 + j];
    std::memcpy(out, r, sizeof(r));
}

void CopyName(char (&to)[kNameBytes], const char* from)
{
    // Names longer than kNameBytes - 1 characters are cut, leaving room for the terminator; null
    // gives an empty name.
    const size_t length = from != nullptr ? strnlen(from, kNameBytes - 1) : 0;
    std::memcpy(to, from != nullptr ? from : "", length);
    to[length] = 0;
}

// Unsuitable values are ignored and the former alignment stays. 48, for example, fails because 48
// & 47 is 32, not 0.
void SetAlignment(uint32_t alignment)
{
    // A power of two that a pointer needs at least.
    if (alignment >= alignof(std::max_align_t) && (alignment & (alignment - 1)) == 0)
        g_alignment = alignment;
}

// Returns 0 when the limits do not fit the kit's maximum.
size_t QueryMemorySize(const Limits& limits)
{
    // Enough for a block at any address of the alignment.
    size_t most = 0;
    // Tries each place in a cache line where a block may start: 0, 16, 32 and 48 for alignment 16,
    // only 0 from alignment 64 upwards.
    for (size_t origin = 0; origin < kLine; origin += std::min<size_t>(g_alignment, kLine))
    {
        Layout layout;
        if (!Plan(limits, origin, layout))
            return 0;
        most = std::max(most, layout.total);
    }
    return most;
}

int Initialize(void* block, size_t size, const Limits& limits, Context** context)
{
    Layout layout;
    // Planned for the block's real address, so less than QueryMemorySize's result can suffice. A
    // refusal leaves the block and *context untouched.
    if (context == nullptr || block == nullptr || reinterpret_cast<uintptr_t>(block) % g_alignment != 0 ||
        !Plan(limits, reinterpret_cast<uintptr_t>(block) % kLine, layout) || size < layout.total)
        return 1;
    std::memset(block, 0, layout.total);
    auto* bytes = static_cast<uint8_t*>(block);
    auto* c = new (block) Context{};
    c->limits = limits;
    c->definitions = new (bytes + layout.definitions) Definition[limits.definitions]{};
    c->systems = new (bytes + layout.systems) System[limits.systems]{};
    c->effects = new (bytes + layout.effects) Effect[limits.effects]{};
    c->effectSides = new (bytes + layout.effectSides) EffectSide[limits.effects]{};
    c->effectCallbacks = new (bytes + layout.effectCallbacks) Callbacks[limits.effects]{};
    c->emitters = new (bytes + layout.emitters) Emitter[limits.emitters]{};
    c->emitterStates = new (bytes + layout.emitterStates) EmitterState[limits.emitters]{};
    c->particles = new (bytes + layout.particles) Particle[limits.particles]{};
    c->freeEffects = new (bytes + layout.freeEffects) uint32_t[limits.effects]{};
    c->freeEmitters = new (bytes + layout.freeEmitters) uint32_t[limits.emitters]{};
    c->drawList = new (bytes + layout.drawList) Emitter* [limits.emitters] {};
    c->emissionList = new (bytes + layout.emissionList) const Particle* [limits.particles] {};
    // Free stacks hand out the lowest index first.
    for (uint32_t i = 0; i < limits.effects; ++i)
        c->freeEffects[i] = limits.effects - 1 - i;
    for (uint32_t i = 0; i < limits.emitters; ++i)
        c->freeEmitters[i] = limits.emitters - 1 - i;
    c->freeEffectCount = limits.effects;
    c->freeEmitterCount = limits.emitters;
    // The chain runs in index order and ends in kNone; index 0 is a valid particle and cannot mark
    // the end.
    for (uint32_t i = 0; i < limits.particles; ++i)
        c->particles[i].next = i + 1 < limits.particles ? i + 1 : kNone;
    c->freeParticle = limits.particles != 0 ? 0 : kNone;
    // The set without callbacks first: effects created without any share it.
    c->callbackSets[0] = Callbacks{};
    // ShareCallbacks compares against entry lastCallbackSet, initially 0, without checking the
    // count, so entry 0 must exist.
    c->callbackSetCount = 1;
    *context = c;
    g_current = c;
    return 0;
}

Context* GetCurrentContext()
{
    return g_current;
}
void SetCurrentContext(Context* context)
{
    g_current = context;
}

// Writes to the context, so it must run before the caller frees the block.
void Shutdown(Context* context)
{
    if (context == nullptr)
        return;
    // Everything lives in the block, which the caller frees; the pools are only forgotten.
    std::memset(static_cast<void*>(context), 0, sizeof(Context));
    if (g_current == context)
        g_current = nullptr;
}

// The result points into the context's table or to own, so own must live as long as the result is
// used.
const Callbacks* ShareCallbacks(Context& context, const Callbacks& callbacks, Callbacks& own)
{
    // Callers mostly give the same set again.
    if (SameCallbacks(context.callbackSets[context.lastCallbackSet], callbacks))
        return &context.callbackSets[context.lastCallbackSet];
    for (uint32_t i = 0; i < context.callbackSetCount; ++i)
        if (SameCallbacks(context.callbackSets[i], callbacks))
        {
            context.lastCallbackSet = i;
            return &context.callbackSets[i];
        }
    if (context.callbackSetCount < kCallbackSets)
    {
        context.callbackSets[context.callbackSetCount] = callbacks;
        return &context.callbackSets[context.callbackSetCount++];
    }
    // The table is full: the set is copied for this caller alone.
    own = callbacks;
    return &own;
}

// Returns kNone when the pool is empty. The new particle belongs to no chain yet; the caller links
// it to its emitter.
uint32_t NewParticle(Context& context)
{
    const uint32_t index = context.freeParticle;
    if (index == kNone)
        return kNone;
    Particle& p = context.particles[index];
    // The successor must be read before the memset clears it.
    context.freeParticle = p.next;
    std::memset(&p, 0, sizeof(p));
    p.alive = 1;
    p.next = kNone;
    ++context.liveParticles;
    // highWater is one past the highest live index, so taking index 7 raises it to at least 8.
    if (index + 1 > context.highWater)
        context.highWater = index + 1;
    return index;
}

// An emitter without particles must hold kNone in firstParticle, as 0 would release particle 0.
void FreeParticles(Context& context, Emitter& emitter)
{
    for (uint32_t i = emitter.firstParticle; i != kNone;)
    {
        Particle& p = context.particles[i];
        // The same field links the emitter's chain and the free chain, so it is saved before being
        // overwritten.
        const uint32_t next = p.next;
        p.alive = 0;
        p.next = context.freeParticle;
        context.freeParticle = i;
        --context.liveParticles;
        i = next;
    }
    emitter.firstParticle = kNone;
    emitter.particleCount = 0;
    // Drops past dead particles at the top: with highWater 8 and index 3 the highest still alive,
    // it ends at 4.
    while (context.highWater > 0 && context.particles[context.highWater - 1].alive == 0)
        --context.highWater;
}
} // namespace ParticleKit

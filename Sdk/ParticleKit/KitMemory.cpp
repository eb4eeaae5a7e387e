#include <cstring>
#include <new>

#include "ParticleKit/KitPools.h"

namespace ParticleKit
{
namespace
{
uint32_t g_alignment = 16;
Context* g_current = nullptr;

size_t Align(size_t n) { return (n + g_alignment - 1) / g_alignment * g_alignment; }

// The block's layout; false when the counts do not fit the kit's maximum.
struct Layout
{
    size_t definitions, systems, effects, emitters, particles, freeEffects, freeEmitters, drawList, emissionList, total;
};
bool Plan(const Limits& limits, Layout& layout)
{
    const size_t cap = kMaxMemoryBytes;
    size_t at = Align(sizeof(Context));
    auto take = [&](size_t& offset, size_t count, size_t bytes)
    {
        offset = at;
        if (count > cap / bytes)
            return false;
        at = Align(at + count * bytes);
        return at <= cap;
    };
    const bool fits = take(layout.definitions, limits.definitions, sizeof(Definition)) &&
                      take(layout.systems, limits.systems, sizeof(System)) &&
                      take(layout.effects, limits.effects, sizeof(Effect)) &&
                      take(layout.emitters, limits.emitters, sizeof(Emitter)) &&
                      take(layout.particles, limits.particles, sizeof(Particle)) &&
                      take(layout.freeEffects, limits.effects, sizeof(uint32_t)) &&
                      take(layout.freeEmitters, limits.emitters, sizeof(uint32_t)) &&
                      take(layout.drawList, limits.emitters, sizeof(Emitter*)) &&
                      take(layout.emissionList, limits.particles, sizeof(Particle*));
    layout.total = at;
    return fits;
}
} // namespace

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void Multiply(const float a[16], const float b[16], float out[16])
{
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[i * 4 + j] = a[i * 4] * b[j] + a[i * 4 + 1] * b[4 + j] + a[i * 4 + 2] * b[8 + j] + a[i * 4 + 3] * b[12 + j];
    std::memcpy(out, r, sizeof(r));
}

void CopyName(char (&to)[kNameBytes], const char* from)
{
    const size_t length = from != nullptr ? strnlen(from, kNameBytes - 1) : 0;
    std::memcpy(to, from != nullptr ? from : "", length);
    to[length] = 0;
}

void SetAlignment(uint32_t alignment)
{
    // A power of two that a pointer needs at least.
    if (alignment >= alignof(std::max_align_t) && (alignment & (alignment - 1)) == 0)
        g_alignment = alignment;
}

size_t QueryMemorySize(const Limits& limits)
{
    Layout layout;
    return Plan(limits, layout) ? layout.total : 0;
}

int Initialize(void* block, size_t size, const Limits& limits, Context** context)
{
    Layout layout;
    if (context == nullptr || block == nullptr || reinterpret_cast<uintptr_t>(block) % g_alignment != 0 ||
        !Plan(limits, layout) || size < layout.total)
        return 1;
    std::memset(block, 0, layout.total);
    auto* bytes = static_cast<uint8_t*>(block);
    auto* c = new (block) Context{};
    c->limits = limits;
    c->definitions = new (bytes + layout.definitions) Definition[limits.definitions]{};
    c->systems = new (bytes + layout.systems) System[limits.systems]{};
    c->effects = new (bytes + layout.effects) Effect[limits.effects]{};
    c->emitters = new (bytes + layout.emitters) Emitter[limits.emitters]{};
    c->particles = new (bytes + layout.particles) Particle[limits.particles]{};
    c->freeEffects = new (bytes + layout.freeEffects) uint32_t[limits.effects]{};
    c->freeEmitters = new (bytes + layout.freeEmitters) uint32_t[limits.emitters]{};
    c->drawList = new (bytes + layout.drawList) Emitter*[limits.emitters]{};
    c->emissionList = new (bytes + layout.emissionList) const Particle*[limits.particles]{};
    // Free stacks hand out the lowest index first.
    for (uint32_t i = 0; i < limits.effects; ++i)
        c->freeEffects[i] = limits.effects - 1 - i;
    for (uint32_t i = 0; i < limits.emitters; ++i)
        c->freeEmitters[i] = limits.emitters - 1 - i;
    c->freeEffectCount = limits.effects;
    c->freeEmitterCount = limits.emitters;
    for (uint32_t i = 0; i < limits.particles; ++i)
        c->particles[i].next = i + 1 < limits.particles ? i + 1 : kNone;
    c->freeParticle = limits.particles != 0 ? 0 : kNone;
    *context = c;
    g_current = c;
    return 0;
}

Context* GetCurrentContext() { return g_current; }
void SetCurrentContext(Context* context) { g_current = context; }

void Shutdown(Context* context)
{
    if (context == nullptr)
        return;
    // Everything lives in the block, which the caller frees; the pools are only forgotten.
    std::memset(static_cast<void*>(context), 0, sizeof(Context));
    if (g_current == context)
        g_current = nullptr;
}

Emitter* NewEmitter(Context& context)
{
    if (context.freeEmitterCount == 0)
        return nullptr;
    const uint32_t index = context.freeEmitters[--context.freeEmitterCount];
    Emitter& e = context.emitters[index];
    // Field by field: the decoded parameters, matrix and name are written before they are read.
    e.used = 1;
    e.decoded = 0;
    e.bursted = 0;
    e.spawned = 0;
    e.index = index;
    e.effect = nullptr;
    e.definition = nullptr;
    e.next = kNone;
    e.ordinal = 0;
    e.user = nullptr;
    e.callbacks = Callbacks{};
    e.time = e.runUntil = e.carry = e.nextBurst = e.fade = e.step = 0.0f;
    e.flags = kFlagDrawn;
    std::memset(e.position, 0, sizeof(e.position));
    std::memcpy(e.matrix, kIdentity, sizeof(e.matrix));
    std::memset(e.globalVector, 0, sizeof(e.globalVector));
    e.firstParticle = kNone;
    e.particleCount = 0;
    e.random = 0;
    e.name[0] = 0;
    return &e;
}

void FreeEmitter(Context& context, Emitter& emitter)
{
    FreeParticles(context, emitter);
    emitter.used = 0;
    context.freeEmitters[context.freeEmitterCount++] = emitter.index;
}

uint32_t NewParticle(Context& context)
{
    const uint32_t index = context.freeParticle;
    if (index == kNone)
        return kNone;
    Particle& p = context.particles[index];
    context.freeParticle = p.next;
    std::memset(&p, 0, sizeof(p));
    p.alive = 1;
    p.next = kNone;
    ++context.liveParticles;
    if (index + 1 > context.highWater)
        context.highWater = index + 1;
    return index;
}

void FreeParticles(Context& context, Emitter& emitter)
{
    for (uint32_t i = emitter.firstParticle; i != kNone;)
    {
        Particle& p = context.particles[i];
        const uint32_t next = p.next;
        p.alive = 0;
        p.next = context.freeParticle;
        context.freeParticle = i;
        --context.liveParticles;
        i = next;
    }
    emitter.firstParticle = kNone;
    emitter.particleCount = 0;
    while (context.highWater > 0 && context.particles[context.highWater - 1].alive == 0)
        --context.highWater;
}
} // namespace ParticleKit

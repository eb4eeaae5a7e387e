/*
 * Carries a system's particles through an update in three phases, called in this order: PreProcess
 * advances emitter time and emits, ProcessParticleRange ages and moves a stretch of the pool, and
 * PostProcess frees the dead and builds the draw list. Decode copies a definition's values into
 * the emitter's state, and Emit and Animate work from that copy. PreProcess also leaves the step,
 * fade and global vector there, so parallel jobs can read them while writing only their own
 * particles and one note per emitter. That note tells PostProcess which emitters have deaths to
 * collect. Particles live in one context-wide pool and are chained per emitter by index.
 */
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "ParticleKit/KitFormat.h"
#include "ParticleKit/KitPools.h"

namespace ParticleKit
{
using namespace Format;

namespace
{
constexpr float kRadians = 0.017453292f;
// These are bits of flags1. ProcessParticleRange tests them in a fixed order: kNoAge stops the
// ageing itself, then at the end of life kAgeRestarts wins over kAgeHeld, and a particle with
// neither bit dies.
constexpr uint32_t kNoAge = 0x20000000u;
constexpr uint32_t kAgeRestarts = 0x100000u;
constexpr uint32_t kAgeHeld = 0x10000000u;
constexpr uint32_t kOnePerUpdate = 0x40000000u;
constexpr uint32_t kNoDistanceFade = 0x80000000u;

// splitmix64: a fixed sequence from the seed.
uint64_t NextRandom(uint64_t& state)
{
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
// Keeps the top 24 bits, which a float holds exactly, so the result is in [0, 1) and rounding
// cannot bring it to 1: the largest value is 16777215 / 16777216.
float Uniform(uint64_t& state)
{
    return float(NextRandom(state) >> 40) / float(1 << 24);
}

// Fills the emitter's parameters and resets its running state. PreProcess calls it while decoded
// is zero, so it runs before the first emission and before any code here that relies on the
// parameters.
void Decode(Emitter& e)
{
    EmitterState& s = StateOf(e);
    const auto* d = reinterpret_cast<const uint8_t*>(e.definition);
    EmitterParams& p = s.params;
    // Non-finite values of a definition would spread into every particle.
    auto f = [d](uint64_t at) {
        const float v = ReadF32(d, at);
        return std::isfinite(v) ? v : 0.0f;
    };
    p.rotationRate = f(0);
    p.globalWeight = f(8);
    // The lifetime is positive from here on. ProcessParticleRange divides by it in fmod and steps
    // just below it with nextafter, and a zero would break both.
    p.lifetime = f(108) > 0 ? f(108) : 1.0f;
    p.speed = f(112);
    p.cone = f(116);
    p.sizeMiddle = std::clamp(f(120), 0.0f, 1.0f);
    p.sizeKeys[0] = f(124);
    p.sizeKeys[1] = f(128);
    p.sizeKeys[2] = f(164);
    for (int k = 0; k < 3; ++k)
        p.acceleration[k] = f(184 + 4 * k);
    p.duration = f(224);
    for (int key = 0; key < 4; ++key)
        for (int c = 0; c < 4; ++c)
            p.colorKeys[key][c] = f(16 + 16 * key + 4 * c);
    p.colorFractions[0] = f(80);
    p.colorFractions[1] = f(84);
    p.extents[0] = f(136);
    p.extents[1] = f(140);
    p.baseAngle = f(152);
    p.rate = std::max(f(204), 0.0f);
    p.maxLive = f(228);
    p.burstCount = ReadU32(d, 260);
    p.burstInterval[0] = f(548);
    p.burstInterval[1] = f(552);
    p.animationRate = f(264);
    p.frameCount = ReadU32(d, kTextureCount);
    p.timeScale = f(272) > 0 ? std::min(f(272), 1000.0f) : 1.0f;
    p.flags1 = ReadU32(d, kFlags1);
    p.flags3 = ReadU32(d, kFlags3);
    p.spawnCount = ReadU32(d, kSpawnCount);
    // The ordinal is raised by one so that emitter 0 also gets a seed different from the effect's
    // own, and emitters of one effect draw different sequences.
    s.random = SideOf(*e.effect).seed ^ (uint64_t(e.ordinal + 1) * 0xD1B54A32D192ED03ull);
    s.carry = s.nextBurst = s.step = 0.0f;
    s.fade = 1.0f;
    s.dyingNoted = 0;
    std::memset(s.globalVector, 0, sizeof(s.globalVector));
    e.decoded = 1;
}

float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

// Works out how many particles this step owes, from the rate, then the burst, then the caps,
// builds a frame around the emission direction, and fills one pool slot per particle. PreProcess
// must have set s.step and advanced e.time first.
void Emit(System& system, Emitter& e)
{
    Context& context = *system.context;
    EmitterState& s = context.emitterStates[IndexOf(context, e)];
    const EmitterParams& p = s.params;
    // The fraction of a particle left over is kept for the next step. With rate 10 and step 0.25
    // the carry is 2.5, so 2 are emitted and 0.5 stays; the next step reaches 3.0 and emits 3.
    s.carry += p.rate * s.step;
    uint32_t count = uint32_t(std::min(s.carry, 1.0e6f));
    s.carry -= float(count);
    // The first call always bursts when there is a burst count. At most one burst happens per
    // call, however many intervals the step spans, and the next is timed from e.time, which
    // already includes this step. An interval of 0 puts it at infinity, so there is no second one.
    if (p.burstCount != 0 && (e.bursted == 0 || e.time >= s.nextBurst))
    {
        count += std::min(p.burstCount, context.limits.particles);
        e.bursted = 1;
        const float interval = Lerp(p.burstInterval[0], p.burstInterval[1], Uniform(s.random));
        s.nextBurst = interval > 0 ? e.time + interval : INFINITY;
    }
    // Particles cut by this cap or the next are dropped, since the carry has already been reduced
    // by the full rate count.
    if ((p.flags1 & kOnePerUpdate) != 0)
        count = std::min(count, 1u);
    // With a limit of 50 and 48 live, 2 may be emitted. The lower bound covers an emitter already
    // over its limit, and the upper one keeps the conversion within 32 bits.
    if (p.maxLive > 0)
        count = std::min(count, uint32_t(std::clamp(p.maxLive - float(e.particleCount), 0.0f, 4.0e9f)));
    // The third matrix row is the emission direction. It is normalised so that a scale in the
    // matrix does not change the particles' speed.
    const float* m = s.matrix;
    float z[3] = {m[8], m[9], m[10]};
    const float length = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
    if (length > 0)
        for (float& c : z)
            c /= length;
    else
    {
        z[0] = z[1] = 0;
        z[2] = 1;
    }
    // Two axes across the emission direction.
    float a[3] = {std::fabs(z[0]) < 0.9f ? 1.0f : 0.0f, std::fabs(z[0]) < 0.9f ? 0.0f : 1.0f, 0.0f};
    // Removes the part of the helper axis that lies along z; a[2] is 0, so two products suffice.
    // Because the helper is x only while |z[0]| is below 0.9, what is left is longer than 0.4 for
    // a unit z, and the division by al holds.
    const float dot = a[0] * z[0] + a[1] * z[1];
    for (int k = 0; k < 3; ++k)
        a[k] -= dot * z[k];
    const float al = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    for (float& c : a)
        c /= al;
    const float b[3] = {z[1] * a[2] - z[2] * a[1], z[2] * a[0] - z[0] * a[2], z[0] * a[1] - z[1] * a[0]};
    const float scale = SideOf(*e.effect).scale;
    for (uint32_t n = 0; n < count; ++n)
    {
        const uint32_t index = NewParticle(context);
        if (index == kNone)
        {
            // A full pool ends the loop, and the remainder is counted, not postponed: with count 5
            // and a failure at n = 3, 2 are refused.
            system.refusedParticles += count - n;
            break;
        }
        Particle& q = context.particles[index];
        // The order of these draws is part of the result. Adding, removing or swapping one shifts
        // the emitter's sequence and changes its later particles.
        const float u = Uniform(s.random) - 0.5f, v = Uniform(s.random) - 0.5f;
        // The angle itself is spread evenly, so directions crowd towards the axis instead of
        // covering the cone's cap evenly. A cone of 0 sends everything straight along z.
        const float theta = p.cone * kRadians * Uniform(s.random), phi = 6.2831853f * Uniform(s.random);
        const float across = std::sin(theta), along = std::cos(theta);
        for (int k = 0; k < 3; ++k)
        {
            q.position[k] = s.position[k] + u * p.extents[0] * m[k] + v * p.extents[1] * m[4 + k];
            const float direction = along * z[k] + across * (std::cos(phi) * a[k] + std::sin(phi) * b[k]);
            q.velocity[k] = direction * p.speed * scale;
        }
        q.lifetime = p.lifetime;
        q.size = p.sizeKeys[0] * scale;
        q.rotation = p.baseAngle * kRadians;
        std::memcpy(q.color, p.colorKeys[0], sizeof(q.color));
        q.startFrame = (p.flags1 & 4) != 0 && p.frameCount != 0 ? uint32_t(NextRandom(s.random) % p.frameCount) : 0;
        q.frame = q.startFrame;
        q.emitter = IndexOf(*system.context, e);
        // New particles go to the head of the emitter's chain, so the chain runs from newest to
        // oldest.
        q.next = e.firstParticle;
        e.firstParticle = index;
        ++e.particleCount;
        context.emissionList[system.emissionCount++] = &q;
    }
}

// Moves one live particle by the emitter's step and derives colour, size and frame afresh from its
// age. It writes only q, which is what lets disjoint ranges run at once.
void Animate(Particle& q, const Emitter& e, const EmitterState& s)
{
    const EmitterParams& p = s.params;
    const float dt = s.step;
    float acceleration[3];
    for (int k = 0; k < 3; ++k)
    {
        acceleration[k] = p.acceleration[k] + s.globalVector[k] * p.globalWeight;
        // Velocity is updated before position, so the new velocity already acts in this step.
        // Swapping the two lines would change the paths.
        q.velocity[k] += acceleration[k] * dt;
        q.position[k] += q.velocity[k] * dt;
    }
    q.rotation += p.rotationRate * kRadians * dt;
    const float life = q.lifetime > 0 ? std::clamp(q.age / q.lifetime, 0.0f, 1.0f) : 1.0f;
    const float keys[4] = {0.0f, p.colorFractions[0], p.colorFractions[1], 1.0f};
    // Finds the colour segment holding this life fraction. With fractions 0.25 and 0.75, a life of
    // 0.5 stops at key 1 with t = 0.5. A segment of no length takes its end colour, which avoids a
    // division by zero.
    int key = 0;
    while (key < 2 && life > keys[key + 1])
        ++key;
    const float span = keys[key + 1] - keys[key];
    const float t = span > 0 ? std::clamp((life - keys[key]) / span, 0.0f, 1.0f) : 1.0f;
    for (int c = 0; c < 4; ++c)
        q.color[c] = Lerp(p.colorKeys[key][c], p.colorKeys[key + 1][c], t);
    // The colour was just rebuilt from the keys, so the fade does not build up from one update to
    // the next.
    q.color[3] *= s.fade;
    const float middle = p.sizeMiddle;
    // With the middle at 0.25 and life at 0.5, the size is a third of the way from the middle key
    // to the last. A middle of 0 or 1 leaves one side empty, and the checks keep its zero width
    // out of the divisions.
    const float size = life < middle
                           ? Lerp(p.sizeKeys[0], p.sizeKeys[1], middle > 0 ? life / middle : 1.0f)
                           : Lerp(p.sizeKeys[1], p.sizeKeys[2], middle < 1 ? (life - middle) / (1 - middle) : 1.0f);
    q.size = size * SideOf(*e.effect).scale;
    if ((p.flags1 & 2) != 0 && (p.flags1 & 1) == 0 && p.frameCount != 0 && p.animationRate > 0)
    {
        // The frame follows from the age, not from a counter, and the cap keeps the conversion in
        // range. With 4 frames, start frame 3 and 2 frames elapsed, bit 0x40000 holds the last
        // frame, 3, while wrapping gives 5 % 4 = 1.
        const uint64_t frames = uint64_t(std::min(q.age * p.animationRate, 1.0e9f));
        q.frame = (p.flags1 & 0x40000) != 0 ? uint32_t(std::min<uint64_t>(q.startFrame + frames, p.frameCount - 1))
                                            : uint32_t((q.startFrame + frames) % p.frameCount);
    }
}

// Creates an emitter for each resolved spawn reference at the place where the particle died. A
// zero slot, a refusal or a missing emitter skips that reference only, and the others are still
// tried.
void Spawn(Emitter& parent, const Particle& particle)
{
    Effect& effect = *parent.effect;
    for (uint32_t i = 0; i < StateOf(parent).params.spawnCount; ++i)
    {
        const auto* references = reinterpret_cast<const uint8_t*>(
            uintptr_t(ReadU64(reinterpret_cast<const uint8_t*>(parent.definition), kSpawns)));
        const uint64_t slot = ReadU64(references, i * kReferenceBytes + kReferenceSlot);
        if (slot == 0)
            continue;
        auto* definition = reinterpret_cast<EmitterDefinition*>(uintptr_t(slot));
        const char* name = EmitterDefinitionName(effect.definition, definition);
        SpawnResult result;
        const int refused = parent.callbacks->spawn != nullptr
                                ? parent.callbacks->spawn(&effect, definition, &parent, name, &result)
                                : CreateEmitter(definition, &effect, name, &result.emitter);
        if (refused != 0 || result.emitter == nullptr)
            continue;
        EmitterState& child = StateOf(*result.emitter);
        // The position is stored twice, in the state and in the matrix's translation row. Both are
        // written so that they agree; the rest of the child's matrix is kept.
        std::memcpy(child.position, particle.position, sizeof(child.position));
        std::memcpy(child.matrix + 12, particle.position, 3 * sizeof(float));
    }
}

// Frees the emitter's dying particles, spawning for each.
void Collect(System& system, Emitter& e)
{
    Context& context = *system.context;
    uint32_t previous = kNone;
    for (uint32_t i = e.firstParticle; i != kNone;)
    {
        Particle& q = context.particles[i];
        // The link is read first because q.next is reused for the free list below.
        const uint32_t next = q.next;
        if (q.dying == 0)
        {
            previous = i;
            i = next;
            continue;
        }
        if (previous == kNone)
            e.firstParticle = next;
        else
            context.particles[previous].next = next;
        --e.particleCount;
        // The slot joins the free list before Spawn runs and may be reused from then on, so Spawn
        // gets a copy.
        const Particle dead = q;
        q.alive = 0;
        q.next = context.freeParticle;
        context.freeParticle = i;
        --context.liveParticles;
        if (context.emitterStates[IndexOf(context, e)].params.spawnCount != 0)
            Spawn(e, dead);
        i = next;
    }
    // Lowers the mark past free slots at the end only. Free slots between live ones stay below it,
    // so code walking the pool must test alive.
    while (context.highWater > 0 && context.particles[context.highWater - 1].alive == 0)
        --context.highWater;
}

float SortValue(const Emitter* e)
{
    return ReadF32(reinterpret_cast<const uint8_t*>(e->definition), kSortValue);
}
} // namespace

int CreateSystem(const char* name, uint32_t maxParticles, Context* context, System** out)
{
    if (context == nullptr || out == nullptr)
        return 1;
    for (uint32_t i = 0; i < context->limits.systems; ++i)
    {
        System& s = context->systems[i];
        if (s.used != 0)
            continue;
        std::memset(static_cast<void*>(&s), 0, sizeof(System));
        s.used = 1;
        s.context = context;
        s.maxParticles = std::min(maxParticles, context->limits.particles);
        // Zero is a valid effect index, so the cleared memory would read as a list holding effect
        // 0; an empty list needs kNone.
        s.firstLive = s.lastLive = kNone;
        std::memcpy(s.matrix, kIdentity, sizeof(s.matrix));
        CopyName(s.name, name);
        *out = &s;
        return 0;
    }
    return 2;
}

void DestroySystem(System* system)
{
    if (system == nullptr)
        return;
    Context& context = *system->context;
    // Effects are unlinked, not released. The loop ends because DetachEffect takes the head off
    // the list each time.
    while (system->firstLive != kNone)
        DetachEffect(&context.effects[system->firstLive]);
    system->used = 0;
}

void SetSystemMatrix(System* system, const float* matrix)
{
    if (system == nullptr)
        return;
    const float* m = matrix != nullptr ? matrix : kIdentity;
    if (std::memcmp(system->matrix, m, sizeof(system->matrix)) == 0)
        return;
    // Effects whose placement is still owed are placed under the old matrix before it is
    // overwritten; otherwise the new one would move emitters that were due under the previous.
    Context& context = *system->context;
    for (uint32_t fx = system->firstLive; fx != kNone; fx = context.effects[fx].nextLive)
        if (context.effects[fx].placed == kPlaceOwed)
            PlaceEmitters(context.effects[fx]);
    std::memcpy(system->matrix, m, sizeof(system->matrix));
}

void SetDrawOrder(System* system, uint32_t mode)
{
    if (system != nullptr)
        system->drawOrder = mode <= 5 ? mode : 0;
}

// PreProcess copies the vector into each emitter's state, so a change made after it acts from the
// next update.
void SetGlobalVector(System* system, const float vector[3])
{
    if (system != nullptr)
        std::memcpy(system->globalVector, vector, sizeof(system->globalVector));
}

void PreProcess(System* system, float seconds)
{
    if (system == nullptr)
        return;
    Context& context = *system->context;
    // A negative or non-finite time counts as 0. Such an update still runs, so a first burst can
    // fire and callbacks are still called.
    const float t = std::isfinite(seconds) ? std::max(seconds, 0.0f) : 0.0f;
    system->emissionCount = 0;
    system->refusedParticles = 0;
    for (uint32_t fx = system->firstLive; fx != kNone; fx = context.effects[fx].nextLive)
    {
        Effect& effect = context.effects[fx];
        if (effect.started == 0)
            continue;
        EnsurePlaced(effect);
        for (Emitter* e = FirstEmitter(&effect); e != nullptr; e = NextEmitter(e))
        {
            if (e->decoded == 0)
                Decode(*e);
            EmitterState& s = context.emitterStates[IndexOf(context, *e)];
            // Limits are met by the time at the start of the step: emission covers [time, time + step).
            const float start = e->time;
            s.step = std::min(t * s.params.timeScale, 1.0e6f);
            e->time += s.step;
            std::memcpy(s.globalVector, system->globalVector, sizeof(s.globalVector));
            s.fade = 1.0f;
            if ((e->flags & kFlagDistanceFade) != 0 && e->callbacks->distanceFade != nullptr &&
                (s.params.flags1 & kNoDistanceFade) == 0)
            {
                const float fade = e->callbacks->distanceFade(e);
                s.fade = std::isfinite(fade) ? std::clamp(fade, 0.0f, 1.0f) : 0.0f;
            }
            // Tested only after step and fade are set, because the live particles of a disabled or
            // finished emitter still move and fade.
            if ((e->flags & (kFlagDisabled | kFlagFinished)) != 0)
                continue;
            // While the run-until time is met, the duration is not looked at. A callback that
            // neither disables nor finishes the emitter lets it emit in this step and, with the
            // time unchanged, is called again in the next.
            if (e->runUntil > 0 && start >= e->runUntil)
            {
                if (e->callbacks->runUntil != nullptr)
                    e->callbacks->runUntil(e);
                else
                    StopEmission(e);
            }
            else if (s.params.duration > 0 && start >= s.params.duration)
                StopEmission(e);
            // Tested again because the callback or StopEmission may have changed the flags.
            if ((e->flags & (kFlagDisabled | kFlagFinished)) != 0)
                continue;
            const uint32_t first = system->emissionCount;
            Emit(*system, *e);
            if (e->particleCount > 0 && e->callbacks->meshEmission != nullptr)
            {
                // The callback sees this emitter's new particles only.
                const uint32_t all = system->emissionCount;
                // Moves the new entries to the front, over those of earlier emitters: with first =
                // 3 and all = 8, five pointers move down. The ranges can overlap, hence memmove.
                std::memmove(context.emissionList, context.emissionList + first, (all - first) * sizeof(Particle*));
                system->emissionCount = all - first;
                e->callbacks->meshEmission(e);
            }
        }
    }
}

void ProcessParticleRange(System* system, uint32_t start, uint32_t count)
{
    if (system == nullptr)
        return;
    Context& context = *system->context;
    // Added in 64 bits so that a huge count cannot wrap round. A start beyond the high-water mark
    // gives an empty loop.
    const uint32_t end = uint32_t(std::min<uint64_t>(uint64_t(start) + count, context.highWater));
    for (uint32_t i = start; i < end; ++i)
    {
        Particle& q = context.particles[i];
        if (q.alive == 0 || q.dying != 0)
            continue;
        const Emitter& e = context.emitters[q.emitter];
        const EmitterState& s = context.emitterStates[q.emitter];
        const EmitterParams& p = s.params;
        if ((p.flags1 & kNoAge) == 0)
            q.age += s.step;
        // A non-finite age is treated as the end of life, so the particle restarts, holds or dies
        // like any other.
        if (!std::isfinite(q.age))
            q.age = q.lifetime;
        if (q.age >= q.lifetime)
        {
            // With a lifetime of 2, an age of 4.5 restarts at 0.5, keeping the time beyond the
            // end. A held age sits just below the lifetime, so the particle shows its end state
            // without dying.
            if ((p.flags1 & kAgeRestarts) != 0)
                q.age = std::fmod(q.age, q.lifetime);
            else if ((p.flags1 & kAgeHeld) != 0)
                q.age = std::nextafter(q.lifetime, 0.0f);
            else
            {
                // The particle is only marked here, since unlinking it would touch the emitter's
                // chain and the free list, which other jobs share. It is not animated again, so it
                // spawns from its last position.
                q.dying = 1;
                // Written once per emitter and update: the state's line is read by every job.
                std::atomic_ref<uint8_t> noted(context.emitterStates[q.emitter].dyingNoted);
                // Two jobs may both see 0 and both store 1, which gives the same result, so
                // relaxed order is enough.
                if (noted.load(std::memory_order_relaxed) == 0)
                    noted.store(1, std::memory_order_relaxed);
                continue;
            }
        }
        Animate(q, e, s);
    }
}

void PostProcess(System* system, float)
{
    if (system == nullptr)
        return;
    Context& context = *system->context;
    for (uint32_t fx = system->firstLive; fx != kNone;)
    {
        Effect& effect = context.effects[fx];
        // Taken before the effect can be detached, which changes its links.
        fx = effect.nextLive;
        if (effect.started == 0)
            continue;
        for (Emitter* e = FirstEmitter(&effect); e != nullptr;)
        {
            // The simulation's jobs have been waited for: no thread writes the notes now.
            uint8_t& noted = context.emitterStates[IndexOf(context, *e)].dyingNoted;
            if (noted != 0)
            {
                noted = 0;
                Collect(*system, *e);
            }
            // Read after collecting: spawned emitters are appended.
            Emitter* next = NextEmitter(e);
            // The emitter can go in the same pass that collected its last particle. Its successor
            // has already been read, so destroying it does not break the walk.
            if ((e->flags & kFlagFinished) != 0 && e->particleCount == 0)
                DestroyEmitter(*e);
            e = next;
        }
        // Emitters spawned by the last deaths count here and keep the effect going.
        if (effect.emitterCount == 0)
        {
            if (effect.callbacks->effectFinished != nullptr)
                effect.callbacks->effectFinished(&effect);
            DetachEffect(&effect);
            effect.used = 0;
            context.freeEffects[context.freeEffectCount++] = IndexOf(context, effect);
        }
    }
    // Built after the releases above, so it holds no emitter destroyed in this pass. The list
    // belongs to the context, so read it before another system of that context is post-processed.
    system->drawCount = 0;
    for (uint32_t fx = system->firstLive; fx != kNone; fx = context.effects[fx].nextLive)
        for (Emitter* e = FirstEmitter(&context.effects[fx]); e != nullptr; e = NextEmitter(e))
            if ((e->flags & kFlagDrawn) != 0 && (e->flags & kFlagDisabled) == 0 && e->particleCount != 0)
                context.drawList[system->drawCount++] = e;
    // The sort is stable, so emitters with equal sort values keep their list order and do not swap
    // between frames.
    if (system->drawOrder != 0)
        std::stable_sort(context.drawList, context.drawList + system->drawCount,
                         [](const Emitter* a, const Emitter* b) { return SortValue(a) < SortValue(b); });
}

// Counts the whole context's pool, so systems sharing a context report the same number.
uint32_t LiveParticleCount(const System* system)
{
    return system != nullptr ? system->context->liveParticles : 0;
}
uint32_t ParticleHighWater(const System* system)
{
    return system != nullptr ? system->context->highWater : 0;
}

// The slot may be free or its particle dying, so the caller must check alive and dying. Null is
// returned from the high-water mark upwards.
const Particle* ParticleAt(const System* system, uint32_t index)
{
    if (system == nullptr || index >= system->context->highWater)
        return nullptr;
    return &system->context->particles[index];
}

uint32_t RefusedParticleCount(const System* system)
{
    return system != nullptr ? system->refusedParticles : 0;
}

uint32_t GetDrawList(const System* system, Emitter* const** emitters)
{
    if (system == nullptr)
        return 0;
    if (emitters != nullptr)
        *emitters = system->context->drawList;
    return system->drawCount;
}

uint32_t GetEmissionList(const System* system, const Particle* const** particles)
{
    if (system == nullptr)
        return 0;
    if (particles != nullptr)
        *particles = system->context->emissionList;
    return system->emissionCount;
}
} // namespace ParticleKit

/*
 * Creates, places, updates and releases running effects, pairing the kit's effects and emitters
 * with records held in two index-linked arrays. The kit's user pointers lead to those records, so
 * they must be repointed whenever an array moves. Kit callbacks come back through the same
 * pointers: they clear a record's owner and raise a flag, and CompactRecords later unlinks the
 * ownerless records and notifies the listener. An effect index therefore stays taken until that
 * pass or until ReleaseAllEffects.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Particle/Particle_SDK/ParticleSystem.h"
#include "Types/Math/ZhqMatrixRow.h"

namespace Particle
{
namespace
{
using ParticleKit::ReferenceList;

constexpr uint32_t kParameter26 = 26;
constexpr float kDefaultEmissionTime = 0.25f;

// The value starts at 0, so a parameter that is left unwritten, zero, negative or NaN gives the
// default of 0.25.
float MinimumEmissionTime(const ParticleKit::EmitterDefinition* definition)
{
    float value = 0.0f;
    ParticleKit::GetParameter(definition, kParameter26, &value, sizeof(value));
    return value > 0.0f ? value : kDefaultEmissionTime;
}
float MinimumEmissionTime(const ParticleKit::Emitter* emitter)
{
    return MinimumEmissionTime(ParticleKit::DefinitionOf(emitter));
}

// Sorts a definition into a draw kind from 0 to 4, the earlier tests winning: a word of 0x120
// gives 1, although bit 0x100 alone would give 4. For the last step, 0x42 gives 2, 0x02 gives 3,
// 0x40 gives 0 and an empty word gives 1.
uint32_t DrawKind(const ParticleKit::EmitterDefinition* definition)
{
    const uint32_t word = ParticleKit::DefinitionFlags(definition, 3);
    if ((word & 0x20) != 0 || ParticleKit::ReferenceKind(definition, ReferenceList::Textures, 0) == 2)
        return 1;
    if ((word & 0x300) != 0)
        return 4;
    // Bit 1 alone when bits 0x60 are exactly 0x40.
    return (word & 2) | ((word & 0x60) == 0x40 ? 0u : 1u);
}

// Folds groups above 2 into 0, as RegisterDefinition does when it counts, so the counts and the
// flags agree on an emitter's group.
uint32_t GroupOf(const ParticleKit::EmitterDefinition* definition)
{
    const uint8_t group = ParticleKit::VariantGroup(definition);
    return group <= 2 ? group : 0;
}
uint32_t GroupOf(const ParticleKit::Emitter* emitter)
{
    return GroupOf(ParticleKit::DefinitionOf(emitter));
}

// The pointer leads into m_effectRecords and is good until that array moves; RepointEffectRecords
// then renews it.
ParticleEffectRecord* RecordOf(const ParticleKit::Effect* effect)
{
    return static_cast<ParticleEffectRecord*>(ParticleKit::GetEffectUser(effect));
}
ParticleEmitterRecord* RecordOf(const ParticleKit::Emitter* emitter)
{
    return static_cast<ParticleEmitterRecord*>(ParticleKit::GetEmitterUser(emitter));
}

// The set used for emitters spawned later. Effects get these callbacks plus the two added in
// EffectCallbacks.
constexpr ParticleKit::Callbacks EmitterCallbacks()
{
    ParticleKit::Callbacks callbacks;
    callbacks.emitterDestroyed = ParticleSystem::OnKitEmitterDestroyed;
    callbacks.meshEmission = ParticleSystem::OnKitMeshEmission;
    callbacks.distanceFade = ParticleSystem::OnKitDistanceFade;
    return callbacks;
}

constexpr ParticleKit::Callbacks EffectCallbacks()
{
    ParticleKit::Callbacks callbacks = EmitterCallbacks();
    callbacks.spawn = ParticleSystem::OnKitSpawn;
    callbacks.effectFinished = ParticleSystem::OnKitEffectFinished;
    return callbacks;
}

// The scaling matrix times the matrix: its first three rows scaled. Two plain loops rather than
// one with a test: whole-register stores, which the kit's copy reads back without a stall.
void ScaledMatrix(const ParticleEffectParams& params, float (&values)[16])
{
    for (int i = 0; i < 12; ++i)
        values[i] = params.matrix[i] * params.scale;
    for (int i = 12; i < 16; ++i)
        values[i] = params.matrix[i];
}

void Rotation(const float axis[3], float angle, ZhqMatrixRow& out)
{
    ZhqMatrixRow::RotationAxis(out, ZhqVector3{axis[0], axis[1], axis[2]}, angle);
}

// Treats v as a row vector with w = 0, so the matrix's translation has no part in the result.
ZhqVector4 RowTimes(const float v[3], const ZhqMatrixRow& m)
{
    const ZhqVector4 row{v[0], v[1], v[2], 0.0f};
    return ZhqVector4{row.x * m.mRow0.x + row.y * m.mRow1.x + row.z * m.mRow2.x,
                      row.x * m.mRow0.y + row.y * m.mRow1.y + row.z * m.mRow2.y,
                      row.x * m.mRow0.z + row.y * m.mRow1.z + row.z * m.mRow2.z, 0.0f};
}

// For row vectors the product turns about Z first, then Y, then X. Changing the order changes the
// orientation as soon as two of the angles are nonzero.
ZhqMatrixRow EulerRotation(float x, float y, float z)
{
    ZhqMatrixRow rx, ry, rz;
    ZhqMatrixRow::RotationX(rx, x);
    ZhqMatrixRow::RotationY(ry, y);
    ZhqMatrixRow::RotationZ(rz, z);
    return rz * ry * rx;
}
} // namespace

// Worked out once at registration, so that CreateEffect can set up an emitter without querying its
// definition again.
ParticleStartEmitter ParticleSystem::DescribeStartEmitter(const ParticleKit::EmitterDefinition* definition)
{
    ParticleStartEmitter start;
    start.drawKind = DrawKind(definition);
    start.group = GroupOf(definition);
    start.minimumEmissionTime = MinimumEmissionTime(definition);
    return start;
}

// Builds the orientation first, then scales it, then writes the position. The orientation comes
// from an axis and one angle, or from two sets of Euler angles.
void BuildPlacementMatrix(const ParticlePlacement& p, ZhqMatrixRow& out)
{
    if (p.axisMode != 0)
    {
        ZhqMatrixRow r;
        Rotation(p.axis, p.angles[0], r);
        // The second vector fills row 0 and the first fills row 1, both turned about the axis,
        // while the axis itself is row 2 unturned.
        out.mRow0 = RowTimes(p.secondVector, r);
        out.mRow1 = RowTimes(p.firstVector, r);
        out.mRow2 = ZhqVector4{p.axis[0], p.axis[1], p.axis[2], 0.0f};
        out.mRow3 = ZhqVector4{0, 0, 0, 1};
        const float* q = p.q;
        // q is read by columns: elements 3 to 5 form the first column, 0 to 2 the second and 6 to
        // 8 the third. As the left factor, this matrix acts on row vectors before the axis frame.
        const ZhqMatrixRow m{{q[3], q[0], q[6], 0}, {q[4], q[1], q[7], 0}, {q[5], q[2], q[8], 0}, {0, 0, 0, 1}};
        out = m * out;
    }
    else
        out = EulerRotation(p.euler[0], p.euler[1], p.euler[2]) * EulerRotation(p.angles[0], p.angles[1], p.angles[2]);
    ZhqMatrixRow s;
    ZhqMatrixRow::Scaling(s, p.uniformScale * p.scales[0], p.uniformScale * p.scales[1], p.uniformScale * p.scales[2]);
    // Scaling from the left multiplies whole rows, so the factors act along the local axes. A
    // uniform scale of 2 with scales {1, 3, 1} multiplies the rows by 2, 6 and 2.
    out = s * out;
    // Written last, so the position is neither rotated nor scaled.
    out.mRow3 = ZhqVector4{p.position[0], p.position[1], p.position[2], 1.0f};
}

bool ParticleSystem::CanCreateEffects(uint32_t count) const
{
    // The first comparison rules out wrap-around: with 10 live effects and a count of 0xFFFFFFFF,
    // the sum would wrap to 9 and pass the limit test.
    return count == 0 ||
           (m_liveEffects <= std::numeric_limits<uint32_t>::max() - count && m_liveEffects + count <= m_maxEffects);
}

namespace
{
// With a timed start the emitter runs at least its minimum emission time from now; without
// one, no limit.
void SetRunUntil(ParticleKit::Emitter* e, bool timed)
{
    // An emitter at time 3.0 with a minimum of 0.25 gets a limit of 3.25.
    ParticleKit::SetEmitterRunUntil(e, timed ? ParticleKit::EmitterTime(e) + MinimumEmissionTime(e) : 0.0f);
}

// The flags with the variant applied: a group other than 0 runs only under its own variant or 0.
uint32_t VariantFlags(uint32_t flags, uint32_t group, uint32_t variant)
{
    // Ungrouped and finished emitters keep their flags as they are.
    if (group == 0 || (flags & ParticleKit::kFlagFinished) != 0)
        return flags;
    // Group 1 is disabled under variant 2 and enabled under 0 or 1. The flag is cleared as well as
    // set, so switching back brings the emitter to life again.
    const bool disable = variant != 0 && variant != group;
    return disable ? flags | ParticleKit::kFlagDisabled : flags & ~ParticleKit::kFlagDisabled;
}

void ApplyVariant(ParticleKit::Emitter* e, uint32_t variant)
{
    const uint32_t flags = ParticleKit::EmitterFlags(e);
    const uint32_t changed = VariantFlags(flags, GroupOf(e), variant);
    if (changed != flags)
        ParticleKit::SetEmitterFlags(e, changed);
}

// Ungrouped emitters count under each variant. With counts {3, 2, 1}, variant 1 gives 5 and
// variant 2 gives 4, while 0 or an unknown variant such as 7 gives all 6.
uint32_t EmitterCount(const ParticleEffectDefinition& definition, uint32_t variant)
{
    const uint32_t* counts = definition.groupEmitters;
    if (variant == 0 || variant > 2)
        return counts[0] + counts[1] + counts[2];
    return counts[variant] + counts[0];
}
} // namespace

uint32_t ParticleSystem::GetEmitterCount(uint64_t key, uint32_t variant) const
{
    const ParticleEffectDefinition* definition = FindDefinition(key);
    return definition != nullptr ? EmitterCount(*definition, variant) : 0;
}

// Null for a negative, out-of-range or freed index, and also for a record whose effect has ended
// but which still waits for CompactRecords. The public setters rely on this to ignore stale
// indices.
ParticleEffectRecord* ParticleSystem::LiveEffect(int32_t index)
{
    if (!m_effectRecords.InUse(index))
        return nullptr;
    ParticleEffectRecord& record = m_effectRecords[uint32_t(index)];
    return record.owner != nullptr ? &record : nullptr;
}

// Hands the kit the records' new addresses after the array has moved. Cleared records hold no
// effect and are passed over.
void ParticleSystem::RepointEffectRecords()
{
    for (uint32_t i = m_effectRecords.First(); i != kListEnd; i = m_effectRecords.Next(i))
        if (m_effectRecords[i].effect != nullptr)
            ParticleKit::SetEffectUser(m_effectRecords[i].effect, &m_effectRecords[i]);
}

// The argument is the address where the emitter array began before it moved. An emitter's old
// pointer minus that address gives its index: two record sizes further on means record 2, whose
// new address is then stored.
void ParticleSystem::RepointEmitterRecords(const ParticleEmitterRecord* before)
{
    for (uint32_t i = m_effectRecords.First(); i != kListEnd; i = m_effectRecords.Next(i))
    {
        ParticleKit::Effect* effect = m_effectRecords[i].effect;
        for (ParticleKit::Emitter* e = ParticleKit::FirstEmitter(effect); e != nullptr; e = ParticleKit::NextEmitter(e))
            if (const ParticleEmitterRecord* old = RecordOf(e))
            {
                // Only the old address is known; it is never read.
                const uintptr_t offset = reinterpret_cast<uintptr_t>(old) - reinterpret_cast<uintptr_t>(before);
                ParticleKit::SetEmitterUser(e, &m_emitterRecords[uint32_t(offset / sizeof(ParticleEmitterRecord))]);
            }
    }
}

// Leaves index at -1 on failure. The limits and the definition are checked before the kit is asked
// for anything, so a refusal there leaves nothing to undo.
void ParticleSystem::CreateEffect(const ParticleEffectParams& params, int32_t& index)
{
    index = -1;
    const ParticleEffectDefinition* definition = FindDefinition(params.assetKey);
    if (m_kitSystem == nullptr || params.renderSlot >= m_renderSlotCount || m_liveEffects >= m_maxEffects ||
        definition == nullptr || !CanCreateEmitters(EmitterCount(*definition, params.variant)))
        return;
    // Created attached, placed, scaled and started in one pass; the emitters below are set up
    // before anything runs.
    ParticleKit::Effect* effect = nullptr;
    // Static, so its address remains valid after this call returns.
    static constexpr ParticleKit::Callbacks kEffectCallbacks = EffectCallbacks();
    ParticleKit::EffectStart start;
    start.lastingCallbacks = &kEffectCallbacks;
    start.system = m_kitSystem;
    // Scaled as the kit copies it (as ScaledMatrix does).
    start.matrix = params.matrix;
    start.matrixRowScale = params.scale;
    start.scale = params.scale;
    start.start = true;
    // One place more than the most emitters an effect can have, for the null that ends the list
    // and stops the loop below.
    ParticleKit::Emitter* emitters[ParticleKit::kMaxEmitterDefinitions + 1];
    start.emitters = emitters;
    if (ParticleKit::CreateEffect(definition->name, definition->definition, m_kit.context, params.assetKey, &effect,
                                  start) != 0)
        return;
    // Written in place (see TakeFilled).
    const uint32_t recordIndex = TakeEffectRecordFilled([&](ParticleEffectRecord& value) {
        value.owner = this;
        value.effect = effect;
        value.ownerData = params.ownerData;
        value.assetKey = params.assetKey;
        value.renderSlot = int32_t(params.renderSlot);
        value.visibilityKey = params.visibilityKey;
        // An unknown variant is stored as 0, as SetEffectVariant does, so later comparisons see
        // the same value.
        value.variant = params.variant <= 2 ? params.variant : 0;
        value.shown = 1;
        value.passThrough = params.passThrough;
        value.timedStart = params.timedStart;
    });
    // Set before the emitter loop, because the emitter records copy it as their effectIndex.
    index = int32_t(recordIndex);
    ParticleEffectRecord& record = m_effectRecords[recordIndex];
    ParticleKit::SetEffectUser(effect, &record);
    ++m_liveEffects;
    // Nothing runs before the start: the kit set the callbacks at creation, and each emitter is
    // set up in one pass from what registration read of its definition: its record, its
    // run-until time, flags 64 and 4 and the variant.
    const bool drawn = GroupActive(record.renderSlot);
    for (uint32_t ordinal = 0; emitters[ordinal] != nullptr; ++ordinal)
    {
        ParticleKit::Emitter* e = emitters[ordinal];
        // Uses the description made at registration; an ordinal past the recorded ones is
        // described from its definition on the spot.
        const ParticleStartEmitter emitterStart = ordinal < definition->startCount
                                                      ? definition->starts[ordinal]
                                                      : DescribeStartEmitter(ParticleKit::DefinitionOf(e));
        ParticleEmitterRecord& emitterRecord =
            m_emitterRecords[TakeEmitterRecordFilled([&](ParticleEmitterRecord& value) {
                value.owner = this;
                value.effectIndex = index;
                value.drawKind = emitterStart.drawKind;
            })];
        ++m_liveEmitters;
        // A new emitter is neither finished nor disabled.
        const uint32_t variantFlags = VariantFlags(0, emitterStart.group, record.variant);
        ParticleKit::SetUpEmitter(e, &emitterRecord, ParticleKit::kFlagDistanceFade | variantFlags,
                                  drawn ? 0u : ParticleKit::kFlagDrawn,
                                  params.timedStart != 0 ? emitterStart.minimumEmissionTime : -1.0f);
    }
}

void ParticleSystem::PlaceEffect(ParticleEffectRecord& record, const ParticleEffectParams& params)
{
    float values[16];
    ScaledMatrix(params, values);
    ParticleKit::SetEffectMatrix(record.effect, values);
    ParticleKit::SetEffectScale(record.effect, params.scale);
}

// Returns a record to its ownerless state while leaving it on the active list. The owner doubles
// as the live mark, so clearing a record twice lowers the live count once; ReleaseAllEffects
// depends on this for records that had already finished.
void ParticleSystem::ClearEffectRecord(ParticleEffectRecord& record)
{
    if (record.owner != nullptr)
        --m_liveEffects;
    record.owner = nullptr;
    record.effect = nullptr;
    record.ownerData = nullptr;
    record.assetKey = ~0ull;
    record.renderSlot = -1;
    record.visibilityKey = 0;
    record.variant = 0;
    record.shown = 1;
    record.passThrough = 1;
    record.timedStart = 0;
}

// Extends the life of an effect by the given time. Emitters receive a finite limit here, so an
// effect meant to go on emitting needs repeated calls.
void ParticleSystem::UpdateEffect(int32_t index, float seconds)
{
    ParticleEffectRecord* record = LiveEffect(index);
    if (record == nullptr)
        return;
    // An effect whose group is no longer active is let go here instead of being extended.
    if (!GroupActive(record->renderSlot))
    {
        // Held in a local because clearing the record nulls its pointer; the release still has the
        // effect should detaching it already have led to a clear.
        ParticleKit::Effect* effect = record->effect;
        ParticleKit::DetachEffect(effect);
        ParticleKit::ReleaseEffect(effect);
        ClearEffectRecord(*record);
        return;
    }
    // Updating makes a hidden effect visible again.
    if (record->shown != 1)
    {
        record->shown = 1;
        ParticleKit::SetEffectFlag(record->effect, ParticleKit::kFlagDrawn, true);
    }
    // NaN, infinite and negative times count as 0, so a bad value cannot shorten a limit or make
    // it endless.
    const float t = std::isfinite(seconds) ? std::max(seconds, 0.0f) : 0.0f;
    for (ParticleKit::Emitter* e = ParticleKit::FirstEmitter(record->effect); e != nullptr;
         e = ParticleKit::NextEmitter(e))
    {
        const float c = ParticleKit::EmitterTime(e);
        const float w = MinimumEmissionTime(e);
        // The time is added to the later of the emitter's clock and its minimum. With a minimum of
        // 0.25 and a step of 0.016, an emitter at 0.1 gets 0.266 and one at 2.0 gets 2.016.
        ParticleKit::SetEmitterRunUntil(e, w > c ? w + t : c + t);
    }
}

void ParticleSystem::SetEffectVisible(int32_t index, uint8_t visible)
{
    ParticleEffectRecord* record = LiveEffect(index);
    if (record == nullptr || visible == record->shown)
        return;
    // Records the wish even when the group is inactive; the kit's drawn flag needs both.
    record->shown = visible;
    ParticleKit::SetEffectFlag(record->effect, ParticleKit::kFlagDrawn,
                               visible != 0 && GroupActive(record->renderSlot));
}

void ParticleSystem::SetEffectVariant(int32_t index, uint32_t variant)
{
    ParticleEffectRecord* record = LiveEffect(index);
    const uint32_t v = variant <= 2 ? variant : 0;
    if (record == nullptr || v == record->variant)
        return;
    record->variant = v;
    // Walks the emitters the effect has now, including those spawned since it was created, and
    // judges them by their own definitions' groups.
    for (ParticleKit::Emitter* e = ParticleKit::FirstEmitter(record->effect); e != nullptr;
         e = ParticleKit::NextEmitter(e))
        ApplyVariant(e, v);
}

void ParticleSystem::SetEffectTransform(int32_t index, const ParticleEffectParams& params)
{
    ParticleEffectRecord* record = LiveEffect(index);
    if (record == nullptr)
        return;
    PlaceEffect(*record, params);
    // For a timed effect, moving it also renews the limit from each emitter's present time, so an
    // effect that is moved regularly keeps running.
    if (record->timedStart != 0)
        for (ParticleKit::Emitter* e = ParticleKit::FirstEmitter(record->effect); e != nullptr;
             e = ParticleKit::NextEmitter(e))
            SetRunUntil(e, true);
}

void ParticleSystem::SetEffectPassThrough(int32_t index, uint8_t passThrough)
{
    if (ParticleEffectRecord* record = LiveEffect(index))
        record->passThrough = passThrough;
}

void ParticleSystem::TranslateEffect(int32_t index, const float delta[3])
{
    if (ParticleEffectRecord* record = LiveEffect(index))
        ParticleKit::TranslateEffect(record->effect, delta);
}

void ParticleSystem::ReleaseAllEffects()
{
    // Without the kit's callbacks: every record goes below, so theirs would be undone. Every
    // live effect is attached to the system from its creation to its release.
    ParticleKit::DiscardEffects(m_kitSystem);
    // Each notice sees its record, and those before it, released; without a listener the
    // records are only cleared below.
    if (m_effectReleased != nullptr)
        for (uint32_t i = m_effectRecords.First(); i != kListEnd; i = m_effectRecords.Next(i))
        {
            // Nothing is unlinked during this walk, so records that had finished but were still
            // waiting for CompactRecords get their notice here too.
            ClearEffectRecord(m_effectRecords[i]);
            m_effectReleased(m_owner, int32_t(i));
        }
    m_effectRecords.Clear();
    m_emitterRecords.Clear();
    // Reserving the full limits up front keeps the arrays from moving while they stay within them,
    // so the record pointers held by the kit remain good.
    m_effectRecords.Reserve(m_maxEffects);
    m_emitterRecords.Reserve(m_maxEmitters);
    m_liveEffects = m_liveEmitters = 0;
    // No records are left, so a pending compaction has nothing to do.
    m_effectsToCompact = m_emittersToCompact = 0;
}

// Does the unlinking that the kit callbacks put off. The flags spare both list walks when nothing
// has ended since the last call.
void ParticleSystem::CompactRecords()
{
    if (m_emittersToCompact != 0)
    {
        m_emitterRecords.UnlinkIf([&](uint32_t i) { return m_emitterRecords[i].owner == nullptr; });
        m_emittersToCompact = 0;
    }
    if (m_effectsToCompact != 0)
    {
        m_effectRecords.UnlinkIf([&](uint32_t i) {
            if (m_effectRecords[i].owner != nullptr)
                return false;
            // The notice goes out before the record is unlinked, so its index cannot yet have been
            // handed to a new effect.
            if (m_effectReleased != nullptr)
                m_effectReleased(m_owner, int32_t(i));
            return true;
        });
        m_effectsToCompact = 0;
    }
}

void ParticleSystem::OnKitEffectFinished(ParticleKit::Effect* effect)
{
    ParticleEffectRecord* record = RecordOf(effect);
    // A record without an owner has already been cleared, so a late callback for it changes
    // nothing.
    if (record == nullptr || record->owner == nullptr)
        return;
    // Fetched before the clear, which nulls the owner it is read through.
    ParticleSystem& system = *record->owner;
    system.ClearEffectRecord(*record);
    system.m_effectsToCompact = 1;
}

void ParticleSystem::OnKitEmitterDestroyed(ParticleKit::Emitter* emitter)
{
    ParticleEmitterRecord* record = RecordOf(emitter);
    if (record == nullptr || record->owner == nullptr)
        return;
    ParticleSystem& system = *record->owner;
    record->owner = nullptr;
    record->effectIndex = -1;
    // The owner test above lets this happen once per record, keeping the count in step with
    // CreateEffect and OnKitSpawn.
    --system.m_liveEmitters;
    system.m_emittersToCompact = 1;
}

// Creates an emitter on the kit's behalf, taking the system and the effect index from the parent's
// record. Returns 0 on success, -1 when refused here, or the kit's own error.
int ParticleSystem::OnKitSpawn(ParticleKit::Effect* effect, ParticleKit::EmitterDefinition* definition,
                               ParticleKit::Emitter* parent, const char* name, ParticleKit::SpawnResult* result)
{
    const ParticleEmitterRecord* parentRecord = RecordOf(parent);
    if (parentRecord == nullptr || parentRecord->owner == nullptr || result == nullptr)
        return -1;
    ParticleSystem& system = *parentRecord->owner;
    // Copied out now, since taking a new record below may move the array that parentRecord points
    // into.
    const int32_t effectIndex = parentRecord->effectIndex;
    // Checked before creation, so a refused spawn leaves no emitter behind.
    if (system.m_liveEmitters >= system.m_maxEmitters)
        return -1;
    ParticleKit::Emitter* emitter = nullptr;
    if (const int error = ParticleKit::CreateEmitter(definition, effect,
                                                     name != nullptr && *name != 0 ? name : "SEmitter0", &emitter))
        return error;
    ParticleKit::SetEmitterCallbacks(emitter, EmitterCallbacks());
    ParticleEmitterRecord value;
    value.owner = &system;
    value.effectIndex = effectIndex;
    value.drawKind = DrawKind(definition);
    ParticleEmitterRecord& record = system.m_emitterRecords[system.TakeEmitterRecord(value)];
    ParticleKit::SetEmitterUser(emitter, &record);
    ++system.m_liveEmitters;
    result->emitter = emitter;
    result->childList = ParticleKit::ChildList(definition);
    result->system = system.m_kitSystem;
    return 0;
}

// Gives 0 at the fade origin, rising linearly to 1 at the fade range and beyond.
float ParticleSystem::OnKitDistanceFade(ParticleKit::Emitter* emitter)
{
    const ParticleEmitterRecord* record = RecordOf(emitter);
    if (record == nullptr || record->owner == nullptr)
        return 0.0f;
    const ParticleSystem& system = *record->owner;
    float position[3];
    ParticleKit::GetEmitterPosition(emitter, position);
    float d = 0.0f;
    for (int k = 0; k < 3; ++k)
        d += (position[k] - system.m_fadeOrigin[k]) * (position[k] - system.m_fadeOrigin[k]);
    const float r = system.m_fadeRange;
    // Written as negated comparisons so that NaN also ends in 0; this also keeps a zero range out
    // of the division.
    if (!(r > 0.0f) || !(d > 0.0f))
        return 0.0f;
    // Compares squares, so the root is taken only inside the range. With a range of 10 and a
    // distance of 5, d is 25, below 100, and the result is 0.5.
    return d >= r * r ? 1.0f : std::sqrt(d) / r;
}

int ParticleSystem::OnKitMeshEmission(ParticleKit::Emitter* emitter)
{
    const ParticleEmitterRecord* record = RecordOf(emitter);
    if (record == nullptr || record->owner == nullptr)
        return 0;
    const ParticleSystem& system = *record->owner;
    // Kind 2 in the first texture reference is the same test that makes DrawKind answer 1. Other
    // emitters, or a system without a handler, report 0.
    if (ParticleKit::ReferenceKind(ParticleKit::DefinitionOf(emitter), ReferenceList::Textures, 0) != 2 ||
        system.m_meshEmission == nullptr)
        return 0;
    const ParticleKit::Particle* const* particles = nullptr;
    const uint32_t count = ParticleKit::GetEmissionList(system.m_kitSystem, &particles);
    return system.m_meshEmission(system.m_owner, particles, count);
}
} // namespace Particle

/*
 * Turns calls on the effect system into text lines in the trace, and a context's passes into
 * command sets on its model set's stream. Each line starts with the name of the call, followed by
 * its values in a fixed order separated by spaces, so a reader of the trace depends on that order.
 * The effect requests test whether the trace is on before they format anything, while Create,
 * Update, Release and StopEffects hand their line over without asking. Little state changes here:
 * the limits, the statistics and the spawn count.
 */
#include "Graphics/Scene/Effects/VisualEffects.h"

#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Platform/StandInTrace.h"

#include <cstdio>

namespace Graphics
{
// Returns false without a bound model set or when that set has no pass stream; otherwise the
// result is that of RecordScenePass. The && keeps a null stream from being dereferenced.
bool VisualEffectContext::Record(const char* name, const ScenePassTargets& targets, uint16_t constants) const
{
    CommandStream* stream = m_pModels ? m_pModels->GetPassStream() : nullptr;
    return stream && RecordScenePass(*stream, name, targets, constants);
}

// limits must point to four values, as the array size in a parameter is not enforced. They are
// copied, so the caller's array need not outlive the call.
void VisualEffectSystem::Create(const uint32_t limits[4])
{
    for (int i = 0; i < 4; ++i)
        m_uLimits[i] = limits[i];
    char line[96];
    std::snprintf(line, sizeof line, "Create %u %u %u %u", limits[0], limits[1], limits[2], limits[3]);
    Platform::StandInTrace::Record("VisualEffectSystem", line);
}

void VisualEffectSystem::Update(uint32_t worker, float elapsed)
{
    (void)worker;
    (void)elapsed;
    Platform::StandInTrace::Record("VisualEffectSystem", "Update");
}

void VisualEffectSystem::Release()
{
    // Only the statistics go back to their defaults; the limits, the spawn count and the count of
    // live contexts keep their values.
    m_Stats = VisualEffectStats{};
    Platform::StandInTrace::Record("VisualEffectSystem", "Release");
}

void VisualEffectSystem::PlayEffect(uint32_t worker, uint64_t owner, uint32_t tag, uint32_t nameHash,
                                    const float position[3], float scale, uint32_t flags)
{
    (void)worker;
    if (!Platform::StandInTrace::IsEnabled())
        return;
    char line[160];
    // Owner 7, tag 3, hash 99, position (1.5, 2, 0), scale 1 and flags 0 give "PlayEffect 7 3 99
    // 1.5 2 0 1 0". %g keeps six significant digits, so 1234.567 is written as 1234.57.
    std::snprintf(line, sizeof line, "PlayEffect %llu %u %u %g %g %g %g %u", static_cast<unsigned long long>(owner), tag,
                  nameHash, static_cast<double>(position[0]), static_cast<double>(position[1]),
                  static_cast<double>(position[2]), static_cast<double>(scale), flags);
    Platform::StandInTrace::Record("VisualEffectSystem", line);
}

void VisualEffectSystem::SpawnEffect(uint32_t worker, uint32_t nameHash, const ZhqMatrixRow& transform, float scale)
{
    (void)worker;
    // Counted before the trace test, so GetSpawnCount is right with the trace off too.
    ++m_uSpawns;
    if (!Platform::StandInTrace::IsEnabled())
        return;
    char line[128];
    std::snprintf(line, sizeof line, "SpawnEffect %u %g %g %g %g", nameHash, static_cast<double>(transform.mRow3.x),
                  static_cast<double>(transform.mRow3.y), static_cast<double>(transform.mRow3.z),
                  static_cast<double>(scale));
    Platform::StandInTrace::Record("VisualEffectSystem", line);
}

namespace
{
// Shared by the four model vis requests. It uses only its arguments and a local buffer and touches
// no member of the system, which matters because those requests may come from any thread. A null
// key writes 0 for its three values.
void RecordRequest(const char* kind, const VFXKey* key, uint32_t a, uint32_t b, const float transform[16], float scale)
{
    if (!Platform::StandInTrace::IsEnabled())
        return;
    char line[192];
    // Elements 12 to 14 are the translation, as the last row of a row-major matrix starts at 3 * 4
    // = 12. The key's vis is not written, so requests of two vises that agree in all else give
    // equal lines.
    std::snprintf(line, sizeof line, "%s %u %u %u %u %u %g %g %g %g", kind, a, b, key ? key->instanceKey : 0,
                  key ? key->slot : 0, key ? key->index : 0, static_cast<double>(transform[12]),
                  static_cast<double>(transform[13]), static_cast<double>(transform[14]), static_cast<double>(scale));
    Platform::StandInTrace::Record("VisualEffectSystem", line);
}
} // namespace

void VisualEffectSystem::PlayVFXOnce(uint32_t, const VFXKey& key, uint32_t nameHash, const float transform[16],
                                     float scale)
{
    RecordRequest("PlayVFXOnce", &key, nameHash, 0, transform, scale);
}

void VisualEffectSystem::PlaySoundVFX(uint32_t, uint32_t nameHash, const float transform[16])
{
    // A sound has neither key nor scale, so fixed values keep the fields in place: hash 42 at (1,
    // 2, 3) gives "PlaySoundVFX 42 0 0 0 0 1 2 3 1".
    RecordRequest("PlaySoundVFX", nullptr, nameHash, 0, transform, 1.0f);
}

void VisualEffectSystem::PlayImpactVFXOnce(uint32_t, const VFXKey& key, uint32_t flagsA, uint32_t flagsB,
                                           const float transform[16], float scale)
{
    // The first two numbers of this line are the two flag words, where the other requests have the
    // name hash and a second value.
    RecordRequest("PlayImpactVFXOnce", &key, flagsA, flagsB, transform, scale);
}

void VisualEffectSystem::PlayLightVFXOnce(uint32_t, const VFXKey& key, uint32_t nameHash, const float transform[16],
                                          float scale, uint32_t fog)
{
    // The fog value takes the second number, which is 0 for PlayVFXOnce and PlaySoundVFX.
    RecordRequest("PlayLightVFXOnce", &key, nameHash, fog, transform, scale);
}

void VisualEffectSystem::PlayImpactEffect(uint32_t worker, uint64_t owner, uint32_t triggerFlags,
                                          const ZhqMatrixRow& transform, uint32_t flags, uint32_t materialHash,
                                          float scale, uint32_t extra)
{
    (void)worker;
    (void)extra;
    if (!Platform::StandInTrace::IsEnabled())
        return;
    char line[192];
    // flags comes last in the line although it precedes materialHash in the parameters; extra is
    // not written.
    std::snprintf(line, sizeof line, "PlayImpactEffect %llu %u %u %g %g %g %g %u", static_cast<unsigned long long>(owner),
                  triggerFlags, materialHash, static_cast<double>(transform.mRow3.x),
                  static_cast<double>(transform.mRow3.y), static_cast<double>(transform.mRow3.z),
                  static_cast<double>(scale), flags);
    Platform::StandInTrace::Record("VisualEffectSystem", line);
}

void VisualEffectSystem::PlaySecondaryEffect(uint32_t worker, uint64_t owner, uint32_t nameHash,
                                             const ZhqMatrixRow& transform, float scale, uint32_t flags)
{
    (void)worker;
    // The table is off until SetSecondaryTableEnabled(true), and until then a call leaves no line
    // even with the trace on.
    if (!m_bSecondaryTable || !Platform::StandInTrace::IsEnabled())
        return;
    char line[192];
    std::snprintf(line, sizeof line, "PlaySecondaryEffect %llu %u %g %g %g %g %u", static_cast<unsigned long long>(owner),
                  nameHash, static_cast<double>(transform.mRow3.x), static_cast<double>(transform.mRow3.y),
                  static_cast<double>(transform.mRow3.z), static_cast<double>(scale), flags);
    Platform::StandInTrace::Record("VisualEffectSystem", line);
}

// No list of playing effects is kept, so a stop is recorded whether or not a PlayEffect with the
// same owner and tag came before it.
void VisualEffectSystem::StopEffects(uint64_t owner, uint32_t tag)
{
    char line[64];
    std::snprintf(line, sizeof line, "StopEffects %llu %u", static_cast<unsigned long long>(owner), tag);
    Platform::StandInTrace::Record("VisualEffectSystem", line);
}
} // namespace Graphics

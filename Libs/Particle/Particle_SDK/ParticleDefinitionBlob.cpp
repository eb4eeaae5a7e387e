/*
 * Checks, fixes up and transforms definition blobs by way of the particle kit, keeping no state
 * between calls. Preparation has to come before the transform, which works on the emitter
 * definitions the kit lists from a prepared blob.
 */
#include "Particle/Particle_SDK/ParticleDefinitionBlob.h"

#include <cstring>

#include "ParticleKit/ParticleKit.h"
#include "Platform/Log.h"
#include "Types/Math/ZhqMatrixRow.h"

namespace Particle
{
namespace
{
constexpr uint32_t kParameter25 = 25;
constexpr int kMaxDepth = 8;

// Children take the parent's final matrix as it stands, without multiplying in their own. A
// definition at depth 8 is still written, but its children are not visited.
void Transform(ParticleKit::EmitterDefinition* emitter, const float matrix[16], int depth)
{
    ParticleKit::SetDefinitionMatrix(emitter, matrix);
    const float zero = 0.0f;
    ParticleKit::SetParameter(emitter, kParameter25, &zero, sizeof(zero));
    for (uint32_t i = 0; depth < kMaxDepth && i < ParticleKit::ChildDefinitionCount(emitter); ++i)
        Transform(ParticleKit::ChildDefinition(emitter, i), matrix, depth + 1);
}
} // namespace

bool CheckDefinitionVersion(const void* blob, size_t size)
{
    return blob != nullptr && ParticleKit::DefinitionVersion(blob, size) == kDefinitionVersion;
}

bool PrepareDefinitionBlob(void* blob, size_t size, uint64_t key)
{
    if (blob == nullptr)
        return false;
    // The kit checks the version before anything else.
    const char* why = nullptr;
    if (ParticleKit::FixDefinitionOffsets(blob, size, &why))
        return true;
    Platform::LogPrintf(u"Particles.log", " Particle definition %016llx refused: %s.\r\n",
                        static_cast<unsigned long long>(key), why != nullptr ? why : "unreadable");
    return false;
}

bool ApplyDefinitionTransform(void* blob, size_t size, const ZhqMatrixRow& matrix)
{
    ParticleKit::EmitterDefinition* emitters[ParticleKit::kMaxEmitterDefinitions];
    uint32_t count = 0;
    if (!ParticleKit::ListEmitterDefinitions(blob, size, emitters, &count))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        float values[16];
        ParticleKit::GetDefinitionMatrix(emitters[i], values);
        ZhqMatrixRow own;
        std::memcpy(&own, values, sizeof(values));
        // The definition's own matrix is on the left, so for row vectors the given one acts after
        // it. The result is stored in the blob, so a second call with the same matrix applies it
        // twice.
        const ZhqMatrixRow product = own * matrix;
        std::memcpy(values, &product, sizeof(values));
        Transform(emitters[i], values, 0);
    }
    return true;
}
} // namespace Particle

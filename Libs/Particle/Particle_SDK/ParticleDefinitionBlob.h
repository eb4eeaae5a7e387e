#pragma once
// Effect-definition blobs as the asset packages hold them: the version check, the fix-up that
// turns the blob's stored offsets into pointers (after checking every one of them), and the
// transform of its emitter definitions. The layout is the particle kit's (ParticleKit.h).
#include <cstddef>
#include <cstdint>

struct ZhqMatrixRow;

namespace Particle
{
inline constexpr uint32_t kDefinitionVersion = 118;

// True for a blob whose first emitter definition (in chunk order) holds the current version.
bool CheckDefinitionVersion(const void* blob, size_t size);
// The same check, then the fix-up, once per blob (true again for a blob already fixed up). A
// blob of another version, or whose chunks, offsets, counts or references leave it, overlap or
// nest too deep, is left as it was and refused with one line in "Particles.log" naming the key.
bool PrepareDefinitionBlob(void* blob, size_t size, uint64_t key);
// Every emitter definition's matrix becomes its matrix times the given one and its parameter 25
// becomes 0; its child definitions, depth first, receive the new matrix and parameter 25 = 0.
// False, touching nothing, for a blob that is not prepared.
bool ApplyDefinitionTransform(void* blob, size_t size, const ZhqMatrixRow& matrix);
} // namespace Particle

#pragma once
// Stand-in for the particle system's handling of effect-definition blobs, until the effect
// definition format, our own particle kit and the particle system land here: the version
// check and the transform of the emitter definitions, read straight from the blob's chunk
// chain. Replaced in place by that work.
//
// A blob: at 12, the offset of the first chunk. A chunk: a 256-byte name, then the chunk's
// size (the offset to the next chunk), its data offset and a word whose low byte is the type
// (0: emitter definition) and whose bit 0x100 marks the last chunk. An emitter definition
// holds its version at 12, parameter 25 at 196 and its 4 x 4 row-major matrix at 484.
#include <cstddef>
#include <cstdint>

struct ZhqMatrixRow;

namespace Particle
{
inline constexpr uint32_t kDefinitionVersion = 118;

// True for a blob whose first emitter definition (in chunk order) holds the current version.
// Every offset is checked against size: a chain that leaves the blob has no version.
bool CheckDefinitionVersion(const void* blob, size_t size);
// The same check; the fix-up of the blob's offsets comes with the particle kit.
bool PrepareDefinitionBlob(void* blob, size_t size);
// Every emitter definition's matrix becomes its matrix times the given one, and its
// parameter 25 becomes 0. Their children are reached only through the fix-up, which copies the
// parent's matrix into them. False, touching nothing, for a blob of another version.
bool ApplyDefinitionTransform(void* blob, size_t size, const ZhqMatrixRow& matrix);
} // namespace Particle

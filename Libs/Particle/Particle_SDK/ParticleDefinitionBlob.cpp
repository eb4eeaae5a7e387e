#include "Particle/Particle_SDK/ParticleDefinitionBlob.h"

#include <cstring>

#include "Types/Math/ZhqMatrixRow.h"

namespace ParticleDefinitionBlobDetail
{
constexpr uint64_t kFirstChunkField = 12;
constexpr uint64_t kChunkHeaderBytes = 268;
constexpr uint64_t kChunkSizeField = 256;
constexpr uint64_t kDataOffsetField = 260;
constexpr uint64_t kTypeField = 264;
constexpr uint32_t kLastChunk = 0x100;
constexpr uint32_t kEmitterDefinition = 0;
constexpr uint64_t kVersionField = 12;
constexpr uint64_t kParameter25Field = 196;
constexpr uint64_t kMatrixField = 484;
constexpr uint64_t kDefinitionBytes = kMatrixField + 64; // what this file reads of a definition

uint32_t ReadU32(const uint8_t* bytes, uint64_t offset)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes + offset, sizeof(value));
    return value;
}

// Calls visit(data offset) for every emitter definition in chunk order, until visit returns
// false or the chain ends. A chunk that lies (leaves the blob, or its data leaves the chunk)
// ends the chain: nothing after it is trusted.
template <class Visit> void ForEachDefinition(const uint8_t* bytes, size_t size, Visit visit)
{
    if (bytes == nullptr || size < kFirstChunkField + 4)
        return;
    uint64_t chunk = ReadU32(bytes, kFirstChunkField);
    while (chunk + kChunkHeaderBytes <= size)
    {
        const uint32_t chunkSize = ReadU32(bytes, chunk + kChunkSizeField);
        const uint32_t dataOffset = ReadU32(bytes, chunk + kDataOffsetField);
        const uint32_t type = ReadU32(bytes, chunk + kTypeField);
        const uint64_t data = chunk + dataOffset;
        if (dataOffset > chunkSize || chunk + chunkSize > size)
            return;
        if ((type & 0xFF) == kEmitterDefinition && (data + kDefinitionBytes > size || !visit(data)))
            return;
        // A chunk of size 0 would be read again and again.
        if ((type & kLastChunk) != 0 || chunkSize == 0)
            return;
        chunk += chunkSize;
    }
}
} // namespace ParticleDefinitionBlobDetail

namespace Particle
{
using namespace ParticleDefinitionBlobDetail;

bool CheckDefinitionVersion(const void* blob, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(blob);
    bool current = false;
    ForEachDefinition(bytes, size,
                      [&](uint64_t data)
                      {
                          current = ReadU32(bytes, data + kVersionField) == kDefinitionVersion;
                          return false; // the first definition decides
                      });
    return current;
}

bool PrepareDefinitionBlob(void* blob, size_t size)
{
    return CheckDefinitionVersion(blob, size);
}

bool ApplyDefinitionTransform(void* blob, size_t size, const ZhqMatrixRow& matrix)
{
    if (!CheckDefinitionVersion(blob, size))
        return false;
    auto* bytes = static_cast<uint8_t*>(blob);
    ForEachDefinition(bytes, size,
                      [&](uint64_t data)
                      {
                          ZhqMatrixRow own;
                          std::memcpy(&own, bytes + data + kMatrixField, sizeof(own));
                          const ZhqMatrixRow product = own * matrix;
                          std::memcpy(bytes + data + kMatrixField, &product, sizeof(product));
                          const float zero = 0.0f;
                          std::memcpy(bytes + data + kParameter25Field, &zero, sizeof(zero));
                          return true;
                      });
    return true;
}
} // namespace Particle

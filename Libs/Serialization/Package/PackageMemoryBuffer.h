#pragma once
// A memory buffer inside a packaged record: stored as four zero words, read back empty.
#include "Platform/MemoryBuffer.h"
#include "Serialization/Reflect.h"

namespace Serialization
{
class PackageMemoryBuffer : public Platform::MemoryBuffer
{
};
static_assert(sizeof(PackageMemoryBuffer) == 32, "data, size, capacity, allocator");
} // namespace Serialization

AUREVANT_REFLECT(Serialization::PackageMemoryBuffer, void)

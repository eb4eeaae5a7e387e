/*
 * Builds the copying, exact and skipping reads on top of the Read, size and position calls that
 * each stream supplies.
 */
#include "Serialization/Streams/InputStream.h"

#include "Platform/MemoryBuffer.h"

namespace Serialization
{
InputStream::~InputStream() = default;

uint64_t InputStream::ReadInto(const ReadRequest& request, void* destination, uint64_t size)
{
    if (!destination || size == 0)
        return 0;
    Platform::MemoryBuffer view(destination, size);
    ReadRequest copy = request;
    copy.m_uiAlignment = 0;
    if (copy.m_uiSize > size)
        copy.m_uiSize = size;
    // Forcing a copy makes Read fill the caller's memory instead of pointing the view elsewhere.
    return Read(copy, view, true);
}

uint64_t InputStream::ReadAsync(const ReadRequest& request, Platform::Allocator* allocator, uint32_t flags)
{
    Platform::MemoryBuffer buffer(allocator, 0);
    // Only the low 8 bits ask for a copy: 0x100 does not.
    return Read(request, buffer, (flags & 0xFF) != 0);
}

bool InputStream::GetBytesLeft(uint64_t& left) const
{
    const uint64_t size = GetSize();
    if (size == kUnknownSize)
        return false;
    const uint64_t position = GetPosition();
    // A position beyond the end gives 0 rather than wrapping round.
    left = position < size ? size - position : 0;
    return true;
}

bool InputStream::ReadExact(void* destination, uint64_t size)
{
    if (size == 0)
        return true;
    const uint64_t got = ReadInto(ReadRequest(size), destination, size);
    Sync();
    return got == size;
}

bool InputStream::Skip(uint64_t count)
{
    uint64_t left = 0;
    // With 10 bytes left, skipping 20 returns false and the position stays.
    if (!GetBytesLeft(left) || count > left)
        return false;
    SetPosition(GetPosition() + count);
    return true;
}
} // namespace Serialization

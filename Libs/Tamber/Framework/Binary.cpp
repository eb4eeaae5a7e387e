/*
 * Holds a private copy of some bytes; copying and assignment both go through Assign, and an empty
 * object points at one shared static byte that is never freed.
 */
#include "Tamber/Framework/Binary.h"

#include <cstring>

#include "Tamber/Framework/Memory.h"
#include "Tamber/Framework/Utility.h"

namespace tamber {

const uint8_t binary::kEmptyBytes[1] = {0};

binary::binary(const binary& other)
{
    Assign(other.m_buffer, other.length);
}

binary& binary::operator=(const binary& other)
{
    // Assign frees the old buffer before it copies, so assigning an object to itself would read
    // freed memory.
    if (this != &other)
        Assign(other.m_buffer, other.length);
    return *this;
}

void binary::clear()
{
    if (m_buffer != kEmptyBytes)
        freeMemory(m_buffer);
    m_buffer = const_cast<uint8_t*>(kEmptyBytes);
    length = 0;
}

bool binary::acceptsSize(uint64_t size)
{
    // base64EncodedLength saturates instead of wrapping, so the full 64-bit size counts.
    return Utility::base64EncodedLength(size) <= kMaxEncodedBytes;
}

bool binary::Assign(const void* source, uint64_t size)
{
    if (source == nullptr)
        return true;
    clear();
    if (!acceptsSize(size))
        return false;
    if (size == 0)
        return true;
    // The size limit checked above keeps size + 1 from wrapping.
    auto* buffer = static_cast<uint8_t*>(allocateWithRetry(size + 1));
    if (buffer == nullptr)
        return false;
    std::memcpy(buffer, source, size);
    buffer[size] = 0;
    m_buffer = buffer;
    length = size;
    return true;
}

} // namespace tamber

/*
 * Serves reads from a block of memory that the stream only points to. Read lends the caller those
 * bytes directly when it can and copies them otherwise, while ReadInto always copies. Both clip
 * the request to the bytes held and then move the shared position.
 */
#include "Netlace/NetPacketStream.h"

#include "Platform/MemoryBuffer.h"

#include <cstring>

namespace
{
// The start and length of a read at the request's position, clipped to the bytes held.
uint64_t Clip(const Serialization::ReadRequest& request, uint64_t current, uint64_t size, uint64_t& position)
{
    position = request.m_iPosition < 0 ? current : static_cast<uint64_t>(request.m_iPosition);
    if (position >= size)
        return 0;
    // Comparing with what remains, rather than adding position and size, keeps a huge requested
    // size from wrapping. With 100 bytes held, position 90 and size 50, the result is 10.
    const uint64_t remaining = size - position;
    return request.m_uiSize < remaining ? request.m_uiSize : remaining;
}
} // namespace

uint64_t NetPacketStream::Read(const Serialization::ReadRequest& request, Platform::MemoryBuffer& buffer,
                               bool forceCopy)
{
    uint64_t position = 0;
    uint64_t length = m_pData ? Clip(request, m_uiPosition, m_uiSize, position) : 0;
    const uint8_t* source = m_pData + position;
    const bool misaligned =
        request.m_uiAlignment != 0 && (reinterpret_cast<uintptr_t>(source) % request.m_uiAlignment) != 0;
    if (length == 0)
        buffer.SetSize(0);
    else if (forceCopy || buffer.Data() != nullptr || misaligned)
    {
        // A copy is made when the caller insists, when the buffer already has storage, or when the
        // source address misses the requested alignment.
        if (buffer.Reserve(length, request.m_uiAlignment))
        {
            std::memcpy(buffer.Data(), source, static_cast<size_t>(length));
            buffer.SetSize(length);
        }
        else
        {
            buffer.SetSize(0);
            length = 0;
        }
    }
    else
        buffer.Attach(const_cast<uint8_t*>(source), length, length);
    // The position only moves forward: a read at an explicit earlier offset leaves it alone. It is
    // updated before the completion runs, so the callback sees the new value.
    if (position + length > m_uiPosition)
        m_uiPosition = position + length;
    if (request.m_pfnCompletion)
        request.m_pfnCompletion(request.m_pUserValue, buffer);
    return length;
}

uint64_t NetPacketStream::ReadInto(const Serialization::ReadRequest& request, void* destination, uint64_t size)
{
    if (request.m_pfnCompletion)
        return InputStream::ReadInto(request, destination, size);
    if (!destination || size == 0 || !m_pData)
        return 0;
    uint64_t position = 0;
    Serialization::ReadRequest clipped = request;
    if (clipped.m_uiSize > size)
        clipped.m_uiSize = size;
    const uint64_t length = Clip(clipped, m_uiPosition, m_uiSize, position);
    if (length)
        std::memcpy(destination, m_pData + position, static_cast<size_t>(length));
    if (position + length > m_uiPosition)
        m_uiPosition = position + length;
    return length;
}

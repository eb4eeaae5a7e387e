/*
 * Serves reads from memory that belongs to the caller, which must outlive the stream and any
 * buffer attached to it. Read cuts the request to the bytes left, then either copies them or
 * points the buffer at them. SetData resets both the position and the lending flag, so
 * LendWritable sets its flag after calling it.
 */
#include "Serialization/Streams/PackageMemoryStream.h"

#include "Platform/Memory.h"
#include "Platform/MemoryBuffer.h"

namespace Serialization
{
void PackageMemoryStream::SetBuffer(const Platform::MemoryBuffer& buffer)
{
    SetData(buffer.Data(), buffer.Size());
}

void PackageMemoryStream::SetData(const void* data, uint64_t size)
{
    m_pData = static_cast<const uint8_t*>(data);
    m_uiSize = data ? size : 0;
    m_uiPosition = 0;
    m_bWritable = false; // only LendWritable lends
}

uint64_t PackageMemoryStream::Read(const ReadRequest& request, Platform::MemoryBuffer& buffer, bool forceCopy)
{
    const uint64_t position = request.m_iPosition < 0 ? m_uiPosition : uint64_t(request.m_iPosition);
    uint64_t delivered = 0;
    if (m_pData && position < m_uiSize)
    {
        const uint64_t remaining = m_uiSize - position;
        // With 100 bytes, position 90 and a request of 20, length is 10.
        const uint64_t length = request.m_uiSize < remaining ? request.m_uiSize : remaining;
        const uint8_t* source = m_pData + position;
        const bool misaligned =
            request.m_uiAlignment != 0 && (reinterpret_cast<uintptr_t>(source) % request.m_uiAlignment) != 0;
        if (forceCopy || buffer.Data() != nullptr || misaligned)
        {
            if (buffer.Reserve(length, request.m_uiAlignment))
            {
                if (length)
                    Platform::memcpy(buffer.Data(), source, size_t(length));
                buffer.SetSize(length);
                delivered = length;
            }
            else
            {
                buffer.SetSize(0);
            }
        }
        else
        {
            // The buffer now aliases the stream's memory, so writing through it changes the
            // source.
            buffer.Attach(const_cast<uint8_t*>(source), length, length);
            delivered = length;
        }
        // Moves only forward: reading 5 bytes at 10 while the position is 50 leaves it at 50.
        if (position + delivered > m_uiPosition)
            m_uiPosition = position + delivered;
    }
    else
    {
        buffer.SetSize(0);
    }
    if (request.m_pfnCompletion)
        request.m_pfnCompletion(request.m_pUserValue, buffer);
    return delivered;
}
} // namespace Serialization

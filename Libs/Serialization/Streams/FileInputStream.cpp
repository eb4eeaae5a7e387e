/*
 * Reads a file by absolute offset while keeping a position of its own for requests that name none.
 * Read does the work: ReadInto and ReadAsync only prepare the shared m_Buffer, call it and release
 * the buffer again. Because they share that buffer, a completion callback run from either of them
 * must not call one of them on the same stream.
 */
#include "Serialization/Streams/FileInputStream.h"

namespace Serialization
{
FileInputStream::~FileInputStream()
{
    Close();
}

int FileInputStream::Open(const char16_t* path)
{
    Close();
    if (!path || !path[0])
        return Platform::IO_FAIL;
    m_File.m_uiOpenMode = Platform::FILE_MODE_READ;
    m_File.m_uiShareMode = Platform::FILE_SHARE_READ;
    return Platform::OpenFile(path, m_File);
}

int FileInputStream::OpenA(const char* path)
{
    Close();
    if (!path || !path[0])
        return Platform::IO_FAIL;
    m_File.m_uiOpenMode = Platform::FILE_MODE_READ;
    m_File.m_uiShareMode = Platform::FILE_SHARE_READ;
    return Platform::OpenFileA(path, m_File);
}

void FileInputStream::Close()
{
    if (m_File.IsOpen())
        m_File.Close();
    m_File = Platform::File();
    m_uiPosition = 0;
}

uint64_t FileInputStream::Read(const ReadRequest& request, Platform::MemoryBuffer& buffer, bool /*forceCopy*/)
{
    const uint64_t position = request.m_iPosition < 0 ? m_uiPosition : uint64_t(request.m_iPosition);
    uint64_t delivered = 0;
    if (m_File.IsOpen() && buffer.Reserve(request.m_uiSize, request.m_uiAlignment))
    {
        uint8_t* out = buffer.Data();
        // A positioned read may stop short before the end of the file: keep going.
        while (delivered < request.m_uiSize)
        {
            uint64_t got = 0;
            // A file of 90 bytes asked for 100 at position 40 delivers 50; the next read gets 0
            // and ends the loop.
            if (m_File.Read(position + delivered, request.m_uiSize - delivered, out + delivered, &got) !=
                    Platform::IO_OK ||
                got == 0)
                break;
            delivered += got;
        }
        // A request with its own position moves the stream there too, so the next read without one
        // continues behind it.
        m_uiPosition = position + delivered;
    }
    buffer.SetSize(delivered);
    // Runs after short and failed reads too, so the callee must check the buffer's used size.
    if (request.m_pfnCompletion)
        request.m_pfnCompletion(request.m_pUserValue, buffer);
    return delivered;
}

uint64_t FileInputStream::ReadInto(const ReadRequest& request, void* destination, uint64_t size)
{
    if (!destination || size == 0)
        return 0;
    m_Buffer.Attach(destination, size);
    ReadRequest copy = request;
    copy.m_uiAlignment = 0;
    if (copy.m_uiSize > size)
        copy.m_uiSize = size;
    const uint64_t delivered = Read(copy, m_Buffer, true);
    m_Buffer.Release();
    return delivered;
}

uint64_t FileInputStream::ReadAsync(const ReadRequest& request, Platform::Allocator* allocator, uint32_t /*flags*/)
{
    m_Buffer.Reset(allocator, 0);
    const uint64_t delivered = Read(request, m_Buffer, true);
    // The callback inside Read was the only chance to take the bytes.
    m_Buffer.Release();
    return delivered;
}
} // namespace Serialization

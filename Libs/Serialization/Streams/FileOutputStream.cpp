/*
 * Writes to a file at an explicit offset kept in m_uiPosition. Opening first closes the previous
 * file and starts again at 0, and a write moves the position only once all its bytes are out.
 * Close returns the file's own result, which opening and the destructor drop.
 */
#include "Serialization/Streams/FileOutputStream.h"

#include "Platform/MemoryBuffer.h"

namespace Serialization
{
FileOutputStream::~FileOutputStream()
{
    Close();
}

int FileOutputStream::Close()
{
    int result = Platform::IO_OK;
    if (m_File.IsOpen())
        result = m_File.Close();
    m_File = Platform::File();
    m_uiPosition = 0;
    return result;
}

int FileOutputStream::Open(const char* path)
{
    Close();
    if (!path)
        return Platform::IO_FAIL;
    // Set after Close, which replaces m_File and would wipe them.
    m_File.m_uiOpenMode = kDefaultMode;
    m_File.m_uiShareMode = kDefaultShare;
    return Platform::OpenFileA(path, m_File);
}

int FileOutputStream::Open(const char16_t* path)
{
    return Open(path, kDefaultMode, kDefaultShare);
}

int FileOutputStream::Open(const char16_t* path, uint32_t mode, uint32_t share)
{
    Close();
    if (!path)
        return Platform::IO_FAIL;
    m_File.m_uiOpenMode = mode;
    m_File.m_uiShareMode = share;
    return Platform::OpenFile(path, m_File);
}

int FileOutputStream::Write(const void* data, uint64_t size)
{
    if (!m_File.IsOpen() || (!data && size))
        return Platform::IO_FAIL;
    if (size == 0)
        return Platform::IO_OK;
    uint64_t written = 0;
    const int result = m_File.Write(m_uiPosition, size, data, &written);
    // A short write counts as a failure and leaves the position, so a repeat covers the same
    // range.
    if (result != Platform::IO_OK || written != size)
        return Platform::IO_FAIL;
    m_uiPosition += size;
    return Platform::IO_OK;
}

int FileOutputStream::Write(const Platform::MemoryBuffer& buffer)
{
    return Write(buffer.Data(), buffer.Size());
}
} // namespace Serialization

#include "Platform/File.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/MemoryBuffer.h"
#include "Platform/OsPath.h"

namespace Platform
{
namespace
{

// One pread/pwrite moves at most about 2 GiB on Linux; stay well below.
constexpr uint64_t kMaxChunk = 1ull << 30;

} // namespace

int File::Open(const char* path, File& file)
{
    if (file.m_hHandle != -1 || path == nullptr)
        return IO_FAIL;
    const uint32_t mode = file.m_uiOpenMode;
    const bool read = (mode & FILE_MODE_READ) != 0;
    const bool write = (mode & FILE_MODE_WRITE) != 0;
    if (!read && !write)
        return IO_FAIL;

    int flags = (read && write) ? O_RDWR : (write ? O_WRONLY : O_RDONLY);
    flags |= O_CLOEXEC;
    if (mode & FILE_MODE_CREATE_ALWAYS)
        flags |= O_CREAT | O_TRUNC;

    int fd;
    do
        fd = ::open(path, flags, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return IO_FAIL;

    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))
    {
        // A folder opens read-only on Linux but is never a file here.
        ::close(fd);
        return IO_FAIL;
    }
    ::posix_fadvise(fd, 0, 0, (mode & FILE_MODE_RANDOM_ACCESS) ? POSIX_FADV_RANDOM : POSIX_FADV_SEQUENTIAL);

    file.m_hHandle = fd;
    file.m_uiPosition = 0;
    file.m_uiSize = static_cast<uint64_t>(st.st_size);
    return IO_OK;
}

int File::Read(uint64_t offset, uint64_t count, void* buffer, uint64_t* bytesRead)
{
    uint64_t total = 0;
    int result = IO_OK;
    if (m_hHandle == -1 || (buffer == nullptr && count != 0))
    {
        result = IO_FAIL;
    }
    else
    {
        char* out = static_cast<char*>(buffer);
        while (total < count)
        {
            const uint64_t chunk = count - total < kMaxChunk ? count - total : kMaxChunk;
            const ssize_t n =
                ::pread(static_cast<int>(m_hHandle), out + total, chunk, static_cast<off_t>(offset + total));
            if (n < 0)
            {
                if (errno == EINTR)
                    continue;
                result = IO_FAIL;
                break;
            }
            if (n == 0)
                break; // end of file
            total += static_cast<uint64_t>(n);
        }
        m_uiPosition = offset + total;
    }
    if (bytesRead != nullptr)
        *bytesRead = total;
    return result;
}

int File::Write(uint64_t offset, uint64_t count, const void* bytes, uint64_t* bytesWritten)
{
    uint64_t total = 0;
    int result = IO_OK;
    if (m_hHandle == -1 || (bytes == nullptr && count != 0))
    {
        result = IO_FAIL;
    }
    else
    {
        const char* in = static_cast<const char*>(bytes);
        while (total < count)
        {
            const uint64_t chunk = count - total < kMaxChunk ? count - total : kMaxChunk;
            const ssize_t n =
                ::pwrite(static_cast<int>(m_hHandle), in + total, chunk, static_cast<off_t>(offset + total));
            if (n < 0)
            {
                if (errno == EINTR)
                    continue;
                result = IO_FAIL;
                break;
            }
            if (n == 0)
            {
                result = IO_FAIL;
                break;
            }
            total += static_cast<uint64_t>(n);
        }
        m_uiPosition = offset + total;
        if (m_uiPosition > m_uiSize)
            m_uiSize = m_uiPosition;
    }
    if (bytesWritten != nullptr)
        *bytesWritten = total;
    return result;
}

int File::Write(uint64_t offset, const MemoryBuffer& buffer)
{
    return Write(offset, buffer.Size(), buffer.Data(), nullptr);
}

int File::Close()
{
    if (m_hHandle == -1)
        return IO_FAIL;
    // Never retry: after a failed close() the number may already belong to another file.
    const int rc = ::close(static_cast<int>(m_hHandle));
    *this = File();
    return rc == 0 || errno == EINTR ? IO_OK : IO_FAIL;
}

int OpenFile(const char16_t* path, File& file)
{
    const OsPath osPath(path);
    if (!osPath.IsValid())
        return IO_FAIL;
    return File::Open(osPath.Get(), file);
}

int OpenFileA(const char* path, File& file)
{
    const OsPath osPath(path);
    if (!osPath.IsValid())
        return IO_FAIL;
    return File::Open(osPath.Get(), file);
}

int ReadIntoBuffer(File& file, uint64_t offset, uint64_t count, MemoryBuffer& buffer)
{
    const uint64_t size = buffer.Size();
    if (count > UINT64_MAX - size || !buffer.Reserve(size + count))
        return IO_FAIL;
    uint64_t read = 0;
    const int result = file.Read(offset, count, buffer.Data() + size, &read);
    buffer.SetSize(size + read);
    return result;
}

int ReadFileAt(File& file, uint64_t offset, uint64_t size, MemoryBuffer& buffer, uint64_t* bytesRead)
{
    const uint64_t before = buffer.Size();
    const int result = ReadIntoBuffer(file, offset, size, buffer);
    if (bytesRead != nullptr)
        *bytesRead = buffer.Size() - before;
    return result;
}

} // namespace Platform

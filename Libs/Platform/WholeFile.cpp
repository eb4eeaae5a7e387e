/*
 * Reads a whole file into a MemoryBuffer and replaces a file through a temporary one. The char and
 * char16_t entry points build an OsPath and share one reader and one writer. The writer depends on
 * its order: write, copy the permissions, sync the data, close, rename, then sync the folder.
 */
#include "Platform/WholeFile.h"

#include <fcntl.h>

#include <cerrno>
#include <string>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/File.h"
#include "Platform/MemoryBuffer.h"
#include "Platform/OsPath.h"

namespace Platform
{
namespace
{

int ReadWhole(const OsPath& path, MemoryBuffer& buffer)
{
    if (!path.IsValid())
        return IO_FAIL;
    File file;
    file.m_uiOpenMode = FILE_MODE_READ;
    file.m_uiShareMode = FILE_SHARE_READ;
    if (File::Open(path.Get(), file) != IO_OK)
        return IO_FAIL;
    // Reads from offset 0 for the size the open reported. Its result is kept so that the file is
    // closed on success and failure alike.
    const int result = ReadIntoBuffer(file, 0, file.m_uiSize, buffer);
    file.Close();
    return result;
}

// Syncs the folder that holds path, so a rename into it is on disk.
bool SyncParentFolder(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    // "/a" gives "/", "dir/a" gives "dir" and a bare "a" gives ".".
    const std::string folder = slash ? std::string(path, slash == path ? 1 : size_t(slash - path)) : std::string(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

int WriteWhole(const OsPath& path, const MemoryBuffer& buffer, WriteFailure& failure)
{
    // Set ahead of each phase, so that an early return already carries the right step.
    failure = WriteFailure::CreateTemporary;
    // Four characters for ".tmp"; using >= keeps one more place for the terminator.
    if (!path.IsValid() || path.Length() + 4 >= OsPath::kCapacity)
        return IO_FAIL;
    char temporary[OsPath::kCapacity];
    std::memcpy(temporary, path.Get(), path.Length());
    // Five bytes: the suffix and its terminator, as only the path's characters were copied before.
    std::memcpy(temporary + path.Length(), ".tmp", 5);

    File file;
    file.m_uiOpenMode = FILE_MODE_WRITE | FILE_MODE_CREATE_ALWAYS;
    file.m_uiShareMode = FILE_SHARE_READ;
    if (File::Open(temporary, file) != IO_OK)
        return IO_FAIL;
    failure = WriteFailure::Store;
    int result = file.Write(0, buffer);
    // Keep the permission bits of the file being replaced.
    struct stat old
    {
    };
    // When the target does not exist yet, stat fails and the new file keeps the mode it was
    // created with.
    if (result == IO_OK && ::stat(path.Get(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(static_cast<int>(file.m_hHandle), old.st_mode & 07777);
    // The data must be on disk before the rename makes it the file.
    if (result == IO_OK && ::fdatasync(static_cast<int>(file.m_hHandle)) != 0)
        result = IO_FAIL;
    // Closes after a failed write too. An error from closing also stops the rename, so the target
    // is left alone.
    if (file.Close() != IO_OK)
        result = IO_FAIL;
    if (result == IO_OK && std::rename(temporary, path.Get()) != 0)
        result = IO_FAIL;
    if (result == IO_OK && !SyncParentFolder(path.Get()))
        return IO_FAIL; // renamed already: nothing to clean up
    if (result == IO_OK)
        failure = WriteFailure::None;
    if (result != IO_OK)
    {
        const int error = errno; // the caller may report why; the clean-up must not change it
        ::unlink(temporary);
        errno = error;
    }
    return result;
}

} // namespace

int ReadCompleteFile(const char16_t* path, MemoryBuffer& buffer)
{
    return ReadWhole(OsPath(path), buffer);
}

int ReadCompleteFile(const char* path, MemoryBuffer& buffer)
{
    return ReadWhole(OsPath(path), buffer);
}

int WriteCompleteFile(const char16_t* path, const MemoryBuffer& buffer)
{
    // Required by WriteWhole but dropped here; the overload below hands it to the caller.
    WriteFailure failure;
    return WriteWhole(OsPath(path), buffer, failure);
}

int WriteCompleteFile(const char* path, const MemoryBuffer& buffer)
{
    WriteFailure failure;
    return WriteWhole(OsPath(path), buffer, failure);
}

int WriteCompleteFile(const char16_t* path, const MemoryBuffer& buffer, WriteFailure& failure)
{
    return WriteWhole(OsPath(path), buffer, failure);
}

} // namespace Platform

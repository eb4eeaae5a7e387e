/*
 * Wraps Linux file calls behind pairs of overloads, one for char paths and one for char16_t paths.
 * Both overloads of a pair build an OsPath and pass it to one shared helper in the unnamed
 * namespace, which tests IsValid() before the path reaches the system. Full paths take another
 * route: the FullPath template works on the text itself and asks the system only for the working
 * folder. Failures come back as IO_FAIL or false, and no state is kept between calls.
 */
#include "Platform/FileOps.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Platform/File.h"
#include "Platform/OsPath.h"
#include "Platform/Utf.h"

namespace Platform
{
namespace
{

constexpr uint64_t kEpochDeltaSeconds = 11644473600ull;

// Moves Unix seconds to the 1601 epoch, scales them to 100-ns ticks and drops what is below one
// tick: 0 s and 250 ns give 116444736000000002. Seconds before 1970 are negative, but the unsigned
// addition wraps back to the right value for times from 1601 on.
uint64_t WindowsTicks(int64_t seconds, uint32_t nanoseconds)
{
    return (static_cast<uint64_t>(seconds) + kEpochDeltaSeconds) * 10000000ull + nanoseconds / 100;
}

int FileInfoOf(const OsPath& path, FileInfo& info)
{
    // Cleared before the first check so that an early return leaves zeros; WriteTimeOf depends on
    // this, as it copies the write time without looking at the result.
    info = FileInfo{};
    if (!path.IsValid())
        return IO_FAIL;
    struct statx st
    {
    };
    if (::statx(AT_FDCWD, path.Get(), 0, STATX_BASIC_STATS | STATX_BTIME, &st) != 0)
        return IO_FAIL;
    // Asking for the birth time does not guarantee it, so the returned mask decides which field
    // holds a usable value.
    const struct statx_timestamp& created = (st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_ctime;
    info.m_uiCreationTime = WindowsTicks(created.tv_sec, created.tv_nsec);
    info.m_uiLastAccessTime = WindowsTicks(st.stx_atime.tv_sec, st.stx_atime.tv_nsec);
    info.m_uiLastWriteTime = WindowsTicks(st.stx_mtime.tv_sec, st.stx_mtime.tv_nsec);
    info.m_uiSize = st.stx_size;
    return IO_OK;
}

int WriteTimeOf(const OsPath& path, uint64_t& out)
{
    FileInfo info;
    const int result = FileInfoOf(path, info);
    out = info.m_uiLastWriteTime;
    return result;
}

// stat follows symbolic links, so a link whose target is gone counts as absent, as does a path
// that cannot be reached for lack of permission.
bool ExistsOs(const OsPath& path)
{
    struct stat st
    {
    };
    return path.IsValid() && ::stat(path.Get(), &st) == 0;
}

template <typename Char> bool IsSeparator(Char c)
{
    return c == Char('/') || c == Char('\\');
}

// Lexical absolute path; Char is char (UTF-8) or char16_t.
template <typename Char> bool FullPath(const Char* path, Char* output, size_t outputSize)
{
    constexpr size_t kMinOutput = 260;
    if (path == nullptr || output == nullptr || outputSize < kMinOutput)
        return false;
    std::basic_string<Char> input;
    // A leading separator of either kind makes the path absolute. An empty path counts as relative
    // and yields the working folder with a trailing '/'.
    if (!IsSeparator(path[0]))
    {
        char cwd[OsPath::kCapacity];
        if (::getcwd(cwd, sizeof(cwd)) == nullptr)
            return false;
        if constexpr (sizeof(Char) == 1)
        {
            input = cwd;
        }
        else
        {
            bool ok = false;
            input = Utf8ToUtf16(cwd, &ok);
            if (!ok)
                return false;
        }
        input += Char('/');
    }
    for (const Char* p = path; *p != 0; ++p)
        input += *p;

    // Used as a stack of kept folder names: "/a/./b/../c" pushes a and b, pops b, then pushes c,
    // giving "/a/c". A ".." with nothing left to pop is dropped, so the path cannot climb above
    // the root.
    std::vector<std::basic_string<Char>> parts;
    size_t start = 0;
    while (start <= input.size())
    {
        size_t end = start;
        while (end < input.size() && !IsSeparator(input[end]))
            ++end;
        const std::basic_string<Char> part = input.substr(start, end - start);
        if (part.size() == 2 && part[0] == Char('.') && part[1] == Char('.'))
        {
            if (!parts.empty())
                parts.pop_back();
        }
        else if (!part.empty() && !(part.size() == 1 && part[0] == Char('.')))
        {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::basic_string<Char> result;
    for (const auto& part : parts)
    {
        result += Char('/');
        result += part;
    }
    // A trailing separator stays, as with the Windows call.
    if (result.empty() || IsSeparator(input.back()))
        result += Char('/');
    // The extra one is the terminator: an output of 260 takes at most 259 characters. Nothing is
    // written to output before this check passes.
    if (result.size() + 1 > outputSize)
        return false;
    std::copy(result.begin(), result.end(), output);
    output[result.size()] = 0;
    return true;
}

int CopyOs(const OsPath& from, const OsPath& to, bool failIfExists)
{
    if (!from.IsValid() || !to.IsValid())
        return IO_FAIL;
    const int source = ::open(from.Get(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return IO_FAIL;
    struct stat in
    {
    };
    if (::fstat(source, &in) != 0 || !S_ISREG(in.st_mode))
    {
        ::close(source);
        return IO_FAIL;
    }
    // Truncate only after checking that the target is not the source itself.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : 0);
    // The permission bits apply only when this call creates the file, and the process umask still
    // narrows them; an existing target keeps its own.
    const int target = ::open(to.Get(), flags, in.st_mode & 0777);
    if (target < 0)
    {
        ::close(source);
        return IO_FAIL;
    }
    struct stat out
    {
    };
    bool ok = ::fstat(target, &out) == 0 && !(out.st_dev == in.st_dev && out.st_ino == in.st_ino);
    // Remembers that the target is known to be a different file. When both paths lead to the same
    // file this stays false, so the cleanup at the end cannot unlink the source.
    const bool touched = ok;
    ok = ok && ::ftruncate(target, 0) == 0;

    bool fallback = false;
    while (ok && !fallback)
    {
        // Null offsets make the kernel use and advance the positions of both descriptors, so
        // repeated calls carry on where the last one stopped until 0 reports the end.
        const ssize_t n = ::copy_file_range(source, nullptr, target, nullptr, 1 << 30, 0);
        if (n > 0)
            continue;
        if (n == 0)
            break;
        if (errno == EINTR)
            continue;
        // These errors mean that this pair of files cannot be copied inside the kernel, not that
        // the data is unreadable; other errors end the copy.
        if (errno == EXDEV || errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL)
            fallback = true;
        else
            ok = false;
    }
    if (ok && fallback)
    {
        // Start over with plain reads and writes.
        ok = ::ftruncate(target, 0) == 0;
        char chunk[64 * 1024];
        // Explicit offsets from 0 are needed because copy_file_range may already have moved the
        // descriptors' own positions.
        off_t offset = 0;
        while (ok)
        {
            const ssize_t n = ::pread(source, chunk, sizeof(chunk), offset);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
            {
                ok = n == 0;
                break;
            }
            // pwrite may take fewer bytes than asked, so the rest of the chunk is sent again from
            // done. A result of 0 counts as failure, which keeps the loop from spinning without
            // progress.
            for (ssize_t done = 0; ok && done < n;)
            {
                const ssize_t w = ::pwrite(target, chunk + done, static_cast<size_t>(n - done), offset + done);
                if (w < 0 && errno == EINTR)
                    continue;
                ok = w > 0;
                if (ok)
                    done += w;
            }
            offset += n;
        }
    }
    if (ok)
    {
        // Set after the last write, since writing would replace the modification time again. The
        // access time becomes the current time.
        const struct timespec times[2] = {{0, UTIME_NOW}, in.st_mtim};
        ok = ::futimens(target, times) == 0;
    }
    ::close(source);
    // Some file systems report a delayed write error only on close, so its result still decides
    // whether the copy succeeded.
    if (::close(target) != 0)
        ok = false;
    if (!ok && touched)
        ::unlink(to.Get()); // no half-copied file stays behind
    return ok ? IO_OK : IO_FAIL;
}

int MoveOs(const OsPath& from, const OsPath& to)
{
    if (!from.IsValid() || !to.IsValid())
        return IO_FAIL;
    // The kernel checks for an existing target and renames in one step, so no other process can
    // create the target in between.
    if (::renameat2(AT_FDCWD, from.Get(), AT_FDCWD, to.Get(), RENAME_NOREPLACE) == 0)
        return IO_OK;
    if (errno != EINVAL)
        return IO_FAIL;
    // A file system without RENAME_NOREPLACE: link fails on an existing target just the same.
    struct stat st
    {
    };
    // lstat looks at a symbolic link itself, not its target. Folders are refused because they
    // cannot be hard-linked.
    if (::lstat(from.Get(), &st) != 0 || S_ISDIR(st.st_mode))
        return IO_FAIL;
    if (::link(from.Get(), to.Get()) != 0)
        return IO_FAIL;
    ::unlink(from.Get());
    return IO_OK;
}

// unlink removes a symbolic link rather than its target and refuses folders, so a folder path
// gives IO_FAIL.
int DeleteOs(const OsPath& path)
{
    return path.IsValid() && ::unlink(path.Get()) == 0 ? IO_OK : IO_FAIL;
}

} // namespace

int GetFileInfo(const char16_t* path, FileInfo& info)
{
    return FileInfoOf(OsPath(path), info);
}
int GetFileInfo(const char* path, FileInfo& info)
{
    return FileInfoOf(OsPath(path), info);
}
int GetFileWriteTime(const char16_t* path, uint64_t& out)
{
    return WriteTimeOf(OsPath(path), out);
}
int GetFileWriteTime(const char* path, uint64_t& out)
{
    return WriteTimeOf(OsPath(path), out);
}
bool FileExists(const char16_t* path)
{
    return ExistsOs(OsPath(path));
}
bool FileExists(const char* path)
{
    return ExistsOs(OsPath(path));
}
bool GetFullPath(const char16_t* path, char16_t* output, size_t outputSize)
{
    return FullPath(path, output, outputSize);
}
bool GetFullPath(const char* path, char* output, size_t outputSize)
{
    return FullPath(path, output, outputSize);
}
int CopyFile(const char16_t* from, const char16_t* to, bool failIfExists)
{
    return CopyOs(OsPath(from), OsPath(to), failIfExists);
}
int CopyFile(const char* from, const char* to, bool failIfExists)
{
    return CopyOs(OsPath(from), OsPath(to), failIfExists);
}
int MoveFile(const char16_t* from, const char16_t* to)
{
    return MoveOs(OsPath(from), OsPath(to));
}
int MoveFile(const char* from, const char* to)
{
    return MoveOs(OsPath(from), OsPath(to));
}
int DeleteFile(const char16_t* path)
{
    return DeleteOs(OsPath(path));
}
int DeleteFile(const char* path)
{
    return DeleteOs(OsPath(path));
}

} // namespace Platform

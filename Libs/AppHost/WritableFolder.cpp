/*
 * Proves that a folder takes output by really writing to it, and words the complaint when it
 * doesn't. PrepareWritableFolder first makes the missing folders and then writes the probe. Both
 * helpers report the cause through errno, so nothing that could change errno may come between
 * their failure and the strerror call that fills the reason.
 */
#include "AppHost/WritableFolder.h"

#include "Platform/Log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace AppHost
{
namespace
{
// Enough to need real room on the disk: an empty file takes none on most file systems.
constexpr size_t kProbeBytes = 4096;

bool IsFolder(const std::string& path)
{
    struct stat info
    {
    };
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// mkdir -p; on failure errno tells why. A file where a folder belongs reads as ENOTDIR.
bool MakeFolders(const std::string& folder)
{
    if (IsFolder(folder))
        return true;
    // Starting at 1 skips a leading slash, so "/a/b" makes "/a" and then "/a/b".
    size_t start = 1;
    while (start <= folder.size())
    {
        size_t slash = folder.find('/', start);
        if (slash == std::string::npos)
            slash = folder.size();
        const std::string partial = folder.substr(0, slash);
        if (!partial.empty() && ::mkdir(partial.c_str(), 0777) != 0)
        {
            const int error = errno;
            if (error != EEXIST)
                return false;
            // EEXIST also comes back for a plain file, so the kind has to be checked before going
            // deeper.
            if (!IsFolder(partial))
            {
                errno = ENOTDIR;
                return false;
            }
        }
        start = slash + 1;
    }
    return true;
}

bool WriteProbe(const std::string& folder)
{
    std::string name = folder + "/.aurevant6-probe-XXXXXX";
    // mkstemp writes the chosen name over the X characters, so it needs a writable, terminated
    // buffer.
    std::vector<char> path(name.begin(), name.end());
    path.push_back('\0');
    const int fd = ::mkstemp(path.data());
    if (fd < 0)
        return false;
    static const char zeros[kProbeBytes] = {};
    size_t written = 0;
    bool ok = true;
    while (ok && written < sizeof(zeros))
    {
        const ssize_t n = ::write(fd, zeros + written, sizeof(zeros) - written);
        if (n > 0)
            written += static_cast<size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
        {
            // A write that returns 0 sets no errno, so a cause is supplied for the reason text.
            if (n == 0)
                errno = ENOSPC;
            ok = false;
        }
    }
    // Kept aside because close and unlink may change errno. A failing close counts too, since some
    // file systems report write errors only then.
    int error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok)
    {
        ok = false;
        error = errno;
    }
    ::unlink(path.data());
    errno = error;
    return ok;
}
} // namespace

bool PrepareWritableFolder(const std::string& folder, std::string& reason)
{
    reason.clear();
    // Without this check an empty path would pass MakeFolders with nothing made, and the probe
    // would go to the root folder.
    if (folder.empty())
    {
        reason = std::strerror(ENOENT);
        return false;
    }
    if (!MakeFolders(folder) || !WriteProbe(folder))
    {
        reason = std::strerror(errno);
        return false;
    }
    return true;
}

void ReportUnusablePath(const char* what, const std::string& path, const std::string& reason, const char* consequence)
{
    const bool more = consequence && *consequence;
    std::fprintf(stderr, "aurevant6: the %s %s cannot be used: %s%s%s\n", what, path.c_str(), reason.c_str(),
                 more ? "; " : "", more ? consequence : "");
    Platform::LogLinePrintf(u"Startup.log", " The %s %s cannot be used: %s%s%s\r\n", what, path.c_str(), reason.c_str(),
                            more ? "; " : "", more ? consequence : "");
}
} // namespace AppHost

#include "OmbrelLive/Client/MyZeph/MyZephFiles.h"

#include "OmbrelLive/Core/Log.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OmbrelLive::MyZephFiles
{
bool PrepareFolder(const std::string& folder)
{
    if (folder.empty())
        return false;
    for (size_t at = folder.find('/', 1); at != std::string::npos; at = folder.find('/', at + 1))
    {
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
        {
            Log(__FILE__, __LINE__, 0, "MyZephFiles: cannot create %s (errno %d)", part.c_str(), errno);
            return false;
        }
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    {
        Log(__FILE__, __LINE__, 0, "MyZephFiles: cannot create %s (errno %d)", folder.c_str(), errno);
        return false;
    }
    // The folder itself, made earlier under another mask, is the user's alone too.
    ::chmod(folder.c_str(), 0700);
    return true;
}

void RestrictFiles(const std::string& folder)
{
    DIR* listing = ::opendir(folder.c_str());
    if (!listing)
        return;
    while (const dirent* entry = ::readdir(listing))
    {
        const std::string path = folder + (folder.empty() || folder.back() == '/' ? "" : "/") + entry->d_name;
        struct stat facts = {};
        if (::lstat(path.c_str(), &facts) == 0 && S_ISREG(facts.st_mode) && (facts.st_mode & 0777) != 0600)
            ::chmod(path.c_str(), 0600);
    }
    ::closedir(listing);
}

void CreatePrivate(const std::string& path)
{
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return;
    ::fchmod(descriptor, 0600);
    ::close(descriptor);
}
} // namespace OmbrelLive::MyZephFiles

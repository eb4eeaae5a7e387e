// Path expansion and level-by-level folder creation.
#include "OmbrelLive/Core/Paths.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace OmbrelLive::Util
{
namespace
{
constexpr size_t kMaxPath = 520;

Result Refuse(const char* text)
{
    return Result(text, false, -1);
}
} // namespace

std::string PathSeparator()
{
    return "/";
}

Result ExpandPath(std::string& fullPath, const char* relativeName)
{
    if (relativeName == nullptr || relativeName[0] == 0)
        return Refuse("Invalid 'relativeName'");
    std::string expanded;
    if (relativeName[0] == '/')
        expanded = relativeName;
    else
    {
        char folder[kMaxPath + 1];
        if (::getcwd(folder, sizeof(folder)) == nullptr)
            return Refuse("Can't expand path");
        expanded = folder;
        if (expanded.back() != '/')
            expanded += '/';
        expanded += relativeName;
    }
    if (expanded.size() > kMaxPath)
        return Refuse("Can't expand path");
    fullPath = expanded;
    return Result::kOK;
}

bool DirectoryExists(const char* path)
{
    struct stat info
    {
    };
    return path && path[0] && ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

Result CreatePath(const char* path)
{
    if (path && path[0] == '/' && path[1] == '/')
        return Refuse("UNC paths not supported.");
    std::string full;
    const Result expanded = ExpandPath(full, path);
    if (!expanded.ok)
        return expanded;
    if (full.empty())
        return Refuse("String too short");
    // Split by hand: the tokenizer also splits at quotes, which a folder name may hold.
    std::vector<std::string> components;
    size_t start = 0;
    while (start <= full.size())
    {
        const size_t end = std::min(full.find('/', start), full.size());
        if (end > start)
            components.push_back(full.substr(start, end - start));
        start = end + 1;
    }
    if (components.empty())
        return Refuse("No path to create");
    std::string partial;
    for (const std::string& component : components)
    {
        partial += "/" + component;
        if (DirectoryExists(partial.c_str()))
            continue;
        if (::mkdir(partial.c_str(), 0755) != 0 && !(errno == EEXIST && DirectoryExists(partial.c_str())))
            return Result::FromLastError(("Can't create \"" + partial + "\". Error=").c_str());
    }
    return Result::kOK;
}
} // namespace OmbrelLive::Util

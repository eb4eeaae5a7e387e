#include "Platform/Directories.h"

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/OsPath.h"
#include "Platform/Utf.h"
#include "Platform/WideString.h"
#include "Platform/Wildcard.h"

namespace Platform
{
namespace
{

constexpr size_t kMaxPath = 259; // characters of a full path, without the terminator

// 0 created or already a folder; 1 otherwise, with errno of the failure.
int MakeFolder(const char* path)
{
    if (::mkdir(path, 0777) == 0)
        return 0;
    const int error = errno;
    struct stat st
    {
    };
    if (error == EEXIST && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode))
        return 0;
    errno = error;
    return 1;
}

int MakeFolders(const OsPath& osPath)
{
    if (!osPath.IsValid())
        return 1;
    if (MakeFolder(osPath.Get()) == 0)
        return 0;
    if (errno != ENOENT)
        return 1;

    char copy[OsPath::kCapacity];
    const size_t length = osPath.Length();
    std::copy(osPath.Get(), osPath.Get() + length + 1, copy);
    // Only the empty root before a leading '/' is skipped; the first folder of a relative
    // path is created too.
    for (size_t i = 1; i < length; ++i)
    {
        if (copy[i] != '/')
            continue;
        copy[i] = '\0';
        const int result = MakeFolder(copy);
        copy[i] = '/';
        if (result != 0)
            return 1;
    }
    if (copy[length - 1] == '/')
        return 0;
    return MakeFolder(copy);
}

struct Entry
{
    std::u16string m_Name;
    bool m_bDirectory;
    dev_t m_Device;
    ino_t m_Inode;
};

// NTFS lists names ordered by their upper-cased UTF-16 units.
bool NtfsLess(const Entry& a, const Entry& b)
{
    const size_t n = std::min(a.m_Name.size(), b.m_Name.size());
    for (size_t i = 0; i < n; ++i)
    {
        const char16_t ua = Platform::towupper(a.m_Name[i]);
        const char16_t ub = Platform::towupper(b.m_Name[i]);
        if (ua != ub)
            return ua < ub;
    }
    if (a.m_Name.size() != b.m_Name.size())
        return a.m_Name.size() < b.m_Name.size();
    return a.m_Name < b.m_Name;
}

struct Walk
{
    const char16_t* m_pPattern;
    bool m_bRecursive;
    FindFilesHandler m_pfnHandler;
    void* m_pData;
    std::vector<std::pair<dev_t, ino_t>> m_Visited;

    bool Enter(dev_t device, ino_t inode)
    {
        for (const auto& v : m_Visited)
            if (v.first == device && v.second == inode)
                return false;
        m_Visited.emplace_back(device, inode);
        return true;
    }

    // folder: wide form ending in '/', osFolder: the same in UTF-8.
    int List(const std::u16string& folder, const std::string& osFolder)
    {
        DIR* dir = ::opendir(osFolder.c_str());
        if (dir == nullptr)
            return 1;
        std::vector<Entry> entries;
        const int fd = ::dirfd(dir);
        while (const dirent* d = ::readdir(dir))
        {
            if (d->d_name[0] == '.')
                continue; // hidden, and "." and ".."
            bool ok = false;
            std::u16string name = Utf8ToUtf16(d->d_name, &ok);
            if (!ok || name.empty() || folder.size() + name.size() > kMaxPath)
                continue;
            if (d->d_type == DT_REG)
            {
                entries.push_back(Entry{std::move(name), false, 0, 0});
                continue;
            }
            if (d->d_type == DT_DIR && !m_bRecursive)
            {
                entries.push_back(Entry{std::move(name), true, 0, 0});
                continue;
            }
            // Links, unknown types, and folders whose identity the walk needs. stat follows
            // symbolic links; a dangling one fails and is skipped.
            struct stat st
            {
            };
            if (::fstatat(fd, d->d_name, &st, 0) != 0)
                continue;
            entries.push_back(Entry{std::move(name), S_ISDIR(st.st_mode), st.st_dev, st.st_ino});
        }
        ::closedir(dir);
        std::sort(entries.begin(), entries.end(), NtfsLess);

        if (m_bRecursive)
        {
            for (const Entry& e : entries)
            {
                if (!e.m_bDirectory || !Enter(e.m_Device, e.m_Inode))
                    continue;
                const std::string osName = Utf16ToUtf8(e.m_Name);
                if (List(folder + e.m_Name + u'/', osFolder + osName + '/') != 0)
                    return 1;
            }
        }
        if (m_pfnHandler == nullptr)
            return 0;
        std::u16string path;
        for (const Entry& e : entries)
        {
            if (!WildcardMatch(e.m_Name.c_str(), m_pPattern, false))
                continue;
            path = folder + e.m_Name;
            m_pfnHandler(path.c_str(), e.m_bDirectory ? FIND_KIND_DIRECTORY : FIND_KIND_FILE, m_pData);
        }
        return 0;
    }
};

} // namespace

int CreateDirectory(const char16_t* path)
{
    const OsPath osPath(path);
    return osPath.IsValid() ? MakeFolder(osPath.Get()) : 1;
}

int CreateDirectory(const char* path)
{
    const OsPath osPath(path);
    return osPath.IsValid() ? MakeFolder(osPath.Get()) : 1;
}

int CreateDirectories(const char16_t* path)
{
    return MakeFolders(OsPath(path));
}

int CreateDirectories(const char* path)
{
    return MakeFolders(OsPath(path));
}

int RemoveDirectory(const char16_t* path)
{
    const OsPath osPath(path);
    return osPath.IsValid() && ::rmdir(osPath.Get()) == 0 ? 0 : 1;
}

int RemoveDirectory(const char* path)
{
    const OsPath osPath(path);
    return osPath.IsValid() && ::rmdir(osPath.Get()) == 0 ? 0 : 1;
}

int FindFiles(const char16_t* folder, const char16_t* pattern, bool recursive, FindFilesHandler handler, void* data)
{
    const OsPath osFolder(folder);
    if (!osFolder.IsValid())
        return 1;
    std::u16string wideFolder(folder);
    for (char16_t& c : wideFolder)
        if (c == u'\\')
            c = u'/';
    std::string osText(osFolder.Get());
    if (wideFolder.back() != u'/')
    {
        wideFolder += u'/';
        osText += '/';
    }

    Walk walk{pattern != nullptr ? pattern : u"*", recursive, handler, data, {}};
    struct stat st
    {
    };
    if (::stat(osText.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return 1;
    walk.Enter(st.st_dev, st.st_ino);
    return walk.List(wideFolder, osText);
}

} // namespace Platform

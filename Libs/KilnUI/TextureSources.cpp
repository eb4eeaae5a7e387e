#include "KilnUI/TextureSources.h"

#include "FileSystem/Catalog/CatalogManager.h"
#include "Platform/FileOps.h"
#include "Platform/TextHash.h"
#include "Platform/Utf.h"

#include <sys/stat.h>

namespace KilnUI
{
namespace
{
uint64_t FileSize(const std::u16string& path)
{
    Platform::FileInfo info{};
    return Platform::GetFileInfo(path.c_str(), info) == 0 ? info.m_uiSize : 0;
}

// A regular file (a texture is never a folder).
bool IsFile(const std::u16string& path)
{
    struct stat status
    {
    };
    return !path.empty() && ::stat(Platform::Utf16ToUtf8(path).c_str(), &status) == 0 && S_ISREG(status.st_mode);
}
} // namespace

uint32_t TextureIdOf(const char16_t* path)
{
    return path != nullptr && path[0] != 0 ? Platform::HashWideNoCase(path) : 0;
}

uint32_t TextureSource::GetTexture(const char16_t* path)
{
    const uint32_t id = TextureIdOf(path);
    if (id == 0)
        return 0;
    auto found = m_entries.find(id);
    if (found != m_entries.end())
    {
        ++found->second.references;
        return id;
    }
    const std::u16string file = Resolve(path);
    if (file.empty())
        return 0;
    m_entries[id] = Entry{file, FileSize(file), 1};
    return id;
}

void TextureSource::ReleaseTexture(uint32_t id, bool unload)
{
    auto found = m_entries.find(id);
    if (found == m_entries.end())
        return;
    if (found->second.references > 0)
        --found->second.references;
    if (unload)
        m_entries.erase(found);
}

void TextureSource::Clear()
{
    m_entries.clear();
}

uint32_t LooseFileTextureSource::CheckFiles()
{
    uint32_t changed = 0;
    for (auto& [id, entry] : MutableEntries())
    {
        (void)id;
        const uint64_t size = FileSize(entry.path);
        if (size != entry.size)
        {
            entry.size = size;
            ++changed;
        }
    }
    return changed;
}

std::u16string LooseFileTextureSource::Resolve(const char16_t* path)
{
    const std::u16string file = path;
    return IsFile(file) ? file : std::u16string();
}

std::u16string PackageTextureSource::Resolve(const char16_t* path)
{
    char16_t found[1024];
    std::u16string file = path;
    if (FileSystem::CatalogManager::FindFile(path, found, sizeof(found) / sizeof(found[0])) != 0)
        file = found;
    return IsFile(file) ? file : std::u16string();
}
} // namespace KilnUI

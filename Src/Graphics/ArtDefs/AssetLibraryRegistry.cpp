/*
 * Keeps one process-wide table from name hash to library, with a mutex around each look-up and
 * change. It stores plain pointers and owns no library. The lock ends when a look-up returns, so
 * the library must outlive the use of the returned pointer.
 */
#include "Graphics/ArtDefs/AssetLibraryRegistry.h"

#include "Platform/TextHash.h"

#include <iterator>

AssetLibraryRegistry& AssetLibraryRegistry::Get()
{
    static AssetLibraryRegistry registry;
    return registry;
}

AssetLibrary* AssetLibraryRegistry::FindLibrary(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> guard(m_Lock);
    const auto found = m_Libraries.find(Platform::HashString(name));
    return found != m_Libraries.end() ? found->second : nullptr;
}

void AssetLibraryRegistry::RegisterLibrary(const char* name, AssetLibrary* library)
{
    if (name == nullptr || library == nullptr)
        return;
    std::lock_guard<std::mutex> guard(m_Lock);
    // emplace leaves an existing entry alone, which is what keeps the first library.
    m_Libraries.emplace(Platform::HashString(name), library);
}

void AssetLibraryRegistry::UnregisterLibrary(const AssetLibrary* library)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    // Searches by pointer, as one library may be registered under several names.
    std::erase_if(m_Libraries, [library](const auto& entry) { return entry.second == library; });
}

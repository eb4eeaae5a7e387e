/*
 * Builds a package file from entry names, loads it into a library and registers that library,
 * keeping a list by which the destructor undoes it all.
 */
#include "GenericObjectTestAssets.h"

#include "Graphics/ArtDefs/AssetLibraryRegistry.h"

GenericObjectTestAssets::~GenericObjectTestAssets()
{
    // Unregistered first, so that no lookup by package name reaches a library while it is being
    // emptied.
    for (AssetLibrary* library : m_Registered)
        AssetLibraryRegistry::Get().UnregisterLibrary(library);
    m_Loader.Shutdown();
    for (AssetLibrary* library : m_Registered)
        library->Clear();
}

AssetLibrary& GenericObjectTestAssets::Add(const char* packageName, const std::vector<std::string>& entries,
                                           AssetLibrary* library)
{
    if (!library)
    {
        // Held by pointer, so references returned earlier stay valid when the vector grows.
        m_Own.push_back(std::make_unique<AssetLibrary>(packageName));
        library = m_Own.back().get();
    }
    std::vector<LoaderTest::EntryRow> rows;
    for (const std::string& entry : entries)
        rows.emplace_back(entry);
    const std::string file = std::string(packageName) + ".blp";
    LoaderTest::WriteBytes(m_Folder.File(file),
                           LoaderTest::BuildFile(LoaderTest::FileLayout(LoaderTest::BuildBody(rows))));
    const std::u16string path = m_Folder.Wide(file);
    const char16_t* list[] = {path.c_str()};
    m_Loader.LoadPackages(library, list, 1);
    m_Loader.WaitForLoads();
    m_Loader.CloseFiles();
    AssetLibraryRegistry::Get().RegisterLibrary(packageName, library);
    m_Registered.push_back(library);
    return *library;
}

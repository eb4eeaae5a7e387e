#include "App/Modding/ModdingFileHandlers.h"

#include "FileSystem/Catalog/Catalog.h"
#include "FileSystem/Catalog/CatalogManager.h"
#include "Modding/FilePath.h"
#include "Modding/FileService.h"

#include <string>

namespace App
{
namespace
{
enum class FileAction
{
    AddCatalogRoot,
};

struct ExtensionRow
{
    const char* extension;
    FileAction action;
};

constexpr ExtensionRow kArxExtensions[] = {
    {".html", FileAction::AddCatalogRoot},
    {".png", FileAction::AddCatalogRoot},
};

// What tells the file handlers apart.
struct FileHandlerTraits
{
    const char* prefix; // of the messages
    const ExtensionRow* rows;
    size_t rowCount;
};

constexpr FileHandlerTraits kArx{"UpdateARX", kArxExtensions, sizeof kArxExtensions / sizeof kArxExtensions[0]};

void AddCatalogRoot(const Modding::FilePath& file)
{
    FileSystem::Catalog* base = FileSystem::CatalogManager::GetBaseCatalog();
    const Modding::FilePath folder = file.GetDirectory();
    if (base && !folder.IsEmpty())
        base->Mount(folder.GetWide(), 0);
}

bool ApplyFiles(const FileHandlerTraits& traits, Modding::IFramework* framework, uint32_t componentRowId)
{
    if (!framework)
        return true;
    uint32_t modRowId = 0;
    if (!framework->GetModRowIdByComponentRowId(componentRowId, modRowId))
        return true;
    Modding::FileService* files = framework->GetFileService();
    Modding::FilePathList paths;
    if (!files || !files->ListPathsByComponentRowId(componentRowId, paths))
        return true;
    for (const Modding::FilePath& listed : paths)
    {
        Modding::FilePath resolved;
        if (!files->GetModFilePath(modRowId, listed, resolved))
            continue;
        framework->LogMessage((std::string(traits.prefix) + " - Loading " + listed.GetUtf8()).c_str());
        const ExtensionRow* match = nullptr;
        for (size_t i = 0; i < traits.rowCount && !match; ++i)
            if (Modding::FilePath::HasExtension(resolved, traits.rows[i].extension))
                match = &traits.rows[i];
        if (!match)
        {
            framework->LogWarning((std::string(traits.prefix) + " - Could not load file. Unknown extension.").c_str());
            continue;
        }
        switch (match->action)
        {
        case FileAction::AddCatalogRoot:
            AddCatalogRoot(resolved);
            break;
        }
    }
    return true;
}

class FileHandler final : public Modding::IComponentHandler
{
public:
    explicit FileHandler(const FileHandlerTraits& traits) : m_traits(traits) {}
    bool BeginApplyComponents(Modding::IFramework* framework) override
    {
        m_framework = framework;
        return true;
    }
    bool ApplyComponent(uint32_t componentRowId) override { return ApplyFiles(m_traits, m_framework, componentRowId); }
    bool EndApplyComponents() override
    {
        m_framework = nullptr;
        return true;
    }

private:
    const FileHandlerTraits& m_traits;
    Modding::IFramework* m_framework = nullptr;
};
} // namespace

Modding::IComponentHandler* CreateUpdateARXHandler()
{
    return new FileHandler(kArx);
}
} // namespace App

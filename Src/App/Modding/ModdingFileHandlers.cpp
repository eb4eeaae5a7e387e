/*
 * Makes mod files available by mounting their folders in the base catalog or by adding bank lists
 * to the audio lists. ApplyFiles does the work for both handlers: it resolves each listed path,
 * finds the first table row with a matching extension and runs that row's action. The audio
 * handler also reloads the global banks around the run, because the lists grow while components
 * are applied.
 */
#include "App/Modding/ModdingFileHandlers.h"

#include "App/Audio/AudioSoundbanks.h"

#include "FileSystem/Catalog/Catalog.h"
#include "FileSystem/Catalog/CatalogManager.h"
#include "Modding/FilePath.h"
#include "Modding/FileService.h"

#include <string>

namespace App
{
namespace
{
// What is done with a file once its extension is known. A new value also needs a case in the
// switch of ApplyFiles.
enum class FileAction
{
    AddCatalogRoot,
    AppendBankList,
};

struct ExtensionRow
{
    const char* extension;
    FileAction action;
};

// An extension missing from a handler's table is refused with a warning, so supporting a new kind
// of file starts with a row here.
constexpr ExtensionRow kArxExtensions[] = {
    {".html", FileAction::AddCatalogRoot},
    {".png", FileAction::AddCatalogRoot},
};

constexpr ExtensionRow kAudioExtensions[] = {
    {".bnk", FileAction::AddCatalogRoot}, {".wem", FileAction::AddCatalogRoot}, {".txt", FileAction::AddCatalogRoot},
    {".xml", FileAction::AddCatalogRoot}, {".ini", FileAction::AppendBankList},
};

constexpr int32_t kGlobalBanks = 0;

// What tells the file handlers apart.
struct FileHandlerTraits
{
    const char* prefix; // of the messages
    const ExtensionRow* rows;
    size_t rowCount;
};

// The row count is computed from the table, so rows can be added without touching this record.
constexpr FileHandlerTraits kArx{"UpdateARX", kArxExtensions, sizeof kArxExtensions / sizeof kArxExtensions[0]};
constexpr FileHandlerTraits kAudio{"UpdateAudio", kAudioExtensions,
                                   sizeof kAudioExtensions / sizeof kAudioExtensions[0]};

// Mounts the folder that holds the file, not the file alone: for "ui/page.html" that is "ui".
// Without a base catalog or a folder part it does nothing.
void AddCatalogRoot(const Modding::FilePath& file)
{
    FileSystem::Catalog* base = FileSystem::CatalogManager::GetBaseCatalog();
    const Modding::FilePath folder = file.GetDirectory();
    if (base && !folder.IsEmpty())
        base->Mount(folder.GetWide(), 0);
}

// Returns true on every path, so a missing mod, service or file never makes a component count as
// failed.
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
        // Logs the path as the mod lists it, while the extension check and the actions use the
        // resolved path.
        framework->LogMessage((std::string(traits.prefix) + " - Loading " + listed.GetUtf8()).c_str());
        const ExtensionRow* match = nullptr;
        // The loop ends at the first match, so if an extension were listed twice, the earlier row
        // would win.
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
        case FileAction::AppendBankList:
            // Passes true to append, where BeginApplyComponents passes false to start the list
            // afresh.
            AudioSoundbanks::ReadBankList(resolved.GetWide(), true);
            break;
        }
    }
    return true;
}

// Keeps the framework only between begin and end. Outside a run ApplyFiles gets null and does
// nothing.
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

// Mods' sound banks: the global banks are unloaded and "Banks.ini" read afresh before the run
// (dropping what earlier runs appended); after it they load again with the mods' banks.
class AudioHandler final : public Modding::IComponentHandler
{
public:
    bool BeginApplyComponents(Modding::IFramework* framework) override
    {
        m_framework = framework;
        // The banks are unloaded before the list is replaced, while the list from the earlier run
        // is still in place.
        AudioSoundbanks::UnloadBankGroup(kGlobalBanks);
        AudioSoundbanks::ReadBankList(u"Banks.ini", false);
        AudioSoundbanks::LoadTextTable(kGlobalBanks);
        return true;
    }
    bool ApplyComponent(uint32_t componentRowId) override { return ApplyFiles(kAudio, m_framework, componentRowId); }
    bool EndApplyComponents() override
    {
        // The banks loaded at the beginning were chosen before the mods' lists were appended, so
        // they are dropped and loaded again from the full lists.
        AudioSoundbanks::UnloadBankGroup(kGlobalBanks);
        AudioSoundbanks::LoadTextTable(kGlobalBanks);
        m_framework = nullptr;
        return true;
    }

private:
    Modding::IFramework* m_framework = nullptr;
};
} // namespace

// The audio handler has a class of its own because of this reloading; it passes kAudio to
// ApplyFiles itself.
Modding::IComponentHandler* CreateUpdateAudioHandler()
{
    return new AudioHandler();
}

Modding::IComponentHandler* CreateUpdateARXHandler()
{
    return new FileHandler(kArx);
}
} // namespace App

/*
 * Turns the files listed for a setting into loaded art. BeginApplySettings stores the framework,
 * ApplySettings has Collect gather the resolved ".dep" paths, loads them and offers them to the
 * provider, and EndApplySettings drops the framework again. The framework pointer is the one thing
 * kept between calls; without it Collect finds nothing.
 */
#include "App/Modding/ModdingUISettingHandler.h"

#include "App/Graphics/ArtDefProvider.h"
#include "Graphics/ArtDefs/ArtDefManager.h"
#include "Modding/FilePath.h"
#include "Modding/FileService.h"

#include <string>
#include <vector>

namespace App
{
namespace
{
class UISettingHandler final : public Modding::SettingHandler
{
public:
    bool BeginApplySettings(Modding::IFramework* framework) override
    {
        m_framework = framework;
        return true;
    }
    bool ApplySettings(uint32_t settingRowId) override
    {
        std::vector<std::u16string> dependencies;
        Collect(settingRowId, dependencies);
        ArtDefProvider* provider = ArtDefProvider::Get();
        // Having nothing to load, or no provider, still counts as success.
        if (dependencies.empty() || provider == nullptr)
            return true;
        // The art files' packages and art definitions resolve when they are added.
        const std::vector<ArtFile> files = LoadArtFiles(dependencies.data(), uint32_t(dependencies.size()));
        bool added = false;
        {
            // The art files are loaded before the lock is taken, and the block ends it before the
            // reload below starts, so it covers just the adding.
            const std::unique_ptr<ArtDefLockGuard> lock = provider->AcquireWriteLock();
            // The call stands to the left of "||" so that it runs for every file; the other way
            // round, the first file taken would keep the rest from being added.
            for (const ArtFile& file : files)
                added = provider->AddArtFileIfReady(file) || added;
        }
        if (added)
        {
            if (ArtDefManager* manager = ArtDefManager::Get())
            {
                // Running loads are cancelled before the library is marked and loaded afresh, and
                // the wait holds back the return until the new loads are done.
                manager->CancelLoads();
                manager->MarkLibraryForFullReload();
                manager->IssueAllLoads(0);
                manager->WaitForLoads();
            }
        }
        return true;
    }
    bool EndApplySettings() override
    {
        m_framework = nullptr;
        return true;
    }

private:
    void Collect(uint32_t settingRowId, std::vector<std::u16string>& dependencies)
    {
        if (!m_framework)
            return;
        uint32_t modRowId = 0;
        Modding::FileService* files = m_framework->GetFileService();
        Modding::FilePathList paths;
        if (!m_framework->GetModRowIdBySettingRowId(settingRowId, modRowId) || !files ||
            !files->ListPathsBySettingRowId(settingRowId, paths))
            return;
        // A path that does not resolve skips that file alone; the others are still collected.
        for (const Modding::FilePath& listed : paths)
        {
            Modding::FilePath resolved;
            if (!files->GetModFilePath(modRowId, listed, resolved))
            {
                // The file service says why without the path: the path, for the modder.
                m_framework->LogWarning((std::string("UISettingHandler - Skipped '") + listed.GetUtf8() +
                                         "': it is not a file its mod lists, or it lies outside the mod's folder.")
                                            .c_str());
                continue;
            }
            m_framework->LogMessage((std::string("UISettingHandler - Loading ") + listed.GetUtf8()).c_str());
            if (Modding::FilePath::HasExtension(resolved, ".dep"))
                dependencies.emplace_back(resolved.GetWide());
            else
                m_framework->LogWarning("UISettingHandler - Could not load file. Unknown extension.");
        }
    }

    Modding::IFramework* m_framework = nullptr;
};
} // namespace

Modding::SettingHandler* CreateUISettingHandler()
{
    return new UISettingHandler();
}
} // namespace App

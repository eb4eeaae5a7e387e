#include "App/Modding/ModdingUISettingHandler.h"

#include "Graphics/ArtDefManager.h"
#include "Graphics/ArtDefProvider.h"
#include "Modding/FilePath.h"
#include "Modding/FileService.h"

#include <string>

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
        ArtDefDependencies dependencies;
        Collect(settingRowId, dependencies);
        if (dependencies.GetFileCount() == 0)
            return true;
        bool taken = false;
        if (ArtDefProvider* provider = ArtDefProvider::Get())
        {
            for (uint32_t package : provider->ResolveDependencies(dependencies))
                taken = provider->AcceptPackage(package) || taken;
        }
        if (taken)
            if (ArtDefManager* manager = ArtDefManager::Get())
                manager->ReloadDefinitions();
        return true;
    }
    bool EndApplySettings() override
    {
        m_framework = nullptr;
        return true;
    }

private:
    void Collect(uint32_t settingRowId, ArtDefDependencies& dependencies)
    {
        if (!m_framework)
            return;
        uint32_t modRowId = 0;
        Modding::FileService* files = m_framework->GetFileService();
        Modding::FilePathList paths;
        if (!m_framework->GetModRowIdBySettingRowId(settingRowId, modRowId) || !files ||
            !files->ListPathsBySettingRowId(settingRowId, paths))
            return;
        for (const Modding::FilePath& listed : paths)
        {
            Modding::FilePath resolved;
            if (!files->GetModFilePath(modRowId, listed, resolved))
                continue;
            m_framework->LogMessage((std::string("UISettingHandler - Loading ") + listed.GetUtf8()).c_str());
            if (Modding::FilePath::HasExtension(resolved, ".dep"))
                dependencies.AddFile(resolved.GetWide());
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

/*
 * Registers the XML icon files of mods with the icon manager, for components and for settings.
 * Both handlers keep the framework from begin to end of a run and call ApplyIcons, which differs
 * between them only in the lookups it uses. Files that are missing or of another kind are logged
 * and skipped.
 */
#include "App/Modding/ModdingIconsHandlers.h"

#include "KilnUI/Managers/IconManager.h"
#include "Modding/FilePath.h"
#include "Modding/FileService.h"
#include "Platform/Utf.h"

#include <string>

namespace App
{
namespace
{
// One item's files into the icon manager; bySetting picks the setting lookups.
bool ApplyIcons(Modding::IFramework* framework, uint32_t rowId, bool bySetting)
{
    // A missing icon manager or framework is the only failure. An item with no owning mod, file
    // service or file list has nothing to load and counts as done.
    KilnUI::IconManager* icons = KilnUI::IconManager::GetInstance();
    if (!icons || !framework)
        return false;
    uint32_t modRowId = 0;
    const bool owned = bySetting ? framework->GetModRowIdBySettingRowId(rowId, modRowId)
                                 : framework->GetModRowIdByComponentRowId(rowId, modRowId);
    if (!owned)
        return true;
    Modding::FileService* files = framework->GetFileService();
    Modding::FilePathList paths;
    if (!files)
        return true;
    const bool listed =
        bySetting ? files->ListPathsBySettingRowId(rowId, paths) : files->ListPathsByComponentRowId(rowId, paths);
    if (!listed)
        return true;
    for (const Modding::FilePath& path : paths)
    {
        // Logged before the lookup, so a "Could not find file." warning follows the path it
        // concerns.
        framework->LogMessage((std::string("Icons - Loading ") + path.GetUtf8()).c_str());
        Modding::FilePath resolved;
        // Each file ends in one of three ways: not found, added with the mod priority, or refused
        // for its extension. None of them changes the result, so the remaining files are still
        // tried.
        if (!files->GetModFilePath(modRowId, path, resolved))
            framework->LogWarning("Icons - Could not find file.");
        else if (Modding::FilePath::HasExtension(resolved, ".xml"))
            icons->AddDatabaseFile(Platform::Utf8ToUtf16(resolved.GetUtf8()).c_str(), kModIconPriority);
        else
            framework->LogWarning("Icons - Could not load file. Unknown extension.");
    }
    return true;
}

class IconsHandler final : public Modding::IComponentHandler
{
public:
    bool BeginApplyComponents(Modding::IFramework* framework) override
    {
        m_framework = framework;
        return true;
    }
    // The false selects the component lookups; a setting row id passed here would be looked up
    // among the components.
    bool ApplyComponent(uint32_t componentRowId) override { return ApplyIcons(m_framework, componentRowId, false); }
    bool EndApplyComponents() override
    {
        m_framework = nullptr;
        return true;
    }

private:
    // Null outside a run, which makes ApplyIcons return false.
    Modding::IFramework* m_framework = nullptr;
};

class IconsSettingHandler final : public Modding::SettingHandler
{
public:
    bool BeginApplySettings(Modding::IFramework* framework) override
    {
        m_framework = framework;
        return true;
    }
    // The true selects the setting lookups for owner and files.
    bool ApplySettings(uint32_t settingRowId) override { return ApplyIcons(m_framework, settingRowId, true); }
    bool EndApplySettings() override
    {
        m_framework = nullptr;
        return true;
    }

private:
    Modding::IFramework* m_framework = nullptr;
};
} // namespace

Modding::IComponentHandler* CreateIconsHandler()
{
    return new IconsHandler();
}

// The new handler must see BeginApplySettings before ApplySettings can succeed.
Modding::SettingHandler* CreateIconsSettingHandler()
{
    return new IconsSettingHandler();
}
} // namespace App

// Display names of mods, components and settings for log lines: the localized "Name" property
// (always "en_US") or the plain one, with the id in parentheses; the id alone without a name.
#include "Modding/Framework.h"
#include "Modding/PropertiesService.h"

namespace Modding
{
namespace
{
constexpr const char* kDisplayLocale = "en_US";

enum class NameKind
{
    kMod,
    kComponent,
    kSetting,
};

// id: the row's id; name: its "Name" property when read; modRowId: the mod whose texts hold the
// localized name (0 when it cannot be read).
void ComposeName(IFramework* framework, NameKind kind, const std::string& id, bool hasName, const std::string& name,
                 bool hasModRowId, uint32_t modRowId, std::string& out)
{
    out = id;
    if (!hasName)
        return;
    if (LocalizationService* localization = framework->GetLocalizationService())
    {
        std::string text;
        if (hasModRowId && localization->GetLocalizedText(modRowId, kDisplayLocale, name.c_str(), text))
            out = text + " (" + id + ")";
        return;
    }
    // Components and settings have no blank before the parenthesis.
    out = name + (kind == NameKind::kMod ? " (" : "(") + id + ")";
}
} // namespace

void Framework::GetModDisplayName(uint32_t modRowId, std::string& out)
{
    std::string id;
    if (!GetModIdByModRowId(modRowId, id))
    {
        out = "Unknown Mod";
        return;
    }
    std::string name;
    PropertiesService* properties = GetPropertiesService();
    const bool hasName = properties && properties->GetModProperty(modRowId, "Name", name);
    ComposeName(this, NameKind::kMod, id, hasName, name, true, modRowId, out);
}

void Framework::GetComponentDisplayName(uint32_t componentRowId, std::string& out)
{
    std::string id;
    if (!GetComponentIdByComponentRowId(componentRowId, id))
    {
        out = "Unknown Component";
        return;
    }
    std::string name;
    PropertiesService* properties = GetPropertiesService();
    const bool hasName = properties && properties->GetComponentProperty(componentRowId, "Name", name);
    uint32_t modRowId = 0;
    const bool hasMod = hasName && GetModRowIdByComponentRowId(componentRowId, modRowId);
    ComposeName(this, NameKind::kComponent, id, hasName, name, hasMod, modRowId, out);
}

void Framework::GetSettingDisplayName(uint32_t settingRowId, std::string& out)
{
    std::string id;
    if (!GetSettingIdBySettingRowId(settingRowId, id))
    {
        out = "Unknown Setting";
        return;
    }
    std::string name;
    PropertiesService* properties = GetPropertiesService();
    const bool hasName = properties && properties->GetSettingProperty(settingRowId, "Name", name);
    uint32_t modRowId = 0;
    const bool hasMod = hasName && GetModRowIdBySettingRowId(settingRowId, modRowId);
    ComposeName(this, NameKind::kSetting, id, hasName, name, hasMod, modRowId, out);
}
} // namespace Modding

/*
 * Plugs one static object into the ModdingServices slot, so that code knowing just that interface
 * reaches the modding framework. Calls go straight on to the framework or the mod-record helpers,
 * except the two gameplay-script queries, which take the framework lock and look up the instance
 * themselves. Callers get this object from ModdingServices between Install and Remove.
 */
#include "App/Modding/ModdingServicesLocal.h"

#include "App/Modding/AppModdingFramework.h"
#include "App/Modding/ModListJson.h"
#include "App/Modding/ModdingMetaData.h"

namespace App
{
namespace
{
ModdingServicesLocal g_local;
} // namespace

void ModdingServicesLocal::Install()
{
    ModdingServices::Install(&g_local);
}

void ModdingServicesLocal::Remove()
{
    // Clears the slot only while it still holds this object, so another implementation installed
    // in the meantime stays in place.
    if (ModdingServices::Get() == &g_local)
        ModdingServices::Install(nullptr);
}

ModdingServices::ScopedLock ModdingServicesLocal::Lock()
{
    return AppModdingFramework::Lock();
}

Modding::Framework* ModdingServicesLocal::GetFramework()
{
    return AppModdingFramework::GetFramework();
}

void ModdingServicesLocal::SetConfigurationDirty()
{
    AppModdingFramework::SetConfigurationDirty();
}

uint32_t ModdingServicesLocal::ListContentFiles(const char* name, std::vector<std::u16string>& files)
{
    return AppModdingFramework::ListContentFiles(name, files);
}

uint32_t ModdingServicesLocal::GetGameplayScriptCount()
{
    const ScopedLock lock = AppModdingFramework::Lock();
    const AppModdingFramework* modding = AppModdingFramework::GetInstance();
    return modding ? uint32_t(modding->GetGameplayScripts().size()) : 0;
}

const char16_t* ModdingServicesLocal::GetGameplayScriptPath(uint32_t index)
{
    const ScopedLock lock = AppModdingFramework::Lock();
    const AppModdingFramework* modding = AppModdingFramework::GetInstance();
    // The bound is tested again under this call's own lock, because nothing is held between
    // reading the count and asking for a path.
    if (!modding || index >= modding->GetGameplayScripts().size())
        return nullptr;
    return modding->GetGameplayScripts()[index].scriptPath.GetWide();
}

uint32_t ModdingServicesLocal::GetModRecord(Data::TypedVariantMap& map, uint32_t listKey, int64_t modRowId)
{
    return ModdingMetaData::GetModRecord(map, listKey, modRowId);
}

void ModdingServicesLocal::WriteModListJson(std::string& out, const Data::TypedVariantMap& map,
                                            const Data::TypedVariant& key)
{
    ModListJson::Write(out, map, key);
}
} // namespace App

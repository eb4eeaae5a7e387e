/*
 * Builds mod records inside a configuration map. GetModRecord collects a mod's texts from the
 * application's modding framework while holding its lock, then hands them to AddModEntry, which
 * finds or creates the list and appends the record. A mod that cannot be looked up still gets a
 * record, with the title "Unknown Mod" and empty ids.
 */
#include "App/Modding/ModdingMetaData.h"

#include <charconv>
#include <string>

#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/Modding/AppModdingFramework.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "DataVariant/Data_TypedVariantVector.h"
#include "Modding/Framework.h"
#include "Modding/PropertiesService.h"

namespace
{
// Null for a value of another type; AddModEntry then returns 0 and leaves that value in place.
Data::TypedVariantVector* ListOf(const Data::TypedVariant& value)
{
    return value.m_eType == Data::dvt_TypedVariantVector ? value.AsTypedVariantVector() : nullptr;
}
} // namespace

namespace ModdingMetaData
{
uint32_t GetModRecord(Data::TypedVariantMap& map, uint32_t listKey, int64_t modRowId)
{
    std::string modId;
    std::string title = "Unknown Mod";
    std::string subscriptionId;
    // Row ids of the mods database are 32-bit; any other value names no mod.
    const AppModdingFramework::ScopedLock modLock = AppModdingFramework::Lock();
    // The lock taken above lasts to the end of the function, so it covers the use of the framework
    // and its services.
    Modding::Framework* framework = AppModdingFramework::GetFramework();
    // The range check comes before the cast, which would otherwise turn 4294967296 into 0 and
    // 4294967297 into row 1.
    if (framework && modRowId > 0 && modRowId <= int64_t(UINT32_MAX))
    {
        const uint32_t rowId = uint32_t(modRowId);
        framework->GetModIdByModRowId(rowId, modId);
        std::string name;
        if (Modding::PropertiesService* properties = framework->GetPropertiesService();
            properties && properties->GetModProperty(rowId, "Name", name))
        {
            // The bundle call works in place: title goes in as the raw name and stays so if no
            // bundle can be made.
            title = name;
            if (Modding::LocalizationService* localization = framework->GetLocalizationService())
                localization->MakeLocalizedBundle(rowId, title);
        }
        uint64_t publishedFileId = 0;
        if (Modding::SubscriptionService* subscriptions = framework->GetSubscriptionService();
            subscriptions && subscriptions->GetSubscriptionIdForMod(rowId, publishedFileId))
        {
            // The largest 64-bit value has 20 digits, so 24 bytes suffice. to_chars writes no
            // terminator, hence the copy up to result.ptr.
            char digits[24] = {};
            const auto result = std::to_chars(digits, digits + sizeof(digits), publishedFileId);
            subscriptionId.assign(digits, result.ptr);
        }
    }
    return AddModEntry(map, listKey, modId.c_str(), "1", title.c_str(), subscriptionId.c_str());
}

uint32_t AddModEntry(Data::TypedVariantMap& map, uint32_t listKey, const char* modId, const char* version,
                     const char* title, const char* subscriptionId)
{
    Data::TypedVariant* value = map.Find(listKey);
    if (!value)
        value = map.SetVector(listKey, new Data::TypedVariantVector(map.GetManager()));
    Data::TypedVariantVector* list = value ? ListOf(*value) : nullptr;
    if (!list)
        return 0;

    auto* record = new Data::TypedVariantMap(map.GetManager());
    record->SetString(ConfigKey::MOD_ID, modId ? modId : "");
    record->SetString(ConfigKey::MOD_VERSION, version ? version : "");
    record->SetString(ConfigKey::MOD_TITLE_KEY, title ? title : "");
    record->SetString(ConfigKey::MOD_SUBSCRIPTION_ID, subscriptionId ? subscriptionId : "");
    // The map value is built in a holder cell, then moved into the list.
    Data::TypedVariantMap holder(map.GetManager());
    Data::TypedVariant* cell = holder.SetMap(0, record);
    if (!cell || !list->Append(*cell))
        return 0;
    // Counted after the append, so the first record gives 1 and 0 can only mean failure.
    return list->GetCount();
}
} // namespace ModdingMetaData

// The configuration's two mod lists: ENABLED_MODS (the mods the game wants) and REQUIRED_MODS
// (the mods whose content the game runs with), both lists of mod records.
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"

#include <vector>

#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/ConfigurationValue.h"
#include "App/GameCoreSupport/Context/ModdingServices.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "Modding/Framework.h"

using App::ModdingServices;

void GameCoreConfiguration::ClearEnabledMods()
{
    // Removes the key itself instead of emptying the list, so a later add starts with no list
    // present, just as in RebuildModLists.
    if (m_pGame)
        m_pGame->Remove(ConfigKey::ENABLED_MODS);
}

void GameCoreConfiguration::ClearRequiredMods()
{
    if (m_pGame)
        m_pGame->Remove(ConfigKey::REQUIRED_MODS);
}

// Hands the list key and the row id to GetModRecord. Unlike RebuildModLists and
// ResolveRequiredMods, this takes no lock here and does not mark the configuration dirty.
void GameCoreConfiguration::AddEnabledMod(int64_t modRowId)
{
    ModdingServices* modding = ModdingServices::Get();
    if (m_pGame && modding)
        modding->GetModRecord(*m_pGame, ConfigKey::ENABLED_MODS, modRowId);
}

void GameCoreConfiguration::AddRequiredMod(int64_t modRowId)
{
    ModdingServices* modding = ModdingServices::Get();
    if (m_pGame && modding)
        modding->GetModRecord(*m_pGame, ConfigKey::REQUIRED_MODS, modRowId);
}

uint32_t GameCoreConfiguration::GetEnabledModCount() const
{
    return m_pGame ? ConfigurationValue::GetArrayCount(*m_pGame, ConfigKey::ENABLED_MODS) : 0;
}

// Gives null when no game map is bound, so callers must check the result before using it as text.
const char* GameCoreConfiguration::GetEnabledModId(uint32_t index) const
{
    return m_pGame
               ? ConfigurationValue::GetArrayElementString(*m_pGame, ConfigKey::ENABLED_MODS, index, ConfigKey::MOD_ID)
               : nullptr;
}

const char* GameCoreConfiguration::GetEnabledModSubscriptionId(uint32_t index) const
{
    return m_pGame ? ConfigurationValue::GetArrayElementString(*m_pGame, ConfigKey::ENABLED_MODS, index,
                                                               ConfigKey::MOD_SUBSCRIPTION_ID)
                   : nullptr;
}

const char* GameCoreConfiguration::GetEnabledModTitleKey(uint32_t index) const
{
    return m_pGame ? ConfigurationValue::GetArrayElementString(*m_pGame, ConfigKey::ENABLED_MODS, index,
                                                               ConfigKey::MOD_TITLE_KEY)
                   : nullptr;
}

uint32_t GameCoreConfiguration::GetRequiredModCount() const
{
    return m_pGame ? ConfigurationValue::GetArrayCount(*m_pGame, ConfigKey::REQUIRED_MODS) : 0;
}

const char* GameCoreConfiguration::GetRequiredModId(uint32_t index) const
{
    return m_pGame
               ? ConfigurationValue::GetArrayElementString(*m_pGame, ConfigKey::REQUIRED_MODS, index, ConfigKey::MOD_ID)
               : nullptr;
}

const char* GameCoreConfiguration::GetRequiredModTitleKey(uint32_t index) const
{
    return m_pGame ? ConfigurationValue::GetArrayElementString(*m_pGame, ConfigKey::REQUIRED_MODS, index,
                                                               ConfigKey::MOD_TITLE_KEY)
                   : nullptr;
}

// The text is cleared first, so without a game map or modding services the caller gets an empty
// string and not its old content.
void GameCoreConfiguration::GetEnabledModsJson(std::string& text) const
{
    text.clear();
    if (!m_pGame)
        return;
    // WriteModListJson takes the list key as a variant, so a temporary map holds the number under
    // key 0. The variant lives in that map, which therefore has to outlast the call.
    Data::TypedVariantMap keyHolder;
    const Data::TypedVariant* key = keyHolder.SetUInt(0, ConfigKey::ENABLED_MODS);
    if (ModdingServices* modding = ModdingServices::Get(); modding && key)
        modding->WriteModListJson(text, *m_pGame, *key);
}

// Replaces the enabled list with what the mod framework currently reports as enabled, and leaves
// the game with no required list.
void GameCoreConfiguration::RebuildModLists()
{
    ModdingServices* modding = ModdingServices::Get();
    if (m_pGame)
    {
        m_pGame->Remove(ConfigKey::REQUIRED_MODS);
        m_pGame->Remove(ConfigKey::ENABLED_MODS);
        // Held until the end of this block, so the framework is queried and the records are
        // written under one lock. Without modding services an empty lock stands in.
        const ModdingServices::ScopedLock modLock = modding ? modding->Lock() : ModdingServices::ScopedLock();
        if (Modding::Framework* framework = modding ? modding->GetFramework() : nullptr)
        {
            Modding::RowIdList rowIds;
            framework->ListEnabledMods(rowIds);
            std::string modId;
            // Row ids for which the framework finds no mod ID get no record; modId serves only for
            // this test.
            for (uint32_t rowId : rowIds)
                if (framework->GetModIdByModRowId(rowId, modId))
                    modding->GetModRecord(*m_pGame, ConfigKey::ENABLED_MODS, rowId);
        }
    }
    // Runs after the lock is released, and even when there is no game map to change.
    if (modding)
        modding->SetConfigurationDirty();
}

// Rebuilds the enabled list from the required one by looking up each mod ID in the local
// framework. Without a framework the enabled list is simply removed.
void GameCoreConfiguration::ResolveRequiredMods()
{
    ModdingServices* modding = ModdingServices::Get();
    if (m_pGame)
    {
        m_pGame->Remove(ConfigKey::ENABLED_MODS);
        const ModdingServices::ScopedLock modLock = modding ? modding->Lock() : ModdingServices::ScopedLock();
        Modding::Framework* framework = modding ? modding->GetFramework() : nullptr;
        // The count can be read once, because the loop adds records only to ENABLED_MODS.
        const uint32_t count = ConfigurationValue::GetArrayCount(*m_pGame, ConfigKey::REQUIRED_MODS);
        for (uint32_t i = 0; framework && i < count; ++i)
        {
            const char* text =
                ConfigurationValue::GetArrayElementString(*m_pGame, ConfigKey::REQUIRED_MODS, i, ConfigKey::MOD_ID);
            if (!text)
                continue;
            // Copied so that the lookup does not depend on a pointer into the configuration's
            // data.
            const std::string modId = text;
            uint32_t rowId = 0;
            // A required mod that is not found is skipped, so the enabled list can be shorter: for
            // A, B and C with B unknown, it holds A and C.
            if (framework->GetFirstModRowIdByModId(modId.c_str(), rowId))
                modding->GetModRecord(*m_pGame, ConfigKey::ENABLED_MODS, rowId);
        }
    }
    if (modding)
        modding->SetConfigurationDirty();
}

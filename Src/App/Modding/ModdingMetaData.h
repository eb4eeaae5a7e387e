#pragma once
// Mod records in a configuration: a list value under a key whose elements are small maps
// {MOD_ID, MOD_VERSION, MOD_TITLE_KEY, MOD_SUBSCRIPTION_ID}, all texts, so the list travels
// in saves and network configurations and can be shown to a player who lacks the mod.
#include <cstdint>

namespace Data
{
class TypedVariant;
class TypedVariantMap;
} // namespace Data

namespace ModdingMetaData
{
// Appends the record of the installed mod with that row id: its id from the application's
// framework, version "1", its "Name" property made a localized bundle ("Unknown Mod" without
// one) and its workshop item id as decimal text (empty for the application's own mods). The
// list's element count, 0 when the key holds something that is not a list.
uint32_t GetModRecord(Data::TypedVariantMap& map, uint32_t listKey, int64_t modRowId);
// Appends one record (null texts are stored empty); creates the list when the key is absent.
// The element count, 0 when the key holds something that is not a list.
uint32_t AddModEntry(Data::TypedVariantMap& map, uint32_t listKey, const char* modId, const char* version,
                     const char* title, const char* subscriptionId);
} // namespace ModdingMetaData

// The "Modding" library: one table of {field, C function}; each function takes the framework's
// lock and turns the framework's answers into Lua values.
#include "App/Scripting/Libraries/LuaModdingLibrary.h"

#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/Modding/AppModdingFramework.h"
#include "App/Modding/ModListJson.h"
#include "LuaSystem/Libraries.h"
#include "LuaSystem/NativeGuard.h"
#include "Modding/Framework.h"
#include "Modding/PropertiesService.h"
#include "Platform/NumberConversion.h"

#include <cstdint>
#include <iterator>
#include <string>

namespace
{
// Starting texts for ModText, shown when the mod does not define the property. "Teaser" shares the
// description's text.
constexpr const char* kUnknownModName = "Unknown Mod";
constexpr const char* kNoDescription = "This mod does not contain a description.";

// Row ids start at 1: 0 names no mod.
constexpr uint32_t kNoMod = 0;

// Indexed by the framework's status code, so the order is part of the contract: code 3 reads
// "MissingDependencies". PushModStatus takes the upper bound from the array's size, so a name
// appended here is picked up without another change.
constexpr const char* kStatusNames[] = {
    "OK",
    "BlockedByAssociation",
    "ContainsDuplicates",
    "MissingDependencies",
    "ConflictsWithExclusivity",
    "OutdatedGameVersion",
};

// Raises a Lua error when the argument is not a number. Its callers run it before they take the
// framework's lock or build strings, because a Lua error may leave the function without running
// destructors, depending on how Lua was built. Keep that order in new functions.
uint32_t CheckHandle(lua_State* state, int index)
{
    return Platform::WrapToUInt32(luaL_checknumber(state, index));
}

// The handle of DisableMod / EnableMod: the argument as a number, 0 when missing.
uint32_t OptionalHandle(lua_State* state)
{
    // Does not raise, unlike CheckHandle: text that is not a number also gives 0, and the
    // framework is then called with kNoMod.
    return Platform::WrapToUInt32(lua_tonumber(state, 1));
}

// Expects the table on top of the stack and leaves it there; the text may hold NUL bytes.
void SetStringField(lua_State* state, const char* field, const std::string& text)
{
    lua_pushlstring(state, text.data(), text.size());
    lua_setfield(state, -2, field);
}

// The mod's property, passed through the mod-text service, or the fallback.
std::string ModText(Modding::Framework& framework, uint32_t modRowId, const char* property, const char* fallback)
{
    // The text is settled in three steps: the fallback, then the mod's property if it has one,
    // then the translation of whichever was chosen. A mod without a "Name" therefore sends
    // "Unknown Mod" through TranslateTag.
    std::string text = fallback;
    Modding::PropertiesService* properties = framework.GetPropertiesService();
    // Without the properties service the fallback is returned at once, untranslated.
    if (!properties)
        return text;
    std::string value;
    // Read into a separate string, so a failed lookup leaves the fallback in place whatever it
    // wrote to its output.
    if (properties->GetModProperty(modRowId, property, value))
        text = value;
    if (Modding::LocalizationService* texts = framework.GetLocalizationService())
    {
        // TranslateTag works on a copy, since it changes its argument; the copy is kept only on
        // success, so a failed translation shows the original text.
        std::string translated = text;
        if (texts->TranslateTag(modRowId, translated))
            text = translated;
    }
    return text;
}

// The caller must hold the framework's lock. On true exactly one table has been pushed; on false
// the stack is unchanged. PushModList and PushReferences rely on this to decide whether there is a
// value to store.
bool PushModInfoLocked(lua_State* state, Modding::Framework& framework, uint32_t modRowId)
{
    if (!framework.ModExists(modRowId))
        return false;
    // Room for seven fields. "Id" and "SubscriptionId" are left out when their lookup fails, so
    // scripts must expect nil there.
    lua_createtable(state, 0, 7);
    lua_pushinteger(state, static_cast<lua_Integer>(modRowId));
    lua_setfield(state, -2, "Handle");
    std::string modId;
    if (framework.GetModIdByModRowId(modRowId, modId))
        SetStringField(state, "Id", modId);
    SetStringField(state, "Name", ModText(framework, modRowId, "Name", kUnknownModName));
    SetStringField(state, "Description", ModText(framework, modRowId, "Description", kNoDescription));
    SetStringField(state, "Teaser", ModText(framework, modRowId, "Teaser", kNoDescription));
    lua_pushboolean(state, framework.IsModEnabled(modRowId));
    lua_setfield(state, -2, "Enabled");
    uint64_t subscriptionId = 0;
    Modding::SubscriptionService* subscriptions = framework.GetSubscriptionService();
    // Given as text because the id has 64 bits, while a Lua number held as a double is exact only
    // up to 2^53; larger ids could change on the way through a script.
    if (subscriptions && subscriptions->GetSubscriptionIdForMod(modRowId, subscriptionId))
        SetStringField(state, "SubscriptionId", std::to_string(subscriptionId));
    return true;
}

// Needs the lock held, as PushModInfoLocked does. Leaves one array on the stack, empty when there
// are no mods.
void PushModList(lua_State* state, Modding::Framework& framework, const std::vector<uint32_t>& mods)
{
    lua_createtable(state, static_cast<int>(mods.size()), 0);
    lua_Integer next = 1;
    for (const uint32_t modRowId : mods)
    {
        // The index moves on only when a table was stored, so a mod that no longer exists leaves
        // no gap: rows 4, 9, 12 with 9 missing give index 1 for 4 and index 2 for 12.
        if (PushModInfoLocked(state, framework, modRowId))
            lua_rawseti(state, -2, next++);
    }
}

// A validation list: installed mods as info tables, the rest as {Id, Version, Name}.
void PushReferences(lua_State* state, Modding::Framework& framework, const Modding::ModRelationshipList& list)
{
    lua_createtable(state, static_cast<int>(list.size()), 0);
    lua_Integer next = 1;
    for (const Modding::ModRelationship& reference : list)
    {
        // The kNoMod test comes first, so row id 0 is not looked up. When PushModInfoLocked
        // returns false it has pushed nothing, and the small table built here takes the place of
        // the info table.
        if (reference.modRowId == kNoMod || !PushModInfoLocked(state, framework, reference.modRowId))
        {
            lua_createtable(state, 0, 3);
            SetStringField(state, "Id", reference.otherModId);
            // Relationship records carry no version of a mod that is not installed.
            int32_t version = 0;
            // "Version" is set only for a reference that has a row id but no info table, and only
            // if the framework still knows its version.
            if (reference.modRowId != kNoMod && framework.GetVersionByModRowId(reference.modRowId, version))
            {
                lua_pushinteger(state, version);
                lua_setfield(state, -2, "Version");
            }
            SetStringField(state, "Name", reference.otherModTitle);
        }
        // Both branches leave exactly one table on top, so each reference takes one index and the
        // array has no gaps.
        lua_rawseti(state, -2, next++);
    }
}

// The script receives three values in this order: status name, first list, second list. The
// returned count must match the pushes. The lists hold what CanDisableMod or CanEnableMod wrote to
// its two output parameters.
int PushValidation(lua_State* state, Modding::Framework& framework, int32_t status,
                   const Modding::ModRelationshipList& first, const Modding::ModRelationshipList& second)
{
    LuaModdingLibrary::PushModStatus(state, status);
    PushReferences(state, framework, first);
    PushReferences(state, framework, second);
    return 3;
}

// Called by DisableMod and EnableMod after the change, so the game configuration's lists follow
// the framework. Does nothing while there is no configuration.
void RebuildModLists()
{
    if (GameCoreConfiguration* configuration = GameCoreConfiguration::Get())
        configuration->RebuildModLists();
}

int CanDisableMod(lua_State* state)
{
    const uint32_t modRowId = CheckHandle(state, 1);
    const AppModdingFramework::ScopedLock lock = AppModdingFramework::Lock();
    Modding::Framework* framework = AppModdingFramework::GetFramework();
    if (!framework)
        return 0;
    // Filled by the framework under the lock and turned into Lua tables before the lock is
    // released, since PushValidation asks the framework about each listed mod.
    Modding::ModRelationshipList first, second;
    const int32_t status = framework->CanDisableMod(modRowId, &first, &second);
    return PushValidation(state, *framework, status, first, second);
}

int DisableMod(lua_State* state)
{
    const uint32_t modRowId = OptionalHandle(state);
    {
        // The inner block releases the lock before RebuildModLists runs. Moving that call inside
        // would hold the framework's lock during the configuration's whole rebuild.
        const AppModdingFramework::ScopedLock lock = AppModdingFramework::Lock();
        Modding::Framework* framework = AppModdingFramework::GetFramework();
        if (!framework)
            return 0;
        // CanDisableMod is not consulted here and the script gets no result back. A script that
        // wants to show a reason has to call CanDisableMod itself beforehand.
        framework->DisableMod(modRowId);
    }
    RebuildModLists();
    return 0;
}

int CanEnableMod(lua_State* state)
{
    const uint32_t modRowId = CheckHandle(state, 1);
    // A missing or nil argument means false. Lua counts the number 0 as true, so only false and
    // nil turn dependencies off.
    const bool withDependencies = lua_toboolean(state, 2) != 0;
    const AppModdingFramework::ScopedLock lock = AppModdingFramework::Lock();
    Modding::Framework* framework = AppModdingFramework::GetFramework();
    if (!framework)
        return 0;
    Modding::ModRelationshipList first, second;
    const int32_t status = framework->CanEnableMod(modRowId, withDependencies, &first, &second);
    return PushValidation(state, *framework, status, first, second);
}

int EnableMod(lua_State* state)
{
    const uint32_t modRowId = OptionalHandle(state);
    const bool withDependencies = lua_toboolean(state, 2) != 0;
    {
        const AppModdingFramework::ScopedLock lock = AppModdingFramework::Lock();
        Modding::Framework* framework = AppModdingFramework::GetFramework();
        if (!framework)
            return 0;
        // The braces build a list holding this one row id. Parentheses would instead make a vector
        // of modRowId zeros.
        framework->EnableMods(Modding::RowIdList{modRowId}, withDependencies);
    }
    // Runs after the lock's block has ended, as in DisableMod; the early return above skips it,
    // since nothing has changed then.
    RebuildModLists();
    return 0;
}

int GetActiveMods(lua_State* state)
{
    const AppModdingFramework::ScopedLock lock = AppModdingFramework::Lock();
    Modding::Framework* framework = AppModdingFramework::GetFramework();
    const AppModdingFramework* app = AppModdingFramework::GetInstance();
    if (!framework)
        return 0;
    // Without an application instance the script still gets a table, an empty one; only a missing
    // framework gives nil.
    PushModList(state, *framework, app ? app->GetActiveMods() : std::vector<uint32_t>{});
    return 1;
}

int GetInstalledMods(lua_State* state)
{
    const AppModdingFramework::ScopedLock lock = AppModdingFramework::Lock();
    Modding::Framework* framework = AppModdingFramework::GetFramework();
    if (!framework)
        return 0;
    Modding::RowIdList mods;
    framework->ListMods(mods, false);
    PushModList(state, *framework, mods);
    return 1;
}

// Turns a mod's text id into the row id that the other functions take as a handle and that info
// tables carry in "Handle". An id the framework does not find returns no value.
int GetModHandle(lua_State* state)
{
    // The pointer belongs to the Lua string at index 1 and stays valid while that argument is on
    // the stack. An argument that is neither text nor a number raises an error here, before the
    // lock is taken.
    const char* modId = luaL_checkstring(state, 1);
    const AppModdingFramework::ScopedLock lock = AppModdingFramework::Lock();
    Modding::Framework* framework = AppModdingFramework::GetFramework();
    uint32_t modRowId = kNoMod;
    if (!framework || !framework->GetFirstModRowIdByModId(modId, modRowId))
        return 0;
    lua_pushinteger(state, static_cast<lua_Integer>(modRowId));
    return 1;
}

int GetModInfo(lua_State* state)
{
    const uint32_t modRowId = CheckHandle(state, 1);
    const AppModdingFramework::ScopedLock lock = AppModdingFramework::Lock();
    Modding::Framework* framework = AppModdingFramework::GetFramework();
    // Without a framework the right side is not evaluated; with an unknown handle it pushes
    // nothing. Both cases return zero results, so the count matches the stack.
    return framework && PushModInfoLocked(state, *framework, modRowId) ? 1 : 0;
}

// Lists the user-interface entries that belong to one mod id. Once the argument is accepted it
// returns a table in every case, empty without a framework or application, so scripts can loop
// over the result without a nil test.
int GetUserInterfaces(lua_State* state)
{
    size_t length = 0;
    const char* wanted = luaL_checklstring(state, 1, &length);
    // Copied with its length, so an id containing a NUL byte is compared whole and not cut at that
    // byte.
    const std::string modId(wanted, length);
    const AppModdingFramework::ScopedLock lock = AppModdingFramework::Lock();
    Modding::Framework* framework = AppModdingFramework::GetFramework();
    const AppModdingFramework* app = AppModdingFramework::GetInstance();
    lua_newtable(state);
    if (!framework || !app)
        return 1;
    lua_Integer next = 1;
    for (const UserInterfaceEntry& entry : app->GetUserInterfaces())
    {
        uint32_t modRowId = kNoMod;
        std::string entryModId;
        // Each entry names only its component, so the owner is found in two steps, from component
        // to mod row and from mod row to text id. Entries whose owner cannot be found are skipped.
        // The comparison uses the text id, so two rows with the same id would both match.
        if (!framework->GetModRowIdByComponentRowId(entry.componentRowId, modRowId) ||
            !framework->GetModIdByModRowId(modRowId, entryModId) || entryModId != modId)
            continue;
        lua_createtable(state, 0, 3);
        lua_pushinteger(state, static_cast<int32_t>(entry.componentRowId));
        lua_setfield(state, -2, "Component");
        const char* path = entry.filePath.GetUtf8();
        // A null or empty path leaves "Path" out of the table, while "ContextPath" is set even
        // when empty.
        if (path && *path)
        {
            lua_pushstring(state, path);
            lua_setfield(state, -2, "Path");
        }
        SetStringField(state, "ContextPath", entry.contextPath);
        lua_rawseti(state, -2, next++);
    }
    return 1;
}

int IsModInstalled(lua_State* state)
{
    // Other argument types, or none, answer false; this function does not raise as the luaL_check
    // functions do.
    const int type = lua_gettop(state) >= 1 ? lua_type(state, 1) : LUA_TNONE;
    if (type != LUA_TNUMBER && type != LUA_TSTRING)
    {
        lua_pushboolean(state, false);
        return 1;
    }
    // A number is converted to text in its stack slot, so 42 is looked up as the id "42".
    const char* modId = lua_tostring(state, 1);
    const AppModdingFramework::ScopedLock lock = AppModdingFramework::Lock();
    Modding::Framework* framework = AppModdingFramework::GetFramework();
    lua_pushboolean(state, framework && modId && framework->ModIdExists(modId));
    return 1;
}

// The text must stay a reference. Callers fill the string in the same call that passes it, and C++
// does not fix the order in which arguments are evaluated; a copy could be made before the string
// is filled.
int PushOptionalText(lua_State* state, bool found, const std::string& text)
{
    if (!found)
        return 0;
    lua_pushlstring(state, text.data(), text.size());
    return 1;
}

int GetModProperty(lua_State* state)
{
    const uint32_t modRowId = CheckHandle(state, 1);
    const char* name = luaL_checkstring(state, 2);
    const AppModdingFramework::ScopedLock lock = AppModdingFramework::Lock();
    Modding::Framework* framework = AppModdingFramework::GetFramework();
    // A missing framework and a missing service both end as null, so one test covers them and the
    // script gets nil.
    Modding::PropertiesService* properties = framework ? framework->GetPropertiesService() : nullptr;
    std::string value;
    return PushOptionalText(state, properties && properties->GetModProperty(modRowId, name, value), value);
}

int GetModText(lua_State* state)
{
    const uint32_t modRowId = CheckHandle(state, 1);
    const char* key = luaL_checkstring(state, 2);
    const AppModdingFramework::ScopedLock lock = AppModdingFramework::Lock();
    Modding::Framework* framework = AppModdingFramework::GetFramework();
    Modding::LocalizationService* texts = framework ? framework->GetLocalizationService() : nullptr;
    std::string text;
    return PushOptionalText(state, texts && texts->GetLocalizedTextCurrentLanguage(modRowId, key, text), text);
}

int BundleModText(lua_State* state)
{
    const uint32_t modRowId = CheckHandle(state, 1);
    // Copied because MakeLocalizedBundle reads its input from this string and writes the bundle
    // back into it. The Lua string itself must not be changed.
    std::string text = luaL_checkstring(state, 2);
    const AppModdingFramework::ScopedLock lock = AppModdingFramework::Lock();
    Modding::Framework* framework = AppModdingFramework::GetFramework();
    Modding::LocalizationService* texts = framework ? framework->GetLocalizationService() : nullptr;
    return PushOptionalText(state, texts && texts->MakeLocalizedBundle(modRowId, text), text);
}

// Only parses text, so it needs neither the framework nor its lock and works without them. The
// records are not compared with the installed mods.
int GetModsFromConfigurationString(lua_State* state)
{
    size_t length = 0;
    const char* text = luaL_checklstring(state, 1, &length);
    const std::vector<ModRecord> records = ModListJson::Read(std::string(text, length));
    lua_createtable(state, static_cast<int>(records.size()), 0);
    lua_Integer next = 1;
    for (const ModRecord& record : records)
    {
        // All four fields are set for every record, so a value missing from the text shows up as
        // whatever ModListJson left in the record, not as nil.
        lua_createtable(state, 0, 4);
        SetStringField(state, "ModId", record.modId);
        SetStringField(state, "Version", record.version);
        SetStringField(state, "Name", record.name);
        SetStringField(state, "SubscriptionId", record.subscriptionId);
        lua_rawseti(state, -2, next++);
    }
    return 1;
}

// One library function: the key scripts use, the name given to the closure, and the guarded
// function.
struct ModdingRow
{
    const char* field;
    const char* name;
    lua_CFunction function;
};

// OpenBody turns each row into one entry of the library table, so a function is visible to scripts
// only once it has a row here.
constexpr ModdingRow kModdingFunctions[] = {
    {"CanDisableMod", "lCanDisableMod", &LuaSystem::Guarded<CanDisableMod>},
    {"DisableMod", "lDisableMod", &LuaSystem::Guarded<DisableMod>},
    {"CanEnableMod", "lCanEnableMod", &LuaSystem::Guarded<CanEnableMod>},
    {"EnableMod", "lEnableMod", &LuaSystem::Guarded<EnableMod>},
    {"GetActiveMods", "lGetActiveMods", &LuaSystem::Guarded<GetActiveMods>},
    {"GetInstalledMods", "lGetInstalledMods", &LuaSystem::Guarded<GetInstalledMods>},
    {"GetModHandle", "lGetModHandle", &LuaSystem::Guarded<GetModHandle>},
    {"GetModInfo", "lGetModInfo", &LuaSystem::Guarded<GetModInfo>},
    {"GetUserInterfaces", "lGetUserInterfaces", &LuaSystem::Guarded<GetUserInterfaces>},
    {"IsModInstalled", "lIsModInstalled", &LuaSystem::Guarded<IsModInstalled>},
    {"GetModProperty", "lGetModProperty", &LuaSystem::Guarded<GetModProperty>},
    {"GetModText", "lGetModText", &LuaSystem::Guarded<GetModText>},
    {"BundleModText", "lBundleModText", &LuaSystem::Guarded<BundleModText>},
    {"GetModsFromConfigurationString", "lGetModsFromConfigurationString",
     &LuaSystem::Guarded<GetModsFromConfigurationString>},
};

int OpenBody(lua_State* state)
{
    lua_createtable(state, 0, static_cast<int>(std::size(kModdingFunctions)));
    for (const ModdingRow& row : kModdingFunctions)
    {
        LuaVM::PushNamedCClosure(state, row.function, row.name, 0);
        lua_setfield(state, -2, row.field);
    }
    return 1;
}
} // namespace

namespace LuaModdingLibrary
{
void Register(lua_State* mainState, lua_State* thread)
{
    LuaSystem::RegisterLibrary(mainState, thread, "Modding", &Open);
}

int Open(lua_State* state)
{
    // The table is built inside the guard as well, like the library functions themselves.
    return LuaSystem::Guarded<OpenBody>(state);
}

// For callers that do not hold the lock: it takes the lock and passes on to PushModInfoLocked.
// Code in here that already holds it calls the locked form directly.
bool PushModInfo(lua_State* state, uint32_t modRowId)
{
    const AppModdingFramework::ScopedLock lock = AppModdingFramework::Lock();
    Modding::Framework* framework = AppModdingFramework::GetFramework();
    return framework && PushModInfoLocked(state, *framework, modRowId);
}

void PushModStatus(lua_State* state, int32_t status)
{
    // Checks both ends before indexing: -1 and 6 give "UnknownStatus", while 0 to 5 give the names
    // in the table.
    const bool known = status >= 0 && status < static_cast<int32_t>(std::size(kStatusNames));
    lua_pushstring(state, known ? kStatusNames[status] : "UnknownStatus");
}
} // namespace LuaModdingLibrary

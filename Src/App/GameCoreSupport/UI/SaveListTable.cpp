/*
 * Turns save-list entries into a Lua array with one table per entry, built directly on the Lua
 * stack. Push makes the array and PushEntry fills each table: first the values of the entry and
 * its request, then the header values, most of them through the two field tables and PushField.
 * PushField and PushRequiredMods expect the entry table on top of the stack and leave it there. A
 * field whose header value is absent stays nil, except SaveTime, which falls back to 0.
 */
#include "App/GameCoreSupport/UI/SaveListTable.h"

#include "App/GameCoreSupport/Saves/GameCore_SaveHeader.h"
#include "App/GameCoreSupport/Saves/GameCore_SaveListQueries.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "GameCore/GameCore_Hash.h"
#include "Localization/Localization.h"
#include "LuaVM/LuaVM.h"
#include "Platform/Utf.h"

#include <cstring>
#include <string_view>

namespace App::SaveListTable
{
namespace
{
// Picks how PushField converts a value. A value that is present but of the wrong kind gives nil
// for Text, 0 for Number and false for Boolean.
enum class Reader : uint8_t
{
    Text,
    Number,
    Boolean,
};

// A row ties a Lua field name to its header key and reader, so a plain header field needs one more
// row and no new code.
struct HeaderField
{
    const char* m_pszField;
    uint32_t m_uiKey;
    uint32_t m_uiOlderKey; // read when the key is absent; 0 for none
    Reader m_eReader;
};

// Hashing at compile time lets the rows below stay constexpr. The spelling of the name decides the
// key, so changing one letter reads a different header value.
constexpr uint32_t Key(const char* name)
{
    return GameCore::MakeHashConstexpr(name);
}

// Older headers carry SavedByVersion under this key.
constexpr uint32_t kOldSavedByVersion = 0xF3105C2Au;

// The header fields after SaveTime, in table order (SavedByVersion and DisplayName first).
constexpr HeaderField kTextFieldsBeforeTime[] = {
    {"SavedByVersion", SaveHeader::kSavedByVersion, kOldSavedByVersion, Reader::Text},
    {"DisplayName", SaveHeader::kDisplayName, SaveHeader::kOldDisplayName, Reader::Text},
};
constexpr HeaderField kFieldsAfterTime[] = {
    {"HostAurevant", SaveHeader::kHostAurevant, 0, Reader::Text},
    {"HostAurevantName", SaveHeader::kHostAurevantName, 0, Reader::Text},
    {"HostLeader", SaveHeader::kHostLeader, 0, Reader::Text},
    {"HostLeaderName", SaveHeader::kHostLeaderName, 0, Reader::Text},
    {"HostForegroundColorValue", SaveHeader::kHostForegroundColorValue, 0, Reader::Number},
    {"HostBackgroundColorValue", SaveHeader::kHostBackgroundColorValue, 0, Reader::Number},
    {"HostDifficulty", SaveHeader::kHostDifficulty, 0, Reader::Text},
    {"HostDifficultyName", SaveHeader::kHostDifficultyName, 0, Reader::Text},
    {"HostEra", SaveHeader::kHostEra, 0, Reader::Text},
    {"HostEraName", SaveHeader::kHostEraName, 0, Reader::Text},
    {"StartEra", Key("StartEra"), 0, Reader::Text},
    {"StartEraName", Key("StartEraName"), 0, Reader::Text},
    {"GameType", SaveHeader::kGameType, 0, Reader::Text},
    {"StartingMajorPlayerCount", Key("StartingMajorPlayerCount"), 0, Reader::Number},
    {"StartingMinorPlayerCount", Key("StartingMinorPlayerCount"), 0, Reader::Number},
    {"StartingTurn", SaveHeader::kStartingTurn, 0, Reader::Number},
    {"CurrentTurn", SaveHeader::kCurrentTurn, 0, Reader::Number},
    {"GameSpeed", SaveHeader::kGameSpeed, 0, Reader::Text},
    {"GameSpeedName", SaveHeader::kGameSpeedName, 0, Reader::Text},
    {"MapSize", SaveHeader::kMapSize, 0, Reader::Text},
    {"MapSizeName", SaveHeader::kMapSizeName, 0, Reader::Text},
    {"MapScript", SaveHeader::kMapScript, 0, Reader::Text},
    {"MapScriptName", SaveHeader::kMapScriptName, 0, Reader::Text},
    {"ScenarioName", Key("ScenarioName"), 0, Reader::Text},
    {"ScenarioDescription", Key("ScenarioDescription"), 0, Reader::Text},
    {"TunerActive", SaveHeader::kTunerActive, 0, Reader::Boolean},
};

// Only a size hint for lua_createtable: a table that gets more fields than this still grows.
constexpr uint32_t kEntryFieldCount = 36;

// The older key is tried only when the newer one is absent. A newer value of an unusable kind is
// still returned, so it hides the older one.
const Data::TypedVariant* Find(const Data::TypedVariantMap& header, uint32_t key, uint32_t olderKey)
{
    const Data::TypedVariant* value = header.Find(key);
    if (!value && olderKey)
        value = header.Find(olderKey);
    return value;
}

// An array's payload is a data pointer, as ReadText uses it, so arrays must be turned away before
// the payload is read as a number.
bool IsScalar(const Data::TypedVariant& value)
{
    return !value.m_Value.IsArray();
}

// A text with at least one character, as UTF-8; false otherwise.
bool ReadText(const Data::TypedVariant& value, std::string& out)
{
    const uint32_t count = value.m_Value.GetCount();
    const void* data = value.m_Value.m_Payload.m_pData;
    if (!value.m_Value.IsArray() || !data || count == 0)
        return false;
    // The element size is checked along with the kind, because count is in elements and the loops
    // below step by the character type.
    if (value.m_eType == Data::dvt_char8 && value.m_Value.m_uiElementSize == 1)
    {
        const char* text = static_cast<const char*>(data);
        // The text ends at its first zero or at count, whichever comes first, so a text stored
        // without a terminator is not read past its end.
        out.assign(text, strnlen(text, count));
    }
    else if (value.m_eType == Data::dvt_char16 && value.m_Value.m_uiElementSize == 2)
    {
        const char16_t* text = static_cast<const char16_t*>(data);
        size_t length = 0;
        while (length < count && text[length])
            ++length;
        out = Platform::Utf16ToUtf8(std::u16string_view(text, length));
    }
    else
        return false;
    return !out.empty();
}

// The integer of an integer kind; other kinds 0.
bool ReadInteger(const Data::TypedVariant& value, int64_t& out)
{
    out = 0;
    if (!IsScalar(value))
        return false;
    switch (value.m_eType)
    {
    case Data::dvt_Int32:
        out = value.m_Value.m_Payload.m_iValue;
        return true;
    case Data::dvt_UInt32:
        out = value.m_Value.m_Payload.m_uiValue;
        return true;
    case Data::dvt_Int64:
        out = value.m_Value.m_Payload.m_i64Value;
        return true;
    case Data::dvt_UInt64:
        // Values above the signed range turn negative here but keep their bits; PushEntry casts
        // the save time back to unsigned and gets the original number.
        out = static_cast<int64_t>(value.m_Value.m_Payload.m_ui64Value);
        return true;
    default:
        return false;
    }
}

// Sets one field of the table on top of the stack. Both early returns come before anything is
// pushed, so a skipped field leaves the stack balanced.
void PushField(lua_State* state, const Data::TypedVariantMap& header, const HeaderField& field)
{
    const Data::TypedVariant* value = Find(header, field.m_uiKey, field.m_uiOlderKey);
    if (!value)
        return; // nil
    switch (field.m_eReader)
    {
    case Reader::Text:
    {
        std::string text;
        if (!ReadText(*value, text))
            return;
        lua_pushlstring(state, text.data(), text.size());
        break;
    }
    case Reader::Number:
    {
        int64_t number = 0;
        // The result is ignored on purpose of the out value: ReadInteger has set number to 0 for
        // other kinds, so a present value always yields a number.
        ReadInteger(*value, number);
        lua_pushnumber(state, static_cast<double>(number));
        break;
    }
    case Reader::Boolean:
    {
        int64_t number = 0;
        // A true Bool or a nonzero integer counts as true, so an Int32 of 1 and a UInt32 of 5 both
        // give true. A false Bool falls through to ReadInteger, which rejects its kind.
        const bool flag =
            IsScalar(*value) && ((value->m_eType == Data::dvt_Bool && value->m_Value.m_Payload.m_bValue) ||
                                 (ReadInteger(*value, number) && number != 0));
        lua_pushboolean(state, flag ? 1 : 0);
        break;
    }
    }
    lua_setfield(state, -2, field.m_pszField);
}

// Adds RequiredMods as an array of tables in header order. With no required mods the field stays
// nil rather than becoming an empty array.
void PushRequiredMods(lua_State* state, const Data::TypedVariantMap& header)
{
    const uint32_t count = GameCoreSerializer::GetRequiredModCount(header);
    if (count == 0)
        return;
    lua_createtable(state, int(count), 0);
    for (uint32_t i = 0; i < count; ++i)
    {
        lua_createtable(state, 0, 3);
        const char* id = GameCoreSerializer::GetRequiredModId(header, i);
        const char* title = GameCoreSerializer::GetRequiredModTitle(header, i);
        const char* subscription = GameCoreSerializer::GetRequiredModSubscriptionId(header, i);
        // Id and Title are set for each mod, with an empty string in place of null, while
        // SubscriptionId is left nil when there is none.
        lua_pushstring(state, id ? id : "");
        lua_setfield(state, -2, "Id");
        lua_pushstring(state, title ? title : "");
        lua_setfield(state, -2, "Title");
        if (subscription && *subscription)
        {
            lua_pushstring(state, subscription);
            lua_setfield(state, -2, "SubscriptionId");
        }
        // Lua arrays start at 1, so mod 0 goes to position 1. The call also pops the mod's table,
        // leaving the array on top for the next round.
        lua_rawseti(state, -2, int(i + 1));
    }
    lua_setfield(state, -2, "RequiredMods");
}

// Leaves exactly one new table on the stack, which Push then stores in the array.
void PushEntry(lua_State* state, const SaveListEntry& entry)
{
    lua_createtable(state, 0, int(kEntryFieldCount));
    const Data::TypedVariantMap& header = entry.m_Header;
    lua_pushnumber(state, entry.m_uiId);
    lua_setfield(state, -2, "Id");
    const std::string name = EntryName(entry);
    lua_pushlstring(state, name.data(), name.size());
    lua_setfield(state, -2, "Name");
    lua_pushnumber(state, entry.m_Request.m_iLocation);
    lua_setfield(state, -2, "Location");
    lua_pushnumber(state, entry.m_Request.m_iType);
    lua_setfield(state, -2, "Type");
    lua_pushnumber(state, entry.m_Request.m_iSlot);
    lua_setfield(state, -2, "Slot");
    const uint32_t options = entry.m_Request.m_uiOptions;
    // The three option flags are set as true or false for every entry, never left nil.
    lua_pushboolean(state, (options & SAVE_OPTION_AUTOSAVE) != 0);
    lua_setfield(state, -2, "IsAutosave");
    lua_pushboolean(state, (options & SAVE_OPTION_QUICKSAVE) != 0);
    lua_setfield(state, -2, "IsQuicksave");
    lua_pushboolean(state, (options & SAVE_OPTION_PREVIOUS) != 0);
    lua_setfield(state, -2, "IsPrevious");
    for (const HeaderField& field : kTextFieldsBeforeTime)
        PushField(state, header, field);

    // The save time reads integer kinds of 32 and 64 bits as an unsigned number.
    int64_t time = 0;
    // When neither key exists, or the value is no integer, time stays 0 and SaveTime is still
    // written.
    if (const Data::TypedVariant* value = Find(header, SaveHeader::kSaveTime, SaveHeader::kOldSaveTime))
        ReadInteger(*value, time);
    const uint64_t saveTime = static_cast<uint64_t>(time);
    lua_pushnumber(state, static_cast<double>(saveTime));
    lua_setfield(state, -2, "SaveTime");
    // Zero stands for no known time, so DisplaySaveTime stays nil instead of showing a date made
    // from 0.
    if (saveTime != 0)
    {
        Localization::String text(u"{1_time:datetime short}");
        text.PushArgument(time);
        const std::string shown = text.toUTF8();
        lua_pushlstring(state, shown.data(), shown.size());
        lua_setfield(state, -2, "DisplaySaveTime");
    }
    for (const HeaderField& field : kFieldsAfterTime)
        PushField(state, header, field);
    PushRequiredMods(state, header);
}
} // namespace

// The view points into the entry's own strings, and nothing is copied until the final conversion.
// A display name is taken whole; only a path is cut at its last separator.
std::string EntryName(const SaveListEntry& entry)
{
    std::u16string_view name = entry.m_DisplayName;
    if (name.empty())
    {
        name = entry.m_Path;
        // Either kind of slash separates, so "a/b\\c.sav" gives "c.sav". A path without one is
        // used whole.
        const size_t slash = name.find_last_of(u"/\\");
        if (slash != std::u16string_view::npos)
            name = name.substr(slash + 1);
    }
    // A cut never leaves half of a surrogate pair.
    if (name.size() > kMaxNameUnits)
    {
        size_t keep = kMaxNameUnits;
        // Index keep - 1 is the last unit kept. If unit 258 is the first half of a pair, its
        // partner at 259 would be cut off, so 258 units are kept instead of 259.
        if (name[keep - 1] >= 0xD800 && name[keep - 1] <= 0xDBFF)
            --keep;
        name = name.substr(0, keep);
    }
    return Platform::Utf16ToUtf8(name);
}

void Push(lua_State* state, const std::vector<SaveListEntry>& entries)
{
    // The count is a size hint too; a list too long for an int passes 0 and the array grows as it
    // fills.
    lua_createtable(state, int(entries.size() < 0x7FFFFFFF ? entries.size() : 0), 0);
    int index = 0;
    for (const SaveListEntry& entry : entries)
    {
        PushEntry(state, entry);
        // The increment comes first, so the first entry lands at 1. Storing it pops the entry
        // table and brings the array back to the top.
        lua_rawseti(state, -2, ++index);
    }
}
} // namespace App::SaveListTable

// The "Locale" library: one table of {field, C function}. The UTF-8 helpers step through
// text with the continuation-count table; composed texts are built as plain Lua strings.
#include "App/Scripting/Libraries/LuaLocaleLibrary.h"

#include "App/GameCoreSupport/Context/ApplicationServices.h"
#include "Database/Database.h"
#include "Localization/Localization.h"
#include "LuaSystem/Libraries.h"
#include "LuaSystem/NativeGuard.h"
#include "Platform/NumberConversion.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

namespace
{
// Continuation bytes after each lead byte: C0-DF 1, E0-EF 2, F0-F7 3, F8-FB 4, FC-FD 5,
// everything else 0.
constexpr std::array<uint8_t, 256> MakeContinuationTable()
{
    std::array<uint8_t, 256> table{};
    // The tests run from the highest range down, so each needs only its lower bound. 0xE2 fails
    // the first four and gives 2. Bytes from 0x80 to 0xBF match none and give 0, so a stray
    // continuation byte later counts as a character of its own.
    for (int b = 0; b < 256; ++b)
        table[static_cast<size_t>(b)] = b >= 0xFE   ? 0
                                        : b >= 0xFC ? 5
                                        : b >= 0xF8 ? 4
                                        : b >= 0xF0 ? 3
                                        : b >= 0xE0 ? 2
                                        : b >= 0xC0 ? 1
                                                    : 0;
    return table;
}
constexpr std::array<uint8_t, 256> kContinuation = MakeContinuationTable();

// Looks at the lead byte only: 0xC3 gives 2 even when it is the last byte of the text. The sum of
// position and result can therefore pass the end, and callers must compare or clamp it. The
// position itself must be inside the text. The unsigned cast keeps bytes from 0x80 up from
// becoming negative indices.
size_t CharacterBytes(const char* text, size_t position)
{
    return 1u + kContinuation[static_cast<unsigned char>(text[position])];
}

// Covers the control range from tab to carriage return, the plain space, and spaces and separators
// beyond ASCII. The zero-width space U+200B is not in the list.
bool IsWhitespaceCodePoint(uint32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || c == 0x180E ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

constexpr const char* kArgumentError = "Argument must be [boolean, number, or string].";

// Raises a Lua error for anything but a string or number. A number is turned into a string in its
// stack slot, so Length(123) gives 3. The length counts embedded NUL bytes, and the pointer is
// good while the value stays on the stack.
const char* CheckText(lua_State* state, int index, size_t& length)
{
    return luaL_checklstring(state, index, &length);
}

int Length(lua_State* state)
{
    size_t length = 0;
    const char* text = CheckText(state, 1, length);
    lua_pushinteger(state, static_cast<lua_Integer>(LuaLocaleLibrary::Utf8Length(text, length)));
    return 1;
}

// Positions count characters from 1 and both ends are included. Utf8SubRange turns them into a
// byte range, so the cut falls between characters as the lead bytes mark them.
int SubString(lua_State* state)
{
    size_t length = 0;
    const char* text = CheckText(state, 1, length);
    const bool hasFirst = !lua_isnoneornil(state, 2);
    const bool hasLast = !lua_isnoneornil(state, 3);
    // The defaults here and below are only placeholders: Utf8SubRange sets its own when the flags
    // say that an argument was absent.
    const int64_t first = hasFirst ? Platform::ClampToInt64(luaL_checknumber(state, 2)) : 1;
    const int64_t last = hasLast ? Platform::ClampToInt64(luaL_checknumber(state, 3)) : 0;
    size_t begin = 0;
    size_t end = 0;
    LuaLocaleLibrary::Utf8SubRange(text, length, first, last, hasFirst, hasLast, begin, end);
    lua_pushlstring(state, text + begin, end - begin);
    return 1;
}

int IsUTF8(lua_State* state)
{
    size_t length = 0;
    const char* text = CheckText(state, 1, length);
    lua_pushboolean(state, LuaLocaleLibrary::IsUtf8(text, length));
    return 1;
}

int IsASCII(lua_State* state)
{
    size_t length = 0;
    const char* text = CheckText(state, 1, length);
    bool ascii = true;
    // Stops at the first byte with the high bit set. An empty text counts as ASCII.
    for (size_t i = 0; i < length && ascii; ++i)
        ascii = (static_cast<unsigned char>(text[i]) & 0x80) == 0;
    lua_pushboolean(state, ascii);
    return 1;
}

int IsNilOrEmpty(lua_State* state)
{
    if (lua_isnoneornil(state, 1))
    {
        lua_pushboolean(state, 1);
        return 1;
    }
    // Past the nil test the value still has to be a string or number: a table or boolean raises an
    // error rather than giving false.
    size_t length = 0;
    CheckText(state, 1, length);
    lua_pushboolean(state, length == 0);
    return 1;
}

int IsNilOrWhitespace(lua_State* state)
{
    if (lua_isnoneornil(state, 1))
    {
        lua_pushboolean(state, 1);
        return 1;
    }
    size_t length = 0;
    const char* text = CheckText(state, 1, length);
    lua_pushboolean(state, LuaLocaleLibrary::IsWhitespaceOnly(text, length));
    return 1;
}

int StartsWith(lua_State* state)
{
    size_t length = 0;
    size_t prefixLength = 0;
    const char* text = CheckText(state, 1, length);
    const char* prefix = CheckText(state, 2, prefixLength);
    // The lengths are compared first, so memcmp does not read past a text shorter than the prefix.
    // An empty prefix matches any text.
    lua_pushboolean(state, prefixLength <= length && std::memcmp(text, prefix, prefixLength) == 0);
    return 1;
}

// The last occurrence of the suffix, followed only by line breaks.
int EndsWith(lua_State* state)
{
    size_t length = 0;
    size_t suffixLength = 0;
    const char* text = CheckText(state, 1, length);
    const char* suffix = CheckText(state, 2, suffixLength);
    // An empty suffix matches at once and the loop is skipped.
    bool result = suffixLength == 0;
    // start begins one above the last possible place because the condition lowers it before the
    // body runs. For "abc\n" and "bc" it begins at 3: the body tries 2, then finds the match at 1,
    // and the line break after it is accepted. A suffix longer than the text begins at 0, so the
    // body never runs.
    for (size_t start = length >= suffixLength ? length - suffixLength + 1 : 0; !result && start-- > 0;)
    {
        if (std::memcmp(text + start, suffix, suffixLength) != 0)
            continue;
        result = true;
        for (size_t i = start + suffixLength; i < length && result; ++i)
            result = text[i] == '\n' || text[i] == '\r';
        // Searching further back is pointless: whatever followed this occurrence also follows
        // every earlier one, so a character that failed here would fail there too.
        break;
    }
    lua_pushboolean(state, result);
    return 1;
}

bool IsKey(const char* text, size_t length)
{
    return Localization::GetStringDictionary()->IsValidKey(text, length);
}

int IsValidKey(lua_State* state)
{
    size_t length = 0;
    const char* text = CheckText(state, 1, length);
    lua_pushboolean(state, IsKey(text, length));
    return 1;
}

// "{KEY << 3.000000 << {LOC_B} << "x"}": numbers as "%f", keys in braces, other texts in
// double quotes; booleans and nil by name. The result is never resolved here.
int Compose(lua_State* state)
{
    size_t keyLength = 0;
    const char* key = CheckText(state, 1, keyLength);
    // Taken before the buffer starts, because luaL_Buffer may keep pieces of its own on the stack
    // and a later count would include them. The arguments below keep their absolute indices.
    // Trailing nils that were passed explicitly are counted.
    const int count = lua_gettop(state);
    // Text that is not a key is returned as it came, provided it is the only argument.
    if (!IsKey(key, keyLength))
    {
        if (count > 1)
            return luaL_error(state, "Cannot have additional arguments when argument 1 is not a valid text key.");
        lua_settop(state, 1);
        return 1;
    }
    luaL_Buffer buffer;
    luaL_buffinit(state, &buffer);
    luaL_addchar(&buffer, '{');
    luaL_addlstring(&buffer, key, keyLength);
    for (int i = 2; i <= count; ++i)
    {
        luaL_addlstring(&buffer, " << ", 4);
        const int type = lua_type(state, i);
        if (type == LUA_TNUMBER)
        {
            // Large enough for any double in "%f".
            char number[400];
            // The longest case is the largest negative double: a sign, 309 digits, the point and 6
            // decimals make 317 characters.
            const int written = std::snprintf(number, sizeof number, "%f", lua_tonumber(state, i));
            if (written > 0)
                luaL_addlstring(&buffer, number, static_cast<size_t>(written));
            continue;
        }
        const char* text = nullptr;
        size_t length = 0;
        if (type == LUA_TSTRING)
            text = lua_tolstring(state, i, &length);
        else if (type == LUA_TBOOLEAN)
            text = lua_toboolean(state, i) ? "true" : "false";
        else if (type == LUA_TNIL)
            text = "nil";
        else
            return luaL_argerror(state, i, kArgumentError);
        // Only the fixed words need measuring. A string already has its length from Lua, and
        // strlen would cut it at an embedded NUL.
        if (type != LUA_TSTRING)
            length = std::strlen(text);
        // The type is part of the test, so the words written for booleans and nil are never taken
        // for keys: true is written as "true" in quotes.
        const bool nested = type == LUA_TSTRING && IsKey(text, length);
        luaL_addchar(&buffer, nested ? '{' : '"');
        luaL_addlstring(&buffer, text, length);
        luaL_addchar(&buffer, nested ? '}' : '"');
    }
    luaL_addchar(&buffer, '}');
    // Leaves the finished string on top of the stack, where the result count of 1 picks it up.
    luaL_pushresult(&buffer);
    return 1;
}

// A boolean as the integer 0 or 1, a number as a 64-bit float, a string as text; false for
// any other value (nothing pushed).
bool PushValue(lua_State* state, int index, Localization::String& text)
{
    // Goes by the exact type, so the string "5" is pushed as text and not as a number.
    switch (lua_type(state, index))
    {
    case LUA_TBOOLEAN:
        text.PushArgument(int64_t{lua_toboolean(state, index) ? 1 : 0});
        return true;
    case LUA_TNUMBER:
        text.PushArgument(static_cast<double>(lua_tonumber(state, index)));
        return true;
    case LUA_TSTRING:
    {
        size_t length = 0;
        const char* value = lua_tolstring(state, index, &length);
        // The layer reads texts up to their first NUL.
        text.PushArgument(std::string(value, length).c_str());
        return true;
    }
    default:
        return false;
    }
}

// Arguments from `first` on: values as above; a table pushes its "Value" and names that
// argument by its "Name"; anything else raises the argument error.
void PushArguments(lua_State* state, int first, Localization::String& text, bool tables)
{
    const int count = lua_gettop(state);
    for (int i = first; i <= count; ++i)
    {
        // Lookup allows tables; LookupLanguage does not, and there a table falls through to the
        // argument error below.
        if (tables && lua_type(state, i) == LUA_TTABLE)
        {
            // The field goes on top of the stack, so lua_gettop is its absolute index for
            // PushValue. Each path pops it again before the next argument.
            lua_getfield(state, i, "Value");
            const bool hasValue = !lua_isnil(state, -1);
            if (hasValue)
                PushValue(state, lua_gettop(state), text);
            lua_pop(state, 1);
            // A table without a "Value" adds no argument, and its "Name" is not read.
            if (!hasValue)
                continue;
            lua_getfield(state, i, "Name");
            // lua_isstring also accepts a number, which lua_tostring converts in the stack copy,
            // leaving the table itself unchanged.
            const char* name = lua_isstring(state, -1) ? lua_tostring(state, -1) : nullptr;
            // Positions count from 1 at the first argument: in Lookup, where first is 2, a table
            // at stack index 2 names argument 1. The name must be used before the pop below, since
            // the stack slot is what keeps the string alive for certain. An empty name is ignored.
            if (name && name[0])
                text.NameArgument(static_cast<size_t>(i - first + 1), name);
            lua_pop(state, 1);
            continue;
        }
        // luaL_argerror does not return, so the arguments after a bad one are not looked at.
        if (!PushValue(state, i, text))
            luaL_argerror(state, i, kArgumentError);
    }
}

// The shared last step of the functions that return composed text. The size goes along with the
// data, so an embedded NUL would not cut the result, and an empty text becomes an empty string,
// not nil.
int PushRendered(lua_State* state, const Localization::String& text)
{
    const std::string rendered = text.toUTF8();
    lua_pushlstring(state, rendered.data(), rendered.size());
    return 1;
}

// The key comes first and its arguments follow from index 2, either as plain values or as tables
// with "Name" and "Value".
int Lookup(lua_State* state)
{
    const char* key = luaL_checkstring(state, 1);
    Localization::String text = Localization::Lookup(key);
    PushArguments(state, 2, text, true);
    return PushRendered(state, text);
}

// The dictionary's language whose type equals the text byte for byte (the last of several);
// -1 when none.
int32_t FindLanguage(const char* type, size_t length)
{
    const Localization::StringDictionary* dictionary = Localization::GetStringDictionary();
    int32_t found = -1;
    // Runs to the end without a break, so a later equal entry replaces an earlier one. The sizes
    // are compared before the bytes, which keeps memcmp within both texts.
    for (int32_t i = 0; i < dictionary->GetLanguageCount(); ++i)
    {
        const std::string candidate = dictionary->GetLanguageType(i);
        if (candidate.size() == length && std::memcmp(candidate.data(), type, length) == 0)
            found = i;
    }
    return found;
}

// Takes the language type, the key, then the arguments from index 3. An unknown language raises an
// error instead of falling back to the current one.
int LookupLanguage(lua_State* state)
{
    size_t typeLength = 0;
    const char* type = CheckText(state, 1, typeLength);
    const char* key = luaL_checkstring(state, 2);
    const int32_t index = FindLanguage(type, typeLength);
    if (index < 0)
        return luaL_error(state, "Language %s not found.", type);
    Localization::String text = Localization::GetStringDictionary()->LookupLanguage(key, index);
    PushArguments(state, 3, text, false);
    return PushRendered(state, text);
}

int GetLanguageDisplayName(lua_State* state)
{
    const char* type = luaL_checkstring(state, 1);
    const char* displayType = luaL_checkstring(state, 2);
    const Localization::String name = Localization::GetLanguageDisplayName(type, displayType);
    // An empty name is reported as no value, so scripts can test the result for nil.
    if (name.empty())
        return 0;
    return PushRendered(state, name);
}

// Returns an array with one {Locale, Name} row per dictionary language, in dictionary order. The
// names are requested for display in the current language, or with an empty display type when
// there is none.
int GetLanguages(lua_State* state)
{
    const Localization::StringDictionary* dictionary = Localization::GetStringDictionary();
    const Localization::Language* current = Localization::GetCurrentLanguage();
    const std::string currentType = current ? current->GetType() : "";
    const int32_t count = dictionary->GetLanguageCount();
    lua_createtable(state, count, 0);
    for (int32_t i = 0; i < count; ++i)
    {
        const std::string type = dictionary->GetLanguageType(i);
        lua_createtable(state, 0, 2);
        lua_pushlstring(state, type.data(), type.size());
        lua_setfield(state, -2, "Locale");
        const std::string name = Localization::GetLanguageDisplayName(type.c_str(), currentType.c_str()).toUTF8();
        lua_pushlstring(state, name.data(), name.size());
        lua_setfield(state, -2, "Name");
        // The dictionary counts from 0 and Lua arrays from 1, so language 0 becomes row 1. The
        // call pops the finished row and leaves the outer table on top for the next pass.
        lua_rawseti(state, -2, i + 1);
    }
    return 1;
}

// The result is a table in every case: empty without a current language, and without "DisplayName"
// when that name is empty. Callers have to test the fields, not the table.
int GetCurrentLanguage(lua_State* state)
{
    lua_createtable(state, 0, 2);
    const Localization::Language* current = Localization::GetCurrentLanguage();
    if (!current)
        return 1;
    lua_pushstring(state, current->GetType());
    lua_setfield(state, -2, "Type");
    const Localization::StringDictionary* dictionary = Localization::GetStringDictionary();
    const std::string name = dictionary->GetLanguageDisplayName(dictionary->GetCurrentLanguageIndex()).toUTF8();
    if (!name.empty())
    {
        lua_pushlstring(state, name.data(), name.size());
        lua_setfield(state, -2, "DisplayName");
    }
    return 1;
}

int Compare(lua_State* state)
{
    size_t aLength = 0;
    size_t bLength = 0;
    const char* a = CheckText(state, 1, aLength);
    const char* b = CheckText(state, 2, bLength);
    const Localization::Language* current = Localization::GetCurrentLanguage();
    int32_t result = 0;
    // The null test comes first, so the comparison runs only with a current language. A missing
    // language and a failed comparison raise the same error.
    if (!current || !current->Compare(a, aLength, b, bLength, result))
        return luaL_error(state, "Could not compare strings.");
    lua_pushinteger(state, result);
    return 1;
}

int Bundle(lua_State* state)
{
    // Gives a call without arguments its own message. An explicit nil counts as an argument and
    // gets the usual type error from CheckText instead.
    if (lua_gettop(state) == 0)
        return luaL_error(state, "Error: expected Text Key");
    size_t length = 0;
    const char* key = CheckText(state, 1, length);
    const std::string bundle = Localization::GetStringDictionary()->Bundle(key, length);
    if (bundle.empty())
        return 0;
    lua_pushlstring(state, bundle.data(), bundle.size());
    return 1;
}

// Renders a bundle in the current language. Unlike Lookup, which returns an empty string, an empty
// result here gives no value.
int LookupBundle(lua_State* state)
{
    if (lua_gettop(state) == 0)
        return luaL_error(state, "Error: expected Bundle");
    size_t length = 0;
    const char* bundle = CheckText(state, 1, length);
    const Localization::String text =
        Localization::LookupBundle(bundle, length, Localization::GetCurrentLanguageIndex());
    const std::string rendered = text.toUTF8();
    if (rendered.empty())
        return 0;
    lua_pushlstring(state, rendered.data(), rendered.size());
    return 1;
}

// {AudioLanguage, Locale} rows that have both values, without holes.
int GetAudioLanguages(lua_State* state)
{
    // The table is pushed before anything can be missing, so a script gets an empty table when
    // there is no application, connection or query.
    lua_newtable(state);
    const App::ApplicationServices* app = App::ApplicationServices::Get();
    Database::IDatabaseConnection1* connection = app ? app->GetLocalizationDatabaseConnection() : nullptr;
    if (!connection)
        return 1;
    Database::DatabaseQuery* query =
        connection->Prepare("SELECT AudioLanguage, Locale from AudioLanguages ORDER BY AudioLanguage");
    if (!query)
        return 1;
    // Counts the rows kept, not the rows read: if the second of three lacks a value, the third is
    // stored at index 2. A hole would make the length of the Lua array unreliable.
    int row = 0;
    while (query->Step())
    {
        const char* audio = query->GetColumnText(0);
        const char* locale = query->GetColumnText(1);
        if (!audio || !locale)
            continue;
        lua_createtable(state, 0, 2);
        // Lua copies both texts here, before the next Step moves the query on.
        lua_pushstring(state, audio);
        lua_setfield(state, -2, "AudioLanguage");
        lua_pushstring(state, locale);
        lua_setfield(state, -2, "Locale");
        lua_rawseti(state, -2, ++row);
    }
    query->Reset();
    query->Release();
    return 1;
}

int HasTextKey(lua_State* state)
{
    size_t length = 0;
    const char* key = CheckText(state, 1, length);
    lua_pushboolean(state,
                    Localization::GetStringDictionary()->HasKey(key, length, Localization::GetCurrentLanguageIndex()));
    return 1;
}

// The first argument as text through a case pattern.
template <const char16_t* Pattern> int CaseFormat(lua_State* state)
{
    size_t length = 0;
    // Unlike CheckText this raises no error: nil, a boolean, a table or a missing argument gives
    // null and is formatted as empty text. A number is converted to its text first.
    const char* value = lua_tolstring(state, 1, &length);
    Localization::String text{std::u16string(Pattern)};
    text.PushArgument(value ? std::string(value, length).c_str() : "");
    return PushRendered(state, text);
}
// The patterns are named arrays because a string literal cannot be a template argument. Each one
// gives CaseFormat or NumberFormat a separate C function for the table below.
constexpr char16_t kUpperPattern[] = u"{1: upper}";
constexpr char16_t kLowerPattern[] = u"{1: lower}";

// The first argument as a number (0 when it is none) through a number pattern.
template <const char16_t* Pattern> int NumberFormat(lua_State* state)
{
    Localization::String text{std::u16string(Pattern)};
    // Lua converts a numeric string, so "12" is formatted as 12, and no type of argument raises an
    // error here.
    text.PushArgument(static_cast<double>(lua_tonumber(state, 1)));
    return PushRendered(state, text);
}
constexpr char16_t kPercentPattern[] = u"{1: percent}";
constexpr char16_t kRomanPattern[] = u"{1: roman}";
constexpr char16_t kSpelloutPattern[] = u"{1: spellout}";
constexpr char16_t kOrdinalPattern[] = u"{1: ordinal}";

// (number) or (number, format); other counts, and a format too long for the 128-byte
// pattern, give no value.
int ToNumber(lua_State* state)
{
    const int count = lua_gettop(state);
    // The count is tested before the value, so a call without arguments returns nothing instead of
    // raising an error.
    if (count != 1 && count != 2)
        return 0;
    const double value = luaL_checknumber(state, 1);
    char pattern[128] = "{1 : number}";
    if (count == 2)
    {
        const char* format = luaL_checkstring(state, 2);
        const int written = std::snprintf(pattern, sizeof pattern, "{1: number %s}", format);
        // snprintf returns the length it wanted to write, which shows a cut pattern. The fixed
        // part takes 12 characters, so a format of 115 bytes gives 127 and fits with its NUL,
        // while 116 gives 128 and is refused.
        if (written < 0 || static_cast<size_t>(written) >= sizeof pattern)
            return 0;
    }
    // Each char becomes one 16-bit unit, which for ASCII characters is the same character.
    Localization::String text{std::u16string(pattern, pattern + std::strlen(pattern))};
    text.PushArgument(value);
    return PushRendered(state, text);
}

// One entry of the library: the key in the script table, the name handed over with the closure,
// and the C function.
struct LocaleRow
{
    const char* field;
    const char* name;
    lua_CFunction function;
};

// In the order the library creates them.
constexpr LocaleRow kLocaleFunctions[] = {
    {"Bundle", "lBundle", &LuaSystem::Guarded<Bundle>},
    {"LookupBundle", "lLookupBundle", &LuaSystem::Guarded<LookupBundle>},
    {"GetLanguages", "lGetLanguages", &LuaSystem::Guarded<GetLanguages>},
    {"GetAudioLanguages", "lGetAudioLanguages", &LuaSystem::Guarded<GetAudioLanguages>},
    {"GetLanguageDisplayName", "lGetLanguageDisplayName", &LuaSystem::Guarded<GetLanguageDisplayName>},
    {"IsValidKey", "lIsValidKey", &LuaSystem::Guarded<IsValidKey>},
    {"HasTextKey", "lHasTextKey", &LuaSystem::Guarded<HasTextKey>},
    {"Compose", "lCompose", &LuaSystem::Guarded<Compose>},
    {"Lookup", "lLookup", &LuaSystem::Guarded<Lookup>},
    {"LookupLanguage", "lLookupLanguage", &LuaSystem::Guarded<LookupLanguage>},
    {"StartsWith", "lStartsWith", &LuaSystem::Guarded<StartsWith>},
    {"EndsWith", "lEndsWith", &LuaSystem::Guarded<EndsWith>},
    {"IsNilOrEmpty", "lIsNilOrEmpty", &LuaSystem::Guarded<IsNilOrEmpty>},
    {"IsNilOrWhitespace", "lIsNilOrWhitespace", &LuaSystem::Guarded<IsNilOrWhitespace>},
    {"Length", "lLength", &LuaSystem::Guarded<Length>},
    {"SubString", "lSubString", &LuaSystem::Guarded<SubString>},
    {"ToUpper", "lToUpper", &LuaSystem::Guarded<CaseFormat<kUpperPattern>>},
    {"ToLower", "lToLower", &LuaSystem::Guarded<CaseFormat<kLowerPattern>>},
    {"ToNumber", "lToNumber", &LuaSystem::Guarded<ToNumber>},
    {"ToPercent", "lToPercent", &LuaSystem::Guarded<NumberFormat<kPercentPattern>>},
    {"ToRomanNumeral", "lToRomanNumeral", &LuaSystem::Guarded<NumberFormat<kRomanPattern>>},
    {"ToSpellout", "lToSpellout", &LuaSystem::Guarded<NumberFormat<kSpelloutPattern>>},
    {"ToOrdinal", "lToOrdinal", &LuaSystem::Guarded<NumberFormat<kOrdinalPattern>>},
    {"Compare", "lCompare", &LuaSystem::Guarded<Compare>},
    {"GetCurrentLanguage", "lGetCurrentLanguage", &LuaSystem::Guarded<GetCurrentLanguage>},
    {"IsASCII", "lIsASCII", &LuaSystem::Guarded<IsASCII>},
    {"IsUTF8", "lIsUTF8", &LuaSystem::Guarded<IsUTF8>},
};

int OpenBody(lua_State* state)
{
    // The size hint covers all the rows, so the table need not grow while it is filled.
    lua_createtable(state, 0, static_cast<int>(std::size(kLocaleFunctions)));
    for (const LocaleRow& row : kLocaleFunctions)
    {
        LuaVM::PushNamedCClosure(state, row.function, row.name, 0);
        lua_setfield(state, -2, row.field);
    }
    return 1;
}
} // namespace

namespace LuaLocaleLibrary
{
// Counts the steps from lead byte to lead byte: the bytes 61 C3 A9 give 2. A last character that
// is cut short still counts as one, since its step merely passes the end and stops the loop.
size_t Utf8Length(const char* text, size_t length)
{
    size_t count = 0;
    for (size_t position = 0; position < length; position += CharacterBytes(text, position))
        ++count;
    return count;
}

// Turns an inclusive range of characters into the byte range from begin up to, but not including,
// end. The positions are settled first, then the text is walked once to reach both offsets.
// Utf8Length has to step in the same way as this walk, or count would not fit the offsets.
void Utf8SubRange(const char* text, size_t length, int64_t first, int64_t last, bool hasFirst, bool hasLast,
                  size_t& begin, size_t& end)
{
    // Set before the early return below, so an empty range is 0 to 0.
    begin = end = 0;
    const int64_t count = static_cast<int64_t>(Utf8Length(text, length));
    if (!hasFirst)
        first = 1;
    if (!hasLast)
        last = count;
    // Negative positions count from the end, with -1 as the last character. With 5 characters, -2
    // becomes 4 and -1 becomes 5, which selects the last two. Adding a count to a negative number
    // cannot overflow.
    if (first < 0)
        first += count + 1;
    if (last < 0)
        last += count + 1;
    // Catches 0 and negative positions that reach back before the start: -9 with 5 characters
    // becomes -3 and then 1.
    if (first < 1)
        first = 1;
    // A last position of 0, or one still below 1 after the step above, means the end of the text,
    // just like one past the end.
    if (last < 1 || last >= count)
        last = count;
    // An empty text leaves here too: count is 0, so last is 0 and first is at least 1.
    if (last < first || first > count)
        return;
    size_t position = 0;
    for (int64_t skipped = 0; skipped < first - 1 && position < length; ++skipped)
        position += CharacterBytes(text, position);
    // The step over a final character that is cut short can pass the end, hence the clamp here and
    // for end.
    begin = position < length ? position : length;
    // Goes on from where begin was found and takes last - first + 1 characters. In the bytes 61 C3
    // A9 62 with first and last 2, begin is 1 and end is 3.
    for (int64_t taken = first - 1; taken < last && position < length; ++taken)
        position += CharacterBytes(text, position);
    end = position < length ? position : length;
}

bool IsUtf8(const char* text, size_t length)
{
    size_t position = 0;
    while (position < length)
    {
        const unsigned char lead = static_cast<unsigned char>(text[position]);
        if (lead < 0x80)
        {
            ++position;
            continue;
        }
        const size_t continuation = kContinuation[lead];
        // Refuses a byte from 0x80 up that cannot lead, leads of five and six byte forms, and a
        // character that does not fit. length - position counts the lead byte too, so it must be
        // greater than the continuation count: 0xC3 as the last byte compares 1 with 1 and fails.
        if (continuation == 0 || continuation > 3 || continuation >= length - position)
            return false;
        position += continuation + 1;
    }
    return true;
}

// Decodes one character at a time and stops at the first that is not whitespace. An empty text
// gives true, which IsNilOrWhitespace relies on.
bool IsWhitespaceOnly(const char* text, size_t length)
{
    size_t position = 0;
    while (position < length)
    {
        const unsigned char lead = static_cast<unsigned char>(text[position]);
        // The byte itself is the default, so a lone 0x85 or 0xA0 is looked up under that value and
        // counts as whitespace.
        uint32_t codePoint = lead;
        size_t bytes = 1;
        const size_t continuation = kContinuation[lead];
        // A lead byte whose continuation bytes would pass the end stands for itself.
        if (lead >= 0xC0 && lead <= 0xF4 && continuation < length - position)
        {
            // Keeps the payload bits of the lead byte: the mask is 0x1F, 0x0F or 0x07 for one, two
            // or three continuation bytes. The bytes E3 80 80 start with 3 and end as 0x3000, the
            // ideographic space. The upper bound 0xF4 in the condition keeps the count at 3 or
            // below, so the shift stays positive.
            codePoint = lead & ((1u << (6 - continuation)) - 1u);
            for (size_t i = 1; i <= continuation; ++i)
                codePoint = (codePoint << 6) | (static_cast<unsigned char>(text[position + i]) & 0x3Fu);
            bytes = continuation + 1;
        }
        if (!IsWhitespaceCodePoint(codePoint))
            return false;
        position += bytes;
    }
    return true;
}

// Hands over Open as the function that builds the table under the global name "Locale"; nothing is
// built in this function itself.
void Register(lua_State* mainState, lua_State* thread)
{
    LuaSystem::RegisterLibrary(mainState, thread, "Locale", &Open);
}

int Open(lua_State* state)
{
    return LuaSystem::Guarded<OpenBody>(state);
}
} // namespace LuaLocaleLibrary

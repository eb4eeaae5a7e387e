#pragma once
// The readers that fill an event's record from the Lua arguments of Call and CallImmediate,
// and the initial values of the app-side records (rows in EventReaders.def; the game-core
// readers are the rows of GameCoreEventArgs.def). Readers follow one set of rules: an absent
// argument gives 0, false or the empty text; numbers (and numeric strings) are truncated to
// 32 bits, NaN and values outside the range giving -2^31, and narrower fields keep the low
// bits; a flag is set unless the argument is nil or false; a text is a string or a number.
#include "App/Scripting/LuaEvents/LuaEventCatalogue.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

struct lua_State;

namespace LuaSystem
{
namespace LuaEvent
{
enum class EventReader : uint8_t
{
    None,
#define APP_EVENT_READER(reader, words) reader,
#include "App/Scripting/LuaEvents/EventReaders.def"
#define EVENT_ARG_READER(id, kinds) GameCore##id,
#include "App/GameCoreSupport/Host/Lua/GameCoreEventArgs.def"
    Count
};

namespace ReaderTable
{
struct ReaderEvent
{
    BoundEventSystem system;
    std::string_view name;
    EventReader reader;
};
inline constexpr ReaderEvent kEvents[] = {
#define APP_EVENT_READER_EVENT(system, name, reader) {BoundEventSystem::system, #name, EventReader::reader},
#include "App/Scripting/LuaEvents/EventReaders.def"
#define EVENT_ARG_READER_EVENT(name, id) {BoundEventSystem::GameCore, #name, EventReader::GameCore##id},
#include "App/GameCoreSupport/Host/Lua/GameCoreEventArgs.def"
};

struct InitialValues
{
    BoundEventSystem system;
    std::string_view name;
    const char* words;
};
inline constexpr InitialValues kInitial[] = {
#define APP_EVENT_INITIAL(system, name, words) {BoundEventSystem::system, #name, words},
#include "App/Scripting/LuaEvents/EventReaders.def"
};
} // namespace ReaderTable

// The reader of a bound event (None for the events whose arguments are not read).
constexpr EventReader FindEventReader(BoundEventSystem system, std::string_view luaName)
{
    for (const ReaderTable::ReaderEvent& row : ReaderTable::kEvents)
        if (row.system == system && row.name == luaName)
            return row.reader;
    return EventReader::None;
}

// The constant words that start an app-side record, or "".
constexpr const char* FindInitialWords(BoundEventSystem system, std::string_view luaName)
{
    for (const ReaderTable::InitialValues& row : ReaderTable::kInitial)
        if (row.system == system && row.name == luaName)
            return row.words;
    return "";
}

// One word of a reader or an initial-value list (EventReaders.def), parsed at compile time.
struct ReaderWord
{
    char kind;     // i s y b p a, or for constants r p h i y
    bool constant; // reads no argument
    uint32_t offset;
    int32_t value; // a constant's value, a text's capacity, a component id's type part
};

struct ReaderWords
{
    static constexpr uint32_t kMax = 12;
    ReaderWord words[kMax] = {};
    uint32_t count = 0;
    bool valid = true;
};

constexpr ReaderWords ParseReaderWords(std::string_view text)
{
    ReaderWords out;
    size_t i = 0;
    auto number = [&text, &i](bool& any) {
        bool negative = false;
        if (i < text.size() && text[i] == '-')
        {
            negative = true;
            ++i;
        }
        int64_t value = 0;
        int base = 10;
        if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X'))
        {
            base = 16;
            i += 2;
        }
        any = false;
        for (; i < text.size(); ++i)
        {
            const char c = text[i];
            const int digit = c >= '0' && c <= '9'                 ? c - '0'
                              : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                                   : -1;
            if (digit < 0)
                break;
            value = value * base + digit;
            any = true;
        }
        return negative ? -value : value;
    };
    while (i < text.size())
    {
        if (text[i] == ' ')
        {
            ++i;
            continue;
        }
        ReaderWord word{};
        word.constant = text[i] == '=';
        if (word.constant)
            ++i;
        if (i >= text.size() || out.count == ReaderWords::kMax)
        {
            out.valid = false;
            return out;
        }
        word.kind = text[i++];
        bool any = false;
        word.offset = static_cast<uint32_t>(number(any));
        if (!any)
        {
            out.valid = false;
            return out;
        }
        if (i < text.size() && text[i] == ':')
        {
            ++i;
            word.value = static_cast<int32_t>(static_cast<uint32_t>(number(any)));
        }
        out.words[out.count++] = word;
    }
    return out;
}

// "Int", "GameCoreR4", "None"...
const char* EventReaderName(EventReader reader);

// Fills the payload (size bytes) from the arguments at stack positions 1 to the top.
// gameCoreBase: for a game-core reader, the payload offset of the event's first field.
// Raises "Don't call this" for Reject and the argument errors of SystemUpdateUI; no other
// reader raises. Nothing is written outside the payload.
void ReadEventArguments(lua_State* state, EventReader reader, uint32_t gameCoreBase, void* payload, size_t size);

// Writes the constant words ("=r0:1 =p44") into the payload; other words are ignored.
void ApplyConstantWords(const ReaderWords& words, void* payload, size_t size);
} // namespace LuaEvent
} // namespace LuaSystem

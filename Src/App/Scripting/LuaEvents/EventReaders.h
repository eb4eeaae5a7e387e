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
#include "App/GameCoreSupport/Lua/GameCoreEventArgs.def"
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
#include "App/GameCoreSupport/Lua/GameCoreEventArgs.def"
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

// "Int", "GameCoreR4", "None"...
const char* EventReaderName(EventReader reader);

// Fills the payload (size bytes) from the arguments at stack positions 1 to the top.
// gameCoreBase: for a game-core reader, the payload offset of the event's first field.
// Raises "Don't call this" for Reject and the argument errors of SystemUpdateUI; no other
// reader raises. Nothing is written outside the payload.
void ReadEventArguments(lua_State* state, EventReader reader, uint32_t gameCoreBase, void* payload,
                        size_t size);

// Writes constant words ("=r0:1 =p44") into the payload; other words are ignored.
void ApplyConstantWords(const char* words, void* payload, size_t size);
} // namespace LuaEvent
} // namespace LuaSystem

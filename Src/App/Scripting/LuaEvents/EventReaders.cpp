/*
 * Fills an event payload from the arguments of a Lua call. ReadEventArguments picks one of three
 * ways by reader: word lists walked by ApplyWords, the special SystemUpdateUI reader, or the game
 * core's own readers, whose values ReadGameCore places by offset. ApplyConstantWords uses the same
 * walk to write initial values without any call. Writes go through the bounds checks of Target, so
 * a field beyond the payload's end is skipped. Many of the table rules are checked at compile
 * time.
 */
#include "App/Scripting/LuaEvents/EventReaders.h"

#include "App/GameCoreSupport/Host/Lua/LuaEventArgReaders.h"
#include "Events/Queues/GameCoreEventKey.h"
#include "KilnUI/Events/UIEventPayloads.h"
#include "LuaVM/LuaVM.h"
#include "Platform/NumberConversion.h"
#include "Types/String/Buffer.h"

#include <cstring>
#include <iterator>

namespace LuaSystem
{
namespace LuaEvent
{
namespace
{
struct ReaderRow
{
    const char* name;
    ReaderWords words;
};

// Indexed by EventReader value, so the rows must follow the enum's order. The game-core rows carry
// no words; their offsets are in kGameCorePlaces.
constexpr ReaderRow kReaders[] = {
    {"None", {}},
#define APP_EVENT_READER(reader, words) {#reader, ParseReaderWords(words)},
#include "App/Scripting/LuaEvents/EventReaders.def"
#define EVENT_ARG_READER(id, kinds) {"GameCore" #id, {}},
#include "App/GameCoreSupport/Host/Lua/GameCoreEventArgs.def"
};
// Checks the number of rows but not their order.
static_assert(std::size(kReaders) == size_t(EventReader::Count));

// Makes a mistyped word in the reader rows or the initial values fail the build, so no parse error
// has to be handled at run time.
constexpr bool AllWordsParse()
{
    for (const ReaderRow& row : kReaders)
        if (!row.words.valid)
            return false;
    for (const ReaderTable::InitialValues& row : ReaderTable::kInitial)
        if (!ParseReaderWords(row.words).valid)
            return false;
    return true;
}
static_assert(AllWordsParse(), "every reader and initial-value word parses");

// The game-core readers close the enum. Every value from here on is handled by ReadGameCore, and
// its distance from this one is its index there.
constexpr size_t kFirstGameCoreReader = size_t(EventReader::GameCoreR1);

// Offsets parse as words of one letter: "0 4" reads as the words "x0 x4".
constexpr ReaderWords ParsePlaces(std::string_view offsets)
{
    char text[64] = {};
    size_t n = 0;
    bool start = true;
    for (const char c : offsets)
    {
        // A character can add two bytes, the 'x' and itself, so two must be free. Text too long
        // for the buffer gives words marked invalid.
        if (n + 2 >= sizeof text)
            return ReaderWords{{}, 0, false};
        if (start && c != ' ')
            text[n++] = 'x';
        start = c == ' ';
        text[n++] = c;
    }
    return ParseReaderWords(std::string_view(text, n));
}

// The payload offsets for one game-core reader, one word per argument; just the word's offset is
// used.
struct Places
{
    std::string_view reader;
    ReaderWords offsets;
};
constexpr Places kGameCorePlaces[] = {
#define GAMECORE_READER_PLACES(reader, offsets) {#reader, ParsePlaces(offsets)},
#include "App/Scripting/LuaEvents/EventReaders.def"
};

// Every game-core reader has its places, in the order of its rows.
constexpr bool PlacesFollowTheReaders()
{
    // ReadGameCore uses a single index for both the core's readers and these rows, so a name out
    // of place would send values to another reader's offsets.
    size_t i = 0;
#define EVENT_ARG_READER(id, kinds)                                                                                    \
    if (i >= std::size(kGameCorePlaces) || kGameCorePlaces[i++].reader != #id)                                         \
        return false;
#include "App/GameCoreSupport/Host/Lua/GameCoreEventArgs.def"
    return i == std::size(kGameCorePlaces);
}
static_assert(PlacesFollowTheReaders());

// The arguments of the running call and the payload being filled.
struct Target
{
    lua_State* state;
    int top;
    uint8_t* bytes;
    size_t size;

    bool Fits(size_t offset, size_t width) const { return offset <= size && width <= size - offset; }
    void Put(size_t offset, const void* value, size_t width) const
    {
        // A value that does not fit is dropped whole, and the bytes already there stay.
        if (Fits(offset, width))
            std::memcpy(bytes + offset, value, width);
    }

    // An absent argument reads 0; others through the VM's number conversion (numbers and
    // numeric strings; anything else 0), then truncated to 32 bits.
    int32_t Integer(int k) const { return k <= top ? Platform::TruncateToInt32(lua_tonumber(state, k)) : 0; }
    // Follows Lua truth: nil, false and an absent argument give 0, while the number 0 and "" give
    // 1.
    uint8_t Flag(int k) const { return k <= top && lua_toboolean(state, k) ? 1 : 0; }
    // Strings and numbers; anything else, and an absent argument, gives "".
    const char* Text(int k, size_t& length) const
    {
        length = 0;
        if (k > top || !lua_isstring(state, k))
            return "";
        // For a number this converts the stack slot itself into a string, so the argument's type
        // is different afterwards.
        const char* text = lua_tolstring(state, k, &length);
        // An embedded zero ends the text.
        length = ::strnlen(text, length);
        return text;
    }
};

// Assigns to the Buffer object in place, so the payload must already hold a constructed Buffer<N>
// at this offset.
template <uint32_t N> void AssignFixed(const Target& target, size_t offset, const char* text)
{
    if (target.Fits(offset, sizeof(String::Buffer<N>)))
        reinterpret_cast<String::Buffer<N>*>(target.bytes + offset)->Assign(text);
}

void WriteArray(const Target& target, size_t offset, size_t capacity, const char* text, size_t length)
{
    if (!target.Fits(offset, capacity) || capacity == 0)
        return;
    // Text that does not fit with its terminator is stored as empty, not cut: a capacity of 8
    // takes 7 characters, and 8 characters give "". Bytes after the terminator are left as they
    // were.
    if (length >= capacity)
        length = 0;
    std::memcpy(target.bytes + offset, text, length);
    target.bytes[offset + length] = 0;
}

// The letters mean something else here than in argument words: 'p' writes two integers of -9999
// and ignores the value, where an argument 'p' is a fixed string.
void ApplyConstant(const Target& target, char kind, size_t offset, int32_t value)
{
    switch (kind)
    {
    case 'r':
    {
        const GameCoreObjectRef ref = GameCoreObjectRef::Unset(static_cast<uint16_t>(value));
        target.Put(offset, &ref, sizeof ref);
        break;
    }
    case 'p':
    {
        const int32_t plot[2] = {-9999, -9999};
        target.Put(offset, plot, sizeof plot);
        break;
    }
    case 'h':
    {
        const auto v = static_cast<int16_t>(value);
        target.Put(offset, &v, sizeof v);
        break;
    }
    case 'i':
    {
        const auto v = static_cast<int32_t>(value);
        target.Put(offset, &v, sizeof v);
        break;
    }
    case 'y':
    {
        const auto v = static_cast<uint8_t>(value);
        target.Put(offset, &v, sizeof v);
        break;
    }
    default:
        break;
    }
}

// Walks the words; each plain word reads the next argument, constant words read none.
void ApplyWords(const Target& target, const ReaderWords& words, bool readArguments)
{
    // Counts plain words apart from all words. In a list of plain, constant, plain, the third word
    // reads argument 2. Words apply in order, so a later one at the same offset overwrites an
    // earlier one.
    int argument = 1;
    for (uint32_t w = 0; w < words.count; ++w)
    {
        const ReaderWord& word = words.words[w];
        const size_t offset = word.offset;
        if (word.constant)
        {
            ApplyConstant(target, word.kind, offset, word.value);
            continue;
        }
        const int k = argument++;
        if (!readArguments)
            continue;
        switch (word.kind)
        {
        case 'i':
        {
            const int32_t v = target.Integer(k);
            target.Put(offset, &v, sizeof v);
            break;
        }
        case 's':
        {
            // Keeps the low 16 bits: -1 is stored as 65535, which reads back as -1 through a
            // signed field, and 65536 becomes 0.
            const auto v = static_cast<uint16_t>(static_cast<uint32_t>(target.Integer(k)));
            target.Put(offset, &v, sizeof v);
            break;
        }
        case 'y':
        {
            // Keeps the low 8 bits, so 300 is stored as 44.
            const auto v = static_cast<uint8_t>(static_cast<uint32_t>(target.Integer(k)));
            target.Put(offset, &v, sizeof v);
            break;
        }
        case 'b':
        {
            const uint8_t v = target.Flag(k);
            target.Put(offset, &v, sizeof v);
            break;
        }
        case 'p':
        {
            size_t length = 0;
            const char* text = target.Text(k, length);
            // The size selects a Buffer type at compile time. These three sizes are handled; a
            // word with another size writes nothing, so a new size needs its own branch.
            if (word.value == 128)
                AssignFixed<128>(target, offset, text);
            else if (word.value == 256)
                AssignFixed<256>(target, offset, text);
            else if (word.value == 1024)
                AssignFixed<1024>(target, offset, text);
            break;
        }
        case 'a':
        {
            size_t length = 0;
            const char* text = target.Text(k, length);
            WriteArray(target, offset, size_t(word.value), text, length);
            break;
        }
        default:
            break;
        }
    }
}

// Copies at most 255 characters (and never more than the field holds) and the terminator.
void CopyCut(char* field, size_t capacity, const char* text, size_t length)
{
    // The capacity must be at least 1, or the subtraction wraps. 300 characters are cut to 255 in
    // a 512-byte field and to 63 in a 64-byte one.
    const size_t most = capacity - 1 < 255 ? capacity - 1 : 255;
    if (length > most)
        length = most;
    std::memcpy(field, text, length);
    field[length] = 0;
}

// Takes the kind and a text first, then sorts the remaining arguments by type, not position. After
// those two, ("x", true, 7) gives m_szText1 "x", m_iValue1 1 and m_iValue2 7.
void ReadSystemUpdateUI(const Target& target)
{
    if (!target.Fits(0, sizeof(UIEvent::UIE_SystemUpdateUIData)))
        return;
    lua_State* state = target.state;
    // Everything is read (and every error raised) before the record is touched.
    UIEvent::UIE_SystemUpdateUIData data;
    // Starts from the record already in the payload, so fields without an argument keep their
    // initial values.
    std::memcpy(&data, target.bytes, sizeof data);
    data.m_iKind = target.Integer(1);
    size_t length = 0;
    // An absent or nil second argument reads as "", while a table or boolean raises an argument
    // error.
    const char* text = luaL_optlstring(state, 2, "", &length);
    CopyCut(data.m_szText, sizeof data.m_szText, text, ::strnlen(text, length));
    int values = 0, texts = 0;
    for (int k = 3; k <= target.top; ++k)
    {
        switch (lua_type(state, k))
        {
        case LUA_TBOOLEAN:
        case LUA_TNUMBER:
        {
            const int32_t value = lua_type(state, k) == LUA_TBOOLEAN
                                      ? (lua_toboolean(state, k) ? 1 : 0)
                                      : Platform::TruncateToInt32(lua_tonumber(state, k));
            if (values == 0)
                data.m_iValue1 = value;
            else if (values == 1)
                data.m_iValue2 = value;
            // Counted even when there is no field left: a third number or boolean is accepted and
            // ignored, as is a third string below.
            ++values;
            break;
        }
        case LUA_TSTRING:
        {
            size_t n = 0;
            const char* s = lua_tolstring(state, k, &n);
            n = ::strnlen(s, n);
            if (texts == 0)
                CopyCut(data.m_szText1, sizeof data.m_szText1, s, n);
            else if (texts == 1)
                CopyCut(data.m_szText2, sizeof data.m_szText2, s, n);
            ++texts;
            break;
        }
        default:
            // A nil counts too, so passing nil from the third argument on raises an error instead
            // of being skipped.
            luaL_argerror(state, k, "Argument must be [boolean, number, or string].");
        }
    }
    std::memcpy(target.bytes, &data, sizeof data);
}

[[noreturn]] void RejectCall(lua_State* state)
{
    lua_pushliteral(state, "Don't call this");
    lua_error(state);
    __builtin_unreachable();
}

void ReadGameCore(const Target& target, EventReader reader, uint32_t base)
{
    // The same index names the core's reader and its row in kGameCorePlaces.
    const size_t index = size_t(reader) - kFirstGameCoreReader;
    const auto coreReader = static_cast<Lua::EventArgReader>(index);
    const char* kinds = Lua::EventArgReaderKinds(coreReader);
    const Lua::EventArgValues values = Lua::ReadEventArgs(target.state, 1, coreReader);
    const ReaderWords& places = kGameCorePlaces[index].offsets;
    // Stops at the shortest of values, kinds and places. With base 16, an argument placed at 4 is
    // written at byte 20.
    for (int k = 0; k < values.count && kinds[k] && uint32_t(k) < places.count; ++k)
    {
        const size_t offset = base + places.words[k].offset;
        const int32_t value = values.values[k];
        if (kinds[k] == 's')
        {
            const auto v = static_cast<int16_t>(value);
            target.Put(offset, &v, sizeof v);
        }
        else if (kinds[k] == 'b')
        {
            // Set only by an argument that converts to a non-zero number (a boolean gives 0).
            const int argument = k + 1;
            const auto v = static_cast<uint8_t>(argument <= target.top && lua_tonumber(target.state, argument) != 0);
            target.Put(offset, &v, sizeof v);
        }
        else
        {
            target.Put(offset, &value, sizeof value);
        }
    }
}
} // namespace

const char* EventReaderName(EventReader reader)
{
    const auto index = size_t(reader);
    // Any value beyond the table gives "None", so the result is never null.
    return index < std::size(kReaders) ? kReaders[index].name : "None";
}

void ReadEventArguments(lua_State* state, EventReader reader, uint32_t gameCoreBase, void* payload, size_t size)
{
    // The argument count is taken once, before any reader can push onto the stack.
    const Target target{state, lua_gettop(state), static_cast<uint8_t*>(payload), size};
    switch (reader)
    {
    case EventReader::None:
    case EventReader::Count:
        return;
    // Needs no break, because RejectCall raises a Lua error and does not return.
    case EventReader::Reject:
        RejectCall(state);
    case EventReader::SystemUpdateUI:
        ReadSystemUpdateUI(target);
        return;
    default:
        break;
    }
    if (size_t(reader) >= kFirstGameCoreReader)
        ReadGameCore(target, reader, gameCoreBase);
    else
        ApplyWords(target, kReaders[size_t(reader)].words, true);
}

void ApplyConstantWords(const ReaderWords& words, void* payload, size_t size)
{
    // The null state is enough, since ApplyWords does not read arguments when its last parameter
    // is false.
    const Target target{nullptr, 0, static_cast<uint8_t*>(payload), size};
    ApplyWords(target, words, false);
}
} // namespace LuaEvent
} // namespace LuaSystem

/*
 * Builds a Lua table of lens functions, which check and unpack a script's arguments and pass them
 * to the lens manager. Create fills the table from kFunctions, whose rows come from an included
 * list and are wrapped in the native-call guard. The manager is looked up afresh in each call that
 * uses it; without one the actions do nothing and the queries answer false. On the way in, layers
 * shrink to a byte, names become text hashes and tables become vectors that live for one call. The
 * growth hex is the exception: it is written straight into a serial event record.
 */
#include "App/GameCoreSupport/UI/UILensLibrary.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "App/GameCoreSupport/UI/GameCoreUIManager.h"
#include "App/GameCoreSupport/UI/LensManager.h"
#include "App/GameCoreSupport/UI/UIArgs.h"
#include "Events/Systems/EventSystem_Serial.h"
#include "LuaSystem/NativeGuard.h"
#include "LuaVM/LuaVM.h"
#include "Platform/NumberConversion.h"
#include "Platform/TextHash.h"

namespace App::UILensLibrary
{
namespace
{
// A table longer than this is read only this far: more plots than a queue half carries.
constexpr size_t kMaxTableRead = size_t(1) << 20;

// Null while there is no UI manager, so callers test the result before using it.
LensManager* Lenses()
{
    GameCoreUIManager* manager = GameCoreUIManager::GetInstance();
    return manager ? &manager->GetLensManager() : nullptr;
}

// Numeric strings such as "12" pass too, because lua_isnumber accepts whatever Lua can convert to
// a number.
bool PassesNumberCheck(lua_State* state, int index)
{
    return UIArgs::IsPresent(state, index) && lua_isnumber(state, index) != 0;
}

bool PassesTableCheck(lua_State* state, int index)
{
    return UIArgs::IsPresent(state, index) && lua_istable(state, index);
}

// These are the two types lua_tostring can turn into text; nil, booleans, tables and missing
// arguments fail.
bool IsTextLike(lua_State* state, int index)
{
    const int type = lua_type(state, index);
    return type == LUA_TSTRING || type == LUA_TNUMBER;
}

// Keeps the low eight bits instead of rejecting a value out of range: 258 becomes layer 2 and -1
// becomes layer 255.
uint8_t ReadLayer(lua_State* state, int index)
{
    return static_cast<uint8_t>(static_cast<uint32_t>(UIArgs::Integer(state, index)) & 0xFF);
}

PlotKey ReadPlot(lua_State* state, int index)
{
    return PlotKeyOfIndex(UIArgs::Integer(state, index));
}

// Goes through an unsigned 32-bit value because a colour with its top bit set exceeds int32_t:
// 0xFF0000FF (4278190335) is stored as -16776961 with the same bits.
int32_t ReadColour(lua_State* state, int index)
{
    return static_cast<int32_t>(Platform::WrapToUInt32(lua_tonumber(state, index)));
}

// The text hash of the value at the index; 0 for anything but a string or a number.
uint32_t ReadTextHash(lua_State* state, int index)
{
    if (!IsTextLike(state, index))
        return 0;
    // A copy, so a number argument is not turned into a string in place.
    lua_pushvalue(state, index);
    const char* text = lua_tostring(state, -1);
    // Hashed before the pop, since the text belongs to the copy on the stack and may be collected
    // once that is gone.
    const uint32_t hash = text ? Platform::HashString(text) : 0;
    lua_pop(state, 1);
    return hash;
}

size_t TableLength(lua_State* state, int index)
{
    // The cap also keeps every element number within the int that lua_rawgeti takes.
    return std::min<size_t>(lua_objlen(state, index), kMaxTableRead);
}

// Elements 1 to n of the table at the index, each as an integer.
std::vector<int32_t> ReadPlotIndices(lua_State* state, int index)
{
    std::vector<int32_t> indices;
    // A missing or non-table argument gives the same empty vector as an empty table, so callers
    // that require a table must check for it themselves.
    if (!PassesTableCheck(state, index))
        return indices;
    const int table = index;
    const size_t count = TableLength(state, table);
    indices.reserve(count);
    for (size_t i = 1; i <= count; ++i)
    {
        lua_rawgeti(state, table, static_cast<int>(i));
        indices.push_back(UIArgs::Integer(state, -1));
        // Popping in each round keeps the stack level, so a long table does not use up Lua's stack
        // slots.
        lua_pop(state, 1);
    }
    return indices;
}

// Elements 1 to n of the table, each a table {name, from plot [, to plot]}.
std::vector<HexListEntry> ReadEntries(lua_State* state, int table)
{
    std::vector<HexListEntry> entries;
    const size_t count = TableLength(state, table);
    entries.reserve(count);
    for (size_t i = 1; i <= count; ++i)
    {
        lua_rawgeti(state, table, static_cast<int>(i));
        HexListEntry entry{};
        if (lua_istable(state, -1))
        {
            // An absolute index, because each push below would make a relative one point at a
            // different value.
            const int element = lua_gettop(state);
            lua_rawgeti(state, element, 1);
            entry.nameHash = ReadTextHash(state, -1);
            lua_rawgeti(state, element, 2);
            const PlotKey from = ReadPlot(state, -1);
            // A single plot is a range onto itself: {name, 40} runs from 40 to 40, and {name, 40,
            // 41} from 40 to 41.
            PlotKey to = from;
            if (lua_objlen(state, element) > 2)
            {
                lua_rawgeti(state, element, 3);
                to = ReadPlot(state, -1);
                // The third element is dropped inside the branch, so the pop of two below removes
                // the name and the first plot in both cases.
                lua_pop(state, 1);
            }
            lua_pop(state, 2);
            entry.fromX = from.m_iX;
            entry.fromY = from.m_iY;
            entry.toX = to.m_iX;
            entry.toY = to.m_iY;
        }
        else
        {
            // Not a table: read as nothing, an entry of name 0 at plot index 0.
            const PlotKey origin = PlotKeyOfIndex(0);
            entry.fromX = entry.toX = origin.m_iX;
            entry.fromY = entry.toY = origin.m_iY;
        }
        lua_pop(state, 1);
        // Appended even for an element that was not a table, so entry i - 1 still matches element
        // i.
        entries.push_back(entry);
    }
    return entries;
}

// Elements 1 to n as entries carrying only a colour.
std::vector<HexListEntry> ReadColourEntries(lua_State* state, int table)
{
    std::vector<HexListEntry> entries;
    const size_t count = TableLength(state, table);
    entries.reserve(count);
    for (size_t i = 1; i <= count; ++i)
    {
        lua_rawgeti(state, table, static_cast<int>(i));
        HexListEntry entry{};
        // The name and plot fields stay zero here; only the position in the vector ties a colour
        // to its element.
        entry.colour = ReadColour(state, -1);
        lua_pop(state, 1);
        entries.push_back(entry);
    }
    return entries;
}

int SetActive(lua_State* state)
{
    LensManager* lenses = Lenses();
    if (lenses && IsTextLike(state, 1))
    {
        lua_pushvalue(state, 1);
        // The text pointer is good only while the copy is on the stack, hence the call before the
        // pop.
        lenses->SetActive(lua_tostring(state, -1));
        lua_pop(state, 1);
    }
    return 0;
}

int ToggleLayerOn(lua_State* state)
{
    if (LensManager* lenses = Lenses())
        lenses->ToggleLayerOn(ReadLayer(state, 1));
    return 0;
}

int ToggleLayerOff(lua_State* state)
{
    if (LensManager* lenses = Lenses())
        lenses->ToggleLayerOff(ReadLayer(state, 1));
    return 0;
}

template <bool Focus> int Focusing(lua_State* state)
{
    LensManager* lenses = Lenses();
    // Counts the arguments actually passed: with two the style is 0, and with four or more it is 0
    // as well.
    const int count = lua_gettop(state);
    if (!lenses || count < 2)
        return 0;
    // The style is read only when exactly three arguments come.
    const uint32_t style = count == 3 ? ReadTextHash(state, 3) : 0;
    if (Focus)
        lenses->FocusHex(ReadLayer(state, 1), ReadPlot(state, 2), style);
    else
        lenses->UnFocusHex(ReadLayer(state, 1), ReadPlot(state, 2), style);
    return 0;
}

int FocusHex(lua_State* state)
{
    return Focusing<true>(state);
}

int UnFocusHex(lua_State* state)
{
    return Focusing<false>(state);
}

// Posted without the manager: it works with or without lenses enabled.
int SetLayerGrowthHex(lua_State* state)
{
    // Every check comes before the queue is asked for a record, so a rejected call leaves no
    // half-filled record behind.
    for (int i = 1; i <= 4; ++i)
        if (!PassesNumberCheck(state, i))
            return 0;
    if (!UIArgs::IsPresent(state, 5) || !IsTextLike(state, 5))
        return 0;
    auto record = Events::Queue<SerialEvent::LensUpdateGrowthHex>();
    if (!record)
        return 0;
    const PlotKey plot = ReadPlot(state, 3);
    const float amount = UIArgs::Float(state, 4);
    // The first two arguments land in swapped order: the layer goes to m_iValueB and the second
    // argument to m_iValueA.
    record->m_iValueA = UIArgs::Integer(state, 2);
    record->m_iValueB = ReadLayer(state, 1);
    record->m_uNameHash = ReadTextHash(state, 5);
    record->m_iX = plot.m_iX;
    record->m_iY = plot.m_iY;
    // Copies the float's bits, not its value: 0.5 is stored as 0x3F000000, and a reader must copy
    // the bits back to get the amount.
    std::memcpy(&record->m_iValueC, &amount, sizeof amount);
    return 0;
}

int SetLayerHexesPath(lua_State* state)
{
    LensManager* lenses = Lenses();
    if (!lenses || !PassesNumberCheck(state, 1) || !PassesNumberCheck(state, 2))
        return 0;
    const std::vector<int32_t> plots = ReadPlotIndices(state, 3);
    std::vector<HexListEntry> entries;
    // Entries are read only with exactly four arguments; a fifth one makes them be ignored, unlike
    // in SetLayerHexesArea.
    if (lua_gettop(state) == 4 && PassesTableCheck(state, 4))
        entries = ReadEntries(state, 4);
    // The pointers lead into local vectors that are destroyed on return, so they are valid only
    // during this call.
    lenses->SetLayerHexesPath(ReadLayer(state, 1), UIArgs::Integer(state, 2), plots.data(), plots.size(),
                              entries.data(), entries.size(), 0, -1);
    return 0;
}

int SetLayerHexesArea(lua_State* state)
{
    LensManager* lenses = Lenses();
    if (!lenses || !PassesNumberCheck(state, 1) || !PassesNumberCheck(state, 2))
        return 0;
    const int count = lua_gettop(state);
    const std::vector<int32_t> plots = ReadPlotIndices(state, 3);
    std::vector<HexListEntry> entries;
    if (count >= 4 && PassesTableCheck(state, 4))
        entries = ReadEntries(state, 4);
    // Needs exactly five arguments. Passing nil as the fourth gives a style without entries, since
    // nil fails the table check above.
    const uint32_t style = count == 5 ? ReadTextHash(state, 5) : 0;
    lenses->SetLayerHexesArea(ReadLayer(state, 1), UIArgs::Integer(state, 2), plots.data(), plots.size(),
                              entries.data(), entries.size(), style, -1);
    return 0;
}

int SetLayerHexesColoredArea(lua_State* state)
{
    LensManager* lenses = Lenses();
    // The plot table is compulsory here, whereas the plain area accepts a missing one as no plots.
    if (!lenses || !PassesNumberCheck(state, 1) || !PassesNumberCheck(state, 2) || !PassesTableCheck(state, 3))
        return 0;
    // The fourth argument selects the form: a table gives a list of colours and leaves colour at
    // -1, while a number gives one colour and leaves the entries empty.
    const bool colourTable = PassesTableCheck(state, 4);
    if (!colourTable && !PassesNumberCheck(state, 4))
        return 0;
    const std::vector<int32_t> plots = ReadPlotIndices(state, 3);
    std::vector<HexListEntry> entries;
    int32_t colour = -1;
    if (colourTable)
        entries = ReadColourEntries(state, 4);
    else
        colour = ReadColour(state, 4);
    lenses->SetLayerHexesArea(ReadLayer(state, 1), UIArgs::Integer(state, 2), plots.data(), plots.size(),
                              entries.data(), entries.size(), 0, colour);
    return 0;
}

int ClearLayerHexes(lua_State* state)
{
    if (LensManager* lenses = Lenses())
        lenses->ClearLayerHexes(ReadLayer(state, 1));
    return 0;
}

int ClearHex(lua_State* state)
{
    if (LensManager* lenses = Lenses())
        lenses->ClearHex(ReadLayer(state, 1), ReadPlot(state, 2));
    return 0;
}

int ClearHexes(lua_State* state)
{
    LensManager* lenses = Lenses();
    // The argument count must be exactly two; an extra argument turns the call into a no-op.
    if (!lenses || lua_gettop(state) != 2 || !PassesNumberCheck(state, 1) || !PassesTableCheck(state, 2))
        return 0;
    const std::vector<int32_t> plots = ReadPlotIndices(state, 2);
    lenses->ClearHexes(ReadLayer(state, 1), plots.data(), plots.size());
    return 0;
}

int IsLensActive(lua_State* state)
{
    LensManager* lenses = Lenses();
    bool active = false;
    if (lenses)
    {
        // No text reads as the name hash 0, the default lens's id.
        if (IsTextLike(state, 1))
        {
            lua_pushvalue(state, 1);
            active = lenses->IsLensActive(lua_tostring(state, -1));
            lua_pop(state, 1);
        }
        else
        {
            active = lenses->IsLensActive(nullptr);
        }
    }
    lua_pushboolean(state, active);
    return 1;
}

int IsLayerTogglable(lua_State* state)
{
    LensManager* lenses = Lenses();
    // The null test comes first, so a script gets false, not nil, when there is no manager.
    lua_pushboolean(state, lenses && lenses->IsLayerTogglable(ReadLayer(state, 1)));
    return 1;
}

int IsLayerOn(lua_State* state)
{
    LensManager* lenses = Lenses();
    lua_pushboolean(state, lenses && lenses->IsLayerOn(ReadLayer(state, 1)));
    return 1;
}

int IsPlayerLensSetToActive(lua_State* state)
{
    LensManager* lenses = Lenses();
    lua_pushboolean(state, lenses && lenses->IsPlayerLensSetToActive());
    return 1;
}

// A raw read of table[name] pushed on the stack.
void PushField(lua_State* state, int table, const char* name)
{
    // The table index must be absolute, because pushing the name shifts relative ones. Exactly one
    // value is left on the stack, nil for a missing field.
    lua_pushstring(state, name);
    lua_rawget(state, table);
}

int SetAdjacencyBonusDistict(lua_State* state)
{
    LensManager* lenses = Lenses();
    if (!lenses || !PassesNumberCheck(state, 1))
        return 0;
    const PlotKey plot = ReadPlot(state, 1);
    const int count = lua_gettop(state);
    if (count < 2)
        return 0;
    // Nil skips the district bonus but still lets the adjacency list through; any other value that
    // is not text ends the call.
    if (IsTextLike(state, 2))
        lenses->SetDistrictBonus(plot, ReadTextHash(state, 2));
    else if (!lua_isnil(state, 2))
        return 0;
    if (count != 3 || !PassesTableCheck(state, 3))
        return 0;
    const size_t length = TableLength(state, 3);
    for (size_t i = 1; i <= length; ++i)
    {
        lua_rawgeti(state, 3, static_cast<int>(i));
        const int element = lua_gettop(state);
        if (lua_istable(state, element))
        {
            PushField(state, element, "direction");
            const int32_t direction = UIArgs::Integer(state, -1);
            PushField(state, element, "iconArtdef");
            const uint32_t icon = ReadTextHash(state, -1);
            PushField(state, element, "inBonus");
            const bool in = UIArgs::Truthy(state, -1);
            PushField(state, element, "outBonus");
            const bool out = UIArgs::Truthy(state, -1);
            // Each of the four PushField calls left one value, so this brings the element back to
            // the top for the pop that ends the round.
            lua_pop(state, 4);
            // Both directions give 2 and out alone gives 1; in alone and neither both give 0.
            const uint32_t arrows = in && out ? 2u : out ? 1u : 0u;
            lenses->SetAdjacencyBonus(plot, icon, direction, arrows);
        }
        lua_pop(state, 1);
    }
    return 0;
}

struct LensFunction
{
    const char* name;
    lua_CFunction function;
};

constexpr LensFunction kFunctions[] = {
#define UILENS_FUNCTION(name, function) {#name, &LuaSystem::Guarded<function>},
#include "App/GameCoreSupport/UI/UILens.functions.def"
#undef UILENS_FUNCTION
};
// Stops the build when the included list gains or loses a row, so this number has to change along
// with it.
static_assert(std::size(kFunctions) == 17);
} // namespace

int Create(lua_State* state)
{
    lua_createtable(state, 0, static_cast<int>(std::size(kFunctions)));
    for (const LensFunction& row : kFunctions)
    {
        LuaVM::PushNamedCClosure(state, row.function, "func", 0);
        // Pops the closure, which leaves the new table on top for the next row and, in the end, as
        // the single return value.
        lua_setfield(state, -2, row.name);
    }
    return 1;
}
} // namespace App::UILensLibrary

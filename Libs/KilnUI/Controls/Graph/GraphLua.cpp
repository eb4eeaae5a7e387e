// The Lua types of the graph and its data sets.
#include "KilnUI/Controls/Graph/GraphControl.h"

#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Manager/UIManager.h"
#include "LuaVM/LuaVM.h"
#include "Platform/NumberConversion.h"

#include <cstring>

namespace KilnUI
{
namespace
{
// Scales a fraction to one byte: 0 gives 0 and 1 gives 255. Nothing is clamped, the mask just
// keeps the low eight bits, so 2.0 becomes 510 and ends up as 254.
uint32_t ChannelFromLua(lua_State* state, int index)
{
    return Platform::WrapToUInt32(lua_tonumber(state, index) * 255.0) & 0xFFu;
}

// Three or four fractions (alpha 1 when absent) or one colour text after self. False when the
// arguments are neither.
bool ReadLuaColor(lua_State* state, uint32_t& color, const char*& text)
{
    // Cleared first because callers tell the two forms apart by it: null after a true result means
    // color holds the value, otherwise text does and color is untouched.
    text = nullptr;
    const int top = lua_gettop(state);
    // The type test is strict, so a string such as "0.5" in slot 2 does not count as a number and
    // is taken as colour text below. Slot 1 is self, hence at least four slots for three channels.
    if (top >= 4 && lua_type(state, 2) == LUA_TNUMBER && lua_type(state, 3) == LUA_TNUMBER &&
        lua_type(state, 4) == LUA_TNUMBER)
    {
        const uint32_t alpha = top >= 5 && lua_type(state, 5) == LUA_TNUMBER ? ChannelFromLua(state, 5) : 0xFFu;
        // The first argument lands in the low byte and alpha in the high byte: the fractions 1, 0,
        // 0 without alpha give 0xFF0000FF.
        color = alpha << 24 | ChannelFromLua(state, 4) << 16 | ChannelFromLua(state, 3) << 8 | ChannelFromLua(state, 2);
        return true;
    }
    if (top >= 2 && lua_type(state, 2) == LUA_TSTRING)
    {
        // The characters belong to Lua and stay valid while the argument is on the stack, so the
        // text has to be used before the binding returns.
        text = lua_tostring(state, 2);
        return true;
    }
    return false;
}

// A name from a string or number argument; null otherwise.
const char* NameArgument(lua_State* state)
{
    if (lua_gettop(state) < 2)
        return nullptr;
    const int type = lua_type(state, 2);
    // lua_tostring turns a number into a string in its own stack slot, which keeps the returned
    // pointer alive for the rest of the call. Testing the type first leaves other kinds of value
    // out.
    return type == LUA_TSTRING || type == LUA_TNUMBER ? lua_tostring(state, 2) : nullptr;
}

// Shared body of the three graph colour bindings. Each setter is an overloaded pair, and the two
// parameter types pick the matching overload, which is why callers can pass the same name twice.
// Bad arguments leave the graph as it was.
template <void (GraphControl::*ByValue)(uint32_t), void (GraphControl::*ByText)(const char*)>
int SetGraphColor(lua_State* state)
{
    GraphControl* graph = TypeExposures::ToObject<GraphControl>(state, 1);
    uint32_t color = 0;
    const char* text = nullptr;
    if (!graph || !ReadLuaColor(state, color, text))
        return 0;
    if (text)
        (graph->*ByText)(text);
    else
        (graph->*ByValue)(color);
    return 0;
}
} // namespace

int GraphControl::lCreateDataSet(lua_State* state)
{
    GraphControl* graph = TypeExposures::ToObject<GraphControl>(state, 1);
    const char* name = NameArgument(state);
    if (!graph || !name)
        return 0;
    // The script receives a handle to the set that the graph returned; with a bad self or name the
    // function returns no values, which a script reads as nil.
    TypeExposures::PushInstance<DataSet>(state, graph->CreateDataSet(name));
    return 1;
}

int GraphControl::lDeleteDataSet(lua_State* state)
{
    GraphControl* graph = TypeExposures::ToObject<GraphControl>(state, 1);
    const char* name = NameArgument(state);
    if (graph && name)
        graph->DeleteDataSet(name);
    return 0;
}

int GraphControl::lFindDataSet(lua_State* state)
{
    GraphControl* graph = TypeExposures::ToObject<GraphControl>(state, 1);
    const char* name = NameArgument(state);
    DataSet* set = graph && name ? graph->FindDataSet(name) : nullptr;
    // An unknown name is answered like a bad argument, with no values, so a script can test the
    // result for nil.
    if (!set)
        return 0;
    TypeExposures::PushInstance<DataSet>(state, set);
    return 1;
}

int GraphControl::lSetAxisColor(lua_State* state)
{
    return SetGraphColor<&GraphControl::SetAxisColor, &GraphControl::SetAxisColor>(state);
}

int GraphControl::lSetBackgroundColor(lua_State* state)
{
    return SetGraphColor<&GraphControl::SetBackgroundColor, &GraphControl::SetBackgroundColor>(state);
}

int GraphControl::lSetGridColor(lua_State* state)
{
    return SetGraphColor<&GraphControl::SetGridColor, &GraphControl::SetGridColor>(state);
}

int DataSet::lAddVertex(lua_State* state)
{
    DataSet* set = TypeExposures::ToObject<DataSet>(state, 1);
    // Exactly self, x and y are accepted; an extra argument makes the call do nothing, unlike the
    // colour functions, which ignore extras.
    if (!set || lua_gettop(state) != 3 || lua_type(state, 2) != LUA_TNUMBER || lua_type(state, 3) != LUA_TNUMBER)
        return 0;
    set->AddVertex(ZhqVector2{float(lua_tonumber(state, 2)), float(lua_tonumber(state, 3))});
    return 0;
}

int DataSet::lSetColor(lua_State* state)
{
    DataSet* set = TypeExposures::ToObject<DataSet>(state, 1);
    uint32_t color = 0;
    const char* text = nullptr;
    if (!set || !ReadLuaColor(state, color, text))
        return 0;
    if (text)
    {
        KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
        // Colour text is resolved here because the set is given a plain value. Starting from 0
        // gives SetColor a defined value even when there is no manager to ask.
        color = 0;
        if (manager)
            manager->GetColors().GetColor(text, std::strlen(text), color);
    }
    set->SetColor(color);
    return 0;
}

namespace GraphRows
{
using VoidVoid = void (GraphControl::*)();
using VoidFloat = void (GraphControl::*)(float);
using VoidFloat2 = void (GraphControl::*)(float, float);
using VoidBool = void (GraphControl::*)(bool);
// The method list is expanded twice with different macro bodies. This pass defines one Row_ type
// per method; RegisterGraphLuaTypes redefines the macros and adds an entry for each of those
// types. A method added to the list therefore reaches both passes.
#define GRAPH_METHOD(luaName, member, kind, constness) KILN_TYPE_ROW(GraphControl, luaName, member, kind, constness)
#define GRAPH_RAW(luaName, function) KILN_RAW_ROW(luaName, &function, Plain)
#include "KilnUI/Lua/GraphControl.methods.def"
#undef GRAPH_METHOD
#undef GRAPH_RAW
} // namespace GraphRows

namespace DataSetRows
{
using VoidVoid = void (DataSet::*)();
using VoidFloat = void (DataSet::*)(float);
using VoidBool = void (DataSet::*)(bool);
// Same two-pass scheme for the data set's list; its own namespace lets both lists use the same Lua
// name without their Row_ types colliding.
#define DATASET_METHOD(luaName, member, kind, constness) KILN_TYPE_ROW(DataSet, luaName, member, kind, constness)
#define DATASET_RAW(luaName, function) KILN_RAW_ROW(luaName, &function, Plain)
#include "KilnUI/Lua/DataSet.methods.def"
#undef DATASET_METHOD
#undef DATASET_RAW
} // namespace DataSetRows

// Fills the two type descriptors that PushInstance and ToObject work with. Repeated calls add
// nothing, since a descriptor that already has entries is left alone.
void RegisterGraphLuaTypes()
{
    using ExposedSet = TypeExposures::ExposedClass<DataSet>;
    TypeExposures::TypeDescriptor& sets = ExposedSet::GetTypeDescriptor();
    // A block rather than an early return, so the graph type below is still registered when the
    // data set type already is.
    if (sets.m_uNumEntries == 0)
    {
        ExposedSet::SetName("DataSet");
#define DATASET_METHOD(luaName, member, kind, constness)                                                               \
    TypeExposures::AddEntry(sets, TypeExposures::MakeEntry<DataSetRows::Row_##luaName>());
#define DATASET_RAW(luaName, function)                                                                                 \
    TypeExposures::AddEntry(sets, TypeExposures::MakeRawEntry<DataSetRows::Row_##luaName>());
#include "KilnUI/Lua/DataSet.methods.def"
#undef DATASET_METHOD
#undef DATASET_RAW
    }
    using Exposed = TypeExposures::ExposedClass<GraphControl>;
    TypeExposures::TypeDescriptor& descriptor = Exposed::GetTypeDescriptor();
    if (descriptor.m_uNumEntries != 0)
        return;
    Exposed::SetName("GraphControl");
// Second expansion of the graph's list: each line now becomes a statement that appends its row to
// the descriptor.
#define GRAPH_METHOD(luaName, member, kind, constness)                                                                 \
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeEntry<GraphRows::Row_##luaName>());
#define GRAPH_RAW(luaName, function)                                                                                   \
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeRawEntry<GraphRows::Row_##luaName>());
#include "KilnUI/Lua/GraphControl.methods.def"
#undef GRAPH_METHOD
#undef GRAPH_RAW
    // Links the graph type to ControlBase, the C++ base class, as its base on the Lua side.
    Exposed::SetBase<ControlBase>();
}
} // namespace KilnUI

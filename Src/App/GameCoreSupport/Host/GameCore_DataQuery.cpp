/*
 * Ties Lua tables to game object ids without touching the tables themselves. Marking stores a
 * small userdata under the table in a weak-keyed registry table; a query looks the table up there,
 * checks the kind and returns a counted object. Plot positions come from that query unless a
 * reader is installed, which then decides alone.
 */
#include "App/GameCoreSupport/Host/GameCore_DataQuery.h"

#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "LuaVM/LuaVM.h"

#include <atomic>

namespace GameCore
{
namespace
{
constinit std::atomic<PlotObjectReader> s_Reader{nullptr};
constinit const char kMarksKey = 0; // its address keys the registry table

struct Mark
{
    DataObjectKind kind;
    uint64_t id;
};

// Pushes the weak-keyed table of marks, creating it on first use.
void PushMarks(lua_State* state)
{
    lua_pushlightuserdata(state, const_cast<char*>(&kMarksKey));
    lua_rawget(state, LUA_REGISTRYINDEX);
    if (lua_istable(state, -1))
        return;
    lua_pop(state, 1);
    lua_newtable(state);
    lua_newtable(state);
    // Weak keys let a marked table be collected; its entry goes with it.
    lua_pushstring(state, "k");
    lua_setfield(state, -2, "__mode");
    lua_setmetatable(state, -2);
    lua_pushlightuserdata(state, const_cast<char*>(&kMarksKey));
    lua_pushvalue(state, -2);
    lua_rawset(state, LUA_REGISTRYINDEX);
}

GameDataQuery* Query(lua_State* state, int index, DataObjectKind kind)
{
    if (!state || !lua_istable(state, index))
        return nullptr;
    // PushMarks grows the stack, so a relative index would shift: with 5 values, -1 becomes 5.
    // Pseudo-indices are kept as they are.
    const int absolute = index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(state) + index + 1 : index;
    PushMarks(state);
    lua_pushvalue(state, absolute);
    lua_rawget(state, -2);
    const Mark* mark =
        lua_type(state, -1) == LUA_TUSERDATA ? static_cast<const Mark*>(lua_touserdata(state, -1)) : nullptr;
    // The new object starts with one reference, which the caller owns. An unmarked table or a mark
    // of the other kind gives null.
    GameDataQuery* query = mark && mark->kind == kind ? new GameDataQuery(mark->kind, mark->id) : nullptr;
    lua_pop(state, 2);
    return query;
}
} // namespace

void GameDataQuery::Release()
{
    if (m_iRefs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void MarkDataObject(lua_State* state, int index, DataObjectKind kind, uint64_t id)
{
    if (!state || !lua_istable(state, index))
        return;
    const int absolute = index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(state) + index + 1 : index;
    PushMarks(state);
    lua_pushvalue(state, absolute);
    auto* mark = static_cast<Mark*>(lua_newuserdata(state, sizeof(Mark)));
    mark->kind = kind;
    mark->id = id;
    // Marking the same table again replaces its earlier mark.
    lua_rawset(state, -3);
    lua_pop(state, 1);
}

GameDataQuery* GetGameDataQuery(lua_State* state, int index)
{
    return Query(state, index, DataObjectKind::Unit);
}

GameDataQuery* GetPlotDataQuery(lua_State* state, int index)
{
    return Query(state, index, DataObjectKind::Plot);
}

size_t CountDataObjectMarks(lua_State* state)
{
    PushMarks(state);
    size_t count = 0;
    lua_pushnil(state);
    while (lua_next(state, -2) != 0)
    {
        ++count;
        // Only the value is popped; lua_next needs the key to find the next entry.
        lua_pop(state, 1);
    }
    lua_pop(state, 1);
    return count;
}

bool GetPlotPositionFromLua(lua_State* state, int index, int32_t& x, int32_t& y)
{
    // Both outputs are zeroed first, so they read 0 when no plot is found by its mark.
    x = 0;
    y = 0;
    if (PlotObjectReader reader = s_Reader.load())
        return reader(state, index, x, y);
    GameDataQuery* plot = GetPlotDataQuery(state, index);
    if (!plot)
        return false;
    PlotIndexToXY(static_cast<int32_t>(plot->GetId()), x, y);
    plot->Release();
    return true;
}

void SetPlotObjectReaderForTests(PlotObjectReader reader)
{
    s_Reader.store(reader);
}
} // namespace GameCore

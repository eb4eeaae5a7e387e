#pragma once
// The gameplay library's data-query objects in Lua, in the form the sample gameplay library
// gives them (DataObjects.h; a library with a Lua interface of its own brings its own objects).
// The script bridge marks the unit and plot tables it hands out (MarkDataObject, kept in a
// weak-keyed registry table); a query resolves such a table to a counted object carrying its
// 64-bit id (unit component id or plot key), anything else to null. Tests can install a reader
// that decides what a plot object is.
#include "GameCore/DataObjects.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace GameCore
{

class GameDataQuery
{
public:
    GameDataQuery(DataObjectKind kind, uint64_t id) : m_Kind(kind), m_uId(id) {}
    void AddRef() { m_iRefs.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    DataObjectKind GetKind() const { return m_Kind; }
    uint64_t GetId() const { return m_uId; }

private:
    ~GameDataQuery() = default;
    DataObjectKind m_Kind;
    uint64_t m_uId;
    std::atomic<int32_t> m_iRefs{1};
};

// A counted query (release it) for a marked unit table at the index, else null.
GameDataQuery* GetGameDataQuery(lua_State* state, int index);
// The same for a marked plot table.
GameDataQuery* GetPlotDataQuery(lua_State* state, int index);

// How many marked tables are still alive (for tests).
size_t CountDataObjectMarks(lua_State* state);

// The plot position of the plot object at the stack index; false when the value is not one.
bool GetPlotPositionFromLua(lua_State* state, int index, int32_t& x, int32_t& y);

// Tests: the reader that decides what a plot object is (null: none is).
using PlotObjectReader = bool (*)(lua_State* state, int index, int32_t& x, int32_t& y);
void SetPlotObjectReaderForTests(PlotObjectReader reader);
} // namespace GameCore

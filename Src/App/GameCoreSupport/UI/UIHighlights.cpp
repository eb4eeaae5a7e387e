// The UI table's plot highlights, path numbers and natural-wonder reveals: serial records for
// the world view.
#include <algorithm>
#include <climits>

#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/UI/UIArgs.h"
#include "App/GameCoreSupport/UI/UIFunctions.h"
#include "App/GameCoreSupport/UI/UIPost.h"
#include "Events/Systems/SerialBatching.h"
#include "LuaVM/LuaVM.h"
#include "Platform/NumberConversion.h"

namespace App::UIFunctions
{
namespace
{
struct PlotTable
{
    lua_State* state;
    int index;
};

// Plot indices in range are exact integers; anything else goes the careful way.
inline int32_t PlotOfNumber(double value)
{
    return value >= 0.0 && value < 2147483648.0 ? static_cast<int32_t>(value)
                                                : Platform::ClampToInt32(value == value ? value : 0.0);
}

// A record's worth of the table's entries first + 1.. at a time: pushed together, read in
// place on the stack and dropped with one call.
uint32_t ReadPlotBatch(void* context, uint32_t first, uint32_t room, int32_t* plots)
{
    const PlotTable& table = *static_cast<const PlotTable*>(context);
    lua_State* state = table.state;
    if (!lua_checkstack(state, static_cast<int>(room)))
        return 0;
    const int top = lua_gettop(state);
    for (uint32_t i = 0; i < room; ++i)
        lua_rawgeti(state, table.index, static_cast<int>(first + i + 1));
    for (uint32_t i = 0; i < room; ++i)
        plots[i] = PlotOfNumber(lua_tonumber(state, top + 1 + static_cast<int>(i)));
    lua_settop(state, top);
    return room;
}
} // namespace

// kind names the highlight by hash; plots is a table of plot indices read from 1 to its
// length (raw reads: a table's metamethods are not run for it).
int HighlightPlots(lua_State* state)
{
    const uint32_t kind = UIArgs::Hash(state, 1);
    const bool show = UIArgs::Truthy(state, 2);
    uint32_t count = 0;
    if (show && UIArgs::IsPresent(state, 3) && lua_istable(state, 3))
        count = static_cast<uint32_t>(std::min<size_t>(lua_objlen(state, 3), INT_MAX));
    // Hiding needs no map: the empty record only names the highlight.
    const int32_t width = show ? GameCore::GetMapWidth() : 1;
    PlotTable table{state, 3};
    Events::PostHexHighlight(kind, show, count, width, &ReadPlotBatch, &table);
    return 0;
}

int AddNumberToPath(lua_State* state)
{
    if (!UIArgs::IsPresent(state, 2) || !lua_isnumber(state, 1) || !lua_isnumber(state, 2))
        return 0;
    SerialEvent::AddNumberToPathData payload{UIArgs::Integer(state, 1), 0, 0};
    GameCore::PlotIndexToXY(UIArgs::Integer(state, 2), payload.m_iX, payload.m_iY);
    UIPost::Post<SerialEvent::AddNumberToPath>(&payload, sizeof payload);
    return 0;
}

int OnNaturalWonderRevealed(lua_State* state)
{
    if (lua_gettop(state) < 2)
        return 0;
    const SerialEvent::HexData payload{UIArgs::Integer(state, 1), UIArgs::Integer(state, 2)};
    if (payload.m_iX == GameCore::kNoPlotCoordinate || payload.m_iY == GameCore::kNoPlotCoordinate)
        return 0;
    UIPost::Post<SerialEvent::NaturalWonderReveal>(&payload, sizeof payload);
    return 0;
}
} // namespace App::UIFunctions

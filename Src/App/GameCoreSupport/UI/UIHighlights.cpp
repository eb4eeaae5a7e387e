// The UI table's plot highlights, path numbers and natural-wonder reveals: serial records for
// the world view.
#include <algorithm>
#include <climits>
#include <vector>

#include "App/GameCoreSupport/GameCore_Interfaces.h"
#include "App/GameCoreSupport/UI/UIArgs.h"
#include "App/GameCoreSupport/UI/UIFunctions.h"
#include "App/GameCoreSupport/UI/UIPost.h"
#include "Events/Systems/SerialBatching.h"
#include "LuaVM/LuaVM.h"
#include "Platform/NumberConversion.h"

namespace App::UIFunctions
{
// kind names the highlight by hash; plots is a table of plot indices read from 1 to its
// length (raw reads: a table's metamethods are not run for it).
int HighlightPlots(lua_State* state)
{
    const uint32_t kind = UIArgs::Hash(state, 1);
    const bool show = UIArgs::Truthy(state, 2);
    std::vector<int32_t> plots;
    if (show && UIArgs::IsPresent(state, 3) && lua_istable(state, 3))
    {
        const int count = static_cast<int>(std::min<size_t>(lua_objlen(state, 3), INT_MAX));
        plots.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            lua_rawgeti(state, 3, i + 1);
            // Plot indices in range are exact integers; anything else goes the careful way.
            const double value = lua_tonumber(state, -1);
            plots[static_cast<size_t>(i)] = value >= 0.0 && value < 2147483648.0
                                                ? static_cast<int32_t>(value)
                                                : Platform::ClampToInt32(value == value ? value : 0.0);
            lua_settop(state, -2);
        }
    }
    // Hiding needs no map: the empty record only names the highlight.
    const int32_t width = show ? GameCore::GetMapWidth() : 1;
    Events::PostHexHighlight(kind, show, plots.data(), static_cast<uint32_t>(plots.size()), width);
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

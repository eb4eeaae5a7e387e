// A control's script callbacks and the sort of its children by a script comparison.
#include "KilnUI/Core/ChildList.h"
#include "KilnUI/Core/ControlBase.h"
#include "KilnUI/Core/ControlPass.h"
#include "LuaSystem/LuaLock.h"
#include "LuaVM/LuaVM.h"

#include <algorithm>
#include <vector>

namespace KilnUI
{
namespace
{
// compare(a, b) under the Lua lock; a failed call counts as "a before b".
bool ScriptBefore(const Lua::Function& compare, ControlBase* a, ControlBase* b)
{
    LuaSystem::ScopedLock lock;
    lua_State* state = compare.GetState();
    if (!state)
        return true;
    a->PushSelf(state);
    const Lua::Object first(state, -1);
    lua_pop(state, 1);
    b->PushSelf(state);
    const Lua::Object second(state, -1);
    lua_pop(state, 1);
    const Lua::Object result = compare.Call({Lua::Argument(first), Lua::Argument(second)});
    lua_State* resultState = result.GetState();
    if (!resultState || !result.Push())
        return true; // the call failed
    const bool before = lua_toboolean(resultState, -1) != 0;
    lua_pop(resultState, 1);
    return before;
}
} // namespace

void ControlBase::RegisterMouseEnterCallback(const Lua::Function& callback)
{
    m_MouseEnterCallback = callback;
    m_uMouseFlags |= MOUSE_NEEDS_MOUSE_OVER;
}

void ControlBase::RegisterMouseExitCallback(const Lua::Function& callback)
{
    m_MouseExitCallback = callback;
    m_uMouseFlags |= MOUSE_NEEDS_MOUSE_OVER;
}

void ControlBase::RegisterMouseOverCallback(const Lua::Function& callback)
{
    m_MouseOverCallback = callback;
    m_uMouseFlags |= MOUSE_NEEDS_MOUSE_OVER;
}

void ControlBase::ClearMouseEnterCallback()
{
    m_MouseEnterCallback.Release();
}

void ControlBase::ClearMouseExitCallback()
{
    m_MouseExitCallback.Release();
}

void ControlBase::ClearMouseOverCallback()
{
    m_MouseOverCallback.Release();
}

void ControlBase::ClearWhenClippedCallback()
{
    m_WhenClippedCallback.Release();
}

void ControlBase::SetToolTipCallback(const Lua::Function& callback)
{
    m_ToolTipCallback = callback;
    m_uFlags |= TOOLTIP_ENABLED;
}

void ControlBase::ClearToolTipCallback()
{
    m_ToolTipCallback.Release();
    m_uFlags &= ~TOOLTIP_ENABLED;
}

void ControlBase::SortChildren(const Lua::Function& compare)
{
    if (!m_pChildren || m_pChildren->m_uCount < 2)
        return;
    // A snapshot sorted by a bottom-up merge sort: its indices never depend on the answers,
    // so an inconsistent or failing comparison still ends inside the arrays. The script may
    // add or destroy children meanwhile; the order is written back only when the list still
    // holds exactly the same children.
    const std::vector<ControlBase*> before(m_pChildren->m_ppData, m_pChildren->m_ppData + m_pChildren->m_uCount);
    std::vector<ControlBase*> order = before;
    std::vector<ControlBase*> scratch(order.size());
    const size_t n = order.size();
    // The comparison may destroy children, or this control: the sort is a pass, so what it
    // destroys stays whole until the sort ends, and it stops at the first change.
    ControlPassScope pass;
    auto unchanged = [this, &before] {
        if (IsDestroyPending() || !m_pChildren || m_pChildren->m_uCount != before.size())
            return false;
        for (size_t i = 0; i < before.size(); ++i)
            if (m_pChildren->m_ppData[i] != before[i])
                return false;
        return true;
    };
    for (size_t width = 1; width < n; width *= 2)
    {
        for (size_t left = 0; left < n; left += 2 * width)
        {
            const size_t middle = std::min(left + width, n);
            const size_t right = std::min(left + 2 * width, n);
            size_t i = left, j = middle, k = left;
            while (i < middle && j < right)
            {
                const bool swap = ScriptBefore(compare, order[j], order[i]);
                if (!unchanged())
                    return;
                scratch[k++] = swap ? order[j++] : order[i++];
            }
            while (i < middle)
                scratch[k++] = order[i++];
            while (j < right)
                scratch[k++] = order[j++];
        }
        order.swap(scratch);
    }
    for (size_t i = 0; i < order.size(); ++i)
        m_pChildren->m_ppData[i] = order[i];
}
} // namespace KilnUI

/*
 * Climbs or descends the control tree and hands the controls met to a visitor, which builds its
 * result in its own fields. The walk functions fix the order and the limits, while the visitors
 * count, build a path, add up positions, gather contexts or test visibility. A false from Visit
 * passes up through the recursion and ends the whole walk. Visitors do not reset themselves, so
 * each new result needs a new visitor. The focus change takes two steps: the walk gathers the
 * contexts, then Deliver runs their handlers.
 */
#include "KilnUI/Manager/TreeWalks.h"

#include "KilnUI/Context.h"
#include "KilnUI/Contexts/ContextBase.h"
#include "KilnUI/Core/ControlBase.h"
#include "KilnUI/Lua/ControlBaseLua.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "Platform/Format.h"
#include "Types/List.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace KilnUI
{
namespace TreeWalks
{
namespace
{
bool WalkTreeAt(const ControlBase* control, ControlVisitor& visitor, uint32_t depth)
{
    // A null control or a branch that is too deep counts as finished, not as stopped, so the walk
    // goes on with its siblings. The starting control has depth 0, so the deepest level visited is
    // 4095.
    if (!control || depth >= kMaxWalkDepth)
        return true;
    if (!visitor.Visit(control))
        return false;
    Types::List<const ControlBase*> parts;
    control->GetCompoundChildren(parts);
    for (uint32_t i = parts.Head(); parts.IsUsed(i); i = parts.Next(i))
    {
        if (!WalkTreeAt(parts[i], visitor, depth + 1))
            return false;
    }
    for (int32_t i = 0; i < control->GetNumChildren(); ++i)
    {
        if (!WalkTreeAt(control->GetChildAt(i), visitor, depth + 1))
            return false;
    }
    return true;
}
} // namespace

bool WalkTree(const ControlBase* control, ControlVisitor& visitor)
{
    return WalkTreeAt(control, visitor, 0);
}

bool WalkList(const ControlBase* const* controls, size_t count, ControlVisitor& visitor)
{
    // A null list counts as empty. A null entry is passed over, because WalkTree returns true for
    // it.
    for (size_t i = 0; controls && i < count; ++i)
    {
        if (!WalkTree(controls[i], visitor))
            return false;
    }
    return true;
}

void WalkParents(const ControlBase* control, ControlVisitor& visitor)
{
    uint32_t steps = 0;
    for (const ControlBase* at = control; at && steps < kMaxWalkDepth; at = at->GetParent(), ++steps)
    {
        // A control that is its own parent is visited once and ends the walk. A longer ring of
        // links runs on until the step limit.
        if (!visitor.Visit(at) || at->GetParent() == at)
            return;
    }
}

void WalkContexts(const ControlBase* control, ControlVisitor& visitor)
{
    uint32_t steps = 0;
    for (const ControlBase* at = control; at && steps < kMaxWalkDepth; ++steps)
    {
        if (!visitor.Visit(at))
            return;
        const ControlBase* next = at->GetContext();
        if (next == at)
            return; // a root context may name itself
        at = next;
    }
}

std::string GetControlPath(const ControlBase* control)
{
    PathVisitor visitor;
    WalkContexts(control, visitor);
    return visitor.path;
}
} // namespace TreeWalks

bool StatisticsVisitor::Visit(const ControlBase* control)
{
    ++controls;
    const char* id = control->GetID();
    // A control without an ID is counted under length 0. A new map key starts at 0, so its first
    // control makes it 1.
    ++byIdLength[id ? uint32_t(std::strlen(id)) : 0u];
    ++byChildCount[uint32_t(control->GetNumChildren())];
    const ContextBase* context = control->GetContext();
    const char* contextId = context ? context->GetID() : nullptr;
    ++byContext[!context ? "[NO CONTEXT]" : contextId ? contextId : "[UNNAMED]"];
    return true;
}

namespace
{
// The count goes before the key, in the order the formats print them. A format with one number,
// such as the total, ignores the second argument.
void AppendLine(std::string& out, const char* format, int count, int key)
{
    char line[96];
    line[0] = 0;
    Platform::snprintf(line, sizeof line, format, count, key);
    out += line;
}
} // namespace

std::string StatisticsVisitor::Report() const
{
    std::string out;
    AppendLine(out, "\nNum Child Nodes: %d\n", int(controls), 0);
    out += "\nChild Node distribution\n";
    // The map is sorted by its key, which gives the ascending order of the report without a sort.
    for (const auto& [children, count] : byChildCount)
        AppendLine(out, "%5d nodes have %5d children\n", int(count), int(children));
    out += "\nControls ID distribution\n";
    for (const auto& [length, count] : byIdLength)
        AppendLine(out, "%5d nodes have control IDs with %5d characters\n", int(count), int(length));
    // Contexts by their control count, ties in name order.
    std::vector<std::pair<uint32_t, const std::string*>> contexts;
    for (const auto& [name, count] : byContext)
        contexts.emplace_back(count, &name);
    // The pairs arrive in name order and a stable sort keeps that order for equal counts: A 2, B
    // 1, C 2 becomes B, A, C.
    std::stable_sort(contexts.begin(), contexts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    out += "\nContexts containing controls:\n";
    for (const auto& [count, name] : contexts)
    {
        char line[64];
        line[0] = 0;
        Platform::snprintf(line, sizeof line, "%5d controls in context \"", int(count));
        out += line;
        out += *name; // any length
        out += "\"\n";
    }
    return out;
}

bool PathVisitor::Visit(const ControlBase* control)
{
    const char* id = control->GetID();
    // The walk runs from the inside out, so each ID goes in front: "ok" in a parentless context
    // "menu" gives "ok/", then "menu/ok/", then "$/menu/ok/".
    path = std::string(id ? id : "[]") + "/" + path;
    if (!control->GetParent())
        path = "$/" + path;
    return true;
}

bool ScreenPositionVisitor::Visit(const ControlBase* control)
{
    // Stacks and scroll panels place their children themselves: the child's origin in such a
    // parent less the parent's own anchored position, which the parent adds when visited.
    position += control->GetAnchoredOffset();
    const ControlBase* parent = control->GetParent();
    // On one axis, a child anchored at 5 and placed at 30 in a stack anchored at 10 adds 5 + 30 -
    // 10 = 25. The stack's own visit adds 10, which makes 35.
    if (parent && (parent->GetType() == ControlBase::TYPE_STACK || parent->GetType() == ControlBase::TYPE_SCROLL_PANEL))
        position += control->GetParentRelativeOffset() - parent->GetAnchoredOffset();
    return true;
}

namespace
{
// The casts to ContextBase in AppFocusVisitor rest on this test, so a type may be listed here only
// if its class derives from ContextBase.
bool IsContextType(const ControlBase* control)
{
    const uint8_t type = control->GetType();
    return type == ControlBase::TYPE_CONTEXT || type == ControlBase::TYPE_DLL_CONTEXT ||
           type == ControlBase::TYPE_LUA_CONTEXT;
}
} // namespace

bool AppFocusVisitor::Visit(const ControlBase* control)
{
    // The walk only reads the trees; the handlers run from Deliver on the manager's controls.
    if (IsContextType(control))
        m_Contexts.push_back(static_cast<ContextBase*>(const_cast<ControlBase*>(control)));
    return true;
}

void AppFocusVisitor::Deliver()
{
    for (ContextBase* context : m_Contexts)
    {
        // IsLive must come first, because the type test reads the object. The type is tested again
        // since another control may have taken the address of a destroyed context.
        if (!LuaSystem::LiveObjects::IsLive(context, kControlBaseTypeName) || !IsContextType(context))
            continue;
        if (m_bGained)
            context->CallAppRegainedFocusHandler();
        else
            context->CallAppLostFocusHandler();
    }
}

bool VisibilityVisitor::Visit(const ControlBase* control)
{
    // One hidden control settles the answer for the whole chain, so the remaining ancestors are
    // not asked.
    if (control->IsHidden())
    {
        visible = false;
        return false;
    }
    return true;
}
} // namespace KilnUI

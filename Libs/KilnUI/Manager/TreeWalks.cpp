#include "KilnUI/Manager/TreeWalks.h"

#include "KilnUI/Context.h"
#include "KilnUI/Core/ControlBase.h"
#include "Types/List.h"

#include <cstring>

namespace KilnUI
{
namespace TreeWalks
{
namespace
{
bool WalkTreeAt(const ControlBase* control, ControlVisitor& visitor, uint32_t depth)
{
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
    ++byIdLength[id ? uint32_t(std::strlen(id)) : 0u];
    ++byChildCount[uint32_t(control->GetNumChildren())];
    const ContextBase* context = control->GetContext();
    const char* contextId = context ? context->GetID() : nullptr;
    ++byContext[!context ? "[NO CONTEXT]" : contextId ? contextId : "[UNNAMED]"];
    return true;
}

std::string StatisticsVisitor::Report() const
{
    std::string out = "Controls: " + std::to_string(controls) + "\n";
    out += "ID length, controls:\n";
    for (const auto& [length, count] : byIdLength)
        out += "  " + std::to_string(length) + ", " + std::to_string(count) + "\n";
    out += "Children, controls:\n";
    for (const auto& [children, count] : byChildCount)
        out += "  " + std::to_string(children) + ", " + std::to_string(count) + "\n";
    out += "Context, controls:\n";
    for (const auto& [context, count] : byContext)
        out += "  " + context + ", " + std::to_string(count) + "\n";
    return out;
}

bool PathVisitor::Visit(const ControlBase* control)
{
    const char* id = control->GetID();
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
    if (parent &&
        (parent->GetType() == ControlBase::TYPE_STACK || parent->GetType() == ControlBase::TYPE_SCROLL_PANEL))
        position += control->GetParentRelativeOffset() - parent->GetAnchoredOffset();
    return true;
}

bool VisibilityVisitor::Visit(const ControlBase* control)
{
    if (control->IsHidden())
    {
        visible = false;
        return false;
    }
    return true;
}
} // namespace KilnUI

#pragma once
// Walks over the control tree handing controls to a visitor, and the visitors the UI manager
// uses: control statistics, control paths, screen positions, visibility and the application
// focus. Walks stop early when a visitor returns false. Parent and context walks stop at a
// link back to a control already passed (at most kMaxWalkDepth steps).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Types/Math/ZhqVector.h"

namespace KilnUI
{
class ContextBase;
class ControlBase;

class ControlVisitor
{
public:
    virtual ~ControlVisitor() = default;
    // False ends the walk.
    virtual bool Visit(const ControlBase* control) = 0;
};

namespace TreeWalks
{
inline constexpr uint32_t kMaxWalkDepth = 4096;

// The control, its compound parts, then its children, each depth first. False when the
// visitor ended it.
bool WalkTree(const ControlBase* control, ControlVisitor& visitor);
// The tree walk over each control of the list in order.
bool WalkList(const ControlBase* const* controls, size_t count, ControlVisitor& visitor);
// The control, its parent, its parent's parent... to the root.
void WalkParents(const ControlBase* control, ControlVisitor& visitor);
// The control, its context, that context's context...
void WalkContexts(const ControlBase* control, ControlVisitor& visitor);

// "$/<context ID>/.../<ID>/": each level puts its ID ("[]" without one) and "/" in front; a
// level without a parent puts "$/" in front of that.
std::string GetControlPath(const ControlBase* control);
} // namespace TreeWalks

// Counts controls by the length of their ID, their number of children and the ID of their
// context ("[UNNAMED]", "[NO CONTEXT]").
class StatisticsVisitor : public ControlVisitor
{
public:
    bool Visit(const ControlBase* control) override;
    // The counts as the control report of "UserInterface.log" gives them: the number of
    // controls, then the child-count and ID-length distributions in ascending order, then the
    // contexts in ascending order of their control count.
    std::string Report() const;

    uint32_t controls = 0;
    std::map<uint32_t, uint32_t> byIdLength;
    std::map<uint32_t, uint32_t> byChildCount;
    std::map<std::string, uint32_t> byContext;
};

// For the context walk.
class PathVisitor : public ControlVisitor
{
public:
    bool Visit(const ControlBase* control) override;
    std::string path;
};

// For the parent walk: the sum of the anchored positions, with the placement stacks and
// scroll panels give their children.
class ScreenPositionVisitor : public ControlVisitor
{
public:
    bool Visit(const ControlBase* control) override;
    ZhqVector2 position{0.0f, 0.0f};
};

// For the list walk over the trees that hear the application's focus: gathers the contexts
// (control types 8, 9 and 10) and passes over the rest. Deliver then calls each one's handler
// for the focus coming back (gained) or going, passing over a context an earlier handler
// destroyed: handlers may add and remove controls, so none runs during the walk.
class AppFocusVisitor : public ControlVisitor
{
public:
    explicit AppFocusVisitor(bool gained) : m_bGained(gained) {}
    bool Visit(const ControlBase* control) override;
    void Deliver();
    const std::vector<ContextBase*>& GetContexts() const { return m_Contexts; }

private:
    bool m_bGained;
    std::vector<ContextBase*> m_Contexts;
};

// For the parent walk: false from the first hidden control on.
class VisibilityVisitor : public ControlVisitor
{
public:
    bool Visit(const ControlBase* control) override;
    bool visible = true;
};
} // namespace KilnUI

// The pass depth and the controls whose destruction waits for the end of the pass.
#include "KilnUI/Core/ControlPass.h"

#include "KilnUI/Core/ControlBase.h"
#include "KilnUI/Core/UIObjectCache.h"

#include <vector>

namespace KilnUI
{
namespace
{
thread_local int t_iPassDepth = 0;
thread_local size_t t_uHeldBack = 0; // the list's size, read without touching the list

struct HeldBack
{
    ControlBase* control;
    UIObjectCache* cache;
    bool destroyHere; // false: a descendant, destroyed by its deferred ancestor
};

std::vector<HeldBack>& HeldBackList()
{
    static thread_local std::vector<HeldBack> list;
    return list;
}
} // namespace

ControlPassScope::ControlPassScope()
{
    ++t_iPassDepth;
}

ControlPassScope::~ControlPassScope()
{
    if (t_iPassDepth != 1)
    {
        --t_iPassDepth;
        return;
    }
    // Still inside the pass while destroying: a destructor that destroys more (a script's
    // shut-down handler) appends to the list, and the loop reaches it by index.
    std::vector<HeldBack>& list = HeldBackList();
    for (size_t i = 0; i < list.size(); ++i)
    {
        const HeldBack held = list[i];
        if (!held.destroyHere)
            continue;
        held.control->~ControlBase();
        if (held.cache)
            held.cache->Return(held.control);
    }
    list.clear();
    t_uHeldBack = 0;
    --t_iPassDepth;
}

bool DeferDestroy(ControlBase* control, UIObjectCache* cache)
{
    if (t_iPassDepth == 0)
        return false;
    HeldBackList().push_back(HeldBack{control, cache, true});
    t_uHeldBack = HeldBackList().size();
    return true;
}

void NoteDestroyedWithParent(const ControlBase* control)
{
    if (t_iPassDepth == 0)
        return;
    HeldBackList().push_back(HeldBack{const_cast<ControlBase*>(control), nullptr, false});
    t_uHeldBack = HeldBackList().size();
}

size_t GetHeldBackCount()
{
    return t_uHeldBack;
}

bool WasDestroyedInPass(const void* object)
{
    // Usually empty: a few entries at most while a pass runs.
    if (t_uHeldBack == 0)
        return false;
    for (const HeldBack& held : HeldBackList())
        if (held.control == object)
            return true;
    return false;
}
} // namespace KilnUI

// The pass depth and the held-back objects of the running thread.
#include "KilnUI/Core/ControlPass.h"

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
    void* object;
    UIObjectCache* cache;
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
    if (--t_iPassDepth != 0)
        return;
    std::vector<HeldBack>& list = HeldBackList();
    // By index: returning an object runs no code that destroys more, but stay safe.
    for (size_t i = 0; i < list.size(); ++i)
        list[i].cache->Return(list[i].object);
    list.clear();
    t_uHeldBack = 0;
}

bool HoldBackDestroyed(void* object, UIObjectCache& cache)
{
    if (t_iPassDepth == 0)
        return false;
    HeldBackList().push_back(HeldBack{object, &cache});
    t_uHeldBack = HeldBackList().size();
    return true;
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
        if (held.object == object)
            return true;
    return false;
}
} // namespace KilnUI

/*
 * Creates the animation in memory from the cache its owner names and gives it back there.
 */
#include "KilnUI/Controls/Bar/BarAnim.h"

#include "KilnUI/Core/UIObjectCache.h"

#include <new>

namespace KilnUI
{
BarAnim* BarAnim::Create(CacheId cache, void* target, ProgressCallbackFn callback)
{
    void* memory = GetClassCache(cache).Take(sizeof(BarAnim));
    if (!memory)
        return nullptr;
    auto* anim = ::new (memory) BarAnim(cache);
    anim->SetFlags(POOLED);
    anim->ProgressCallbackTarget = target;
    anim->ProgressCallback = callback;
    anim->SetCycleType(CYCLE_ONCE);
    return anim;
}

BarAnim::BarAnim(CacheId cache) : m_eCache(cache)
{
}

void BarAnim::DestroyControl()
{
    // Owners use different caches, so the one given to Create is remembered; the memory must
    // return to that one.
    DestroyAndReturn(GetClassCache(m_eCache));
}
} // namespace KilnUI

/*
 * Builds the cache table from the same list as the CacheId enum, so an enum value is directly its
 * cache's index.
 */
#include "KilnUI/Core/ClassStatics.h"

#include "KilnUI/Core/MemBlocks.h"

namespace KilnUI
{
namespace
{
UIObjectCache* Caches()
{
    static UIObjectCache s_caches[] = {
#define UI_CACHE(id, name) UIObjectCache(name),
#include "KilnUI/Core/ClassStatics.def"
#undef UI_CACHE
    };
    static_assert(sizeof(s_caches) / sizeof(s_caches[0]) == kNumClassCaches);
    return s_caches;
}
} // namespace

UIObjectCache& GetClassCache(CacheId id)
{
    return Caches()[static_cast<uint32_t>(id)];
}

UIObjectCache* GetClassCacheAt(uint32_t index)
{
    return index < kNumClassCaches ? &Caches()[index] : nullptr;
}

void ResetClassCachesForTests()
{
    // Frees the memory first; each cache is then reset so that it no longer counts on it.
    ReleaseMemBlocks();
    for (uint32_t i = 0; i < kNumClassCaches; ++i)
        Caches()[i].ResetForTests();
    NumCarvedObjects() = 0;
}

} // namespace KilnUI

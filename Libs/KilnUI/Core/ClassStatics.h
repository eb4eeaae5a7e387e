#pragma once
// The object caches of every pooled UI class, one table; they exist, empty, from the first
// use on (function-local statics: nothing runs before main).
#include <cstdint>

#include "KilnUI/Core/UIObjectCache.h"

namespace KilnUI
{

enum class CacheId : uint32_t
{
#define UI_CACHE(id, name) id,
#include "KilnUI/Core/ClassStatics.def"
#undef UI_CACHE
    Count
};

constexpr uint32_t kNumClassCaches = static_cast<uint32_t>(CacheId::Count);

UIObjectCache& GetClassCache(CacheId id);
// By position in the table (0 .. kNumClassCaches - 1); null past the end.
UIObjectCache* GetClassCacheAt(uint32_t index);

// Frees the memory blocks and puts every cache back to its state at start. Tests only: no
// pooled object may be alive.
void ResetClassCachesForTests();

} // namespace KilnUI

/*
 * Expands the list in Placeholders.def into the member definitions of simple controls. Each gets
 * creation from its class cache, a constructor that sets its type code, and a destruction that
 * returns it to that cache.
 */
#include "KilnUI/Controls/PlaceholderControls.h"

#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/UIObjectCache.h"

#include <new>

namespace KilnUI
{
// Create and DestroyControl must name the same Cache, since the memory is taken from one and
// returned through the other; both get it from the single macro argument. Create returns null when
// the cache has no memory to give.
#define UI_PLACEHOLDER(Class, Cache, Code)                                                                    \
    Class* Class::Create()                                                                                   \
    {                                                                                                        \
        void* memory = GetClassCache(CacheId::Cache).Take(sizeof(Class));                                    \
        if (!memory)                                                                                         \
            return nullptr;                                                                                  \
        auto* control = ::new (memory) Class();                                                              \
        control->SetFlags(POOLED);                                                                           \
        return control;                                                                                      \
    }                                                                                                        \
    Class::Class() { m_eType = Code; }                                                                       \
    void Class::DestroyControl() { DestroyAndReturn(GetClassCache(CacheId::Cache)); }
// Adds keyboard handlers to the plain placeholder. They return false for every character and key
// and change no state. The list must be included while both macros are defined, and they are
// removed right after it.
#define UI_PLACEHOLDER_EDIT(Class, Cache, Code)                                                               \
    UI_PLACEHOLDER(Class, Cache, Code)                                                                       \
    bool Class::HandleCharacter(uint16_t) { return false; }                                                  \
    bool Class::HandleKeyDown(int32_t, bool) { return false; }                                               \
    bool Class::HandleKeyUp(int32_t) { return false; }
#include "KilnUI/Controls/Placeholders.def"
#undef UI_PLACEHOLDER_EDIT
#undef UI_PLACEHOLDER
} // namespace KilnUI

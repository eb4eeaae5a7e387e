#include "KilnUI/Controls/PlaceholderControls.h"

#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/UIObjectCache.h"

#include <new>

namespace KilnUI
{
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
#include "KilnUI/Controls/Placeholders.def"
#undef UI_PLACEHOLDER
} // namespace KilnUI

#include "KilnUI/Controls/Button/ButtonControl.h"

#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/UIObjectCache.h"

#include <new>

namespace KilnUI
{
ButtonControl* ButtonControl::Create()
{
    void* memory = GetClassCache(CacheId::ButtonControl).Take(sizeof(ButtonControl));
    if (!memory)
        return nullptr;
    auto* control = ::new (memory) ButtonControl();
    control->SetFlags(POOLED);
    return control;
}

ButtonControl::ButtonControl()
{
    m_eType = kTypeCode;
}

void ButtonControl::DestroyControl()
{
    DestroyAndReturn(GetClassCache(CacheId::ButtonControl));
}
} // namespace KilnUI

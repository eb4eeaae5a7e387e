#include "KilnUI/Controls/Button/RadioButtonControl.h"

#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/UIObjectCache.h"

#include <new>

namespace KilnUI
{
RadioButtonControl* RadioButtonControl::Create()
{
    void* memory = GetClassCache(CacheId::RadioButtonControl).Take(sizeof(RadioButtonControl));
    if (!memory)
        return nullptr;
    auto* control = ::new (memory) RadioButtonControl();
    control->SetFlags(POOLED);
    return control;
}

RadioButtonControl::RadioButtonControl()
{
    m_eType = kTypeCode;
}

void RadioButtonControl::DestroyControl()
{
    DestroyAndReturn(GetClassCache(CacheId::RadioButtonControl));
}
} // namespace KilnUI

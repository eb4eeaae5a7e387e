#include "KilnUI/Controls/Button/CheckBoxControl.h"

#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/UIObjectCache.h"

#include <new>

namespace KilnUI
{
CheckBoxControl* CheckBoxControl::Create()
{
    void* memory = GetClassCache(CacheId::CheckBoxControl).Take(sizeof(CheckBoxControl));
    if (!memory)
        return nullptr;
    auto* control = ::new (memory) CheckBoxControl();
    control->SetFlags(POOLED);
    return control;
}

CheckBoxControl::CheckBoxControl()
{
    m_eType = kTypeCode;
}

void CheckBoxControl::DestroyControl()
{
    DestroyAndReturn(GetClassCache(CacheId::CheckBoxControl));
}
} // namespace KilnUI

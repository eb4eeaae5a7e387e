#include "KilnUI/Controls/Button/TextButtonControl.h"

#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/UIObjectCache.h"

#include <new>

namespace KilnUI
{
TextButtonControl* TextButtonControl::Create()
{
    void* memory = GetClassCache(CacheId::TextButtonControl).Take(sizeof(TextButtonControl));
    if (!memory)
        return nullptr;
    auto* control = ::new (memory) TextButtonControl();
    control->SetFlags(POOLED);
    return control;
}

TextButtonControl::TextButtonControl()
{
    m_eType = kTypeCode;
}

void TextButtonControl::DestroyControl()
{
    DestroyAndReturn(GetClassCache(CacheId::TextButtonControl));
}
} // namespace KilnUI

// A loaded module that calls the framework's accessors on objects the program hands it, as
// the gameplay library does; the accessors it does not inline resolve against the program.
#include "KilnUI/Contexts/ContextBase.h"
#include "KilnUI/Core/ControlBase.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Render/UIQuad.h"

#include <cstdio>

extern "C" __attribute__((visibility("default"))) int plugin_describe(KilnUI::ControlBase* control,
                                                                      KilnUI::KilnUI_UIManager* manager,
                                                                      KilnUI::UIMaskInfo* mask, char* out,
                                                                      int size)
{
    control->SetTag(77);
    control->SetOffsetX(12.0f);
    mask->SetMaskOffsetVal(mask->dimensions.x, mask->dimensions.y);
    const char* id = control->GetID();
    const char* tip = control->GetToolTipString();
    return std::snprintf(out, static_cast<size_t>(size), "%u|%d|%d|%s|%s|%d|%d|%.1f|%.1f,%.1f|%d",
                         control->GetTag(), control->GetNumChildren(), control->IsHidden() ? 1 : 0, id,
                         tip ? tip : "(null)", KilnUI::ContextBase::Cast(control) != nullptr ? 1 : 0,
                         control->GetChildAt(control->GetNumChildren()) == nullptr ? 1 : 0,
                         control->GetOffsetX(), mask->uvOffset.x, mask->uvOffset.y,
                         manager->IsHideAll() ? 1 : 0);
}

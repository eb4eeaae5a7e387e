// A loaded module that calls the framework's accessors on objects the program hands it, as
// the gameplay library does; the accessors it does not inline resolve against the program.
#include "KilnUI/Contexts/ContextBase.h"
#include "KilnUI/Controls/Anim/AnimControl.h"
#include "KilnUI/Controls/Bar/BarControl.h"
#include "KilnUI/Controls/Bar/TextureBarControl.h"
#include "KilnUI/Controls/Button/ButtonControl.h"
#include "KilnUI/Controls/Containers/StackControl.h"
#include "KilnUI/Controls/Grid/GridButtonControl.h"
#include "KilnUI/Controls/Image/ImageControl.h"
#include "KilnUI/Controls/Movie/MovieControl.h"
#include "KilnUI/Controls/Render/RenderControl.h"
#include "KilnUI/Controls/TextControl/TextControl.h"
#include "KilnUI/Controls/WorldAnchor/WorldAnchorControl.h"
#include "KilnUI/Core/ControlBase.h"
#include "KilnUI/Manager/Colors.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Render/UIQuad.h"

#include <cstdio>

// Exported probes that take live framework objects, call accessors on them and print the results
// into the caller's buffer as one line of fields split by '|'. Where a probe sets values, it does
// so in statements before the final snprintf, because the getters sit among that call's arguments
// and the order in which arguments are evaluated is unspecified. Each probe returns snprintf's
// result, the length the full line needs, so a result of size or more means the text was cut. The
// module keeps nothing between calls.
extern "C" __attribute__((visibility("default"))) int plugin_describe(KilnUI::ControlBase* control,
                                                                      KilnUI::KilnUI_UIManager* manager,
                                                                      KilnUI::UIMaskInfo* mask, char* out, int size)
{
    control->SetTag(77);
    control->SetOffsetX(12.0f);
    // The mask's own dimensions go in as the offset, so the two uvOffset fields show what the
    // setter makes of numbers the caller chose.
    mask->SetMaskOffsetVal(mask->dimensions.x, mask->dimensions.y);
    const char* id = control->GetID();
    const char* tip = control->GetToolTipString();
    // GetChildAt is asked for the index equal to the child count, one past the last child, and its
    // field is 1 when that yields null: with three children, 0 to 2 exist and 3 is requested. A
    // null tooltip is replaced by text because passing a null pointer to %s is undefined.
    return std::snprintf(out, static_cast<size_t>(size), "%u|%d|%d|%s|%s|%d|%d|%.1f|%.1f,%.1f|%d", control->GetTag(),
                         control->GetNumChildren(), control->IsHidden() ? 1 : 0, id, tip ? tip : "(null)",
                         KilnUI::ContextBase::Cast(control) != nullptr ? 1 : 0,
                         control->GetChildAt(control->GetNumChildren()) == nullptr ? 1 : 0, control->GetOffsetX(),
                         mask->uvOffset.x, mask->uvOffset.y, manager->IsHideAll() ? 1 : 0);
}

// The control families: a label, a button, an image and an animation.
extern "C" __attribute__((visibility("default"))) int plugin_describe_widgets(KilnUI::ButtonControl* button,
                                                                              KilnUI::ImageControl* image,
                                                                              KilnUI::AnimControl* anim, char* out,
                                                                              int size)
{
    // The label is fetched here and again inside the report, whose fourth field is 1 only when
    // both calls give the same pointer. The button has to come with a label, because the report
    // calls methods on it.
    KilnUI::TextControl* label = button->GetTextControl();
    // Both pause calls come before IsInPause and IsStopped are read, so the last two fields
    // describe the animation after 0.5 has been added to a pause set up with 1.5.
    anim->SetPauseTime(1.5f);
    anim->IncrementPause(0.5f);
    return std::snprintf(out, static_cast<size_t>(size), "%d|%d|%d|%d|%d|%d|%d|%d",
                         KilnUI::TextControl::Cast(label) == label ? 1 : 0, label->HasText() ? 1 : 0,
                         label->IsTextObscured() ? 1 : 0, button->GetTextControl() == label ? 1 : 0,
                         image->HasTexture() ? 1 : 0, static_cast<int>(image->GetTextureHandle()),
                         anim->IsInPause() ? 1 : 0, anim->IsStopped() ? 1 : 0);
}

// The quad and the manager's colour tables.
extern "C" __attribute__((visibility("default"))) int
plugin_describe_render(KilnUI::UIQuad* quad, KilnUI::ColorTables* colors, char* out, int size)
{
    // Starting at zero gives the colour field a defined value even if a failed lookup writes
    // nothing.
    uint32_t color = 0;
    const bool found = colors->GetColorByName("Moss", 4, color);
    // ColorChannelSwap needs no table object, and its argument has four different bytes, so the
    // printed hex shows where each byte ended up.
    return std::snprintf(out, static_cast<size_t>(size), "%d|%d|%d|%d|%08X|%08X", quad->HasTexture() ? 1 : 0,
                         quad->HasMaskInfo() ? 1 : 0, quad->GetTexture() == nullptr ? 1 : 0, found ? 1 : 0, color,
                         KilnUI::ColorTables::ColorChannelSwap(0x11223344u));
}

// Bars, a movie, a grid button and the manager's icon index and frame notification.
extern "C" __attribute__((visibility("default"))) int
plugin_describe_parts(KilnUI::BarControl* bar, KilnUI::TextureBarControl* textureBar, KilnUI::MovieControl* movie,
                      KilnUI::GridButtonControl* gridButton, KilnUI::KilnUI_UIManager* manager, char* out, int size)
{
    // The colours and the texture offset set here have no field in the report; their effect can be
    // seen only on the objects, which the caller still holds.
    bar->SetFGColor(0x11223344u);
    bar->SetBGColor(0x55667788u);
    textureBar->SetShadowColor(0x99AABBCCu);
    textureBar->SetColor(0xDDEEFF00u);
    movie->SetTextureOffsetVal(2.0f, 3.0f);
    movie->SetColor(0x01020304u);
    KilnUI::TextControl* label = gridButton->GetTextControl();
    // The 7 is printed right after the found flag, so a failed lookup that leaves its output alone
    // reads as 0|7.
    uint32_t icon = 7;
    const bool found = manager->GetIconIndexByName("ICON_ANY", icon);
    manager->PublishFrameGlobalsUpdated();
    // Read after the frame notification has returned, so the mouse fields reflect the manager as
    // it stands once that call is done.
    const ZhqVector2 mouse = manager->GetMousePos();
    const ZhqVector2 last = manager->GetLastMousePos();
    const ZhqVector2 delta = manager->GetMouseDelta();
    return std::snprintf(
        out, static_cast<size_t>(size), "%.1f|%d|%d|%s|%d|%u|%.1f,%.1f|%.1f,%.1f|%.1f,%.1f|%.3f,%.3f|%d,%d|%.2f|%08X",
        textureBar->GetPercent(), static_cast<int>(movie->GetTextureHandle()),
        gridButton->GetTextControl() == label ? 1 : 0, gridButton->GetText() ? gridButton->GetText() : "(null)",
        found ? 1 : 0, icon, mouse.x, mouse.y, last.x, last.y, delta.x, delta.y, manager->GetNormalizedMousePos().x,
        manager->GetNormalizedMouseDelta().y, manager->GetScreenSize().i, manager->GetScreenSize().j,
        manager->GetScreenPixelMultiplier(), manager->GetColor("Moss"));
}

// A stack (and a control that is none), a world anchor and a render window.
extern "C" __attribute__((visibility("default"))) int
plugin_describe_containers(KilnUI::ControlBase* stack, KilnUI::ControlBase* other, KilnUI::WorldAnchorControl* anchor,
                           KilnUI::RenderControl* render, char* out, int size)
{
    // The cast can give null, so GetMemSize is called only behind a check and its field falls back
    // to 0. Comparing the result with stack converts it to the base pointer, which confirms that
    // it is still the same object.
    KilnUI::StackControl* asStack = KilnUI::StackControl::Cast(stack);
    anchor->SetConstraintBox(KilnUI::AABB{0.0f, 0.0f, 100.0f, 50.0f});
    anchor->SetConstraintSize(KilnUI::AABB{1.0f, 1.0f, 1.0f, 1.0f});
    render->SetColor(0x80FF0000u);
    render->SetTextureHandle(9);
    // Naming the vectors lets x, y and z of one vector come from a single getter call, made after
    // both constraints are set.
    const ZhqVector3& position = anchor->GetWorldPosition();
    const ZhqVector3& offset = anchor->GetWorldPositionOffset();
    const ZhqVector3 working = anchor->GetWorkingWorldPosition();
    return std::snprintf(out, static_cast<size_t>(size), "%d|%d|%u|%.1f,%.1f,%.1f|%.1f,%.1f,%.1f|%.1f,%.1f,%.1f",
                         asStack == stack ? 1 : 0, KilnUI::StackControl::Cast(other) == nullptr ? 1 : 0,
                         asStack ? asStack->GetMemSize() : 0u, position.x, position.y, position.z, offset.x, offset.y,
                         offset.z, working.x, working.y, working.z);
}

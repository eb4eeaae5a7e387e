// Exported accessors of the UI manager.
#include "KilnUI/Exports/ExportedAccessors.h"
#include "KilnUI/Manager/UIManager.h"

namespace KilnUI::Exports
{
size_t GetManagerAccessors(const ExportedAccessor** out)
{
    using M = KilnUI_UIManager;
    static const ExportedAccessor s_table[] = {
        KILN_EXPORT(KilnUI_UIManager, AddInputPreProcessor, void(M::*)(M::InputDelegate)),
        KILN_EXPORT(KilnUI_UIManager, AddInputPostProcessor, void(M::*)(M::InputDelegate)),
        KILN_EXPORT(KilnUI_UIManager, ControlExists, bool(M::*)(const char*, ControlBase**)),
        KILN_EXPORT(KilnUI_UIManager, GetDragFocus, ControlBase * (M::*)() const),
        KILN_EXPORT(KilnUI_UIManager, GetKeyboardFocus, EditBoxControl * (M::*)() const),
        KILN_EXPORT(KilnUI_UIManager, SetMousePos, void(M::*)(float, float)),
        KILN_EXPORT(KilnUI_UIManager, IsExtendedFont, bool(M::*)() const),
        KILN_EXPORT(KilnUI_UIManager, IsModalStackEmpty, bool(M::*)() const),
        KILN_EXPORT(KilnUI_UIManager, IsPopupQueueEmpty, bool(M::*)() const),
        KILN_EXPORT(KilnUI_UIManager, IsHideAll, bool(M::*)() const),
        KILN_EXPORT(KilnUI_UIManager, IsHotLoad, bool(M::*)() const),
        KILN_EXPORT(KilnUI_UIManager, IsPopupQueueDisabled, bool(M::*)() const),
        KILN_EXPORT(KilnUI_UIManager, IsTouchEnabled, bool(M::*)() const),
        KILN_EXPORT(KilnUI_UIManager, GetMouseOverWorld, bool(M::*)() const),
        KILN_EXPORT(KilnUI_UIManager, DisablePopupQueue, void(M::*)(bool)),
        KILN_EXPORT(KilnUI_UIManager, SetClearPrimaryTarget, void(M::*)(bool)),
        KILN_EXPORT(KilnUI_UIManager, SetColorFormatRGBA, void(M::*)(bool)),
        KILN_EXPORT(KilnUI_UIManager, SetDrawControlBounds, void(M::*)(bool)),
        KILN_EXPORT(KilnUI_UIManager, SetHideWorldAnchors, void(M::*)(bool)),
        KILN_EXPORT(KilnUI_UIManager, SetMouseInputOn, void(M::*)(bool)),
        KILN_EXPORT(KilnUI_UIManager, SetOccasionallyLogMemory, void(M::*)(bool)),
    };
    *out = s_table;
    return sizeof s_table / sizeof s_table[0];
}
} // namespace KilnUI::Exports

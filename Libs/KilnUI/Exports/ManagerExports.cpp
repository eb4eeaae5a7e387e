// Exported accessors of the UI manager, its screen metrics and its colour tables.
#include "KilnUI/Exports/ExportedAccessors.h"
#include "KilnUI/Manager/Colors.h"
#include "KilnUI/Manager/ScreenMetrics.h"
#include "KilnUI/Manager/UIManager.h"

namespace KilnUI::Exports
{
// Stores the address of a static table in out, which must not be null, and returns the number of
// rows. Three classes share the table, and some member names occur in more than one of them, such
// as GetScreenSize and GetColor, so the class part of the text is needed to tell those rows apart.
// M and T therefore appear only inside the signatures, where M also reaches the nested
// InputDelegate and MouseState types.
size_t GetManagerAccessors(const ExportedAccessor** out)
{
    using M = KilnUI_UIManager;
    using T = ColorTables;
    // The signature separates overloads such as the two manager GetColor rows, one returning the
    // colour and one returning bool and writing through a reference. Commas inside the signature's
    // parentheses do not split the macro argument; a type with a comma outside parentheses would
    // need an alias. Rows with a direct reinterpret_cast are static members and carry no
    // signature, so overloading such a name would make its row ambiguous. ColorFromBytes shows
    // both forms: an ordinary member in the manager, a static one in ColorTables.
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
        KILN_EXPORT(KilnUI_UIManager, GetMouseState, const M::MouseState& (M::*)() const),
        KILN_EXPORT(KilnUI_UIManager, GetMousePos, ZhqVector2(M::*)() const),
        KILN_EXPORT(KilnUI_UIManager, GetLastMousePos, ZhqVector2(M::*)() const),
        KILN_EXPORT(KilnUI_UIManager, GetMouseDelta, ZhqVector2(M::*)() const),
        KILN_EXPORT(KilnUI_UIManager, GetNormalizedMousePos, ZhqVector2(M::*)() const),
        KILN_EXPORT(KilnUI_UIManager, GetNormalizedMouseDelta, ZhqVector2(M::*)() const),
        KILN_EXPORT(KilnUI_UIManager, GetScreenSize, TZhqInt2(M::*)() const),
        KILN_EXPORT(KilnUI_UIManager, GetScreenPixelMultiplier, float(M::*)() const),
        KILN_EXPORT(KilnUI_UIManager, GetPixelScale, float(M::*)() const),
        KILN_EXPORT(KilnUI_UIManager, GetWindowSize, TZhqInt2(M::*)() const),
        KILN_EXPORT(KilnUI_UIManager, PublishFrameGlobalsUpdated, void(M::*)()),
        KILN_EXPORT(KilnUI_UIManager, GetIconIndexByName, bool(M::*)(const char*, uint32_t&) const),
        KILN_EXPORT(KilnUI_UIManager, GetIconIndexByName, bool(M::*)(const char*, size_t, uint32_t&) const),
        KILN_EXPORT(KilnUI_UIManager, GetColor, uint32_t(M::*)(const char*)),
        KILN_EXPORT(KilnUI_UIManager, GetColor, bool(M::*)(const char*, uint32_t&)),
        KILN_EXPORT(KilnUI_UIManager, GetColorByName, bool(M::*)(const char*, uint32_t&)),
        KILN_EXPORT(KilnUI_UIManager, GetColorByName, bool(M::*)(const char*, size_t, uint32_t&)),
        KILN_EXPORT(KilnUI_UIManager, GetColorSetByName, bool(M::*)(const char*, ColorSet&)),
        KILN_EXPORT(KilnUI_UIManager, ColorFromBytes, void(M::*)(const char*, uint32_t&)),
        {"KilnUI_UIManager::ColorChannelSwap", reinterpret_cast<void*>(&KilnUI_UIManager::ColorChannelSwap)},
        KILN_EXPORT(ScreenMetrics, GetScreenPixelMultiplier, float(ScreenMetrics::*)() const),
        KILN_EXPORT(ScreenMetrics, GetWindowSize, TZhqInt2(ScreenMetrics::*)() const),
        KILN_EXPORT(ScreenMetrics, GetScreenSize, TZhqInt2(ScreenMetrics::*)() const),
        // The colour tables the manager's look-ups answer from.
        KILN_EXPORT(ColorTables, GetColor, bool(T::*)(const char*, size_t, uint32_t&) const),
        KILN_EXPORT(ColorTables, GetColor, bool(T::*)(const char*, uint32_t&) const),
        KILN_EXPORT(ColorTables, GetColorByHash, bool(T::*)(uint32_t, uint32_t&) const),
        KILN_EXPORT(ColorTables, GetColorByName, bool(T::*)(const char*, size_t, uint32_t&) const),
        KILN_EXPORT(ColorTables, GetColorSetByName, bool(T::*)(const char*, size_t, ColorSet&) const),
        KILN_EXPORT(ColorTables, GetColorSetByName, bool(T::*)(const char*, ColorSet&) const),
        {"ColorTables::ColorFromBytes", reinterpret_cast<void*>(&ColorTables::ColorFromBytes)},
        {"ColorTables::ColorChannelSwap", reinterpret_cast<void*>(&ColorTables::ColorChannelSwap)},
    };
    *out = s_table;
    return sizeof s_table / sizeof s_table[0];
}
} // namespace KilnUI::Exports

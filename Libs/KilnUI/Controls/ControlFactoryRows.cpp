// The control factory's table: the tag of each control class and how to make it, above the
// controls it names, so that the framework's core (Core/ControlFactory.h) looks tags up without
// including a control.
#include "KilnUI/Core/ControlFactory.h"

#include "KilnUI/Context.h"
#include "KilnUI/Contexts/DLLContext.h"
#include "KilnUI/Contexts/LuaContext.h"
#include "KilnUI/Controls/Anim/AlphaAnim.h"
#include "KilnUI/Controls/Anim/FlipAnim.h"
#include "KilnUI/Controls/Anim/ScrollAnim.h"
#include "KilnUI/Controls/Anim/SlideAnim.h"
#include "KilnUI/Controls/Button/ButtonControl.h"
#include "KilnUI/Controls/Button/CheckBoxControl.h"
#include "KilnUI/Controls/Button/RadioButtonControl.h"
#include "KilnUI/Controls/Button/TextButtonControl.h"
#include "KilnUI/Controls/Line/LineControl.h"
#include "KilnUI/Controls/Movie/MovieControl.h"
#include "KilnUI/Controls/EditBox/EditBoxControl.h"
#include "KilnUI/Controls/ListBox/ListBoxControl.h"
#include "KilnUI/Controls/ListBox/MultiSelectListBoxControl.h"
#include "KilnUI/Controls/Bar/BarControl.h"
#include "KilnUI/Controls/Bar/TextureBarControl.h"
#include "KilnUI/Controls/ColorBox/ColorBoxButtonControl.h"
#include "KilnUI/Controls/ColorBox/ColorBoxControl.h"
#include "KilnUI/Controls/Containers/ScrollPanelControl.h"
#include "KilnUI/Controls/Containers/StackControl.h"
#include "KilnUI/Controls/Drag/DragControl.h"
#include "KilnUI/Controls/Graph/GraphControl.h"
#include "KilnUI/Controls/Grid/GridButtonControl.h"
#include "KilnUI/Controls/Grid/GridControl.h"
#include "KilnUI/Controls/Image/ImageControl.h"
#include "KilnUI/Controls/Meter/MeterControl.h"
#include "KilnUI/Controls/Render/RenderControl.h"
#include "KilnUI/Controls/Slider/SliderControl.h"
#include "KilnUI/Controls/Tab/TabControl.h"
#include "KilnUI/Controls/WorldAnchor/WorldAnchorControl.h"
#include "KilnUI/Controls/PlatformControl.h"
#include "KilnUI/Controls/PullDown/SimplePullDownControl.h"
#include "KilnUI/Controls/TutorialControl.h"
#include "KilnUI/Core/ControlBase.h"
#include "KilnUI/Core/UILog.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Managers/ToolTipManager.h"
#include "Platform/Utf.h"
#include "XMLSerialization/Element.h"

#include <cstring>
#include <string>

namespace KilnUI
{
namespace
{
// Gives every listed class's static Create one common function type, so that a pointer to it fits
// in the table. A class added to the table therefore needs a static Create whose result converts
// to ControlBase*.
template <typename C> ControlBase* Make()
{
    return C::Create();
}

// Tags and classes need not pair up one to one: "Box" and "ColorBox" both make a ColorBoxControl.
// A row with a null create means the tag is known but makes no control, so create must be tested
// before it is called.
constexpr ControlFactoryRow kRows[] = {
    {"ScrollAnim", &Make<ScrollAnim>},
    {"FlipAnim", &Make<FlipAnim>},
    {"SlideAnim", &Make<SlideAnim>},
    {"AlphaAnim", &Make<AlphaAnim>},
    {"Button", &Make<ButtonControl>},
    {"TextButton", &Make<TextButtonControl>},
    {"Image", &Make<ImageControl>},
    {"Label", &Make<TextControl>},
    {"Stack", &Make<StackControl>},
    {"Context", &Make<ContextBase>},
    {"DLLContext", &Make<DLLContext>},
    {"LuaContext", &Make<LuaContext>},
    {"CheckBox", &Make<CheckBoxControl>},
    {"GridButton", &Make<GridButtonControl>},
    {"Grid", &Make<GridControl>},
    {"ScrollPanel", &Make<ScrollPanelControl>},
    {"Meter", &Make<MeterControl>},
    {"Bar", &Make<BarControl>},
    {"TextureBar", &Make<TextureBarControl>},
    {"Box", &Make<ColorBoxControl>},
    {"ColorBox", &Make<ColorBoxControl>},
    {"Drag", &Make<DragControl>},
    {"BoxButton", &Make<ColorBoxButtonControl>},
    {"WorldAnchor", &Make<WorldAnchorControl>},
    {"RadioButton", &Make<RadioButtonControl>},
    {"Container", &Make<ControlBase>},
    {"Slider", &Make<SliderControl>},
    {"EditBox", &Make<EditBoxControl>},
    {"PullDown", &Make<PullDownControl>},
    {"SimplePullDown", &Make<SimplePullDownControl>},
    {"TabControl", &Make<TabControl>},
    {"Line", &Make<LineControl>},
    {"ToolTipType", nullptr}, // read by the tooltip manager, never a control
    {"Tutorial", &Make<TutorialControl>},
    {"Movie", &Make<MovieControl>},
    {"Render", &Make<RenderControl>},
    {"Platform", &Make<PlatformControl>},
    {"ListBox", &Make<ListBoxControl>},
    {"MultiSelectListBox", &Make<MultiSelectListBoxControl>},
    {"Graph", &Make<GraphControl>},
};
// Pins the number of rows, so adding or dropping one fails to compile until this number is changed
// with it.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == 40);
} // namespace

const ControlFactoryRow* GetControlFactoryRows(uint32_t& count)
{
    // The count is in rows, not bytes. The array has static storage, so the caller may keep the
    // pointer and must not free it.
    count = sizeof(kRows) / sizeof(kRows[0]);
    return kRows;
}

// Makes one control from one element and lets it read its own attributes. Null does not always
// mean failure: it comes back for an element without a name, a tooltip type, a data tag, an
// unknown tag, a Create that gave nothing and a pull-down that was refused.
ControlBase* BuildControlFromElement(const XML::Element& element, ContextBase* context)
{
    const char* name = nullptr;
    uint32_t length = 0;
    if (!element.GetNameString(name, length))
        return nullptr;
    const ControlFactoryRow* row = FindControlFactoryRow(name, length);
    // The length-bound name has already been matched to a row, so the comparison uses the row's
    // own tag, a terminated literal that strcmp can read.
    if (row && !row->create && std::strcmp(row->tag, "ToolTipType") == 0)
    {
        // A tooltip type joins the tooltip manager's store; it adds nothing to this tree.
        KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
        // With no UI manager or no tooltip manager the element is skipped without a message.
        if (ToolTipManager* tips = manager ? manager->GetToolTipManager() : nullptr)
            tips->BuildToolTipType(element, context);
        return nullptr;
    }
    // Covers both a tag without a row and a row without a create function. Only the first can be
    // logged, since a row proves the tag is known.
    if (!row || !row->create)
    {
        // Data tags build nothing by design; any other name is a modder's typo or a control
        // this client does not have.
        if (!row && !IsDataTag(name, length))
        {
            // A missing context, a null name and an empty name all end as "(no file)", so the log
            // line below has text to print in each case.
            const char16_t* file = context ? context->GetBaseFileName() : nullptr;
            const std::string fileName = file && *file ? Platform::Utf16ToUtf8(file) : std::string("(no file)");
            // The name is printed with its length as the precision, because it arrives as a
            // pointer and a length; the precision argument has to be an int.
            LogUI("Unknown control <%.*s> in %s; nothing is built for it\r\n", static_cast<int>(length), name,
                  fileName.c_str());
        }
        return nullptr;
    }
    ControlBase* control = row->create();
    if (!control)
        return nullptr;
    // Style comes before the element's own attributes, which are read afterwards. Only the plain
    // control type gets it here; DragControl, for one, calls BuildFromStyle at the top of its own
    // BuildFromXML.
    if (control->GetType() == ControlBase::TYPE_CONTROL)
        control->BuildFromStyle(element, context);
    control->BuildFromXML(element, context);
    // This check has to follow BuildFromXML, since before it the control has read nothing from its
    // element.
    if (PullDownControl::RefuseIncomplete(control))
    {
        // DestroyControl rather than delete: a pooled class such as DragControl overrides it to
        // hand its memory back to the cache it came from.
        control->DestroyControl();
        return nullptr;
    }
    return control;
}
} // namespace KilnUI

// Building a control from its layout element and from named styles.
#include "KilnUI/Core/ChildList.h"
#include "KilnUI/Core/ControlBase.h"
#include "KilnUI/Core/ControlFactory.h"
#include "KilnUI/Core/HashName.h"
#include "KilnUI/Core/StyleChain.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Manager/Colors.h"
#include "KilnUI/Manager/ScreenMetrics.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Managers/TutorialManager.h"
#include "XMLSerialization/Attribute.h"
#include "XMLSerialization/Element.h"

#include <cctype>
#include <cmath>
#include <cstring>

namespace KilnUI
{
namespace
{
// Bits of m_uMouseFlags. ControlLayout.cpp holds its own copies of 0x1, 0x2, 0x4 and 0x40, so a
// changed value has to be changed there too.
constexpr uint32_t kMouseShowOnMouseOut = 0x1;
constexpr uint32_t kMouseShowOnMouseOver = 0x2;
constexpr uint32_t kMouseHideOnMouseOver = 0x4;
constexpr uint32_t kMouseConsumeButton = 0x8;
constexpr uint32_t kMouseConsumeOver = 0x10;
constexpr uint32_t kMouseConsumeWheel = 0x20;
constexpr uint32_t kMouseNeedsMouseOver = 0x40;
constexpr uint32_t kMouseModalPasses = 0x200;

// `bit` may be a mask of several bits, which are then set or cleared together; ConsumeMouse passes
// three at once.
void SetBit(uint32_t& flags, uint32_t bit, bool on)
{
    flags = on ? (flags | bit) : (flags & ~bit);
}

char Upper(char c)
{
    // The cast matters: toupper is undefined for a negative char other than EOF, which a byte
    // above 0x7F can be.
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

bool HasNoCase(const UIToken& token, const char* needle)
{
    const size_t n = std::strlen(needle);
    // The bound keeps each compare inside the token, whose end is given by its length. A token
    // shorter than the needle makes no turn and gives false.
    for (size_t i = 0; i + n <= token.length; ++i)
        if (strncasecmp(token.text + i, needle, n) == 0)
            return true;
    return false;
}

ControlBase* BuildThroughManager(const XML::Element& element, ContextBase* context)
{
    // The manager goes first when there is one; without it the factory builds the control
    // directly, so layouts can be built before or without a manager.
    if (KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal())
        return manager->BuildControl(element, context);
    return BuildControlFromElement(element, context);
}
} // namespace

// The first token gives the horizontal anchor and the second the vertical one, by first letter in
// either case. "R" then "B" gives 0x2 | 0x10 = 0x12. Any other letter or a missing token gives no
// bit, which ControlLayout.cpp treats as left or top.
uint8_t ControlBase::LoadAnchorFlags(const char* text)
{
    UIToken tokens[2];
    const uint32_t n = SplitUITokens(text, tokens, 2);
    uint8_t flags = 0;
    if (n > 0)
        flags |= Upper(tokens[0].text[0]) == 'R' ? 0x2 : Upper(tokens[0].text[0]) == 'C' ? 0x1 : 0;
    if (n > 1)
        flags |= Upper(tokens[1].text[0]) == 'B' ? 0x10 : Upper(tokens[1].text[0]) == 'C' ? 0x8 : 0;
    return flags;
}

// Takes its tokens in the same order as LoadAnchorFlags: a first letter O puts the control outside
// its parent on that axis, 0x4 for x and 0x20 for y.
uint8_t ControlBase::LoadAnchorSideFlags(const char* text)
{
    UIToken tokens[2];
    const uint32_t n = SplitUITokens(text, tokens, 2);
    uint8_t flags = 0;
    if (n > 0 && Upper(tokens[0].text[0]) == 'O')
        flags |= 0x4;
    if (n > 1 && Upper(tokens[1].text[0]) == 'O')
        flags |= 0x20;
    return flags;
}

// A colour set of that name wins over a single colour, and white stands in when there is no
// manager, no name or no match. SetColor therefore runs in every case.
void ControlBase::SetColorSet(const char* name)
{
    uint32_t color = 0xFFFFFFFFu;
    if (KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal(); manager && name)
    {
        ColorSet set{};
        if (manager->GetColors().GetColorSetByName(name, set))
            color = set.primary;
        else if (!manager->GetColors().GetColorByHash(HashName(name), color))
            color = 0xFFFFFFFFu;
    }
    SetColor(color);
}

// Each style goes through BuildFromXML as if it were the control's own element, so it can bring
// children as well as attributes. A later style overrides an earlier one only in the attributes it
// names.
void ControlBase::BuildFromStyle(const XML::Element& element, ContextBase* context)
{
    ForEachNamedStyle(element, 255, [&](const XML::Element& style) { BuildFromXML(style, context); });
}

// An absent attribute leaves its field alone, which lets several styles and then the element be
// applied to one control in turn. All attributes share one text buffer, so each value must be used
// up before the next read.
void ControlBase::BuildFromXML(const XML::Element& element, ContextBase* context)
{
    m_pContext = context;
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    char value[kMaxAttributeLength];
    const ZhqVector2 screen = GetScreenMetrics().GetScreenSizeF();

    if (ReadAttribute(element, "Offset", value))
        m_uLayoutFlags |= ParseOffset(value, m_Offset);
    if (ReadAttribute(element, "Size", value))
    {
        // The full-screen and parent-relative modes of an earlier style are dropped first.
        // Otherwise a plain size given here would be overwritten by ProcessAnchoring, which still
        // saw the old mode.
        m_uLayoutFlags &= ~(0x40u | 0x80u | 0x100u | 0x200u);
        m_uLayoutFlags |= ParseSize(value, m_Size, m_ParentRelativeSize, screen);
    }
    if (ReadAttribute(element, "InnerPadding", value))
    {
        // The padding is the total of both sides, so half of it, cut to a whole number, becomes
        // the offset of the content: 15 gives 7. InnerOffset is read after this so that an
        // explicit value replaces the derived one.
        ParseVector2(value, m_InnerPadding);
        m_InnerOffset = ZhqVector2(std::trunc(m_InnerPadding.x * 0.5f), std::trunc(m_InnerPadding.y * 0.5f));
    }
    if (ReadAttribute(element, "InnerOffset", value))
        ParseVector2(value, m_InnerOffset);
    if (ReadAttribute(element, "MinSize", value))
        ParseVector2(value, m_MinSize);
    if (ReadAttribute(element, "Anchor", value))
    {
        // Clears the centre and far bits of both axes but keeps the outside bits 0x4 and 0x20,
        // which belong to AnchorSide.
        m_uLayoutFlags &= ~(0x1u | 0x2u | 0x8u | 0x10u);
        m_uLayoutFlags |= LoadAnchorFlags(value);
    }
    if (ReadAttribute(element, "AnchorSide", value))
        m_uLayoutFlags |= LoadAnchorSideFlags(value);
    if (ReadAttribute(element, "Color", value))
    {
        uint32_t color = 0;
        // The manager's tables are needed to look a colour up; without a manager the text itself
        // is converted.
        if (manager)
            manager->GetColors().GetColor(value, std::strlen(value), color);
        else
            ColorTables::ColorFromBytes(value, std::strlen(value), color);
        SetColor(color);
    }
    if (ReadAttribute(element, "ID", value))
        SetID(value);
    if (ReadAttribute(element, "Hidden", value))
        SetBit(m_uFlags, HIDDEN, ParseBool(value));
    if (ReadAttribute(element, "NeedsMouseOver", value))
        SetBit(m_uMouseFlags, kMouseNeedsMouseOver, ParseBool(value));
    if (ReadAttribute(element, "NoClip", value))
        SetBit(m_uFlags, NO_CLIP, ParseBool(value));
    if (ReadAttribute(element, "GlobalUpdate", value))
        SetBit(m_uFlags, GLOBAL_UPDATE, ParseBool(value));
    // The general switch comes before the three single ones so that they can refine it:
    // ConsumeMouse true with ConsumeMouseWheel false leaves 0x8 | 0x10 = 0x18. If both spellings
    // are present, the first one counts.
    if (ReadAttribute(element, "ConsumeMouse", value) || ReadAttribute(element, "ConsumeAllMouse", value))
        SetBit(m_uMouseFlags, kMouseConsumeButton | kMouseConsumeOver | kMouseConsumeWheel, ParseBool(value));
    if (ReadAttribute(element, "ConsumeMouseButton", value))
        SetBit(m_uMouseFlags, kMouseConsumeButton, ParseBool(value));
    if (ReadAttribute(element, "ConsumeMouseOver", value))
        SetBit(m_uMouseFlags, kMouseConsumeOver, ParseBool(value));
    if (ReadAttribute(element, "ConsumeMouseWheel", value))
        SetBit(m_uMouseFlags, kMouseConsumeWheel, ParseBool(value));
    // The sense is turned round: the bit means that input passes, so it is set for a value
    // starting with f, F or 0 and cleared for anything else.
    if (ReadAttribute(element, "ModalBlocksInput", value))
        SetBit(m_uMouseFlags, kMouseModalPasses, value[0] == 'f' || value[0] == 'F' || value[0] == '0');
    // Only a true value acts here; false does not enable a control that a style has disabled.
    if (ReadAttribute(element, "Disabled", value) && ParseBool(value))
        m_uFlags |= DISABLED;
    if (ReadAttribute(element, "AutoSize", value))
    {
        // The first letter decides: V sizes only the height and H only the width, each clearing
        // the other axis that a style may have set. An empty or unknown value changes nothing.
        switch (Upper(value[0]))
        {
        case 'T':
        case '1':
            m_uFlags |= AUTO_SIZE_X | AUTO_SIZE_Y;
            break;
        case 'F':
        case '0':
            m_uFlags &= ~(AUTO_SIZE_X | AUTO_SIZE_Y);
            break;
        case 'V':
            m_uFlags = (m_uFlags | AUTO_SIZE_Y) & ~AUTO_SIZE_X;
            break;
        case 'H':
            m_uFlags = (m_uFlags | AUTO_SIZE_X) & ~AUTO_SIZE_Y;
            break;
        default:
            break;
        }
    }
    // The spellings are tried in this order and the first one present is used.
    if (ReadAttribute(element, "AutoSizePadding", value) || ReadAttribute(element, "SizePadding", value) ||
        ReadAttribute(element, "Padding", value))
        ParseVector2(value, m_Padding);
    if (ReadAttribute(element, "Alpha", value))
        m_fAlpha = TokenToFloat(UIToken{value, static_cast<uint32_t>(std::strlen(value))});
    if (ReadAttribute(element, "ToolTip", value))
    {
        // An empty value removes the text but leaves TOOLTIP_ENABLED as it was, so a type or
        // callback can still serve the tooltip.
        if (!value[0])
            SetToolTipString("");
        else
        {
            // The named object keeps the localized text alive until SetToolTipString has read it.
            const LocalizedString text = manager ? manager->Localize(value) : LocalizeCopy(value);
            SetToolTipString(text.GetText());
            m_uFlags |= TOOLTIP_ENABLED;
        }
    }
    if (ReadAttribute(element, "ToolTipType", value))
    {
        // A type alone is enough to enable the tooltip; ActivateToolTip prefers it to the text.
        m_uToolTipType = HashName(value);
        m_uFlags |= TOOLTIP_ENABLED;
    }
    // As an attribute this concerns the control itself, which starts skipped because the pointer
    // is not over it yet. The child element of the same name, read further down, holds a group of
    // controls.
    if (ReadAttribute(element, "ShowOnMouseOver", value) && ParseBool(value))
    {
        m_uFlags |= SKIPPED;
        m_uMouseFlags |= kMouseShowOnMouseOver;
    }
    if (ReadAttribute(element, "HideOnMouseOver", value) && ParseBool(value))
        m_uMouseFlags |= kMouseHideOnMouseOver;
    if (ReadAttribute(element, "ShowOnMouseOut", value) && ParseBool(value))
        m_uMouseFlags |= kMouseShowOnMouseOut;
    if (ReadAttribute(element, "TutorialActive", value) && ParseBool(value) && manager)
        manager->GetTutorialManager().AddControlToAlwaysReceiveInput(this);
    if (ReadAttribute(element, "d", value) || ReadAttribute(element, "debug", value))
    {
        // The attribute replaces all earlier debug flags instead of adding to them.
        m_uDebugFlags = 0;
        const int32_t v = ParseInt(value);
        // The empty default gives the searches below a valid pointer and a length of zero if the
        // text holds no token.
        UIToken first{"", 0};
        SplitUITokens(value, &first, 1);
        if (std::memchr(first.text, '#', first.length))
            m_uTag = static_cast<uint32_t>(ParseInt(value + 1));
        // A number counts only when one of its low three bits is set, and then all its bits are
        // taken.
        if (v & 0x7)
            m_uDebugFlags |= static_cast<uint32_t>(v);
        if (std::memchr(first.text, '*', first.length))
            m_uDebugFlags |= 0x7;
        // 0x90 is 0x10 and 0x80, the two bits by which Initialize hands debug flags down to the
        // children. "*+" therefore gives 0x97 here and in the whole subtree.
        if (std::memchr(first.text, '+', first.length))
            m_uDebugFlags |= 0x90;
        if (HasNoCase(first, "id"))
            m_uDebugFlags |= 0x40;
    }

    // The groups are built first, so their members come before the ordinary children in the list.
    // Input walks the list from the end and thus reaches the ordinary children first.
    BuildMouseOverGroup(element, "ShowOnMouseOver", context);
    BuildMouseOverGroup(element, "HideOnMouseOver", context);
    // The flag stops only the ordinary children; the mouse-over groups above are built regardless.
    if (!(m_uFlags & NO_CHILD_BUILD))
        BuildChildren(element, context);
    m_uFlags |= OWNED_BY_PARENT; // built from XML
}

// The group element gives no control of its own: its children become direct children of this
// control. An element without such a group changes nothing.
void ControlBase::BuildMouseOverGroup(const XML::Element& element, const char* name, ContextBase* context)
{
    XML::Element group;
    if (!element.FindChild(group, name))
        return;
    XML::Element child;
    for (bool more = group.GetFirstChild(child); more;)
    {
        if (ControlBase* control = BuildThroughManager(child, context))
        {
            control->m_uMouseFlags |= kMouseShowOnMouseOver;
            control->m_uFlags |= SKIPPED;
            AddChild(control);
            // GrantedMouseOver and LostMouseOver of this control switch the members, so it must
            // ask for the mouse-over even if its own attributes do not.
            m_uMouseFlags |= kMouseNeedsMouseOver;
        }
        // The next sibling is read into a second object because `child` is still being read by the
        // call.
        XML::Element next;
        more = child.GetNextSibling(next);
        child = next;
    }
}

void ControlBase::BuildChildren(const XML::Element& element, ContextBase* context)
{
    XML::Element child;
    if (!element.GetFirstChild(child))
        return;
    // Only a hint for the room needed: elements that give no control are counted too, so fewer
    // controls may be added.
    const uint32_t count = element.CountChildren(1);
    // A style may already have added children; the list is kept and the new ones follow them.
    if (!m_pChildren)
        m_pChildren = ChildList::Take();
    if (m_pChildren && count > 0)
        m_pChildren->Grow(count);
    for (bool more = true; more;)
    {
        const char* name = nullptr;
        uint32_t length = 0;
        // The length is tested first, so the compare cannot read past a shorter name.
        if (child.GetNameString(name, length) && length == 12 && std::memcmp(name, "InstanceTest", 12) == 0)
        {
            // Test instances need a context that builds them: none yet.
        }
        else if (ControlBase* control = BuildThroughManager(child, context))
            AddChild(control);
        XML::Element next;
        more = child.GetNextSibling(next);
        child = next;
    }
}
} // namespace KilnUI

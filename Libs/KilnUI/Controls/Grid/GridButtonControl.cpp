/*
 * Implements a button drawn as a grid background with an optional text label on top. XML building
 * reads a style first and then the element, creating the label only when a text attribute asks for
 * one; Initialize then settles the size, lays out the grid and places the label. The grid and
 * label are compound parts that the button updates itself, so every path that changes m_Size
 * passes the new size to the grid and positions the label again. Visual state changes pick the
 * grid's state and, if a selected colour was given, the label's colour.
 */
#include "KilnUI/Controls/Grid/GridButtonControl.h"

#include "KilnUI/Controls/TextControl/TextControl.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Manager/Colors.h"
#include "KilnUI/Manager/UIManager.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "Types/List.h"
#include "XMLSerialization/Element.h"

#include <cstring>
#include <new>

namespace KilnUI
{
namespace
{
// Layout bits tested in Initialize; either one is enough to size the button from its parent.
constexpr uint32_t kParentSized = 0x100 | 0x200;

// An attribute whose text reaches the length limit is treated as absent. The buffer may have been
// written even then, so use value only after a true result.
bool ReadButtonAttribute(const XML::Element& element, const char* name, char (&value)[kMaxAttributeLength])
{
    return ReadAttribute(element, name, value) && std::strlen(value) < GridButtonControl::kMaxGridButtonAttribute;
}

bool ReadColor(const char* text, uint32_t& color)
{
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    if (manager)
        return manager->GetColors().GetColor(text, std::strlen(text), color);
    // Without a manager there is no colour table to ask, so the text is converted directly and
    // reported as read whatever it holds.
    ColorTables::ColorFromBytes(text, std::strlen(text), color);
    return true;
}
} // namespace

GridButtonControl* GridButtonControl::Create()
{
    // Storage comes from the class cache and the object is constructed in place, so it must be
    // released through DestroyControl, which uses the same cache, and not with delete.
    void* memory = GetClassCache(CacheId::GridButtonControl).Take(sizeof(GridButtonControl));
    if (!memory)
        return nullptr;
    auto* control = ::new (memory) GridButtonControl();
    control->SetFlags(POOLED);
    return control;
}

GridButtonControl::GridButtonControl()
{
    m_eType = kTypeCode;
    m_Size = ZhqVector2(256.0f, 38.0f);
    LuaSystem::LiveObjects::Register(this, "GridButtonControl");
}

GridButtonControl::~GridButtonControl()
{
    if (m_pText)
    {
        TextControl* text = m_pText;
        // The member is cleared before the label goes, so nothing that looks at the button
        // meanwhile can find a half-destroyed label.
        m_pText = nullptr;
        text->DestroyControl();
    }
}

void GridButtonControl::DestroyControl()
{
    DestroyAndReturn(GetClassCache(CacheId::GridButtonControl));
}

void GridButtonControl::PushSelf(lua_State* state)
{
    TypeExposures::PushInstance<GridButtonControl>(state, this);
}

uint32_t GridButtonControl::GetMemSize()
{
    return GetChildMemSize() + static_cast<uint32_t>(sizeof(GridButtonControl));
}

void GridButtonControl::BuildFromXML(const XML::Element& element, ContextBase* context)
{
    BuildCoreFromXML(element, context);
    BuildButtonFromXML(element, context);
}

void GridButtonControl::BuildCoreFromXML(const XML::Element& element, ContextBase* context)
{
    // The style runs this same reader for the style element: the depth tells the label so.
    ++m_iStyleDepth;
    BuildFromStyle(element, context);
    --m_iStyleDepth;
    char value[kMaxAttributeLength];
    // The flag survives from the style pass, so an element whose style already asked for text
    // skips this search.
    if (!(m_uGridButtonFlags & HAS_TEXT))
    {
        const char* const textAttributes[] = {"String", "TextOffset", "TextAnchor", "TextColor", "Color0",
                                              "Color1", "Font",       "FontSize",   "FontStyle"};
        for (const char* name : textAttributes)
            if (ReadButtonAttribute(element, name, value))
            {
                m_uGridButtonFlags |= HAS_TEXT;
                if (!m_pText)
                    m_pText = TextControl::Create();
                break;
            }
    }
    if (m_pText && (m_uGridButtonFlags & HAS_TEXT))
    {
        m_pText->SetContext(context);
        // True only while a style element is being read. For a plain element the depth goes 0, 1,
        // and the nested call raises it to 2 and back to 1 before arriving here; the outer call
        // arrives with 0.
        if (m_iStyleDepth > 0)
            m_pText->BuildFromStyle(element, context);
        m_pText->BuildCoreFromXML(element, context);
        if (ReadButtonAttribute(element, "TextOffset", value))
            ParseVector2(value, m_TextOffset);
        if (ReadButtonAttribute(element, "TextAnchor", value))
        {
            m_uGridButtonFlags |= TEXT_ANCHOR_GIVEN;
            // Anchor bits are added to those already set, so bits from the style stay in force
            // beside the element's own.
            m_uTextAnchor |= LoadAnchorFlags(value);
        }
        uint32_t color = 0;
        if (ReadButtonAttribute(element, "TextColor", value) && ReadColor(value, color))
        {
            m_pText->SetColor(color, 0);
            // Remembered as well as applied, because SetVisState needs it to restore the label
            // when the button is no longer selected.
            m_uNormalTextColor = color;
        }
        if (ReadButtonAttribute(element, "SelectedTextColor", value) && ReadColor(value, color))
        {
            m_uSelectedTextColor = color;
            // A separate flag records that a colour was given, so any value, 0 included, can be a
            // selected colour.
            m_uGridButtonFlags |= SELECTED_COLOR_GIVEN;
        }
        if (ReadButtonAttribute(element, "SizeToText", value))
        {
            // Only the padding is stored here; Initialize applies it once the label can be
            // measured.
            ParseVector2(value, m_SizeToTextPadding);
            m_uGridButtonFlags |= SIZE_TO_TEXT;
        }
    }
    XML::Element gridData;
    // A GridData child wins over grid attributes on the element itself, and is read even if the
    // style already supplied grid settings.
    if (element.FindChild(gridData, "GridData"))
    {
        m_Grid.BuildFromStyle(gridData, context);
        m_Grid.BuildCoreFromXML(gridData, context);
        m_Grid.SetOwner(this);
        m_bGridDataRead = true;
        return;
    }
    // Grid settings found in an earlier pass, normally the style, keep the element's own grid
    // attributes from being read.
    if (m_bGridDataRead || m_bGridAttributesRead)
        return;
    const char* const gridAttributes[] = {"ULSize", "SliceStart", "SliceCorner", "SliceSize", "SliceTextureSize"};
    // One match is enough: the grid then reads the whole element, so the remaining names need no
    // check.
    for (const char* name : gridAttributes)
        if (ReadButtonAttribute(element, name, value))
        {
            m_Grid.BuildFromStyle(element, context);
            m_Grid.BuildCoreFromXML(element, context);
            m_Grid.SetOwner(this);
            m_bGridAttributesRead = true;
            return;
        }
}

bool GridButtonControl::CreateText()
{
    // An existing label is left as it is; only a new one goes through AttachText.
    if (m_pText)
        return true;
    m_pText = TextControl::Create();
    if (!m_pText)
        return false;
    AttachText();
    return true;
}

void GridButtonControl::AttachText()
{
    m_pText->SetContext(m_pContext);
    // Centring is the default only when XML gave no anchor.
    if (!(m_uGridButtonFlags & TEXT_ANCHOR_GIVEN))
        m_uTextAnchor |= kTextCentreX | kTextCentreY;
    m_pText->Initialize();
    PlaceText();
}

// The label is no child of the button: it is placed in the button by its anchor and offset.
void GridButtonControl::PlaceText()
{
    if (!m_pText)
        return;
    // Depends on both the button's and the label's current size, so it has to run again after
    // either changes.
    const ZhqVector2 at = PlaceLabel(m_Size, m_pText->GetSize(), m_TextOffset, m_uTextAnchor);
    m_pText->SetOffsetVal(at.x, at.y);
}

void GridButtonControl::Initialize()
{
    // Parent sizing comes first, because the grid is given m_Size right after it.
    if (m_pParent && (m_uLayoutFlags & kParentSized))
        ApplyParentSizing(GetSizeOfNextParentWhoDoesNotAutosize(m_pParent));
    m_Grid.SetGridSize(m_Size);
    m_Grid.SetOwner(this);
    m_Grid.Initialize();
    if (m_pText)
    {
        AttachText();
        if (m_uGridButtonFlags & SIZE_TO_TEXT)
        {
            // With padding 20 by 10 and a label of 80 by 16 the button becomes 100 by 26.
            const ZhqVector2 size = m_SizeToTextPadding + m_pText->GetSize();
            SetSizeVal(size.x, size.y);
            // SetSizeVal has just cleared this flag, so it is set again.
            m_uGridButtonFlags |= SIZE_TO_TEXT;
        }
    }
    ButtonControlBase::Initialize();
}

void GridButtonControl::SetText(const char* text)
{
    m_uGridButtonFlags |= HAS_TEXT;
    if (!CreateText())
        return;
    m_pText->SetText(text);
    PlaceText();
}

const char* GridButtonControl::GetText()
{
    return m_pText ? m_pText->GetTextChars() : nullptr;
}

TextControl* GridButtonControl::GetTextControl()
{
    if (!m_pText)
        SetText("");
    return m_pText;
}

void GridButtonControl::SetSizeToText(float x, float y)
{
    ZhqVector2 size(x, y);
    if (m_pText)
        size += m_pText->GetSize();
    SetSizeVal(size.x, size.y);
    // Must follow SetSizeVal, which clears the flag.
    m_uGridButtonFlags |= SIZE_TO_TEXT;
}

void GridButtonControl::SetTextureOffset(const ZhqVector2& offset)
{
    m_Grid.SetTextureOffset(offset);
    // Reapplies the current state so the grid sets it again with the new offset in place.
    SetVisState(m_iVisState);
}

void GridButtonControl::SetTextureOffsetVal(float x, float y)
{
    m_Grid.SetTextureOffsetVal(x, y);
    SetVisState(m_iVisState);
}

void GridButtonControl::SetVisState(int32_t state)
{
    ButtonControlBase::SetVisState(state);
    // Negative states address no texture row.
    m_Grid.SetState(state >= 0 ? static_cast<uint32_t>(state) : 0u);
    // Both flags are required: without a selected colour the label's colour is left alone here.
    if ((m_uGridButtonFlags & (HAS_TEXT | SELECTED_COLOR_GIVEN)) == (HAS_TEXT | SELECTED_COLOR_GIVEN) && m_pText)
    {
        const bool selected = state >= VIS_SELECTED_NORMAL && state <= VIS_SELECTED_DOWN;
        m_pText->SetColor(selected ? m_uSelectedTextColor : m_uNormalTextColor);
    }
}

void GridButtonControl::ApplyTextWidth(float width)
{
    if (!m_pText)
        return;
    // At most one limit is updated, with wrapping ahead of truncation and truncation ahead of
    // reduction. A label with none of these modes keeps its width settings and is just placed
    // again.
    const uint32_t flags = m_pText->GetTextFlags();
    if (flags & TextControl::WRAP)
        m_pText->SetWrapWidth(width);
    else if (flags & TextControl::TRUNCATE_WIDTH)
        m_pText->SetTruncateWidth(width);
    else if (flags & TextControl::REDUCE_WIDTH)
        m_pText->SetReduceWidth(width);
    PlaceText();
}

void GridButtonControl::ProcessAnchoring()
{
    ControlBase::ProcessAnchoring();
    m_Grid.SetGridSize(m_Size);
    m_Grid.ReprocessAnchoring();
    PlaceText();
}

void GridButtonControl::CalculateSize()
{
    ControlBase::CalculateSize();
    m_Grid.SetGridSize(m_Size);
    m_Grid.CalculateGridLayout();
    ApplyTextWidth(m_Size.x);
}

void GridButtonControl::SetSizeVal(float x, float y)
{
    // An explicit size ends size-to-text; callers that want to keep the mode set the flag again
    // afterwards.
    m_uGridButtonFlags &= ~SIZE_TO_TEXT;
    ControlBase::SetSizeVal(x, y);
    m_Grid.SetGridSize(m_Size);
    m_Grid.CalculateGridLayout();
    ApplyTextWidth(x);
}

void GridButtonControl::SetColor(uint32_t color)
{
    // Tints the grid alone; the label's colours are handled separately.
    m_Grid.SetColor(color);
}

void GridButtonControl::GetCompoundChildren(Types::List<const ControlBase*>& list) const
{
    // The list is emptied first, and the label follows the grid only if it exists. The pointers
    // remain the button's.
    list.Clear();
    list.PushBack(&m_Grid);
    if (m_pText)
        list.PushBack(m_pText);
}

bool GridButtonControl::IsCompoundChild(const ControlBase* child) const
{
    // The null test matters: without a label m_pText is null, and a null child would otherwise
    // match it.
    return child && (child == &m_Grid || child == m_pText);
}

void GridButtonControl::Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                               const float& scaleX, const float& scaleY)
{
    const ZhqVector2 origin = position + m_AnchoredOffset;
    const float faded = alpha * m_fAlpha;
    m_Grid.Render(stream, origin, faded, scaleX, scaleY);
    // Drawn between grid and label, so the label ends up on top. This call gets the position and
    // alpha as passed in, while the two parts get them with the button's offset and alpha applied:
    // 0.5 passed in and 0.5 of its own give 0.25.
    ControlBase::Render(stream, position, alpha, scaleX, scaleY);
    if ((m_uGridButtonFlags & HAS_TEXT) && m_pText)
        m_pText->Render(stream, origin, faded, scaleX, scaleY);
}

void GridButtonControl::ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                                   const float& scaleX, const float& scaleY, const AABB& clip)
{
    const ZhqVector2 origin = position + m_AnchoredOffset;
    const float faded = alpha * m_fAlpha;
    // Same order and values as Render, with the clip box handed unchanged to each part.
    m_Grid.ClipRender(stream, origin, faded, scaleX, scaleY, clip);
    ControlBase::ClipRender(stream, position, alpha, scaleX, scaleY, clip);
    if ((m_uGridButtonFlags & HAS_TEXT) && m_pText)
        m_pText->ClipRender(stream, origin, faded, scaleX, scaleY, clip);
}
} // namespace KilnUI

/*
 * Draws a button as one of four embedded labels and swaps the label with the visual state.
 * Building fills all four from the same element, then lays the state styles, colour sets and
 * string over them; Initialize applies the colours and picks the normal label. From then on the
 * shown label decides the button's size, so a state or text change refits and anchors the button
 * again. An embedding control, if set, is told about text changes.
 */
#include "KilnUI/Controls/Button/TextButtonControl.h"

#include "KilnUI/Contexts/ContextBase.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/UIObjectCache.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Manager/StyleDocs.h"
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
constexpr ColorSet kDefaultTextColors{0xFFFFFFFFu, 0x000000FFu, 0u};
// Values of 128 bytes or more are ignored for the text button's own attributes.
constexpr size_t kMaxTextButtonValue = 128;

bool ReadShort(const XML::Element& element, const char* name, char (&value)[kMaxAttributeLength])
{
    return ReadAttribute(element, name, value) && std::strlen(value) < kMaxTextButtonValue;
}
} // namespace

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
    for (ColorSet& set : m_ColorSets)
        set = kDefaultTextColors;
    LuaSystem::LiveObjects::Register(this, "TextButtonControl");
}

void TextButtonControl::DestroyControl()
{
    DestroyAndReturn(GetClassCache(CacheId::TextButtonControl));
}

void TextButtonControl::PushSelf(lua_State* state)
{
    TypeExposures::PushInstance<TextButtonControl>(state, this);
}

void TextButtonControl::BuildFromXML(const XML::Element& element, ContextBase* context)
{
    // The style is read before the element's own attributes, so that what the element gives has
    // the last word.
    BuildFromStyle(element, context);
    BuildTextFromXML(element, context);
    BuildButtonFromXML(element, context);
}

void TextButtonControl::BuildTextFromXML(const XML::Element& element, ContextBase* context)
{
    for (TextControl& text : m_Texts)
    {
        text.SetContext(context);
        // All four labels start from the same attributes; a state style read below then changes
        // just its own label.
        text.BuildCoreFromXML(element, context);
    }
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    char value[kMaxAttributeLength];
    static constexpr const char* kStyles[] = {"MouseOverStyle", "ButtonDownStyle", "DisabledStyle"};
    for (int32_t i = 0; i < 3; ++i)
    {
        XML::Element style;
        // Index 0 is the normal label and has no state style, hence the shift: "MouseOverStyle" (i
        // = 0) builds m_Texts[1]. Without a manager the styles are skipped.
        if (manager && ReadShort(element, kStyles[i], value) && manager->GetStyles().GetStyleElement(style, value))
            m_Texts[i + 1].BuildFromXML(style, context);
    }
    static constexpr const char* kColors[] = {"NormalColor", "MouseOverColor", "ButtonDownColor", "DisabledColor"};
    // Without a context the normal set keeps its present value, which is the constructor's default
    // on a first build.
    if (context)
        m_ColorSets[TEXT_NORMAL] = context->GetDefaultColorSet();
    if (ReadShort(element, kColors[0], value))
    {
        // The bit records that the attribute was present, even if there is no manager to look the
        // name up. Bits run 1, 2, 4, 8 for normal, over, down and disabled.
        m_uColorFlags |= kColorGiven << TEXT_NORMAL;
        if (manager)
            manager->GetColors().GetColorSetByName(value, m_ColorSets[TEXT_NORMAL]);
    }
    for (int32_t i = 1; i < kNumTexts; ++i)
    {
        // A copy: a later change of the normal set does not reach the others.
        m_ColorSets[i] = m_ColorSets[TEXT_NORMAL];
        if (ReadShort(element, kColors[i], value))
        {
            m_uColorFlags |= kColorGiven << i;
            if (manager)
                manager->GetColors().GetColorSetByName(value, m_ColorSets[i]);
        }
    }
    // Read after the styles, so the string replaces text they set. An empty value clears all four
    // labels, while a missing or too long one leaves them alone.
    if (ReadShort(element, "String", value))
    {
        if (!value[0])
            for (TextControl& text : m_Texts)
                text.SetText("");
        else
        {
            LocalizedString localized = manager ? manager->Localize(value) : LocalizeCopy(value);
            for (TextControl& text : m_Texts)
                text.SetText(localized.GetText());
        }
    }
}

void TextButtonControl::Initialize()
{
    for (TextControl& text : m_Texts)
    {
        text.SetContext(m_pContext);
        text.Initialize();
    }
    // A colour attribute on the button wins over colours the label got for itself; a label with
    // neither takes the stored set. With "NormalColor" alone the flags are 1, so a down label
    // marked COLORS_GIVEN keeps its colours, and an unmarked one gets the copy of the normal set.
    for (int32_t i = 0; i < kNumTexts; ++i)
        if ((m_uColorFlags & (kColorGiven << i)) || !(m_Texts[i].GetTextFlags() & TextControl::COLORS_GIVEN))
            m_Texts[i].SetColorSet(m_ColorSets[i]);
    // The labels must be initialized by now, as their size becomes the button's before the base
    // class initializes.
    m_pShown = &m_Texts[TEXT_NORMAL];
    m_Size = m_pShown->GetSize();
    ButtonControlBase::Initialize();
}

void TextButtonControl::FitShownText()
{
    // No label is chosen before Initialize or the first SetVisState, so there is no size to take
    // yet.
    if (!m_pShown)
        return;
    m_Size = m_pShown->GetSize();
    ReprocessAnchoring();
}

void TextButtonControl::SetVisState(int32_t state)
{
    ButtonControlBase::SetVisState(state);
    // Any state other than 1, 2 or 3 falls back to the normal label, so state 5 shows m_Texts[0].
    const int32_t index = state == 1 ? TEXT_OVER : state == 2 ? TEXT_DOWN : state == 3 ? TEXT_DISABLED : TEXT_NORMAL;
    m_pShown = &m_Texts[index];
    FitShownText();
}

void TextButtonControl::SetCompoundParent(ControlBase* parent)
{
    m_pCompoundParent = parent;
}

void TextButtonControl::SetText(const char* text)
{
    for (TextControl& label : m_Texts)
        label.SetText(text);
    // The refit comes before the notice, so the parent finds the new size when it lays itself out.
    FitShownText();
    if (m_pCompoundParent)
        m_pCompoundParent->CompoundChildUpdated(this);
}

const char* TextButtonControl::GetText() const
{
    // SetText writes the same string to all labels, so the normal one can answer for them.
    return m_Texts[TEXT_NORMAL].GetTextChars();
}

void TextButtonControl::SetColor(uint32_t color)
{
    // Changes the normal label alone; the other states and the stored colour sets keep their
    // values.
    m_Texts[TEXT_NORMAL].SetColor(color);
}

void TextButtonControl::GetCompoundChildren(Types::List<const ControlBase*>& list) const
{
    list.Clear();
    // Lists all four labels, including the three not shown. The pointers are to members and die
    // with the button.
    for (const TextControl& text : m_Texts)
        list.PushBack(&text);
}

void TextButtonControl::Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                               const float& scaleX, const float& scaleY)
{
    // The label is not placed or faded by the button itself, so both are applied here: alpha 0.5
    // with m_fAlpha 0.5 draws it at 0.25. The base call gets the unmodified values.
    if (m_pShown)
        m_pShown->Render(stream, position + m_AnchoredOffset, alpha * m_fAlpha, scaleX, scaleY);
    ControlBase::Render(stream, position, alpha, scaleX, scaleY);
}

void TextButtonControl::ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                                   const float& scaleX, const float& scaleY, const AABB& clip)
{
    if (m_pShown)
        m_pShown->ClipRender(stream, position + m_AnchoredOffset, alpha * m_fAlpha, scaleX, scaleY, clip);
    ControlBase::ClipRender(stream, position, alpha, scaleX, scaleY, clip);
}

uint32_t TextButtonControl::GetMemSize()
{
    // The embedded parts are members, so the class size counts them.
    return GetChildMemSize() + static_cast<uint32_t>(sizeof(TextButtonControl));
}
} // namespace KilnUI

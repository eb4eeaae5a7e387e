/*
 * Puts button behaviour on top of an embedded colour box that serves as its face. One element
 * feeds both: the box is built first, then the button reads the style and its own attributes.
 * Colour changes go straight to the box, and rendering draws the box at the button's anchored
 * place before the base class draws the rest.
 */
#include "KilnUI/Controls/ColorBox/ColorBoxButtonControl.h"

#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Lua/Binding.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "Types/List.h"

#include <new>

namespace KilnUI
{
ColorBoxButtonControl* ColorBoxButtonControl::Create()
{
    void* memory = GetClassCache(CacheId::ColorBoxButtonControl).Take(sizeof(ColorBoxButtonControl));
    if (!memory)
        return nullptr;
    auto* control = ::new (memory) ColorBoxButtonControl();
    control->SetFlags(POOLED);
    return control;
}

ColorBoxButtonControl::ColorBoxButtonControl()
{
    m_eType = kTypeCode;
    LuaSystem::LiveObjects::Register(this, "ColorBoxButtonControl");
}

void ColorBoxButtonControl::DestroyControl()
{
    DestroyAndReturn(GetClassCache(CacheId::ColorBoxButtonControl));
}

void ColorBoxButtonControl::PushSelf(lua_State* state)
{
    TypeExposures::PushInstance<ColorBoxButtonControl>(state, this);
}

uint32_t ColorBoxButtonControl::GetMemSize()
{
    // The box is a member, so sizeof already counts it.
    return GetChildMemSize() + static_cast<uint32_t>(sizeof(ColorBoxButtonControl));
}

void ColorBoxButtonControl::BuildFromXML(const XML::Element& element, ContextBase* context)
{
    // The box reads the whole element as its own, but the element's children belong to the
    // button; the box covers the button from its top-left corner whatever "Offset" says.
    m_Box.SetFlags(NO_CHILD_BUILD);
    m_Box.BuildFromXML(element, context);
    // Has to follow the box's build, which reads the offset from the element; set earlier, the
    // zero would be overwritten and the offset would count twice.
    m_Box.SetOffsetVal(0.0f, 0.0f);
    BuildFromStyle(element, context);
    BuildButtonFromXML(element, context);
}

void ColorBoxButtonControl::Initialize()
{
    m_Box.Initialize();
    ButtonControlBase::Initialize();
}

void ColorBoxButtonControl::SetColor(uint32_t color)
{
    // The button stores no colour of its own.
    m_Box.SetColor(color);
}

void ColorBoxButtonControl::GetCompoundChildren(Types::List<const ControlBase*>& list) const
{
    list.Clear();
    // The box is a member, so the listed pointer is valid only as long as the button.
    list.PushBack(&m_Box);
}

bool ColorBoxButtonControl::IsCompoundChild(const ControlBase* child) const
{
    // Compares identity, so another box with equal settings, or null, gives false.
    return child == &m_Box;
}

void ColorBoxButtonControl::Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                                   const float& scaleX, const float& scaleY)
{
    const ZhqVector2 origin = position + m_AnchoredOffset;
    // With alpha 1 and m_fAlpha 0.5 the face is drawn at 0.5; applying the box's equal fade as
    // well would give 0.25.
    const float faded = alpha * m_fAlpha;
    // The face at the button's own fade: the box read the same "Alpha", which must not count twice.
    m_Box.DrawBox(stream, origin, faded, scaleX, scaleY, nullptr);
    // Gets the original position and alpha, not origin and faded, which are meant for the box
    // alone.
    ControlBase::Render(stream, position, alpha, scaleX, scaleY);
}

void ColorBoxButtonControl::ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                                       const float& scaleX, const float& scaleY, const AABB& clip)
{
    const ZhqVector2 origin = position + m_AnchoredOffset;
    const float faded = alpha * m_fAlpha;
    m_Box.DrawBox(stream, origin, faded, scaleX, 0.0f, &clip);
    ControlBase::ClipRender(stream, position, alpha, scaleX, scaleY, clip);
}
} // namespace KilnUI

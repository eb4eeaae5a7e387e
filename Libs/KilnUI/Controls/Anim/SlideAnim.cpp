/*
 * Moves a control in a straight line by writing its offset. BuildFromXML or the setters give the
 * two end points, Initialize places the control on the first, and each ApplyProgress sets the
 * offset between them.
 */
#include "KilnUI/Controls/Anim/SlideAnim.h"

#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/UIObjectCache.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Lua/Binding.h"
#include "LuaSystem/Exposure/LiveObjects.h"

#include <new>

namespace KilnUI
{
SlideAnim* SlideAnim::Create()
{
    void* memory = GetClassCache(CacheId::SlideAnim).Take(sizeof(SlideAnim));
    if (!memory)
        return nullptr;
    auto* control = ::new (memory) SlideAnim();
    control->SetFlags(POOLED);
    return control;
}

SlideAnim::SlideAnim()
{
    m_eType = kTypeCode;
    LuaSystem::LiveObjects::Register(this, "SlideAnim");
}

void SlideAnim::DestroyControl()
{
    DestroyAndReturn(GetClassCache(CacheId::SlideAnim));
}

void SlideAnim::PushSelf(lua_State* state)
{
    TypeExposures::PushInstance<SlideAnim>(state, this);
}

void SlideAnim::Initialize()
{
    // Set before the base call, so that the animation starts up with the control already at its
    // begin offset.
    m_Offset = m_BeginVal;
    AnimControl::Initialize();
}

void SlideAnim::BuildFromXML(const XML::Element& element, ContextBase* context)
{
    ApplyStyles(element, context);
    char value[kMaxAttributeLength];
    // "Start" wins: "Begin" is read only when it is absent. This must precede "EndOffset", which
    // adds to the begin offset.
    if (ReadAttribute(element, "Start", value) || ReadAttribute(element, "Begin", value))
        ParseVector2(value, m_BeginVal);
    if (ReadAttribute(element, "End", value))
        ParseVector2(value, m_EndVal);
    else if (ReadAttribute(element, "EndOffset", value))
    {
        ZhqVector2 delta;
        ParseVector2(value, delta);
        SetRelativeEndVal(delta.x, delta.y);
    }
    BuildCoreFromXML(element, context);
    ControlBase::BuildFromXML(element, context);
}

uint32_t SlideAnim::GetMemSize()
{
    return static_cast<uint32_t>(sizeof(SlideAnim)) + GetChildMemSize();
}

void SlideAnim::ApplyProgress(float value)
{
    const float rest = 1.0f - value;
    // From (10, 0) to (50, 20), progress 0.25 gives (12.5 + 7.5, 5 + 0), so (20, 5).
    SetOffsetVal(m_EndVal.x * value + m_BeginVal.x * rest, m_EndVal.y * value + m_BeginVal.y * rest);
}
} // namespace KilnUI

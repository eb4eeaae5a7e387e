/*
 * Draws one quad whose texture slides vertically as the animation advances. The quad lives as long
 * as the control, and the methods that use it test it for null first. BuildFromXML binds the
 * texture and mask, Initialize sizes the quad, then ApplyProgress moves the texture while Render
 * or ClipRender draws it.
 */
#include "KilnUI/Controls/Anim/ScrollAnim.h"

#include "KilnUI/Controls/Anim/AlphaAnim.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/UIObjectCache.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Render/UIQuad.h"
#include "LuaSystem/Exposure/LiveObjects.h"

#include <new>

namespace KilnUI
{
ScrollAnim* ScrollAnim::Create()
{
    void* memory = GetClassCache(CacheId::ScrollAnim).Take(sizeof(ScrollAnim));
    if (!memory)
        return nullptr;
    auto* control = ::new (memory) ScrollAnim();
    // The object lives in cache memory, so it must end through DestroyControl, which returns it to
    // this same cache, and not through delete.
    control->SetFlags(POOLED);
    return control;
}

ScrollAnim::ScrollAnim() : m_pQuad(UIQuad::Create())
{
    m_eType = kTypeCode;
    LuaSystem::LiveObjects::Register(this, "ScrollAnim");
}

ScrollAnim::~ScrollAnim()
{
    if (m_pQuad)
        m_pQuad->Destroy();
    m_pQuad = nullptr;
}

void ScrollAnim::DestroyControl()
{
    DestroyAndReturn(GetClassCache(CacheId::ScrollAnim));
}

void ScrollAnim::PushSelf(lua_State* state)
{
    TypeExposures::PushInstance<ScrollAnim>(state, this);
}

void ScrollAnim::Initialize()
{
    // Like the flip book: no begin pause and no ApplyProgress until the first update.
    ControlBase::Initialize();
    if (m_pQuad)
        m_pQuad->SetSize(m_Size);
}

void ScrollAnim::BuildFromXML(const XML::Element& element, ContextBase* context)
{
    // Styles go in first, so that the attributes read below override them.
    ApplyStyles(element, context);
    char value[kMaxAttributeLength];
    if (ReadAttribute(element, "Texture", value))
        SetTexture(value);
    if (ReadAttribute(element, "MaskTexture", value))
        SetMask(value);
    BuildCoreFromXML(element, context);
    ControlBase::BuildFromXML(element, context);
}

void ScrollAnim::Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                        const float& scaleX, const float& scaleY)
{
    // The quad goes first, so whatever the base draws lies over it. The base gets the caller's
    // position and alpha, without the offset and fade applied here.
    if (m_pQuad)
        m_pQuad->Render(stream, position + m_AnchoredOffset, alpha * m_fAlpha, scaleX, scaleY);
    ControlBase::Render(stream, position, alpha, scaleX, scaleY);
}

void ScrollAnim::ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                            const float& scaleX, const float& scaleY, const AABB& clip)
{
    if (m_pQuad)
        m_pQuad->ClipRender(stream, position + m_AnchoredOffset, alpha * m_fAlpha, scaleX, scaleY, clip);
    ControlBase::ClipRender(stream, position, alpha, scaleX, scaleY, clip);
}

uint32_t ScrollAnim::GetMemSize()
{
    return static_cast<uint32_t>(sizeof(ScrollAnim)) + GetChildMemSize();
}

void ScrollAnim::ApplyProgress(float value)
{
    // Progress is itself the V offset: 0.25 puts the texture a quarter of its height along.
    if (m_pQuad)
        m_pQuad->SetTextureOffsetV(value);
}

bool ScrollAnim::SetTexture(const char* name)
{
    // Without a quad there is no lookup, as nothing would own the reference it returns.
    UITextureInfo* texture = m_pQuad ? FindAnimTexture(name, this) : nullptr;
    if (!texture)
        return false;
    m_pQuad->SetTexture(texture, true);
    return true;
}

bool ScrollAnim::SetMask(const char* name)
{
    UITextureInfo* mask = m_pQuad ? FindAnimTexture(name, this) : nullptr;
    if (!mask)
        return false;
    m_pQuad->SetMaskTexture(mask, true);
    return true;
}

bool ScrollAnim::SetTextureAndMask(const char* textureName, const char* maskName)
{
    // Both lookups come before any binding, so a missing texture leaves the quad as it was, its
    // old mask included.
    UITextureInfo* texture = m_pQuad ? FindAnimTexture(textureName, this) : nullptr;
    UITextureInfo* mask = m_pQuad ? FindAnimTexture(maskName, this) : nullptr;
    if (!texture)
    {
        // Nothing is bound: give the mask reference back.
        if (mask)
            if (KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal())
                manager->ReleaseTexture(mask);
        return false;
    }
    m_pQuad->SetTexture(texture, true);
    // A missing mask is no failure: a mask bound earlier stays and the result is still true.
    if (mask)
        m_pQuad->SetMaskTexture(mask, true);
    return true;
}

void ScrollAnim::SetTextureOffsetVal(float x, float y)
{
    if (m_pQuad)
        m_pQuad->SetTextureOffsetVal(x, y);
}
} // namespace KilnUI

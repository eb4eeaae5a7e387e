/*
 * Draws a textured quad whose opacity moves in a straight line between a begin and an end value.
 * BuildFromXML reads those values and the texture, Initialize fits the quad to the control, and
 * ApplyProgress turns a progress value into the m_fAlpha that both render methods multiply into
 * the alpha they are given. Texture offsets and sizes reach the quad only once it has a texture,
 * so the texture has to be set first. Objects come from a class cache and go back to it through
 * DestroyControl.
 */
#include "KilnUI/Controls/Anim/AlphaAnim.h"

#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/UIObjectCache.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Render/UIQuad.h"
#include "LuaSystem/Exposure/LiveObjects.h"

#include <cstdlib>
#include <new>

namespace KilnUI
{
// Returns null without a manager or a name.
UITextureInfo* FindAnimTexture(const char* name, ControlBase* requester)
{
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    return manager && name ? manager->GetTexture(name, requester) : nullptr;
}

// Constructs the object in memory taken from the cache, so it must be released with
// DestroyControl, which uses the same cache id, and not with delete. Returns null if the cache
// gives no memory.
AlphaAnim* AlphaAnim::Create()
{
    void* memory = GetClassCache(CacheId::AlphaAnim).Take(sizeof(AlphaAnim));
    if (!memory)
        return nullptr;
    auto* control = ::new (memory) AlphaAnim();
    control->SetFlags(POOLED);
    return control;
}

AlphaAnim::AlphaAnim() : m_pQuad(UIQuad::Create())
{
    m_eType = kTypeCode;
    LuaSystem::LiveObjects::Register(this, "AlphaAnim");
}

AlphaAnim::~AlphaAnim()
{
    if (m_pQuad)
        m_pQuad->Destroy();
    m_pQuad = nullptr;
}

void AlphaAnim::DestroyControl()
{
    DestroyAndReturn(GetClassCache(CacheId::AlphaAnim));
}

void AlphaAnim::PushSelf(lua_State* state)
{
    TypeExposures::PushInstance<AlphaAnim>(state, this);
}

void AlphaAnim::Initialize()
{
    // Comes before the quad is sized, because fitting to the parent can change m_Size.
    if (m_pParent && (m_uLayoutFlags & (0x100u | 0x200u)))
        ApplyParentSizing(m_pParent->GetSize());
    if (m_pQuad && m_pQuad->HasTexture())
        m_pQuad->SetSize(m_Size);
    AnimControl::Initialize();
}

void AlphaAnim::BuildFromXML(const XML::Element& element, ContextBase* context)
{
    ApplyStyles(element, context);
    char value[kMaxAttributeLength];
    if (ReadAttribute(element, "AlphaStart", value))
        m_fAlphaBegin = static_cast<float>(std::atof(value));
    // Read after AlphaStart, so it wins when both are present: AlphaStart 0.2 with AlphaBegin 0.5
    // begins at 0.5. Text that is not a number reads as 0.
    if (ReadAttribute(element, "AlphaBegin", value))
        m_fAlphaBegin = static_cast<float>(std::atof(value));
    if (ReadAttribute(element, "AlphaEnd", value))
        m_fAlphaEnd = static_cast<float>(std::atof(value));
    if (ReadAttribute(element, "Texture", value) && m_pQuad)
        if (UITextureInfo* texture = FindAnimTexture(value, this))
            m_pQuad->SetTexture(texture, true);
    // Must follow the Texture attribute, since an offset is ignored while the quad has no texture.
    if (ReadAttribute(element, "TextureOffset", value) && m_pQuad && m_pQuad->HasTexture())
    {
        ZhqVector2 offset;
        ParseVector2(value, offset);
        m_pQuad->SetTextureOffset(offset);
    }
    BuildCoreFromXML(element, context);
    ControlBase::BuildFromXML(element, context);
}

void AlphaAnim::Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                       const float& scaleX, const float& scaleY)
{
    // The fade applies to the quad alone: a given alpha of 0.5 and an m_fAlpha of 0.4 draw it at
    // 0.2, while the base call below receives the unchanged 0.5 and the position without the
    // anchored offset.
    if (m_pQuad && m_pQuad->HasTexture())
        m_pQuad->Render(stream, position + m_AnchoredOffset, alpha * m_fAlpha, scaleX, scaleY);
    ControlBase::Render(stream, position, alpha, scaleX, scaleY);
}

void AlphaAnim::ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                           const float& scaleX, const float& scaleY, const AABB& clip)
{
    if (m_pQuad && m_pQuad->HasTexture())
        m_pQuad->ClipRender(stream, position + m_AnchoredOffset, alpha * m_fAlpha, scaleX, scaleY, clip);
    ControlBase::ClipRender(stream, position, alpha, scaleX, scaleY, clip);
}

uint32_t AlphaAnim::GetMemSize()
{
    return static_cast<uint32_t>(sizeof(AlphaAnim)) + GetChildMemSize();
}

void AlphaAnim::SetSizeVal(float x, float y)
{
    if (m_pQuad && m_pQuad->HasTexture())
    {
        // The texture is stretched over the new size: the sampled part stays.
        const ZhqVector2 uvSize = m_pQuad->GetUVSize();
        m_pQuad->SetSizeVal(x, y);
        m_pQuad->SetTextureSizeUV(uvSize);
    }
    ControlBase::SetSizeVal(x, y);
}

// Blends linearly: begin 0.2, end 1.0 and progress 0.25 give 0.75 * 0.2 + 0.25 * 1.0 = 0.4. The
// negated comparison also turns a NaN progress into 0.
void AlphaAnim::ApplyProgress(float value)
{
    // Only the progress is clamped: begin and end values above 1 give alphas above 1.
    const float a = !(value > 0.0f) ? 0.0f : (value < 1.0f ? value : 1.0f);
    m_fAlpha = (1.0f - a) * m_fAlphaBegin + a * m_fAlphaEnd;
}

// On failure the quad keeps the texture it had. A texture is only looked up when the quad exists,
// so the quad needs no second check.
bool AlphaAnim::SetTexture(const char* name)
{
    UITextureInfo* texture = m_pQuad ? FindAnimTexture(name, this) : nullptr;
    if (!texture)
        return false;
    m_pQuad->SetTexture(texture, true);
    return true;
}

// Without a texture the offset is dropped, not remembered for a later SetTexture.
void AlphaAnim::SetTextureOffsetVal(float x, float y)
{
    if (m_pQuad && m_pQuad->HasTexture())
        m_pQuad->SetTextureOffsetVal(x, y);
}
} // namespace KilnUI

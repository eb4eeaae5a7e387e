/*
 * Shows a percent as the filled part of a texture, with an optional second fill, the shadow, drawn
 * beneath it from the same texture. SetPercent and the private animation both lead to
 * ApplyPercent, which resizes the bar quad; the shadow has its own path through SetShadowPercent
 * and is not animated. For fills that start at the far edge, draw offsets kept per quad move them
 * into place, and DrawFills adds these for both Render and ClipRender.
 */
#include "KilnUI/Controls/Bar/TextureBarControl.h"

#include "KilnUI/Contexts/ContextBase.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/UIObjectCache.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Manager/Colors.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Textures/UITextureInfo.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "XMLSerialization/Element.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace KilnUI
{
namespace
{
constexpr uint32_t kTextureBarParentSized = 0x100 | 0x200;

// The cast must match the type whose `this` the constructor hands to Attach.
void TextureBarProgress(void* target, const AnimProgressRecord* record)
{
    static_cast<TextureBarControl*>(target)->OnAnimUpdate(record);
}
} // namespace

TextureBarControl* TextureBarControl::Create()
{
    void* memory = GetClassCache(CacheId::TextureBarControl).Take(sizeof(TextureBarControl));
    if (!memory)
        return nullptr;
    auto* control = ::new (memory) TextureBarControl();
    control->SetFlags(POOLED);
    return control;
}

TextureBarControl::TextureBarControl()
{
    m_Percent.Attach(CacheId::TextureBarControl_InternalAnimControl, this, &TextureBarProgress);
    m_eType = kTypeCode;
    LuaSystem::LiveObjects::Register(this, "TextureBarControl");
}

TextureBarControl::~TextureBarControl()
{
    // The animation calls back into this bar and has no other owner, so it must not outlive it.
    m_Percent.Release();
}

void TextureBarControl::DestroyControl()
{
    DestroyAndReturn(GetClassCache(CacheId::TextureBarControl));
}

void TextureBarControl::PushSelf(lua_State* state)
{
    TypeExposures::PushInstance<TextureBarControl>(state, this);
}

uint32_t TextureBarControl::GetMemSize()
{
    return GetChildMemSize() + static_cast<uint32_t>(sizeof(TextureBarControl));
}

// Takes over one reference from the caller; `texture` must not be null. Both quads own the
// texture, so a second reference is added, otherwise the two releases would give back one more
// than was taken.
void TextureBarControl::BindTexture(UITextureInfo* texture)
{
    m_BarQuad.SetTexture(texture, true);
    ++texture->references;
    m_ShadowQuad.SetTexture(texture, true);
}

void TextureBarControl::Initialize()
{
    // The size must be settled before it is copied into the quads.
    if (m_pParent && (m_uLayoutFlags & kTextureBarParentSized))
        ApplyParentSizing(GetSizeOfNextParentWhoDoesNotAutosize(m_pParent));
    m_BarQuad.SetSizeVal(m_Size.x, m_Size.y);
    m_BarQuad.SetTextureOffset(m_TextureOffset);
    m_ShadowQuad.SetSizeVal(m_Size.x, m_Size.y);
    m_ShadowQuad.SetTextureOffset(m_TextureOffset);
    ControlBase::Initialize();
}

void TextureBarControl::BuildFromXML(const XML::Element& element, ContextBase* context)
{
    BuildFromStyle(element, context);
    char value[kMaxAttributeLength];
    // Text that reaches the length limit is treated as if the attribute were absent. The buffer is
    // shared, so each value must be used before the next read.
    auto read = [&](const char* name) {
        return ReadAttribute(element, name, value) && std::strlen(value) < kMaxTextureBarAttribute;
    };
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    if (read("ShadowColor"))
    {
        // If the lookup writes nothing, this value is what the shadow gets, not the colour it had
        // before.
        uint32_t color = 0xFFFFFFFFu;
        if (manager)
            manager->GetColors().GetColor(value, std::strlen(value), color);
        else
            ColorTables::ColorFromBytes(value, std::strlen(value), color);
        m_ShadowQuad.SetColor(color);
    }
    if (read("Texture") && manager)
    {
        // The lookup is made for the building context when there is one; SetTexture, called later,
        // makes it for the bar itself.
        if (UITextureInfo* texture = manager->GetTexture(value, context ? static_cast<ControlBase*>(context) : this))
        {
            BindTexture(texture);
            // Gives both quads the same UV size, so that the shadow shows the texture at the bar's
            // scale.
            m_ShadowQuad.SetTextureSizeUV(m_BarQuad.GetUVSize());
        }
    }
    // Only stored here; Initialize passes it on to the quads.
    if (read("TextureOffset"))
        ParseVector2(value, m_TextureOffset);
    if (read("Speed"))
        m_Percent.Speed = static_cast<float>(std::atof(value));
    if (read("Direction"))
        m_iDirection = ReadBarDirection(value, m_iDirection);
    if (read("Percent"))
        m_Percent.Shown = static_cast<float>(std::atof(value));
    m_Percent.Reset(m_Percent.Shown);
    ControlBase::BuildFromXML(element, context);
}

void TextureBarControl::Update(float dt)
{
    // The animation is not a child control, so the bar has to update it.
    m_Percent.Update(dt);
    ControlBase::Update(dt);
}

void TextureBarControl::SetPercent(float percent)
{
    float show = 0.0f;
    if (m_Percent.Retarget(percent, show))
        ApplyPercent(show);
}

// Only the first percent can move over time; the shadow jumps to its value at once.
void TextureBarControl::SetPercents(float percent, float shadow)
{
    SetPercent(percent);
    SetShadowPercent(shadow);
}

void TextureBarControl::OnAnimUpdate(const AnimProgressRecord* record)
{
    ApplyPercent(m_Percent.At(record));
}

void TextureBarControl::ApplyPercent(float percent)
{
    m_Percent.Shown = percent;
    const float w = m_Size.x, h = m_Size.y;
    // Read so that the offset across the fill direction can be written back unchanged.
    const ZhqVector2 offset = m_BarQuad.GetTextureOffset();
    switch (m_iDirection)
    {
    case BAR_UP:
    {
        // The fill stands on the bottom edge. With a height of 80 and 0.25 shown, the quad is 20
        // high and both the drawing and the texture shift down by 60, so the image stays still
        // while more of it is uncovered.
        const float a = BarNearest(percent * h);
        m_BarQuad.SetSizeVal(w, a);
        m_BarQuad.SetTextureOffsetVal(offset.x, h - a + m_TextureOffset.y);
        m_BarDrawOffset.y = h - a;
        break;
    }
    case BAR_DOWN:
        // The fill starts at the top edge, which does not move, so changing the size is enough.
        // The same holds for BAR_RIGHT.
        m_BarQuad.SetSizeVal(w, BarNearest(percent * h));
        break;
    case BAR_LEFT:
    {
        // With a width of 200 and 0.3 shown, the quad is 60 wide and shifted right by 140.
        const float a = BarNearest(percent * w);
        m_BarQuad.SetSizeVal(a, h);
        m_BarQuad.SetTextureOffsetVal(w - a + m_TextureOffset.x, offset.y);
        m_BarDrawOffset.x = w - a;
        break;
    }
    case BAR_RIGHT:
        m_BarQuad.SetSizeVal(BarNearest(percent * w), h);
        break;
    default:
        break;
    }
}

void TextureBarControl::SetShadowPercent(float percent)
{
    // NaN fails both tests and ends as 0.
    const float p = percent > 1.0f ? 1.0f : (percent > 0.0f ? percent : 0.0f);
    // Kept in its limited form, so 1.5 is stored as 1; SetTexture applies it again from here.
    m_fShadowPercent = p;
    // An empty shadow is switched off by its flag alone. The quad keeps its old size, which does
    // not matter because DrawFills skips it.
    if (!(p > 0.0f))
    {
        m_uFlags &= ~kHasShadow;
        return;
    }
    m_uFlags |= kHasShadow;
    const float w = m_Size.x, h = m_Size.y;
    const ZhqVector2 offset = m_ShadowQuad.GetTextureOffset();
    switch (m_iDirection)
    {
    case BAR_UP:
    {
        const float c = BarNearest(p * h);
        m_ShadowQuad.SetSizeVal(w, c);
        m_ShadowQuad.SetTextureOffsetVal(offset.x, m_TextureOffset.y - c);
        // With a height of 80 and a shadow of 0.5, the quad is 40 high and drawn 40 down, ending
        // at the bottom edge like the bar.
        m_ShadowDrawOffset.y = h - c;
        break;
    }
    case BAR_DOWN:
        m_ShadowQuad.SetSizeVal(w, BarNearest(p * h));
        break;
    case BAR_LEFT:
    {
        const float c = BarNearest(p * w);
        m_ShadowQuad.SetSizeVal(c, h);
        m_ShadowQuad.SetTextureOffsetVal(m_TextureOffset.x - c, offset.y);
        m_ShadowDrawOffset.x = w - c;
        break;
    }
    case BAR_RIGHT:
        m_ShadowQuad.SetSizeVal(BarNearest(p * w), h);
        break;
    default:
        break;
    }
}

bool TextureBarControl::SetTexture(const char* name)
{
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    // A null name or a missing manager counts as not found, and the texture already bound stays.
    UITextureInfo* texture = manager && name ? manager->GetTexture(name, this) : nullptr;
    if (!texture)
        return false;
    BindTexture(texture);
    // Lays both fills out again for the new texture. The shown percent also becomes the target, so
    // a move still under way does not go on to its old one.
    SetPercent(m_Percent.Shown);
    SetShadowPercent(m_fShadowPercent);
    return true;
}

void TextureBarControl::SetTextureOffsetVal(float x, float y)
{
    // Kept as well as passed on, because ApplyPercent and SetShadowPercent add their shift to this
    // base value when filling up or left.
    m_TextureOffset = ZhqVector2(x, y);
    m_BarQuad.SetTextureOffsetVal(x, y);
    m_ShadowQuad.SetTextureOffsetVal(x, y);
}

void TextureBarControl::DrawFills(Graphics::CommandStream* stream, const ZhqVector2& origin, float alpha, float scaleX,
                                  float scaleY, const AABB* clip)
{
    // The shadow is drawn first, so the bar covers it and only the part reaching beyond the bar
    // stays visible where the bar is opaque.
    if (m_uFlags & kHasShadow)
    {
        if (clip)
            m_ShadowQuad.ClipRender(stream, origin + m_ShadowDrawOffset, alpha, scaleX, scaleY, *clip);
        else
            m_ShadowQuad.Render(stream, origin + m_ShadowDrawOffset, alpha, scaleX, scaleY);
    }
    if (clip)
        m_BarQuad.ClipRender(stream, origin + m_BarDrawOffset, alpha, scaleX, scaleY, *clip);
    else
        m_BarQuad.Render(stream, origin + m_BarDrawOffset, alpha, scaleX, scaleY);
}

void TextureBarControl::Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                               const float& scaleX, const float& scaleY)
{
    // A null clip selects unclipped drawing. The offset and fade go into the fills only; the base
    // gets the caller's own values.
    DrawFills(stream, position + m_AnchoredOffset, m_fAlpha * alpha, scaleX, scaleY, nullptr);
    ControlBase::Render(stream, position, alpha, scaleX, scaleY);
}

void TextureBarControl::ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                                   const float& scaleX, const float& scaleY, const AABB& clip)
{
    DrawFills(stream, position + m_AnchoredOffset, m_fAlpha * alpha, scaleX, scaleY, &clip);
    ControlBase::ClipRender(stream, position, alpha, scaleX, scaleY, clip);
}
} // namespace KilnUI

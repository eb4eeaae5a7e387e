#include "KilnUI/Controls/DrawingPlaceholders.h"

#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Render/RenderTypes.h"
#include "KilnUI/Render/UIQuad.h"

#include <new>

namespace KilnUI
{
ImageControl* ImageControl::Create()
{
    void* memory = GetClassCache(CacheId::ImageControl).Take(sizeof(ImageControl));
    if (!memory)
        return nullptr;
    auto* control = ::new (memory) ImageControl();
    control->SetFlags(POOLED);
    return control;
}

ImageControl::ImageControl()
{
    m_eType = kTypeCode;
}

ImageControl::~ImageControl()
{
    if (m_pQuad)
        m_pQuad->Destroy();
}

void ImageControl::DestroyControl()
{
    DestroyAndReturn(GetClassCache(CacheId::ImageControl));
}

void ImageControl::BuildFromXML(const XML::Element& element, ContextBase* context)
{
    ControlBase::BuildFromXML(element, context);
    char value[kMaxAttributeLength];
    if (ReadAttribute(element, "Texture", value))
        SetTexture(value);
    if (!m_pQuad)
        return;
    ZhqVector2 vector;
    if (ReadAttribute(element, "TextureOffset", value))
    {
        ParseVector2(value, vector);
        m_pQuad->SetTextureOffset(vector);
    }
    if (ReadAttribute(element, "TextureSize", value))
    {
        ParseVector2(value, vector);
        m_pQuad->SetTextureSize(vector);
    }
    else
        m_pQuad->SetTextureSize(m_Size);
    m_pQuad->SetColor(m_uColor);
}

bool ImageControl::SetTexture(const char* path)
{
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    UITextureInfo* texture = manager ? manager->GetTexture(path, this) : nullptr;
    if (!texture)
        return false;
    if (!SetTexture(texture, true))
    {
        manager->ReleaseTexture(texture);
        return false;
    }
    return true;
}

bool ImageControl::SetTexture(UITextureInfo* texture, bool own)
{
    if (!texture)
        return false;
    if (!m_pQuad)
        m_pQuad = UIQuad::Create();
    if (!m_pQuad)
        return false;
    m_pQuad->SetTexture(texture, own);
    // Until a texture size is given the whole control's size is sampled.
    const ZhqVector2 textureSize = m_pQuad->GetTextureSize();
    m_pQuad->SetSizeVal(m_Size.x, m_Size.y);
    m_pQuad->SetTextureSize(textureSize.x == 0.0f && textureSize.y == 0.0f ? m_Size : textureSize);
    return true;
}

void ImageControl::SetSizeVal(float x, float y)
{
    ControlBase::SetSizeVal(x, y);
    if (m_pQuad)
    {
        const ZhqVector2 textureSize = m_pQuad->GetTextureSize();
        m_pQuad->SetSizeVal(m_Size.x, m_Size.y);
        m_pQuad->SetTextureSize(textureSize);
    }
}

void ImageControl::Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                          const float& scaleX, const float& scaleY)
{
    if (m_pQuad)
        m_pQuad->Render(stream, position + m_AnchoredOffset, alpha * m_fAlpha, scaleX, scaleY);
    ControlBase::Render(stream, position, alpha, scaleX, scaleY);
}

void ImageControl::ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                              const float& scaleX, const float& scaleY, const AABB& clip)
{
    if (m_pQuad)
        m_pQuad->ClipRender(stream, position + m_AnchoredOffset, alpha * m_fAlpha, scaleX, scaleY, clip);
    ControlBase::ClipRender(stream, position, alpha, scaleX, scaleY, clip);
}

RenderControl* RenderControl::Create()
{
    void* memory = GetClassCache(CacheId::RenderControl).Take(sizeof(RenderControl));
    if (!memory)
        return nullptr;
    auto* control = ::new (memory) RenderControl();
    control->SetFlags(POOLED);
    return control;
}

RenderControl::RenderControl()
{
    m_eType = kTypeCode;
}

void RenderControl::DestroyControl()
{
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    if (manager)
        manager->UnregisterForExternalRendering(this);
    DestroyAndReturn(GetClassCache(CacheId::RenderControl));
}
} // namespace KilnUI

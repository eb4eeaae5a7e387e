#include "KilnUI/Render/UIQuad.h"

#include "Graphics/CommandRecords.h"
#include "Graphics/CommandStream.h"
#include "Graphics/Renderer.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Render/QuadDrawRecord.h"
#include "KilnUI/Render/RenderTypes.h"
#include "KilnUI/Textures/UITextureInfo.h"

#include <cstring>
#include <new>

namespace KilnUI
{
namespace
{
// Written as the shaders expect it: a multiply, not a divide by 255.
constexpr float kByteToUnit = 0.003921569f;

void PutFloat(uint8_t* record, uint32_t word, float value)
{
    std::memcpy(record + word * 4, &value, 4);
}

void PutWord(uint8_t* record, uint32_t word, uint32_t value)
{
    std::memcpy(record + word * 4, &value, 4);
}

void PutTextureSize(uint8_t* record, uint32_t word, uint16_t handle)
{
    Graphics::TextureRecord texture;
    if (handle == 0 || !Graphics::Renderer::GetTextureRecord(handle, texture))
        texture = Graphics::TextureRecord{};
    PutWord(record, word, texture.width);
    PutWord(record, word + 1, texture.height);
}

// Adds the handles a texture record binds; false when a required one is 0.
bool BindRecord(const UITextureInfo& texture, Graphics::DrawState& state, uint32_t& slot)
{
    if (texture.extra != 0)
    {
        if (texture.drawHandle == 0 || texture.ownHandle == 0)
            return false;
        state.textures[slot++] = texture.drawHandle;
        state.textures[slot++] = texture.ownHandle;
        return true;
    }
    if (texture.ownHandle == 0)
        return false;
    state.textures[slot++] = texture.ownHandle;
    return true;
}

uint16_t RemapVariant(uint16_t mode)
{
    switch (mode)
    {
    case 0:
        return 1;
    case 2:
        return 3;
    case 5:
        return 4;
    case 7:
        return 8;
    case 9:
        return 10;
    default:
        return mode;
    }
}

void ReleaseManagerTexture(UITextureInfo* texture, bool unload)
{
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    if (texture == nullptr || manager == nullptr)
        return;
    if (unload)
        manager->ReleaseAndUnloadTexture(texture);
    else
        manager->ReleaseTexture(texture);
}
} // namespace

// ---- UIMaskInfo

UIMaskInfo* UIMaskInfo::Create()
{
    void* memory = GetClassCache(CacheId::UIMaskInfo).Take(sizeof(UIMaskInfo));
    if (memory == nullptr)
        return nullptr;
    auto* mask = ::new (memory) UIMaskInfo();
    mask->objectFlags = kCached;
    return mask;
}

UIMaskInfo::~UIMaskInfo()
{
    ReleaseMaskTexture();
}

void UIMaskInfo::Destroy()
{
    if (objectFlags & kCached)
    {
        this->~UIMaskInfo();
        GetClassCache(CacheId::UIMaskInfo).Return(this);
    }
    else
        delete this;
}

void UIMaskInfo::ReleaseMaskTexture()
{
    if (ownsTexture)
        ReleaseManagerTexture(texture, false);
    texture = nullptr;
    ownsTexture = false;
}

void UIMaskInfo::SetMaskSizeVal(float x, float y)
{
    uvSize = {x / dimensions.x, y / dimensions.y};
}

void UIMaskInfo::SetMaskOffsetVal(float x, float y)
{
    uvOffset = {x / dimensions.x, y / dimensions.y};
}

// ---- UIQuad

UIQuad* UIQuad::Create()
{
    void* memory = GetClassCache(CacheId::UIQuad).Take(sizeof(UIQuad));
    if (memory == nullptr)
        return nullptr;
    auto* quad = ::new (memory) UIQuad();
    quad->objectFlags = kCached;
    return quad;
}

UIQuad::~UIQuad()
{
    if (m_bOwnsTexture)
        ReleaseManagerTexture(m_pTexture, false);
    if (m_pMask != nullptr)
        m_pMask->Destroy();
}

void UIQuad::Destroy()
{
    if (objectFlags & kCached)
    {
        this->~UIQuad();
        GetClassCache(CacheId::UIQuad).Return(this);
    }
    else
        delete this;
}

void UIQuad::SetTexture(UITextureInfo* texture, bool own)
{
    if (texture == nullptr)
        return;
    if (m_bOwnsTexture && texture != m_pTexture)
        ReleaseManagerTexture(m_pTexture, false);
    m_pTexture = texture;
    m_bOwnsTexture = own;
    m_TextureDimensions = {float(texture->width), float(texture->height)};
    m_UVSize = {m_TextureSize.x / m_TextureDimensions.x, m_TextureSize.y / m_TextureDimensions.y};
    m_UVOffset = {m_TextureOffset.x / m_TextureDimensions.x, m_TextureOffset.y / m_TextureDimensions.y};
    m_AtlasOffset = {texture->uvOffset[0], texture->uvOffset[1]};
    m_AtlasScale = {texture->uvSize[0], texture->uvSize[1]};
}

void UIQuad::SetTextureHandle(uint16_t handle)
{
    if (m_bOwnsTexture)
        ReleaseManagerTexture(m_pTexture, false);
    m_pTexture = nullptr;
    m_bOwnsTexture = false;
    m_uTextureHandle = handle;
}

void UIQuad::ReleaseTexture()
{
    if (m_bOwnsTexture)
        ReleaseManagerTexture(m_pTexture, false);
    m_pTexture = nullptr;
    m_bOwnsTexture = false;
}

void UIQuad::ReleaseAndUnloadTexture()
{
    if (m_bOwnsTexture)
        ReleaseManagerTexture(m_pTexture, true);
    m_pTexture = nullptr;
    m_bOwnsTexture = false;
}

void UIQuad::SetTextureOffsetVal(float x, float y)
{
    m_TextureOffset = {x, y};
    m_UVOffset = {x / m_TextureDimensions.x, y / m_TextureDimensions.y};
}

void UIQuad::SetTextureSizeVal(float x, float y)
{
    m_TextureSize = {x, y};
    m_UVSize = {x / m_TextureDimensions.x, y / m_TextureDimensions.y};
}

void UIQuad::SetSizeVal(float x, float y)
{
    m_Size = {x, y};
    m_UVSize = {x / m_TextureDimensions.x, y / m_TextureDimensions.y};
}

void UIQuad::SetRotation(float a, float b, float c, float d)
{
    m_Rotation[0] = a;
    m_Rotation[1] = b;
    m_Rotation[2] = c;
    m_Rotation[3] = d;
}

void UIQuad::SetShading(uint8_t first, uint8_t second, uint8_t third)
{
    m_Shading[0] = first;
    m_Shading[1] = second;
    m_Shading[2] = third;
}

UIMaskInfo* UIQuad::CreateEmptyMaskInfo()
{
    if (m_pMask != nullptr)
        m_pMask->ReleaseMaskTexture();
    else
        m_pMask = UIMaskInfo::Create();
    if (m_pMask != nullptr)
    {
        m_pMask->atlasOffset = {0.0f, 0.0f};
        m_pMask->atlasScale = {1.0f, 1.0f};
    }
    return m_pMask;
}

void UIQuad::SetMaskTexture(UITextureInfo* mask, bool own)
{
    if (mask == nullptr)
        return;
    m_uDrawMode = kMaskedDrawMode;
    if (m_pMask != nullptr)
        m_pMask->ReleaseMaskTexture();
    else
        m_pMask = UIMaskInfo::Create();
    if (m_pMask == nullptr)
        return;
    m_pMask->texture = mask;
    m_pMask->ownsTexture = own;
    m_pMask->dimensions = {float(mask->width), float(mask->height)};
    m_pMask->atlasOffset = {mask->uvOffset[0], mask->uvOffset[1]};
    m_pMask->atlasScale = {mask->uvSize[0], mask->uvSize[1]};
}

void UIQuad::Render(Graphics::CommandStream* stream, const ZhqVector2& position, float alpha, float valueA,
                    float valueB)
{
    Draw(stream, DrawArgs{DrawKind::Plain, position, alpha, valueA, valueB, nullptr, {}});
}

void UIQuad::ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, float alpha,
                        float valueA, float valueB, const AABB& clip)
{
    Draw(stream, DrawArgs{DrawKind::Clipped, position, alpha, valueA, valueB, &clip, {}});
}

void UIQuad::PerspectiveRender(Graphics::CommandStream* stream, const ZhqVector2& position, float alpha,
                               const ZhqVector3& position3, float value)
{
    Draw(stream, DrawArgs{DrawKind::Perspective, position, alpha, 1.0f, value, nullptr, position3});
}

void UIQuad::Draw(Graphics::CommandStream* stream, const DrawArgs& args)
{
    if (stream == nullptr)
        return;
    uint8_t* record = stream->AllocateConstantData(QuadWord::kBytes);
    if (record == nullptr)
        return;
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    const float pixelScale = GetScreenMetrics().GetScreenPixelMultiplier();

    PutFloat(record, QuadWord::kSize, m_Size.x);
    PutFloat(record, QuadWord::kSize + 1, m_Size.y);
    PutFloat(record, QuadWord::kPosition, args.position.x);
    PutFloat(record, QuadWord::kPosition + 1, args.position.y);
    PutFloat(record, QuadWord::kUVSize, m_UVSize.x);
    PutFloat(record, QuadWord::kUVSize + 1, m_UVSize.y);
    PutFloat(record, QuadWord::kUVOffset, m_UVOffset.x);
    PutFloat(record, QuadWord::kUVOffset + 1, m_UVOffset.y);
    for (uint32_t i = 0; i < 4; ++i)
        PutFloat(record, QuadWord::kRotation + i, m_Rotation[i]);
    if (m_pMask != nullptr)
    {
        PutFloat(record, QuadWord::kMaskUVSize, m_pMask->uvSize.x);
        PutFloat(record, QuadWord::kMaskUVSize + 1, m_pMask->uvSize.y);
        PutFloat(record, QuadWord::kMaskUVOffset, -m_pMask->uvOffset.x);
        PutFloat(record, QuadWord::kMaskUVOffset + 1, -m_pMask->uvOffset.y);
        PutFloat(record, QuadWord::kMaskAtlasScale, m_pMask->atlasScale.x);
        PutFloat(record, QuadWord::kMaskAtlasScale + 1, m_pMask->atlasScale.y);
        PutFloat(record, QuadWord::kMaskAtlasOffset, m_pMask->atlasOffset.x);
        PutFloat(record, QuadWord::kMaskAtlasOffset + 1, m_pMask->atlasOffset.y);
    }
    PutFloat(record, QuadWord::kAtlasScale, m_AtlasScale.x);
    PutFloat(record, QuadWord::kAtlasScale + 1, m_AtlasScale.y);
    PutFloat(record, QuadWord::kAtlasOffset, m_AtlasOffset.x);
    PutFloat(record, QuadWord::kAtlasOffset + 1, m_AtlasOffset.y);
    for (uint32_t i = 0; i < 4; ++i)
        PutFloat(record, QuadWord::kColor + i, float((m_uColor >> (8 * i)) & 0xFF) * kByteToUnit);
    if (args.kind == DrawKind::Perspective)
    {
        PutFloat(record, QuadWord::kPerspective, args.position3.x);
        PutFloat(record, QuadWord::kPerspective + 1, args.position3.y);
        PutFloat(record, QuadWord::kPerspective + 2, args.position3.z);
    }
    PutFloat(record, QuadWord::kOpacity, args.alpha);
    if (args.kind == DrawKind::Clipped)
    {
        PutFloat(record, QuadWord::kClip, args.clip->minX * pixelScale);
        PutFloat(record, QuadWord::kClip + 1, args.clip->maxX * pixelScale);
        PutFloat(record, QuadWord::kClip + 2, args.clip->minY * pixelScale);
        PutFloat(record, QuadWord::kClip + 3, args.clip->maxY * pixelScale);
    }
    PutFloat(record, QuadWord::kValueB, args.valueB);
    PutFloat(record, QuadWord::kValueA, args.valueA);
    PutWord(record, QuadWord::kShading2, m_Shading[1]);
    PutWord(record, QuadWord::kShading3, pixelScale <= 1.0f ? m_Shading[2] : 0u);
    PutWord(record, QuadWord::kShading1, m_Shading[0]);
    PutWord(record, QuadWord::kTwoHandles, m_pTexture != nullptr ? m_pTexture->extra : 0u);
    PutTextureSize(record, QuadWord::kTextureSize1,
                   m_pTexture != nullptr ? m_pTexture->drawHandle : m_uTextureHandle);
    PutTextureSize(record, QuadWord::kTextureSize2, m_pTexture != nullptr ? m_pTexture->ownHandle : 0);
    if (m_pMask != nullptr)
    {
        const UITextureInfo* mask = m_pMask->texture;
        PutWord(record, QuadWord::kMaskTwoHandles, mask != nullptr ? mask->extra : 0u);
        PutTextureSize(record, QuadWord::kMaskSize1, mask != nullptr ? mask->drawHandle : 0);
        PutTextureSize(record, QuadWord::kMaskSize2, mask != nullptr ? mask->ownHandle : 0);
    }
    else
    {
        for (uint32_t i = 0; i < 4; ++i)
            PutWord(record, QuadWord::kMaskSize1 + i, 0);
    }

    // The binding: a handle that is 0 where one is required cancels the draw.
    Graphics::DrawState state;
    std::memset(&state, 0, sizeof(state));
    state.shaderPackage = 73;
    state.primitiveType = 2;
    if (manager != nullptr)
    {
        state.indexBuffer = manager->GetQuadIndexBuffer();
        state.vertexBuffer = manager->GetQuadVertexBuffer();
    }
    uint32_t slot = 0;
    if (m_pTexture != nullptr)
    {
        state.textureCount = 4;
        if (!BindRecord(*m_pTexture, state, slot))
            return;
    }
    else
    {
        state.textureCount = 2;
        if (m_uTextureHandle == 0)
            return;
        state.textures[slot++] = m_uTextureHandle;
    }
    // A mask without a texture (a sweep's rotation alone) binds nothing; a masked quad
    // whose mask texture is gone draws nothing.
    if (m_pMask != nullptr && m_pMask->texture != nullptr)
    {
        if (!BindRecord(*m_pMask->texture, state, slot))
            return;
    }
    else if (m_pMask != nullptr && m_uDrawMode == kMaskedDrawMode)
        return;
    uint16_t variant = m_uDrawMode;
    if (m_pTexture != nullptr && m_pTexture->extra == 0)
        variant = RemapVariant(variant);
    if (args.kind == DrawKind::Perspective)
        variant = kPerspectiveVariant;
    const Graphics::ShaderSet* shaders = Graphics::ShaderSet::Find("MenuShader");
    const uint32_t binding = stream->AddStateRecord(state);
    if (binding == 0 || binding == Graphics::kNoRecord)
        return;
    stream->Draw(binding, shaders != nullptr ? shaders->instance : 0, variant);
}
} // namespace KilnUI

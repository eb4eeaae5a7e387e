/*
 * Draws textured UI rectangles by writing a constant record for each one and issuing a draw of the
 * shared unit quad. Setters turn texel sizes and offsets into fractions of the texture and keep
 * them, so drawing mostly copies fields. The public render calls pack their arguments into
 * DrawArgs and meet in DrawWith, a template whose look-up object either asks for everything anew
 * or remembers answers across a run. Textures and masks are released through the global UI manager
 * when owned, and both quads and masks are placed in class caches, so they must be freed with
 * Destroy.
 */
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

// The position counts 4-byte words, not bytes: word 3 is written at byte 12. Copying by memcpy
// puts no alignment demand on the record.
void PutFloat(uint8_t* record, uint32_t word, float value)
{
    std::memcpy(record + word * 4, &value, 4);
}

void PutWord(uint8_t* record, uint32_t word, uint32_t value)
{
    std::memcpy(record + word * 4, &value, 4);
}

// Writes width and height into two neighbouring words. Handle 0 or a failed look-up gives 0 by 0,
// so the words never keep what the memory held before.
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
    // A non-zero extra means two handles, both required, drawHandle first. Otherwise ownHandle
    // alone is bound. Handles are checked before anything is written, so a refusal leaves slot and
    // state as they were.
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

// Gives the shader variant for a texture record whose extra is 0: 0 becomes 1, 5 becomes 4, and a
// mode without a case, such as 3, is kept. DrawWith applies it to the variant only, so m_uDrawMode
// still holds the mode that was set.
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

// Without a texture or a global manager there is nothing to do, so quads and masks can still be
// destroyed after the manager has gone.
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
    // Set once the object is constructed; Destroy reads it to choose between returning the memory
    // to the cache and a plain delete.
    mask->objectFlags = kCached;
    return mask;
}

UIMaskInfo::~UIMaskInfo()
{
    ReleaseMaskTexture();
}

// The flag is read first, because the destructor ends the object's life. Memory from the cache
// needs the explicit destructor call, as Return is only handed the storage; delete would give it
// to the wrong allocator.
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

// A borrowed texture is only forgotten, an owned one is released. Clearing both fields makes a
// second call harmless, which matters because the destructor calls this too.
void UIMaskInfo::ReleaseMaskTexture()
{
    if (ownsTexture)
        ReleaseManagerTexture(texture, false);
    texture = nullptr;
    ownsTexture = false;
}

// Stores the size as a fraction of the mask texture: 64 on a 256 wide mask gives 0.25. The pixel
// value is not kept, so dimensions must be set, and not zero, before the call.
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
    // The mask may come from the class cache, so it is freed through Destroy and not with delete.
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

// Null is ignored and the present texture stays. The new texture's dimensions are stored first
// because the fractions below divide by them: a texture size of 64 becomes 0.25 on a 256 wide
// texture and 0.5 on a 128 wide one.
void UIQuad::SetTexture(UITextureInfo* texture, bool own)
{
    if (texture == nullptr)
        return;
    // Setting the same texture again must not release it, since the quad goes on using it.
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

// The raw handle is drawn only while m_pTexture is null, so the texture record is dropped here.
// Dimensions, UV values and atlas values stay as the last texture left them.
void UIQuad::SetTextureHandle(uint16_t handle)
{
    if (m_bOwnsTexture)
        ReleaseManagerTexture(m_pTexture, false);
    m_pTexture = nullptr;
    m_bOwnsTexture = false;
    m_uTextureHandle = handle;
}

// Leaves m_uTextureHandle alone, so a raw handle set earlier is what the quad draws next. With no
// such handle the draw is cancelled.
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

// Keeps the texel size beside the fraction, so SetTexture can work the fraction out again for a
// texture of other dimensions.
void UIQuad::SetTextureSizeVal(float x, float y)
{
    m_TextureSize = {x, y};
    m_UVSize = {x / m_TextureDimensions.x, y / m_TextureDimensions.y};
}

// Makes the texture cover the quad at one texel per unit: a 128 wide quad over a 64 wide texture
// gets a UV size of 2. m_TextureSize is not changed, so a later SetTexture computes the UV size
// from that value instead.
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

// Gives the quad a mask with no texture, for callers that need only its other values. An existing
// mask is reused: its texture is released and its atlas values are reset to the whole range, while
// its UV size and offset stay. Null comes back when no mask could be created.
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
    // These are what SetMaskSizeVal and SetMaskOffsetVal divide by. The mask's UV values are not
    // worked out again here, so those setters belong after this call.
    m_pMask->dimensions = {float(mask->width), float(mask->height)};
    m_pMask->atlasOffset = {mask->uvOffset[0], mask->uvOffset[1]};
    m_pMask->atlasScale = {mask->uvSize[0], mask->uvSize[1]};
}

void UIQuad::Render(Graphics::CommandStream* stream, const ZhqVector2& position, float alpha, float valueA,
                    float valueB)
{
    Draw(stream, DrawArgs{DrawKind::Plain, position, alpha, valueA, valueB, nullptr, {}});
}

void UIQuad::ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, float alpha, float valueA,
                        float valueB, const AABB& clip)
{
    // The clip box is passed by address and read before the call returns; it is not kept.
    Draw(stream, DrawArgs{DrawKind::Clipped, position, alpha, valueA, valueB, &clip, {}});
}

// Has one free value instead of two: valueA is fixed at 1 and the argument goes in as valueB.
void UIQuad::PerspectiveRender(Graphics::CommandStream* stream, const ZhqVector2& position, float alpha,
                               const ZhqVector3& position3, float value)
{
    Draw(stream, DrawArgs{DrawKind::Perspective, position, alpha, 1.0f, value, nullptr, position3});
}

namespace
{
// What decides a quad's binding, and whether it draws at all.
struct BindingKey
{
    const UITextureInfo* texture;
    uint16_t handle;
    const UIMaskInfo* mask;
    const UITextureInfo* maskTexture;
    bool masked;

    // Two different masks count as equal when both exist and share a texture, since only the
    // texture is bound. Whether a mask exists still matters, because a masked quad whose mask has
    // no texture must not draw.
    bool operator==(const BindingKey& other) const
    {
        return texture == other.texture && handle == other.handle && (mask != nullptr) == (other.mask != nullptr) &&
               maskTexture == other.maskTexture && masked == other.masked;
    }
};

uint16_t MenuShaderInstance()
{
    const Graphics::ShaderSet* shaders = Graphics::ShaderSet::Find("MenuShader");
    return shaders != nullptr ? shaders->instance : 0;
}

// One draw's look-ups, each made as the draw reaches it.
struct SingleLookups
{
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    float pixelScale = GetScreenMetrics().GetScreenPixelMultiplier();

    void PutColor(uint8_t* record, uint32_t color)
    {
        // Channels are taken from the lowest byte up, so bits 0 to 7 fill the first colour word. A
        // byte of 255 becomes about 1.0 and 128 about 0.502.
        for (uint32_t i = 0; i < 4; ++i)
            PutFloat(record, QuadWord::kColor + i, float((color >> (8 * i)) & 0xFF) * kByteToUnit);
    }
    void PutSize(uint8_t* record, uint32_t word, uint16_t handle) { PutTextureSize(record, word, handle); }
    // Every draw builds and adds its own binding.
    static constexpr bool kSharesBindings = false;
    uint16_t Shaders() { return MenuShaderInstance(); }
};

// A run's look-ups: made once, or kept from the quad before. Nothing the run reads changes
// while it records (one thread records a stream).
struct RunLookups
{
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    float pixelScale = GetScreenMetrics().GetScreenPixelMultiplier();
    uint16_t shaders = MenuShaderInstance();

    uint32_t lastColor = 0;
    float channels[4] = {};
    // Needed because 0 is a valid colour: without the flag a first quad of colour 0 would seem to
    // match lastColor. The result would happen to be the same only while channels starts at zero.
    bool haveColor = false;

    struct Size
    {
        uint16_t handle;
        uint32_t width, height;
    };
    // One quad asks for at most four sizes, two for its texture and two for its mask, so a run
    // that repeats the same textures can be served from here.
    Size sizes[4] = {};
    uint32_t sizeCount = 0;

    static constexpr bool kSharesBindings = true;
    BindingKey lastKey{};
    uint32_t lastBinding = 0;

    void PutColor(uint8_t* record, uint32_t color)
    {
        if (!haveColor || color != lastColor)
        {
            for (uint32_t i = 0; i < 4; ++i)
                channels[i] = float((color >> (8 * i)) & 0xFF) * kByteToUnit;
            lastColor = color;
            haveColor = true;
        }
        for (uint32_t i = 0; i < 4; ++i)
            PutFloat(record, QuadWord::kColor + i, channels[i]);
    }
    void PutSize(uint8_t* record, uint32_t word, uint16_t handle)
    {
        // Answered without the table, so the table never holds handle 0.
        if (handle == 0)
        {
            PutWord(record, word, 0);
            PutWord(record, word + 1, 0);
            return;
        }
        for (uint32_t i = 0; i < sizeCount; ++i)
            if (sizes[i].handle == handle)
            {
                PutWord(record, word, sizes[i].width);
                PutWord(record, word + 1, sizes[i].height);
                return;
            }
        // The size goes straight into the record and is then read back to be remembered. A failed
        // look-up is remembered too, as 0 by 0, and is not tried again while its entry lasts.
        PutTextureSize(record, word, handle);
        uint32_t width = 0, height = 0;
        std::memcpy(&width, record + word * 4, 4);
        std::memcpy(&height, record + (word + 1) * 4, 4);
        // Fills the four entries in turn, then overwrites one picked by the low two bits: handle
        // 13 replaces entry 1. Losing an entry costs only another look-up.
        sizes[sizeCount < 4 ? sizeCount++ : (handle & 3u)] = Size{handle, width, height};
    }
    // A binding equal to the last one added is the one the stream would give back again.
    uint32_t Reuse(const BindingKey& key)
    {
        // Only the last binding is remembered. For textures A, B, A the third quad builds its
        // binding again, as B's key replaced A's. The 0 returned tells DrawWith to build one.
        if (lastBinding != 0 && !(key == lastKey))
            lastBinding = 0;
        return lastBinding;
    }
    void Keep(const BindingKey& key, uint32_t binding)
    {
        lastKey = key;
        lastBinding = binding;
    }
    uint16_t Shaders() const { return shaders; }
};
} // namespace

// Fills the constant record, finds or builds the binding, then draws. Each early return drops this
// quad alone; in a run the next one still draws. The two look-up types must offer the same
// members, as this is the only drawing path.
template <class Lookups> void UIQuad::DrawWith(Graphics::CommandStream* stream, const DrawArgs& args, Lookups& lookups)
{
    if (stream == nullptr)
        return;
    uint8_t* record = stream->AllocateConstantData(QuadWord::kBytes);
    if (record == nullptr)
        return;
    const float pixelScale = lookups.pixelScale;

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
    // Written whenever a mask exists, even one without a texture. The mask's UV offset goes in
    // negated, unlike the quad's own: 0.25 is written as -0.25.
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
    lookups.PutColor(record, m_uColor);
    if (args.kind == DrawKind::Perspective)
    {
        PutFloat(record, QuadWord::kPerspective, args.position3.x);
        PutFloat(record, QuadWord::kPerspective + 1, args.position3.y);
        PutFloat(record, QuadWord::kPerspective + 2, args.position3.z);
    }
    PutFloat(record, QuadWord::kOpacity, args.alpha);
    if (args.kind == DrawKind::Clipped)
    {
        // The words run minX, maxX, minY, maxY, not corner by corner, and are scaled to real
        // pixels. At a scale of 2 a box from (10, 20) to (110, 70) is written as 20, 220, 40, 140.
        // The Clipped kind requires a clip box.
        PutFloat(record, QuadWord::kClip, args.clip->minX * pixelScale);
        PutFloat(record, QuadWord::kClip + 1, args.clip->maxX * pixelScale);
        PutFloat(record, QuadWord::kClip + 2, args.clip->minY * pixelScale);
        PutFloat(record, QuadWord::kClip + 3, args.clip->maxY * pixelScale);
    }
    else
    {
        // Constant memory is reused from frame to frame: an unclipped draw has no clip box,
        // not the one an earlier draw left there.
        for (uint32_t i = 0; i < 4; ++i)
            PutFloat(record, QuadWord::kClip + i, 0.0f);
    }
    PutFloat(record, QuadWord::kValueB, args.valueB);
    PutFloat(record, QuadWord::kValueA, args.valueA);
    PutWord(record, QuadWord::kShading2, m_Shading[1]);
    // The third shading value counts only up to a pixel scale of 1; above that 0 is written and
    // the stored value is left alone.
    PutWord(record, QuadWord::kShading3, pixelScale <= 1.0f ? m_Shading[2] : 0u);
    PutWord(record, QuadWord::kShading1, m_Shading[0]);
    PutWord(record, QuadWord::kTwoHandles, m_pTexture != nullptr ? m_pTexture->extra : 0u);
    lookups.PutSize(record, QuadWord::kTextureSize1, m_pTexture != nullptr ? m_pTexture->drawHandle : m_uTextureHandle);
    lookups.PutSize(record, QuadWord::kTextureSize2, m_pTexture != nullptr ? m_pTexture->ownHandle : 0);
    const UITextureInfo* mask = m_pMask != nullptr ? m_pMask->texture : nullptr;
    if (m_pMask != nullptr)
    {
        PutWord(record, QuadWord::kMaskTwoHandles, mask != nullptr ? mask->extra : 0u);
        lookups.PutSize(record, QuadWord::kMaskSize1, mask != nullptr ? mask->drawHandle : 0);
        lookups.PutSize(record, QuadWord::kMaskSize2, mask != nullptr ? mask->ownHandle : 0);
    }
    else
    {
        for (uint32_t i = 0; i < 4; ++i)
            PutWord(record, QuadWord::kMaskSize1 + i, 0);
    }

    BindingKey key{};
    uint32_t binding = 0;
    // Decided at compile time: a single draw skips the key and always builds, a run first tries
    // the binding of the quad before.
    if constexpr (Lookups::kSharesBindings)
    {
        key = BindingKey{m_pTexture, m_uTextureHandle, m_pMask, mask, m_uDrawMode == kMaskedDrawMode};
        binding = lookups.Reuse(key);
    }
    if (binding == 0)
    {
        // The binding: a handle that is 0 where one is required cancels the draw.
        Graphics::DrawState state;
        // Clears the texture slots that are not filled below, along with any padding, so nothing
        // undefined goes into the state record.
        std::memset(&state, 0, sizeof(state));
        state.shaderPackage = 73;
        state.primitiveType = QuadWord::kUnitQuadPrimitiveType;
        state.primitiveCount = QuadWord::kUnitQuadPrimitives;
        if (lookups.manager != nullptr)
        {
            state.indexBuffer = lookups.manager->GetQuadIndexBuffer();
            state.vertexBuffer = lookups.manager->GetQuadVertexBuffer();
        }
        uint32_t slot = 0;
        if (m_pTexture != nullptr)
        {
            // Room for two handles of the texture and two of the mask. They are packed without
            // gaps: a texture with one handle puts the mask's first handle in slot 1, one with two
            // puts it in slot 2. The record carries both extra values.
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
        if (mask != nullptr)
        {
            if (!BindRecord(*mask, state, slot))
                return;
        }
        else if (m_pMask != nullptr && m_uDrawMode == kMaskedDrawMode)
            return;
        binding = stream->AddStateRecord(state);
        if (binding == 0 || binding == Graphics::kNoRecord)
            return;
        // Kept only after the stream has accepted the record, so a refused binding is never
        // reused.
        if constexpr (Lookups::kSharesBindings)
            lookups.Keep(key, binding);
    }
    // The later choice wins: the mode set on the quad, then the remapped one for a texture record
    // with extra 0, then the perspective variant whatever the mode. A quad drawn from a raw handle
    // is not remapped.
    uint16_t variant = m_uDrawMode;
    if (m_pTexture != nullptr && m_pTexture->extra == 0)
        variant = RemapVariant(variant);
    if (args.kind == DrawKind::Perspective)
        variant = kPerspectiveVariant;
    stream->Draw(binding, lookups.Shaders(), variant);
}

void UIQuad::Draw(Graphics::CommandStream* stream, const DrawArgs& args)
{
    SingleLookups lookups;
    DrawWith(stream, args, lookups);
}

// Draws the items in array order with the same alpha, values and clip box; only the position
// changes between them. The look-ups live for this one call, so nothing remembered can outlast a
// change made between runs. Each item must have a quad.
void UIQuad::RenderRun(Graphics::CommandStream* stream, const UIQuadRunItem* items, uint32_t count, float alpha,
                       float valueA, float valueB, const AABB* clip)
{
    if (stream == nullptr || count == 0)
        return;
    RunLookups lookups;
    DrawArgs args{clip != nullptr ? DrawKind::Clipped : DrawKind::Plain, {}, alpha, valueA, valueB, clip, {}};
    for (uint32_t i = 0; i < count; ++i)
    {
        args.position = items[i].position;
        items[i].quad->DrawWith(stream, args, lookups);
    }
}
} // namespace KilnUI

#pragma once
// The textured, tinted, optionally rotated and masked rectangle that image-like controls draw.
// A draw is one 208-byte constant record (Render/QuadDrawRecord.h), one texture binding and
// one draw of the UI manager's unit quad. Textures belong to the UI manager's texture table.
#include <cstdint>

#include "Types/Math/ZhqVector.h"

namespace Graphics
{
class CommandStream;
}

namespace KilnUI
{
class UITextureInfo;
struct AABB;

class UIMaskInfo
{
public:
    static constexpr uint32_t kCached = 0x2;

    // From the "UIMaskInfo" cache, reset and marked cached; null when no memory is left.
    static UIMaskInfo* Create();
    UIMaskInfo() = default;
    // Releases an owned mask texture.
    virtual ~UIMaskInfo();
    // Back to the cache (a cached one), or deleted.
    virtual void Destroy();

    void SetMaskSizeVal(float x, float y);
    void SetMaskSize(const ZhqVector2& v) { SetMaskSizeVal(v.x, v.y); }
    void SetMaskSizeX(float x) { SetMaskSizeVal(x, uvSize.y * dimensions.y); }
    void SetMaskSizeY(float y) { SetMaskSizeVal(uvSize.x * dimensions.x, y); }
    void SetMaskOffsetVal(float x, float y);
    void SetMaskOffset(const ZhqVector2& v) { SetMaskOffsetVal(v.x, v.y); }
    void SetMaskOffsetX(float x) { SetMaskOffsetVal(x, uvOffset.y * dimensions.y); }
    void SetMaskOffsetY(float y) { SetMaskOffsetVal(uvOffset.x * dimensions.x, y); }
    void SetMaskSizeU(float u) { uvSize.x = u; }
    void SetMaskSizeV(float v) { uvSize.y = v; }
    void SetMaskOffsetU(float u) { uvOffset.x = u; }
    void SetMaskOffsetV(float v) { uvOffset.y = v; }
    void SetMaskAtlasScale(const ZhqVector2& v) { atlasScale = v; }
    void SetMaskAtlasScaleVal(float x, float y) { atlasScale = {x, y}; }
    void SetMaskAtlasOffset(const ZhqVector2& v) { atlasOffset = v; }
    void SetMaskAtlasOffsetVal(float x, float y) { atlasOffset = {x, y}; }
    // Releases an owned mask texture and forgets it.
    void ReleaseMaskTexture();

    ZhqVector2 uvSize{1.0f, 1.0f};
    ZhqVector2 uvOffset{0.0f, 0.0f};
    ZhqVector2 atlasScale{1.0f, 1.0f};
    ZhqVector2 atlasOffset{0.0f, 0.0f};
    ZhqVector2 dimensions{1.0f, 1.0f};
    UITextureInfo* texture = nullptr;
    uint32_t objectFlags = 0;
    bool ownsTexture = false;
};

class UIQuad;

// One quad of a run drawn by UIQuad::RenderRun, at its screen position.
struct UIQuadRunItem
{
    UIQuad* quad;
    ZhqVector2 position;
};

class UIQuad
{
public:
    static constexpr uint32_t kCached = 0x2;
    static constexpr uint16_t kMaskedDrawMode = 7;
    static constexpr uint16_t kPerspectiveVariant = 22;

    // From the "UIQuad" cache, marked cached; null when no memory is left.
    static UIQuad* Create();
    UIQuad() = default;
    UIQuad(const UIQuad&) = delete;
    UIQuad& operator=(const UIQuad&) = delete;
    // Releases an owned texture, an owned mask texture and the mask info.
    virtual ~UIQuad();
    // Back to the cache (a cached one), or deleted.
    virtual void Destroy();

    // Null does nothing.
    void SetTexture(UITextureInfo* texture, bool own);
    void SetTextureHandle(uint16_t handle);
    void ReleaseTexture();
    void ReleaseAndUnloadTexture();

    // Pixel-space setters keep the normalized values in step.
    void SetTextureOffsetVal(float x, float y);
    void SetTextureOffset(const ZhqVector2& v) { SetTextureOffsetVal(v.x, v.y); }
    void SetTextureOffsetX(float x) { SetTextureOffsetVal(x, m_TextureOffset.y); }
    void SetTextureOffsetY(float y) { SetTextureOffsetVal(m_TextureOffset.x, y); }
    void SetTextureSizeVal(float x, float y);
    void SetTextureSize(const ZhqVector2& v) { SetTextureSizeVal(v.x, v.y); }
    void SetTextureSizeX(float x) { SetTextureSizeVal(x, m_TextureSize.y); }
    void SetTextureSizeY(float y) { SetTextureSizeVal(m_TextureSize.x, y); }
    void SetSizeVal(float x, float y);
    void SetSize(const ZhqVector2& v) { SetSizeVal(v.x, v.y); }

    // Normalized setters store as given.
    void SetTextureOffsetUVVal(float u, float v) { m_UVOffset = {u, v}; }
    void SetTextureOffsetUV(const ZhqVector2& v) { m_UVOffset = v; }
    void SetTextureOffsetU(float u) { m_UVOffset.x = u; }
    void SetTextureOffsetV(float v) { m_UVOffset.y = v; }
    void SetTextureSizeUVVal(float u, float v) { m_UVSize = {u, v}; }
    void SetTextureSizeUV(const ZhqVector2& v) { m_UVSize = v; }
    void SetTextureSizeU(float u) { m_UVSize.x = u; }
    void SetTextureSizeV(float v) { m_UVSize.y = v; }
    void SetTextureAtlasOffset(const ZhqVector2& v) { m_AtlasOffset = v; }
    void SetTextureAtlasOffsetVal(float x, float y) { m_AtlasOffset = {x, y}; }
    void SetTextureAtlasScale(const ZhqVector2& v) { m_AtlasScale = v; }
    void SetTextureAtlasScaleVal(float x, float y) { m_AtlasScale = {x, y}; }
    void SetColor(uint32_t color) { m_uColor = color; }
    // cos, -sin, sin, cos.
    void SetRotation(float a, float b, float c, float d);
    void SetDrawMode(uint16_t mode) { m_uDrawMode = mode; }
    void SetTransformMode(uint16_t mode) { m_uTransformMode = mode; }
    void SetShading(uint8_t first, uint8_t second, uint8_t third);
    // The three shading switches: tiling, linear colour and point sampling (on by default).
    void SetTiling(bool on) { m_Shading[0] = on ? 1 : 0; }
    void SetLinearColor(bool on) { m_Shading[1] = on ? 1 : 0; }
    void SetPointSampling(bool on) { m_Shading[2] = on ? 1 : 0; }
    bool IsTiling() const { return m_Shading[0] != 0; }
    bool IsLinearColor() const { return m_Shading[1] != 0; }
    bool IsPointSampling() const { return m_Shading[2] != 0; }
    const float* GetRotation() const { return m_Rotation; }

    UITextureInfo* GetTexture() const { return m_pTexture; }
    bool HasTexture() const { return m_pTexture != nullptr; }
    UIMaskInfo* GetMaskInfo() const { return m_pMask; }
    bool HasMaskInfo() const { return m_pMask != nullptr; }
    const ZhqVector2& GetSize() const { return m_Size; }
    const ZhqVector2& GetUVSize() const { return m_UVSize; }
    const ZhqVector2& GetUVOffset() const { return m_UVOffset; }
    const ZhqVector2& GetTextureSize() const { return m_TextureSize; }
    const ZhqVector2& GetTextureOffset() const { return m_TextureOffset; }
    uint16_t GetDrawMode() const { return m_uDrawMode; }
    uint16_t GetTransformMode() const { return m_uTransformMode; }

    // A cleared mask (its owned texture released) or a new one; null when none is available.
    UIMaskInfo* CreateEmptyMaskInfo();
    // Null does nothing; otherwise the quad draws masked (mode 7).
    void SetMaskTexture(UITextureInfo* mask, bool own);

    // position: the owner's screen position; alpha: its opacity times the inherited one.
    void Render(Graphics::CommandStream* stream, const ZhqVector2& position, float alpha, float valueA, float valueB);
    void ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, float alpha, float valueA,
                    float valueB, const AABB& clip);
    void PerspectiveRender(Graphics::CommandStream* stream, const ZhqVector2& position, float alpha,
                           const ZhqVector3& position3, float value);
    // The quads in order, each recorded exactly as its Render (clip null) or ClipRender would
    // record it. The look-ups they share (screen scale, shader set, texture sizes, colour, a
    // binding equal to the one before) are made once for the run.
    static void RenderRun(Graphics::CommandStream* stream, const UIQuadRunItem* items, uint32_t count, float alpha,
                          float valueA, float valueB, const AABB* clip);

private:
    enum class DrawKind
    {
        Plain,
        Clipped,
        Perspective
    };
    struct DrawArgs
    {
        DrawKind kind;
        ZhqVector2 position;
        float alpha;
        float valueA;
        float valueB;
        const AABB* clip;
        ZhqVector3 position3;
    };
    void Draw(Graphics::CommandStream* stream, const DrawArgs& args);
    // The one body of every draw; the look-ups are one draw's own (Draw) or a run's (RenderRun).
    template <class Lookups> void DrawWith(Graphics::CommandStream* stream, const DrawArgs& args, Lookups& lookups);

public:
    uint32_t objectFlags = 0;

private:
    ZhqVector2 m_Size{0.0f, 0.0f};
    ZhqVector2 m_TextureOffset{0.0f, 0.0f};
    uint32_t m_uColor = 0xFFFFFFFFu;
    ZhqVector2 m_UVSize{1.0f, 1.0f};
    ZhqVector2 m_UVOffset{0.0f, 0.0f};
    ZhqVector2 m_AtlasScale{1.0f, 1.0f};
    ZhqVector2 m_AtlasOffset{0.0f, 0.0f};
    float m_Rotation[4] = {1.0f, -0.0f, 0.0f, 1.0f};
    uint16_t m_uTextureHandle = 0;
    uint16_t m_uDrawMode = 0;
    uint16_t m_uTransformMode = 7;
    UITextureInfo* m_pTexture = nullptr;
    UIMaskInfo* m_pMask = nullptr;
    ZhqVector2 m_TextureSize{0.0f, 0.0f};
    ZhqVector2 m_TextureDimensions{1.0f, 1.0f};
    uint8_t m_Shading[3] = {0, 0, 1};
    bool m_bOwnsTexture = false;
};
} // namespace KilnUI

/*
 * Keeps one textured quad in step with the control's state. XML and the setters store values in
 * the fields or directly in the quad, and Initialize settles size, sampling and draw mode once the
 * attributes are in. UpdateQuad then derives the quad's size, texture area and rotation from those
 * fields, and does nothing until the control is INITIALIZED. The render methods only pass the
 * finished quad a position and alpha, so a change to a field shows after the next rebuild.
 */
#include "KilnUI/Controls/Image/ImageControl.h"

#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Managers/IconManager.h"
#include "KilnUI/Manager/UIManager.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "KilnUI/Textures/UITextureInfo.h"
#include "Platform/NumberConversion.h"

#include <cmath>
#include <cstring>
#include <new>
#include <strings.h>

namespace KilnUI
{
namespace
{
constexpr float kDegreesToRadians = 3.14159265358979323846f / 180.0f;

// The image's own limit is shorter than the shared attribute buffer.
bool ReadImageAttribute(const XML::Element& element, const char* name, char (&value)[kMaxAttributeLength])
{
    // The buffer may already be overwritten when this returns false, so callers use it only on
    // true. A value of 127 characters passes, one of 128 does not.
    return ReadAttribute(element, name, value) && std::strlen(value) < ImageControl::kMaxImageAttribute;
}

// At least one column: a texture narrower than a cell still has cell 0.
uint32_t CellColumns(float textureWidth, float cellWidth)
{
    // Written as a negated test so that NaN takes this branch too, along with zero and negative
    // widths.
    if (!(cellWidth > 0.0f))
        return 1;
    // A 250 pixel texture with 64 pixel cells has 3 whole columns. The lower bound of 1 keeps the
    // callers' division and modulo by the column count defined.
    const int32_t columns = Platform::FloorToInt32Clamped(textureWidth / cellWidth, 1, 0x7FFFFFFF);
    return static_cast<uint32_t>(columns);
}

UITextureInfo* LookUpTexture(const char* name, ControlBase* requester)
{
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    return manager && name ? manager->GetTexture(name, requester) : nullptr;
}
} // namespace

ImageControl* ImageControl::Create()
{
    void* memory = GetClassCache(CacheId::ImageControl).Take(sizeof(ImageControl));
    if (!memory)
        return nullptr;
    // Constructed in place in a block of the class cache. DestroyControl hands it back to that
    // same cache, so the object must not be deleted directly.
    auto* control = ::new (memory) ImageControl();
    control->SetFlags(POOLED);
    return control;
}

ImageControl::ImageControl()
{
    m_eType = kTypeCode;
    LuaSystem::LiveObjects::Register(this, "ImageControl"); // scripts reach it under its own type
}

ImageControl::~ImageControl() = default;

void ImageControl::DestroyControl()
{
    DestroyAndReturn(GetClassCache(CacheId::ImageControl));
}

void ImageControl::PushSelf(lua_State* state)
{
    TypeExposures::PushInstance<ImageControl>(state, this);
}

uint32_t ImageControl::GetMemSize()
{
    // sizeof covers the embedded quad, but not text that m_IconName keeps on the heap.
    return GetChildMemSize() + static_cast<uint32_t>(sizeof(ImageControl));
}

void ImageControl::SetImageFlag(uint32_t flag, bool on)
{
    if (on)
        m_uImageFlags |= flag;
    else
        m_uImageFlags &= ~flag;
}

ZhqVector2 ImageControl::TextureDimensions() const
{
    const UITextureInfo* texture = m_Quad.GetTexture();
    if (!texture)
        return {1.0f, 1.0f};
    return {float(texture->width), float(texture->height)};
}

void ImageControl::SetQuadSize(const ZhqVector2& size)
{
    // The quad's size setter also derives the texture-unit size; keep the one already set.
    const ZhqVector2 uv = m_Quad.GetUVSize();
    m_Quad.SetSize(size);
    m_Quad.SetTextureSizeUV(uv);
}

void ImageControl::BuildFromXML(const XML::Element& element, ContextBase* context)
{
    BuildCoreFromXML(element, context);
    ControlBase::BuildFromXML(element, context);
}

void ImageControl::BuildCoreFromXML(const XML::Element& element, ContextBase* context)
{
    // The style goes first so that the element's own attributes, read below, have the last word.
    BuildFromStyle(element, context);
    char value[kMaxAttributeLength];
    ZhqVector2 pair;
    // The quad takes ownership here, but m_TextureSize is not updated yet. Initialize reads the
    // dimensions later.
    if (ReadImageAttribute(element, "Texture", value))
        m_Quad.SetTexture(LookUpTexture(value, this), true);
    if (ReadImageAttribute(element, "TextureOffset", value))
    {
        ParseVector2(value, pair);
        m_Quad.SetTextureOffset(pair);
    }
    // A false value does not clear the flag, so it cannot undo one that is already set. FlipX,
    // FlipY and ColorSpace below can do both.
    if (ReadImageAttribute(element, "NormalizedQuad", value) && ParseBool(value))
        m_uImageFlags |= kDirectUV;
    // Giving a size or offset in texture units implies kDirectUV. Without the flag, Initialize
    // would replace the size with one derived from pixels.
    if (ReadImageAttribute(element, "TextureSizeUV", value))
    {
        ParseVector2(value, pair);
        m_uImageFlags |= kDirectUV;
        m_Quad.SetTextureSizeUV(pair);
    }
    if (ReadImageAttribute(element, "TextureOffsetUV", value))
    {
        ParseVector2(value, pair);
        m_uImageFlags |= kDirectUV;
        m_Quad.SetTextureOffsetUV(pair);
    }
    // The mask has to be set before its offset is read, because SetMaskOffsetVal does nothing
    // while the quad has no mask info.
    if (ReadImageAttribute(element, "MaskTexture", value))
        m_Quad.SetMaskTexture(LookUpTexture(value, this), true);
    if (ReadImageAttribute(element, "MaskTextureOffset", value))
    {
        ParseVector2(value, pair);
        SetMaskOffsetVal(pair.x, pair.y);
    }
    if (ReadImageAttribute(element, "StretchMode", value))
        ParseImageStretchMode(value, m_eStretch);
    // Only the first letter counts, in either case. Other values leave the flag as it is, and
    // without the flag Initialize selects point sampling.
    if (ReadImageAttribute(element, "Sampler", value) && (value[0] == 'l' || value[0] == 'L'))
        m_uImageFlags |= kLinearSampler;
    // Before initialization this only stores the angle, since UpdateQuad returns early. The
    // rebuild in Initialize applies it.
    if (ReadImageAttribute(element, "Rotate", value))
        Rotate(TokenToFloat(UIToken{value, static_cast<uint32_t>(std::strlen(value))}));
    if (ReadImageAttribute(element, "Scale", value))
        Scale(TokenToFloat(UIToken{value, static_cast<uint32_t>(std::strlen(value))}));
    if (ReadImageAttribute(element, "FlipX", value))
        SetImageFlag(kFlippedX, ParseBool(value));
    if (ReadImageAttribute(element, "FlipY", value))
        SetImageFlag(kFlippedY, ParseBool(value));
    if (ReadImageAttribute(element, "ColorSpace", value))
        SetImageFlag(kLinearColor, strcasecmp(value, "Linear") == 0);
    // Only the name and size are kept here. The lookup waits for Initialize because an icon size
    // of 0 means the control's width, which may not be known yet.
    if (ReadImageAttribute(element, "Icon", value) && IconManager::GetInstance())
    {
        // A second buffer, because value still holds the icon name that is stored below.
        char size[kMaxAttributeLength];
        m_uIconSize = ReadImageAttribute(element, "IconSize", size) ? static_cast<uint32_t>(ParseInt(size)) : 0u;
        m_IconName = value;
    }
}

// Can run more than once: SetLinearColor calls it again to apply its flag. The base part is
// skipped when INITIALIZED is already set, while the quad's settings and the icon are worked out
// anew.
void ImageControl::Initialize()
{
    // Parent sizing comes before the zero tests below, so an axis it fills is not replaced by the
    // texture's size.
    if (m_pParent && (m_uLayoutFlags & (0x100u | 0x200u)))
        ApplyParentSizing(GetSizeOfNextParentWhoDoesNotAutosize(m_pParent));
    m_Quad.SetPointSampling((m_uImageFlags & kLinearSampler) == 0);
    const bool linearColor = (m_uImageFlags & kLinearColor) != 0;
    m_Quad.SetLinearColor(linearColor);
    if (linearColor)
    {
        // Linear colour picks the draw mode from the mask: 0 without one, 2 when its texture has a
        // nonzero extra, otherwise 5. A mask whose texture is null also gets 5.
        const UIMaskInfo* mask = m_Quad.GetMaskInfo();
        if (!mask)
            m_Quad.SetDrawMode(0);
        else
            m_Quad.SetDrawMode(mask->texture && mask->texture->extra != 0 ? 2 : 5);
    }
    if (m_Quad.HasTexture())
    {
        m_TextureSize = TextureDimensions();
        // Each axis is filled on its own: a control of 64 x 0 with a 128 x 32 texture becomes 64 x
        // 32.
        if (m_Size.x == 0.0f)
            m_Size.x = m_TextureSize.x;
        if (m_Size.y == 0.0f)
            m_Size.y = m_TextureSize.y;
    }
    if (!(m_uFlags & INITIALIZED))
        ControlBase::Initialize();
    if (m_eStretch != ImageStretchMode::NotSet)
    {
        // The size is only being reapplied here, so the layout flags are put back in case the size
        // setter changes them.
        const uint32_t layout = m_uLayoutFlags;
        SetSizeVal(m_Size.x, m_Size.y);
        m_uLayoutFlags = layout;
    }
    else
    {
        SetQuadSize(m_Size);
        if (!(m_uImageFlags & kDirectUV) && m_Quad.HasTexture())
        {
            m_Quad.SetTextureSize(m_Size);
            if (UIMaskInfo* mask = m_Quad.GetMaskInfo())
            {
                mask->SetMaskSizeU(m_Size.x / mask->dimensions.x);
                mask->SetMaskSizeV(m_Size.y / mask->dimensions.y);
            }
        }
        UpdateQuad();
    }
    // Comes last because the icon lookup may need the final width, and because SetIcon replaces
    // the texture size and sampling chosen above.
    if (!m_IconName.empty())
        SetIcon(m_IconName.c_str(), m_uIconSize);
}

void ImageControl::ProcessAnchoring()
{
    ControlBase::ProcessAnchoring();
    // Anchoring can change the control's size, so the quad is rebuilt after the base has finished.
    UpdateQuad();
}

// Rebuilds the quad from the current fields. It writes m_Size directly where the control adopts
// the texture's size; going through SetSizeVal would call this method again without end.
void ImageControl::UpdateQuad()
{
    if (!(m_uFlags & INITIALIZED))
        return;
    // The quad is unrotated while its sizes are set. The real rotation goes in at the end.
    m_Quad.SetRotation(1.0f, -0.0f, 0.0f, 1.0f);
    if (m_eStretch == ImageStretchMode::Auto)
        m_Size = m_TextureSize;
    if (m_uImageFlags & kDirectUV)
        SetQuadSize(m_Size);
    else
        m_Quad.SetSize(m_Size); // one texture pixel per screen pixel

    const ImageStretchResult stretch = ImageStretch(m_eStretch, m_Size, m_TextureSize);
    if (stretch.resizeControl)
        m_Size = m_TextureSize;
    if (stretch.tile)
        m_Quad.SetTiling(true);
    if (stretch.setTextureSize)
        m_Quad.SetTextureSize(stretch.textureSize);
    // The drawn size is set after the texture area, through the helper that preserves it. A plain
    // SetSize here would derive the area anew and lose the stretch result.
    SetQuadSize(stretch.quadSize);

    if (UIMaskInfo* mask = m_Quad.GetMaskInfo())
    {
        mask->SetMaskSizeU(1.0f);
        mask->SetMaskSizeV(1.0f);
    }
    const float c = std::cos(m_fAngle);
    const float s = std::sin(m_fAngle);
    // Flips negate the diagonal terms. At angle 0, a horizontal flip gives (-1, 0, 0, 1), which
    // mirrors x and leaves y alone.
    float a = c;
    float d = c;
    if (m_uImageFlags & kFlippedX)
        a = -a;
    if (m_uImageFlags & kFlippedY)
        d = -d;
    m_Quad.SetRotation(a, -s, s, d);
}

void ImageControl::SetSizeVal(float x, float y)
{
    ControlBase::SetSizeVal(x, y);
    UpdateQuad();
}

void ImageControl::SetColor(uint32_t color)
{
    m_Quad.SetColor(color);
}

bool ImageControl::SetTexture(UITextureInfo* texture, bool own)
{
    m_Quad.SetTexture(texture, own);
    if (m_Quad.HasTexture())
        m_TextureSize = TextureDimensions();
    // Auto takes its size from the new texture. Other modes reapply the current size so the
    // stretch is worked out for the new dimensions. If an axis is still 0, nothing is rebuilt here
    // and Initialize fills the size in.
    if (m_eStretch == ImageStretchMode::Auto)
        UpdateQuad();
    else if (m_Size.x > 0.0f && m_Size.y > 0.0f)
        SetSizeVal(m_Size.x, m_Size.y);
    return texture != nullptr;
}

bool ImageControl::SetTexture(const char* name)
{
    UITextureInfo* texture = LookUpTexture(name, this);
    if (!texture)
        return false;
    SetTexture(texture, true);
    return true;
}

bool ImageControl::SetTexture(const char16_t* name)
{
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    UITextureInfo* texture = manager && name ? manager->GetTexture(name, this) : nullptr;
    if (!texture)
        return false;
    SetTexture(texture, true);
    return true;
}

void ImageControl::SetTextureSizeVal(float width, float height)
{
    // The field is updated along with the quad because UpdateQuad computes the stretch from the
    // field.
    m_TextureSize = {width, height};
    m_Quad.SetTextureSizeVal(width, height);
}

// With a 256 pixel wide texture and a 64 x 64 control there are 4 columns, so index 6 is column 2,
// row 1, at offset (128, 64).
void ImageControl::SetAtlasIndex(uint8_t index)
{
    const uint32_t columns = CellColumns(TextureDimensions().x, m_Size.x);
    m_Quad.SetTextureOffsetVal(float(index % columns) * m_Size.x, float(index / columns) * m_Size.y);
}

uint16_t ImageControl::GetTextureHandle() const
{
    const UITextureInfo* texture = m_Quad.GetTexture();
    return texture ? texture->ownHandle : 0;
}

void ImageControl::Rotate(float degrees)
{
    // The sign is turned and the angle kept in radians: Rotate(90) stores about -1.571.
    m_fAngle = -degrees * kDegreesToRadians;
    UpdateQuad();
}

void ImageControl::Scale(float factor)
{
    m_fScale = factor;
    UpdateQuad();
}

void ImageControl::FlipHorizontal(bool on)
{
    SetImageFlag(kFlippedX, on);
    UpdateQuad();
}

void ImageControl::FlipVertical(bool on)
{
    SetImageFlag(kFlippedY, on);
    UpdateQuad();
}

void ImageControl::SetLinearColor(bool on)
{
    SetImageFlag(kLinearColor, on);
    // Initialize is where the flag reaches the quad and the draw mode is chosen, so UpdateQuad
    // alone would not be enough. On a control not yet initialized this also runs the base
    // initialization.
    Initialize();
}

bool ImageControl::SetIcon(const char* name, uint32_t size)
{
    IconManager* icons = IconManager::GetInstance();
    if (!name || !name[0] || !icons)
        return false;
    // A width of 40.7 asks for a 40 pixel icon.
    if (size == 0)
        size = static_cast<uint32_t>(Platform::FloorToInt32Clamped(m_Size.x, 0, 0x7FFFFFFF));
    IconPlacement placement{};
    if (!icons->FindIconAtlasNearestSize(name, static_cast<int32_t>(size), &placement, false))
        return false;
    // Forces a terminator into the last element, so reading the name cannot run past the array.
    placement.fileName[sizeof(placement.fileName) / sizeof(placement.fileName[0]) - 1] = 0;
    SetTexture(placement.fileName);
    const float cell = float(placement.size);
    m_Quad.SetTextureOffsetVal(float(placement.x), float(placement.y));
    // SetTexture has just stored the dimensions of the whole atlas. They must be replaced by the
    // cell's, or the stretch would be computed for the full texture.
    m_TextureSize = {cell, cell};
    m_Quad.SetTextureSizeVal(cell, cell);
    // A 32 pixel cell for a request of 32 is point sampled. For a request of 40 the same cell has
    // to be scaled, so point sampling is turned off, whatever the Sampler attribute said.
    const bool exact = size == static_cast<uint32_t>(placement.size);
    m_Quad.SetPointSampling(exact);
    // Only an unset mode is replaced; one chosen earlier stays. The new mode remains in force for
    // later size changes.
    if (m_eStretch == ImageStretchMode::NotSet && !exact)
        m_eStretch = ImageStretchMode::Uniform;
    UpdateQuad();
    return true;
}

bool ImageControl::SetMaskTexture(UITextureInfo* mask)
{
    // A null mask is passed on to the quad as well, and only the result reports it. The overload
    // by name leaves the quad untouched when the lookup fails.
    m_Quad.SetMaskTexture(mask, true);
    return mask != nullptr;
}

bool ImageControl::SetMaskTexture(const char* name)
{
    UITextureInfo* mask = LookUpTexture(name, this);
    if (!mask)
        return false;
    m_Quad.SetMaskTexture(mask, true);
    return true;
}

void ImageControl::SetMaskOffsetVal(float x, float y)
{
    if (UIMaskInfo* mask = m_Quad.GetMaskInfo())
        mask->SetMaskOffsetVal(x, y);
}

void ImageControl::SetMaskSizeVal(float width, float height)
{
    if (UIMaskInfo* mask = m_Quad.GetMaskInfo())
        mask->SetMaskSizeVal(width, height);
}

void ImageControl::SetMaskAtlasIndex(uint8_t index)
{
    UIMaskInfo* mask = m_Quad.GetMaskInfo();
    if (!mask)
        return;
    const uint32_t columns = CellColumns(mask->dimensions.x, m_Size.x);
    // Mask offsets are fractions of the mask's size. For a 256 x 128 mask and a 64 x 64 control,
    // index 5 is column 1, row 1, giving U = 64 / 256 = 0.25 and V = 64 / 128 = 0.5.
    mask->SetMaskOffsetU(float(index % columns) * m_Size.x / mask->dimensions.x);
    mask->SetMaskOffsetV(float(index / columns) * m_Size.y / mask->dimensions.y);
}

void ImageControl::Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                          const float& scaleX, const float& scaleY)
{
    // The quad is drawn before the base, so whatever the base draws lands on top. The anchored
    // offset and m_fAlpha are applied here for the quad only; the base receives the position and
    // alpha unchanged.
    if (m_Quad.HasTexture())
        m_Quad.Render(stream, position + m_AnchoredOffset, m_fAlpha * alpha, scaleX, scaleY);
    ControlBase::Render(stream, position, alpha, scaleX, scaleY);
}

void ImageControl::ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                              const float& scaleX, const float& scaleY, const AABB& clip)
{
    if (m_Quad.HasTexture())
        m_Quad.ClipRender(stream, position + m_AnchoredOffset, m_fAlpha * alpha, scaleX, scaleY, clip);
    ControlBase::ClipRender(stream, position, alpha, scaleX, scaleY, clip);
}

void ImageControl::PerspectiveRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                                     const ZhqVector3& eye, const float& depth)
{
    if (m_Quad.HasTexture())
        m_Quad.PerspectiveRender(stream, position + m_AnchoredOffset, m_fAlpha * alpha, eye, depth);
    ControlBase::PerspectiveRender(stream, position, alpha, eye, depth);
}
} // namespace KilnUI

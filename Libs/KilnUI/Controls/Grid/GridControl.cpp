/*
 * Lays out and draws a nine-piece textured frame. Attributes fill the piece sizes, texture starts
 * and offsets; Initialize shifts the starts, fixes the ends, and derives the piece positions and
 * the unit texture coordinates. After that, a change of size redoes the layout, and a change of
 * state or offset redoes only the coordinates. Drawing just reads these tables, copies them into
 * one constant block and issues one draw over the mesh shared through GridMesh, so a table must be
 * brought up to date by the setter that affects it.
 */
#include "KilnUI/Controls/Grid/GridControl.h"

#include "Graphics/CommandStream.h"
#include "Graphics/Renderer.h"
#include "KilnUI/Controls/Grid/GridDrawRecord.h"
#include "KilnUI/Controls/Grid/GridMesh.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Manager/ScreenMetrics.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Render/RenderTypes.h"
#include "KilnUI/Textures/UITextureInfo.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "XMLSerialization/Element.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace KilnUI
{
namespace
{
// Either of these two layout bits makes Initialize take the size from an ancestor.
constexpr uint32_t kParentSized = 0x100 | 0x200;

// A value of 128 characters or more counts as absent; 127 is the longest one taken.
bool ReadGridAttribute(const XML::Element& element, const char* name, char (&value)[kMaxAttributeLength])
{
    return ReadAttribute(element, name, value) && std::strlen(value) < GridControl::kMaxGridAttribute;
}

void PutGridFloat(uint8_t* block, uint32_t offset, float value)
{
    std::memcpy(block + offset, &value, sizeof(value));
}

void PutGridWord(uint8_t* block, uint32_t offset, uint32_t value)
{
    std::memcpy(block + offset, &value, sizeof(value));
}

// The renderer's descriptor token of a texture handle: here the handle widened to 64 bits.
void PutDescriptor(uint8_t* block, uint32_t offset, uint16_t handle)
{
    const uint64_t token = handle;
    std::memcpy(block + offset, &token, sizeof(token));
}

// x - x is 0 exactly for finite x, NaN for NaN and infinities: one test for a whole sum.
bool AllFinite(const ZhqVector2* values, uint32_t count, float& sum)
{
    // With (3, infinity) the x term adds 0 and the y term adds NaN. NaN then stays in the sum
    // whatever follows, so one comparison after the loop is enough.
    for (uint32_t i = 0; i < count; ++i)
        sum += (values[i].x - values[i].x) + (values[i].y - values[i].y);
    return sum == 0.0f;
}
} // namespace

bool GridControl::LayoutFinite(const ZhqVector2& origin) const
{
    float sum = 0.0f;
    // The texture starts and ends are not tested themselves, because the draw block receives only
    // the unit values made from them.
    return AllFinite(&origin, 1, sum) && AllFinite(m_PieceSizes, kGridPieceCount, sum) &&
           AllFinite(m_PiecePositions, kGridPieceCount, sum) && AllFinite(m_UnitOrigins, kGridPieceCount, sum) &&
           AllFinite(m_UnitSizes, kGridPieceCount, sum);
}

GridControl* GridControl::Create()
{
    // Must be the same cache that DestroyControl returns the memory to.
    void* memory = GetClassCache(CacheId::GridControl).Take(sizeof(GridControl));
    if (!memory)
        return nullptr;
    auto* control = ::new (memory) GridControl();
    control->SetFlags(POOLED);
    return control;
}

GridControl::GridControl()
{
    m_eType = kTypeCode;
    LuaSystem::LiveObjects::Register(this, "GridControl");
}

GridControl::~GridControl()
{
    ReleaseHeldTexture();
}

// Gives back only a texture taken by name; a borrowed pointer is simply dropped. Both fields are
// cleared even without a manager, so a second call does nothing.
void GridControl::ReleaseHeldTexture()
{
    if (m_pTexture && m_bOwnsTexture)
        if (KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal())
            manager->ReleaseTexture(m_pTexture);
    m_pTexture = nullptr;
    m_bOwnsTexture = false;
}

void GridControl::DestroyControl()
{
    DestroyAndReturn(GetClassCache(CacheId::GridControl));
}

void GridControl::PushSelf(lua_State* state)
{
    TypeExposures::PushInstance<GridControl>(state, this);
}

uint32_t GridControl::GetMemSize()
{
    return GetChildMemSize() + static_cast<uint32_t>(sizeof(GridControl));
}

void GridControl::BuildFromXML(const XML::Element& element, ContextBase* context)
{
    // The style goes first. BuildCoreFromXML writes only the fields whose attribute is present, so
    // the element's own values replace those of the style and the rest stay.
    BuildFromStyle(element, context);
    BuildCoreFromXML(element, context);
    ControlBase::BuildFromXML(element, context);
}

void GridControl::BuildCoreFromXML(const XML::Element& element, ContextBase*)
{
    char value[kMaxAttributeLength];
    // Room for 15 characters: "TexStart" takes 8, which leaves 7 for the prefix. A longer prefix
    // would be cut and its attribute not found.
    char name[16];
    if (ReadGridAttribute(element, "TextureOffset", value))
        ParseVector2(value, m_TextureOffset);
    for (uint32_t i = 0; i < kGridPieceCount; ++i)
    {
        const char* prefix = GetGridPieceRow(i).prefix;
        std::snprintf(name, sizeof(name), "%sSize", prefix);
        if (ReadGridAttribute(element, name, value))
            ParseVector2(value, m_PieceSizes[i]);
        std::snprintf(name, sizeof(name), "%sTexStart", prefix);
        if (ReadGridAttribute(element, name, value))
            ParseVector2(value, m_TextureStarts[i]);
    }
    // Used for whichever slice attributes are missing as soon as one of the four is given.
    ZhqVector2 slices[4] = {{0.0f, 0.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}};
    const char* const sliceNames[4] = {"SliceStart", "SliceCorner", "SliceSize", "SliceTextureSize"};
    bool sliced = false;
    for (uint32_t i = 0; i < 4; ++i)
        if (ReadGridAttribute(element, sliceNames[i], value))
        {
            ParseVector2(value, slices[i]);
            sliced = true;
        }
    // Comes after the per-piece attributes and works on the same two arrays, so slice results win
    // over single sizes and starts.
    if (sliced)
        SetSlices(slices[0], slices[1], slices[2], slices[3]);
    if (ReadGridAttribute(element, "HKerning", value))
        ParseVector2(value, m_HorizontalKerning);
    if (ReadGridAttribute(element, "VKerning", value))
        ParseVector2(value, m_VerticalKerning);
    if (ReadGridAttribute(element, "Texture", value))
        SetTexture(value);
    if (ReadGridAttribute(element, "StateOffsetIncrement", value))
        ParseVector2(value, m_StateOffsetIncrement);
    // Can only switch the flag on: a false value does not undo one set earlier.
    if (ReadGridAttribute(element, "NoStateChange", value) && ParseBool(value))
        m_uGridFlags |= kNoStateChange;
}

void GridControl::SetSlices(const ZhqVector2& start, const ZhqVector2& corner, const ZhqVector2& size,
                            const ZhqVector2& textureSize)
{
    ComputeGridSlices(start, corner, size, textureSize, m_PieceSizes, m_TextureStarts);
}

void GridControl::Initialize()
{
    // The size has to be settled before the layout below reads it.
    if (m_pParent && (m_uLayoutFlags & kParentSized))
        ApplyParentSizing(GetSizeOfNextParentWhoDoesNotAutosize(m_pParent));
    for (uint32_t i = 0; i < kGridPieceCount; ++i)
    {
        // The starts are shifted in place, so a second run would shift them again. The ends are
        // taken now, while the piece sizes still measure the texture; the layout may stretch those
        // sizes to the control. Start (4, 4), size (8, 8) and offset (10, 0) give start (14, 4)
        // and end (22, 12).
        m_TextureStarts[i] += m_TextureOffset;
        m_TextureEnds[i] = m_TextureStarts[i] + m_PieceSizes[i];
    }
    ComputeGridLayout(m_Size, m_HorizontalKerning, m_VerticalKerning, m_PieceSizes, m_PiecePositions);
    ControlBase::Initialize();
    SetColor(m_uColor);
    // SetState returns early for such a grid, so its state offset has to be set here.
    if (m_uGridFlags & kNoStateChange)
        m_StateOffset = m_TextureOffset;
    UpdateTextureCoordinates();
}

void GridControl::CalculateGridLayout()
{
    // Before initialisation the texture ends are not derived yet. Setters may still be called that
    // early, since Initialize does the whole layout itself.
    if (!(m_uFlags & INITIALIZED))
        return;
    ComputeGridLayout(m_Size, m_HorizontalKerning, m_VerticalKerning, m_PieceSizes, m_PiecePositions);
    UpdateTextureCoordinates();
}

void GridControl::UpdateTextureCoordinates()
{
    // Without a texture the earlier coordinates are left as they are.
    if (!m_pTexture)
        return;
    // A texture without pixels gives no coordinates (no division by zero).
    const float width = float(m_pTexture->width);
    const float height = float(m_pTexture->height);
    for (uint32_t i = 0; i < kGridPieceCount; ++i)
    {
        // The state offset moves the origin but not the extent, so each state shows a region of
        // the same size. On a 256 x 128 texture, start (32, 16) with state offset (64, 0) gives
        // origin (0.375, 0.125).
        const ZhqVector2 origin = m_TextureStarts[i] + m_StateOffset;
        const ZhqVector2 extent = m_TextureEnds[i] - m_TextureStarts[i];
        m_UnitOrigins[i] = ZhqVector2(width > 0.0f ? origin.x / width : 0.0f, height > 0.0f ? origin.y / height : 0.0f);
        m_UnitSizes[i] = ZhqVector2(width > 0.0f ? extent.x / width : 0.0f, height > 0.0f ? extent.y / height : 0.0f);
    }
}

bool GridControl::SetTexture(const char* name)
{
    // The old texture goes before the lookup, so a null or unknown name leaves the grid with no
    // texture at all.
    ReleaseHeldTexture();
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    UITextureInfo* texture = manager && name ? manager->GetTexture(name, this) : nullptr;
    if (!texture)
        return false;
    m_pTexture = texture;
    // Marks the reference as ours, for ReleaseHeldTexture to give back.
    m_bOwnsTexture = true;
    for (uint32_t i = 0; i < kGridPieceCount; ++i)
    {
        // All nine pieces lie in the same texture, so they share one atlas scale and offset.
        m_AtlasScales[i] = ZhqVector2(texture->uvSize[0], texture->uvSize[1]);
        m_AtlasOffsets[i] = ZhqVector2(texture->uvOffset[0], texture->uvOffset[1]);
    }
    return true;
}

void GridControl::SetTexturePointer(UITextureInfo* texture)
{
    if (m_bOwnsTexture)
        ReleaseHeldTexture();
    m_pTexture = texture;
    m_bOwnsTexture = false;
}

void GridControl::SetState(uint32_t state)
{
    if (m_uGridFlags & kNoStateChange)
        return;
    const auto index = static_cast<float>(state);
    // The step is counted from the texture offset and not from the current state, so calls do not
    // add up. With offset (0, 0) and increment (0, 32), state 2 gives (0, 64).
    m_StateOffset = ZhqVector2(m_TextureOffset.x + m_StateOffsetIncrement.x * index,
                               m_TextureOffset.y + m_StateOffsetIncrement.y * index);
    UpdateTextureCoordinates();
}

void GridControl::SetTextureOffsetVal(float x, float y)
{
    m_TextureOffset = ZhqVector2(x, y);
    // A grid that does change state takes the new offset into its state offset at the next
    // SetState.
    if (m_uGridFlags & kNoStateChange)
        m_StateOffset = m_TextureOffset;
    UpdateTextureCoordinates();
}

void GridControl::SetColor(uint32_t color)
{
    m_uColor = color;
}

// Here and in the two methods below the base runs first because it can change the size that the
// layout reads.
void GridControl::ProcessAnchoring()
{
    ControlBase::ProcessAnchoring();
    CalculateGridLayout();
}

void GridControl::CalculateSize()
{
    ControlBase::CalculateSize();
    CalculateGridLayout();
}

void GridControl::SetSizeVal(float x, float y)
{
    ControlBase::SetSizeVal(x, y);
    CalculateGridLayout();
}

void GridControl::Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                         const float& scaleX, const float& scaleY)
{
    // The frame is drawn before the base renders, so whatever the base draws comes out on top. The
    // base gets the caller's position and alpha, without this control's offset and alpha applied.
    Draw(stream, position + m_AnchoredOffset, m_fAlpha * alpha, scaleX, scaleY, nullptr, DrawKind::Plain);
    ControlBase::Render(stream, position, alpha, scaleX, scaleY);
}

void GridControl::ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                             const float& scaleX, const float& scaleY, const AABB& clip)
{
    Draw(stream, position + m_AnchoredOffset, m_fAlpha * alpha, scaleX, scaleY, &clip, DrawKind::Clipped);
    ControlBase::ClipRender(stream, position, alpha, scaleX, scaleY, clip);
}

void GridControl::PerspectiveRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                                    const ZhqVector3& eye, const float& depth)
{
    // The depth travels in the slot that otherwise holds the vertical scale, with 1 in the other;
    // the eye goes to the base alone.
    Draw(stream, position + m_AnchoredOffset, m_fAlpha * alpha, 1.0f, depth, nullptr, DrawKind::Perspective);
    ControlBase::PerspectiveRender(stream, position, alpha, eye, depth);
}

void GridControl::Draw(Graphics::CommandStream* stream, const ZhqVector2& origin, float alpha, float valueA,
                       float valueB, const AABB* clip, DrawKind kind)
{
    if (!stream)
        return;
    const uint32_t vertexBuffer = GridMesh::GetVertexBuffer();
    const uint32_t indexBuffer = GridMesh::GetIndexBuffer();
    // The shared shader object's instance; 0 when the object could not be made.
    const uint16_t shader = GridMesh::GetShaderInstance();
    // Nothing is drawn until GridMesh::InitializeRenderResources has succeeded.
    if (vertexBuffer == 0 || indexBuffer == 0 || shader == 0)
        return;

    // Non-zero means that the texture has two handles. This one value decides the first texture
    // slot, the point sampling word and the shader variant.
    const uint32_t twoHandles = m_pTexture ? m_pTexture->extra : 0u;
    Graphics::DrawState state;
    // Fields not set below have to be 0, among them both texture slots of a grid without a
    // texture, which is still drawn.
    std::memset(&state, 0, sizeof(state));
    state.shaderPackage = GridRecord::kShaderKind;
    state.primitiveCount = GridRecord::kPrimitiveCount;
    state.indexBuffer = indexBuffer;
    state.vertexBuffer = vertexBuffer;
    state.textureCount = 2;
    if (m_pTexture)
    {
        state.textures[0] = twoHandles != 0 ? m_pTexture->drawHandle : 0;
        state.textures[1] = m_pTexture->ownHandle;
        // A texture whose handle is gone cannot be sampled: no draw.
        if (state.textures[1] == 0 || (twoHandles != 0 && state.textures[0] == 0))
            return;
    }
    // A layout that came out not finite (hostile values) is not handed to the shader.
    if (!LayoutFinite(origin))
        return;
    // Taken after the handle and finite checks, so a grid they turn away uses up no constant
    // space.
    uint8_t* block = stream->AllocateConstantData(uint16_t(GridRecord::kBytes));
    if (!block)
        return;
    const float pixelScale = GetScreenMetrics().GetScreenPixelMultiplier();
    // The three per-piece tables, written in one copy.
    float pieces[3][kGridPieceCount][4];
    for (uint32_t i = 0; i < kGridPieceCount; ++i)
    {
        pieces[0][i][0] = m_PieceSizes[i].x;
        pieces[0][i][1] = m_PieceSizes[i].y;
        pieces[0][i][2] = origin.x + m_PiecePositions[i].x;
        pieces[0][i][3] = origin.y + m_PiecePositions[i].y;
        pieces[1][i][0] = m_UnitSizes[i].x;
        pieces[1][i][1] = m_UnitSizes[i].y;
        pieces[1][i][2] = m_UnitOrigins[i].x;
        pieces[1][i][3] = m_UnitOrigins[i].y;
        pieces[2][i][0] = m_AtlasScales[i].x;
        pieces[2][i][1] = m_AtlasScales[i].y;
        pieces[2][i][2] = m_AtlasOffsets[i].x;
        pieces[2][i][3] = m_AtlasOffsets[i].y;
    }
    // Three tables of nine pieces at 16 bytes each make 432 bytes. The order of the tables and of
    // the four floats in a row must follow GridRecord.
    static_assert(sizeof(pieces) == GridRecord::kColor, "the piece tables fill the block up to the colour");
    std::memcpy(block, pieces, sizeof(pieces));
    // The lowest byte goes first: 0xFF804020 becomes about 0.125, 0.251, 0.502 and 1.0.
    for (uint32_t i = 0; i < 4; ++i)
        PutGridFloat(block, GridRecord::kColor + 4 * i, float((m_uColor >> (8 * i)) & 0xFFu) / 255.0f);
    PutGridFloat(block, GridRecord::kAlpha, alpha);
    PutGridFloat(block, GridRecord::kValueB, valueB);
    PutGridFloat(block, GridRecord::kValueA, valueA);
    // Both x bounds come before both y bounds. A clip from (10, 20) to (110, 70) at pixel scale 2
    // is written as 20, 220, 40, 140; without a clip the box is all zero.
    const float box[4] = {clip ? clip->minX * pixelScale : 0.0f, clip ? clip->maxX * pixelScale : 0.0f,
                          clip ? clip->minY * pixelScale : 0.0f, clip ? clip->maxY * pixelScale : 0.0f};
    for (uint32_t i = 0; i < 4; ++i)
        PutGridFloat(block, GridRecord::kClip + 4 * i, box[i]);
    PutGridWord(block, GridRecord::kTwoHandles, twoHandles);
    PutDescriptor(block, GridRecord::kDescriptor1, m_pTexture ? m_pTexture->drawHandle : 0);
    PutDescriptor(block, GridRecord::kDescriptor2, m_pTexture ? m_pTexture->ownHandle : 0);
    // Point sampling needs both a two-handle texture and a pixel scale of at most 1.
    PutGridWord(block, GridRecord::kPointSampling, twoHandles != 0 && pixelScale <= 1.0f ? 1u : 0u);

    const uint32_t binding = stream->AddStateRecord(state);
    if (binding == 0 || binding == Graphics::kNoRecord)
        return;
    uint16_t variant = kind == DrawKind::Clipped       ? GridRecord::kClippedVariant
                       : kind == DrawKind::Perspective ? GridRecord::kPerspectiveVariant
                                                       : GridRecord::kPlainVariant;
    // Each draw kind has a pair of variants, the odd one for a single handle or no texture: a
    // clipped grid uses 2 with two handles and 3 otherwise.
    if (twoHandles == 0)
        ++variant;
    stream->Draw(binding, shader, variant);
}
} // namespace KilnUI

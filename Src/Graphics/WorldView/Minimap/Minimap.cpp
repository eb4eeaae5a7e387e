// The minimap's life: set-up, art, the per-map textures, the game's end, the release, and
// the thumbnails made for previews.
#include "Graphics/WorldView/Minimap/Minimap.h"
#include "Graphics/WorldView/Minimap/MinimapState.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/ArtDefs/ArtDefInterfaces.h"
#include "Graphics/ArtDefs/ArtDefManager.h"
#include "Graphics/CommandStream.h"
#include "Graphics/Renderer.h"
#include "Graphics/Scene/WorldGrid.h"
#include "Graphics/VertexFormatStrides.h"
#include "KilnUI/Controls/Image/ImageControl.h"
#include "KilnUI/Textures/UITextureInfo.h"
#include "Platform/Log.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace MinimapInternal
{
// The one state the minimap's functions share, built at the first call. It lives until the process
// ends, so Minimap_Shutdown has to reset its fields by hand, and the frame and event counts carry
// on across set-ups.
MinimapState& State()
{
    static MinimapState state;
    return state;
}

namespace
{
std::mutex& ArtLock()
{
    static std::mutex lock;
    return lock;
}

// Written by the art job, read by the frame: handed over under the lock.
MinimapArt& SharedArt()
{
    static MinimapArt art;
    return art;
}

// Kept apart from the state: neither set-up nor shutdown touches it, so a painter may be set
// before or after Minimap_Setup and stays until it is replaced.
MinimapMapPainter& Painter()
{
    static MinimapMapPainter painter = nullptr;
    return painter;
}

// Static because the image control is handed its address: the record has to outlive the call that
// fills it.
KilnUI::UITextureInfo& ImageTexture()
{
    static KilnUI::UITextureInfo info;
    return info;
}

// Zero stands for no texture. The handle is zeroed after the release, so a second call on the same
// field does nothing.
void ReleaseTexture(uint16_t& texture)
{
    if (texture)
        Graphics::Renderer::ReleaseTexture(Graphics::TextureHandle(texture));
    texture = 0;
}

// Art colours run from 0 to 255 and are stored from 0 to 1. The fallback is on the 0 to 255 scale
// too, since it passes through the same division: (0, 255, 0) becomes (0, 1, 0).
void ReadColour(const AssetObjects::ValueSet& fields, const ZhqVector3& fallback, float out[3])
{
    ZhqVector3 rgb;
    fields.GetRGB(rgb, "Color", fallback);
    out[0] = rgb.x / 255.0f;
    out[1] = rgb.y / 255.0f;
    out[2] = rgb.z / 255.0f;
}

class MinimapArtConsumer final : public IArtDefConsumer
{
public:
    void Configure(AssetObjects::ArtDefSet& set) override { Minimap_ConfigureArt(set); }
};

// The UI's side of the image, held to what a texture can be.
float ClampImageSide(float side)
{
    // The finite test comes first because a NaN would fail the comparison with 1 and slip through;
    // NaN, infinities and sizes below one all become 1.
    if (!std::isfinite(side) || side < 1.0f)
        return 1.0f;
    return std::min(side, kMaxImageSide);
}

// The image keeps its width and takes the texture's aspect.
void FitImageControl()
{
    MinimapState& state = State();
    // A zero height means that no usable map has been sized yet; fitting then would squash the
    // image to the minimum height.
    if (!state.imageControl || state.textureHeight == 0)
        return;
    const float width = ClampImageSide(state.imageControl->GetSizeX());
    // With a base texture of 256 x 128, an image 512 wide becomes 512 * 128 / 256 = 256 high. The
    // height is clamped again because a tall map can push it past the limit.
    const float height = ClampImageSide(width * float(state.textureHeight) / float(kTextureWidth));
    state.imageControl->SetSizeVal(width, height);
}

// Needs both the control and the target, which may arrive in either order. Minimap_CreateTextures
// and Minimap_SetImageControl both call it, so whichever comes second makes the connection.
void ShowTargetInImage()
{
    MinimapState& state = State();
    if (!state.imageControl || !state.renderTarget)
        return;
    KilnUI::UITextureInfo& info = ImageTexture();
    info = KilnUI::UITextureInfo();
    info.drawHandle = state.renderTarget;
    // The same factor of four as in Minimap_CreateTextures: the size given here has to match the
    // render target's real size, not the base size kept in the state.
    info.width = 4 * kTextureWidth;
    info.height = 4 * state.textureHeight;
    state.imageControl->SetTexture(&info, false);
    FitImageControl();
}

// Makes everything it can and reports at the end whether all of it exists. Handles that were made
// stay in the state even when the result is 0, and Minimap_Shutdown releases them one by one.
uint32_t CreateBuffers(MinimapState& state)
{
    using Graphics::Renderer;
    if (Graphics::GetVertexFormatStride(kVertexFormat) == 0)
        Graphics::RegisterVertexFormatStride(kVertexFormat, kVertexStride);
    // The program is created with a pointer to this constant set, so the set has to come first,
    // and without it no program is made.
    state.frameConstants = Renderer::CreateConstantSet(3, 64);
    if (state.frameConstants)
        state.program.Create(kProgram, kProgram, &state.frameConstants, 1);
    state.frustumVertices = Renderer::CreateVertexBuffer(1, kVertexFormat, kFrustumVertexCount, nullptr, 0, 0);
    state.blipVertices = Renderer::CreateVertexBuffer(1, kVertexFormat, 4, nullptr, 0, 0);
    // Side i of the outline: the quad between footprint corners i, i + 1 and their inner corners.
    uint16_t frustum[kFrustumIndexCount];
    // Vertices 0 to 3 are the outer corners and 4 to 7 the inner ones. Side 0 gives triangles (0,
    // 1, 4) and (1, 5, 4); side 3 wraps round to (3, 0, 7) and (0, 4, 7). Four sides of two
    // triangles make the eight primitives of the frustum's draw state.
    for (uint16_t i = 0; i < 4; ++i)
    {
        const uint16_t next = uint16_t((i + 1) % 4);
        const uint16_t side[6] = {i, next, uint16_t(4 + i), next, uint16_t(4 + next), uint16_t(4 + i)};
        std::copy(side, side + 6, frustum + 6 * i);
    }
    // The quad's corners go round (top left, top right, bottom right, bottom left): its two
    // triangles share the diagonal 0-2. The pair (0, 1, 2), (2, 1, 3) would be a strip's order
    // and leave a corner of every blip undrawn.
    const uint16_t blip[6] = {0, 1, 2, 2, 3, 0};
    state.frustumIndices = Renderer::CreateIndexBuffer(1, 0, kFrustumIndexCount, frustum, 0, 0);
    state.blipIndices = Renderer::CreateIndexBuffer(1, 0, 6, blip, 0, 0);

    Graphics::DrawState draw{};
    draw.shaderPackage = kProgram;
    draw.indexBuffer = state.frustumIndices;
    draw.vertexBuffer = state.frustumVertices;
    draw.primitiveCount = 8;
    state.frustumState = Renderer::CreateStateBlock(draw);
    // The same description is used again: the shader package carries over, and the buffers and the
    // primitive count are replaced. A field added for the outline above would reach the blips as
    // well.
    draw.indexBuffer = state.blipIndices;
    draw.vertexBuffer = state.blipVertices;
    draw.primitiveCount = 2;
    state.blipState = Renderer::CreateStateBlock(draw);
    return state.frameConstants && state.program.instance && state.frustumVertices && state.blipVertices &&
           state.frustumIndices && state.blipIndices && state.frustumState && state.blipState;
}
} // namespace

MinimapMapPainter GetMapPainter()
{
    return Painter();
}

// Returns a copy, so the caller reads a consistent set of values without holding the lock while
// the art job may be writing.
MinimapArt CurrentArt()
{
    std::lock_guard<std::mutex> guard(ArtLock());
    return SharedArt();
}

void SetArt(const MinimapArt& art)
{
    std::lock_guard<std::mutex> guard(ArtLock());
    SharedArt() = art;
}
} // namespace MinimapInternal

using namespace MinimapInternal;

void Minimap_SetMapPainter(MinimapMapPainter painter)
{
    Painter() = painter;
}

// Touches the shared art and not the minimap's state, so it can run before set-up. Work starts
// from the current values: a collection missing from the set leaves its part as it was, while a
// collection that lacks an element gives that element's sizes and opacities their defaults.
void Minimap_ConfigureArt(AssetObjects::ArtDefSet& set)
{
    MinimapArt art = CurrentArt();
    if (const AssetObjects::ArtDefCollection* blips = set.FindCollection("Minimap", "Blip"))
    {
        const AssetObjects::ArtDefElement* city = blips->FindElement("CityBlip");
        art.cityBlipWidth = city ? city->m_Fields.GetFloat("Width", 1.0f) : 1.0f;
        art.cityBlipOpacity = city ? city->m_Fields.GetFloat("Opacity", 1.0f) : 1.0f;
        const AssetObjects::ArtDefElement* selected = blips->FindElement("SelectedBlip");
        art.selectedBlipWidth = selected ? selected->m_Fields.GetFloat("Width", 1.0f) : 1.0f;
        if (selected)
            ReadColour(selected->m_Fields, ZhqVector3{0.0f, 255.0f, 0.0f}, art.selectedBlipColour);
        art.selectedBlipOpacity = selected ? selected->m_Fields.GetFloat("Opacity", 1.0f) : 1.0f;
        art.flashRate = selected ? selected->m_Fields.GetFloat("FlashRate", 2.0f) : 2.0f;
    }
    if (const AssetObjects::ArtDefCollection* frustum = set.FindCollection("Minimap", "Frustum"))
    {
        const AssetObjects::ArtDefElement* look = frustum->FindElement("Default");
        art.frustumWidth = look ? look->m_Fields.GetFloat("Width", 1.0f) : 1.0f;
        if (look)
            ReadColour(look->m_Fields, ZhqVector3{255.0f, 255.0f, 255.0f}, art.frustumColour);
        else
            std::fill(art.frustumColour, art.frustumColour + 3, 1.0f);
        art.frustumOpacity = look ? look->m_Fields.GetFloat("Opacity", 1.0f) : 1.0f;
    }
    // Published in one step, so a frame sees either the old values or the new ones, not a mixture.
    SetArt(art);
}

// Calling it again while set up first releases everything, so handles are not overwritten and
// handlers are not subscribed twice.
void Minimap_Setup(int32_t options)
{
    MinimapState& state = State();
    if (state.setUp)
        Minimap_Shutdown();
    state.disabled = options == kMinimapOptionOff;
    // Set before the early return for a minimap that is off: shutdown then has a set-up to end,
    // but returns before it touches resources or handlers that were not made.
    state.setUp = true;
    state.loggedOffMapCity = false;
    state.firstFrameLogged = false;
    if (state.disabled)
        return;
    Graphics::CommandStreamDesc desc{};
    desc.nodeDraws = 1024;
    desc.nodeConstantBudget = 81920;
    // A clear, a copy, two mip passes and two sets per map copy (at most four).
    desc.commandSets = 16;
    desc.stateRecords = 8;
    state.stream = Graphics::CommandStream::Create(desc, 0);
    const bool buffers = CreateBuffers(state) != 0;
    // The vertex buffer is attached to the context only when the context was made; from then on it
    // is released with the context in Minimap_Shutdown, not with the two buffers there.
    state.mapContextMade = state.mapContext.Create(1);
    if (state.mapContextMade)
        state.mapContext.m_hVertexBuffer =
            Graphics::Renderer::CreateVertexBuffer(kMapVertexUsage, kMapVertexFormat, kMapVertexCount, nullptr, 0, 0);
    // A failure is logged, not returned. Set-up carries on and subscribes the handlers, so drawing
    // code has to allow for null handles.
    if (!state.stream || !buffers || !state.mapContextMade)
        Platform::LogLinePrintf(
            u"Renderer.log", "Minimap: its stream, buffers or map context could not be made; parts are not drawn\r\n");
    SubscribeHandlers();
}

void Minimap_RegisterArtConsumer(ArtDefManager& manager)
{
    // Static because the manager is given its address. It holds no data; it passes the set on to
    // Minimap_ConfigureArt.
    static MinimapArtConsumer consumer;
    manager.RegisterConsumer("Minimap", &consumer, 1);
}

bool Minimap_CreateTextures(const WorldGrid& grid, const float (*colours)[4], uint32_t count)
{
    MinimapState& state = State();
    const float width = grid.boundsMax.x - grid.boundsMin.x;
    const float height = grid.boundsMax.y - grid.boundsMin.y;
    const float ratio = width > 0.0f ? height / width * float(kTextureWidth) : 0.0f;
    // The base height follows the map's aspect, truncated to whole texels and capped at 4096.
    // Bounds of 100 x 50 give 50 / 100 * 256 = 128. No width, a non-finite ratio or less than one
    // texel gives 0, which means no minimap.
    const uint32_t textureHeight = std::isfinite(ratio) && ratio >= 1.0f ? uint32_t(std::min(ratio, 4096.0f)) : 0u;
    state.mapColumns = int32_t(grid.columns);
    state.mapRows = int32_t(grid.rows);
    if (textureHeight == 0)
    {
        Platform::LogLinePrintf(u"Renderer.log", "Minimap: the map's world bounds are %gx%g; no minimap is made\r\n",
                                double(width), double(height));
        ReleaseTexture(state.cachedMap);
        ReleaseTexture(state.renderTarget);
        state.textureHeight = 0;
        // The old map's textures and blips go as well, so a failed call does not leave the
        // previous game's picture behind.
        state.blips.clear();
        return false;
    }
    state.textureWidth = kTextureWidth;
    state.textureHeight = textureHeight;
    // With the minimap off the sizes are still recorded and the UI image still takes the map's
    // aspect, but no texture is made and the call succeeds.
    if (state.disabled)
    {
        FitImageControl();
        return true;
    }
    // The old pair is released before the new one is made, so calling again for another map does
    // not leak textures.
    ReleaseTexture(state.cachedMap);
    ReleaseTexture(state.renderTarget);
    Graphics::RenderTextureDesc desc;
    desc.width = 4 * kTextureWidth;
    desc.height = 4 * textureHeight;
    desc.format = kTextureFormat;
    desc.mipCount = 1;
    state.cachedMap = Graphics::Renderer::CreateRenderTexture(desc, "Minimap - Cached Map Texture", 0);
    uint32_t mips = 1;
    // Counts a full mip chain from the longer side: for 1024 x 512 the loop ends at 11 levels,
    // 1024 down to 1. The cached picture keeps its single level; the chain belongs to the target
    // the UI shows.
    while ((std::max(desc.width, desc.height) >> mips) != 0)
        ++mips;
    desc.mipCount = mips;
    state.renderTarget = Graphics::Renderer::CreateRenderTexture(desc, "Minimap RT", 0);
    ShowTargetInImage();
    // Null colours give a count of 0, and a longer list is cut, so the copy stays within
    // blipColours.
    state.blipColourCount = colours ? std::min(count, kMaxBlipColours) : 0;
    for (uint32_t i = 0; i < state.blipColourCount; ++i)
        std::copy(colours[i], colours[i] + 4, state.blipColours[i]);
    state.blips.clear();
    // The new cached texture has no picture yet, so the next frame has to draw the map.
    state.mapDirty = true;
    return state.cachedMap != 0 && state.renderTarget != 0;
}

void Minimap_GetViewRect(float out[4])
{
    std::copy(State().viewRect, State().viewRect + 4, out);
}

// The render target stays, and with it what the UI image shows; the next Minimap_CreateTextures
// replaces it.
void Minimap_ReleaseMapTexture()
{
    MinimapState& state = State();
    if (state.disabled)
        return;
    ReleaseTexture(state.cachedMap);
    state.blips.clear();
    // The next game's cities are checked against its own map once its textures are made.
    state.mapColumns = state.mapRows = 0;
}

void Minimap_Shutdown()
{
    using Graphics::Renderer;
    MinimapState& state = State();
    if (!state.setUp)
        return;
    // Cleared first, so a second call returns at the test above.
    state.setUp = false;
    if (state.disabled)
        return;
    ReleaseTexture(state.cachedMap);
    ReleaseTexture(state.renderTarget);
    // The UI may have destroyed the image by now (its contexts go first): it is forgotten,
    // not touched.
    state.imageControl = nullptr;
    if (state.stream)
        Graphics::CommandStream::Destroy(state.stream);
    state.stream = nullptr;
    if (state.frameConstants)
        Renderer::ReleaseConstantSet(state.frameConstants);
    for (uint32_t* buffer : {&state.frustumVertices, &state.blipVertices})
        if (*buffer)
            Renderer::ReleaseVertexBuffer(*buffer);
    for (uint32_t* buffer : {&state.frustumIndices, &state.blipIndices})
        if (*buffer)
            Renderer::ReleaseIndexBuffer(*buffer);
    for (uint32_t* block : {&state.frustumState, &state.blipState})
        if (*block)
            Renderer::ReleaseStateBlock(*block);
    state.program.Release();
    // Also what a failed creation made, and the attached vertex buffer.
    state.mapContext.Destroy();
    state.mapContextMade = false;
    state.frameConstants = 0;
    // The loops above release the handles but leave their values, so they are zeroed here; a stale
    // handle would be released again at the next shutdown.
    state.frustumVertices = state.blipVertices = state.frustumIndices = state.blipIndices = 0;
    state.frustumState = state.blipState = 0;
    state.blips.clear();
    state.selectionMode = kSelectionNone;
    state.mapDirty = false;
    // Pairs with the subscription at the end of Minimap_Setup; a minimap that is off returns
    // earlier on both paths.
    UnsubscribeHandlers();
}

MinimapStats Minimap_GetStats()
{
    const MinimapState& state = State();
    MinimapStats stats;
    stats.setUp = state.setUp;
    stats.disabled = state.disabled;
    stats.hasMapPicture = state.cachedMap != 0;
    stats.hasTarget = state.renderTarget != 0;
    stats.textureHeight = state.textureHeight;
    stats.blips = uint32_t(state.blips.size());
    // Counted afresh at each call, so the cost grows with the number of blips.
    stats.visibleBlips = uint32_t(std::count_if(state.blips.begin(), state.blips.end(),
                                                [](const MinimapBlip& blip) { return blip.visible != 0; }));
    stats.mapRenders = state.mapRenders;
    stats.frames = state.frames;
    stats.dirtyingEvents = state.dirtyingEvents;
    return stats;
}

void Minimap_SetImageControl(KilnUI::ImageControl* control)
{
    State().imageControl = control;
    // Passing null just forgets the control, since ShowTargetInImage returns without one; a new
    // control gets the existing target at once.
    ShowTargetInImage();
}

KilnUI::ImageControl* Minimap_GetImageControl()
{
    return State().imageControl;
}

// The handle is not kept in the state, so Minimap_Shutdown does not release it: the caller has to
// hand it back to Minimap_ReleaseThumbnailTexture while the minimap is not off.
uint32_t Minimap_CreateThumbnailTexture(const Texture::ImageDesc& image)
{
    if (State().disabled)
        return 0;
    return Graphics::Renderer::CreateTextureFromImage(image, "Minimap Thumbnail");
}

void Minimap_ReleaseThumbnailTexture(uint32_t texture)
{
    if (State().disabled || texture == 0)
        return;
    Graphics::Renderer::ReleaseTexture(Graphics::TextureHandle(texture));
}

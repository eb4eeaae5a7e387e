/*
 * Holds the list of overlays that draw into one target, and the renderer that runs them for each
 * copy of the map. OverlayTexture registers itself by name and passes art to its overlays.
 * OverlayRenderer makes a constant set per view and a command stream per enabled overlay, records
 * in Render, and sends the streams in Submit. The rest builds the caller's mask and the index
 * buffer and program for border lines.
 */
#include "Graphics/WorldView/Overlays/OverlayTexture.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/CommandStream.h"
#include "Graphics/Common/RenderResourceRegistry.h"
#include "Graphics/Renderer.h"
#include "Graphics/WorldView/Overlays/OverlayRenderContext.h"
#include "Platform/Jobs/JobManager.h"

#include <algorithm>
#include <cstring>

namespace
{
// Vertices come in pairs and each pair after the first closes a quad: 512 vertices give 255 quads,
// and 255 * 6 is 1530 indices.
constexpr uint32_t kLineQuads = (Borders::kLineChunkVertices - 2) >> 1;
constexpr uint32_t kLineIndices = 6 * kLineQuads;
static_assert(kLineIndices == 1530);
constexpr uint16_t kBorderHandleTag = 33;
// The low thirteen bits without 0x2, which OverlayCallerMask adds when the grid is shown.
constexpr uint32_t kCallerBase = 0x1FFD;
constexpr uint32_t kMovieKeeps = 0xFFFFF438u;

uint32_t UsableMask(uint32_t requested, uint32_t count)
{
    // Shifting a 32-bit value by 32 is undefined, hence the separate case. A count of 13 keeps the
    // bits in 0x1FFF, and 0 keeps none.
    return count >= 32 ? requested : requested & ((1u << count) - 1u);
}
} // namespace

OverlayTexture::~OverlayTexture()
{
    // Takes the name out of the registry so that FindRegisteredTexture cannot reach a destroyed
    // object.
    if (RenderResourceRegistry* registry = RenderResourceRegistry::Get())
        registry->Unregister(this);
}

uint16_t OverlayTexture::FindRegisteredTexture()
{
    const RenderResourceRegistry* registry = RenderResourceRegistry::Get();
    // Only an OverlayTexture registers under this name.
    const auto* source = registry ? static_cast<const OverlayTexture*>(registry->Find(kTextureSourceName)) : nullptr;
    return source ? source->GetTargetTexture() : 0;
}

void OverlayTexture::Register(Overlay* const* overlays, uint32_t count)
{
    // The passes that sample the overlay target find it under this name.
    if (RenderResourceRegistry* registry = RenderResourceRegistry::Get())
        registry->Register(kTextureSourceName, this);
    // Entries past kCapacity are dropped. Only pointers are copied, so the overlays must outlive
    // their use here; null entries are allowed and skipped later.
    m_Count = std::min(count, kCapacity);
    for (uint32_t i = 0; i < m_Count; ++i)
        m_Overlays[i] = overlays[i];
}

void OverlayTexture::Configure(AssetObjects::ArtDefSet& set)
{
    ConfigureCollection(set.FindCollection("Overlay", "Overlays"));
}

void OverlayTexture::ConfigureCollection(const AssetObjects::ArtDefCollection* overlays)
{
    // Without "Overlay" art the overlays are not called and keep their present settings.
    if (overlays == nullptr || overlays->Count() == 0)
        return;
    for (uint32_t i = 0; i < m_Count; ++i)
        if (m_Overlays[i])
            m_Overlays[i]->ConfigureArt(*overlays);
}

void OverlayRenderer::Init(const OverlayTexture* list, uint32_t requestedMask, uint32_t viewCount)
{
    // List and mask must be set before AddViews, which uses both to decide which streams to make.
    // Views are appended, so call Release before a second Init.
    m_List = list;
    m_Mask = list ? UsableMask(requestedMask, list->GetCount()) : 0;
    AddViews(viewCount);
}

void OverlayRenderer::AddViews(uint32_t count)
{
    if (m_Views.capacity() < m_Views.size() + count)
        m_Views.reserve(m_Views.size() + count);
    for (uint32_t v = 0; v < count; ++v)
    {
        ViewEntry entry;
        entry.constants = Graphics::Renderer::CreateConstantSet(2, kConstantBytes);
        for (uint32_t j = 0; m_List && j < m_List->GetCount(); ++j)
            if ((m_Mask >> j & 1u) && m_List->Get(j))
                entry.streams[j] = m_List->Get(j)->CreateCommandStream();
        m_Views.push_back(entry);
    }
}

void OverlayRenderer::Release()
{
    for (ViewEntry& entry : m_Views)
    {
        // The streams belong to this renderer. m_Mask picks them out, so it is cleared only after
        // the loop.
        for (uint32_t j = 0; j < OverlayTexture::kCapacity; ++j)
            if ((m_Mask >> j & 1u) && entry.streams[j])
            {
                Graphics::CommandStream::Destroy(entry.streams[j]);
                entry.streams[j] = nullptr;
            }
        if (entry.constants)
            Graphics::Renderer::ReleaseConstantSet(entry.constants);
        entry.constants = 0;
    }
    m_Views.clear();
    m_List = nullptr;
    m_Mask = 0;
}

void OverlayRenderer::Render(int32_t workerIndex, const OverlayTarget& target, const ZhqMatrixRow& hexToWorld,
                             const ZhqMatrixRow& worldToHex, uint32_t viewCount, const float (*offsets)[2],
                             const ZhqMatrixRow& overlayProj, const float visibleRect[4], uint32_t callerMask,
                             float deltaTime)
{
    if (!m_List)
        return;
    const uint32_t mask = m_Mask & callerMask;
    // Views never added have no constants or streams, so a larger count is cut down.
    viewCount = std::min<uint32_t>(viewCount, static_cast<uint32_t>(m_Views.size()));
    // Maps clip space to texture space for row vectors. The last row doubles w, so after the
    // divide u = (x + 1) / 2 and v = (1 - y) / 2: clip (-1, 1) becomes (0, 0) and (1, -1) becomes
    // (1, 1). Doubling z as well leaves depth unchanged.
    ZhqMatrixRow clipToUV = ZhqMatrixRow::Identity();
    clipToUV.mRow0 = {1.0f, 0.0f, 0.0f, 0.0f};
    clipToUV.mRow1 = {0.0f, -1.0f, 0.0f, 0.0f};
    clipToUV.mRow2 = {0.0f, 0.0f, 2.0f, 0.0f};
    clipToUV.mRow3 = {1.0f, 1.0f, 0.0f, 2.0f};
    ZhqMatrixRow scale;
    ZhqMatrixRow::Scaling(scale, static_cast<float>(target.width), static_cast<float>(target.height), 1.0f);
    for (uint32_t i = 0; i < viewCount; ++i)
    {
        const float px = offsets ? offsets[i][0] : 0.0f;
        const float py = offsets ? offsets[i][1] : 0.0f;
        ZhqMatrixRow shift;
        ZhqMatrixRow::Translation(shift, px, py, 0.0f);
        OverlayRenderContext context;
        // The copy's offset applies in world space, before the projection.
        context.overlayViewProj = shift * overlayProj;
        context.overlayToUV = context.overlayViewProj * clipToUV;
        const ZhqMatrixRow toPixels = context.overlayToUV * scale;
        ViewEntry& view = m_Views[i];
        // If there is no constant set or mapping fails, only this write is skipped; the overlays
        // are still called.
        if (uint8_t* block = view.constants ? Graphics::Renderer::MapBuffer(view.constants) : nullptr)
        {
            const float size[4] = {static_cast<float>(target.width), static_cast<float>(target.height),
                                   target.width ? 1.0f / static_cast<float>(target.width) : 0.0f,
                                   target.height ? 1.0f / static_cast<float>(target.height) : 0.0f};
            // Four 64-byte matrices, then the target size and its reciprocals at byte 256, 272
            // bytes in all. Shaders reading this block must use the same offsets.
            std::memcpy(block, &context.overlayViewProj, 64);
            std::memcpy(block + 64, &context.overlayToUV, 64);
            std::memcpy(block + 128, &toPixels, 64);
            std::memcpy(block + 192, &hexToWorld, 64);
            std::memcpy(block + 256, size, 16);
        }
        context.viewIndex = i;
        context.workerIndex = static_cast<uint32_t>(workerIndex);
        context.viewCount = viewCount;
        const float shiftRect[4] = {px, py, px, py};
        // Moves the rectangle against the copy's offset: x from 100 to 300 with an offset of 1000
        // becomes -900 to -700, the part of the unshifted map that this copy shows.
        for (int k = 0; k < 4; ++k)
            context.viewRect[k] = visibleRect[k] - shiftRect[k];
        context.worldToHex = worldToHex;
        context.hexToWorld = hexToWorld;
        const float viewport[6] = {0.0f, 0.0f, static_cast<float>(target.width), static_cast<float>(target.height),
                                   0.0f, 1.0f};
        std::memcpy(context.viewport, viewport, sizeof viewport);
        context.target = target.handle;
        context.constants = view.constants;
        context.deltaTime = deltaTime;
        for (uint32_t j = 0; j < OverlayTexture::kCapacity; ++j)
        {
            Overlay* overlay = m_List->Get(j);
            // An overlay enabled only in callerMask has no stream, since AddViews made streams for
            // m_Mask alone.
            if (!(mask >> j & 1u) || !overlay || !view.streams[j])
                continue;
            context.stream = view.streams[j];
            overlay->Render(context);
        }
    }
}

void OverlayRenderer::Submit(uint32_t viewCount, uint32_t callerMask)
{
    const uint32_t mask = m_Mask & callerMask;
    viewCount = std::min<uint32_t>(viewCount, static_cast<uint32_t>(m_Views.size()));
    // Submits view by view, in list order within each view. Pass the count and mask given to
    // Render, so that the streams sent are the ones just recorded.
    for (uint32_t i = 0; i < viewCount; ++i)
        for (uint32_t j = 0; j < OverlayTexture::kCapacity; ++j)
            if ((mask >> j & 1u) && m_Views[i].streams[j])
                m_Views[i].streams[j]->SubmitAll();
}

uint32_t OverlayCallerMask(bool gridShown, bool movieActive, uint32_t visibleMask)
{
    // With the grid shown and no movie the mask is 0x1FFF; a movie cuts it to 0x1438, grid
    // included. visibleMask can only remove bits.
    uint32_t mask = kCallerBase | (gridShown ? 0x2u : 0u);
    if (movieActive)
        mask &= kMovieKeeps;
    return mask & visibleMask;
}

void BuildBorderLineIndices(uint16_t out[kLineIndices])
{
    for (uint32_t i = 0; i < kLineQuads; ++i)
    {
        // a is the first vertex of the quad's far pair. Quad 0 gives 0 2 1, 1 2 3 and quad 1 gives
        // 2 4 5, 2 5 3: the diagonal alternates while the winding stays the same. The last quad
        // ends at vertex 511.
        const uint16_t a = static_cast<uint16_t>(2 + 2 * i);
        const uint16_t even[6] = {static_cast<uint16_t>(a - 2), a, static_cast<uint16_t>(a - 1),
                                  static_cast<uint16_t>(a - 1), a, static_cast<uint16_t>(a + 1)};
        const uint16_t odd[6] = {static_cast<uint16_t>(a - 2), a,
                                 static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a - 2),
                                 static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a - 1)};
        std::memcpy(out + 6 * i, (i % 2 == 0) ? even : odd, sizeof even);
    }
}

void BuildBorderDrawResources(BorderDrawResources& resources)
{
    std::vector<uint16_t> indices(kLineIndices);
    BuildBorderLineIndices(indices.data());
    resources.lineIndexBuffer = Graphics::Renderer::CreateIndexBuffer(0, 0, kLineIndices, indices.data(), 0, 0);
    resources.program.Create(kBorderHandleTag, kBorderHandleTag);
}

void ReleaseBorderDrawResources(BorderDrawResources& resources)
{
    if (resources.lineIndexBuffer)
        Graphics::Renderer::ReleaseIndexBuffer(resources.lineIndexBuffer);
    resources.program.Release();
    // Clears the handle, so a second call does not release the index buffer again.
    resources = {};
}

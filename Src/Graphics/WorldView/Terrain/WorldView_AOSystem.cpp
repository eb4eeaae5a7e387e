/*
 * Captures and shades ambient occlusion for the whole map from a camera looking straight down.
 * SetBounds builds the camera matrices, FillConstants packs them with the tuning into two constant
 * sets, and Render records one of three generation paths: pixel, full-grid compute or listed
 * tiles. Whichever path runs, with or without the blur, the result ends in m_nFilter1. Recording
 * and submission are separate, so Submit has to follow Render. Setters for the resolutions only
 * store numbers, and the targets keep their old size until ResizeTargets.
 */
#include "Graphics/WorldView/Terrain/WorldView_AOSystem.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/CommandStream.h"
#include "Graphics/Scene/CullingVolumeSet.h"
#include "Graphics/Common/GraphicsOptions.h"
#include "Graphics/Renderer.h"
#include "Graphics/Scene/RenderView.h"
#include "Platform/MemoryBuffer.h"
#include "Platform/TempHeap.h"
#include "Texture/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The tile lists of a 4,096 square: 65,536 tiles, 256 blocks of 4 KB.
constexpr Graphics::CommandStreamDesc kStreamDesc = {0, 0, (1u << 20) + (64u << 10), 0, 16, 1024, 0, 1024, 0};
// Tiles are culled first in squares of 8 x 8, which is 128 x 128 texels, so one box test can
// accept or reject 64 tiles.
constexpr uint32_t kGroupTiles = 8;
constexpr uint32_t kCompute = 2; // writable from compute

// The lower bound of 1 matters later: FillConstants divides by the depth resolution, and Render
// subtracts 1 from the unsigned render resolution.
uint32_t ClampResolution(int32_t value)
{
    return static_cast<uint32_t>(std::clamp<int32_t>(value, 1, AOSystem::kMaxResolution));
}

uint16_t MakeTarget(uint32_t side, uint32_t format, const char* name, uint32_t flags)
{
    Graphics::RenderTextureDesc desc;
    desc.width = desc.height = side;
    desc.format = format;
    return Graphics::Renderer::CreateRenderTexture(desc, name, flags);
}

// Clip space to texture space (u = 0.5 x + 0.5, v = 0.5 - 0.5 y), divided through by w = 2.
ZhqMatrixRow TextureBias()
{
    ZhqMatrixRow m;
    m.mRow0 = {1.0f, 0.0f, 0.0f, 0.0f};
    m.mRow1 = {0.0f, -1.0f, 0.0f, 0.0f};
    m.mRow2 = {0.0f, 0.0f, 2.0f, 0.0f};
    m.mRow3 = {1.0f, 1.0f, 0.0f, 2.0f};
    return m;
}

// Group counts are 16-bit in the descriptor, so larger values are capped rather than wrapped. An
// input of 0 binds no texture.
Graphics::DispatchDesc MakeDispatch(uint32_t x, uint32_t y, uint16_t input, uint16_t output)
{
    Graphics::DispatchDesc desc{};
    desc.groups[0] = static_cast<uint16_t>(std::min<uint32_t>(x, 0xFFFF));
    desc.groups[1] = static_cast<uint16_t>(std::min<uint32_t>(y, 0xFFFF));
    desc.groups[2] = 1;
    if (input)
    {
        desc.textureCount = 1;
        desc.textures[0] = input;
    }
    desc.uavCount = 1;
    desc.uavs[0] = output;
    return desc;
}
} // namespace

// Without the collection the current tuning stays. With it, a field that an element lacks becomes
// 0.0, not the default from AOTuning.
void AOSystem::Configure(const AssetObjects::ArtDefSet& art)
{
    const AssetObjects::ArtDefCollection* tweaks = art.FindCollection("GraphicsTweaks", "AO Tweaks");
    if (!tweaks)
        return;
    tweaks->ForEachElement([this](const AssetObjects::ArtDefElement& element) {
        const AssetObjects::ValueSet& fields = element.m_Fields;
        m_Tuning.power = fields.GetFloat("Power", 0.0f);
        m_Tuning.scale = fields.GetFloat("Scale", 0.0f);
        m_Tuning.bias = fields.GetFloat("Bias", 0.0f);
        m_Tuning.min = fields.GetFloat("Min", 0.0f);
        m_Tuning.directLightingInfluence = fields.GetFloat("DirectLightingInfluence", 0.0f);
    });
}

// The resolutions and m_bOn are set before CreateTargets because it sizes the targets from them.
// The stream, constant sets and random normals are made only when their handle is still empty, so
// a later call keeps the existing ones.
void AOSystem::Init(const GraphicsOptions& options)
{
    m_nDepthResolution = ClampResolution(options.aoDepthResolution);
    m_nRenderResolution = ClampResolution(options.aoRenderResolution);
    m_bOn = options.aoEnabled;
    m_bCompute = true;
    if (!m_pStream)
        m_pStream = Graphics::CommandStream::Create(kStreamDesc, 0);
    if (!m_nConstantsA)
        m_nConstantsA = Graphics::Renderer::CreateConstantSet(3, sizeof(AOConstantsA));
    if (!m_nConstantsB)
        m_nConstantsB = Graphics::Renderer::CreateConstantSet(3, sizeof(AOConstantsB));
    CreateTargets();
    if (!m_nRandomNormals)
    {
        static Platform::TempHeapAllocator s_TempHeap;
        Platform::MemoryBuffer buffer(&s_TempHeap, 0);
        Texture::ImageDesc normals{};
        // On failure the id stays 0, and the next Init tries again.
        if (normals.CreateRandomNormals(buffer, kNormalsFormat))
            m_nRandomNormals = Graphics::Renderer::CreateTextureFromImage(normals, "AO_Random_Normals");
    }
}

// Render takes its dispatch counts from the new value at once, so call ResizeTargets before the
// next Render to keep targets and dispatches in step.
void AOSystem::SetResolutions(int32_t depth, int32_t render)
{
    m_nDepthResolution = ClampResolution(depth);
    m_nRenderResolution = ClampResolution(render);
}

// Overwrites the ids without releasing what they held, so existing targets go through
// ReleaseTargets first, as in ResizeTargets. While the system is off the targets are 1 x 1, so
// turning it on with SetOn also needs ResizeTargets to get full-size ones.
void AOSystem::CreateTargets()
{
    const uint32_t depthSide = m_bOn ? m_nDepthResolution : 1;
    const uint32_t renderSide = m_bOn ? m_nRenderResolution : 1;
    Graphics::DepthTargetDesc depth;
    depth.width = depth.height = depthSide;
    depth.format = kOccluderFormat;
    m_nOccluderDepth = Graphics::Renderer::CreateDepthTarget(depth, 0);
    m_nOccluderView =
        m_nOccluderDepth ? Graphics::Renderer::CreateTextureFromDepthTarget(m_nOccluderDepth, "AO_Occluder_Depth") : 0;
    m_nReceiver = MakeTarget(depthSide, kReceiverFormat, "AO_Receiver_Normals_Depth (Color)", 0);
    m_nFilter1 = MakeTarget(renderSide, kFilterFormat, "AO_Filter1", kCompute);
    m_nFilter2 = MakeTarget(renderSide, kFilterFormat, "AO_Filter2", kCompute);
}

void AOSystem::ReleaseTargets()
{
    // The texture view goes before the depth target it was made from. Zeroing each id makes a
    // repeated call find nothing to release.
    for (uint16_t* texture : {&m_nOccluderView, &m_nReceiver, &m_nFilter1, &m_nFilter2})
    {
        if (*texture)
            Graphics::Renderer::ReleaseTexture(*texture);
        *texture = 0;
    }
    if (m_nOccluderDepth)
        Graphics::Renderer::ReleaseDepthTarget(m_nOccluderDepth);
    m_nOccluderDepth = 0;
}

void AOSystem::ResizeTargets()
{
    ReleaseTargets();
    CreateTargets();
}

// These heights bound the tile boxes in SelectTiles and do not move the camera, whose range comes
// from SetBounds.
void AOSystem::SetHeightRange(float minZ, float maxZ)
{
    m_fMinZ = minZ;
    m_fMaxZ = maxZ;
}

// The eye sits at maxZ over the centre of the rectangle, with +y as up. For a rect of 0, 0, 200,
// 100 the centre is (100, 50) and the projection is 200 wide and 100 high. maxZ must be above
// minZ, because GetParams divides by the difference.
void AOSystem::SetBounds(float minZ, float maxZ, const float rect[4])
{
    m_fDepthRange = maxZ - minZ;
    const float cx = 0.5f * (rect[0] + rect[2]), cy = 0.5f * (rect[1] + rect[3]);
    ZhqMatrixRow::LookAt(m_View, ZhqVector3(cx, cy, maxZ), ZhqVector3(cx, cy, minZ), ZhqVector3(0.0f, 1.0f, 0.0f));
    ZhqMatrixRow::Ortho(m_Projection, rect[2] - rect[0], rect[3] - rect[1], 0.0f, m_fDepthRange);
    std::copy(rect, rect + 4, m_Bounds);
    // The order counts: this product needs both matrices above, and the texture matrix is built
    // from this product.
    ZhqMatrixRow::Multiply(m_ViewProjection, m_View, m_Projection);
    ZhqMatrixRow::Multiply(m_TextureViewProjection, m_ViewProjection, TextureBias());
}

// Valid only after SetBounds, since the depth range starts at 0. A range of 50 gives 0.02 and 50
// in the last two values.
AOParams AOSystem::GetParams() const
{
    return {{m_Projection.mRow0.x * 0.5f, m_Projection.mRow1.y * -0.5f, 1.0f / m_fDepthRange, m_fDepthRange}};
}

void AOSystem::FillConstants(AOConstantsA& a, AOConstantsB& b) const
{
    // The size and its reciprocal come from the depth resolution, not the render resolution: 1,024
    // gives 1,024 twice, then 1/1,024 twice.
    const float side = static_cast<float>(m_nDepthResolution);
    a.resolution[0] = a.resolution[1] = side;
    a.resolution[2] = a.resolution[3] = 1.0f / side;
    ZhqMatrixRow::Inverse(a.inverseViewProjection, m_ViewProjection);
    b.view = m_View;
    b.tuning[0] = m_Tuning.power;
    b.tuning[1] = m_Tuning.scale;
    b.tuning[2] = m_Tuning.bias;
    b.tuning[3] = m_Tuning.min;
    const AOParams params = GetParams();
    std::copy(params.values, params.values + 4, b.params);
    std::fill(b.zero, b.zero + 4, 0.0f);
}

void AOSystem::RecordPixelPath()
{
    Graphics::CommandStream& stream = *m_pStream;
    // Pass 0 generates into filter 1, pass 1 reads it into filter 2, and pass 2 reads that back
    // into filter 1. Stopping after the first pass therefore leaves the result in the same
    // texture, and no pass reads the target it writes.
    const struct
    {
        uint16_t target;
        uint16_t method;
    } passes[] = {{m_nFilter1, 2}, {m_nFilter2, 0}, {m_nFilter1, 1}};
    const uint32_t count = m_bFilter ? 3 : 1;
    for (uint32_t i = 0; i < count; ++i)
    {
        Graphics::CommandSetDesc desc{};
        desc.targetCount = 1;
        desc.targets = &passes[i].target;
        stream.BeginCommandSet(desc, "AO Generation");
        stream.SetResource(0, m_nConstantsA);
        stream.SetResource(1, m_nConstantsB);
        if (i == 0)
        {
            stream.SetResource(2, m_nRandomNormals);
            stream.SetResource(3, m_nOccluderView);
            stream.SetResource(4, m_nReceiver);
        }
        else
        {
            stream.SetResource(2, i == 1 ? m_nFilter1 : m_nFilter2);
        }
        stream.Draw(0, 0, passes[i].method);
        stream.EndCommandSet();
    }
}

// Lists the tiles that the view's culling volumes touch. A tile seen by both the near and the far
// volumes is listed twice, once per mask, and RecordTiles sorts the entries into passes by that
// mask.
void AOSystem::SelectTiles(const RenderView& view, AOTileSelection& selection) const
{
    std::vector<AOTile>& tiles = selection.tiles;
    tiles.clear();
    CullingVolumeSet volumes;
    const bool split = view.BuildCullingVolumes(volumes, false, 0.1f, true);
    uint32_t nearMask = 0, farMask = 0;
    for (uint32_t i = 0, n = view.GetWrapCopyCount(); i < n; ++i)
    {
        // Each map copy owns four bits and uses the lower two. Two copies give near 0x11 and far
        // 0x22 when split, or near 0x33 and far 0 when not. The masks have 32 bits, so there can
        // be at most eight copies.
        const uint32_t a = 1u << (4 * i), b = 1u << (4 * i + 1);
        nearMask |= split ? a : a | b;
        farMask |= split ? b : 0u;
    }
    selection.split = split;
    selection.nearMask = nearMask;
    selection.farMask = farMask;
    const uint32_t t = m_nRenderResolution / kTileTexels;
    // A render resolution below 16 has no whole tile; returning here also avoids dividing by zero
    // below.
    if (t == 0)
        return;
    const float minX = m_Bounds[0], minY = m_Bounds[1];
    const float tileW = (m_Bounds[2] - m_Bounds[0]) / static_cast<float>(t);
    const float tileH = (m_Bounds[3] - m_Bounds[1]) / static_cast<float>(t);
    auto box = [&](uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, ZhqVector3& lo, ZhqVector3& hi) {
        lo = ZhqVector3(minX + tileW * static_cast<float>(x0), minY + tileH * static_cast<float>(y0), m_fMinZ);
        hi = ZhqVector3(minX + tileW * static_cast<float>(x1), minY + tileH * static_cast<float>(y1), m_fMaxZ);
    };
    for (uint32_t gy = 0; gy < t; gy += kGroupTiles)
        for (uint32_t gx = 0; gx < t; gx += kGroupTiles)
        {
            // The last group in a row or column may be partial: with 12 tiles per side the second
            // one covers tiles 8 to 11.
            const uint32_t ex = std::min(gx + kGroupTiles, t), ey = std::min(gy + kGroupTiles, t);
            ZhqVector3 lo, hi;
            box(gx, gy, ex, ey, lo, hi);
            for (const uint32_t mask : {nearMask, farMask})
            {
                if (mask == 0)
                    continue;
                // A group wholly inside takes all its tiles without further tests, and one that
                // touches nothing is dropped. Only groups on a volume's border pay for a test per
                // tile.
                const bool inside = (volumes.TestBoxInside(lo, hi) & mask) != 0;
                if (!inside && (volumes.TestBox(lo, hi) & mask) == 0)
                    continue;
                for (uint32_t y = gy; y < ey; ++y)
                    for (uint32_t x = gx; x < ex; ++x)
                    {
                        ZhqVector3 tileLo, tileHi;
                        box(x, y, x + 1, y + 1, tileLo, tileHi);
                        // World y grows upward while texture rows start at the far edge, so the
                        // row is flipped: with 256 tiles per side, y = 0 becomes row 255.
                        if (inside || (volumes.TestBox(tileLo, tileHi) & mask) != 0)
                            tiles.push_back({x, t - 1 - y, mask});
                    }
            }
        }
}

// Records one dispatch set per pass and one thread group per listed tile. Tile origins go out in
// constant blocks of 256 entries, so 300 tiles make two dispatches, of 256 and 44 groups.
void AOSystem::RecordTiles(const RenderView& view)
{
    AOTileSelection selection;
    SelectTiles(view, selection);
    const std::vector<AOTile>& tiles = selection.tiles;
    struct Pass
    {
        uint16_t method;
        uint32_t mask;
    };
    std::vector<Pass> passes;
    // Split views run near and far tiles with separate shader methods. Otherwise the far mask is 0
    // and a single pass takes everything.
    if (selection.split)
        passes = {{1, selection.nearMask}, {2, selection.farMask}};
    else
        passes = {{3, selection.nearMask | selection.farMask}};
    Graphics::CommandStream& stream = *m_pStream;
    for (const Pass& pass : passes)
    {
        stream.BeginDispatchSet("AO Generation");
        stream.SetResource(0, m_nConstantsA);
        stream.SetResource(1, m_nConstantsB);
        uint32_t pending = 0;
        float* block = nullptr;
        auto flush = [&] {
            const Graphics::DispatchDesc desc = MakeDispatch(pending, 1, m_nOccluderView, m_nFilter1);
            stream.Dispatch(stream.AddDispatchDesc(desc), 0, pass.method);
            pending = 0;
        };
        for (const AOTile& tile : tiles)
        {
            if ((tile.mask & pass.mask) == 0)
                continue;
            // The block is allocated on the first tile that needs it, so a pass without tiles
            // allocates nothing.
            if (pending == 0)
            {
                block = reinterpret_cast<float*>(stream.AllocateConstantData(kTilesPerBlock * 16));
                if (block)
                    std::memset(block, 0, kTilesPerBlock * 16);
            }
            if (block)
            {
                // An entry is four floats: the tile's texel origin, then two zeros left by the
                // memset. Column 3, row 2 gives (48, 32).
                block[pending * 4] = static_cast<float>(tile.column * kTileTexels);
                block[pending * 4 + 1] = static_cast<float>(tile.row * kTileTexels);
            }
            if (++pending == kTilesPerBlock)
                flush();
        }
        // Sends the last, partly filled block; after an exact multiple of 256 tiles nothing is
        // pending.
        if (pending)
            flush();
        stream.EndDispatchSet();
    }
}

void AOSystem::RecordFilter()
{
    Graphics::CommandStream& stream = *m_pStream;
    // The factor is 1/60, rounded up: a resolution of 1,024 gives 18 x 1,024 groups. The targets
    // are square, so both directions use the same counts.
    const uint32_t rows = static_cast<uint32_t>(std::ceil(static_cast<float>(m_nRenderResolution) * 0.016666668f));
    stream.BeginDispatchSet("AO Filter");
    stream.SetResource(0, m_nConstantsA);
    stream.SetResource(1, m_nConstantsB);
    stream.Dispatch(stream.AddDispatchDesc(MakeDispatch(rows, m_nRenderResolution, m_nFilter1, m_nFilter2)), 0, 2);
    stream.Dispatch(stream.AddDispatchDesc(MakeDispatch(rows, m_nRenderResolution, m_nFilter2, m_nFilter1)), 0, 3);
    stream.EndDispatchSet();
}

// Uploads the constants first, since each path binds both sets. The pixel path returns early
// because it records its own blur passes; the two compute paths share RecordFilter.
void AOSystem::Render(uint32_t worker, const RenderView& view)
{
    (void)worker;
    if (!m_bOn || !m_pStream)
        return;
    AOConstantsA a;
    AOConstantsB b;
    FillConstants(a, b);
    if (uint8_t* bytes = m_nConstantsA ? Graphics::Renderer::MapBuffer(m_nConstantsA) : nullptr)
        std::memcpy(bytes, &a, sizeof a);
    if (uint8_t* bytes = m_nConstantsB ? Graphics::Renderer::MapBuffer(m_nConstantsB) : nullptr)
        std::memcpy(bytes, &b, sizeof b);
    if (!m_bCompute)
    {
        RecordPixelPath();
        return;
    }
    if (!m_bBlocks)
    {
        Graphics::CommandStream& stream = *m_pStream;
        // Rounds up so a partial tile at the edge is still covered: 1,000 texels need 63 groups,
        // 1,024 need 64.
        const uint32_t groups = (m_nRenderResolution - 1) / kTileTexels + 1;
        stream.BeginDispatchSet("AO Generation");
        stream.SetResource(0, m_nConstantsA);
        stream.SetResource(1, m_nConstantsB);
        stream.Dispatch(stream.AddDispatchDesc(MakeDispatch(groups, groups, m_nOccluderView, m_nFilter1)), 0, 0);
        stream.EndDispatchSet();
    }
    else
    {
        RecordTiles(view);
    }
    if (m_bFilter)
        RecordFilter();
}

void AOSystem::Submit()
{
    if (m_bOn && m_pStream)
        m_pStream->SubmitAll();
}

// Handles go back to zero or null, which is what lets a later Init create everything again. The
// tuning returns to its defaults, while the switches, resolutions and bounds keep their values.
void AOSystem::Shutdown()
{
    ReleaseTargets();
    if (m_nRandomNormals)
        Graphics::Renderer::ReleaseTexture(m_nRandomNormals);
    m_nRandomNormals = 0;
    for (uint16_t* set : {&m_nConstantsA, &m_nConstantsB})
    {
        if (*set)
            Graphics::Renderer::ReleaseConstantSet(*set);
        *set = 0;
    }
    if (m_pStream)
        Graphics::CommandStream::Destroy(m_pStream);
    m_pStream = nullptr;
    m_Tuning = AOTuning{};
}

// The water's draws of a frame: the water constants, one "Water" set per bucket with
// instances (256 triangles a draw, the instances as constant data), the two "RiverWater"
// sets, and the screen-space overlay's water; on the frame after create, attach or an art
// change, the noise and mask passes instead.
#include "Graphics/WorldView/Terrain/Water/WaterContext.h"

#include "Graphics/CommandRecords.h"
#include "Graphics/CommandStream.h"
#include "Graphics/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr uint16_t kSetWater = 49, kSetRiver = 48, kSetRiverSecond = 50, kSetOverlay = 51;
constexpr uint16_t kSetMultiGpu = 0x301; // split mode over all nodes
constexpr uint32_t kSetWireframe = 0x20;
// Also bounds the constant data of one draw: 256 instances of 16 bytes are 4096 bytes, which fits
// the 16-bit size passed to AllocateConstantData.
constexpr uint32_t kInstancesPerDraw = 256;
constexpr uint32_t kMaxRiverDraws = 256;
// Copies of one river a frame can draw on each side (a very narrow world repeats no further).
constexpr int32_t kMaxRiverCopies = 64;
constexpr uint16_t kSlotView = 0, kSlotWater = 1, kSlotMaterial = 2;

void Put(uint8_t* block, uint32_t offset, float value)
{
    std::memcpy(block + offset, &value, 4);
}

void PutU(uint8_t* block, uint32_t offset, uint32_t value)
{
    std::memcpy(block + offset, &value, 4);
}

// Zero stays zero instead of becoming infinity, so a zero exponent or depth range reaches the
// shader as a finite number.
float Reciprocal(float value)
{
    return value != 0.0f ? 1.0f / value : 0.0f;
}

// Whole repetitions over the world width keep a value seamless across the wrap seam.
float SnapToWorld(float value, float worldWidth)
{
    // A zero, infinite or NaN width gives nothing to snap to, and the value passes through
    // unchanged.
    if (!(worldWidth != 0.0f) || !std::isfinite(worldWidth))
        return value;
    // With a width of 100, a value of 0.396 makes 39.6 repetitions, is rounded to 40 and becomes
    // 0.4. Less than half a repetition becomes 0.
    return std::round(value * worldWidth) / worldWidth;
}

// The even variants 0 to 6 have their low quality form one above, so 4 becomes 5. Others, such as
// the 8 that DrawInstances picks, pass unchanged.
uint16_t LowQualityVariant(uint16_t variant, bool lowQuality)
{
    if (lowQuality && (variant == 0 || variant == 2 || variant == 4 || variant == 6))
        return static_cast<uint16_t>(variant + 1);
    return variant;
}

// Returns kNoRecord when no set was opened; the callers then skip both their draws and
// EndCommandSet. desc.targets points at the parameter, so that pointer is good only during this
// call.
uint32_t BeginWaterSet(Graphics::CommandStream& stream, uint16_t number, const char* name, uint16_t colour,
                       uint16_t depth, uint32_t flags)
{
    Graphics::CommandSetDesc desc = {};
    desc.pipelineTemplate = number;
    desc.targetCount = 1;
    desc.targets = &colour;
    desc.depthTarget = depth;
    desc.flags = flags;
    desc.multiGpu = kSetMultiGpu;
    return stream.BeginCommandSet(desc, name);
}
} // namespace

// The byte offsets are a layout shared with the shaders, so a value cannot be moved here alone.
// For the overlay just the time, the reflection count and the two bounds at 112 and 116 are
// written; the rest of the block is not touched.
void WaterContext::WriteWaterConstants(const WaterRenderView& view, bool overlayOnly)
{
    uint8_t* block = m_WaterConstants.set != 0 ? Graphics::Renderer::MapBuffer(m_WaterConstants.set) : nullptr;
    if (block == nullptr)
        return;
    const float w = view.world[2] - view.world[0];
    const float s = m_fHexSpacing;
    Put(block, 0, view.time);
    Put(block, 4, (m_uFlags & kFlagReflection) ? static_cast<float>(m_nReflectionPasses) : 0.0f);
    if (overlayOnly)
    {
        // Unclipped widens the bounds to four world widths each way. Otherwise a width of 100 and
        // a spacing of 2 give -51 and 50 here, while the full path below gives -51.5 and 50.5.
        Put(block, 112, view.unclipped ? -4.0f * w : -0.5f * w - 0.5f * s);
        Put(block, 116, view.unclipped ? 4.0f * w : 0.5f * w);
        return;
    }
    Put(block, 8, Reciprocal(specExponentSun));
    Put(block, 12, Reciprocal(specExponentDynamic));
    // Elements 0 and 2 are snapped to the world width; 1 and 3 go in as they are.
    Put(block, 16, SnapToWorld(view.lighting[0], w));
    Put(block, 20, view.lighting[1]);
    Put(block, 24, SnapToWorld(view.lighting[2], w));
    Put(block, 28, view.lighting[3]);
    Put(block, 32, w);
    Put(block, 36, view.world[3] - view.world[1]);
    Put(block, 40, view.world[0]);
    Put(block, 44, view.world[1]);
    Put(block, 48, m_Masks.GetExtent()[0]);
    Put(block, 52, m_Masks.GetExtent()[1]);
    Put(block, 56, whitecapPower);
    Put(block, 64, whitecapMin);
    Put(block, 68, whitecapMax);
    Put(block, 72, parallaxScale);
    Put(block, 76, parallaxOffset);
    Put(block, 80, fresnelF0);
    Put(block, 84, environmentFresnelExponent);
    Put(block, 88, overlayRipple[0]);
    Put(block, 92, overlayRipple[1]);
    Put(block, 96, coastalHaze[0]);
    Put(block, 100, coastalHaze[1]);
    Put(block, 104, coastalHaze[2]);
    Put(block, 108, m_fRefractionScale);
    Put(block, 112, view.unclipped ? -4.0f * w : -0.5f * w - 0.75f * s);
    Put(block, 116, view.unclipped ? 4.0f * w : 0.25f * s + 0.5f * w);
    Put(block, 120, m_RiverConstHead[1]);
    // The sign is folded in here: a depth range of 4 is stored as -0.25. FillMaterialConstants
    // does the same for the other materials.
    Put(block, 124, -Reciprocal(m_RiverConstHead[0]));
    Put(block, 128, m_RiverLeanInfo[0]);
    Put(block, 132, m_RiverLeanInfo[1]);
    Put(block, 136, m_RiverLeanInfo[2]);
    Put(block, 140, m_fRiverScrollSpeed);
}

// Fills one 64-byte slot per material of the bucket, in the order of b.materials, and then the
// flags at byte 192, behind three slots. m_BucketConstants runs parallel to the surface's buckets;
// a bucket without a constant set or a mapped block is left out.
void WaterContext::FillMaterialConstants(uint32_t bucket, float worldWidth)
{
    const std::vector<WorldView::WaterTriangleBucket>& buckets = m_Surface.GetBuckets();
    if (bucket >= buckets.size() || bucket >= m_BucketConstants.size() || m_BucketConstants[bucket].set == 0)
        return;
    uint8_t* block = Graphics::Renderer::MapBuffer(m_BucketConstants[bucket].set);
    if (block == nullptr)
        return;
    const WorldView::WaterTriangleBucket& b = buckets[bucket];
    const float s = m_fHexSpacing;
    // Bit 30 marks ocean waves, and the low bits mark white caps by slot, not by material number:
    // waves with white caps in slots 0 and 2 give 0x40000005.
    uint32_t flags = (m_uFlags & kFlagOceanWaves) ? (1u << 30) : 0u;
    for (uint32_t k = 0; k < b.materialCount && k < WorldView::WaterSurface::kMaxBucketMaterials; ++k)
    {
        const uint32_t m = b.materials[k];
        if (m >= m_Params.size())
            continue;
        const WaterMaterialParams& p = m_Params[m];
        uint8_t* slot = block + 64 * k;
        Put(slot, 0, p.scroll0[0]);
        Put(slot, 4, p.scroll0[1]);
        Put(slot, 8, p.scroll1[0]);
        Put(slot, 12, p.scroll1[1]);
        Put(slot, 16, p.leanInfo[0]);
        Put(slot, 20, p.leanInfo[1]);
        Put(slot, 24, p.leanInfo[2]);
        Put(slot, 28, p.constantHead[1]);
        // Two tilings, at 0.8 and 1.3 times the rate per hex spacing, each rounded to whole
        // repetitions. A rate of 1, a spacing of 2 and a width of 101 make 40.4 repetitions at
        // 0.4, so 40 / 101, about 0.396, is stored.
        Put(slot, 32, SnapToWorld(s != 0.0f ? p.tileRate * 0.8f / s : 0.0f, worldWidth));
        Put(slot, 36, SnapToWorld(s != 0.0f ? p.tileRate * 1.3f / s : 0.0f, worldWidth));
        Put(slot, 40, -Reciprocal(p.constantHead[0]));
        PutU(slot, 44, m);
        // These four are positions in the texture arrays, as LoadMaterialTextures assigned them,
        // not texture handles.
        PutU(slot, 48, p.primaryLean);
        PutU(slot, 52, p.secondaryLean);
        PutU(slot, 56, p.darkMap);
        PutU(slot, 60, p.scatterMap);
        flags |= p.whiteCaps ? (1u << k) : 0u;
    }
    PutU(block, 192, flags);
}

// Writes primitiveCount into the caller's draw state before adding each record, which is why
// Render can reuse one state for all its buckets. After the call the state holds the count of the
// last batch.
void WaterContext::DrawInstances(Graphics::CommandStream& stream, const WorldView::WaterTriangleBucket& list,
                                 Graphics::DrawState& draw)
{
    uint16_t variant = list.variant;
    // The fog mask replaces the variant of the other lists with 8; the all-water list that the
    // overlay draws keeps its own.
    if ((m_uFlags & kFlagFogMask) && variant != WorldView::WaterSurface::kVariantAllWater)
        variant = 8;
    variant = LowQualityVariant(variant, (m_uFlags & kFlagLowQuality) != 0);
    const size_t total = list.instances.size();
    // 600 instances go out as draws of 256, 256 and 88.
    for (size_t first = 0; first < total; first += kInstancesPerDraw)
    {
        const uint32_t count = static_cast<uint32_t>(std::min<size_t>(kInstancesPerDraw, total - first));
        uint8_t* constants = stream.AllocateConstantData(static_cast<uint16_t>(16 * count));
        if (constants == nullptr)
            return; // the stream's constant memory is spent: the rest waits for the next frame
        std::memcpy(constants, &list.instances[first], 16 * count);
        draw.primitiveCount = count;
        const uint32_t state = stream.AddStateRecord(draw);
        stream.Draw(state, m_TechniqueInstances[kWaterTechniqueSurface], variant);
    }
}

// A range is first culled by the region's rows, then tested where it lies and, on a repeating
// world, shifted by whole widths toward the region. Copy k stands for a shift of k widths, which
// BeginRiverDraw applies.
void WaterContext::CollectRiverDraws(const WaterRenderView& view, std::vector<RiverDraw>& draws) const
{
    draws.clear();
    const float w = view.world[2] - view.world[0];
    const bool repeats = std::isfinite(w) && w > 0.0f;
    const float* region = view.visible;
    const std::vector<WorldView::RiverRange>& ranges = m_Rivers.GetRanges();
    auto overlaps = [region](float a, float b) { return a < region[2] && b > region[0]; };
    for (uint32_t i = 0; i < ranges.size() && draws.size() < kMaxRiverDraws; ++i)
    {
        const WorldView::RiverRange& range = ranges[i];
        if (!(range.minY < region[3] && range.maxY > region[1]))
            continue;
        float a = range.minX, b = range.maxX;
        if (overlaps(a, b))
            draws.push_back({i, 0});
        if (!repeats)
            continue;
        int32_t k = 0;
        // A range right of the region moves left until its start is no longer past the region's
        // end. With a width of 100, a river from 90 to 95 and a region from -30 to 10, one step
        // gives -10 to -5 and copy -1.
        if (a > region[2])
            while (a > region[2] && -k < kMaxRiverCopies && draws.size() < kMaxRiverDraws)
            {
                a -= w, b -= w, --k;
                if (overlaps(a, b))
                    draws.push_back({i, k});
            }
        else
            while (b < region[0] && k < kMaxRiverCopies && draws.size() < kMaxRiverDraws)
            {
                // The mirror case: with the same width, a river from 5 to 10 and a region from 95
                // to 130 meet at 105 to 110, copy 1.
                a += w, b += w, ++k;
                if (overlaps(a, b))
                    draws.push_back({i, k});
            }
    }
    // Brings the draws of one copy together; the stable sort keeps the rivers in range order
    // within it.
    std::stable_sort(draws.begin(), draws.end(),
                     [](const RiverDraw& x, const RiverDraw& y) { return x.copy < y.copy; });
}

// Takes 16 bytes of constant data for the shift and returns false, before touching draw, when
// there are none. It sets texture 9 alone and expects a zeroed draw, because textureCount covers
// 19 slots and the second and overlay passes leave most of them empty.
bool WaterContext::BeginRiverDraw(Graphics::CommandStream& stream, const RiverDraw& river, float worldWidth,
                                  const WaterRenderView& view, Graphics::DrawState& draw) const
{
    uint8_t* constants = stream.AllocateConstantData(16);
    if (constants == nullptr)
        return false;
    const float shift[4] = {static_cast<float>(river.copy) * worldWidth, 0.0f, 0.0f, 0.0f};
    std::memcpy(constants, shift, sizeof shift);
    const WorldView::RiverRange& range = m_Rivers.GetRanges()[river.range];
    draw.shaderPackage = kWaterTechniqueTags[kWaterTechniqueRiver];
    draw.primitiveCount = range.primitiveCount;
    draw.baseVertex = static_cast<int32_t>(range.firstVertex);
    draw.indexBuffer = m_uRiverIndexBuffer;
    draw.vertexBuffer = range.vertexBuffer;
    draw.textureCount = 19;
    draw.textures[9] = view.primaryOverlay;
    return true;
}

// The water constants are written before any set is opened, since the ocean and river sets bind
// the same m_WaterConstants instance. The ocean's sets come first, then the rivers' two.
void WaterContext::Render(uint32_t frame, const WaterTargets& targets, const WaterRenderView& view)
{
    (void)frame;
    if (!m_bCreated || m_pMainStream == nullptr)
        return;
    Graphics::CommandStream& stream = *m_pMainStream;
    const float w = view.world[2] - view.world[0];
    if (m_uFlags & kFlagRegenerate)
    {
        m_Masks.RenderNoise(stream, m_TechniqueInstances[kWaterTechniqueCurlNoise],
                            {currentNoiseScale, currentNoiseStrength}, m_nWidth, m_nHeight);
        m_Masks.RenderMasks(stream, m_TechniqueInstances[kWaterTechniqueMask], view.world, (m_uFlags & kFlagWrapX) != 0,
                            m_fHexSpacing);
        m_uFlags &= ~kFlagRegenerate;
        return;
    }
    WriteWaterConstants(view, false);

    if (m_uFlags & kFlagOcean)
    {
        Graphics::DrawState draw = {};
        draw.shaderPackage = kWaterTechniqueTags[kWaterTechniqueSurface];
        draw.indexBuffer = m_uSequentialIndices;
        draw.textureCount = 22;
        // Positions in this list are slot numbers, so the zeros at 4 to 6 hold places and cannot
        // be removed: the four material arrays have to land at 17 to 20.
        const uint16_t textures[22] = {view.shared[0],
                                       view.shared[1],
                                       view.shared[2],
                                       view.shared[3],
                                       0,
                                       0,
                                       0,
                                       view.fowMask,
                                       view.lightingTextures[3],
                                       view.primaryOverlay,
                                       view.screenSpaceOverlay,
                                       targets.textures[0],
                                       targets.textures[1],
                                       view.lightingTextures[0],
                                       view.lightingTextures[1],
                                       m_Masks.GetNoise(),
                                       m_Masks.GetMask(),
                                       m_TextureArrays[kArrayGradH],
                                       m_TextureArrays[kArrayCovar],
                                       m_TextureArrays[kArrayDark],
                                       m_TextureArrays[kArrayScatter],
                                       view.lightingHandle};
        std::memcpy(draw.textures, textures, sizeof textures);
        // Has to run before the buckets are read, as it refills their instance lists for the
        // region.
        m_Surface.UpdateVisibleInstances(view.visible);
        const std::vector<WorldView::WaterTriangleBucket>& buckets = m_Surface.GetBuckets();
        for (uint32_t i = 0; i < buckets.size(); ++i)
        {
            if (buckets[i].instances.empty())
                continue;
            FillMaterialConstants(i, w);
            if (BeginWaterSet(stream, kSetWater, "Water", targets.colour, targets.depth, 0) == Graphics::kNoRecord)
                continue;
            stream.SetResource(kSlotView, view.viewConstants);
            stream.SetResource(kSlotWater, m_WaterConstants.instance);
            stream.SetResource(kSlotMaterial, i < m_BucketConstants.size() ? m_BucketConstants[i].instance : 0);
            DrawInstances(stream, buckets[i], draw);
            stream.EndCommandSet();
        }
    }

    if (!(m_uFlags & kFlagRivers))
        return;
    std::vector<RiverDraw> draws;
    CollectRiverDraws(view, draws);
    // No river in sight: no river sets.
    if (draws.empty())
        return;
    const uint32_t wireframe = (m_uFlags & kFlagRiverWireframe) ? kSetWireframe : 0u;
    // The first pass draws variant 0, or 1 in low quality, with the full set of textures; the
    // second draws variant 2 with just the two overlays bound.
    for (int pass = 0; pass < 2; ++pass)
    {
        const bool first = pass == 0;
        if (BeginWaterSet(stream, first ? kSetRiver : kSetRiverSecond, "RiverWater", targets.colour, targets.depth,
                          wireframe) == Graphics::kNoRecord)
            continue;
        stream.SetResource(kSlotView, view.viewConstants);
        stream.SetResource(kSlotWater, m_WaterConstants.instance);
        for (const RiverDraw& d : draws)
        {
            Graphics::DrawState draw = {};
            if (!BeginRiverDraw(stream, d, w, view, draw))
                continue;
            draw.textures[10] = view.screenSpaceOverlay;
            if (first)
            {
                std::memcpy(draw.textures, view.shared, sizeof view.shared);
                draw.textures[11] = targets.textures[0];
                draw.textures[12] = targets.textures[1];
                draw.textures[13] = view.lightingTextures[2];
                draw.textures[14] = m_RiverTextures[0];
                draw.textures[15] = m_RiverTextures[1];
                // The river's textures are bound in the order 0, 1, 3, 2: slot 16 takes the
                // scatter map and slot 17 the dark map.
                draw.textures[16] = m_RiverTextures[3];
                draw.textures[17] = m_RiverTextures[2];
                draw.textures[18] = view.lightingHandle;
            }
            const uint16_t variant = first ? ((m_uFlags & kFlagLowQuality) ? 1 : 0) : 2;
            stream.Draw(stream.AddStateRecord(draw), m_TechniqueInstances[kWaterTechniqueRiver], variant);
        }
        stream.EndCommandSet();
    }
}

// Repeats Render's steps on the overlay stream, with 0 as the depth target and no material slot,
// because the all-water list does not separate triangles by material. Rivers are drawn here with
// variant 3, in a set of their own.
void WaterContext::RenderOverlaySurface(uint32_t frame, const WaterTargets& targets, const WaterRenderView& view)
{
    (void)frame;
    // The frame that regenerates the noise and masks draws no water, in the overlay either.
    if (!m_bCreated || m_pOverlayStream == nullptr || (m_uFlags & kFlagRegenerate))
        return;
    Graphics::CommandStream& stream = *m_pOverlayStream;
    const float w = view.world[2] - view.world[0];
    WriteWaterConstants(view, true);
    if (m_uFlags & kFlagRivers)
    {
        std::vector<RiverDraw> draws;
        CollectRiverDraws(view, draws);
        if (!draws.empty() &&
            BeginWaterSet(stream, kSetOverlay, "Water", targets.overlay, 0, view.viewIndex) != Graphics::kNoRecord)
        {
            stream.SetResource(kSlotView, view.viewConstants);
            stream.SetResource(kSlotWater, m_WaterConstants.instance);
            for (const RiverDraw& d : draws)
            {
                Graphics::DrawState draw = {};
                if (!BeginRiverDraw(stream, d, w, view, draw))
                    continue;
                stream.Draw(stream.AddStateRecord(draw), m_TechniqueInstances[kWaterTechniqueRiver], 3);
            }
            stream.EndCommandSet();
        }
    }
    if (!(m_uFlags & kFlagOcean))
        return;
    Graphics::DrawState draw = {};
    draw.shaderPackage = kWaterTechniqueTags[kWaterTechniqueSurface];
    draw.indexBuffer = m_uSequentialIndices;
    draw.textureCount = 22;
    draw.textures[9] = view.primaryOverlay;
    // When the range is the one last built, this returns at once and the lists already filled are
    // used again.
    m_Surface.UpdateVisibleInstances(view.visible);
    const WorldView::WaterTriangleBucket& all = m_Surface.GetAllWater();
    if (all.instances.empty())
        return;
    if (BeginWaterSet(stream, kSetOverlay, "Water", targets.overlay, 0, view.viewIndex) == Graphics::kNoRecord)
        return;
    stream.SetResource(kSlotView, view.viewConstants);
    stream.SetResource(kSlotWater, m_WaterConstants.instance);
    DrawInstances(stream, all, draw);
    stream.EndCommandSet();
}

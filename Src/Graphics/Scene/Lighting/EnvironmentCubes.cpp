/*
 * Builds a cube array with one view per mip level, and fills those levels by compute from weighted
 * source cubes. EnvironmentCubeArray owns the texture and views; CubeMapBlender owns the stream,
 * the compute package instance and the constant buffers. Both need their Create before Blend,
 * which writes the weights once and then records and submits a dispatch set for each destination
 * level. The level views made by the array are the outputs of those dispatches, and the mip-index
 * buffers tell each one which level it works on.
 */
#include "Graphics/Scene/Lighting/EnvironmentCubes.h"

#include "Graphics/CommandStream.h"
#include "Graphics/Renderer.h"
#include "Texture/Texture.h"

#include <algorithm>
#include <cstring>

namespace Lighting
{
namespace
{
constexpr uint32_t kCubeFormat = 10; // four 16-bit floats
constexpr uint16_t kBlendComputeTag = 1;
constexpr uint32_t kWeightBytes = kMaxBlendSources * 16;

// Rounds down: 300 gives 8, while 0 and 1 both give 0.
uint32_t FloorLog2(uint32_t v)
{
    uint32_t n = 0;
    while (v > 1)
    {
        v >>= 1;
        ++n;
    }
    return n;
}
} // namespace

// For a power-of-two edge, OR with edge - 1 sets every bit up to the top one, and the XOR clears
// the lowest three. 128 gives 255, then 248, whose five set bits stand for the edges 128, 64, 32,
// 16 and 8. An edge of 4 gives no levels.
uint32_t EnvironmentCubeArray::CountLevels(uint32_t edge, uint32_t maxLevels)
{
    if (edge == 0)
        return 0;
    const uint32_t full = Texture::GetMipCount(edge, edge, 1);
    // One bit of v per level whose edge is still 8 or more.
    uint32_t v = ((edge - 1) | edge) ^ 7u;
    uint32_t n = 0;
    while (v >= 8 && n <= full)
    {
        ++n;
        // Clears the lowest set bit, so the loop counts one level per bit.
        v &= v - 1;
    }
    // The limit can only lower the count: of 5 levels, a limit of 3 leaves 3 and a limit of 9
    // leaves 5.
    if (maxLevels != 0 && maxLevels <= n)
        n = maxLevels;
    return std::min(n, kMaxCubeLevels);
}

void EnvironmentCubeArray::Create(uint32_t edgeTexels, uint32_t maxLevels, uint32_t cubes)
{
    Release();
    edge = edgeTexels;
    cubeCount = cubes;
    levelCount = CountLevels(edgeTexels, maxLevels);
    // Too small an edge leaves the texture and views at 0, as Release set them.
    if (levelCount == 0)
        return;
    texture = Graphics::Renderer::CreateRenderTextureCube(edge, levelCount, kCubeFormat, "EnvironmentCubeArray",
                                                          cubeCount, 2);
    // Each view spans one mip of all the cubes, so a single dispatch can write a whole level. If
    // the texture failed, the views stay 0.
    for (uint32_t j = 0; j < levelCount && texture != 0; ++j)
    {
        Graphics::TextureViewDesc view;
        view.firstSlice = 0;
        view.sliceCount = cubeCount ? cubeCount : 1;
        view.firstMip = j;
        view.mipCount = 1;
        levelViews[j] = Graphics::Renderer::CreateTextureView(texture, view);
    }
}

void EnvironmentCubeArray::Release()
{
    // Views go before the texture they look into.
    for (uint16_t& view : levelViews)
    {
        if (view != 0)
            Graphics::Renderer::ReleaseTexture(view);
        view = 0;
    }
    if (texture != 0)
        Graphics::Renderer::ReleaseTexture(texture);
    texture = 0;
    edge = levelCount = cubeCount = 0;
}

bool CubeMapBlender::Create(uint32_t bufferCount, uint32_t worker)
{
    Destroy();
    const uint32_t count = std::min(bufferCount, kMaxCubeLevels);
    m_uComputeSet = Graphics::Renderer::CreateComputePackageInstance(nullptr, 0, kBlendComputeTag);
    Graphics::CommandStreamDesc desc = {};
    desc.extraRanges = count;
    desc.nodeDraws = count;
    desc.nodeConstantBudget = count;
    desc.uploadSpace = 1;
    desc.commandSets = count;
    desc.dispatchRecords = count;
    desc.stateRecords = count;
    desc.dispatchDescs = count;
    m_pStream = Graphics::CommandStream::Create(desc, worker);
    // Buffer k holds the number k for good, so Blend picks a level by binding a buffer and never
    // rewrites one between dispatches.
    for (uint32_t k = 0; k < count; ++k)
    {
        m_MipIndexBuffers[k] = Graphics::Renderer::CreateConstantSet(2, 16);
        if (uint8_t* bytes = m_MipIndexBuffers[k] ? Graphics::Renderer::MapBuffer(m_MipIndexBuffers[k]) : nullptr)
        {
            const uint32_t value[4] = {k, 0, 0, 0};
            std::memcpy(bytes, value, sizeof value);
        }
    }
    m_uWeightBuffer = Graphics::Renderer::CreateConstantSet(2, kWeightBytes);
    return m_pStream != nullptr;
}

// Handles are zeroed after release, so this may run twice or before any Create. The dropped-source
// total is kept.
void CubeMapBlender::Destroy()
{
    if (m_uComputeSet != 0)
        Graphics::Renderer::ReleaseComputePackageInstance(m_uComputeSet);
    if (m_pStream != nullptr)
        Graphics::CommandStream::Destroy(m_pStream);
    if (m_uWeightBuffer != 0)
        Graphics::Renderer::ReleaseConstantSet(m_uWeightBuffer);
    for (uint16_t& buffer : m_MipIndexBuffers)
    {
        if (buffer != 0)
            Graphics::Renderer::ReleaseConstantSet(buffer);
        buffer = 0;
    }
    m_uComputeSet = m_uWeightBuffer = 0;
    m_pStream = nullptr;
}

void CubeMapBlender::Blend(const EnvironmentCubeArray& destination, const float scale[3], const uint16_t* sources,
                           const float* weights, uint32_t count, uint32_t worker)
{
    (void)worker; // the renderer maps one set of bytes per frame, whichever worker asks
    if (count > kMaxBlendSources)
    {
        // Adds up over calls: a blend of 10 sources raises the total by 2.
        m_uDroppedSources += count - kMaxBlendSources;
        count = kMaxBlendSources;
    }
    // Without both arrays the blend still dispatches every level, but with no sources.
    if (count > 0 && (sources == nullptr || weights == nullptr))
        count = 0;
    // Entries are 16 bytes apart with the scaled weight in the first 12, so source 2 starts at
    // byte 32. All levels share this buffer, hence the single write ahead of the loop.
    if (uint8_t* bytes = m_uWeightBuffer ? Graphics::Renderer::MapBuffer(m_uWeightBuffer) : nullptr)
        for (uint32_t j = 0; j < count; ++j)
        {
            const float entry[3] = {scale[0] * weights[j], scale[1] * weights[j], scale[2] * weights[j]};
            std::memcpy(bytes + 16 * j, entry, sizeof entry);
        }
    if (m_pStream == nullptr)
        return;
    // The sources are read from the level whose edge matches the destination's.
    uint32_t mipOffset = 0;
    Graphics::TextureRecord record;
    if (count > 0 && Graphics::Renderer::GetTextureRecord(sources[0], record) && record.height > 0)
    {
        // Only the first source is measured, so the others should have the same edge. A source of
        // 512 and a destination of 128 give 9 - 7 = 2, and destination level 0 reads source level
        // 2. A smaller source gives offset 0.
        const uint32_t source = FloorLog2(record.height), target = FloorLog2(destination.edge);
        mipOffset = source > target ? source - target : 0;
    }
    for (uint32_t i = 0; i < destination.levelCount && i < kMaxCubeLevels; ++i)
    {
        // One group per 8 texels along an edge: 128 gives 16, 8, 4, 2 and 1 over its five levels.
        const uint32_t groups = (destination.edge >> i) >> 3;
        if (groups == 0)
            break;
        Graphics::DispatchDesc desc = {};
        desc.textureCount = 8;
        desc.uavCount = 1;
        desc.unused[0] = 1;
        desc.groups[0] = desc.groups[1] = static_cast<uint16_t>(groups);
        // One layer of groups per cube face, so 2 cubes need 12.
        desc.groups[2] = static_cast<uint16_t>(6 * destination.cubeCount);
        desc.uavs[0] = destination.levelViews[i];
        for (uint32_t j = 0; j < count; ++j)
            desc.textures[j] = sources[j];
        const uint16_t record = m_pStream->AddDispatchDesc(desc);
        // Gives up on the remaining levels; those already submitted stay submitted.
        if (m_pStream->BeginDispatchSet("CubeMap Blend CS") == Graphics::kNoRecord)
            return;
        // The offset turns a destination level into the matching source level. Past the last
        // buffer the getter returns 0.
        m_pStream->SetResource(kCubeBlendMipIndexSlot, GetMipIndexBuffer(mipOffset + i));
        m_pStream->SetResource(kCubeBlendWeightSlot, m_uWeightBuffer);
        m_pStream->Dispatch(record, m_uComputeSet, static_cast<uint16_t>(count));
        const uint32_t set = m_pStream->EndDispatchSet();
        if (set != Graphics::kNoRecord)
            m_pStream->Submit(set);
    }
}
} // namespace Lighting

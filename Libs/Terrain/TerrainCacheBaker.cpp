/*
 * Records the bake of one terrain cell as GPU commands and owns the textures, constant sets and
 * shader instances it needs. Create sizes everything for the largest cache level, BeginFrame fills
 * the per-level constant blocks, and BakeCell then records the passes, so the calls have to come
 * in that order. Within a bake, decals and materials are drawn into shared temporaries, resolved
 * to three colour targets and one height target, and the height is turned into normals. After the
 * mip chains are made, StoreSet copies the level each set needs, going through StoreCompressed for
 * block formats. The temporaries are reused by each bake, so a cell's results must be stored
 * before the next cell's commands overwrite them.
 */
#include "Terrain/TerrainCacheBaker.h"

#include "Graphics/CommandRecords.h"
#include "Graphics/CommandStream.h"
#include "Graphics/CommandStreamNode.h"
#include "Graphics/Renderer.h"
#include "Platform/Memory.h"
#include "Platform/TempHeap.h"
#include "Terrain/Terrain_Cell.h"
#include "Texture/Texture.h"

#include <cstring>

namespace
{
// The cache-bake shader sets of our shader sources: "TerrainCacheMaterial" (the level instances
// and the material draws), "TerrainCacheResolve" (the resolve draws), and the kernel tables
// "TerrainCacheNormals" and "TerrainCacheCompress"; pipelines 92-98 are the bake's.
constexpr uint32_t kCacheBakePackage = 75;
// The full-target resolves read no vertices: their package has methods without vertex input.
constexpr uint32_t kResolvePackage = 76;

// The device draws with shader package instances: a technique handle set names its own.
uint16_t InstanceOf(uint16_t handleSet)
{
    // A zero or unknown handle set yields instance 0, so callers need no check of their own.
    Graphics::Renderer::HandleSetRecord record;
    return handleSet != 0 && Graphics::Renderer::GetHandleSetInfo(handleSet, record) ? record.instance : 0;
}
constexpr uint32_t kNormalMapTable = 3;
constexpr uint32_t kCompressTable = 4;
// Each draw kind serves twice: it creates the handle set and fills shaderPackage in the state
// records of the matching draws. The two uses have to agree.
constexpr uint16_t kMaterialDrawKind = 75;
constexpr uint16_t kResolveDrawKind = 76;

enum Pipeline : uint16_t
{
    kMaterialBase = 92,
    kMaterialHeight = 93,
    kMaterialResolve = 94,
    kHeightResolve = 95,
    kDecalBase = 97,
    kDecalHeight = 98,
};

// Temporaries in m_Targets.
enum Target : uint32_t
{
    // A to D must stay first and in sequence: m_Views has just four rows, GetLevelView rejects
    // higher targets below the top level, and the view and mip loops run from A to D.
    kColorA,
    kColorB,
    kColorC,
    kNormalD,
    kMaterial1,
    kMaterial2,
    kMaterial3,
    kHeight1,
    kHeight2,
    kHeight3,
};

// Create builds one texture per row and stores it at the row's target, so table order and enum
// order may differ. With N = 10 and a border of 8, a chained row is 1024 square with 6 mips (1024
// down to 32), and a bordered row is 1040 square with one.
struct TargetRow
{
    Target target;
    const char* name;
    uint32_t format;
    bool chain;    // N - 4 mips, else one
    bool bordered; // 2^N + 2 x border square
    uint32_t flags;
};

// In creation order.
constexpr TargetRow kTargetRows[] = {
    {kMaterial1, "TerrainCacheTemp_R11G11B10_FLOAT", 26, false, false, 0},
    {kMaterial2, "TerrainCacheTemp_R11G11B10_FLOAT", 26, false, false, 0},
    {kMaterial3, "TerrainCacheTemp_RG_FLOAT", 34, false, false, 0},
    {kHeight1, "TerrainCacheTemp_R16_FLOAT", 54, false, true, 0},
    {kHeight2, "TerrainCacheTemp_R16_FLOAT", 54, false, true, 0},
    {kHeight3, "TerrainCacheTemp_R16_FLOAT", 54, false, true, 0},
    {kColorA, "TerrainCacheTemp_RGBA_UNORM", 29, true, false, 4},
    {kColorB, "TerrainCacheTemp_RGBA_UNORM", 29, true, false, 4},
    {kColorC, "TerrainCacheTemp_RGBA_UNORM", 28, true, false, 4},
    {kNormalD, "TerrainCacheTemp_RG8_UNORM", 49, true, false, 6},
};

// Counts the largest mip alone; a chain's smaller mips are not in the figure. The widening to 64
// bits comes before the multiplications: 1024 x 1024 at 32 bits per pixel gives 4194304 bytes.
uint64_t TopLevelBytes(uint32_t format, uint32_t size)
{
    return uint64_t{size} * size * Texture::GetBitsPerPixel(format) / 8;
}

uint16_t MakeTexture(uint32_t size, uint32_t mips, uint32_t format, const char* name, uint32_t flags)
{
    Graphics::RenderTextureDesc desc;
    desc.width = desc.height = size;
    desc.mipCount = mips;
    desc.format = format;
    return Graphics::Renderer::CreateRenderTexture(desc, name, flags);
}

// Zeroes the caller's handle, so releasing the same variable again does nothing.
void Release(uint16_t& texture)
{
    if (texture)
        Graphics::Renderer::ReleaseTexture(texture);
    texture = 0;
}

// The descriptor borrows the targets pointer without copying the array, so the array must outlive
// every use of the descriptor.
Graphics::CommandSetDesc SetDesc(uint16_t pipeline, const uint16_t* targets, uint8_t count, uint32_t flags)
{
    Graphics::CommandSetDesc desc = {};
    desc.pipelineTemplate = pipeline;
    desc.targetCount = count;
    desc.targets = targets;
    desc.flags = flags;
    return desc;
}

// A set texture's source among the temporaries: base from A, fog from B, normal from D,
// specular with fuzz from C.
constexpr Target kStoreSources[4] = {kColorA, kColorB, kNormalD, kColorC};
} // namespace

// The size of the box is kept and only its position moves. A box from 64 to 128 in x with an
// offset of 0.5 gives 96 to 160.
DecalRect CellBakeRectangle(const TerrainCell& cell, const float offset[2])
{
    const float w = cell.box.maxX - cell.box.minX, h = cell.box.maxY - cell.box.minY;
    return {cell.box.minX + offset[0] * w, cell.box.minY + offset[1] * h, cell.box.maxX + offset[0] * w,
            cell.box.maxY + offset[1] * h};
}

// The top level is the temporary itself, which is why Create makes no view for it and why targets
// past D resolve there alone. Lower levels exist for A to D only; other requests get 0. The target
// index is not checked at the top level, so it must be below the size of m_Targets.
uint16_t TerrainCacheBaker::GetLevelView(uint32_t target, int32_t level) const
{
    const int32_t top = static_cast<int32_t>(m_Desc.maxLevel);
    if (level == top)
        return m_Targets[target];
    if (target > kNormalD || level < kTerrainCacheMinLevel || level > top)
        return 0;
    return m_Views[target][level - kTerrainCacheMinLevel];
}

// Starts from a full Release, so calling it again rebuilds everything for the new description. A
// level out of range returns before anything is made and leaves the baker uncreated, and BakeCell
// then does nothing.
uint64_t TerrainCacheBaker::Create(const TerrainBakeDesc& desc, uint32_t worker)
{
    Release();
    if (desc.maxLevel < static_cast<uint32_t>(kTerrainCacheMinLevel) ||
        desc.maxLevel > static_cast<uint32_t>(kTerrainCacheMaxLevel))
        return 0;
    m_DecalPool.Create(worker);
    // Only the pointer to the material records is copied, so the caller's array has to stay valid
    // for as long as cells are baked. The count is capped at 64 and becomes 0 without an array,
    // which makes MaterialDraws record nothing.
    m_Desc = desc;
    m_Desc.materialCount = desc.materials ? (desc.materialCount > 64 ? 64 : desc.materialCount) : 0;
    if (m_Desc.compressionLevel > desc.maxLevel)
        m_Desc.compressionLevel = desc.maxLevel;
    m_bCreated = true;
    const int32_t top = static_cast<int32_t>(m_Desc.maxLevel);
    const uint32_t size = 1u << top;

    // Constants and instances are made for the whole level range, including levels above the top,
    // because BeginFrame and GetLevelConstants cover that range too.
    for (int32_t level = kTerrainCacheMinLevel; level <= kTerrainCacheMaxLevel; ++level)
    {
        uint16_t& constants = m_LevelConstants[level - kTerrainCacheMinLevel];
        constants = Graphics::Renderer::CreateConstantSet(2, kLevelConstantBytes);
        m_Instances[level - kTerrainCacheMinLevel] =
            Graphics::Renderer::CreateShaderPackageInstance(&constants, constants ? 1 : 0, kCacheBakePackage);
    }
    const uint16_t topInstance = m_Instances[top - kTerrainCacheMinLevel];
    m_MaterialHandles = Graphics::Renderer::CreateHandleSet(kMaterialDrawKind, topInstance, nullptr, 0);
    uint16_t& topConstants = m_LevelConstants[top - kTerrainCacheMinLevel];
    // The resolve instance holds a reference of its own to the top level's constants.
    if (topConstants && Graphics::Renderer::AddRefConstantSet(topConstants) != 0)
    {
        m_ResolveInstance = Graphics::Renderer::CreateShaderPackageInstance(&topConstants, 1, kResolvePackage);
        // No instance took over the added reference, so it is given back here; the level instance
        // keeps its own.
        if (!m_ResolveInstance)
            Graphics::Renderer::ReleaseConstantSet(topConstants);
    }
    // Without a resolve instance the handle set falls back to the top level's instance, so it
    // still names the top level's constants.
    m_ResolveHandles = Graphics::Renderer::CreateHandleSet(
        kResolveDrawKind, m_ResolveInstance ? m_ResolveInstance : topInstance, nullptr, 0);
    m_NormalTable = Graphics::Renderer::CreateComputePackageInstance(nullptr, 0, kNormalMapTable);

    // One scratch image of level N's chain, every byte 255; smaller masks describe its start.
    const uint64_t maskBytes = Texture::GetSurfaceSize(61, size, size, 1, top - 4);
    void* mask = Platform::TempHeapAllocateWithFallback(maskBytes, 16);
    // When the scratch memory cannot be had, the masks stay 0 and creation goes on.
    if (mask)
    {
        std::memset(mask, 255, maskBytes);
        for (int32_t level = kTerrainCacheMinLevel; level <= top; ++level)
        {
            Texture::ImageDesc image;
            image.Init(mask, Texture::kImage2D, 61, 1u << level, 1u << level, 1, static_cast<uint32_t>(level - 4));
            m_BlendMasks[level - kTerrainCacheMinLevel] =
                Graphics::Renderer::CreateTextureFromImage(image, "BlendMaskTex");
        }
        Platform::TempHeapFreeWithFallback(mask);
    }

    uint64_t compression = 0;
    // Compression needs both flag bit 0 and a compression level of at least the minimum. Otherwise
    // m_CompressTable stays 0, and StoreCompressed takes that as its sign to do nothing.
    if ((m_Desc.flags & 1) && m_Desc.compressionLevel >= static_cast<uint32_t>(kTerrainCacheMinLevel))
    {
        const int32_t levelE = static_cast<int32_t>(m_Desc.compressionLevel);
        // One texel of these targets stands for one 4 x 4 block. Level 9 gives 512 / 4 = 128
        // blocks a side and 5 mips, 128 down to 8, the last being the 32-texel level.
        const uint32_t blocks = (1u << levelE) / 4;
        m_CompressTable = Graphics::Renderer::CreateComputePackageInstance(nullptr, 0, kCompressTable);
        const uint32_t formats[2] = {3, 17};
        for (int i = 0; i < 2; ++i)
        {
            m_BlockTargets[i] =
                MakeTexture(blocks, static_cast<uint32_t>(levelE - 4), formats[i], "TerrainCacheBCTemp", 6);
            compression += TopLevelBytes(formats[i], blocks);
            for (int32_t level = kTerrainCacheMinLevel; level <= levelE; ++level)
            {
                // A level's view starts at the mip of its own size and runs to the end of the
                // chain. With levelE = 9, level 7 starts at mip 2 (32 blocks a side) and has 3
                // mips.
                Graphics::TextureViewDesc view;
                view.firstMip = static_cast<uint32_t>(levelE - level);
                view.mipCount = static_cast<uint32_t>(level - 4);
                m_BlockViews[i][level - kTerrainCacheMinLevel] =
                    Graphics::Renderer::CreateTextureView(m_BlockTargets[i], view);
            }
        }
    }

    uint64_t temporaries = 0;
    for (const TargetRow& row : kTargetRows)
    {
        const uint32_t side = row.bordered ? size + 2 * m_Desc.border : size;
        m_Targets[row.target] =
            MakeTexture(side, row.chain ? static_cast<uint32_t>(top - 4) : 1, row.format, row.name, row.flags);
        // Colour C is counted three times to stand for A and B as well, which the condition skips;
        // all three have the same side.
        if (row.target != kMaterial1 && row.target != kMaterial2 && row.target != kColorA && row.target != kColorB)
            temporaries += TopLevelBytes(row.format, side) * (row.target == kColorC ? 3 : 1);
    }
    // The views give each lower level its part of the top-level chain without another texture. For
    // N = 10, level 8 starts at mip 2 and spans 4 mips: 256, 128, 64 and 32. The loop stops below
    // the top because GetLevelView returns the target itself there.
    for (uint32_t target = kColorA; target <= kNormalD; ++target)
        for (int32_t level = kTerrainCacheMinLevel; level < top; ++level)
        {
            Graphics::TextureViewDesc view;
            view.firstMip = static_cast<uint32_t>(top - level);
            view.mipCount = static_cast<uint32_t>(level - 4);
            m_Views[target][level - kTerrainCacheMinLevel] =
                Graphics::Renderer::CreateTextureView(m_Targets[target], view);
        }
    // Each sum is cut to 32 bits before packing, so a large temporaries figure cannot spill into
    // the compression half.
    return (temporaries & 0xFFFFFFFF) | ((compression & 0xFFFFFFFF) << 32);
}

// Does nothing unless Create got past its level check, so Create, the destructor and callers can
// all run it, in any number. Views are released ahead of the textures they look into, and the
// description is reset with them.
void TerrainCacheBaker::Release()
{
    if (!m_bCreated)
        return;
    if (m_CompressTable)
        Graphics::Renderer::ReleaseComputePackageInstance(m_CompressTable);
    m_CompressTable = 0;
    // The leading :: selects the free helper; a plain Release here would find the member function.
    for (int i = 0; i < 2; ++i)
    {
        for (uint16_t& view : m_BlockViews[i])
            ::Release(view);
        ::Release(m_BlockTargets[i]);
    }
    if (m_MaterialHandles)
        Graphics::Renderer::ReleaseHandleSet(m_MaterialHandles);
    if (m_ResolveHandles)
        Graphics::Renderer::ReleaseHandleSet(m_ResolveHandles);
    if (m_NormalTable)
        Graphics::Renderer::ReleaseComputePackageInstance(m_NormalTable);
    m_MaterialHandles = m_ResolveHandles = m_NormalTable = 0;
    if (m_ResolveInstance)
        Graphics::Renderer::ReleaseShaderPackageInstance(m_ResolveInstance);
    m_ResolveInstance = 0;
    // A level whose instance could not be made still holds its constant set directly, hence the
    // else branch. Releasing both for a level with an instance would drop the set twice.
    for (int32_t i = 0; i < kLevels; ++i)
    {
        // The last release of an instance also releases the constant set it was made with.
        if (m_Instances[i])
            Graphics::Renderer::ReleaseShaderPackageInstance(m_Instances[i]);
        else if (m_LevelConstants[i])
            Graphics::Renderer::ReleaseConstantSet(m_LevelConstants[i]);
        m_Instances[i] = m_LevelConstants[i] = 0;
    }
    for (uint16_t& mask : m_BlendMasks)
        ::Release(mask);
    for (auto& views : m_Views)
        for (uint16_t& view : views)
            ::Release(view);
    for (uint16_t& target : m_Targets)
        ::Release(target);
    m_DecalPool.Release();
    m_Desc = {};
    m_bCreated = false;
}

// Has to run before the first bake, since the material, resolve and normal passes read the top
// level's block through their instances. A level without constants, or whose buffer cannot be
// mapped, is skipped. Both cell edges must be non-zero because they are divisors.
void TerrainCacheBaker::BeginFrame(const TerrainCacheFrame& frame, Graphics::CommandStream& stream, uint32_t worker)
{
    (void)stream;
    (void)worker;
    const float border = static_cast<float>(m_Desc.border);
    for (int32_t i = 0; i < kLevels; ++i)
    {
        uint8_t* block = m_LevelConstants[i] ? Graphics::Renderer::MapBuffer(m_LevelConstants[i]) : nullptr;
        if (!block)
            continue;
        // Index 0 is the 32-texel level, and each further index doubles the size.
        const float size = static_cast<float>(32 << i);
        // Taken as bias and scale, these send 0 to the cell edge onto -1 to 1 in x and onto 1 to
        // -1 in y when the offset is 0. An offset of 0.5 in x moves the bias from -1 to -2, half a
        // cell of the two-unit range.
        const float head[5] = {-2 * frame.offset[0] - 1, 2 * frame.offset[1] + 1, 2 / frame.cellEdge[0],
                               -2 / frame.cellEdge[1], size};
        const int32_t borders[3] = {static_cast<int32_t>(m_Desc.border), static_cast<int32_t>(m_Desc.border), 0};
        const float inner = size + 2 * border;
        // Position and extent of the unbordered square inside the bordered one, as fractions. For
        // size 1024 and border 8 the inner side is 1040, giving about 0.0077 and 0.9846; with no
        // border they are 0 and 1.
        const float scales[4] = {border / inner, border / inner, size / inner, size / inner};
        // The four copies fill the block without gaps: bytes 0 to 19, 20 to 31, 32 to 47 and 48 to
        // 111, which makes up kLevelConstantBytes. A change to one part moves those behind it.
        std::memcpy(block, head, 20);
        std::memcpy(block + 20, borders, 12);
        std::memcpy(block + 32, scales, 16);
        std::memcpy(block + 48, frame.matrix, 64);
    }
}

void TerrainCacheBaker::CopySet(const TerrainCacheSet& source, const TerrainCacheSet& destination,
                                Graphics::CommandStream& stream, uint16_t mode)
{
    if (source.level < destination.level)
        return;
    // Base colour, fog of war, specular with fuzz, normal.
    const uint32_t order[4] = {kTerrainCacheBase, kTerrainCacheFog, kTerrainCacheSpecFuzz, kTerrainCacheNormal};
    for (uint32_t texture : order)
        stream.CopyResource(
            Graphics::CopyResourceDesc{destination.textures[texture], source.textures[texture], mode, 0, 0});
}

// Records one draw per material and contributing cell. Materials are the outer loop, so material 0
// of all four cells comes before material 1 of any, and the order is the same whichever cell is
// being baked. BakeCell calls it once per pass, with that pass's targets already set.
void TerrainCacheBaker::MaterialDraws(const TerrainBakeRequest& request, Graphics::CommandStream& stream,
                                      bool heightPass)
{
    // (x, y), (x - 1, y), (x, y - 1), (x - 1, y - 1) with their offsets from the baked cell.
    struct Neighbour
    {
        uint32_t cell;
        float sx, sy;
    };
    // The first number indexes request.cells, where 1 is (x, y - 1) and 2 is (x - 1, y), so the
    // draw order here differs from the array order.
    constexpr Neighbour kNeighbours[4] = {{0, 0, 0}, {2, 1, 0}, {1, 0, 1}, {3, 1, 1}};
    for (uint32_t m = 0; m < m_Desc.materialCount; ++m)
    {
        // Each record is read by byte position: five 16-bit texture handles start at byte 32, and
        // the 8 bytes at 16 go into the draw's constants unchanged.
        const uint8_t* record = m_Desc.materials + kMaterialRecordBytes * m;
        uint16_t textures[5];
        std::memcpy(textures, record + 32, sizeof(textures));
        for (const Neighbour& neighbour : kNeighbours)
        {
            const TerrainCell* cell = request.cells[neighbour.cell];
            if (!cell || cell->materials[m].triangleCount == 0)
                continue;
            if (uint8_t* constants = stream.AllocateConstantData(32))
            {
                const int32_t origin[2] = {cell->q, cell->r};
                // The x step is negated and the y step is not: the cell at (x - 1, y) gets (-1, 0)
                // and the one at (x, y - 1) gets (0, 1). This matches the block from BeginFrame,
                // whose y scale is negative.
                const float offset[2] = {-neighbour.sx, neighbour.sy};
                const int32_t index = static_cast<int32_t>(m);
                std::memcpy(constants, origin, 8);
                std::memcpy(constants + 8, offset, 8);
                std::memcpy(constants + 16, record + 16, 8);
                std::memcpy(constants + 24, &index, 4);
            }
            Graphics::DrawState state = {};
            state.shaderPackage = kMaterialDrawKind;
            state.primitiveCount = cell->materials[m].triangleCount;
            state.firstIndex = cell->materials[m].firstIndex;
            state.baseVertex = static_cast<int32_t>(cell->bakeMesh.firstVertex);
            state.indexBuffer = cell->bakeMesh.indexBuffer;
            state.vertexBuffer = cell->bakeMesh.vertexBuffer;
            // The count is 5 in both passes so that a texture keeps its slot number. Slots a pass
            // does not use stay 0 from the state's initialisation.
            state.textureCount = 5;
            if (heightPass)
            {
                state.textures[0] = textures[0];
                state.textures[1] = textures[1];
            }
            else
            {
                state.textures[0] = textures[0];
                state.textures[2] = textures[2];
                state.textures[3] = textures[3];
                state.textures[4] = textures[4];
            }
            const uint32_t id = stream.AddStateRecord(state);
            if (id != 0)
                stream.Draw(id, InstanceOf(m_MaterialHandles), heightPass ? 1 : 0);
        }
    }
}

// Draws two triangles with no vertex buffer, as the resolve package takes no vertex input. Four
// texture slots are declared even when fewer are passed, and the rest stay 0; count must not
// exceed 4. The method picks the resolve: 1 for height, 0 for materials.
void TerrainCacheBaker::FullTargetDraw(Graphics::CommandStream& stream, const uint16_t* textures, uint32_t count,
                                       uint16_t method)
{
    Graphics::DrawState state = {};
    state.shaderPackage = kResolveDrawKind;
    state.primitiveCount = 2;
    state.indexBuffer = 1;
    state.textureCount = 4;
    for (uint32_t i = 0; i < count; ++i)
        state.textures[i] = textures[i];
    const uint32_t id = stream.AddStateRecord(state);
    if (id != 0)
        stream.Draw(id, InstanceOf(m_ResolveHandles), method);
}

// Compresses one level's chain into the shared block targets, then copies it into the set's
// texture. The block targets serve every slot, so the copy must be recorded before the next slot's
// dispatches write over them. Without a compression table, or for a set above the compression
// level, the slot keeps its old contents.
void TerrainCacheBaker::StoreCompressed(uint32_t target, const TerrainCacheSet& set, uint32_t slot,
                                        Graphics::CommandStream& stream, uint16_t mode)
{
    const int32_t format = set.formats[slot];
    uint16_t variant = 0;
    uint32_t block = 1; // 0 the 128-bit target, 1 the 64-bit one
    if (format == 77 || format == 78)
        variant = 1, block = 0;
    else if (format == 83)
        variant = 3, block = 0;
    const int32_t level = set.level;
    if (!m_CompressTable || level > static_cast<int32_t>(m_Desc.compressionLevel))
        return;
    stream.BeginDispatchSet("Terrain Cache BC Compress", 0, mode);
    // One dispatch per mip. For level 8 the mips are 64, 32, 16 and 8 blocks a side, with offsets
    // 0, 4096, 5120 and 5376, each the number of blocks in the mips before it.
    uint32_t bw = (1u << level) / 4, bh = bw, offset = 0;
    for (int32_t n = level; n >= kTerrainCacheMinLevel; --n)
    {
        if (uint8_t* constants = stream.AllocateConstantData(32))
        {
            // Finds the largest power of two not above the block width: 64 gives 6, 8 gives 3.
            uint32_t log2 = 0;
            while ((2u << log2) <= bw)
                ++log2;
            const int32_t words[5] = {level - n, static_cast<int32_t>(offset), static_cast<int32_t>(bw - 1),
                                      static_cast<int32_t>(log2), format == 72 || format == 78};
            std::memset(constants, 0, 32);
            std::memcpy(constants, words, sizeof(words));
        }
        Graphics::DispatchDesc dispatch = {};
        dispatch.textureCount = 1;
        // The source stays the whole chain of the set's level, and the first constant, level - n,
        // tells the kernel which mip to read. The outputs are the views whose first mip is level
        // n.
        dispatch.textures[0] = GetLevelView(target, level);
        dispatch.uavCount = 2;
        dispatch.uavs[0] = m_BlockViews[0][n - kTerrainCacheMinLevel];
        dispatch.uavs[1] = m_BlockViews[1][n - kTerrainCacheMinLevel];
        // One group per 64 blocks, rounded up: 64 x 64 blocks take 64 groups, and the smallest mip
        // of 8 x 8 takes one.
        dispatch.groups[0] = static_cast<uint16_t>((bw * bh + 63) / 64);
        dispatch.groups[1] = dispatch.groups[2] = 1;
        const uint16_t id = stream.AddDispatchDesc(dispatch);
        if (id != 0)
            stream.Dispatch(id, m_CompressTable, variant);
        offset += bw * bh;
        bw = bw < 4 ? 1 : bw / 2;
        bh = bh < 4 ? 1 : bh / 2;
    }
    stream.EndDispatchSet();
    stream.CopyRenderTexture(Graphics::CopyRenderTextureDesc{m_BlockViews[block][level - kTerrainCacheMinLevel],
                                                             set.textures[slot], mode, 0, 0});
}

// The slot's format alone decides the route: a direct copy from the matching level view, or
// compression. Any other format leaves the slot untouched. It reads the temporaries' mips, so it
// must follow GenerateMips.
void TerrainCacheBaker::StoreSet(const TerrainCacheSet& set, Graphics::CommandStream& stream, uint16_t mode)
{
    for (uint32_t slot = 0; slot < 4; ++slot)
    {
        const uint32_t source = kStoreSources[slot];
        switch (set.formats[slot])
        {
        case 28:
        case 29:
        case 49:
            stream.CopyRenderTexture(
                Graphics::CopyRenderTextureDesc{GetLevelView(source, set.level), set.textures[slot], mode, 0, 0});
            break;
        case 71:
        case 72:
        case 77:
        case 78:
        case 83:
            StoreCompressed(source, set, slot, stream, mode);
            break;
        default:
            break;
        }
    }
}

void TerrainCacheBaker::BakeCell(const TerrainBakeRequest& request, const TerrainBakeSlot& slot,
                                 const TerrainDecalStoreList& stores, AssetSlotTable& table,
                                 Graphics::CommandStream& stream, Graphics::CommandStreamNode& drawList,
                                 uint32_t worker)
{
    TerrainCell* cell = request.cells[0];
    if (!m_bCreated || !cell)
        return;
    const int32_t top = static_cast<int32_t>(m_Desc.maxLevel);
    const uint16_t topInstance = m_Instances[top - kTerrainCacheMinLevel];
    const uint16_t mode = static_cast<uint16_t>(request.asyncMode);

    // Rectangles: the bake's, and the decals' grown by the margin (in y scaled to the cell).
    const float w = cell->box.maxX - cell->box.minX, h = cell->box.maxY - cell->box.minY;
    const DecalRect bake = CellBakeRectangle(*cell, request.offset);
    // Growing y by margin * h / w enlarges both axes by the same share of the cell. A margin of 2
    // on a cell 64 wide and 32 high adds 2 in x and 1 in y on each side.
    const float growY = w != 0 ? m_Desc.decalMargin * h / w : 0.0f;
    const DecalRect expanded = {bake.minX - m_Desc.decalMargin, bake.minY - growY, bake.maxX + m_Desc.decalMargin,
                                bake.maxY + growY};
    const std::pair<uint16_t, const DecalRect*> rectangles[2] = {{slot.baseConstants, &bake},
                                                                 {slot.heightConstants, &expanded}};
    for (const auto& [constants, rect] : rectangles)
        if (uint8_t* block = constants ? Graphics::Renderer::MapBuffer(constants) : nullptr)
        {
            // The rectangle sits in the second 16 bytes of the block. The base decal pass gets the
            // plain one and the height decal pass the grown one.
            const float values[8] = {0.0078125f, 0.0078125f, 0, 0, rect->minX, rect->minY, rect->maxX, rect->maxY};
            std::memcpy(block, values, sizeof(values));
        }

    // One gather over the grown rectangle serves both decal passes. It has to come before them,
    // because both draw from the same draw list, picked out by the bake slot's bit.
    const TerrainDecalQuery query = {expanded, TerrainDecalBatcher::kBakeCapacity, request.layerMask,
                                     request.bakeSlotBit, request.debugBits & 1u};
    const TerrainDecalGatherResult decals = m_Batcher.GatherAndBatch(stores, table, stream, drawList, query, worker);
    if (!decals.success || decals.draws > TerrainDecalBatcher::kStoreCountLogDraws)
        TerrainDecalBatcher::LogStoreCounts(stores, query, decals.draws);

    const float zero[4] = {0, 0, 0, 0};
    // Debug bit 1 reaches the two material passes only; decals and resolves are drawn as usual.
    const uint32_t wireframe = (request.debugBits & 2) ? 0x20 : 0;
    const uint16_t colours[3] = {m_Targets[kColorA], m_Targets[kColorB], m_Targets[kColorC]};
    for (uint16_t target : colours)
        stream.ClearRT(target, zero);
    stream.BeginCommandSet(SetDesc(kDecalBase, colours, 3, 0), "TerrainCacheBake_DecalBasePass");
    stream.SetResource(0, slot.baseInstance);
    // The decal draws read the bake rectangle from their instance's set: the slot's replaces it.
    if (m_DecalPool.GetRectConstants() && slot.baseConstants)
        stream.SetResource(m_DecalPool.GetRectConstants(), slot.baseConstants);
    stream.AddNodeDraws(drawList.GetSlot(), 1, request.bakeSlotBit);
    stream.EndCommandSet();

    // The material passes draw into cleared targets with the level-N instance.
    const uint16_t heights[2] = {m_Targets[kHeight1], m_Targets[kHeight2]};
    const uint16_t materials[3] = {m_Targets[kMaterial1], m_Targets[kMaterial2], m_Targets[kMaterial3]};
    struct MaterialPass
    {
        uint16_t pipeline;
        const uint16_t* targets;
        uint8_t count;
        const char* name;
        bool heightPass;
    };
    const MaterialPass passes[2] = {{kMaterialHeight, heights, 2, "TerrainCacheBake_MaterialHeightPass", true},
                                    {kMaterialBase, materials, 3, "TerrainCacheBake_MaterialBasePass", false}};
    // Each pass clears its own targets first, since they still hold the previous cell's result and
    // parts that no triangle covers would show it.
    for (const MaterialPass& pass : passes)
    {
        for (uint8_t i = 0; i < pass.count; ++i)
            stream.ClearRT(pass.targets[i], zero);
        stream.BeginCommandSet(SetDesc(pass.pipeline, pass.targets, pass.count, wireframe), pass.name);
        stream.SetResource(0, topInstance);
        MaterialDraws(request, stream, pass.heightPass);
        stream.EndCommandSet();
    }

    // The two height targets are merged into the third, and the decal heights are drawn on top of
    // that. The normal map is made from this target, so decals shape the normals only because
    // their pass comes before the dispatch.
    const uint16_t resolved = m_Targets[kHeight3];
    stream.BeginCommandSet(SetDesc(kHeightResolve, &resolved, 1, 128), "TerrainCacheBake_HeightResolvePass");
    stream.SetResource(0, topInstance);
    FullTargetDraw(stream, heights, 2, 1);
    stream.EndCommandSet();

    stream.BeginCommandSet(SetDesc(kDecalHeight, &resolved, 1, 0), "TerrainCacheBake_DecalHeightPass");
    stream.SetResource(0, slot.heightInstance);
    if (m_DecalPool.GetRectConstants() && slot.heightConstants)
        stream.SetResource(m_DecalPool.GetRectConstants(), slot.heightConstants);
    stream.AddNodeDraws(drawList.GetSlot(), 2, request.bakeSlotBit);
    stream.EndCommandSet();

    const uint16_t resolveInputs[4] = {m_Targets[kMaterial1], m_Targets[kMaterial2], m_Targets[kMaterial3],
                                       m_Targets[kHeight2]};
    // The colour targets are not cleared again here: they were cleared before the decal base pass,
    // and this resolve draws over what that pass left in them.
    stream.BeginCommandSet(SetDesc(kMaterialResolve, colours, 3, 0), "TerrainCacheBake_MaterialResolve");
    stream.SetResource(0, topInstance);
    FullTargetDraw(stream, resolveInputs, 4, 0);
    stream.EndCommandSet();

    // Mode 6 leaves the rest to a later bake of the cell.
    if (request.asyncMode == 6)
        return;
    // The fence separates the draws above from the dispatches, mips and copies below, which all
    // carry the same mode. Mode 0 needs none. The early return for mode 6 also leaves the cell's
    // flags set, so the cell still counts as needing a bake.
    if (request.asyncMode != 0)
        stream.InsertGPUFence(mode, 0, "TerrainCellFence");

    stream.BeginDispatchSet("TerrainCacheBake_GenerateNormalMap", 0, mode);
    stream.SetResource(0, topInstance);
    if (uint8_t* constants = stream.AllocateConstantData(16))
    {
        // The scale is relative to a 1024-texel bake: level 10 gives 1, level 9 gives 0.5 and
        // level 11 gives 2.
        const float scale[4] = {static_cast<float>(1 << top) / 1024.0f, 0, 0, 0};
        std::memcpy(constants, scale, sizeof(scale));
    }
    Graphics::DispatchDesc normal = {};
    normal.textureCount = 1;
    normal.textures[0] = m_Targets[kHeight3];
    normal.uavCount = 1;
    normal.uavs[0] = m_Targets[kNormalD];
    // Each group has to cover 16 x 16 texels: level 10 runs 64 groups on each axis for 1024
    // texels.
    normal.groups[0] = normal.groups[1] = static_cast<uint16_t>(1u << (top - 4));
    normal.groups[2] = 1;
    if (const uint16_t id = stream.AddDispatchDesc(normal))
        stream.Dispatch(id, m_NormalTable, 2);
    stream.EndDispatchSet();

    // Runs after the normal map is written, as D is among the four. The lower-level views look
    // into these chains, so a set below the top level would otherwise receive stale mips.
    for (uint32_t target = kColorA; target <= kNormalD; ++target)
        stream.GenerateMips(Graphics::GenerateMipsDesc{m_Targets[target], mode, 0, 0});
    // Recorded ahead of the stores, so a copy that reads one of this cell's own sets takes what
    // the set held before this bake. Pairs missing either end are skipped.
    for (uint32_t i = 0; request.copies && i < request.copyCount; ++i)
        if (request.copies[i].source && request.copies[i].destination)
            CopySet(*request.copies[i].source, *request.copies[i].destination, stream, mode);
    // Both sets are filled from the same temporaries, each at its own level, so one bake serves
    // the two.
    if (cell->fixedSet)
        StoreSet(*cell->fixedSet, stream, mode);
    if (cell->viewSet)
        StoreSet(*cell->viewSet, stream, mode);

    // A batch dropped for room comes back next frame: the cell stays decal-dirty for it.
    cell->flags &= static_cast<uint8_t>(~kTerrainCellBakeNeeded);
    if (decals.droppedBatches == 0)
        cell->flags &= static_cast<uint8_t>(~kTerrainCellDecalDirty);
}

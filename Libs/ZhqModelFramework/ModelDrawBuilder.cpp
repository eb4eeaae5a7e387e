#include "ZhqModelFramework/ModelDrawBuilder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <type_traits>

namespace ZhqModel
{
namespace
{
// Room for what a shader set claims, so that a claim past the limit is seen, not written past.
constexpr uint32_t kKindRoom = 16;
constexpr uint16_t kDrawRecordConstant = 3;
// The cache tables keep at most one slot in this many in use: a probe that runs on past its
// first slot costs a mispredicted branch, more than the table's room.
constexpr size_t kTableLoad = 4;

// Grows a scratch vector to hold `count` without giving up its capacity.
template <class T> void GrowScratch(std::vector<T>& scratch, size_t count)
{
    if (scratch.capacity() < count)
        scratch.reserve(std::max(scratch.capacity() * 2, count));
}

template <class T> void FreeScratch(std::vector<T>& scratch)
{
    std::vector<T>().swap(scratch);
}

// The constant kinds of a pass's shader set; false when it claims more than four kinds or a
// block over 4,096 bytes, which a handle set cannot take.
bool QueryConstantKinds(ModelDrawResources& resources, uint32_t shaderSet, uint32_t* kinds, uint32_t* sizes,
                        uint32_t& count)
{
    // Room for a claim past the limit; only the first four entries are ever read, so only
    // they start at zero (a library that writes fewer than it counts gives kind and size 0).
    uint32_t claimedKinds[kKindRoom];
    uint32_t claimedSizes[kKindRoom];
    for (uint32_t i = 0; i < ModelDrawResources::kMaxConstantKinds; ++i)
        claimedKinds[i] = claimedSizes[i] = 0;
    count = resources.GetConstantKinds(shaderSet, claimedKinds, claimedSizes);
    if (count > ModelDrawResources::kMaxConstantKinds)
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (claimedSizes[i] > ModelDrawBuilder::kMaxConstantBytes)
            return false;
        kinds[i] = claimedKinds[i];
        sizes[i] = claimedSizes[i];
    }
    return true;
}

uint64_t Load64(const uint8_t* p)
{
    uint64_t value;
    std::memcpy(&value, p, 8);
    return value;
}

uint64_t Load32(const uint8_t* p)
{
    uint32_t value;
    std::memcpy(&value, p, 4);
    return value;
}

// The full product of two words folded to one.
uint64_t FoldProduct(uint64_t x, uint64_t y)
{
    const unsigned __int128 product = static_cast<unsigned __int128>(x) * y;
    return uint64_t(product) ^ uint64_t(product >> 64);
}

// The caches' hash of a block. Only the caches see it (equal hashes still compare the bytes), so
// it need not match any hash kept in a file. Each 16 bytes take one product of their own, keyed
// by their place, and the products are summed: none waits for another, so a block freshly
// written by the library is hashed in little more than one multiply's time.
[[gnu::always_inline]] inline uint32_t HashBlock(const void* bytes, size_t count)
{
    constexpr uint64_t kStep1 = 0x8EBC6AF09C88C6E3ull;
    constexpr uint64_t kStep2 = 0x589965CC75374CC3ull;
    const auto* p = static_cast<const uint8_t*>(bytes);
    uint64_t key1 = 0xA0761D6478BD642Full;
    uint64_t key2 = 0xE7037ED1A0B428DBull;
    uint64_t sum = 0;
    if (count >= 16 && count <= 64)
    {
        // Up to 64 bytes in a fixed form, the 16-byte steps as the loop below takes them: the
        // last one read overlapping, and no loop whose product the compiler keeps in memory.
        const size_t back = count - 16;
        sum = FoldProduct(Load64(p) ^ key1, Load64(p + 8) ^ key2);
        if (count > 16)
        {
            const uint8_t* const q = p + std::min<size_t>(16, back);
            sum += FoldProduct(Load64(q) ^ (key1 + kStep1), Load64(q + 8) ^ (key2 + kStep2));
        }
        if (count > 32)
        {
            const uint8_t* const q = p + std::min<size_t>(32, back);
            sum += FoldProduct(Load64(q) ^ (key1 + 2 * kStep1), Load64(q + 8) ^ (key2 + 2 * kStep2));
        }
        if (count > 48)
        {
            const uint8_t* const q = p + back;
            sum += FoldProduct(Load64(q) ^ (key1 + 3 * kStep1), Load64(q + 8) ^ (key2 + 3 * kStep2));
        }
    }
    else if (count > 64)
    {
        // The last 16 bytes are read overlapping where the size is not a multiple of 16.
        const uint8_t* const last = p + count - 16;
        for (; p < last; p += 16)
        {
            sum += FoldProduct(Load64(p) ^ key1, Load64(p + 8) ^ key2);
            key1 += kStep1;
            key2 += kStep2;
        }
        sum += FoldProduct(Load64(last) ^ key1, Load64(last + 8) ^ key2);
    }
    else
    {
        uint64_t x = 0;
        uint64_t y = 0;
        if (count >= 8)
        {
            x = Load64(p);
            y = Load64(p + count - 8);
        }
        else if (count >= 4)
        {
            x = Load32(p);
            y = Load32(p + count - 4);
        }
        else if (count > 0)
            x = uint64_t(p[0]) | uint64_t(p[count / 2]) << 8 | uint64_t(p[count - 1]) << 16;
        sum = FoldProduct(x ^ key1, y ^ key2);
    }
    const uint64_t hash = FoldProduct(sum ^ kStep1, count ^ kStep2);
    return uint32_t(hash ^ hash >> 32);
}

// Equal bytes: the blocks are small, and a library call costs more than the compare. The
// differences of every eight bytes are gathered without a branch (the last eight read
// overlapping), which costs less than the early exits a constant block would mispredict; eight
// bytes a read, as the library's stores mostly land, so that the reads take their bytes from
// those stores instead of waiting for them to reach the cache.
[[gnu::always_inline]] inline bool SameBytesInline(const uint8_t* a, const uint8_t* b, uint32_t size)
{
    if (size < 8)
    {
        uint32_t diff = 0;
        for (uint32_t i = 0; i < size; ++i)
            diff |= uint32_t(a[i] ^ b[i]);
        return diff == 0;
    }
    // Up to 64 bytes in a fixed form: the first and the last half-block, read overlapping, so
    // that the common sizes take no loop.
    if (size <= 16)
        return ((Load64(a) ^ Load64(b)) | (Load64(a + size - 8) ^ Load64(b + size - 8))) == 0;
    if (size <= 32)
    {
        const uint8_t* const a2 = a + size - 16;
        const uint8_t* const b2 = b + size - 16;
        return ((Load64(a) ^ Load64(b)) | (Load64(a + 8) ^ Load64(b + 8)) | (Load64(a2) ^ Load64(b2)) |
                (Load64(a2 + 8) ^ Load64(b2 + 8))) == 0;
    }
    if (size <= 64)
    {
        const uint8_t* const a2 = a + size - 32;
        const uint8_t* const b2 = b + size - 32;
        const uint64_t front = (Load64(a) ^ Load64(b)) | (Load64(a + 8) ^ Load64(b + 8)) |
                               (Load64(a + 16) ^ Load64(b + 16)) | (Load64(a + 24) ^ Load64(b + 24));
        const uint64_t back = (Load64(a2) ^ Load64(b2)) | (Load64(a2 + 8) ^ Load64(b2 + 8)) |
                              (Load64(a2 + 16) ^ Load64(b2 + 16)) | (Load64(a2 + 24) ^ Load64(b2 + 24));
        return (front | back) == 0;
    }
    // Sixteen bytes a step in two words, then the last eight (read overlapping where the size
    // is not a multiple of 16).
    uint64_t diff = Load64(a + size - 8) ^ Load64(b + size - 8);
    for (uint32_t i = 0; i + 16 <= size; i += 16)
        diff |= (Load64(a + i) ^ Load64(b + i)) | (Load64(a + i + 8) ^ Load64(b + i + 8));
    if (size % 16 > 8)
        diff |= Load64(a + size / 16 * 16) ^ Load64(b + size / 16 * 16);
    return diff == 0;
}

// The caches' compares, which are few, take a call.
bool SameBytes(const uint8_t* a, const uint8_t* b, uint32_t size)
{
    return SameBytesInline(a, b, size);
}

// A constant kind and its size as one word that is never 0, so that one compare tells whether
// the recent block of a slot is of the same kind and size.
uint64_t KindTag(uint32_t kind, uint32_t size)
{
    return uint64_t(kind) << 32 | uint64_t(size) << 1 | 1;
}

// Blocks of up to 64 bytes are zeroed as 64 fixed bytes (every buffer given holds at least
// 512), which needs no library call or string instruction.
void ZeroBlock(uint8_t* block, uint32_t size)
{
    if (size <= 64)
        std::memset(block, 0, 64);
    else
        std::memset(block, 0, size);
}

// A blank state in plain vector stores: value-initialising the record compiles to a string
// instruction whose start-up costs more than the stores.
void ZeroState(DrawResourceBinding& state)
{
    static_assert(sizeof(DrawResourceBinding) == 128 && std::is_trivially_copyable_v<DrawResourceBinding>);
    auto* bytes = reinterpret_cast<uint8_t*>(&state);
    std::memset(bytes, 0, 64);
    std::memset(bytes + 64, 0, 64);
}

bool SameState(const DrawResourceBinding& a, const DrawResourceBinding& b)
{
    // The shader sets first, read as they were written: states of different sets are told
    // apart without the wide reads that wait for the library's stores to land.
    if (a.nShaderSet != b.nShaderSet)
        return false;
    return SameBytesInline(reinterpret_cast<const uint8_t*>(&a), reinterpret_cast<const uint8_t*>(&b),
                           sizeof(DrawResourceBinding));
}

// The handle-set key kept in registers: built from fresh stores and read as wider words, it
// would wait for those stores to land.
size_t HandleSetKeyHash(uint16_t shaderSet, uint64_t constants)
{
    uint64_t hash = (constants ^ (uint64_t(shaderSet) << 48 | shaderSet)) * 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 29;
    return size_t(hash * 0xC4CEB9FE1A85EC53ull);
}

// The slot of a block hash: the hash's high bits mixed down, so that hashes that differ only
// there still spread.
size_t ConstantSlotOf(uint32_t hash)
{
    return size_t((uint64_t(hash) * 0x9E3779B97F4A7C15ull) >> 32);
}

// A mesh is sorted as one word a draw when its values are small (state mask and layer below
// 4,096, program and material offset below 65,536, at most 256 draws): the four fields in order
// above the draw's place in the mesh.
constexpr size_t kPackedDraws = 256;

bool SortsBefore(const uint64_t aHigh, const uint64_t aLow, const uint64_t bHigh, const uint64_t bLow)
{
    return aHigh < bHigh || (aHigh == bHigh && aLow < bLow);
}

// The draw item and handle set of pass m of a group, written once where the sort puts them:
// the item as two words, its padding zero.
void WriteDraw(ModelDrawItem* items, uint16_t* sets, uint32_t at, const ModelDrawBuilder::GroupDraws& draws, uint32_t m)
{
    static_assert(sizeof(ModelDrawItem) == 16 && offsetof(ModelDrawItem, hHandleSet) == 4 &&
                  offsetof(ModelDrawItem, nTechnique) == 12);
    const ModelDrawPass& pass = draws.akPasses[m];
    const uint64_t words[2] = {draws.ahStateBlocks[m] | uint64_t(draws.ahHandleSets[m]) << 32,
                               pass.nPassBit | uint64_t(pass.nTechnique) << 32};
    std::memcpy(static_cast<void*>(items + at), words, sizeof(words));
    sets[at] = draws.ahHandleSets[m];
}
} // namespace

void ModelDrawBuilder::ForgetShaderAnswers()
{
    for (KindsMemo& memo : m_KindsMemo)
        memo.bValid = false;
    for (ProgramMemo& memo : m_ProgramMemo)
        memo.bValid = false;
}

// Only a first question of a compile pays for a call; CompileGroup looks the answers up inline.
[[gnu::noinline]] const ModelDrawBuilder::KindsMemo& ModelDrawBuilder::AskKinds(ModelDrawResources& resources,
                                                                                uint16_t shaderSet)
{
    KindsMemo& memo = m_KindsMemo[shaderSet % kKindsMemoSlots];
    memo = KindsMemo{};
    memo.bUsable = QueryConstantKinds(resources, shaderSet, memo.anKinds, memo.anSizes, memo.nCount);
    if (!memo.bUsable)
        memo.nCount = 0;
    for (uint32_t i = 0; i < memo.nCount; ++i)
        memo.anTags[i] = KindTag(memo.anKinds[i], memo.anSizes[i]);
    memo.nShaderSet = shaderSet;
    memo.bValid = true;
    return memo;
}

inline uint32_t ModelDrawBuilder::ProgramFor(ModelDrawResources& resources, uint16_t shaderSet, uint16_t technique)
{
    const ProgramMemo& memo = m_ProgramMemo[(shaderSet * 7u + technique) % kProgramMemoSlots];
    return memo.bValid && memo.nKey == (uint32_t(shaderSet) << 16 | technique)
               ? memo.nProgram
               : AskProgram(resources, shaderSet, technique);
}

[[gnu::noinline]] uint32_t ModelDrawBuilder::AskProgram(ModelDrawResources& resources, uint16_t shaderSet,
                                                        uint16_t technique)
{
    ProgramMemo& memo = m_ProgramMemo[(shaderSet * 7u + technique) % kProgramMemoSlots];
    memo.nProgram = resources.GetProgramIndex(shaderSet, technique);
    memo.nKey = uint32_t(shaderSet) << 16 | technique;
    memo.bValid = true;
    return memo.nProgram;
}

bool ModelDrawBuilder::Validate(const ContainerDesc& container)
{
    const uint32_t meshes = container.m_Meshes.Size();
    const uint32_t groups = container.m_PrimGroups.Size();
    const uint32_t materials = container.m_Materials.Size();
    m_Visited.assign(groups, 0);
    uint64_t boneRows = 0;
    for (const ContainerDesc::Model& model : container.m_Models)
    {
        if (uint64_t(model.m_nMeshStart) + model.m_nMeshCount > meshes)
            return false;
        for (uint32_t j = 0; j < model.m_nMeshCount; ++j)
        {
            const ContainerDesc::Mesh& mesh = container.m_Meshes[model.m_nMeshStart + j];
            if (uint64_t(mesh.m_nGroupStart) + mesh.m_nGroupCount > groups)
                return false;
            // Three 16-byte rows a bone; the batch keeps the mesh's bytes and the container's rows in 32 bits.
            const uint64_t rows = uint64_t(mesh.m_nBoundBones) * 3;
            boneRows += rows;
            if (rows * 16 > UINT32_MAX || boneRows > UINT32_MAX)
                return false;
            for (uint32_t k = 0; k < mesh.m_nGroupCount; ++k)
            {
                const uint32_t g = mesh.m_nGroupStart + k;
                // A group drawn from two meshes would lose the objects of its first compile.
                if (container.m_PrimGroups[g].m_nMaterialID >= materials || m_Visited[g] != 0)
                    return false;
                m_Visited[g] = 1;
            }
        }
    }
    return true;
}

ModelDrawBuilder::CompileReport ModelDrawBuilder::Compile(ModelDrawResources& resources, const BLP::Package* package,
                                                          const void* library, const ContainerDesc& container,
                                                          ModelDrawData& out)
{
    CompileReport report;
    ForgetShaderAnswers();
    if (!Validate(container))
    {
        report.bValid = false;
        return report;
    }
    const uint32_t groupCount = container.m_PrimGroups.Size();
    if (m_GroupScratch.size() < groupCount)
    {
        GrowScratch(m_GroupScratch, groupCount);
        m_GroupScratch.resize(groupCount);
    }
    if (m_BatchTemplates.size() < groupCount)
    {
        GrowScratch(m_BatchTemplates, groupCount);
        m_BatchTemplates.resize(groupCount);
    }
    GrowScratch(m_MaterialScratch, groupCount);
    m_MaterialScratch.clear();
    // At most one entry a group: the index stays at most a quarter full.
    const size_t materialSlots = std::bit_ceil(std::max<size_t>(16, size_t(groupCount) * kTableLoad));
    if (m_MaterialIndex.size() < materialSlots)
    {
        m_MaterialIndex.assign(materialSlots, MaterialSlot{});
        m_nMaterialGeneration = 0;
    }
    if (++m_nMaterialGeneration == 0)
    {
        std::fill(m_MaterialIndex.begin(), m_MaterialIndex.end(), MaterialSlot{});
        m_nMaterialGeneration = 1;
    }

    alignas(16) uint8_t materialData[kMaterialDataCapacity] = {};
    ModelDrawContext context;
    context.pLibrary = library;
    context.pPackage = package;
    context.pContainer = &container;
    context.nContainerGroupCount = groupCount;
    uint32_t passes = 0;
    uint32_t states = 0;
    uint32_t boneRow = 0;
    for (uint32_t i = 0; i < container.m_Models.Size(); ++i)
    {
        const ContainerDesc::Model& model = container.m_Models[i];
        context.pModel = &model;
        for (uint32_t j = 0; j < model.m_nMeshCount; ++j)
        {
            const ContainerDesc::Mesh& mesh = container.m_Meshes[model.m_nMeshStart + j];
            const uint32_t rows = 3 * mesh.m_nBoundBones;
            context.pMesh = &mesh;
            context.nMeshGroupCount = mesh.m_nGroupCount;
            context.nMeshBoneRows = rows;
            for (uint32_t k = 0; k < mesh.m_nGroupCount; ++k)
            {
                const uint32_t g = mesh.m_nGroupStart + k;
                const ContainerDesc::PrimGroup& group = container.m_PrimGroups[g];
                context.pPrimGroup = &group;
                context.pMaterial = &container.m_Materials[group.m_nMaterialID];
                GroupDraws& draws = m_GroupScratch[g];
                draws.nFirstPass = passes;
                draws.nGroup = uint16_t(k);
                draws.nMesh = uint16_t(j);
                draws.nModel = uint16_t(i);
                draws.nStateMask = group.m_nStateMask;
                draws.nConstant = kDrawRecordConstant;
                draws.nFirstBoneRow = boneRow;
                draws.nBoneRows = rows;
                CompileGroup(resources, context, draws, materialData, out, report);
                passes += draws.nPassCount;
                states += draws.nDistinctCount;
                // The group's batches are this record with their program, layer and draws.
                ModelDrawBatch& batch = m_BatchTemplates[g];
                batch = ModelDrawBatch{};
                batch.nFlags = draws.nMaterialDataSize != 0 ? ModelDrawBatch::kHasMaterialData : 0;
                batch.nConstant = uint8_t(kDrawRecordConstant);
                batch.nStateMask = uint16_t(group.m_nStateMask);
                batch.nFirstBoneRow = boneRow;
                batch.nBoneBytes = rows * 16;
                batch.nModel = uint16_t(i);
                batch.nMesh = uint16_t(j);
                batch.nMaterialDataOffset = draws.nMaterialDataOffset;
            }
            boneRow += rows;
        }
    }

    // The draws are written where the sort puts them; the batches once their count is known.
    if (report.bNoMemory || !out.m_Draws.Reserve(passes, true) || !out.m_DrawHandleSets.Reserve(passes, true) ||
        !Emit(SortMeshDraws(container, resources, passes, out), states, out))
    {
        // Out of memory: give back what the groups made and leave the draw data empty.
        report.bNoMemory = true;
        ReleaseGroups();
        out.m_StateBlocks.m_nCurrSize = 0;
        out.m_DrawHandleSets.m_nCurrSize = 0;
        out.Release();
        return report;
    }
    out.m_nModelCount = container.m_Models.Size();
    return report;
}

void ModelDrawBuilder::CompileGroup(ModelDrawResources& resources, ModelDrawContext& context, GroupDraws& draws,
                                    uint8_t* materialData, ModelDrawData& out, CompileReport& report)
{
    // The library may claim more passes than there is room for: only eight are read.
    uint32_t count = GetPasses(draws.akPasses, context);
    if (count > kMaxPasses)
    {
        report.nCutPasses += count - kMaxPasses;
        count = kMaxPasses;
    }

    const uint32_t written = WriteMaterialData(materialData, kMaterialDataCapacity, context);
    draws.nMaterialDataOffset = 0;
    draws.nMaterialDataSize = 0;
    if (written > kMaterialDataCapacity)
    {
        // More than the buffer holds: none of the group's passes can be drawn right.
        report.nSkippedPasses += count;
        count = 0;
        std::memset(materialData, 0, kMaterialDataCapacity);
    }
    else if (written != 0)
    {
        const uint32_t size = (written + 15u) & ~15u;
        draws.nMaterialDataOffset = PlaceMaterialData(materialData, size, out, report);
        draws.nMaterialDataSize = report.bNoMemory ? 0 : size;
        ZeroBlock(materialData, size);
    }

    // Passes whose shader set claims more constants than a handle set takes are left out. Each
    // kept pass points at its set's answer; an answer that a later set of the group replaces in
    // its lookup slot is copied first.
    const KindsMemo* answers[kMaxPasses];
    union Spilled
    {
        Spilled() {}
        KindsMemo at[kMaxPasses];
    } spilled;
    uint32_t kept = 0;
    for (uint32_t m = 0; m < count; ++m)
    {
        const uint16_t shaderSet = draws.akPasses[m].nShaderSet;
        const KindsMemo* answer = &m_KindsMemo[shaderSet % kKindsMemoSlots];
        if (!answer->bValid || answer->nShaderSet != shaderSet)
        {
            for (uint32_t p = 0; p < kept; ++p)
                if (answers[p] == answer)
                {
                    spilled.at[p] = *answer;
                    answers[p] = &spilled.at[p];
                }
            answer = &AskKinds(resources, shaderSet);
        }
        if (!answer->bUsable)
        {
            ++report.nSkippedPasses;
            continue;
        }
        answers[kept] = answer;
        if (kept != m)
            draws.akPasses[kept] = draws.akPasses[m];
        ++kept;
    }
    count = kept;
    draws.nPassCount = uint16_t(count);

    // Only the passes' own states are made: eight blank ones a group would cost more than the rest.
    union States
    {
        States() {}
        DrawResourceBinding at[kMaxPasses];
    } storage;
    DrawResourceBinding* states = storage.at;
    uint32_t distinct[kMaxPasses] = {}; // indices of the distinct states
    uint32_t distinctCount = 0;
    // Every state is filled before any is compared: a state read right after the library's
    // small stores would wait for them to land.
    for (uint32_t m = 0; m < count; ++m)
    {
        ZeroState(states[m]);
        states[m].nShaderSet = draws.akPasses[m].nShaderSet;
        FillDrawState(states[m], context);
    }
    for (uint32_t m = 0; m < count; ++m)
    {
        uint32_t d = 0;
        while (d < distinctCount && !SameState(states[distinct[d]], states[m]))
            ++d;
        if (d == distinctCount)
        {
            draws.ahDistinctStateBlocks[d] = resources.CreateStateBlock(states[m]);
            distinct[distinctCount++] = m;
        }
        draws.ahStateBlocks[m] = draws.ahDistinctStateBlocks[d];
    }
    draws.nDistinctCount = uint16_t(distinctCount);
    for (uint32_t m = 0; m < count; ++m)
        draws.ahHandleSets[m] = HandleSetFor(resources, context, draws.akPasses[m].nShaderSet, *answers[m]);
}

uint32_t ModelDrawBuilder::PlaceMaterialData(uint8_t* materialData, uint32_t size, ModelDrawData& out,
                                             CompileReport& report)
{
    const uint32_t hash = HashBlock(materialData, size);
    const size_t mask = m_MaterialIndex.size() - 1;
    size_t i = ConstantSlotOf(hash) & mask;
    for (; m_MaterialIndex[i].nGeneration == m_nMaterialGeneration; i = (i + 1) & mask)
    {
        const MaterialSlot& slot = m_MaterialIndex[i];
        if (slot.nHash == hash && slot.nSize == size &&
            SameBytes(out.m_MaterialData.Data() + slot.nOffset, materialData, size))
            return slot.nOffset;
    }
    const uint32_t offset = out.m_MaterialData.Size();
    if (!out.m_MaterialData.Reserve(offset + size))
    {
        report.bNoMemory = true;
        return 0;
    }
    std::memcpy(out.m_MaterialData.Data() + offset, materialData, size);
    out.m_MaterialData.m_nCurrSize = offset + size;
    m_MaterialIndex[i] = MaterialSlot{m_nMaterialGeneration, hash, offset, size};
    m_MaterialScratch.push_back(MaterialEntry{hash, offset, size});
    return offset;
}

uint32_t ModelDrawBuilder::SortMeshDraws(const ContainerDesc& container, ModelDrawResources& resources, uint32_t passes,
                                         ModelDrawData& out)
{
    // Written by index: the scratch keeps its size between containers and is never cleared.
    // There are never more batches than draws.
    if (m_BatchHeads.size() < passes)
    {
        GrowScratch(m_BatchHeads, passes);
        m_BatchHeads.resize(passes);
    }
    BatchHead* const heads = m_BatchHeads.data();
    ModelDrawItem* const items = out.m_Draws.Data();
    uint16_t* const sets = out.m_DrawHandleSets.Data();
    uint32_t written = 0;
    uint32_t batch = 0;
    // A mesh's draws as the walk met them: sort word, item (two words) and group. The words
    // follow a 0, below every word, which ends each insertion without a count.
    uint64_t sortWords[kPackedDraws + 1];
    sortWords[0] = 0;
    uint64_t* const words = sortWords + 1;
    uint64_t drawItems[kPackedDraws][2];
    uint32_t groups[kPackedDraws];
    for (const ContainerDesc::Model& model : container.m_Models)
    {
        for (uint32_t j = 0; j < model.m_nMeshCount; ++j)
        {
            const ContainerDesc::Mesh& mesh = container.m_Meshes[model.m_nMeshStart + j];
            size_t count = 0;
            bool packed = true;
            for (uint32_t k = 0; k < mesh.m_nGroupCount && packed; ++k)
            {
                const uint32_t g = mesh.m_nGroupStart + k;
                const GroupDraws& draws = m_GroupScratch[g];
                for (uint32_t m = 0; m < draws.nPassCount; ++m)
                {
                    const ModelDrawPass& pass = draws.akPasses[m];
                    const uint64_t program = ProgramFor(resources, pass.nShaderSet, pass.nTechnique);
                    if (count == kPackedDraws || (draws.nStateMask | pass.nLayer) >= 4096 ||
                        (program | draws.nMaterialDataOffset) >= 65536)
                    {
                        packed = false;
                        break;
                    }
                    words[count] = uint64_t(draws.nStateMask) << 52 | uint64_t(pass.nLayer) << 40 | program << 24 |
                                   uint64_t(draws.nMaterialDataOffset) << 8 | count;
                    drawItems[count][0] = draws.ahStateBlocks[m] | uint64_t(draws.ahHandleSets[m]) << 32;
                    drawItems[count][1] = pass.nPassBit | uint64_t(pass.nTechnique) << 32;
                    groups[count] = g;
                    ++count;
                }
            }
            if (!packed)
            {
                SortWideMesh(mesh, resources, out, written, batch);
                continue;
            }
            // A mesh has a few dozen draws: insertion sort on the words, then each item is
            // copied once to its sorted place; a batch's program and layer are in its word.
            for (size_t i = 1; i < count; ++i)
            {
                const uint64_t word = words[i];
                size_t n = i;
                for (; word < words[n - 1]; --n)
                    words[n] = words[n - 1];
                words[n] = word;
            }
            uint64_t previous = 0;
            for (size_t i = 0; i < count; ++i)
            {
                const uint64_t word = words[i];
                const size_t at = word & 0xFF;
                if (i == 0 || (word >> 8) != previous)
                    heads[batch++] =
                        BatchHead{written, groups[at], uint32_t(word >> 24) & 0xFFFF, uint32_t(word >> 40) & 0xFFF};
                previous = word >> 8;
                std::memcpy(static_cast<void*>(items + written), drawItems[at], sizeof(ModelDrawItem));
                sets[written] = uint16_t(drawItems[at][0] >> 32);
                ++written;
            }
        }
    }
    m_nSortCount = written;
    return batch;
}

void ModelDrawBuilder::SortWideMesh(const ContainerDesc::Mesh& mesh, ModelDrawResources& resources, ModelDrawData& out,
                                    uint32_t& written, uint32_t& batch)
{
    m_SortKeys.clear();
    for (uint32_t k = 0; k < mesh.m_nGroupCount; ++k)
    {
        const uint32_t g = mesh.m_nGroupStart + k;
        const GroupDraws& draws = m_GroupScratch[g];
        for (uint32_t m = 0; m < draws.nPassCount; ++m)
        {
            const ModelDrawPass& pass = draws.akPasses[m];
            const uint64_t program = ProgramFor(resources, pass.nShaderSet, pass.nTechnique);
            m_SortKeys.push_back(SortKey{uint64_t(draws.nStateMask) << 32 | pass.nLayer,
                                         program << 32 | draws.nMaterialDataOffset, g, m});
        }
    }
    std::sort(m_SortKeys.begin(), m_SortKeys.end(),
              [](const SortKey& a, const SortKey& b) { return SortsBefore(a.nHigh, a.nLow, b.nHigh, b.nLow); });
    BatchHead* const heads = m_BatchHeads.data();
    for (size_t i = 0; i < m_SortKeys.size(); ++i)
    {
        const SortKey& key = m_SortKeys[i];
        const GroupDraws& draws = m_GroupScratch[key.nGroup];
        if (i == 0 || key.nHigh != m_SortKeys[i - 1].nHigh || key.nLow != m_SortKeys[i - 1].nLow)
            heads[batch++] = BatchHead{written, key.nGroup, uint32_t(key.nLow >> 32), draws.akPasses[key.nPass].nLayer};
        WriteDraw(out.m_Draws.Data(), out.m_DrawHandleSets.Data(), written++, draws, key.nPass);
    }
}

bool ModelDrawBuilder::Emit(uint32_t batches, uint32_t states, ModelDrawData& out)
{
    const uint32_t draws = m_nSortCount;
    out.m_Draws.m_nCurrSize = draws;
    out.m_DrawHandleSets.m_nCurrSize = draws;
    if (!out.m_Batches.Reserve(batches, true))
        return false;
    ModelDrawBatch* const batchOut = out.m_Batches.Data();
    const BatchHead* const heads = m_BatchHeads.data();
    const ModelDrawBatch* const templates = m_BatchTemplates.data();
    for (uint32_t b = 0; b < batches; ++b)
    {
        const BatchHead& head = heads[b];
        ModelDrawBatch& batch = batchOut[b];
        batch = templates[head.nGroup];
        batch.nProgram = uint16_t(head.nProgram);
        batch.nLayer = uint16_t(head.nLayer);
        batch.nFirstDraw = head.nFirstDraw;
        batch.nEndDraw = b + 1 < batches ? heads[b + 1].nFirstDraw : draws;
    }
    out.m_Batches.m_nCurrSize = batches;

    // Every distinct state block once: groups in index order, each in creation order.
    if (!out.m_StateBlocks.Reserve(states))
        return false;
    uint32_t* const blocks = out.m_StateBlocks.Data();
    uint32_t written = out.m_StateBlocks.m_nCurrSize;
    for (size_t g = 0; g < m_Visited.size(); ++g)
    {
        if (m_Visited[g] == 0)
            continue;
        const GroupDraws& group = m_GroupScratch[g];
        for (uint32_t d = 0; d < group.nDistinctCount; ++d)
            blocks[written++] = group.ahDistinctStateBlocks[d];
    }
    out.m_StateBlocks.m_nCurrSize = written;
    return true;
}

void ModelDrawBuilder::ReleaseGroups()
{
    for (size_t g = 0; g < m_Visited.size(); ++g)
    {
        if (m_Visited[g] == 0)
            continue;
        const GroupDraws& group = m_GroupScratch[g];
        for (uint32_t d = 0; d < group.nDistinctCount; ++d)
            ModelDrawData::ReleaseStateBlock(group.ahDistinctStateBlocks[d]);
        for (uint32_t m = 0; m < group.nPassCount; ++m)
            ModelDrawData::ReleaseHandleSet(group.ahHandleSets[m]);
    }
}

[[gnu::always_inline]] inline uint16_t ModelDrawBuilder::ConstantBufferFor(ModelDrawResources& resources, uint32_t kind,
                                                                           const uint8_t* bytes, uint32_t size,
                                                                           uint64_t tag)
{
    static_assert(sizeof(ConstantSlot) == 32);
    const uint32_t hash = m_pfnConstantHash != nullptr ? m_pfnConstantHash(bytes, size) : HashBlock(bytes, size);
    if (!m_ConstantTable.empty())
    {
        const size_t mask = m_ConstantTable.size() - 1;
        // Equal hashes are not enough: the bytes decide whether two blocks share a buffer.
        for (size_t i = ConstantSlotOf(hash) & mask; m_ConstantTable[i].bUsed; i = (i + 1) & mask)
        {
            const ConstantSlot& entry = m_ConstantTable[i];
            if (entry.nHash == hash && entry.nTag == tag &&
                SameBytesInline(m_ConstantBytes.data() + entry.nOffset, bytes, size))
                return entry.hBuffer;
        }
    }
    return AddConstantBuffer(resources, kind, bytes, size, tag, hash);
}

[[gnu::noinline]] uint16_t ModelDrawBuilder::AddConstantBuffer(ModelDrawResources& resources, uint32_t kind,
                                                               const uint8_t* bytes, uint32_t size, uint64_t tag,
                                                               uint32_t hash)
{
    if ((m_nConstantBuffers + 1) * kTableLoad > m_ConstantTable.size())
    {
        std::vector<ConstantSlot> old(std::max<size_t>(64, m_ConstantTable.size() * 2));
        old.swap(m_ConstantTable);
        const size_t mask = m_ConstantTable.size() - 1;
        for (const ConstantSlot& entry : old)
        {
            if (!entry.bUsed)
                continue;
            size_t i = ConstantSlotOf(entry.nHash) & mask;
            while (m_ConstantTable[i].bUsed)
                i = (i + 1) & mask;
            m_ConstantTable[i] = entry;
        }
    }
    const size_t mask = m_ConstantTable.size() - 1;
    size_t i = ConstantSlotOf(hash) & mask;
    while (m_ConstantTable[i].bUsed)
        i = (i + 1) & mask;
    ConstantSlot& entry = m_ConstantTable[i];
    entry.nTag = tag;
    entry.nHash = hash;
    entry.nOffset = uint32_t(m_ConstantBytes.size());
    entry.hBuffer = resources.CreateConstantBuffer(kind, bytes);
    entry.bUsed = true;
    m_ConstantBytes.insert(m_ConstantBytes.end(), bytes, bytes + size);
    ++m_nConstantBuffers;
    return entry.hBuffer;
}

uint16_t ModelDrawBuilder::GetPassHandleSet(ModelDrawResources& resources, const ModelDrawContext& context,
                                            const ModelDrawPass& pass)
{
    KindsMemo kinds;
    if (!QueryConstantKinds(resources, pass.nShaderSet, kinds.anKinds, kinds.anSizes, kinds.nCount))
        return 0;
    for (uint32_t i = 0; i < kinds.nCount; ++i)
        kinds.anTags[i] = KindTag(kinds.anKinds[i], kinds.anSizes[i]);
    return HandleSetFor(resources, context, pass.nShaderSet, kinds);
}

inline ModelDrawBuilder::HandleSetSlot& ModelDrawBuilder::HandleSetSlotFor(uint16_t shaderSet, uint64_t constants)
{
    if (!m_HandleSetTable.empty())
    {
        const size_t mask = m_HandleSetTable.size() - 1;
        size_t i = HandleSetKeyHash(shaderSet, constants) & mask;
        for (; m_HandleSetTable[i].bUsed; i = (i + 1) & mask)
        {
            const HandleSetSlot& slot = m_HandleSetTable[i];
            if (slot.nConstants == constants && slot.nShaderSet == shaderSet)
                return m_HandleSetTable[i];
        }
        // Not cached: the empty slot takes it unless the table must grow first.
        if ((m_nHandleSets + 1) * kTableLoad <= m_HandleSetTable.size())
            return m_HandleSetTable[i];
    }
    return GrowHandleSets(shaderSet, constants);
}

[[gnu::noinline]] ModelDrawBuilder::HandleSetSlot& ModelDrawBuilder::GrowHandleSets(uint16_t shaderSet,
                                                                                    uint64_t constants)
{
    // Room for one more at most a quarter full, so that most probes end at their first slot.
    std::vector<HandleSetSlot> old(std::max<size_t>(64, m_HandleSetTable.size() * 2));
    old.swap(m_HandleSetTable);
    const size_t mask = m_HandleSetTable.size() - 1;
    for (const HandleSetSlot& entry : old)
    {
        if (!entry.bUsed)
            continue;
        size_t i = HandleSetKeyHash(entry.nShaderSet, entry.nConstants) & mask;
        while (m_HandleSetTable[i].bUsed)
            i = (i + 1) & mask;
        m_HandleSetTable[i] = entry;
    }
    size_t i = HandleSetKeyHash(shaderSet, constants) & mask;
    while (m_HandleSetTable[i].bUsed)
        i = (i + 1) & mask;
    return m_HandleSetTable[i];
}

[[gnu::noinline]] uint16_t ModelDrawBuilder::TakeFreshConstant(ModelDrawResources& resources, RecentConstant& recent,
                                                               uint32_t kind, uint32_t size, uint64_t tag)
{
    recent.nRecent ^= 1;
    recent.nTag = tag;
    recent.hBuffer = ConstantBufferFor(resources, kind, recent.bytes[recent.nRecent], size, tag);
    return recent.hBuffer;
}

uint16_t ModelDrawBuilder::HandleSetFor(ModelDrawResources& resources, const ModelDrawContext& context,
                                        uint16_t shaderSet, const KindsMemo& answer)
{
    const uint32_t count = answer.nCount;
    // Made for every kind slot when the first pass asks for constants.
    if (count != 0 && m_RecentConstants.empty())
        m_RecentConstants.resize(ModelDrawResources::kMaxConstantKinds);
    RecentConstant* const recents = m_RecentConstants.data();
    uint64_t constants = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        RecentConstant& recent = recents[i];
        const uint32_t size = answer.anSizes[i];
        uint8_t* const block = recent.bytes[recent.nRecent ^ 1];
        ZeroBlock(block, size);
        FillConstantBlock(answer.anKinds[i], block, context);
        // Passes of a group mostly fill what the pass before them did: one compare then.
        uint16_t handle = recent.hBuffer;
        if (recent.nTag != answer.anTags[i] || !SameBytesInline(recent.bytes[recent.nRecent], block, size))
            handle = TakeFreshConstant(resources, recent, answer.anKinds[i], size, answer.anTags[i]);
        constants |= uint64_t(handle) << (16 * i);
    }
    HandleSetSlot& slot = HandleSetSlotFor(shaderSet, constants);
    if (!slot.bUsed)
    {
        uint16_t handles[ModelDrawResources::kMaxConstantKinds] = {};
        for (uint32_t i = 0; i < count; ++i)
        {
            handles[i] = uint16_t(constants >> (16 * i));
            resources.AddRefConstantBuffer(handles[i]);
        }
        slot.hSet = resources.CreateHandleSet(shaderSet, handles, count);
        slot.nConstants = constants;
        slot.nShaderSet = shaderSet;
        slot.bUsed = true;
        ++m_nHandleSets;
    }
    resources.AddRefHandleSet(slot.hSet);
    return slot.hSet;
}

void ModelDrawBuilder::ReleaseCaches(ModelDrawResources& resources)
{
    for (const HandleSetSlot& slot : m_HandleSetTable)
        if (slot.bUsed)
            resources.ReleaseHandleSet(slot.hSet);
    for (const ConstantSlot& entry : m_ConstantTable)
        if (entry.bUsed)
            resources.ReleaseConstantBuffer(entry.hBuffer);
    decltype(m_HandleSetTable)().swap(m_HandleSetTable);
    m_nHandleSets = 0;
    FreeScratch(m_ConstantTable);
    FreeScratch(m_ConstantBytes);
    m_nConstantBuffers = 0;
    FreeScratch(m_GroupScratch);
    FreeScratch(m_MaterialScratch);
    FreeScratch(m_MaterialIndex);
    m_nMaterialGeneration = 0;
    FreeScratch(m_BatchHeads);
    FreeScratch(m_BatchTemplates);
    FreeScratch(m_SortKeys);
    m_nSortCount = 0;
    FreeScratch(m_Visited);
    FreeScratch(m_RecentConstants); // their buffers are gone
}

ModelDrawBuilder::ScratchState ModelDrawBuilder::GetScratchState() const
{
    ScratchState state;
    state.apBlocks[0] = m_GroupScratch.data();
    state.apBlocks[1] = m_MaterialScratch.data();
    state.apBlocks[2] = m_BatchHeads.data();
    state.anCapacities[0] = m_GroupScratch.capacity();
    state.anCapacities[1] = m_MaterialScratch.capacity();
    state.anCapacities[2] = m_BatchHeads.capacity();
    return state;
}
} // namespace ZhqModel

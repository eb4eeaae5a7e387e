/*
 * Builds leader-head entries from packages in two stages. LoadResources makes geometry, strand
 * buffers, animations and blobs; CreateEntry then copies the settings and hair passes and links
 * each render node to its package node, without making slot textures. MakeResident makes those
 * textures, fills the draw states and builds hair index buffers for a detail level;
 * MakeNonResident gives the textures back, and ReleaseEntry drops the rest. Residency is kept in
 * the package's texture references and records, so nodes can share textures. Entries point into
 * the package, so ReleaseEntry has to run before UnloadPackage.
 */
#include "Graphics/Libraries/LeaderHeadLibrary.h"

#include <cstring>
#include <new>

#include "BLP/Entries/EntryReflection.h"
#include "BLP/Loader/PackageRecord.h"
#include "BLP/Package/Package.h"
#include "BLP/Package/ResourceEntries.h"
#include "Graphics/ArtDefs/PackageResourceItems.h"
#include "Graphics/ArtDefs/PackageResources.h"
#include "Graphics/Renderer.h"
#include "Platform/Allocator.h"
#include "Platform/Log.h"
#include "Platform/Memory.h"
#include "Platform/TempHeap.h"
#include "Texture/ImageDesc.h"

namespace LeaderHeadDetail
{
constexpr const char16_t* kArtDefLog = u"ArtDef.log";
constexpr uint32_t kDrawKind = 14;
constexpr uint32_t kDrawTextureCount = 25;
constexpr uint32_t kClumpProfileFormat = 61; // one 8-bit channel
constexpr uint32_t kBlackTexture = 1;
constexpr uint32_t kWhiteTexture = 4;
constexpr uint32_t kFlatNormalMap = 8;

struct Slot
{
    uint32_t offset; // byte offset in the draw state
    const char* name;
    uint16_t fallback;
};
// FillState writes each handle as two bytes at the row's offset, so offset 44 fills bytes 44 and
// 45. The offsets must move along with any change to the layout of Graphics::DrawState. The
// fallback serves when a node does not name the slot or its texture cannot be made.
constexpr Slot kSlots[] = {
    {44, "tx_normals", kFlatNormalMap},     {54, "tx_blurwidth", kWhiteTexture}, {56, "tx_translucency", kBlackTexture},
    {58, "tx_opacity", kWhiteTexture},      {64, "tx_basecolor", kBlackTexture}, {66, "tx_metalness", kBlackTexture},
    {68, "tx_microsurface", kBlackTexture}, {70, "tx_ao", kWhiteTexture},        {72, "tx_tangents", kWhiteTexture},
    {74, "tx_aniso", kWhiteTexture},        {76, "tx_spec_tint", kBlackTexture}, {90, "tx_fuzz", kBlackTexture},
    {92, "tx_film_grain", kBlackTexture},
};

struct Method
{
    const char* name;
    uint16_t method;
};
constexpr Method kMethods[] = {
    {"shadow", 20},
    {"skin_unwrap", 26},
    {"aniso", 0},
    {"aniso_transparent", 1},
    {"skin", 4},
    {"cloth", 2},
    {"cloth_transparent", 3},
    {"glass", 8},
    {"matte", 6},
    {"error", 32},
};

BLP::Package* PackageOf(const BLP::PackageEntryRef& header)
{
    return header.m_pRecord != nullptr ? header.m_pRecord->m_pHeaderObject : nullptr;
}

const LeaderHeadPackageEntry* AsLeaderHead(const BLP::PackageAssetEntry* entry)
{
    const Reflection::TypeInfo* type = entry != nullptr ? entry->GetTypeInfo() : nullptr;
    const Reflection::TypeInfo* kind = Serialization::GetTypeInfo<LeaderHeadPackageEntry>();
    return type != nullptr && (type == kind || type->IsDerivedFrom(kind))
               ? static_cast<const LeaderHeadPackageEntry*>(entry)
               : nullptr;
}

// Limits the package's count to kTextureSlots, so the loops over a node's slots stay within that
// bound whatever n_tx_entries says.
uint32_t UsedSlots(const LeaderHeadPackageEntry::RenderNode& node)
{
    return node.n_tx_entries < LeaderHeadPackageEntry::kTextureSlots ? node.n_tx_entries
                                                                     : LeaderHeadPackageEntry::kTextureSlots;
}

// The texture of a blob's texture reference, made when it is not resident; 0 when the blob
// holds no usable reference or the texture cannot be made.
uint16_t MakeTextureResident(BLP::Package& package, BLP::PackageRecord* record, uint32_t blob)
{
    LeaderTextureReference reference(nullptr);
    if (!LeaderHeadPackageEntry::GetTextureReference(package, blob, reference))
        return 0;
    // A resident reference answers with its stored handle, so nodes sharing a blob, or a second
    // MakeResident, make no new texture.
    if (reference.IsResident())
        return reference.GetHandle();
    BLP::TextureEntry& texture = package.m_Textures[reference.GetTextureIndex()];
    // Another reference may have made this texture already; the handle in the package record is
    // then shared.
    if (texture.m_hGraphicsHandle == 0)
    {
        // Read through the staged reader unless the bytes are in memory; the staged bytes are
        // given back once the texture is made.
        Platform::TempHeapAllocator temp;
        PackageResourceItems::ItemBlock items(temp, 1);
        if (items.Append(&CreateTextureResource, texture, record))
            items.Run(temp);
    }
    const uint16_t handle = uint16_t(texture.m_hGraphicsHandle);
    // The reference is marked only on success, so a failed texture is tried again on the next
    // call.
    if (handle != 0)
    {
        reference.SetHandle(handle);
        reference.SetResident(true);
    }
    return handle;
}

// Two references may name one texture: only the one holding the record's handle releases it.
void ReleaseResidentTexture(BLP::Package& package, uint32_t blob)
{
    LeaderTextureReference reference(nullptr);
    if (!LeaderHeadPackageEntry::GetTextureReference(package, blob, reference) || !reference.IsResident())
        return;
    BLP::TextureEntry& texture = package.m_Textures[reference.GetTextureIndex()];
    // The comparison needs the reference's handle, so the release comes before the lines that
    // clear it. A reference that does not match the record is cleared without releasing anything.
    if (texture.m_hGraphicsHandle != 0 && texture.m_hGraphicsHandle == reference.GetHandle())
        ReleaseTextureResource(nullptr, &texture);
    reference.SetHandle(0);
    reference.SetResident(false);
}

uint16_t SlotTexture(BLP::Package& package, BLP::PackageRecord* record, const LeaderHeadPackageEntry::RenderNode& node,
                     const Slot& slot)
{
    const uint32_t hash = Graphics::Renderer::HashName(slot.name);
    // Searched from the last used slot down, so the later of two equal names wins: with tx_ao in
    // slots 2 and 5, slot 5 is taken. If its texture cannot be made, the fallback is used without
    // trying slot 2.
    for (uint32_t i = UsedSlots(node); i-- > 0;)
    {
        if (node.tx_slot_names[i] != hash)
            continue;
        const uint16_t handle = MakeTextureResident(package, record, node.tx_entries[i]);
        return handle != 0 ? handle : slot.fallback;
    }
    return slot.fallback;
}

void FillState(Graphics::DrawState& state, BLP::Package& package, BLP::PackageRecord* record,
               const LeaderHeadPackageEntry::RenderNode& node)
{
    std::memset(&state, 0, sizeof(state));
    state.shaderPackage = kDrawKind;
    state.primitiveCount = node.n_prims;
    state.firstIndex = node.start_index;
    state.baseVertex = int32_t(node.base_vert);
    // A buffer index outside the package gives handle 0 instead of a read past the array.
    state.indexBuffer = node.h_ib < package.m_IBs.Size() ? package.m_IBs[node.h_ib].m_hGraphicsHandle : 0;
    state.vertexBuffer = node.h_vb < package.m_VBs.Size() ? package.m_VBs[node.h_vb].m_hGraphicsHandle : 0;
    state.textureCount = kDrawTextureCount;
    for (const Slot& slot : kSlots)
    {
        const uint16_t handle = SlotTexture(package, record, node, slot);
        std::memcpy(reinterpret_cast<uint8_t*>(&state) + slot.offset, &handle, sizeof(handle));
    }
}

// A range of count elements from first, cut to the total; true when it had to be cut.
bool ClampRange(uint32_t& first, uint32_t& count, uint32_t total)
{
    // With a total of 100, a range of 20 from 90 is cut to 10, and a range of 5 from 120 becomes
    // an empty one at 100. Comparing count with the room left avoids first + count, which could
    // overflow.
    const uint32_t start = first < total ? first : total;
    const uint32_t room = total - start;
    const uint32_t kept = count < room ? count : room;
    const bool cut = start != first || kept != count;
    first = start;
    count = kept;
    return cut;
}

template <class T> T* Allocate(uint32_t count)
{
    // The memory is raw, with no constructors run; callers construct objects in it or copy over it
    // before reading.
    return static_cast<T*>(Platform::AllocateAligned(sizeof(T) * size_t(count), 16, __FILE__, __LINE__));
}

// The groups point into m_pNodes, so they are cleared with it. The capacities go back to 0 as
// well, otherwise CreateEntry would take the arrays to be large enough and write through null
// pointers.
void FreeArrays(LeaderHeadEntry& entry)
{
    Platform::Free(entry.m_pHairs);
    Platform::Free(entry.m_pNodes);
    Platform::Free(entry.m_pBoundingVerts);
    entry.m_pHairs = nullptr;
    entry.m_pNodes = nullptr;
    entry.m_pBoundingVerts = nullptr;
    entry.m_nHairCapacity = entry.m_nHairCount = 0;
    entry.m_nNodeCapacity = entry.m_nNodeCount = 0;
    entry.m_nBoundingVerts = 0;
    for (uint32_t g = 0; g < LeaderHeadEntry::kGroupCount; ++g)
    {
        entry.m_pGroups[g] = nullptr;
        entry.m_nGroupCounts[g] = 0;
    }
}

// The clump profiles and hair index buffers, from the last record to the first.
void ReleaseHairResources(LeaderHeadEntry& entry)
{
    // Handles are zeroed once released, so a second walk over the same records releases nothing
    // twice. The records and their count stay.
    for (uint32_t i = entry.m_nHairCount; i-- > 0;)
    {
        LeaderHair& hair = entry.m_pHairs[i];
        if (hair.hClumpProfile != 0)
            Graphics::Renderer::ReleaseTexture(hair.hClumpProfile);
        if (hair.hIndexBuffer != 0)
            Graphics::Renderer::ReleaseIndexBuffer(hair.hIndexBuffer);
        hair.hClumpProfile = 0;
        hair.hIndexBuffer = 0;
    }
}

// Notes the first problem of one entry, for its one line.
struct Problems
{
    const char* first = nullptr;
    void Note(const char* what)
    {
        if (first == nullptr)
            first = what;
    }
};
// The indices of a group of segments from base vertex 0, then every group of every hair (the
// segments of all hairs follow each other in the vertex stream) adds its base to them. The
// group of four segments is a whole number of vector stores; the repeat count is a constant
// so that the loops unroll.
template <uint32_t K> void FillHairSegments(uint16_t* out, uint32_t segmentCount)
{
    // One segment is K + 1 quads on K + 2 pairs of vertices. With K = 1 it has 12 indices, 0 2 1 1
    // 2 3 and 2 4 3 3 4 5, and the next segment starts at vertex 6.
    constexpr uint16_t kPattern[6] = {0, 2, 1, 1, 2, 3};
    constexpr uint32_t kPerSegment = (K + 1) * 6;
    constexpr uint32_t kGroup = 4;
    constexpr uint32_t kPerGroup = kPerSegment * kGroup;
    constexpr uint16_t kStep = uint16_t(2 * K + 4);
    uint16_t group[kPerGroup];
    for (uint32_t g = 0; g < kGroup; ++g)
    {
        for (uint32_t r = 0; r <= K; ++r)
        {
            for (uint32_t p = 0; p < 6; ++p)
                group[g * kPerSegment + r * 6 + p] = uint16_t(g * kStep + 2 * r + kPattern[p]);
        }
    }
    // BuildHairIndices allows at most 65536 vertices, so the highest index is 65535 and this
    // 16-bit base can wrap to 0 only after the last segment.
    uint16_t base = 0;
    uint32_t s = 0;
    for (; s + kGroup <= segmentCount; s += kGroup, base = uint16_t(base + kGroup * kStep), out += kPerGroup)
    {
        for (uint32_t j = 0; j < kPerGroup; ++j)
            out[j] = uint16_t(base + group[j]);
    }
    // The leftover segments, three at most, each reuse the first segment of the group. Ten
    // segments are written as two groups of four and then two single ones.
    for (; s < segmentCount; ++s, base = uint16_t(base + kStep), out += kPerSegment)
    {
        for (uint32_t j = 0; j < kPerSegment; ++j)
            out[j] = uint16_t(base + group[j]);
    }
}
} // namespace LeaderHeadDetail

using namespace LeaderHeadDetail;

namespace LeaderHead
{
uint16_t MethodFromHash(uint32_t methodHash)
{
    for (uint32_t i = sizeof(kMethods) / sizeof(kMethods[0]); i-- > 0;)
    {
        if (Graphics::Renderer::HashName(kMethods[i].name) == methodHash)
            return kMethods[i].method;
    }
    return kNoMatchMethod;
}

// Setting 1 gives level 0 and 3 gives level 2; any other value, 0 and negatives included, gives
// the middle level 1.
uint32_t DetailLevelFromSetting(int32_t setting)
{
    return setting == 1 ? 0u : setting == 3 ? 2u : 1u;
}

// Levels 0, 1 and 2 give 0, 1 and 4 repeats, which make 1, 2 and 5 quads per segment. Unknown
// levels count as 0.
uint32_t HairRepeats(uint32_t detailLevel)
{
    return detailLevel == 1 ? 1u : detailLevel == 2 ? 4u : 0u;
}

// Returns the number of indices written, or 0 with the output untouched when the input is empty or
// over a limit. 12 hairs of 8 segments with k = 1 are 96 segments: 96 x 12 = 1152 indices over 96
// x 6 = 576 vertices.
uint32_t BuildHairIndices(uint16_t* out, uint32_t capacity, uint32_t hairs, uint32_t segments, uint32_t k)
{
    // Counted in 64 bits, because 70000 hairs by 70000 segments would wrap in 32 bits and could
    // pass for a smaller count.
    const uint64_t count = uint64_t(hairs) * segments * (uint64_t(k) + 1) * 6;
    const uint64_t vertices = uint64_t(hairs) * segments * (2 * uint64_t(k) + 4);
    // The indices are 16 bits wide and can address no more than 0x10000 vertices.
    if (count == 0 || count > capacity || vertices > 0x10000 || k > kMaxHairRepeats)
        return 0;
    const uint32_t segmentCount = hairs * segments; // fits: count is at most capacity
    switch (k)
    {
    case 0:
        FillHairSegments<0>(out, segmentCount);
        break;
    case 1:
        FillHairSegments<1>(out, segmentCount);
        break;
    case 2:
        FillHairSegments<2>(out, segmentCount);
        break;
    case 3:
        FillHairSegments<3>(out, segmentCount);
        break;
    // Runs with four repeats for any k above 3 that the check let through, so raising
    // kMaxHairRepeats past 4 also needs a new case.
    default:
        FillHairSegments<4>(out, segmentCount);
        break;
    }
    return uint32_t(count);
}
} // namespace LeaderHead

LeaderHeadLibrary::LeaderHeadLibrary(const char* name) : AssetLibrary(name, sizeof(LeaderHeadEntry), 16)
{
}

BLP::PackageEntryRef* LeaderHeadLibrary::AllocateEntry(BLP::PackageAssetEntry*)
{
    void* slot = m_EntryPool.Allocate();
    if (slot == nullptr)
        return AssetLibrary::AllocateEntry(nullptr); // reports the pool's failure once
    return &(::new (slot) LeaderHeadEntry())->m_Header;
}

void LeaderHeadLibrary::FreeEntry(BLP::PackageEntryRef* reference)
{
    if (reference == nullptr)
        return;
    LeaderHeadEntry* entry = LeaderHeadEntry::FromHeader(reference);
    // The arrays hang on plain pointers and are freed by hand before the destructor; the slot goes
    // back last, because the entry lives in it.
    entry->m_Binding.Release();
    FreeArrays(*entry);
    entry->~LeaderHeadEntry();
    m_EntryPool.Release(entry);
}

void LeaderHeadLibrary::LoadResources()
{
    // Geometry and the hair strands now; textures wait until the leader is shown.
    Platform::TempHeapAllocator temp;
    // CreateEntry copies the strand buffer's handle and FillState reads the vertex and index
    // buffer handles, so these have to exist before either runs.
    ResourceCallbackTable eager;
    eager.create[uint32_t(BLP::BigDataType::VB)] = &CreateVertexBufferResource;
    eager.create[uint32_t(BLP::BigDataType::IB)] = &CreateIndexBufferResource;
    eager.create[uint32_t(BLP::BigDataType::STRUCTUREDBUFFER)] = &CreateStructuredBufferResource;
    CreatePackageResources(temp, *this, 0, &eager);
    LoadAnimations(temp, *this);
    LoadBlobs(temp, *Platform::GetDefaultAllocator(), *this); // the texture references
}

// Can run again on the same entry: node and hair arrays that are large enough are kept. A null
// reference, one without a package, or a source of another type changes nothing.
void LeaderHeadLibrary::CreateEntry(BLP::PackageEntryRef* reference, BLP::PackageAssetEntry* source)
{
    const LeaderHeadPackageEntry* head = AsLeaderHead(source);
    BLP::Package* package = reference != nullptr ? PackageOf(*reference) : nullptr;
    if (head == nullptr || package == nullptr)
        return;
    LeaderHeadEntry& entry = *LeaderHeadEntry::FromHeader(reference);
    // Built first, because its transform count is the limit for the bone ranges of nodes and wig
    // passes below.
    entry.m_Binding.Build(package, head->behavior_desc);
    const uint32_t transforms = entry.m_Binding.GetTransformElementCount();
    Problems problems;

    // Render nodes first, then shadow, unwrap and transparent nodes.
    const BLP::BLPVector<LeaderHeadPackageEntry::RenderNode>* groups[LeaderHeadEntry::kGroupCount] = {
        &head->render_nodes, &head->unwrap_render_nodes, &head->transparent_render_nodes, &head->shadow_nodes};
    // The groups array is indexed by the group constants, so its rows must follow their values;
    // this list sets only the sequence in the shared node array.
    const uint32_t order[] = {LeaderHeadEntry::kRender, LeaderHeadEntry::kShadow, LeaderHeadEntry::kUnwrap,
                              LeaderHeadEntry::kTransparent};
    uint64_t total = 0;
    for (const auto* group : groups)
        total += group->Size();
    // A capacity of 10 serves 7 nodes as it is, while 12 need a new array. That one is made before
    // the old is freed, so on failure the entry still owns a valid array; total then becomes 0 and
    // the loop below leaves each group empty.
    if (total > entry.m_nNodeCapacity)
    {
        LeaderRenderNode* nodes = total <= UINT32_MAX ? Allocate<LeaderRenderNode>(uint32_t(total)) : nullptr;
        if (nodes == nullptr)
        {
            Platform::LogPrintf(kArtDefLog, " Leader '%s': no memory for its %llu render nodes; not drawn.\r\n",
                                head->m_Name.c_str(), static_cast<unsigned long long>(total));
            total = 0;
        }
        else
        {
            Platform::Free(entry.m_pNodes);
            entry.m_pNodes = nodes;
            entry.m_nNodeCapacity = uint32_t(total);
        }
    }
    entry.m_nNodeCount = uint32_t(total);
    uint32_t next = 0;
    for (uint32_t g : order)
    {
        const uint32_t count = total != 0 ? groups[g]->Size() : 0;
        // Each group is a slice of the one array: 5 render, 2 shadow, 1 unwrap and 3 transparent
        // nodes start at 0, 5, 7 and 8. An empty group gets null.
        entry.m_pGroups[g] = count != 0 ? entry.m_pNodes + next : nullptr;
        entry.m_nGroupCounts[g] = count;
        for (uint32_t i = 0; i < count; ++i)
        {
            const LeaderHeadPackageEntry::RenderNode& node = (*groups[g])[i];
            LeaderRenderNode& record = *::new (&entry.m_pNodes[next + i]) LeaderRenderNode();
            // Borrowed from the package; MakeResident and MakeNonResident read the node through
            // this pointer.
            record.m_pSource = &node;
            if (node.n_tx_entries > LeaderHeadPackageEntry::kTextureSlots)
                problems.Note("more than 31 texture slots");
            for (uint32_t s = 0; s < UsedSlots(node); ++s)
            {
                LeaderTextureReference unused(nullptr);
                if (!LeaderHeadPackageEntry::GetTextureReference(*package, node.tx_entries[s], unused))
                    problems.Note("a texture slot naming no texture reference");
            }
            // Clamped on copies, only to report the problem; MakeResident clamps again when it
            // stores the range in the record.
            uint32_t first = node.bone_transform_index;
            uint32_t bones = node.bone_transform_count;
            if (ClampRange(first, bones, transforms))
                problems.Note("a bone range outside its transforms");
        }
        next += count;
    }

    Platform::Free(entry.m_pBoundingVerts);
    entry.m_pBoundingVerts = nullptr;
    entry.m_nBoundingVerts = 0;
    if (const uint32_t points = head->bounding_verts.Size())
    {
        entry.m_pBoundingVerts = Allocate<ZhqVector3>(points);
        if (entry.m_pBoundingVerts != nullptr)
        {
            std::memcpy(static_cast<void*>(entry.m_pBoundingVerts), head->bounding_verts.Data(),
                        sizeof(ZhqVector3) * points);
            // Set only once the copy exists, so a failed allocation leaves a null array with 0
            // points.
            entry.m_nBoundingVerts = points;
        }
    }

    entry.m_CamInfo = head->game_cam_info;
    std::memcpy(entry.m_AOParams, head->ao_params, sizeof(entry.m_AOParams));
    entry.m_fBloomStrength = head->bloom_strength;
    entry.m_fBloomThreshold = head->bloom_threshold;
    entry.m_fExtraExposureRange = head->extra_exposure_range;

    ReleaseHairResources(entry); // an entry made again keeps nothing of its earlier hair
    const uint32_t passes = head->wig_passes.Size();
    // If growing fails, the old array and capacity stay and the loop below builds only the passes
    // that fit: 6 passes with room for 4 give 4 hairs.
    if (passes > entry.m_nHairCapacity)
    {
        LeaderHair* hairs = Allocate<LeaderHair>(passes);
        if (hairs != nullptr)
        {
            Platform::Free(entry.m_pHairs);
            entry.m_pHairs = hairs;
            entry.m_nHairCapacity = passes;
        }
    }
    const BLP::StructuredBufferEntry* strands = head->GetStrandBuffer(*package);
    entry.m_hStrandBuffer = strands != nullptr ? strands->m_hGraphicsHandle : 0;
    entry.m_nStrandBufferSize = strands != nullptr ? strands->m_nElementCount : 0;

    // ReleaseHairResources above walks by this count, so it may be reset only after that call.
    entry.m_nHairCount = 0;
    entry.m_nTotalHairs = 0;
    uint32_t firstControlPoint = 0;
    for (uint32_t p = 0; p < passes && p < entry.m_nHairCapacity; ++p)
    {
        const LeaderHeadPackageEntry::WigPass& pass = head->wig_passes[p];
        LeaderHair& hair = *::new (&entry.m_pHairs[p]) LeaderHair();
        hair.hStrandBuffer = uint16_t(entry.m_hStrandBuffer);
        uint8_t profile[sizeof(pass.clump_profile)];
        std::memcpy(profile, pass.clump_profile, sizeof(profile));
        Texture::ImageDesc image{};
        image.Init(profile, 0, kClumpProfileFormat, 8, 1, 1, 1);
        hair.hClumpProfile = Graphics::Renderer::CreateTextureFromImage(image, "Hair Clump Profile");
        hair.nBoneTransformIndex = pass.bone_transform_index;
        hair.nBoneTransformCount = pass.bone_transform_count;
        if (ClampRange(hair.nBoneTransformIndex, hair.nBoneTransformCount, transforms))
            problems.Note("a wig pass bone range outside its transforms");
        // A strand of n segments has n + 1 control points, and the passes follow each other. 100
        // strands of 8 segments take 900 points, so the next pass starts at 900.
        hair.nFirstStrandControlPoint = firstControlPoint;
        hair.nStrands = pass.n_strands;
        hair.nHairsPerClump = pass.n_hairs_per_clump;
        hair.nSegments = pass.n_segs;
        hair.fThicknessX = pass.thickness;
        hair.fThicknessY = pass.taper_start_width;
        hair.fThicknessZ = pass.taper_start;
        hair.fClumpWidth = pass.clump_width;
        hair.vColor = pass.color;
        hair.vColor2 = pass.color2;
        hair.vAccentColor = pass.accent_color;
        hair.vAccentColor2 = pass.accent_color2;
        hair.fAccentMix = pass.accent_mix;
        hair.fGlossPowerX = pass.gloss_power;
        hair.fGlossPowerY = pass.diffuse_mix;
        entry.m_nHairCount = p + 1;
        // Strands are multiplied by hairs per clump: 100 strands with 12 hairs each add 1200.
        entry.m_nTotalHairs += pass.n_strands * pass.n_hairs_per_clump;
        firstControlPoint += pass.n_strands * (pass.n_segs + 1);
    }

    entry.m_nUncompressedTextureSize = head->uncompressed_texture_size;
    entry.m_nActualTextureSize = head->actual_texture_size;
    entry.m_nFilmGrainEntry = head->film_grain_tx_entry;
    entry.m_bHasFilmGrain = head->HasFilmGrain() ? 1 : 0;
    entry.m_fFilmGrainStrength = head->film_grain_strength;
    entry.m_hFilmGrain = 0;
    if (problems.first != nullptr)
        Platform::LogPrintf(kArtDefLog, " Leader '%s': %s; cut to what the package holds.\r\n", head->m_Name.c_str(),
                            problems.first);
}

// Can be called again for a new detail level: resident textures are only looked up, while draw
// states and hair index buffers are made anew. CreateEntry must have run, since nodes are read
// through m_pSource.
void LeaderHeadLibrary::MakeResident(LeaderHeadEntry& entry, uint32_t detailLevel)
{
    BLP::Package* package = PackageOf(entry.m_Header);
    if (package == nullptr)
        return;
    BLP::PackageRecord* record = entry.m_Header.m_pRecord;
    entry.m_hFilmGrain =
        entry.m_bHasFilmGrain != 0 ? MakeTextureResident(*package, record, entry.m_nFilmGrainEntry) : 0;

    const uint32_t transforms = entry.m_Binding.GetTransformElementCount();
    for (uint32_t i = entry.m_nNodeCount; i-- > 0;)
    {
        LeaderRenderNode& node = entry.m_pNodes[i];
        const LeaderHeadPackageEntry::RenderNode& source = *node.m_pSource;
        node.m_nMethod = LeaderHead::MethodFromHash(source.method_hash);
        FillState(node.m_State, *package, record, source);
        node.m_nBoneTransformIndex = source.bone_transform_index;
        node.m_nBoneTransformCount = source.bone_transform_count;
        ClampRange(node.m_nBoneTransformIndex, node.m_nBoneTransformCount, transforms);
        node.m_vTranslucencyColor = source.translucency_color;
    }

    const uint32_t k = LeaderHead::HairRepeats(detailLevel);
    uint16_t indices[LeaderHead::kMaxHairIndices]; // no heap: rebuilt on every level change
    for (uint32_t i = entry.m_nHairCount; i-- > 0;)
    {
        LeaderHair& hair = entry.m_pHairs[i];
        if (hair.hIndexBuffer != 0)
            Graphics::Renderer::ReleaseIndexBuffer(hair.hIndexBuffer);
        // Cleared at once, so that a failed build leaves 0 and not the handle of a released
        // buffer.
        hair.hIndexBuffer = 0;
        hair.nIndexDetail = k;
        // The buffer covers one clump, so its size does not depend on the number of strands. 12
        // hairs of 8 segments take 1152 indices with k = 1 and 2880 with k = 4.
        const uint32_t count =
            LeaderHead::BuildHairIndices(indices, LeaderHead::kMaxHairIndices, hair.nHairsPerClump, hair.nSegments, k);
        // A count of 0 has two causes: a pass without hairs or segments is skipped quietly, while
        // one that is too large is logged.
        if (count != 0)
            hair.hIndexBuffer = Graphics::Renderer::CreateIndexBuffer(0, 0, count, indices, 0, 0);
        else if (uint64_t(hair.nHairsPerClump) * hair.nSegments != 0)
            Platform::LogPrintf(kArtDefLog,
                                " Leader '%s': wig pass %u of %u hairs x %u segments is too large for a hair index "
                                "buffer; drawn without one.\r\n",
                                entry.m_Header.m_pName ? entry.m_Header.m_pName : "", i, hair.nHairsPerClump,
                                hair.nSegments);
    }
}

// Gives back textures only; hair index buffers and clump profiles stay until ReleaseEntry. The
// draw states are not cleared, so they are fit for drawing again only after the next MakeResident.
void LeaderHeadLibrary::MakeNonResident(LeaderHeadEntry& entry)
{
    for (uint32_t i = 0; i < entry.m_nNodeCount; ++i)
        entry.m_pNodes[i].m_nMethod = 0;
    BLP::Package* package = PackageOf(entry.m_Header);
    if (package == nullptr)
        return;
    for (uint32_t g :
         {LeaderHeadEntry::kRender, LeaderHeadEntry::kUnwrap, LeaderHeadEntry::kShadow, LeaderHeadEntry::kTransparent})
    {
        for (uint32_t n = entry.m_nGroupCounts[g]; n-- > 0;)
        {
            const LeaderHeadPackageEntry::RenderNode& node = *entry.m_pGroups[g][n].m_pSource;
            // Nodes may name the same blob; after the first visit its reference is no longer
            // resident, and later visits return at once.
            for (uint32_t s = UsedSlots(node); s-- > 0;)
                ReleaseResidentTexture(*package, node.tx_entries[s]);
        }
    }
    if (entry.m_bHasFilmGrain != 0)
        ReleaseResidentTexture(*package, entry.m_nFilmGrainEntry);
    entry.m_hFilmGrain = 0;
}

void LeaderHeadLibrary::ReleaseEntry(BLP::PackageEntryRef* reference)
{
    if (reference == nullptr)
        return;
    LeaderHeadEntry& entry = *LeaderHeadEntry::FromHeader(reference);
    // The hair handles live in the hair array, and MakeNonResident needs the nodes and the
    // film-grain flag, so FreeArrays and the resets have to come after both calls.
    ReleaseHairResources(entry);
    MakeNonResident(entry);
    FreeArrays(entry);
    entry.m_nFilmGrainEntry = 0;
    entry.m_bHasFilmGrain = 0;
    entry.m_fFilmGrainStrength = 0.0f;
    // Only forgotten, not released: the strand buffer is the package's own resource.
    entry.m_hStrandBuffer = 0;
    entry.m_nStrandBufferSize = 0;
}

void LeaderHeadLibrary::UnloadPackage(BLP::PackageRecord* record)
{
    BLP::Package* package = record != nullptr ? record->m_pHeaderObject : nullptr;
    if (package == nullptr)
        return;
    // ReleaseEntry must already have run for this package's entries, as it finds their textures
    // through the package and its blobs.
    ReleaseAllPackageResources(*package);
    FreeAnimationFiles(*package);
    ReleaseBlobData(*package);
}

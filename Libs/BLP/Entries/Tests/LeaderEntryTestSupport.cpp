/*
 * Builds a small leader package on the heap, turns it into bytes once, and walks a leader package
 * to touch what its indices reach. Many sample values sit at or just inside the counts of the
 * sample's own buffers, textures and blobs, so those counts and the entries' numbers have to
 * change together. The walk tells entries apart by their descriptor and follows an actor's indices
 * only after CheckIndices has accepted them. What it reads is summed into a volatile sink, which
 * keeps the reads from being optimised away.
 */
#include "LeaderEntryTestSupport.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "BLP/Package/Hash.h"
#include "PackageTool/PackageAssembler.h"

namespace LeaderEntryTest
{
namespace
{

// The seed makes nodes differ, so a swapped or shifted node shows in a comparison. Seed 2 gives
// base vertex 2, start index 6, 102 primitives, vertex buffer 0 and index buffer 1. The buffer
// numbers follow the seed's parity and so stay within the two buffers of each kind.
void FillNode(LeaderHeadPackageEntry::RenderNode& node, uint32_t seed)
{
    node.base_vert = seed;
    node.start_index = seed * 3;
    node.n_prims = 100 + seed;
    node.h_vb = uint16_t(seed % 2);
    node.h_ib = uint16_t((seed + 1) % 2);
    // The five used slots hold 0 to 4, all below the sample's six blobs. Raising the count to 6
    // would take in slot 5, which holds 0x7005 and names no blob.
    node.n_tx_entries = 5;
    for (uint32_t slot = 0; slot < LeaderHeadPackageEntry::kTextureSlots; ++slot)
    {
        // Slots past the used five still carry bytes, which must travel too.
        node.tx_entries[slot] = uint16_t(slot < 5 ? slot : 0x7000 + slot);
        node.tx_slot_names[slot] = BLP::HashName("tx_basecolor") + slot;
    }
    node.bone_transform_index = 4 * seed;
    node.bone_transform_count = 2;
    node.method_hash = BLP::HashName(seed == 2 ? "glass" : "skin");
    // Negative zero equals zero as a float but differs in its sign bit, so only a byte comparison
    // notices if it is lost.
    node.translucency_color = ZhqVector3{0.1f * float(seed), 0.2f, -0.0f};
    node.force_transparency = uint8_t(seed == 1);
}
} // namespace

// The tests rely on these exact counts and names. Adding a texture, blob or structured buffer
// turns indices that are meant to be just out of range into valid ones.
void BuildSample(BLP::Package& package)
{
    for (uint32_t i = 0; i < 2; ++i)
    {
        package.m_VBs.PushBack()->m_nVertexCount = 10 + i;
        package.m_IBs.PushBack()->m_nIndexCount = 30 + i;
    }
    for (const char* name : {"skin", "hair", "cube"})
        package.m_Textures.PushBack()->m_Name.Assign(name);
    // Blobs 0 to 4 have room for a 32-byte texture record; blob 5, with 20 bytes, is the one that
    // is too short for it.
    for (uint32_t i = 0; i < 6; ++i)
        package.m_Blobs.PushBack()->m_nSize = i == 5 ? 20 : 32;
    package.m_StructuredBuffers.PushBack()->m_nElementCount = 40;

    auto* actor = EntryTest::MakeEntry<LeaderHeadPackageEntry>(package, "ActorA");
    for (uint32_t i = 0; i < 3; ++i)
        FillNode(*actor->render_nodes.PushBack(), i);
    FillNode(*actor->unwrap_render_nodes.PushBack(), 7);
    FillNode(*actor->shadow_nodes.PushBack(), 9);
    for (uint32_t i = 0; i < 8; ++i)
        actor->bounding_verts.PushBack(ZhqVector3{float(i), -float(i), 0.5f});
    for (uint32_t i = 0; i < 2; ++i)
    {
        LeaderHeadPackageEntry::WigPass& pass = *actor->wig_passes.PushBack();
        pass.bone_transform_index = 1 + i;
        pass.bone_transform_count = 3;
        // A strand of n segments takes n + 1 control points: 3 x (3 + 1) = 12 for the first layer
        // and 2 x (5 + 1) = 12 for the second. Together that is 24 of the 40 in the structured
        // buffer.
        pass.n_strands = i == 0 ? 3 : 2;
        pass.n_segs = i == 0 ? 3 : 5;
        pass.thickness = 0.01f;
        pass.taper_start_width = 0.005f;
        pass.taper_start = 0.75f;
        pass.color = ZhqVector3{0.3f, 0.2f, 0.1f};
        pass.accent_color2 = ZhqVector3{1.0f, 0.9f, 0.8f};
        pass.accent_mix = 0.25f;
        pass.gloss_power = 80.0f;
        pass.diffuse_mix = 0.5f;
        pass.clump_width = 0.02f;
        pass.n_hairs_per_clump = 16;
        for (uint32_t k = 0; k < 8; ++k)
            pass.clump_profile[k] = uint8_t(255 - 30 * k);
    }
    actor->behavior_desc.m_Timelines.Name.Assign("Greeting");
    actor->behavior_desc.m_SpecialBoneIDs.PushBack(12);
    actor->behavior_desc.m_nSlotCount = 5;
    LeaderHeadPackageEntry::CamInfo& camera = actor->game_cam_info;
    camera.film_gate_width = 36.0f;
    camera.film_gate_height = 24.0f;
    camera.focal_len = 50.0f;
    camera.env_rotation_y = 1.5707964f;
    // A marker in padding, at offset 28 of the camera, shows that bytes no descriptor field names
    // are written too.
    camera.m_Padding24[1] = 0xC0FFEEu;
    // Walks the four rows as sixteen floats in a run, which needs the rows to lie back to back.
    // Every fifth element is the diagonal; the rest are multiples of 1/16, all different.
    float* matrix = &camera.mat.mRow0.x;
    for (uint32_t k = 0; k < 16; ++k)
        matrix[k] = k % 5 == 0 ? 1.0f : 0.0625f * float(k);
    actor->ao_params[0] = 0.2f;
    actor->ao_params[1] = 1.8f;
    actor->ao_params[2] = 3.0f;
    // Index 0 names the sample's only structured buffer, so this actor has hair, unlike the next
    // one.
    actor->bigdata_strand_cps = 0;
    actor->uncompressed_texture_size = 4096;
    actor->actual_texture_size = -1;
    actor->bloom_strength = 0.4f;
    actor->bloom_threshold = 0.9f;
    actor->extra_exposure_range = 1.5f;
    actor->film_grain_strength = 0.05f;
    actor->film_grain_tx_entry = 4;
    actor->has_film_grain = true;
    // Offset 619 + 4 = 623 is the last byte of the 624-byte entry, so a copy that stops short
    // loses it.
    actor->m_Padding619[4] = 0x5A;

    auto* background = EntryTest::MakeEntry<LeaderHeadPackageEntry>(package, "ActorB");
    FillNode(*background->render_nodes.PushBack(), 3);
    // FillNode has set five slots; a count of zero leaves their bytes in place but unused.
    background->render_nodes[0].n_tx_entries = 0;
    background->bigdata_strand_cps = 1; // at the structured-buffer count: no hair buffer

    // 2 is the last of the three textures, so the next higher value is already out of range.
    EntryTest::MakeEntry<LeaderFallbackPackage_Entry>(package, "StillA")->h_tx = 2;

    auto* rig = EntryTest::MakeEntry<Leader_LightRig_PackageEntry>(package, "RigB");
    rig->environment_cube_handle = 2;
    rig->irradiance_cube_handle = 0;
    rig->strand_irradiance_cube_handle = 7; // past the textures: the black cube
    for (uint32_t i = 0; i < 4; ++i)
    {
        Leader_LightRig_PackageEntry::Light& light = *rig->lights.PushBack();
        light.dir = ZhqVector3{float(i), 1.0f, -2.0f};
        light.intensity = ZhqVector3{10.0f + float(i), 0.1f, 3.3f};
        light.casts_shadows = i != 1;
    }
}

const std::vector<uint8_t>& SampleBytes()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and the tests share one set of bytes. The tests that use it register the entry
    // descriptors first.
    static const std::vector<uint8_t> s_bytes = [] {
        BLP::Package package;
        BuildSample(package);
        return EntryTest::Write(package);
    }();
    return s_bytes;
}

namespace
{
volatile uint64_t g_sink = 0;

// The nodes must belong to an actor that CheckIndices accepted for this same package, because the
// buffers and blobs are indexed here without a further test.
void ExerciseNodes(const BLP::Package& package, const BLP::BLPVector<LeaderHeadPackageEntry::RenderNode>& nodes)
{
    for (const LeaderHeadPackageEntry::RenderNode& node : nodes)
    {
        g_sink = g_sink + package.m_VBs[node.h_vb].m_nVertexCount + package.m_IBs[node.h_ib].m_nIndexCount;
        for (uint32_t slot = 0; slot < node.n_tx_entries; ++slot)
        {
            LeaderTextureReference reference(nullptr);
            // Fails for a blob whose data is not loaded; then only the blob's own size, read
            // below, is touched.
            if (LeaderHeadPackageEntry::GetTextureReference(package, node.tx_entries[slot], reference))
                g_sink = g_sink + package.m_Textures[reference.GetTextureIndex()].m_nWidth + reference.GetHandle();
            g_sink = g_sink + package.m_Blobs[node.tx_entries[slot]].m_nSize;
        }
    }
}
} // namespace

void Exercise(const BLP::Package& package)
{
    for (const BLP::Package::EntryMap& element : package.m_Entries)
    {
        const BLP::PackageAssetEntry* entry = element.pEntry.Get();
        if (entry == nullptr)
            continue;
        const Reflection::TypeInfo* type = entry->GetTypeInfo();
        g_sink = g_sink + entry->m_Name.Length() + type->size;
        if (type == Serialization::GetTypeInfo<LeaderHeadPackageEntry>())
        {
            const auto& actor = *static_cast<const LeaderHeadPackageEntry*>(entry);
            // These reads follow no index into the package's resources, so they come before the
            // check and also cover actors that it refuses.
            g_sink =
                g_sink + actor.behavior_desc.m_Timelines.Name.Length() + actor.behavior_desc.m_SpecialBoneIDs.Size();
            // A refused actor ends here; following its indices could read outside the resource
            // lists.
            if (!actor.CheckIndices(package))
                continue;
            for (const auto* nodes : {&actor.render_nodes, &actor.unwrap_render_nodes, &actor.transparent_render_nodes,
                                      &actor.shadow_nodes})
                ExerciseNodes(package, *nodes);
            if (actor.HasFilmGrain())
                g_sink = g_sink + package.m_Blobs[actor.film_grain_tx_entry].m_nSize;
            if (const BLP::StructuredBufferEntry* strands = actor.GetStrandBuffer(package))
                g_sink = g_sink + strands->m_nElementCount;
        }
        if (type == Serialization::GetTypeInfo<LeaderFallbackPackage_Entry>())
        {
            const auto& still = *static_cast<const LeaderFallbackPackage_Entry*>(entry);
            if (still.CheckIndices(package))
                g_sink = g_sink + package.m_Textures[still.h_tx].m_nHeight;
        }
        if (type == Serialization::GetTypeInfo<Leader_LightRig_PackageEntry>())
        {
            const auto& rig = *static_cast<const Leader_LightRig_PackageEntry*>(entry);
            using Cube = Leader_LightRig_PackageEntry::Cube;
            // A rig needs no check beforehand: GetCubeTexture returns null for a handle past the
            // textures.
            for (Cube cube : {Cube::Environment, Cube::Irradiance, Cube::StrandIrradiance})
            {
                if (const BLP::TextureEntry* texture = rig.GetCubeTexture(package, cube))
                    g_sink = g_sink + texture->m_hGraphicsHandle;
            }
            for (const Leader_LightRig_PackageEntry::Light& light : rig.lights)
                g_sink = g_sink + light.CastsShadows();
        }
    }
}
} // namespace LeaderEntryTest

#pragma once
// The package form of one actor of the leader screen: the draws of its main, skin-unwrap,
// transparent and shadow passes, the points that bound it, its hair layers, its behaviour
// description (embedded), the camera and the post-processing settings. Indices name elements
// of the holding package's vectors; CheckIndices tells a reader whether they all do.
#include <cstdint>

#include "BLP/Entries/EntryOperations.h"
#include "Types/Math/ZhqMatrixRow.h"
#include "Types/Math/ZhqVector.h"
#include "ZhqModelFramework/BehaviorDesc.h"

// The texture reference that a blob of the package holds for a texture slot: the texture's
// index at byte 12, and the leader head library's residency flag (26) and GPU handle (28).
// Reached only through LeaderHeadPackageEntry::GetTextureReference, which checks the blob.
class LeaderTextureReference
{
public:
    static constexpr uint32_t kMinimumSize = 30;

    explicit LeaderTextureReference(uint8_t* record) : m_pRecord(record) {}

    uint16_t GetTextureIndex() const { return Word(12); }
    bool IsResident() const { return m_pRecord[26] != 0; }
    void SetResident(bool resident) { m_pRecord[26] = resident ? 1 : 0; }
    uint16_t GetHandle() const { return Word(28); }
    void SetHandle(uint16_t handle);

private:
    uint16_t Word(uint32_t at) const;

    uint8_t* m_pRecord;
};

class LeaderHeadPackageEntry : public BLP::PackageAssetEntry
{
public:
    static constexpr uint32_t kTextureSlots = 31;
    static constexpr uint32_t kMaxBoundingVerts = 64;

    // One indexed draw of a mesh range with its texture slots.
    struct RenderNode
    {
        uint32_t base_vert = 0;
        uint32_t start_index = 0;
        uint32_t n_prims = 0;
        uint16_t h_vb = 0; // m_VBs index
        uint16_t h_ib = 0; // m_IBs index
        uint8_t n_tx_entries = 0;
        uint8_t m_Padding17 = 0;
        uint16_t tx_entries[kTextureSlots] = {};    // m_Blobs indices of texture references
        uint32_t tx_slot_names[kTextureSlots] = {}; // FNV-1a hashes of the material slots
        uint32_t bone_transform_index = 0;
        uint32_t bone_transform_count = 0;
        uint32_t method_hash = 0;
        ZhqVector3 translucency_color{};
        uint8_t force_transparency = 0;
        uint8_t m_Padding229[3] = {};
    };

    // One layer of hair strands; the four floats and bytes marked are not described.
    struct WigPass
    {
        uint32_t bone_transform_index = 0;
        uint32_t bone_transform_count = 0;
        uint32_t n_strands = 0;
        uint32_t n_segs = 0; // a strand has n_segs + 1 control points
        float thickness = 0.0f;
        float taper_start_width = 0.0f; // not described
        float taper_start = 0.0f;       // not described
        ZhqVector3 color{};
        ZhqVector3 color2{};
        ZhqVector3 accent_color{};
        ZhqVector3 accent_color2{};
        float accent_mix = 0.0f;
        float gloss_power = 0.0f;
        float diffuse_mix = 0.0f; // not described
        float clump_width = 0.0f;
        uint32_t n_hairs_per_clump = 0;
        uint8_t clump_profile[8] = {}; // not described
    };

    struct CamInfo
    {
        float film_gate_width = 0.0f;
        float film_gate_height = 0.0f;
        float focal_len = 0.0f;
        float env_rotation_x = 0.0f;
        float env_rotation_y = 0.0f;
        float env_rotation_z = 0.0f;
        uint32_t m_Padding24[2] = {};
        ZhqMatrixRow mat{};
    };

    LeaderHeadPackageEntry() = default;
    // The node lists' and hair layers' blocks outside package memory, then (as members) the
    // behaviour description, then the base entry.
    ~LeaderHeadPackageEntry() override;
    BLP_ENTRY_NAMING

    // False unless every node's buffers and used texture slots (at most 31) name elements of
    // `package`, the film-grain reference does where it is used, the bounding points are at
    // most 64 and the hair layers' control points fit the hair buffer when there is one.
    bool CheckIndices(const BLP::Package& package) const;
    // The hair control-point buffer; null ("no hair buffer") when the index is at or past the
    // package's structured-buffer count.
    const BLP::StructuredBufferEntry* GetStrandBuffer(const BLP::Package& package) const;
    // The texture reference in blob `blob` of `package`; refused (false) when the blob does not
    // exist, is not loaded, holds fewer than 30 bytes or names no texture of `package`.
    static bool GetTextureReference(const BLP::Package& package, uint32_t blob, LeaderTextureReference& out);
    // has_film_grain as stored: a package's byte may hold any value, which a bool must not.
    bool HasFilmGrain() const { return BLP::StoredFlag(&has_film_grain); }

    BLP::BLPVector<RenderNode> render_nodes;
    BLP::BLPVector<RenderNode> unwrap_render_nodes;
    BLP::BLPVector<RenderNode> transparent_render_nodes;
    BLP::BLPVector<RenderNode> shadow_nodes;
    BLP::BLPVector<ZhqVector3> bounding_verts;
    BLP::BLPVector<WigPass> wig_passes;
    ZhqModelFramework::BehaviorDesc behavior_desc;
    CamInfo game_cam_info;
    float ao_params[3] = {}; // not described: occlusion remap pair and radius
    uint32_t bigdata_strand_cps = 0;
    uint32_t uncompressed_texture_size = 0;
    int32_t actual_texture_size = 0;
    float bloom_strength = 0.0f;
    float bloom_threshold = 0.0f;
    float extra_exposure_range = 0.0f;
    float film_grain_strength = 0.0f;
    uint16_t film_grain_tx_entry = 0;
    bool has_film_grain = false; // read through HasFilmGrain
    uint8_t m_Padding619[5] = {};
};

static_assert(sizeof(LeaderHeadPackageEntry::RenderNode) == 232 && alignof(LeaderHeadPackageEntry::RenderNode) == 4,
              "a render node is 232 bytes");
static_assert(offsetof(LeaderHeadPackageEntry::RenderNode, h_vb) == 12 &&
                  offsetof(LeaderHeadPackageEntry::RenderNode, n_tx_entries) == 16 &&
                  offsetof(LeaderHeadPackageEntry::RenderNode, tx_entries) == 18 &&
                  offsetof(LeaderHeadPackageEntry::RenderNode, tx_slot_names) == 80 &&
                  offsetof(LeaderHeadPackageEntry::RenderNode, bone_transform_index) == 204 &&
                  offsetof(LeaderHeadPackageEntry::RenderNode, method_hash) == 212 &&
                  offsetof(LeaderHeadPackageEntry::RenderNode, translucency_color) == 216 &&
                  offsetof(LeaderHeadPackageEntry::RenderNode, force_transparency) == 228,
              "render node layout");
static_assert(sizeof(LeaderHeadPackageEntry::WigPass) == 104 &&
                  offsetof(LeaderHeadPackageEntry::WigPass, thickness) == 16 &&
                  offsetof(LeaderHeadPackageEntry::WigPass, color) == 28 &&
                  offsetof(LeaderHeadPackageEntry::WigPass, accent_color2) == 64 &&
                  offsetof(LeaderHeadPackageEntry::WigPass, accent_mix) == 76 &&
                  offsetof(LeaderHeadPackageEntry::WigPass, clump_width) == 88 &&
                  offsetof(LeaderHeadPackageEntry::WigPass, n_hairs_per_clump) == 92 &&
                  offsetof(LeaderHeadPackageEntry::WigPass, clump_profile) == 96,
              "hair layer layout");
static_assert(sizeof(LeaderHeadPackageEntry::CamInfo) == 96 &&
                  offsetof(LeaderHeadPackageEntry::CamInfo, env_rotation_z) == 20 &&
                  offsetof(LeaderHeadPackageEntry::CamInfo, mat) == 32,
              "camera layout");
static_assert(sizeof(LeaderHeadPackageEntry) == 624 && alignof(LeaderHeadPackageEntry) == 8,
              "a leader head entry is 624 bytes");
BLP_ASSERT_OFFSET(LeaderHeadPackageEntry, render_nodes, 48)
BLP_ASSERT_OFFSET(LeaderHeadPackageEntry, unwrap_render_nodes, 72)
BLP_ASSERT_OFFSET(LeaderHeadPackageEntry, transparent_render_nodes, 96)
BLP_ASSERT_OFFSET(LeaderHeadPackageEntry, shadow_nodes, 120)
BLP_ASSERT_OFFSET(LeaderHeadPackageEntry, bounding_verts, 144)
BLP_ASSERT_OFFSET(LeaderHeadPackageEntry, wig_passes, 168)
BLP_ASSERT_OFFSET(LeaderHeadPackageEntry, behavior_desc, 192)
BLP_ASSERT_OFFSET(LeaderHeadPackageEntry, game_cam_info, 480)
BLP_ASSERT_OFFSET(LeaderHeadPackageEntry, ao_params, 576)
BLP_ASSERT_OFFSET(LeaderHeadPackageEntry, bigdata_strand_cps, 588)
BLP_ASSERT_OFFSET(LeaderHeadPackageEntry, uncompressed_texture_size, 592)
BLP_ASSERT_OFFSET(LeaderHeadPackageEntry, actual_texture_size, 596)
BLP_ASSERT_OFFSET(LeaderHeadPackageEntry, bloom_strength, 600)
BLP_ASSERT_OFFSET(LeaderHeadPackageEntry, bloom_threshold, 604)
BLP_ASSERT_OFFSET(LeaderHeadPackageEntry, extra_exposure_range, 608)
BLP_ASSERT_OFFSET(LeaderHeadPackageEntry, film_grain_strength, 612)
BLP_ASSERT_OFFSET(LeaderHeadPackageEntry, film_grain_tx_entry, 616)
BLP_ASSERT_OFFSET(LeaderHeadPackageEntry, has_film_grain, 618)

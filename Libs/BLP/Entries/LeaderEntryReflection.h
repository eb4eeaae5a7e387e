#pragma once
// Descriptors of the leader screen's entries (leader heads with their nodes, hair layers and
// camera, fallback images, light rigs): include where they are built or inspected. Field
// lists are in table order; the bytes they leave out (ambient-occlusion parameters, hair
// taper, diffuse mix and clump profile) travel with their records.
#include "BLP/Entries/LeaderFallbackEntry.h"
#include "BLP/Entries/LeaderHeadEntry.h"
#include "BLP/Entries/LeaderLightRigEntry.h"
#include "BLP/Package/PackageReflection.h"
#include "ZhqModelFramework/ModelDescReflection.h"

AUREVANT_REFLECT(LeaderHeadPackageEntry::RenderNode, void,
                 AUREVANT_FIELD(base_vert) AUREVANT_FIELD(start_index) AUREVANT_FIELD(n_prims) AUREVANT_FIELD(h_vb)
                     AUREVANT_FIELD(h_ib) AUREVANT_FIELD(n_tx_entries) AUREVANT_FIELD(tx_entries)
                         AUREVANT_FIELD(tx_slot_names) AUREVANT_FIELD(bone_transform_index)
                             AUREVANT_FIELD(bone_transform_count) AUREVANT_FIELD(method_hash)
                                 AUREVANT_FIELD(translucency_color) AUREVANT_FIELD(force_transparency))
AUREVANT_REFLECT(LeaderHeadPackageEntry::WigPass, void,
                 AUREVANT_FIELD(bone_transform_index) AUREVANT_FIELD(bone_transform_count) AUREVANT_FIELD(n_strands)
                     AUREVANT_FIELD(n_segs) AUREVANT_FIELD(thickness) AUREVANT_FIELD(color) AUREVANT_FIELD(color2)
                         AUREVANT_FIELD(accent_color) AUREVANT_FIELD(accent_color2) AUREVANT_FIELD(accent_mix)
                             AUREVANT_FIELD(gloss_power) AUREVANT_FIELD(clump_width) AUREVANT_FIELD(n_hairs_per_clump))
AUREVANT_REFLECT(LeaderHeadPackageEntry::CamInfo, void,
                 AUREVANT_FIELD(film_gate_width) AUREVANT_FIELD(film_gate_height) AUREVANT_FIELD(focal_len)
                     AUREVANT_FIELD(env_rotation_x) AUREVANT_FIELD(env_rotation_y) AUREVANT_FIELD(env_rotation_z)
                         AUREVANT_FIELD(mat))
AUREVANT_REFLECT(LeaderHeadPackageEntry, BLP::PackageAssetEntry,
                 AUREVANT_FIELD(render_nodes) AUREVANT_FIELD(unwrap_render_nodes)
                     AUREVANT_FIELD(transparent_render_nodes) AUREVANT_FIELD(shadow_nodes)
                         AUREVANT_FIELD(bounding_verts) AUREVANT_FIELD(wig_passes) AUREVANT_FIELD(behavior_desc)
                             AUREVANT_FIELD(game_cam_info) AUREVANT_FIELD(bigdata_strand_cps)
                                 AUREVANT_FIELD(uncompressed_texture_size) AUREVANT_FIELD(actual_texture_size)
                                     AUREVANT_FIELD(bloom_strength) AUREVANT_FIELD(bloom_threshold)
                                         AUREVANT_FIELD(extra_exposure_range) AUREVANT_FIELD(film_grain_strength)
                                             AUREVANT_FIELD(film_grain_tx_entry) AUREVANT_FIELD(has_film_grain))
AUREVANT_REFLECT(LeaderFallbackPackage_Entry, BLP::PackageAssetEntry, AUREVANT_FIELD(h_tx))
AUREVANT_REFLECT(Leader_LightRig_PackageEntry::Light, void,
                 AUREVANT_FIELD(dir) AUREVANT_FIELD(intensity) AUREVANT_FIELD(casts_shadows))
AUREVANT_REFLECT(Leader_LightRig_PackageEntry, BLP::PackageAssetEntry,
                 AUREVANT_FIELD(environment_cube_handle) AUREVANT_FIELD(irradiance_cube_handle)
                     AUREVANT_FIELD(strand_irradiance_cube_handle) AUREVANT_FIELD(lights))

namespace Serialization
{
// The descriptor of a package entry class, with the package header's built first: the
// leader screen and renderer call it at start-up, before any leader package loads.
template <class T> const Reflection::TypeInfo* GetPackageEntryTypeInfo()
{
    GetTypeInfo<BLP::Package>();
    return GetTypeInfo<T>();
}
} // namespace Serialization

namespace BLP
{
// Builds the descriptors of the leader entries, their records and the wrappers of their
// vectors and fixed arrays (once; thread-safe).
void RegisterLeaderEntryDescriptors();
} // namespace BLP

#pragma once
// What a wonder sequence reads of its asset: the models with their meshes (the bone bindings
// of each mesh in track order, the submeshes as lists of those bindings, the attachment
// points), the decal models, the reveal and camera animations with the camera model, the decal
// descriptions and the fog-of-war meshes. Filled from the wonder-movie library's entry; the
// sequence keeps a pointer, so the description outlives every sequence built from it.
#include "ZhqModelFramework/Granny_SDK/GrannyGlue.h"

#include <cstdint>
#include <string>
#include <vector>

struct LandmarkDecal;
struct ZhqVector2;

namespace WonderMovies
{
// An attachment a wonder definition asks for by attachment-point name.
enum class WonderMovieCullMode : uint8_t
{
    None = 0,
    Important = 1,
    Optional = 2,
};

struct WonderMovieAttachment
{
    std::string name;            // the asset's attachment point
    const void* asset = nullptr; // the entry its "Asset" names, resolved
    WonderMovieCullMode cullMode = WonderMovieCullMode::None;
    bool noTerrainFollow = false;
    bool road = false;
};

struct WonderMovieSubmesh
{
    std::vector<uint32_t> bindings; // indices into the mesh's bone bindings
    uint32_t meshMask = 0;          // the draw model's submesh bits it switches (the model vis)
};

struct WonderMovieAttachPoint
{
    std::string name;
    uint32_t binding = 0;                                                   // the bone binding of the mesh it hangs on
    float transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; // relative to the model
};

struct WonderMovieMesh
{
    std::string name;
    uint32_t nameHash = 0;
    std::vector<std::string> bones; // one per bone binding, in track order
    std::vector<WonderMovieSubmesh> submeshes;
    std::vector<WonderMovieAttachPoint> points;
};

// A mesh binding of a model instance: the bone binding of one of its meshes that decides it.
struct WonderMovieMeshBinding
{
    uint32_t mesh = 0;
    uint32_t binding = 0;
    uint32_t instanceId = 0;
};

struct WonderMovieModel
{
    // What the vis draws this model with (for the model visibility system: a ModelVisModel
    // and its ModelVisBinding).
    const void* drawModel = nullptr;
    const void* drawBinding = nullptr;
    std::vector<WonderMovieMesh> meshes;
    std::vector<WonderMovieMeshBinding> bindings;
    float boundsMin[3] = {0, 0, 0};
    float boundsMax[3] = {0, 0, 0};
};

struct WonderMovieDecalDesc
{
    uint32_t model = 0; // of the decal models
    uint32_t mesh = 0;
    uint32_t group = 0; // the submesh
};

struct WonderMovieFogMesh
{
    uint32_t nameHash = 0; // matched against the models' meshes
    uint32_t stateMask = 0;
};

// What the sequence needs of an attachment's own asset.
struct WonderMovieAttachmentAsset
{
    bool drawable = false; // has mesh records and models
    const void* drawModel = nullptr;
    const void* drawBinding = nullptr;
    const void* fogLibrary = nullptr;
    uint32_t fogMeshCount = 0;
    uint32_t fogFirstStateMask = 0;
};
using DescribeAttachmentAsset = WonderMovieAttachmentAsset (*)(const void* asset);

struct WonderMovieAsset
{
    std::vector<WonderMovieModel> models;
    std::vector<WonderMovieModel> decalModels;
    const granny_animation* revealAnimation = nullptr;
    const granny_model* cameraModel = nullptr;
    const granny_animation* cameraAnimation = nullptr;
    std::vector<WonderMovieDecalDesc> decals;
    // The decals the wonder lays on the ground, as its entry holds them (the decal service's).
    const LandmarkDecal* groundDecals = nullptr;
    uint32_t groundDecalCount = 0;
    // The footprint other systems keep off (the terrain service's blocker): triangles in the
    // wonder's own space.
    const ZhqVector2* footprintPoints = nullptr;
    uint32_t footprintPointCount = 0;
    const uint16_t* footprintIndices = nullptr;
    uint32_t footprintIndexCount = 0;
    std::vector<WonderMovieFogMesh> fogMeshes;
    const void* fogLibrary = nullptr;
    DescribeAttachmentAsset describeAttachment = nullptr; // null: attachments are not drawable
};
} // namespace WonderMovies

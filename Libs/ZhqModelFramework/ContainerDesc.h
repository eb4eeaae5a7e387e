#pragma once
// The model container description that model package entries hold: the asset's class name
// and state hashes, its models, meshes, primitive groups and materials, and the user data of
// the whole container and of each part. Stored in packages as it lies in memory.
//
// Stands in for the full record of the container-description work, which grows this file
// (its copy); the layout, the descriptor, the move and the array growth are final.
#include <cstdint>

#include "BLP/ExtensibleCollection/UserDataCollection.h"
#include "BLP/Package/AssetEntry.h"
#include "BLP/Records/RecordLayout.h"

namespace ZhqModel
{
struct ContainerDesc
{
    struct Material
    {
        UserDataCollection m_UserData;
    };
    struct Mesh
    {
        UserDataCollection m_UserData;
        uint32_t m_nGroupStart = 0;
        uint32_t m_nGroupCount = 0;
        uint32_t m_nBoundBones = 0;
        uint32_t m_Padding36 = 0;
    };
    struct Model
    {
        UserDataCollection m_UserData;
        uint32_t m_nMeshStart = 0;
        uint32_t m_nMeshCount = 0;
    };
    struct PrimGroup
    {
        uint32_t m_nStateMask = 0;
        uint32_t m_nMaterialID = 0;
        UserDataCollection m_UserData;
    };

    ContainerDesc() = default;
    // Takes over the name and the five vectors, leaving them empty in `other`; the user data is
    // copied to the heap (ExtensibleCollection::Copy) and stays in `other` until its Release.
    ContainerDesc(ContainerDesc&& other) noexcept;
    ContainerDesc(const ContainerDesc&) = delete;
    ContainerDesc& operator=(const ContainerDesc&) = delete;

    // Destroys every collection it holds and frees each block and the name unless they lie
    // in package memory; the description is empty afterwards.
    void Release();

    BLP::PackageString m_AssetClassName;
    BLP::BLPVector<uint32_t> m_AssetStates;
    BLP::BLPVector<Model> m_Models;
    BLP::BLPVector<Mesh> m_Meshes;
    BLP::BLPVector<PrimGroup> m_PrimGroups;
    BLP::BLPVector<Material> m_Materials;
    UserDataCollection m_UserData;
};

// Grows `containers` to hold `count` (exactly when `exact`, else at least twice the old
// capacity): each element is moved into the new block, then released in the old one, whose
// block is freed unless it lies in package memory. False when memory runs out (unchanged).
bool ReserveContainerDescs(BLP::BLPVector<ContainerDesc>& containers, uint32_t count, bool exact);

static_assert(sizeof(ContainerDesc::Material) == 24 && sizeof(ContainerDesc::Mesh) == 40 &&
                  sizeof(ContainerDesc::Model) == 32 && sizeof(ContainerDesc::PrimGroup) == 32,
              "container element sizes are stored");
static_assert(offsetof(ContainerDesc::Mesh, m_nGroupStart) == 24 &&
                  offsetof(ContainerDesc::Mesh, m_nBoundBones) == 32 &&
                  offsetof(ContainerDesc::Model, m_nMeshStart) == 24 &&
                  offsetof(ContainerDesc::PrimGroup, m_UserData) == 8,
              "container element layouts are stored");
static_assert(sizeof(ContainerDesc) == 152 && alignof(ContainerDesc) == 8, "a container description is 152 bytes");
static_assert(offsetof(ContainerDesc, m_AssetStates) == 8 && offsetof(ContainerDesc, m_Models) == 32 &&
                  offsetof(ContainerDesc, m_Meshes) == 56 && offsetof(ContainerDesc, m_PrimGroups) == 80 &&
                  offsetof(ContainerDesc, m_Materials) == 104 && offsetof(ContainerDesc, m_UserData) == 128,
              "container description layout");
} // namespace ZhqModel

#pragma once
// The package form of one model: its container descriptions, behaviours, bounding boxes,
// fog-of-war asset and the hashes of its asset states. Landmarks extend it.
#include "BLP/Entries/EntryOperations.h"
#include "BLP/Entries/FOWMeshData.h"
#include "Types/Math/Bounds.h"
#include "ZhqModelFramework/BehaviorDesc.h"
#include "ZhqModelFramework/ContainerDesc.h"

class ModelPackageEntry : public BLP::PackageAssetEntry
{
public:
    ModelPackageEntry() = default;
    // Destroys every description it holds; frees only what lies outside package memory.
    ~ModelPackageEntry() override;
    BLP_ENTRY_NAMING

    BLP::BLPVector<ZhqModel::ContainerDesc> m_ModelDesc;
    BLP::BLPVector<ZhqModelFramework::BehaviorDesc> m_BehaviorDesc;
    BLP::BLPVector<ZhqBoundBox> m_ModelAABBs;
    BLP::BLPPtr<FOWMeshVisSystem::PackageAsset> m_pFOWAsset;
    BLP::BLPVector<uint32_t> m_AssetStateNames;
};

static_assert(sizeof(ModelPackageEntry) == 152 && alignof(ModelPackageEntry) == 8, "a model entry is 152 bytes");
BLP_ASSERT_OFFSET(ModelPackageEntry, m_ModelDesc, 48)
BLP_ASSERT_OFFSET(ModelPackageEntry, m_BehaviorDesc, 72)
BLP_ASSERT_OFFSET(ModelPackageEntry, m_ModelAABBs, 96)
BLP_ASSERT_OFFSET(ModelPackageEntry, m_pFOWAsset, 120)
BLP_ASSERT_OFFSET(ModelPackageEntry, m_AssetStateNames, 128)

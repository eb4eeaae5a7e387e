#pragma once
// The package form of one landmark: a model entry with the decals it lays, the footprint it
// obstructs and its cooked attachment points. City blocks extend it.
#include "BLP/Entries/DecalDesc.h"
#include "BLP/Entries/ModelPackageEntry.h"
#include "BLP/Entries/ObstructionProfileGeometry.h"
#include "BLP/Values/ValueSet.h"

struct AttachmentPointCookData
{
    BLP::BLPPtr<BLP::PackageString> m_pName; // in package memory, never freed
    BLP::ValueSet m_ValueSet;
};
static_assert(sizeof(AttachmentPointCookData) == 32 && offsetof(AttachmentPointCookData, m_ValueSet) == 8,
              "attachment point layout");

class LandmarkPackageEntry : public ModelPackageEntry
{
public:
    LandmarkPackageEntry() = default;
    // Destroys each attachment point's values, then frees the blocks outside package memory.
    ~LandmarkPackageEntry() override;
    BLP_ENTRY_NAMING

    // False unless every decal's buffer and texture indices name elements of `package`
    // (textures may be 0xFFFFFFFF, none) and the obstruction indices name its own vertices.
    bool CheckIndices(const BLP::Package& package) const;

    BLP::BLPVector<DecalDesc> m_DecalDescs;
    ObstructionProfileGeometry m_Obstruction;
    BLP::BLPVector<AttachmentPointCookData> m_AttachmentPointCookData;
};

static_assert(sizeof(LandmarkPackageEntry) == 296 && alignof(LandmarkPackageEntry) == 8, "a landmark is 296 bytes");
BLP_ASSERT_OFFSET(LandmarkPackageEntry, m_DecalDescs, 152)
BLP_ASSERT_OFFSET(LandmarkPackageEntry, m_Obstruction, 176)
BLP_ASSERT_OFFSET(LandmarkPackageEntry, m_AttachmentPointCookData, 272)

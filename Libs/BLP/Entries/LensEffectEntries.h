#pragma once
// The model entries of the map lenses and of visual effects, and the effect package header
// that owns its effect entries. Stored as they lie in memory.
#include "BLP/Entries/ModelPackage.h"
#include "BLP/Entries/ModelPackageEntry.h"
#include "BLP/Values/ValueSet.h"

// A model drawn by the map lenses.
class UILensModelPackageEntry : public ModelPackageEntry
{
public:
    UILensModelPackageEntry() = default;
    ~UILensModelPackageEntry() override = default;
    BLP_ENTRY_NAMING

    uint32_t m_nAssetNameHash = 0;
    uint32_t m_Padding156 = 0;
};

// One visual effect: its models, named values (placement, scale, visibility, particles) and
// the indices of the package blobs it uses.
class VFXPackageEntry : public ModelPackageEntry
{
public:
    VFXPackageEntry() = default;
    // Frees the blob ids unless they lie in package memory and destroys the values.
    ~VFXPackageEntry() override;
    BLP_ENTRY_NAMING

    BLP::ValueSet m_ValueSet;
    BLP::BLPVector<uint32_t> m_BlobIDs; // indices into the package's m_Blobs
    uint32_t m_nAssetNameHash = 0;
    uint32_t m_Padding204 = 0;
};

// Pointers to effects store the effect's own class: a package that names another class there
// loads the pointer as null.
AUREVANT_PACKAGE_DYNAMIC_TYPE(VFXPackageEntry)

// The header of an effect package: a model package that owns its effect entries (separate
// heap objects; the vector's own array may lie in the package).
class VFXPackage : public ModelPackage
{
public:
    VFXPackage() = default;
    ~VFXPackage() override;

    const Reflection::TypeInfo* GetTypeInfo() const override;
    String::Global& GetTypeName(String::Global& out) const override;
    void OnRelease() override { ReleaseInternalEntries(); }

    // Destroys every entry the list points to (skipping nulls) and empties the list; the
    // array and its capacity stay. A second call finds nothing.
    void ReleaseInternalEntries();

    BLP::BLPVector<ptr64<VFXPackageEntry>> m_InternalEntries;
};

static_assert(sizeof(UILensModelPackageEntry) == 160 && alignof(UILensModelPackageEntry) == 8,
              "a lens model entry is 160 bytes");
BLP_ASSERT_OFFSET(UILensModelPackageEntry, m_nAssetNameHash, 152)
static_assert(sizeof(VFXPackageEntry) == 208 && alignof(VFXPackageEntry) == 8, "an effect entry is 208 bytes");
BLP_ASSERT_OFFSET(VFXPackageEntry, m_ValueSet, 152)
BLP_ASSERT_OFFSET(VFXPackageEntry, m_BlobIDs, 176)
BLP_ASSERT_OFFSET(VFXPackageEntry, m_nAssetNameHash, 200)
static_assert(sizeof(VFXPackage) == 368 && alignof(VFXPackage) == 8, "an effect package header is 368 bytes");
BLP_ASSERT_OFFSET(VFXPackage, m_InternalEntries, 344)

namespace BLP
{
// Builds the effect package header's descriptor, then the effect entry's, which it returns.
const Reflection::TypeInfo* RegisterVFXPackageTypes();
} // namespace BLP

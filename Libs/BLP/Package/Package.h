#pragma once
// The root record of every asset package: a content version, the entry map from name hashes
// to the package's entries, seven typed vectors of resource entries and the strings the
// package owns. Stored as it lies in memory. A derived header keeps these 232 bytes first and
// continues at 232; its descriptor names this one as its base.
#include <cstdint>

#include "BLP/Package/AssetEntry.h"
#include "BLP/Package/ResourceEntries.h"

namespace BLP
{
class Package
{
public:
    struct EntryMap
    {
        uint32_t nNameHash = 0;
        uint32_t m_Padding4 = 0;
        BLPPtr<PackageAssetEntry> pEntry; // may be null; several elements may share one entry
    };

    Package() = default;
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;

    // In this slot order: descriptor, type name, destructor, OnRelease.
    virtual const Reflection::TypeInfo* GetTypeInfo() const;
    virtual String::Global& GetTypeName(String::Global& out) const;
    // Releases the contents and frees the element arrays that lie outside package memory.
    virtual ~Package();
    // Called first by ReleaseContents; derived headers release their own members here.
    virtual void OnRelease() {}

    // The entry of the first map element with the hash (which may be null); null when none.
    PackageAssetEntry* FindEntry(uint32_t nameHash) const;
    // Element `index` of the kind's vector; null for a kind outside 0-6 or an index at or
    // past the kind's count (indices come from package files).
    BigDataEntry* GetBigDataEntry(BigDataType type, uint32_t index) const;
    uint32_t GetBigDataCount(BigDataType type) const;
    // Destroys every entry object, string and big-data block that lies outside package
    // memory and every resource entry; all counts become 0, the arrays stay.
    void ReleaseContents();

    uint64_t m_nContentVersionNumber = 0;
    BLPVector<EntryMap> m_Entries;
    BLPVector<VertexBufferEntry> m_VBs;
    BLPVector<IndexBufferEntry> m_IBs;
    BLPVector<TextureEntry> m_Textures;
    BLPVector<AnimationEntry> m_Animations;
    BLPVector<BlobEntry> m_Blobs;
    BLPVector<TBufferEntry> m_TBuffers;
    BLPVector<StructuredBufferEntry> m_StructuredBuffers;
    BLPVector<BLPPtr<PackageString>> m_StringTable;
};

static_assert(sizeof(Package::EntryMap) == 16, "an entry map element is 16 bytes");
static_assert(offsetof(Package::EntryMap, pEntry) == 8, "the entry pointer lies at 8");
static_assert(sizeof(Package) == 232 && alignof(Package) == 8, "the package header is 232 bytes");
BLP_ASSERT_OFFSET(Package, m_nContentVersionNumber, 8)
BLP_ASSERT_OFFSET(Package, m_Entries, 16)
BLP_ASSERT_OFFSET(Package, m_VBs, 40)
BLP_ASSERT_OFFSET(Package, m_IBs, 64)
BLP_ASSERT_OFFSET(Package, m_Textures, 88)
BLP_ASSERT_OFFSET(Package, m_Animations, 112)
BLP_ASSERT_OFFSET(Package, m_Blobs, 136)
BLP_ASSERT_OFFSET(Package, m_TBuffers, 160)
BLP_ASSERT_OFFSET(Package, m_StructuredBuffers, 184)
BLP_ASSERT_OFFSET(Package, m_StringTable, 208)

// Builds the descriptors of the header, the entry map and every entry class, registering
// their names (once; thread-safe). Packages are loaded only after this.
void RegisterPackageDescriptors();
} // namespace BLP

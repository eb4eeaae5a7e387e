#pragma once
// The base of every package entry: a name, its hash and the big-data blocks the entry needs.
// Entries are stored as they lie in memory (virtual-table word 0 there, restored on load) and
// pointers to them store the entry's own class.
#include <cstdint>

#include "BLP/Records/BLPPtr.h"
#include "BLP/Records/BLPVector.h"
#include "BLP/Records/RecordLayout.h"
#include "Serialization/Package/DynamicType.h"
#include "Serialization/Package/PackageString.h"

namespace BLP
{
using PackageString = String::BasicT<char>;

// The kind of a big-data block, which is also the index of its resource vector in a package.
enum class BigDataType : int32_t
{
    VB = 0,
    IB = 1,
    TEXTURE = 2,
    ANIMATION = 3,
    BLOB = 4,
    TBUFFER = 5,
    STRUCTUREDBUFFER = 6,
};
inline constexpr uint32_t kBigDataTypeCount = 7;

struct BigDataDependency
{
    BigDataType eType = BigDataType::VB;
    uint32_t nIndex = 0;

    bool operator==(const BigDataDependency&) const = default;
};
static_assert(sizeof(BigDataDependency) == 8, "a dependency is 8 bytes");

// Frees a package string's characters unless they lie in package memory, leaving it empty.
void ReleasePackageString(PackageString& string);

class PackageAssetEntry
{
public:
    PackageAssetEntry() = default;
    PackageAssetEntry(const PackageAssetEntry&) = delete;
    PackageAssetEntry& operator=(const PackageAssetEntry&) = delete;
    // Takes over the name and the dependency array.
    PackageAssetEntry(PackageAssetEntry&& other) noexcept;

    // In this slot order: the class's descriptor, its type name, the destructor.
    virtual const Reflection::TypeInfo* GetTypeInfo() const;
    virtual String::Global& GetTypeName(String::Global& out) const;
    virtual ~PackageAssetEntry();

    // Heap entries live in the platform's aligned heap; entries in package memory are only
    // destroyed, never deleted.
    static void* operator new(size_t size);
    static void operator delete(void* block);

    // Appends the pair unless an equal one is listed; false when the list cannot grow.
    bool AddBigDataDependency(BigDataDependency dependency);

    BLPVector<BigDataDependency> m_BigData;
    PackageString m_Name;
    uint32_t m_nNameHash = 0;
    // Declared so that a derived class's first member starts at 48, as stored.
    uint32_t m_Padding44 = 0;
};

static_assert(sizeof(PackageAssetEntry) == 48 && alignof(PackageAssetEntry) == 8, "an asset entry is 48 bytes");
BLP_ASSERT_OFFSET(PackageAssetEntry, m_BigData, 8)
BLP_ASSERT_OFFSET(PackageAssetEntry, m_Name, 32)
BLP_ASSERT_OFFSET(PackageAssetEntry, m_nNameHash, 40)
BLP_ASSERT_OFFSET(PackageAssetEntry, m_Padding44, 44)
} // namespace BLP

AUREVANT_PACKAGE_DYNAMIC_TYPE(BLP::PackageAssetEntry)

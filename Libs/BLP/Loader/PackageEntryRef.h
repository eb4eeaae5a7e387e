#pragma once
// The counted handle a consumer keeps to a package entry, by name hash and package. Resolve it
// at each use: a re-read package hands out its new entry, a missing one gives null. Libraries
// make larger reference objects whose first part is this one.
#include <cstdint>

namespace BLP
{
class PackageAssetEntry;
class PackageRecord;

struct PackageEntryRef
{
    PackageEntryRef() = default;

    // The current entry of the name in the record's installed package; null when there is none.
    PackageAssetEntry* Resolve() const;

    int32_t m_nCount = 1; // entry-table rows holding the reference
    uint32_t m_nNameHash = 0;
    const char* m_pName = nullptr;
    PackageRecord* m_pRecord = nullptr;
};
static_assert(sizeof(PackageEntryRef) == 24, "count, hash, name, record");
} // namespace BLP

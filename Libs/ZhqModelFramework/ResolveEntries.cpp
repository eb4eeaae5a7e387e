/*
 * Checks that a list of entry references can be found in their packages, by sorting the non-null
 * ones in scratch memory by record and name hash and walking them one record at a time.
 */
#include "ZhqModelFramework/ResolveEntries.h"

#include "BLP/Loader/PackageEntryRef.h"
#include "BLP/Loader/PackageRecord.h"
#include "BLP/Package/Package.h"
#include "Platform/Allocator.h"

#include <algorithm>

namespace ModelFramework
{
bool ResolveEntries(Platform::Allocator& allocator, const BLP::PackageEntryRef* const* references, uint32_t count)
{
    if (count == 0)
        return true;
    if (references == nullptr)
        return false;
    auto* sorted = static_cast<const BLP::PackageEntryRef**>(
        allocator.Allocate(sizeof(const BLP::PackageEntryRef*) * count, alignof(void*)));
    if (sorted == nullptr)
        return false;
    // Null references are dropped here, so n may be smaller than count; the sort and the walk use
    // n.
    uint32_t n = 0;
    for (uint32_t i = 0; i < count; ++i)
        if (references[i] != nullptr)
            sorted[n++] = references[i];
    std::sort(sorted, sorted + n, [](const BLP::PackageEntryRef* a, const BLP::PackageEntryRef* b) {
        return a->m_pRecord != b->m_pRecord ? a->m_pRecord < b->m_pRecord : a->m_nNameHash < b->m_nNameHash;
    });
    bool all = true;
    for (uint32_t i = 0; i < n;)
    {
        // A null record, or one without a package, fails its whole group.
        const BLP::PackageRecord* record = sorted[i]->m_pRecord;
        const BLP::Package* package = record != nullptr ? record->m_pHeaderObject : nullptr;
        uint32_t end = i;
        while (end < n && sorted[end]->m_pRecord == record)
            ++end;
        // After the first failure the look-ups are skipped, but i must still reach the end of the
        // group.
        for (; i < end; ++i)
            all = all && package != nullptr && package->FindEntry(sorted[i]->m_nNameHash) != nullptr;
    }
    allocator.Free(sorted);
    return all;
}
} // namespace ModelFramework

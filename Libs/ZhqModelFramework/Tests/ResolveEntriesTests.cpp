/*
 * Runs ModelFramework::ResolveEntries over references into two small packages built in memory and
 * checks its yes-or-no answer. TwoPackages holds entries 11 and 12 in one package and 21 in the
 * other, ties each to a record, and leaves a third record without a package. The test gathers
 * references from its Ref method into a table of cases and resolves each list with a fresh
 * CountingAllocator. That allocator shows that the scratch memory is given back, and, once told to
 * refuse, that a failed allocation makes the call return false.
 */
#include "ZhqModelFramework/ResolveEntries.h"

#include "BLP/Loader/PackageEntryRef.h"
#include "BLP/Loader/PackageRecord.h"
#include "BLP/Package/Package.h"
#include "Platform/Allocator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace ResolveEntriesTests
{
// Counts its blocks; refuses every allocation when told to.
class CountingAllocator final : public Platform::Allocator
{
public:
    void* Allocate(size_t size, size_t) override
    {
        if (refuse)
            return nullptr;
        ++live;
        return std::malloc(size);
    }
    void Free(void* pointer) override
    {
        // Freeing null leaves the count alone, since Allocate counts no block when it returns
        // null.
        live -= pointer != nullptr ? 1 : 0;
        std::free(pointer);
    }
    bool refuse = false;
    int live = 0;
};

struct TwoPackages
{
    TwoPackages()
    {
        Add(a, 11);
        Add(a, 12);
        Add(b, 21);
        recordA.m_pHeaderObject = &a;
        recordB.m_pHeaderObject = &b;
    }
    // The records point at the member packages a and b, which they did not allocate, so the links
    // are cut before the members are destroyed.
    ~TwoPackages() { recordA.m_pHeaderObject = recordB.m_pHeaderObject = nullptr; }
    static void Add(BLP::Package& package, uint32_t hash)
    {
        BLP::Package::EntryMap& element = *package.m_Entries.PushBack();
        element.nNameHash = hash;
        element.pEntry = new BLP::PackageAssetEntry();
    }
    BLP::PackageEntryRef* Ref(BLP::PackageRecord& record, uint32_t hash)
    {
        BLP::PackageEntryRef& reference = refs.emplace_back();
        reference.m_nNameHash = hash;
        reference.m_pRecord = &record;
        return &reference;
    }
    BLP::Package a, b;
    BLP::PackageRecord recordA, recordB, unloaded;
    std::vector<BLP::PackageEntryRef> refs; // reserved by the test: the pointers must stay
};

TEST(ResolveEntries, EveryReferenceMustFindItsEntryInItsInstalledPackage)
{
    TwoPackages p;
    // Six references are made below; a reallocation of the vector would leave the earlier pointers
    // dangling.
    p.refs.reserve(16);
    BLP::PackageEntryRef* a11 = p.Ref(p.recordA, 11);
    BLP::PackageEntryRef* b21 = p.Ref(p.recordB, 21);
    BLP::PackageEntryRef* a12 = p.Ref(p.recordA, 12);
    BLP::PackageEntryRef* missing = p.Ref(p.recordB, 12); // 12 lies in the other package
    BLP::PackageEntryRef* gone = p.Ref(p.unloaded, 11);
    BLP::PackageEntryRef* orphan = p.Ref(p.recordA, 11);
    orphan->m_pRecord = nullptr;
    struct Case
    {
        const char* name;
        std::vector<const BLP::PackageEntryRef*> references;
        bool resident;
    };
    const Case cases[] = {
        {"two packages, interleaved", {a11, b21, a12, a11}, true},
        {"an entry its package lacks", {a11, missing, a12}, false},
        {"a package not installed", {b21, gone}, false},
        {"a reference without a record", {orphan}, false},
        {"null references are skipped", {nullptr, a12, nullptr}, true},
        {"nothing to resolve", {}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CountingAllocator allocator;
        EXPECT_EQ(ModelFramework::ResolveEntries(allocator, c.references.data(), uint32_t(c.references.size())),
                  c.resident);
        EXPECT_EQ(allocator.live, 0) << "the scratch goes back";
    }
    // Reference a11 resolves in the first case of the table, so a false result here comes from the
    // refused scratch alone.
    CountingAllocator refusing;
    refusing.refuse = true;
    const BLP::PackageEntryRef* one[] = {a11};
    EXPECT_FALSE(ModelFramework::ResolveEntries(refusing, one, 1)) << "no scratch";
    EXPECT_FALSE(ModelFramework::ResolveEntries(refusing, nullptr, 3));
}
} // namespace ResolveEntriesTests

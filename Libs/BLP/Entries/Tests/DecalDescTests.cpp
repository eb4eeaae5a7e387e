/*
 * Checks the 84-byte decal record from three sides: its reflection descriptor, raw bytes copied
 * into the struct, and a complete package read by the loader. The package test keeps one intact
 * byte image, works out the offsets of the decal allocation and of the entry's vector in it, and
 * then overwrites one 32-bit word per case in a fresh copy. Each case states whether the load must
 * succeed, so the intact image has to load first for a refusal to mean anything.
 */
#include "BLP/Entries/DecalDesc.h"

#include "Serialization/Reflection/TypeInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace DecalDescTests
{
// Each thread writes only its own slot and the slots are read after the joins, so the test needs
// no lock of its own.
TEST(DecalDesc, TypeInformationIsBuiltOnceForRacingThreads)
{
    const Reflection::TypeInfo* seen[4] = {};
    std::vector<std::thread> threads;
    for (const Reflection::TypeInfo*& slot : seen)
        threads.emplace_back([&slot] { slot = DecalDesc::DescribeFields(); });
    for (std::thread& thread : threads)
        thread.join();
    for (const Reflection::TypeInfo* info : seen)
        EXPECT_EQ(info, seen[0]);
    // Four null results would pass the comparison above, so null is ruled out here before the size
    // is read.
    ASSERT_NE(seen[0], nullptr);
    EXPECT_EQ(DecalDesc::DescribeFields(), seen[0]);
    EXPECT_STREQ(DecalDesc::GetTypeName(), "DecalDesc");
    EXPECT_EQ(seen[0]->size, 84u);

    // The four big-data flags are the last four bytes, in this order.
    const char* const flags[] = {"bBaseColorIsBigData", "bHeightmapIsBigData", "bSpecIsBigData", "bFOWColorIsBigData"};
    for (uint32_t i = 0; i < 4; ++i)
    {
        const Reflection::FieldInfo* field = seen[0]->FindField(String::Global(flags[i]));
        ASSERT_NE(field, nullptr) << flags[i];
        EXPECT_EQ(field->offset, 80u + i) << flags[i];
    }
}

TEST(DecalDesc, AnEightyFourByteRecordReadsAsItIsStored)
{
    // A record as a package stores it: every texture in the big-data file.
    uint8_t record[84] = {};
    // The five words cover offsets 0 to 19: nModelIndex 3, nIndexInModel 1, ePrimType 4,
    // nStateVisibilityMask 5 and a zero fDecalPriority.
    const uint32_t words[] = {3, 1, 4, 0x5, 0};
    std::memcpy(record, words, sizeof words);
    const uint32_t textures[4] = {10, 11, 12, 13};
    // The four texture indices lie at 64, 68, 72 and 76, so the last one, 13, is
    // nFOWColorTexIndex.
    std::memcpy(record + 64, textures, sizeof textures);
    std::memset(record + 80, 1, 4);
    DecalDesc decal;
    static_assert(sizeof decal == sizeof record);
    std::memcpy(&decal, record, sizeof record);
    EXPECT_EQ(decal.nModelIndex, 3u);
    EXPECT_EQ(decal.nStateVisibilityMask, 5u);
    EXPECT_EQ(decal.nFOWColorTexIndex, 13u);
    EXPECT_TRUE(decal.bBaseColorIsBigData && decal.bHeightmapIsBigData && decal.bSpecIsBigData &&
                decal.bFOWColorIsBigData);
}
} // namespace DecalDescTests

#include "EntryTestSupport.h"
#include "BLP/Tests/PackageBytesView.h"

namespace DecalDescTests
{
namespace
{
const std::vector<uint8_t>& TowerBytes()
{
    return EntryTest::LandmarkOnlyBytes();
}

// Records are numbered from 1, which leaves 0 free to mean that no decal allocation was found.
uint32_t DecalAllocation(PackageTest::PackageBytesView& view)
{
    for (uint32_t n = 1; n <= view.RecordCount(); ++n)
        if (view.TypeOf(n) == "DecalDesc")
            return n;
    return 0;
}
} // namespace

// The two decals of "Tower" as stored: an array allocation of DecalDesc and the vector in the
// entry that counts it. Damage to either is refused by the loader, never read past.
TEST(DecalDesc, RecordsThatDoNotFitTheirAllocationAreRefusedByTheLoader)
{
    BLP::RegisterEntryDescriptors();
    std::vector<uint8_t> clean = TowerBytes();
    ASSERT_FALSE(clean.empty());
    PackageTest::PackageBytesView probe(clean);
    const uint32_t decals = DecalAllocation(probe);
    ASSERT_NE(decals, 0u);
    const uint32_t entry = probe.FirstOfClass("LandmarkPackageEntry");
    ASSERT_NE(entry, 0u);
    // Kept as an offset, not a pointer, so that it applies to every damaged copy.
    const size_t allocationAt = size_t(probe.RecordBytes(decals) - clean.data());
    // The entry's decal vector: {array reference, capacity} then the count.
    const size_t vectorAt = size_t(probe.Data(probe.Record(entry)) - clean.data()) + 152;
    uint32_t storedCount = 0;
    std::memcpy(&storedCount, clean.data() + vectorAt + 16, 4);
    // Also guards the fixed offsets 152 and 16: a changed entry layout would most likely stop here
    // instead of damaging the wrong word.
    ASSERT_EQ(storedCount, 2u);
    {
        PackageTest::LoadedPackage loaded;
        ASSERT_TRUE(loaded.Load(clean));
    }

    struct Case
    {
        const char* what;
        size_t at;
        uint32_t value;
        bool loads;
    };
    const size_t size = offsetof(Serialization::PackageAllocation, dwAllocSize);
    const size_t count = offsetof(Serialization::PackageAllocation, dwElementCount);
    const size_t offset = offsetof(Serialization::PackageAllocation, dwOffset);
    // Two records need 168 bytes: 167 cuts the last byte, 84 holds one record, and a count of
    // three would need 252. The huge count matters for overflow: 0x40000000 times 84 is a multiple
    // of 2^32, so a 32-bit product would wrap to 0 and seem to fit.
    const Case cases[] = {
        {"the second record cut short", allocationAt + size, 2 * 84 - 1, false},
        {"room for one record of two", allocationAt + size, 84, false},
        {"the allocation counting three", allocationAt + count, 3, false},
        {"the array past the package block", allocationAt + offset, 0x7FFFFFF0u, false},
        {"the vector counting three", vectorAt + 16, 3, false},
        {"the vector counting a huge number", vectorAt + 16, 0x40000000u, false},
        {"the vector naming the entry's own allocation", vectorAt, entry, false},
        // A stored capacity is never trusted: the loaded vector's capacity is its count, so a
        // later push cannot write past the stored array.
        {"the vector's capacity below its count", vectorAt + 8, 1, true},
        {"the vector's capacity past its array", vectorAt + 8, 5, true},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> damaged = clean;
        std::memcpy(damaged.data() + c.at, &c.value, 4);
        SCOPED_TRACE(c.what);
        PackageTest::LoadedPackage loaded;
        ASSERT_EQ(EntryTest::LoadAndWalk(loaded, damaged.data(), damaged.size(), &EntryTest::Exercise), c.loads);
        if (!c.loads)
            continue;
        const auto* tower = static_cast<const LandmarkPackageEntry*>(loaded.Get()->FindEntry(BLP::HashName("Tower")));
        ASSERT_NE(tower, nullptr);
        // Both capacity cases, stored as 1 and as 5, must end with the same two values.
        EXPECT_EQ(tower->m_DecalDescs.Size(), 2u);
        EXPECT_EQ(tower->m_DecalDescs.Capacity(), 2u);
    }
}
} // namespace DecalDescTests

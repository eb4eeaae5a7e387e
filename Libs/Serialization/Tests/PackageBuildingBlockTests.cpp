// The building blocks under the writer and the loader: the stripe arena, the scratch pool, vector
// growth, the composed type names and the type-info stripe builder.
#include <gtest/gtest.h>

#include "PackageTestSupport.h"
#include "Serialization/Package/PackageArena.h"
#include "Serialization/Package/PackagePlan.h"
#include "Serialization/Package/PackageReader.h"
#include "Serialization/Package/ResourceScratchPool.h"
#include "Serialization/Package/TypeCollector.h"
#include "Serialization/Package/TypeInfoStripe.h"

using namespace Serialization;

namespace FlatPlan
{
// Objects nested by value, two levels deep, whose only work is a pointer: read as one run.
struct Inner
{
    int32_t pad = 0;
    ptr64<PkgTest::Leaf> leaf;
};
struct Middle
{
    int64_t pad = 0;
    Inner inner;
    ptr64<PkgTest::Leaf> other;
};
struct Outer
{
    int32_t pad = 0;
    Middle middle;
    Types::Vector<Middle, PackageVectorPolicy> list;
};
// A nested object with a virtual table of its own keeps the nested walk.
struct WithShape
{
    int32_t pad = 0;
    Middle middle;
    PkgTest::Square square;
};
} // namespace FlatPlan

AUREVANT_REFLECT(FlatPlan::Inner, void, AUREVANT_FIELD(pad) AUREVANT_FIELD(leaf))
AUREVANT_REFLECT(FlatPlan::Middle, void, AUREVANT_FIELD(pad) AUREVANT_FIELD(inner) AUREVANT_FIELD(other))
AUREVANT_REFLECT(FlatPlan::Outer, void, AUREVANT_FIELD(pad) AUREVANT_FIELD(middle) AUREVANT_FIELD(list))
AUREVANT_REFLECT(FlatPlan::WithShape, void, AUREVANT_FIELD(pad) AUREVANT_FIELD(middle) AUREVANT_FIELD(square))

TEST(PackageArena, ChunksAndDedicatedBlocks)
{
    PackageArena arena;
    // The largest chunked request still leaves room for the next small one in its chunk.
    auto* a = static_cast<uint8_t*>(arena.Allocate(PackageArena::kLargestChunked));
    auto* b = static_cast<uint8_t*>(arena.Allocate(1));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(b, a + PackageArena::kLargestChunked);
    // One byte more gets a block of its own; the next small request starts a new chunk.
    auto* big = static_cast<uint8_t*>(arena.Allocate(PackageArena::kLargestChunked + 1));
    auto* c = static_cast<uint8_t*>(arena.Allocate(8));
    ASSERT_NE(big, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, b + 1);
    EXPECT_NE(c, big + PackageArena::kLargestChunked + 1);
    // A chunk with exactly n bytes left serves n.
    auto* d = static_cast<uint8_t*>(arena.Allocate(PackageArena::kChunkSpace - 8 - 100));
    auto* e = static_cast<uint8_t*>(arena.Allocate(100));
    EXPECT_EQ(d, c + 8);
    EXPECT_EQ(e, d + PackageArena::kChunkSpace - 8 - 100);
    EXPECT_EQ(arena.GetTotal(), 2 * PackageArena::kLargestChunked + 2 + PackageArena::kChunkSpace);

    // The stripe reads back in request order across chunks and blocks.
    std::memset(a, 1, PackageArena::kLargestChunked);
    *b = 2;
    std::memset(big, 3, PackageArena::kLargestChunked + 1);
    std::memset(c, 4, PackageArena::kChunkSpace);
    std::vector<uint8_t> all(arena.GetTotal());
    arena.CopyTo(all.data());
    EXPECT_EQ(all[PackageArena::kLargestChunked - 1], 1);
    EXPECT_EQ(all[PackageArena::kLargestChunked], 2);
    EXPECT_EQ(all[PackageArena::kLargestChunked + 1], 3);
    EXPECT_EQ(all[2 * PackageArena::kLargestChunked + 1], 3);
    EXPECT_EQ(all[2 * PackageArena::kLargestChunked + 2], 4);
    EXPECT_EQ(all.back(), 4);
}

// The writer aligns a record's offset in the stripe and then reads its fields in place: a byte
// lies at an address with the same remainder modulo 16 as its offset, in every chunk and block
// whatever the stripe's size was when it began.
TEST(PackageArena, AddressesKeepTheAlignmentOfTheirOffsets)
{
    PackageArena arena;
    const uint32_t sizes[] = {3, PackageArena::kLargestChunked, 5, PackageArena::kLargestChunked + 1,
                              7, PackageArena::kChunkSpace - 9, 11};
    for (uint32_t size : sizes)
    {
        const uint32_t offset = arena.GetTotal();
        const auto address = reinterpret_cast<uintptr_t>(arena.Allocate(size));
        ASSERT_NE(address, 0u);
        EXPECT_EQ(address % 16, offset % 16) << "a request of " << size << " at offset " << offset;
    }
}

TEST(PackageScratchPool, BlocksAreFixedAndRefuseLargerRequests)
{
    ResourceScratchPool pool;
    EXPECT_EQ(pool.Allocate(1, 16), nullptr); // no blocks yet
    ASSERT_TRUE(pool.AddBlocks(2, 64));
    EXPECT_EQ(pool.GetBlockCount(), 2u);
    EXPECT_EQ(pool.Allocate(65, 16), nullptr);
    void* first = pool.Allocate(64, 16);
    void* second = pool.Allocate(1, 16);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 16, 0u);
    pool.Free(first);
    EXPECT_EQ(pool.Allocate(64, 16), first); // the freed block comes back
    pool.Free(first);
    pool.Free(second);
}

TEST(PackageVector, GrowthRule)
{
    struct Case
    {
        uint32_t ask;
        bool exact;
        uint32_t capacity;
    };
    for (const Case c : {Case{4, false, 6}, Case{7, false, 7}, Case{4, true, 4}, Case{2, false, 3}})
    {
        Types::Vector<uint32_t, PackageVectorPolicy> v;
        ASSERT_TRUE(v.Reserve(3, true));
        ASSERT_TRUE(v.Reserve(c.ask, c.exact));
        EXPECT_EQ(v.Capacity(), c.capacity) << c.ask;
        v.Release();
    }
}

TEST(PackageReflection, ComposedNamesAndValueTypes)
{
    using TypeVersions = Types::Vector<TypeInfoStripe::TypeVersion, PackageVectorPolicy>;
    using PackageLeaves = Types::Vector<PkgTest::Leaf, LinearAlloc::DefaultPackage>;
    EXPECT_STREQ(GetTypeInfo<TypeVersions>()->name.m_sz,
                 "Types::Vector<TypeInfoStripe::TypeVersion, LinearAlloc::DefaultStatic<Serialization::"
                 "StaticPackageAllocator<Platform::StaticTempHeapFallbackAllocator<45, 0>>>>");
    EXPECT_STREQ(GetTypeInfo<PackageLeaves>()->name.m_sz,
                 "Types::Vector<PkgTest::Leaf, Types::LinearAlloc::DefaultPackage>");
    EXPECT_STREQ(GetTypeInfo<ptr64<char>>()->name.m_sz, "ptr64<char>");
    ASSERT_EQ(GetTypeInfo<ptr64<char>>()->fieldCount, 1u);
    EXPECT_STREQ(GetTypeInfo<ptr64<char>>()->fields[0].name.m_sz, "m_Storage");
    EXPECT_STREQ(GetTypeInfo<ptr64<char>>()->fields[0].type->name.m_sz, "Ptr64Support::Storage<char>");
    EXPECT_STREQ(GetTypeInfo<LinearAlloc::LinearBlock<PkgTest::Leaf>>()->name.m_sz,
                 "LinearAlloc::LinearBlock<PkgTest::Leaf>");
    EXPECT_STREQ(GetTypeInfo<PkgTest::Leaf*>()->name.m_sz, "PkgTest::Leaf*");
    EXPECT_EQ(GetTypeInfo<PkgTest::Leaf*>()->traits, uint32_t(Reflection::TRAIT_POINTER));

    struct Case
    {
        const Reflection::TypeInfo* type;
        const char* name;
        uint32_t size;
        const char* lastField;
        uint32_t lastOffset;
    };
    const Case cases[] = {
        {GetTypeInfo<ZhqVector2>(), "ZhqVector2", 8, "y", 4},
        {GetTypeInfo<ZhqVector3>(), "ZhqVector3", 12, "z", 8},
        {GetTypeInfo<ZhqVector4>(), "ZhqVector4", 16, "w", 12},
        {GetTypeInfo<TZhqInt2>(), "ZhqInt2", 8, "j", 4},
        {GetTypeInfo<TZhqUInt2>(), "ZhqUInt2", 8, "j", 4},
        {GetTypeInfo<ZhqRect>(), "ZhqRect", 16, "m_v2Max", 8},
        {GetTypeInfo<ZhqBoundBox>(), "ZhqBoundBox", 24, "m_v3Max", 12},
        {GetTypeInfo<ZhqMatrixRow>(), "ZhqMatrixRow", 64, "mRow3", 48},
        {GetTypeInfo<Types::SHQuadratic_RGB>(), "Types::SHQuadratic_RGB", 112, "DC", 96},
        {GetTypeInfo<String::Global>(), "String::Global", 8, "m_sz", 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(c.type->name.m_sz, c.name);
        EXPECT_EQ(c.type->size, c.size) << c.name;
        ASSERT_GT(c.type->fieldCount, 0u) << c.name;
        const Reflection::FieldInfo& last = c.type->fields[c.type->fieldCount - 1];
        EXPECT_STREQ(last.name.m_sz, c.lastField) << c.name;
        EXPECT_EQ(last.offset, c.lastOffset) << c.name;
    }
    EXPECT_STREQ(GetTypeInfo<Types::SHQuadratic_RGB>()->fields[0].type->name.m_sz, "float[4]");
}

TEST(PackageTypeCollector, StripeIsClosedAndOrdered)
{
    TypeCollector collector;
    collector.AddType(GetTypeInfo<PkgTest::Square>());
    collector.AddType(GetTypeInfo<PkgTest::Square>()); // twice: listed once
    collector.AddType(GetTypeInfo<PkgTest::Color>());
    TypeInfoStripe stripe{};
    collector.BuildStripe(stripe, false);

    uint32_t squares = 0;
    for (const TypeInfoStripe::TypeVersion& t : stripe.m_Types)
        squares += t.m_sTypeName == String::Global("PkgTest::Square");
    EXPECT_EQ(squares, 1u);
    // A derived type lists its own fields first, then its base's; the base has a record too.
    const TypeInfoStripe::TypeVersion* square = stripe.FindType(String::Global("PkgTest::Square"));
    ASSERT_NE(square, nullptr);
    ASSERT_EQ(square->m_Fields.Size(), 2u);
    EXPECT_EQ(square->m_Fields[0].m_sFieldName, String::Global("m_fEdge"));
    EXPECT_EQ(square->m_Fields[1].m_sFieldName, String::Global("m_iSides"));
    EXPECT_EQ(square->m_uiTypeTraitFlags & Reflection::TRAIT_POLYMORPHIC, uint32_t(Reflection::TRAIT_POLYMORPHIC));
    EXPECT_NE(stripe.FindType(String::Global("PkgTest::Shape")), nullptr);
    // The enum's integer type is reached through `underlying`; its constants are listed.
    EXPECT_NE(stripe.FindType(String::Global("int32")), nullptr);
    const TypeInfoStripe::EnumVersion* color = stripe.FindEnum(String::Global("PkgTest::Color"));
    ASSERT_NE(color, nullptr);
    ASSERT_EQ(color->m_Constants.Size(), 3u);
    EXPECT_EQ(color->m_Constants[2].sName, String::Global("PkgTest::Blue"));
    EXPECT_EQ(color->m_Constants[2].iValue, 2);
    // Without the stripe's own types, none of them is listed.
    EXPECT_EQ(stripe.FindType(String::Global("TypeInfoStripe")), nullptr);
    stripe.Release();
}

TEST(PackagePlans, OnlyTypesWithWorkHavePlans)
{
    // Plain data: no plan. A polymorphic record: a plan that restores the table. Pointers: a plan.
    EXPECT_EQ(FindTypeHandler(GetTypeInfo<PkgTest::Leaf>()), nullptr);
    const ReaderPlan* square = FindTypeHandler(GetTypeInfo<PkgTest::Square>());
    ASSERT_NE(square, nullptr);
    EXPECT_NE(square->operations, nullptr);
    EXPECT_NE(FindTypeHandler(GetTypeInfo<PkgTest::Node>()), nullptr);
}

TEST(PackagePlans, NestedObjectsReadAtTheirOffsetsWithOrWithoutAFlatRun)
{
    const ReaderPlan* outerPlan = FindTypeHandler(GetTypeInfo<FlatPlan::Outer>());
    const ReaderPlan* shapePlan = FindTypeHandler(GetTypeInfo<FlatPlan::WithShape>());
    ASSERT_NE(outerPlan, nullptr);
    ASSERT_NE(shapePlan, nullptr);
    EXPECT_NE(outerPlan->flatSteps, nullptr);
    EXPECT_EQ(shapePlan->flatSteps, nullptr) << "the square's table is set by its own plan";

    PkgTest::Leaf leaves[4] = {{1, 1.5f}, {2, 2.5f}, {3, 3.5f}, {4, 4.5f}};
    const auto fill = [&](FlatPlan::Middle& middle, int first) {
        middle.inner.leaf = &leaves[first];
        middle.other = &leaves[first + 1];
    };
    {
        FlatPlan::Outer outer;
        fill(outer.middle, 0);
        fill(*outer.list.PushBack(), 2);
        fill(*outer.list.PushBack(), 1);
        PkgTest::Load load;
        ASSERT_TRUE(
            load.From(PkgTest::Assemble(&outer, GetTypeInfo<FlatPlan::Outer>()), GetTypeInfo<FlatPlan::Outer>()))
            << GetLastLoadError();
        const FlatPlan::Outer& got = *load.Root<FlatPlan::Outer>();
        ASSERT_NE(got.middle.inner.leaf.Get(), nullptr);
        ASSERT_NE(got.middle.other.Get(), nullptr);
        EXPECT_EQ(got.middle.inner.leaf->a, 1);
        EXPECT_EQ(got.middle.other->a, 2);
        ASSERT_EQ(got.list.Size(), 2u);
        EXPECT_EQ(got.list[0].inner.leaf->a, 3);
        EXPECT_EQ(got.list[0].other->a, 4);
        EXPECT_EQ(got.list[1].inner.leaf->a, 2);
        EXPECT_EQ(got.list[1].other->a, 3);
        outer.list.Release();
    }
    {
        FlatPlan::WithShape shape;
        fill(shape.middle, 1);
        shape.square.m_iSides = 4;
        PkgTest::Load load;
        ASSERT_TRUE(load.From(PkgTest::Assemble(&shape, GetTypeInfo<FlatPlan::WithShape>()),
                              GetTypeInfo<FlatPlan::WithShape>()))
            << GetLastLoadError();
        const FlatPlan::WithShape& got = *load.Root<FlatPlan::WithShape>();
        EXPECT_EQ(got.middle.inner.leaf->a, 2);
        EXPECT_EQ(got.middle.other->a, 3);
        EXPECT_EQ(got.square.Sides(), 4) << "the nested square's table is restored";
    }
}

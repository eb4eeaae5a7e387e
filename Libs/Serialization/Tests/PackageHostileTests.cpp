// Hostile packages: truncated, corrupted and lying ones must fail cleanly with a reason,
// never crash, never leak (the test build runs ASan, UBSan and LSan).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "PackageTestSupport.h"
#include "Serialization/Package/PackageFormat.h"

namespace PkgTest
{
// A resource whose blob is 1 MiB.
struct BigBlob
{
    // Two things need a value other than 0 here: the writer gets a real resource to store, and the
    // loader overwrites it with what the handler returns, so a test can tell the two apart.
    uint32_t id = 0;
};
struct BigRoot
{
    BigBlob blob;
};
} // namespace PkgTest

AUREVANT_REFLECT(PkgTest::BigBlob, void, AUREVANT_FIELD(id))
AUREVANT_REFLECT(PkgTest::BigRoot, void, AUREVANT_FIELD(blob))

using namespace Serialization;

namespace
{
struct Fixtures
{
    // Each fixture is a complete, valid package. Tests copy it before changing bytes, because the
    // same instance serves the whole test program.
    std::vector<uint8_t> graph; // resources, strings, a stripe
    std::vector<uint8_t> chain; // pointers only
};

const Fixtures& GetFixtures()
{
    // Built once, on first use, and shared afterwards. The handle type is registered before
    // assembling because the graph refers to resources of that type.
    static const Fixtures s_fixtures = [] {
        Fixtures f;
        PkgTest::RegisterHandle();
        PkgTest::Graph graph;
        PkgTest::Square square;
        PkgTest::BuildGraph(graph, square);
        f.graph = PkgTest::Assemble(&graph, GetTypeInfo<PkgTest::Graph>());
        // The package bytes are complete at this point and don't refer to the graph, so its vector
        // can be released here.
        graph.leaves.Release();
        // A chain of three: the root is nodes[0], and the other two enter the package only because
        // the pointers lead to them.
        PkgTest::Node nodes[3];
        nodes[0].next = &nodes[1];
        nodes[1].next = &nodes[2];
        nodes[2].value = 3;
        f.chain = PkgTest::Assemble(&nodes[0], GetTypeInfo<PkgTest::Node>());
        if (const char* path = getenv("PKG_DUMP"))
        {
            FILE* file = fopen(path, "wb");
            fwrite(f.graph.data(), 1, f.graph.size(), file);
            fclose(file);
        }
        return f;
    }();
    return s_fixtures;
}

PackageHeader HeaderOf(const std::vector<uint8_t>& bytes, size_t base = 0)
{
    PackageHeader header;
    // The header follows the 16-byte preamble, and `base` shifts both for a package that starts
    // further into the buffer. Copying avoids a misaligned read. Nothing checks the length, so
    // callers must pass at least base + 16 + sizeof(PackageHeader) bytes.
    std::memcpy(&header, bytes.data() + base + 16, sizeof(header));
    return header;
}

// Loads; a failure must come with a reason. Returns whether it loaded.
bool TryLoad(const std::vector<uint8_t>& bytes, const Reflection::TypeInfo* expected = nullptr)
{
    // The load object dies when this function returns, but callers still read GetLastLoadError()
    // afterwards. The reason therefore has to be kept outside the load object.
    PkgTest::Load load;
    const bool loaded = load.From(bytes, expected);
    if (!loaded)
    {
        EXPECT_STRNE(GetLastLoadError(), "");
    }
    return loaded;
}

template <class T> void Put(std::vector<uint8_t>& bytes, size_t offset, T value)
{
    // The width written is sizeof(T), so callers name T explicitly: a plain literal would be
    // written as an int even where the field has 8 bytes. The offset must leave room for T.
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
}
} // namespace

TEST(PackageHostile, EveryPrefixFails)
{
    for (const std::vector<uint8_t>* fixture : {&GetFixtures().graph, &GetFixtures().chain})
    {
        // The full fixture must load first, otherwise the failures below would prove nothing about
        // the cut.
        ASSERT_TRUE(TryLoad(*fixture)) << GetLastLoadError();
        for (size_t length = 0; length < fixture->size(); ++length)
        {
            // The prefix gets its own buffer, so a read past the cut leaves the allocation and the
            // sanitizer sees it. Lengths run from 0, an empty package, to one byte short of the
            // full size.
            std::vector<uint8_t> prefix(fixture->begin(), fixture->begin() + long(length));
            EXPECT_FALSE(TryLoad(prefix)) << length;
        }
    }
}

namespace
{
// The byte ranges corrupted one byte at a time: the outer preamble and header, allocation
// table and resource stripe, then the whole nested type-info package in equal slices (so each
// test stays a few seconds under the sanitizers).
constexpr int kNestedSlices = 10;
// With 10 slices this is 13. Indices 0 to 2 are the outer regions and 3 to 12 the slices of the
// nested package.
constexpr int kRegions = 3 + kNestedSlices;

struct Region
{
    // Half-open: `end` is one past the last byte to corrupt.
    size_t begin, end;
};

// Offsets come from the header of the untouched fixture, so the regions follow the layout if the
// writer's output changes size.
Region CorruptionRegion(int index)
{
    const std::vector<uint8_t>& valid = GetFixtures().graph;
    const PackageHeader header = HeaderOf(valid);
    const auto& temp = header.stripes[PackageHeader::kTempDataStripe];
    const auto& res = header.stripes[PackageHeader::kResourceLinkerDataStripe];
    const auto& info = header.stripes[PackageHeader::kTypeInfoStripe];
    switch (index)
    {
    case 0:
        // 16 bytes of preamble and 72 of header.
        return {0, 88};
    case 1:
        // The table runs from uiLinkerDataOffset to the end of the temp data stripe. The objects
        // in front of it aren't part of this region. The sum is widened first so that it can't
        // wrap at 32 bits.
        return {temp.uiStart + header.uiLinkerDataOffset, size_t(temp.uiStart) + temp.uiSize};
    case 2:
        return {res.uiStart, size_t(res.uiStart) + res.uiSize};
    default:
    {
        // Rounded up so that ten slices cover the whole stripe: 95 bytes give slices of 10, and
        // the last one is cut by the min below to the 5 bytes from 90 to 95.
        const size_t slice = (info.uiSize + kNestedSlices - 1) / kNestedSlices;
        const size_t begin = info.uiStart + slice * size_t(index - 3);
        return {begin, std::min(begin + slice, size_t(info.uiStart) + info.uiSize)};
    }
    }
}

class PackageCorruption : public ::testing::TestWithParam<int>
{
};
} // namespace

// Each byte set to 0x00, 0xFF and 0x7F, and each of its bits flipped.
TEST_P(PackageCorruption, EveryByteAndBit)
{
    const std::vector<uint8_t>& valid = GetFixtures().graph;
    const Region region = CorruptionRegion(GetParam());
    // An empty or reversed region would run no cases and an oversized one would index past the
    // fixture, so both stop the test here.
    ASSERT_LT(region.begin, region.end);
    ASSERT_LE(region.end, valid.size());
    std::vector<uint8_t> bytes = valid;
    uint32_t cases = 0;
    for (size_t i = region.begin; i < region.end; ++i)
    {
        // The extremes and the lowest and highest bit flipped: enough to push every count,
        // offset and flag word out of range or just past it; the seeded random test covers
        // the bits in between. The nested type-info package repeats one record shape many
        // times, so there the extremes alone are tried.
        const uint8_t values[4] = {0x00, 0xFF, uint8_t(valid[i] ^ 0x01u), uint8_t(valid[i] ^ 0x80u)};
        // Regions 0 to 2 use all four values, the nested slices only the first two.
        const int valueCount = GetParam() < 3 ? 4 : 2;
        for (int v = 0; v < valueCount; ++v)
        {
            const uint8_t value = values[v];
            // Writing the byte that is already there would only reload the valid package. A byte
            // of 0x00 thus gives three cases: 0xFF, 0x01 and 0x80.
            if (value == valid[i])
                continue;
            bytes[i] = value;
            // The result is ignored on purpose of the check: a changed byte can still leave a
            // loadable package. What counts is that a failure has a reason, which TryLoad checks,
            // and that the sanitizers stay quiet.
            TryLoad(bytes);
            ++cases;
        }
        // Put back before moving on, so that just one byte differs from the valid package in each
        // case.
        bytes[i] = valid[i];
    }
    EXPECT_GT(cases, 0u);
}

INSTANTIATE_TEST_SUITE_P(PackageHostile, PackageCorruption, ::testing::Range(0, kRegions));

TEST(PackageHostile, SeededRandomMutations)
{
    // A fixed seed makes a failing round repeatable, since the standard defines the sequence
    // mt19937 produces.
    std::mt19937 random(12345);
    for (const std::vector<uint8_t>* fixture : {&GetFixtures().graph, &GetFixtures().chain})
    {
        for (int round = 0; round < 1500; ++round)
        {
            std::vector<uint8_t> bytes = *fixture;
            // One to four writes. Two may hit the same position and a new value may equal the old
            // one, so a round can leave the package valid; no outcome is asserted.
            const int changes = 1 + int(random() % 4);
            for (int c = 0; c < changes; ++c)
                bytes[random() % bytes.size()] = uint8_t(random());
            TryLoad(bytes);
        }
    }
}

TEST(PackageHostile, LargestResourceLie)
{
    ResourceRegistration registration;
    // The blob ignores the resource's id: it is 1048576 bytes of 0xAB whatever the root holds.
    registration.serialize = [](Platform::MemoryBuffer& buffer, uint64_t, PackageContext*) {
        const std::vector<uint8_t> blob(size_t(1) << 20, 0xAB);
        buffer.Reserve(blob.size());
        buffer.Append(blob.data(), blob.size());
    };
    // The slot receives the blob's length instead of its content, so the id read after a load
    // tells how many bytes reached the handler.
    registration.deserialize = [](uint64_t* slot, Platform::MemoryBuffer& buffer, PackageContext*, int32_t,
                                  String::Global) {
        *slot = buffer.Size();
        return slot;
    };
    RegisterResourceType(GetTypeInfo<PkgTest::BigBlob>(), registration);
    PkgTest::BigRoot root{{1}};
    std::vector<uint8_t> bytes = PkgTest::Assemble(&root, GetTypeInfo<PkgTest::BigRoot>());
    // Confirms that the blob is stored in full, which the lies below depend on.
    ASSERT_GT(bytes.size(), size_t(1) << 20);
    {
        PkgTest::Load load;
        ASSERT_TRUE(load.From(bytes, nullptr)) << GetLastLoadError();
        // The id was written as 1, so 1048576 can only come from the deserialize handler having
        // seen the whole blob.
        EXPECT_EQ(load.Root<PkgTest::BigRoot>()->blob.id, 1u << 20);
    }
    // A header claiming 16 bytes for the largest blob: from memory and through scratch blocks.
    Put<uint32_t>(bytes, 16 + 48, 16);
    // The largest resource size lies 48 bytes into the header. The blob's own descriptor still
    // says 1 MiB, and that contradiction is what must be caught.
    EXPECT_FALSE(TryLoad(bytes));
    EXPECT_NE(std::string(GetLastLoadError()).find("exceeds the largest resource size 16"), std::string::npos)
        << GetLastLoadError();
    {
        PkgTest::Load load;
        PkgTest::CopyingStream stream(bytes);
        // Called directly to pass a stream of the test's choice. The null expected type leaves the
        // root type to the package's own name.
        LoadPackage(load.result, load.root, nullptr, nullptr, &stream, &load.block, &load.context);
        EXPECT_EQ(load.result.object, nullptr);
        EXPECT_NE(std::string(GetLastLoadError()).find("largest resource size 16"), std::string::npos)
            << GetLastLoadError();
    }
    // A largest size beyond the source cannot make the loader allocate it.
    Put<uint32_t>(bytes, 16 + 48, 0x7FFFFFFF);
    // The claim is now 2147483647 bytes, far more than the roughly 1 MiB the source holds, so the
    // check has to compare it with what is left to read.
    EXPECT_FALSE(TryLoad(bytes));
    EXPECT_NE(std::string(GetLastLoadError()).find("bytes left"), std::string::npos) << GetLastLoadError();
}

TEST(PackageHostile, VectorCountBeyondItsAllocation)
{
    PkgTest::PlainRoot root;
    for (uint32_t i = 0; i < 3; ++i)
        root.items.PushBack(PkgTest::Plain16{i, i, i, i});
    std::vector<uint8_t> bytes = PkgTest::Assemble(&root, GetTypeInfo<PkgTest::PlainRoot>());
    root.items.Release();
    ASSERT_TRUE(TryLoad(bytes));
    const PackageHeader header = HeaderOf(bytes);
    // The root object opens the temp data stripe and its vector's count lies 16 bytes into it. The
    // count becomes 1000000 while the allocation behind it still holds 3 elements.
    Put<uint32_t>(bytes, header.stripes[PackageHeader::kTempDataStripe].uiStart + 16, 1000000);
    EXPECT_FALSE(TryLoad(bytes));
    EXPECT_NE(std::string(GetLastLoadError()).find("vector of 1000000"), std::string::npos) << GetLastLoadError();
}

namespace
{
// The number of the graph's "hello" text allocation.
uint32_t HelloNumber(const std::vector<uint8_t>& bytes)
{
    const PackageHeader header = HeaderOf(bytes);
    const auto& temp = header.stripes[PackageHeader::kTempDataStripe];
    // The table fills the rest of the stripe with 40-byte records, so its length gives their
    // count: 400 bytes are 10 records.
    const uint32_t count = (temp.uiSize - header.uiLinkerDataOffset) / 40;
    for (uint32_t n = 1; n <= count; ++n)
    {
        PackageAllocation record;
        std::memcpy(static_cast<void*>(&record), bytes.data() + temp.uiStart + header.uiLinkerDataOffset + (n - 1) * 40,
                    40);
        // Six elements are the five letters and the terminator. Requiring no parent and stripe 1
        // separates the text from other allocations of that length.
        if (record.wParentAlloc == 0 && record.byStripe == 1 && record.dwElementCount == 6)
            return n;
    }
    return 0;
}
} // namespace

TEST(PackageHostile, PointerAimedAtAnotherType)
{
    std::vector<uint8_t> bytes = GetFixtures().graph;
    const uint32_t hello = HelloNumber(bytes);
    ASSERT_NE(hello, 0u);
    // The root's `first` (a Leaf pointer) aimed at the 6-byte text.
    Put<uint64_t>(bytes,
                  HeaderOf(bytes).stripes[PackageHeader::kTempDataStripe].uiStart + offsetof(PkgTest::Graph, first),
                  hello);
    EXPECT_FALSE(TryLoad(bytes));
    EXPECT_NE(std::string(GetLastLoadError()).find("is a char"), std::string::npos) << GetLastLoadError();
}

TEST(PackageHostile, FailedLoadFreesItsCopiesAndRestoresTheDestination)
{
    // `square`, resolved after `first` was copied to the heap, aimed at the text.
    std::vector<uint8_t> bytes = GetFixtures().graph;
    // Looked up before patching, since the search reads the table of the intact package.
    const uint32_t hello = HelloNumber(bytes);
    ASSERT_NE(hello, 0u);
    Put<uint64_t>(bytes,
                  HeaderOf(bytes).stripes[PackageHeader::kTempDataStripe].uiStart + offsetof(PkgTest::Graph, square),
                  hello);
    PkgTest::Load load;
    // A known pattern in the destination makes any byte the failed load leaves behind visible in
    // the loop below.
    std::memset(load.root, 0x5A, sizeof(load.root));
    EXPECT_FALSE(load.From(bytes, GetTypeInfo<PkgTest::Graph>()));
    EXPECT_NE(std::string(GetLastLoadError()).find("is a char"), std::string::npos) << GetLastLoadError();
    // Checked while `load` is still alive, so the copies must have been freed by the failing load
    // and not by the helper's destructor.
    EXPECT_EQ(load.copies.Live(), 0u);
    for (size_t i = 0; i < sizeof(PkgTest::Graph); ++i)
        ASSERT_EQ(load.root[i], 0x5A) << i;
}

TEST(PackageHostile, SelfReferencingTypeInfoStripe)
{
    std::vector<uint8_t> bytes = GetFixtures().chain;
    const PackageHeader header = HeaderOf(bytes);
    const auto& info = header.stripes[PackageHeader::kTypeInfoStripe];
    // The nested package's own type-info stripe: the nested package itself.
    Put<uint32_t>(bytes, info.uiStart + 16 + 24, 0);
    // Start 0 is relative to the nested package, and the size is its full length, so reading its
    // type info leads to the same bytes again. Only a limit on nesting ends this.
    Put<uint32_t>(bytes, info.uiStart + 16 + 28, info.uiSize);
    EXPECT_FALSE(TryLoad(bytes));
    EXPECT_NE(std::string(GetLastLoadError()).find("nest too deep"), std::string::npos) << GetLastLoadError();
}

TEST(PackageHostile, LongPointerChainIsCapped)
{
    // 10000 nodes against a limit of 512. Writing `i + 1 < size()` leaves the last node's pointer
    // alone, which ends the chain.
    std::vector<PkgTest::Node> nodes(10000);
    for (size_t i = 0; i + 1 < nodes.size(); ++i)
        nodes[i].next = &nodes[i + 1];
    const std::vector<uint8_t> bytes = PkgTest::Assemble(&nodes[0], GetTypeInfo<PkgTest::Node>());
    // The writer must accept the chain, so that the refusal below comes from the loader.
    ASSERT_FALSE(bytes.empty());
    EXPECT_FALSE(TryLoad(bytes));
    EXPECT_NE(std::string(GetLastLoadError()).find("deeper than 512"), std::string::npos) << GetLastLoadError();
}

TEST(PackageHostile, OverlappingAllocationsFailInOrderOrNot)
{
    PkgTest::Node nodes[5];
    for (int32_t i = 0; i < 5; ++i)
    {
        nodes[i].value = i;
        if (i < 4)
            nodes[i].next = &nodes[i + 1];
    }
    const std::vector<uint8_t> written = PkgTest::Assemble(&nodes[0], GetTypeInfo<PkgTest::Node>());
    const PackageHeader header = HeaderOf(written);
    const auto& temp = header.stripes[PackageHeader::kTempDataStripe];
    const size_t table = temp.uiStart + header.uiLinkerDataOffset;
    // Where the dwOffset of each node record lies, in the writer's order.
    std::vector<size_t> fields;
    for (uint32_t n = 0; n < (temp.uiSize - header.uiLinkerDataOffset) / 40; ++n)
    {
        PackageAllocation record;
        std::memcpy(static_cast<void*>(&record), written.data() + table + n * 40, 40);
        // The root sits at offset 0 and is skipped, as are nested records and those with more than
        // one element. Of the five nodes, four are reached by pointer, and three of the matches
        // are used.
        if (record.byStripe == PackageAllocation::kTempData && record.wParentAlloc == 0 && record.dwOffset != 0 &&
            record.dwElementCount == 1)
            fields.push_back(table + n * 40 + offsetof(PackageAllocation, dwOffset));
    }
    ASSERT_GE(fields.size(), 3u);
    uint32_t at[3];
    for (int k = 0; k < 3; ++k)
        std::memcpy(&at[k], written.data() + fields[k], 4);
    // Rounded up to 16 so that the node stays aligned and overlap is the reason for failing: an
    // offset of 100 becomes 112. The four node records alone take 160 bytes, so the result still
    // lies inside the table.
    const uint32_t onTable = (header.uiLinkerDataOffset + 15u) & ~15u;

    struct Case
    {
        const char* what;
        // New offsets for the three chosen records, in table order. Swapping the first two keeps
        // the ranges apart and must load. In the fourth case the third record lands on the first,
        // not on its neighbour, so comparing each record only with the previous one would miss it.
        uint32_t offsets[3];
        bool loads;
    };
    const Case cases[] = {
        {"as written", {at[0], at[1], at[2]}, true},
        {"out of order, apart", {at[1], at[0], at[2]}, true},
        {"on the one before it", {at[0], at[0], at[2]}, false},
        {"out of order onto an earlier one", {at[0], at[1], at[0]}, false},
        {"on the allocation table", {at[0], at[1], onTable}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Starts from the written package again, so no offset carries over from the case before.
        std::vector<uint8_t> bytes = written;
        for (int k = 0; k < 3; ++k)
            Put<uint32_t>(bytes, fields[k], c.offsets[k]);
        EXPECT_EQ(TryLoad(bytes), c.loads) << GetLastLoadError();
        if (!c.loads)
        {
            EXPECT_NE(std::string(GetLastLoadError()).find("overlaps"), std::string::npos) << GetLastLoadError();
        }
    }
}

// Writing the test graph: what records, strings and resources the writer produces, and that
// the package loads back to the same graph.
#include <gtest/gtest.h>

#include "PackageTestSupport.h"
#include "Serialization/Package/PackageWriter.h"
#include <unistd.h>

#include "Platform/TextHash.h"
#include "Serialization/Package/TypeCollector.h"

namespace PkgTest
{
// A pointer to a member of a stored object: no allocation number can name it.
struct Inner
{
    // These 4 bytes put the leaf at byte 4, the position the error text is expected to name.
    int32_t x = 0;
    Leaf leaf;
};

struct InnerRef
{
    ptr64<Inner> whole;
    ptr64<Leaf> part;
};

// A derived type larger than its base, and one object through both.
struct Point1
{
    // Point1 takes 4 bytes and Point2 takes 8, so in an array of Point2 the second element's base
    // lies at byte 8.
    int32_t x = 0;
};

struct Point2 : Point1
{
    int32_t y = 0;
};

struct PointRefs
{
    ptr64<Point2> full;
    ptr64<Point1> base;
};

// Children that point back at their parent, the root of the package.
struct Family;
struct Child
{
    ptr64<Family> parent;
    int32_t age = 0;
};

struct Family
{
    ptr64<Child> first;
    ptr64<Child> second;
    int32_t size = 0;
};
} // namespace PkgTest

// The names given here are the strings that records carry, and the tests compare against them.
// Point2 lists only its own field and gets x through its base.
AUREVANT_REFLECT(PkgTest::Inner, void, AUREVANT_FIELD(x) AUREVANT_FIELD(leaf))
AUREVANT_REFLECT(PkgTest::InnerRef, void, AUREVANT_FIELD(whole) AUREVANT_FIELD(part))
AUREVANT_REFLECT(PkgTest::Point1, void, AUREVANT_FIELD(x))
AUREVANT_REFLECT(PkgTest::Point2, PkgTest::Point1, AUREVANT_FIELD(y))
AUREVANT_REFLECT(PkgTest::PointRefs, void, AUREVANT_FIELD(full) AUREVANT_FIELD(base))
AUREVANT_REFLECT(PkgTest::Child, void, AUREVANT_FIELD(parent) AUREVANT_FIELD(age))
AUREVANT_REFLECT(PkgTest::Family, void, AUREVANT_FIELD(first) AUREVANT_FIELD(second) AUREVANT_FIELD(size))

using namespace Serialization;

namespace
{
// The graph points at the square beside it, so a copy of this object would still refer to the
// first one's square.
struct WrittenGraph
{
    PkgTest::Graph graph;
    PkgTest::Square square;
    WrittenGraph()
    {
        PkgTest::RegisterHandle();
        PkgTest::BuildGraph(graph, square);
    }
    ~WrittenGraph() { graph.leaves.Release(); }
};

// Counts the records of one type that stand on their own, leaving out those that name an element
// of another allocation. Record numbers start at 1, so the loop runs up to and including the
// count.
uint32_t CountRecords(PackageWriter& writer, const char* type)
{
    uint32_t n = 0;
    for (uint32_t i = 1; i <= writer.GetRecordCount(); ++i)
        n += std::strcmp(writer.GetRecord(i).sTypeName.m_sz, type) == 0 && writer.GetRecord(i).wParentAlloc == 0;
    return n;
}
} // namespace

TEST(PackageWriter, GraphGivesSharedRecordsElementsStringsAndResources)
{
    WrittenGraph w;
    PackageWriter writer;
    ASSERT_TRUE(writer.WriteRoot(&w.graph, GetTypeInfo<PkgTest::Graph>())) << writer.GetError();

    // Two pointers to one object: one record.
    EXPECT_EQ(CountRecords(writer, "PkgTest::Leaf"), 2u); // the shared leaf and the vector's array
    // The flags prove that the loop met both records; without them the checks inside could be
    // skipped unnoticed.
    bool element = false, fiveChars = false;
    for (uint32_t i = 1; i <= writer.GetRecordCount(); ++i)
    {
        const PackageAllocation& r = writer.GetRecord(i);
        if (r.wParentAlloc != 0 && r.byAllocType == 0)
        {
            // For an element record the offset is an index. The pointer to leaves[2] gives 2, not
            // byte 16.
            EXPECT_EQ(r.dwOffset, 2u);
            element = true;
        }
        // The text "hello" has five characters, and its terminator makes six.
        if (std::strcmp(r.sTypeName.m_sz, "char") == 0 && r.dwElementCount == 6)
        {
            EXPECT_EQ(r.byStripe, PackageAllocation::kTempData);
            EXPECT_EQ(r.dwOffset % 16, 0u);
            fiveChars = true;
        }
    }
    EXPECT_TRUE(element);
    EXPECT_TRUE(fiveChars);

    // Mode 1 twice with equal bytes: one blob; mode 2: a reference with the share id.
    ResourceList& resources = writer.GetResourceList();
    // h1 and h2 hold 7 and 1007, which serialize to the same 4 bytes and share the first entry. h3
    // adds the second entry without a blob, so the total stays at 4 bytes.
    ASSERT_EQ(resources.GetCount(), 2u);
    EXPECT_EQ(resources.GetDesc(1).dwSize, 4u);
    EXPECT_EQ(resources.GetDesc(2).dwSize, 0u);
    EXPECT_EQ(resources.GetDesc(2).dwShareId, 77u);
    EXPECT_EQ(resources.GetBlobBytes(), 4u);
}

TEST(PackageWriter, GraphLoadsBack)
{
    WrittenGraph w;
    const std::vector<uint8_t> bytes = PkgTest::Assemble(&w.graph, GetTypeInfo<PkgTest::Graph>());
    ASSERT_FALSE(bytes.empty());
    PkgTest::Load load;
    ASSERT_TRUE(load.From(bytes, GetTypeInfo<PkgTest::Graph>())) << GetLastLoadError();
    PkgTest::Graph& g = *load.Root<PkgTest::Graph>();
    ASSERT_EQ(g.leaves.Size(), 4u);
    EXPECT_EQ(g.leaves[3].a, 30);
    EXPECT_TRUE(IsPackageMemory(g.leaves.Data())); // committed in place
    ASSERT_NE(g.first.Get(), nullptr);
    EXPECT_EQ(g.first.Get(), g.second.Get());
    EXPECT_EQ(g.first->a, 42);
    // The element pointer must lead into the loaded vector itself, not to a separate copy of the
    // leaf.
    EXPECT_EQ(g.third, &g.leaves[2]);
    EXPECT_EQ(g.five, String::Global("hello"));
    EXPECT_EQ(g.empty, String::Global(""));
    EXPECT_NE(g.empty.m_sz, nullptr);
    EXPECT_STREQ(g.id.GetString(), "package id text");
    EXPECT_EQ(g.box.m_v3Max.z, 6.0f);
    ASSERT_NE(g.square.Get(), nullptr);
    EXPECT_EQ(g.square->Sides(), 4); // the virtual table is restored
    EXPECT_EQ(g.square->m_fEdge, 2.5f);
    // Both were written as 7, and the handler adds 5000.
    EXPECT_EQ(g.h1.id, 5007u);
    EXPECT_EQ(g.h2.id, 5007u);
    EXPECT_EQ(g.color, PkgTest::Color::Blue);
    EXPECT_STREQ(GetLastLoadError(), "");
}

TEST(PackageWriter, ParentNumbersAbove16BitsFailTheWrite)
{
    // 70,000 distinct strings push the array past allocation 65,535 before a pointer into it.
    PackageWriter writer;
    // Sized once, so the addresses of the words stay fixed while the loop points at them.
    std::vector<uint64_t> words(70000);
    for (uint32_t i = 0; i < 70000; ++i)
    {
        // Each word holds its own address, so every call sees a pointer the writer has not met and
        // takes a new allocation number.
        words[i] = reinterpret_cast<uint64_t>(&words[i]);
        writer.AllocateBytes(&words[i], 1, 1, 16);
    }
    static PkgTest::Leaf s_array[3];
    uint64_t arrayWord = reinterpret_cast<uint64_t>(&s_array[0]);
    AllocateResource(writer, GetTypeInfo<PkgTest::Leaf>(), &arrayWord, 3, 1, 16);
    // The call replaces the pointer in the word with its allocation number. Unless that is above
    // 65,535, the next step would not reach the limit under test.
    ASSERT_GT(arrayWord, 0xFFFFu);
    // A pointer to the second element needs a record that names the array as its parent, and that
    // parent number no longer fits.
    uint64_t elementWord = reinterpret_cast<uint64_t>(&s_array[1]);
    AllocateResource(writer, GetTypeInfo<PkgTest::Leaf>(), &elementWord, 1, 1, 16);
    EXPECT_TRUE(writer.HasFailed());
    EXPECT_NE(std::string(writer.GetError()).find("16-bit"), std::string::npos);
}

TEST(PackageWriter, CollidingBlobsStayDistinct)
{
    // "Type222314" and "Type1090000" share the FNV-1a hash 0xEAA1139F.
    ASSERT_EQ(Platform::HashBytesFNV1a("Type222314", 10), 0xEAA1139Fu);
    ASSERT_EQ(Platform::HashBytesFNV1a("Type1090000", 11), 0xEAA1139Fu);
    PkgTest::RegisterTextHandle();
    // Values 1 and 2 select the first and the second text in the handler.
    PkgTest::TextPair pair{{1}, {2}};
    PackageWriter writer;
    ASSERT_TRUE(writer.WriteRoot(&pair, GetTypeInfo<PkgTest::TextPair>()));
    // Merging on the hash alone would give one resource here; the bytes have to be compared too.
    ASSERT_EQ(writer.GetResourceList().GetCount(), 2u);
    EXPECT_EQ(writer.GetResourceList().GetDesc(2).dwShareId, 0u); // the colliding one is private

    const std::vector<uint8_t> bytes = PkgTest::Assemble(&pair, GetTypeInfo<PkgTest::TextPair>());
    PkgTest::Load load;
    ASSERT_TRUE(load.From(bytes, GetTypeInfo<PkgTest::TextPair>())) << GetLastLoadError();
    // The handler stores the blob's size as the id, so swapped or merged blobs would show as a
    // wrong length.
    EXPECT_EQ(load.Root<PkgTest::TextPair>()->a.id, 10u);
    EXPECT_EQ(load.Root<PkgTest::TextPair>()->b.id, 11u);
}

TEST(PackageWriter, IndependentReaderFindsTheRecords)
{
    WrittenGraph w;
    const std::vector<uint8_t> bytes = PkgTest::Assemble(&w.graph, GetTypeInfo<PkgTest::Graph>());
    // An array and not a literal, because mkstemp writes the final name over the X characters.
    char path[] = "/tmp/aurevant-package-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(fd);
    std::string output;
    const int code = PkgTest::RunPackageTool(std::string("summary ") + path, output);
    // Removed before the exit code is asserted, since a failed ASSERT leaves the test at once.
    unlink(path);
    ASSERT_EQ(code, 0) << output;
    // Matches any part of the output, so expected texts that start in the middle of a line leave
    // the fields before them unchecked.
    auto has = [&](const char* line) { return output.find(line) != std::string::npos; };
    EXPECT_TRUE(has("root PkgTest::Graph version 5 records 9\n")) << output;
    // Four leaves of 8 bytes make 32.
    EXPECT_TRUE(has("record 1 stripe 0 kind 0 parent 0 offset 0 size 32 count 4 type PkgTest::Leaf\n")) << output;
    EXPECT_TRUE(has("stripe 1 kind 0 parent 0 offset 128 size 8 count 1 type PkgTest::Leaf\n")) << output;
    // The element record repeats the size and count of the whole array, 32 and 4, and offset 2
    // picks the element.
    EXPECT_TRUE(has("parent 1 offset 2 size 32 count 4 type PkgTest::Leaf\n")) << output;
    EXPECT_TRUE(has("size 6 count 6 type char\n")) << output;
    EXPECT_TRUE(has("count 1 type PkgTest::Square\n")) << output;
    // No line end here, so the rest of that line is left open.
    EXPECT_TRUE(has("resource type PkgTest::Handle size 4")) << output;
    EXPECT_TRUE(has("resource type PkgTest::Handle size 0 share 77\n")) << output;
    EXPECT_TRUE(has("enums 1\n")) << output;
}

TEST(PackageWriter, PointersInsideStoredObjectsFailTheWrite)
{
    static PkgTest::Leaf s_leaves[4];
    static PkgTest::Point2 s_points[2];
    // Builds raw addresses, so that a case can also point where no properly typed pointer could.
    auto at = [](const void* base, size_t offset) { return reinterpret_cast<uint64_t>(base) + offset; };
    struct Case
    {
        const char* what;
        uint64_t pointer;
        const Reflection::TypeInfo* type;
        uint32_t count;
        bool fails;
    };
    // A leaf is 8 bytes, with a at byte 0 and b at byte 4. Byte 16 is therefore the third element,
    // byte 12 is b of the second, and byte 4 is b of the first. A pointer is accepted if it names
    // the whole array, or exactly one element by its own type or its base. Two bases at the start
    // fail because Point1 steps by 4 bytes and Point2 by 8, so the second base would fall on y.
    const Case cases[] = {
        {"whole array again", at(s_leaves, 0), GetTypeInfo<PkgTest::Leaf>(), 4, false},
        {"third element", at(s_leaves, 16), GetTypeInfo<PkgTest::Leaf>(), 1, false},
        {"member in the middle of an element", at(s_leaves, 12), GetTypeInfo<float>(), 1, true},
        {"first member of an element", at(s_leaves, 8), GetTypeInfo<int32_t>(), 1, true},
        {"two elements of four", at(s_leaves, 8), GetTypeInfo<PkgTest::Leaf>(), 2, true},
        {"element-sized but misaligned", at(s_leaves, 4), GetTypeInfo<PkgTest::Leaf>(), 1, true},
        {"base of the second element", at(s_points, 8), GetTypeInfo<PkgTest::Point1>(), 1, false},
        {"two bases at the start", at(s_points, 0), GetTypeInfo<PkgTest::Point1>(), 2, true},
        {"unrelated type at an element", at(s_points, 8), GetTypeInfo<PkgTest::Leaf>(), 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new writer for each case keeps one failure from showing up in the next.
        PackageWriter writer;
        // The writer overwrites these words, so each case starts again from the real addresses.
        uint64_t leaves = reinterpret_cast<uint64_t>(s_leaves), points = reinterpret_cast<uint64_t>(s_points);
        // Both arrays are stored first, so the pointer of the case is judged against allocations
        // the writer already knows.
        AllocateResource(writer, GetTypeInfo<PkgTest::Leaf>(), &leaves, 4, 1, 16);
        AllocateResource(writer, GetTypeInfo<PkgTest::Point2>(), &points, 2, 1, 16);
        uint64_t word = c.pointer;
        AllocateResource(writer, c.type, &word, c.count, 1, 16);
        EXPECT_EQ(writer.HasFailed(), c.fails) << writer.GetError();
        if (c.fails)
        {
            // A refused pointer leaves 0 in the word, not a raw address.
            EXPECT_EQ(word, 0u);
            EXPECT_NE(std::string(writer.GetError()).find("cannot be stored"), std::string::npos) << writer.GetError();
        }
        else
        {
            EXPECT_NE(word, 0u);
        }
    }
}

TEST(PackageWriter, MemberPointerFailsTheWholeWrite)
{
    PkgTest::Inner inner;
    PkgTest::InnerRef ref;
    ref.whole = &inner;
    // Points into the object that the other field stores whole. The leaf starts after the 4 bytes
    // of x, hence "byte 4" in the message below.
    ref.part = &inner.leaf;
    PackageWriter writer;
    EXPECT_FALSE(writer.WriteRoot(&ref, GetTypeInfo<PkgTest::InnerRef>()));
    EXPECT_NE(
        std::string(writer.GetError()).find("1 PkgTest::Leaf falls inside allocation 1 (1 PkgTest::Inner) at byte 4"),
        std::string::npos)
        << writer.GetError();
    // Assemble prints its failure to stderr; capturing it keeps an expected error out of the test
    // log.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(PkgTest::Assemble(&ref, GetTypeInfo<PkgTest::InnerRef>()).empty());
    testing::internal::GetCapturedStderr();
}

TEST(PackageWriter, BasePointerToAStoredObjectLoadsAsThatObject)
{
    PkgTest::Point2 point;
    point.x = 3;
    point.y = 4;
    PkgTest::PointRefs refs;
    refs.full = &point;
    refs.base = &point;
    PackageWriter writer;
    ASSERT_TRUE(writer.WriteRoot(&refs, GetTypeInfo<PkgTest::PointRefs>())) << writer.GetError();
    // Both pointers hold one address, and the base pointer resolves to the record of the full
    // object instead of adding its own.
    EXPECT_EQ(writer.GetRecordCount(), 1u);

    const std::vector<uint8_t> bytes = PkgTest::Assemble(&refs, GetTypeInfo<PkgTest::PointRefs>());
    PkgTest::Load load;
    ASSERT_TRUE(load.From(bytes, GetTypeInfo<PkgTest::PointRefs>())) << GetLastLoadError();
    PkgTest::PointRefs& loaded = *load.Root<PkgTest::PointRefs>();
    ASSERT_NE(loaded.full.Get(), nullptr);
    // Converted to the base type first, so that both sides are compared as the same kind of
    // pointer.
    EXPECT_EQ(static_cast<PkgTest::Point1*>(loaded.full.Get()), loaded.base.Get());
    EXPECT_EQ(loaded.full->y, 4);
    EXPECT_EQ(loaded.base->x, 3);
}

namespace
{
// Links each node to the next and numbers them from 0; the last link stays null. The vector has
// its full length from the start, so the links stay valid, and returning it hands over the same
// storage. A copy of the vector would still link to the nodes of the first one.
std::vector<PkgTest::Node> MakeChain(size_t length)
{
    std::vector<PkgTest::Node> nodes(length);
    for (size_t i = 0; i < length; ++i)
    {
        nodes[i].value = int32_t(i);
        if (i + 1 < length)
            nodes[i].next = &nodes[i + 1];
    }
    return nodes;
}
} // namespace

TEST(PackageWriter, LongChainNeedsNoDeepStack)
{
    // Far more links than a recursive walk could take on an ordinary thread stack.
    const uint32_t length = 100000;
    const std::vector<PkgTest::Node> nodes = MakeChain(length);
    PackageWriter writer;
    ASSERT_TRUE(writer.WriteRoot(&nodes[0], GetTypeInfo<PkgTest::Node>())) << writer.GetError();
    // The root is written without a record of its own because nothing in the chain points at it,
    // so 100,000 nodes give 99,999 records.
    ASSERT_EQ(writer.GetRecordCount(), length - 1);

    // Follow the stored links from the root: every node, in order, once.
    PackageArena& temp = writer.GetStripe(PackageAllocation::kTempData);
    // The arena's bytes are copied into one flat buffer, so that record offsets can be used as
    // plain indexes.
    std::vector<uint8_t> stripe(temp.GetTotal());
    temp.CopyTo(stripe.data());
    std::vector<bool> seen(length, false);
    // The root's bytes lie at the start of this stripe.
    uint64_t offset = 0;
    for (uint32_t i = 0; i < length; ++i)
    {
        ASSERT_LE(offset + sizeof(PkgTest::Node), stripe.size());
        PkgTest::Node stored;
        // The cast to void* states that raw bytes are meant, as Node has default initializers and
        // is not a trivial type.
        std::memcpy(static_cast<void*>(&stored), stripe.data() + offset, sizeof(stored));
        ASSERT_EQ(stored.value, int32_t(i));
        uint64_t next = 0;
        // The link is the first field of a node, so its first 8 bytes hold the stored word: an
        // allocation number, or 0 for null.
        std::memcpy(&next, stripe.data() + offset, sizeof(next));
        if (i + 1 == length)
        {
            EXPECT_EQ(next, 0u);
            break;
        }
        ASSERT_GE(next, 1u);
        ASSERT_LE(next, writer.GetRecordCount());
        // Numbers start at 1 and the flags at 0. Meeting a record twice would mean the links run
        // in a circle or two nodes share a record.
        ASSERT_FALSE(seen[next - 1]);
        seen[next - 1] = true;
        // The number leads to the record, and the record to the bytes of the next node.
        offset = writer.GetRecord(uint32_t(next)).dwOffset;
    }
}

TEST(PackageWriter, ChainDeeperThanTheInlineWalkLoadsBack)
{
    // Three times the inline depth and a bit more, so the writer has to leave its inline walk and
    // still connect the nodes correctly.
    const uint32_t length = PackageWriter::kInlineDepth * 3 + 7; // still within the loader's nesting cap
    const std::vector<PkgTest::Node> nodes = MakeChain(length);
    const std::vector<uint8_t> bytes = PkgTest::Assemble(&nodes[0], GetTypeInfo<PkgTest::Node>());
    ASSERT_FALSE(bytes.empty());
    PkgTest::Load load;
    ASSERT_TRUE(load.From(bytes, GetTypeInfo<PkgTest::Node>())) << GetLastLoadError();
    const PkgTest::Node* node = load.Root<PkgTest::Node>();
    for (uint32_t i = 0; i < length; ++i)
    {
        ASSERT_NE(node, nullptr) << i;
        EXPECT_EQ(node->value, int32_t(i));
        node = node->next.Get();
    }
    // After the last node the link must be null, so the loaded chain is no longer than the one
    // written.
    EXPECT_EQ(node, nullptr);
}

TEST(PackageWriter, PointersBackToTheRootLoadAsTheRoot)
{
    // Both children point back at the object that is being written as the root.
    PkgTest::Family family;
    PkgTest::Child a, b;
    a.age = 7;
    b.age = 9;
    a.parent = &family;
    b.parent = &family;
    family.first = &a;
    family.second = &b;
    family.size = 2;

    // One record stands for the root's own bytes; no second copy of the root is stored.
    PackageWriter writer;
    ASSERT_TRUE(writer.WriteRoot(&family, GetTypeInfo<PkgTest::Family>())) << writer.GetError();
    // The first pointer back needs a record for the root, and the second must find that one again.
    ASSERT_EQ(CountRecords(writer, "PkgTest::Family"), 1u);
    for (uint32_t i = 1; i <= writer.GetRecordCount(); ++i)
    {
        const PackageAllocation& r = writer.GetRecord(i);
        if (std::strcmp(r.sTypeName.m_sz, "PkgTest::Family") != 0)
            continue;
        EXPECT_EQ(r.byStripe, PackageAllocation::kTempData);
        // Offset 0 of this stripe is where the root itself was written, so the record refers to
        // those bytes.
        EXPECT_EQ(r.dwOffset, 0u);
        EXPECT_EQ(r.dwElementCount, 1u);
        EXPECT_EQ(r.dwAllocSize, sizeof(PkgTest::Family));
    }

    const std::vector<uint8_t> bytes = PkgTest::Assemble(&family, GetTypeInfo<PkgTest::Family>());
    ASSERT_FALSE(bytes.empty());
    PkgTest::Load load;
    ASSERT_TRUE(load.From(bytes, GetTypeInfo<PkgTest::Family>())) << GetLastLoadError();
    PkgTest::Family* root = load.Root<PkgTest::Family>();
    ASSERT_NE(root->first.Get(), nullptr);
    ASSERT_NE(root->second.Get(), nullptr);
    // Address equality matters here: a second copy of the family would hold the same values and
    // still be wrong.
    EXPECT_EQ(root->first->parent.Get(), root);
    EXPECT_EQ(root->second->parent.Get(), root);
    EXPECT_EQ(root->first->age, 7);
    EXPECT_EQ(root->second->age, 9);
    EXPECT_EQ(root->size, 2);
}

TEST(PackageWriter, RingThroughTheRootLoadsAsARing)
{
    std::vector<PkgTest::Node> nodes = MakeChain(5);
    // Replaces the null end of the chain with a link to the first node, which is the root.
    nodes.back().next = &nodes[0];
    const std::vector<uint8_t> bytes = PkgTest::Assemble(&nodes[0], GetTypeInfo<PkgTest::Node>());
    ASSERT_FALSE(bytes.empty());
    PkgTest::Load load;
    ASSERT_TRUE(load.From(bytes, GetTypeInfo<PkgTest::Node>())) << GetLastLoadError();
    const PkgTest::Node* root = load.Root<PkgTest::Node>();
    const PkgTest::Node* node = root;
    for (int32_t i = 0; i < 5; ++i)
    {
        ASSERT_NE(node, nullptr) << i;
        EXPECT_EQ(node->value, i);
        node = node->next.Get();
    }
    // Five steps from the root must end at the root's own address. A stored copy of the first node
    // would have value 0 as well, so only the address tells them apart.
    EXPECT_EQ(node, root);
}

// Loading: the preamble and header rules, root types, stripes, resources on job workers,
// sharing through the linkers.
#include <gtest/gtest.h>

#include "PackageTestSupport.h"
#include "Platform/Jobs/JobManager.h"
#include "Serialization/Linker/CrossPackageLinker.h"
#include "Serialization/Linker/ResourceLinker.h"
#include "Serialization/Package/PackageWriter.h"
#include "Serialization/Package/TypeCollector.h"
#include "Serialization/Package/TypeInfoStripe.h"

using namespace Serialization;

namespace
{
// The smallest useful package: one object without pointers or resources, with root name and
// type-info stripe left at their defaults. Tests recognise it by a == 5.
std::vector<uint8_t> LeafPackage()
{
    PkgTest::Leaf leaf{5, 1.5f};
    return PkgTest::Assemble(&leaf, GetTypeInfo<PkgTest::Leaf>());
}

template <class T> void PutValue(std::vector<uint8_t>& bytes, size_t offset, T value)
{
    // T decides how many bytes change. The offset counts from the start of the package, and room
    // for T there is up to the caller.
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

template <class T> T Get(const std::vector<uint8_t>& bytes, size_t offset)
{
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

} // namespace

TEST(PackageFormat, PreambleAndHeaderRules)
{
    const std::vector<uint8_t> valid = LeafPackage();
    struct Case
    {
        const char* what;
        // Offsets below 16 lie in the preamble. The ones written as 16 + n lie n bytes into the
        // header that follows it.
        size_t offset;
        uint32_t value;
        // 2 or 4 bytes. Writing 4 bytes at the pointer size, offset 4, would also overwrite the
        // alignment at offset 6 and blur which rule refused the package.
        uint32_t width;
        bool loads;
    };
    // Each row changes one field of a valid package, so a refusal can be traced to that field.
    // Versions 4 and 5 are accepted and their neighbours 3 and 6 are not. The record sizes must
    // match exactly: 41 fails where records have 40 bytes.
    const Case cases[] = {
        {"version 5", 0, 5, 4, true},
        {"version 4", 0, 4, 4, true},
        {"version 3", 0, 3, 4, false},
        {"version 6", 0, 6, 4, false},
        {"alignment 4 with version 5", 6, 4, 2, false},
        {"pointer size 4", 4, 4, 2, false},
        {"header size 71", 8, 71, 4, false},
        {"endian 16777216", 12, 16777216, 4, false},
        {"type-info stripe record size", 16 + 60, 47, 4, false},
        {"allocation record size", 16 + 64, 41, 4, false},
        {"resource descriptor size", 16 + 68, 8, 4, false},
    };
    for (const Case& c : cases)
    {
        // A fresh copy for each row keeps the changes from adding up.
        std::vector<uint8_t> bytes = valid;
        if (c.width == 2)
            PutValue<uint16_t>(bytes, c.offset, uint16_t(c.value));
        else
            PutValue<uint32_t>(bytes, c.offset, c.value);
        PkgTest::Load load;
        EXPECT_EQ(load.From(bytes, GetTypeInfo<PkgTest::Leaf>()), c.loads) << c.what << ": " << GetLastLoadError();
        if (!c.loads)
        {
            EXPECT_STRNE(GetLastLoadError(), "") << c.what;
        }
    }
    // Version 4 loads whatever its alignment field says.
    std::vector<uint8_t> old = valid;
    PutValue<uint32_t>(old, 0, 4);
    // The same alignment value that the table shows being refused with version 5.
    PutValue<uint16_t>(old, 6, 4);
    PkgTest::Load load;
    EXPECT_TRUE(load.From(old, GetTypeInfo<PkgTest::Leaf>())) << GetLastLoadError();
    // Reading the value back shows that the object arrived too, not just that the header was
    // accepted.
    EXPECT_EQ(load.Root<PkgTest::Leaf>()->a, 5);
}

TEST(PackageLoad, RootTypeRules)
{
    const std::vector<uint8_t> bytes = LeafPackage();
    {
        PkgTest::Load load; // the table alone: temp data size == table offset, no allocations
        ASSERT_TRUE(load.From(bytes, nullptr)) << GetLastLoadError();
        // With no expected type, the loader finds the type through the root name stored in the
        // package.
        EXPECT_EQ(load.result.type, GetTypeInfo<PkgTest::Leaf>());
    }
    {
        PkgTest::Load load;
        // The name in the package says Leaf, so asking for Node is a mismatch and must be reported
        // as one.
        EXPECT_FALSE(load.From(bytes, GetTypeInfo<PkgTest::Node>()));
        EXPECT_NE(std::string(GetLastLoadError()).find("expected"), std::string::npos);
    }
    PkgTest::Leaf leaf{1, 2};
    PackageTool::AssembleOptions unnamed;
    // Leaves the root name out. The type then has to come from the caller: the load without one
    // fails, and the same bytes load once Leaf is given.
    unnamed.rootName = false;
    const std::vector<uint8_t> anonymous = PkgTest::Assemble(&leaf, GetTypeInfo<PkgTest::Leaf>(), unnamed);
    {
        PkgTest::Load load;
        EXPECT_FALSE(load.From(anonymous, nullptr));
    }
    {
        PkgTest::Load load;
        EXPECT_TRUE(load.From(anonymous, GetTypeInfo<PkgTest::Leaf>())) << GetLastLoadError();
    }
}

namespace LongName
{
// A type of its own, so that the very long name registered below doesn't affect the types other
// tests use.
struct Record
{
    int32_t value = 0;
};
} // namespace LongName

// Works because the compiler joins string literals that stand next to each other.
#define PKG_TEST_REPEAT8(X) X X X X X X X X
#define PKG_TEST_NAME_CHUNK "LongName::Record_0123456789abcdef0123456789abcdef0123456789abcdef0123456789ab_"
// A chunk has 78 characters. Two chunks repeated eight times make 1248, and "end" brings the name
// to 1251.
AUREVANT_REFLECT_NAMED(LongName::Record, PKG_TEST_REPEAT8(PKG_TEST_NAME_CHUNK PKG_TEST_NAME_CHUNK) "end", void,
                       AUREVANT_FIELD(value))

TEST(PackageLoad, LongRootNameLoads)
{
    const Reflection::TypeInfo* type = GetTypeInfo<LongName::Record>();
    // Guards the purpose of the test: if the name were shortened below 1024 characters, the load
    // would no longer exercise a long one.
    ASSERT_GE(std::strlen(type->name.m_sz), 1024u);
    LongName::Record record{77};
    PkgTest::Load load;
    // The package is a temporary that is gone after this statement, so the root read on the next
    // line must not lie in it.
    ASSERT_TRUE(load.From(PkgTest::Assemble(&record, type), nullptr)) << GetLastLoadError();
    EXPECT_EQ(load.Root<LongName::Record>()->value, 77);
}

TEST(PackageLoad, WithoutStripeOnlyTheStripeTypeLoads)
{
    PackageTool::AssembleOptions bare;
    // Without the stripe, the package doesn't describe the layout of its types. An ordinary type
    // such as Leaf is then refused even though its name is known.
    bare.typeInfoStripe = false;
    PkgTest::Leaf leaf{1, 2};
    {
        PkgTest::Load load;
        EXPECT_FALSE(load.From(PkgTest::Assemble(&leaf, GetTypeInfo<PkgTest::Leaf>(), bare), nullptr));
    }
    TypeCollector collector;
    // The stripe is built by hand as a normal object, so that it can be the root of a package.
    // That package needs no type description, which is how reading type info gets started.
    collector.AddType(GetTypeInfo<PkgTest::Leaf>());
    TypeInfoStripe stripe{};
    collector.BuildStripe(stripe, true);
    const std::vector<uint8_t> bytes = PkgTest::Assemble(&stripe, GetTypeInfo<TypeInfoStripe>(), bare);
    // Released once the bytes exist. What follows looks only at the loaded copy.
    stripe.Release();
    PkgTest::Load load;
    ASSERT_TRUE(load.From(bytes, nullptr)) << GetLastLoadError();
    const TypeInfoStripe& loaded = *load.Root<TypeInfoStripe>();
    const TypeInfoStripe::TypeVersion* leafVersion = loaded.FindType(String::Global("PkgTest::Leaf"));
    ASSERT_NE(leafVersion, nullptr);
    // Leaf is a 4-byte integer followed by a float, so its size is 8 and `b` lies at 4.
    EXPECT_EQ(leafVersion->m_uiSize, 8u);
    ASSERT_NE(leafVersion->FindField(String::Global("b")), nullptr);
    EXPECT_EQ(leafVersion->FindField(String::Global("b"))->m_uiAddress, 4u);
}

TEST(PackageLoad, TypeInfoBufferIsNoLongerPackageMemory)
{
    PkgTest::Load load;
    ASSERT_TRUE(load.From(LeafPackage(), nullptr));
    // The pointer must be set, or the check after it would pass without having looked at a real
    // buffer.
    ASSERT_NE(GetLastLoadStats().typeInfoData, nullptr);
    EXPECT_FALSE(IsPackageMemory(GetLastLoadStats().typeInfoData));
}

TEST(PackageLoad, ScratchBlocksAndJobsFollowTheThreadCount)
{
    PkgTest::Graph graph;
    PkgTest::Square square;
    // Registered before assembling, since the graph refers to handles. The loop registers again
    // with the flag of each case.
    PkgTest::RegisterHandle(true);
    PkgTest::BuildGraph(graph, square);
    const std::vector<uint8_t> bytes = PkgTest::Assemble(&graph, GetTypeInfo<PkgTest::Graph>());
    graph.leaves.Release();

    struct Case
    {
        int32_t threads;
        bool flagged; // the handler's run-as-job flag
        uint32_t blocks;
        bool jobs;
    };
    // The number of scratch blocks follows the thread count alone: 8 threads give 18 with or
    // without the flag. Jobs need both, since the flagged handler with 2 threads queues none.
    for (const Case c : {Case{2, true, 4, false}, Case{8, true, 18, true}, Case{8, false, 18, false}})
    {
        PkgTest::RegisterHandle(c.flagged);
        Platform::JobManager::Init(c.threads);
        PkgTest::Load load;
        // Goes through a copying stream, because the scratch blocks counted below are used when
        // the data has to be read from a stream.
        PkgTest::CopyingStream stream(bytes);
        LoadPackage(load.result, load.root, GetTypeInfo<PkgTest::Graph>(), nullptr, &stream, &load.block,
                    &load.context);
        // Shut down before the first assertion: a failing ASSERT leaves the test at once and would
        // otherwise leave the job manager running for the next one.
        Platform::JobManager::Shutdown();
        ASSERT_NE(load.result.object, nullptr) << GetLastLoadError();
        EXPECT_EQ(GetLastLoadStats().scratchBlocks, c.blocks) << c.threads;
        // Two descriptors: the blob and the mode-2 reference, which no linker supplies here.
        EXPECT_EQ(GetLastLoadStats().resourcesRead, 2u);
        // One job for each descriptor, or none at all.
        EXPECT_EQ(GetLastLoadStats().jobsQueued, c.jobs ? 2u : 0u) << c.threads << " " << c.flagged;
        EXPECT_EQ(load.Root<PkgTest::Graph>()->h1.id, 5007u);
    }
    // The registration is global, so the flag is cleared for the tests that run after this one.
    PkgTest::RegisterHandle(false);
}

TEST(PackageLoad, SharedResourcesAndNamedAllocations)
{
    PkgTest::RegisterHandle();
    PkgTest::Graph graph;
    PkgTest::Square square;
    PkgTest::BuildGraph(graph, square);
    // Drops the mode-2 reference, so that the resource counts below are about the single blob of
    // h1: 1 read instead of 2.
    graph.h3.id = 0;
    const std::vector<uint8_t> bytes = PkgTest::Assemble(&graph, GetTypeInfo<PkgTest::Graph>());

    // Package A publishes the shared leaf by name and its resource by hash share id.
    PackageTool::AssembleOptions linked;
    // The hook reaches the writer during Assemble and names the leaf by its address. With 0 as the
    // last argument the object is stored in the package and published under the name.
    linked.prepare = [&](PackageWriter& writer) {
        writer.SetLinkName(graph.first.Get(), String::Global("shared.leaf"), 0);
    };
    const std::vector<uint8_t> a = PkgTest::Assemble(&graph, GetTypeInfo<PkgTest::Graph>(), linked);
    graph.leaves.Release();
    ASSERT_FALSE(a.empty());

    // The linkers carry what is shared from one load to the next. The loader finds them through
    // the context, where each is entered under its type.
    ResourceLinker resources;
    CrossPackageLinker names;
    PackageContext context;
    context.SetObject(GetTypeInfo<ResourceLinker>(), &resources);
    context.SetObject(GetTypeInfo<CrossPackageLinker>(), &names);

    // Must stay alive until the end of the test: the linker and later roots point at the leaf this
    // load created.
    PkgTest::Load first;
    ASSERT_TRUE(first.From(a, GetTypeInfo<PkgTest::Graph>(), &context)) << GetLastLoadError();
    // Nothing is in the linkers yet, so the blob has to be read. This load also fills them.
    EXPECT_EQ(GetLastLoadStats().resourcesRead, 1u);
    void* published = nullptr;
    ASSERT_TRUE(names.Find(String::Global("shared.leaf"), &published));
    EXPECT_EQ(published, first.Root<PkgTest::Graph>()->first.Get());

    // The counter runs across tests, so only its change is checked.
    const uint32_t sharedBefore = PkgTest::Counters().referencedShared;
    PkgTest::Load second;
    // A new context with the same linkers shows that sharing depends on the linkers and not on the
    // context.
    PackageContext context2;
    context2.SetObject(GetTypeInfo<ResourceLinker>(), &resources);
    context2.SetObject(GetTypeInfo<CrossPackageLinker>(), &names);
    ASSERT_TRUE(second.From(a, GetTypeInfo<PkgTest::Graph>(), &context2)) << GetLastLoadError();
    EXPECT_EQ(GetLastLoadStats().resourcesRead, 0u);
    EXPECT_EQ(GetLastLoadStats().resourcesShared, 1u);
    // Taking a resource from the linker must add one reference through the handler, or it would
    // have more users than references.
    EXPECT_EQ(PkgTest::Counters().referencedShared, sharedBefore + 1);
    EXPECT_EQ(second.Root<PkgTest::Graph>()->h1.id, 5007u);
    // The named allocation resolves to package A's object.
    EXPECT_EQ(second.Root<PkgTest::Graph>()->first.Get(), published);

    // Package B links to the name without storing the object: A's object, or null without a linker.
    PkgTest::Graph other;
    PkgTest::Square otherSquare;
    PkgTest::BuildGraph(other, otherSquare);
    // Its values differ from the published leaf, whose `a` is 42, so a stored copy would be
    // noticed. Static storage keeps the address valid for the writer.
    static PkgTest::Leaf s_elsewhere{-1, -1.0f};
    other.first = &s_elsewhere;
    other.second = nullptr;
    other.h3.id = 0;
    PackageTool::AssembleOptions external;
    external.prepare = [&](PackageWriter& writer) {
        // The 1 makes this a link by name only: the package records "shared.leaf" in place of the
        // object.
        writer.SetLinkName(&s_elsewhere, String::Global("shared.leaf"), 1);
    };
    const std::vector<uint8_t> b = PkgTest::Assemble(&other, GetTypeInfo<PkgTest::Graph>(), external);
    other.leaves.Release();
    ASSERT_FALSE(b.empty());
    {
        PkgTest::Load load;
        PackageContext context3;
        // Only the name linker is supplied here, so the leaf is linked while the resource still
        // comes from package B.
        context3.SetObject(GetTypeInfo<CrossPackageLinker>(), &names);
        ASSERT_TRUE(load.From(b, GetTypeInfo<PkgTest::Graph>(), &context3)) << GetLastLoadError();
        EXPECT_EQ(load.Root<PkgTest::Graph>()->first.Get(), published);
        EXPECT_EQ(load.Root<PkgTest::Graph>()->first->a, 42);
    }
    {
        PkgTest::Load load;
        ASSERT_TRUE(load.From(b, GetTypeInfo<PkgTest::Graph>())) << GetLastLoadError();
        // An unresolved link isn't an error: the load succeeds and the pointer is null.
        EXPECT_EQ(load.Root<PkgTest::Graph>()->first.Get(), nullptr);
    }

    // Without the linkers everything comes from the package itself.
    PkgTest::Load alone;
    ASSERT_TRUE(alone.From(bytes, GetTypeInfo<PkgTest::Graph>())) << GetLastLoadError();
    // This package was assembled without link names and is loaded without linkers, so it creates
    // its own leaf.
    EXPECT_NE(alone.Root<PkgTest::Graph>()->first.Get(), published);
}

TEST(PackageLoad, ResourceLinkerKeys)
{
    ResourceLinker linker;
    const String::Global a("TypeA"), b("TypeB"), view("view");
    uint64_t out = 0;
    linker.Add(a, 0, view, 1); // share id 0 is never shared
    EXPECT_FALSE(linker.Find(a, 0, &out));
    // Type and share id together form the key, so TypeA and TypeB can both use id 5 and keep 10
    // and 20 apart. The last argument is the blob's size, which is compared only when the search
    // gives one.
    linker.Add(a, 5, view, 10, 4);
    linker.Add(b, 5, view, 20, 4);
    ASSERT_TRUE(linker.Find(a, 5, &out));
    EXPECT_EQ(out, 10u);
    ASSERT_TRUE(linker.Find(b, 5, &out));
    EXPECT_EQ(out, 20u);
    EXPECT_FALSE(linker.Find(a, 5, &out, 8)); // a blob of another size is another resource
    // Adding the same key again replaces the entry: 10 becomes 11.
    linker.Add(a, 5, view, 11, 4);
    ASSERT_TRUE(linker.Find(a, 5, &out));
    EXPECT_EQ(out, 11u);
}

namespace
{
// Appends a new resource linker stripe (names, descriptors, then the blobs) and points the
// header at it.
void ReplaceResources(std::vector<uint8_t>& bytes, const std::string& names,
                      const std::vector<ResourceAllocationDesc>& descs, const std::vector<uint8_t>& blobs)
{
    // Pads with zeros to the next multiple of 16, so 100 bytes become 112. The old stripe stays in
    // the bytes but the header no longer points at it.
    bytes.resize((bytes.size() + 15) / 16 * 16);
    const uint32_t start = uint32_t(bytes.size());
    bytes.insert(bytes.end(), names.begin(), names.end());
    for (const ResourceAllocationDesc& desc : descs)
    {
        const auto* raw = reinterpret_cast<const uint8_t*>(&desc);
        bytes.insert(bytes.end(), raw, raw + sizeof(desc));
    }
    // Taken before the blobs are appended: the stripe's size covers the names and descriptors, and
    // the blobs begin right where it ends.
    const uint32_t size = uint32_t(bytes.size()) - start;
    bytes.insert(bytes.end(), blobs.begin(), blobs.end());
    PutValue<uint32_t>(bytes, 16 + 0, start);
    PutValue<uint32_t>(bytes, 16 + 4, size);
    // The length of the names is also the offset of the first descriptor within the stripe.
    PutValue<uint32_t>(bytes, 16 + 44, uint32_t(names.size()));
}
} // namespace

// The rules the format leaves open, as this loader decides them.
TEST(PackageLoad, ResourceTableRules)
{
    PkgTest::RegisterHandle();
    PkgTest::Graph graph;
    PkgTest::Square square;
    PkgTest::BuildGraph(graph, square);
    const std::vector<uint8_t> valid = PkgTest::Assemble(&graph, GetTypeInfo<PkgTest::Graph>());
    graph.leaves.Release();
    // The explicit length keeps the terminator in the string: 15 characters and the zero byte.
    // Names are stored one after another, and the zero separates them.
    const std::string handle("PkgTest::Handle\0", 16);
    // One name more than the limit of 16. Repeating the same name is enough, since the count is
    // what gets refused.
    std::string seventeen;
    for (int i = 0; i < 17; ++i)
        seventeen += handle;
    const std::vector<uint8_t> blob = {7, 0, 0, 0};
    // Used with a descriptor offset of 1, which skips the leading zero and finds the same four
    // bytes as in `blob`.
    const std::vector<uint8_t> padded = {0, 7, 0, 0, 0}; // the blob one byte off alignment

    struct Case
    {
        const char* what;
        std::string names;
        std::vector<ResourceAllocationDesc> descs;
        std::vector<uint8_t> blobs;
        const char* reason; // null: loads
    };
    // A descriptor begins with offset, size and type index. The offset counts from the start of
    // the blobs, and index 1 is out of range when the table holds a single name.
    const Case cases[] = {
        {"17 type names", seventeen, {{0, 4, 0, 0}}, blob, "more than 16"},
        {"type index outside the table", handle, {{0, 4, 1, 0}}, blob, "names type 1 of 1"},
        {"type without a handler",
         std::string("PkgTest::Unregistered\0", 22),
         {{0, 4, 0, 0}},
         blob,
         "no resource handler for PkgTest::Unregistered"},
        // h3 holds resource 2, beyond this one-entry table: it reads as 0.
        {"misaligned blob, short table", handle, {{1, 4, 0, 0}}, padded, nullptr},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = valid;
        ReplaceResources(bytes, c.names, c.descs, c.blobs);
        PkgTest::Load load;
        const bool loaded = load.From(bytes, GetTypeInfo<PkgTest::Graph>());
        if (c.reason == nullptr)
        {
            ASSERT_TRUE(loaded) << c.what << ": " << GetLastLoadError();
            // The handler turns the stored 7 into 5007, so the misaligned blob was read from the
            // right byte.
            EXPECT_EQ(load.Root<PkgTest::Graph>()->h1.id, 5007u) << c.what;
            EXPECT_EQ(load.Root<PkgTest::Graph>()->h3.id, 0u) << c.what;
        }
        else
        {
            EXPECT_FALSE(loaded) << c.what;
            EXPECT_NE(std::string(GetLastLoadError()).find(c.reason), std::string::npos)
                << c.what << ": " << GetLastLoadError();
        }
    }

    // A source that never calls the completion of its reads leaves the resources unmade.
    {
        // Passes everything through to a memory stream except the completion, so the bytes do
        // arrive but the loader is never told.
        struct SilentStream final : public InputStream
        {
            explicit SilentStream(const std::vector<uint8_t>& bytes) : inner(bytes.data(), bytes.size()) {}
            bool IsValid() const override { return inner.IsValid(); }
            uint64_t GetSize() const override { return inner.GetSize(); }
            uint64_t GetPosition() const override { return inner.GetPosition(); }
            void SetPosition(uint64_t p) override { inner.SetPosition(p); }
            uint64_t Read(const ReadRequest& request, Platform::MemoryBuffer& buffer, bool force) override
            {
                // The request is const, so the completion is removed from a copy.
                ReadRequest quiet = request;
                quiet.m_pfnCompletion = nullptr;
                quiet.m_pUserValue = nullptr;
                return inner.Read(quiet, buffer, force);
            }
            PackageMemoryStream inner;
        };
        PkgTest::Load load;
        SilentStream stream(valid);
        LoadPackage(load.result, load.root, GetTypeInfo<PkgTest::Graph>(), nullptr, &stream, &load.block,
                    &load.context);
        EXPECT_EQ(load.result.object, nullptr);
        // Both h1 and h3 are still outstanding. The loader has to count completions, because the
        // reads themselves report nothing wrong.
        EXPECT_NE(std::string(GetLastLoadError()).find("completed 0 of 2 resource reads"), std::string::npos)
            << GetLastLoadError();
    }

    // A package block stripe needs a package block that can grow.
    PkgTest::Load load;
    PackageMemoryStream stream(valid.data(), valid.size());
    // The null in place of the package block is the only difference from a normal load. The graph
    // has data for that block, so there is nowhere to put it and the load must be refused.
    LoadPackage(load.result, load.root, GetTypeInfo<PkgTest::Graph>(), nullptr, &stream, nullptr, &load.context);
    EXPECT_EQ(load.result.object, nullptr);
    EXPECT_NE(std::string(GetLastLoadError()).find("package block that can grow"), std::string::npos)
        << GetLastLoadError();
}

// Container descriptions written by the package assembler and loaded back: the stored form of
// empty and over-reserved vectors, growth of a vector that lies in the package, and packages
// whose ranges, ids or counts lie, or that are cut short, reaching the draw-data compiler.
#include "ModelDrawFakes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>

#include "Serialization/Package/PackageManager.h"
#include "ZhqModelFramework/DDT/Tests/GraphTestSupport.h"
#include "ZhqModelFramework/ModelDescReflection.h"

namespace ContainerDescPackageTests
{
using ModelDrawTests::BuildContainer;
using ModelDrawTests::ContainerDesc;
using ModelDrawTests::CountingResources;
using ModelDrawTests::ScriptedBuilder;
using ZhqModel::ModelDrawData;

// The tests hand this same type info to the assembler and to the loader, so both sides describe
// the container identically.
const Reflection::TypeInfo* ContainerType()
{
    return Serialization::GetTypeInfo<ContainerDesc>();
}

// Two models over three meshes, five groups and five materials.
struct SourceContainer
{
    // One outer entry per model, then one per mesh as its bound bone count and its groups: model 0
    // has one mesh with two groups, model 1 has a 4-bone mesh with one group and a 10-bone mesh
    // with two. That gives 1 + 2 = 3 meshes and 2 + 1 + 2 = 5 groups, the counts the tests below
    // rely on.
    SourceContainer() { BuildContainer(container, {{{0, {1, 2}}}, {{4, {1}}, {10, {2, 1}}}}); }
    ~SourceContainer() { container.Release(); }
    ContainerDesc container;
};

// Owns the loaded package. The container is used in place in package memory, so keep this object
// alive as long as the pointer from From() is in use.
struct Loaded
{
    const ContainerDesc* From(const DDTTest::Bytes& bytes)
    {
        // A refused package gives null, which the cast passes through; callers check it before
        // reading the container.
        return static_cast<const ContainerDesc*>(graph.From(bytes, ContainerType()));
    }
    DDTTest::LoadedGraph graph;
};

// A scripted compiler with counting resources. Release any draw data that was compiled
// successfully before this object goes out of scope, because its destructor expects every resource
// to be given back.
struct Compiler
{
    Compiler()
    {
        resources.shaderKinds[5] = {{1, 16}};
        // One script for each of the five groups of SourceContainer; a container with more groups
        // needs more entries here.
        builder.groups.assign(5, ModelDrawTests::Script({{5, 0, 1, 1}, {5, 0, 2, 2}}));
    }
    ~Compiler()
    {
        // The caches hold resources of their own, so they have to go before the balance is
        // checked.
        builder.ReleaseCaches(resources);
        EXPECT_TRUE(resources.Balanced());
    }
    ScriptedBuilder::CompileReport Compile(const ContainerDesc& container, ModelDrawData& out)
    {
        return builder.Compile(resources, nullptr, &builder, container, out);
    }
    CountingResources resources;
    ScriptedBuilder builder;
};

// The stored 24-byte vector of `count` elements: block offset, capacity, padding, size.
size_t FindStoredCount(const DDTTest::Bytes& bytes, uint32_t count)
{
    // Finds the vector by its capacity and size, which are equal in a stored vector. A vector
    // stored at byte 64 has its block offset at 64, its capacity at 72 and its size at 80; the
    // match is at 72 and 80 is returned, so the capacity lies 8 bytes before the result. SIZE_MAX
    // means no match.
    size_t found = SIZE_MAX;
    for (size_t at = 8; at + 16 <= bytes.size(); at += 8)
    {
        uint32_t words[4];
        std::memcpy(words, &bytes[at], sizeof(words));
        if (words[0] == count && words[1] == 0 && words[2] == count && words[3] == 0)
        {
            EXPECT_EQ(found, SIZE_MAX) << "the count pattern is not unique";
            found = at + 8;
        }
    }
    return found;
}

TEST(ContainerDescPackage, ALoadedContainerCompilesAsItsSource)
{
    SourceContainer source;
    Loaded loaded;
    const ContainerDesc* container = loaded.From(DDTTest::Assemble(&source.container, ContainerType()));
    ASSERT_NE(container, nullptr) << Serialization::GetLastLoadError();
    ASSERT_EQ(container->m_Models.Size(), 2u);
    ASSERT_EQ(container->m_Meshes.Size(), 3u);
    ASSERT_EQ(container->m_PrimGroups.Size(), 5u);
    // The last mesh and the last group are read, so a truncated or shifted array would show up
    // here.
    EXPECT_EQ(container->m_Meshes[2].m_nBoundBones, 10u);
    EXPECT_EQ(container->m_PrimGroups[4].m_nMaterialID, 4u);
    EXPECT_TRUE(Serialization::IsPackageMemory(container->m_Meshes.Data())) << "used in place";

    Compiler compiler;
    // One compiler serves both containers, so a difference between the batches can only come from
    // the trip through the package.
    ModelDrawData fromSource, fromPackage;
    ASSERT_TRUE(compiler.Compile(source.container, fromSource).bValid);
    ASSERT_TRUE(compiler.Compile(*container, fromPackage).bValid);
    ASSERT_EQ(fromPackage.m_Batches.Size(), fromSource.m_Batches.Size());
    for (uint32_t i = 0; i < fromSource.m_Batches.Size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(fromPackage.m_Batches[i].nFirstBoneRow, fromSource.m_Batches[i].nFirstBoneRow);
        EXPECT_EQ(fromPackage.m_Batches[i].nStateMask, fromSource.m_Batches[i].nStateMask);
        EXPECT_EQ(fromPackage.m_Batches[i].nEndDraw, fromSource.m_Batches[i].nEndDraw);
    }
    fromSource.Release();
    fromPackage.Release();
}

TEST(ContainerDescPackage, EmptyAndOverReservedVectorsAreStoredAtTheirSize)
{
    ContainerDesc empty;
    Loaded loadedEmpty;
    const ContainerDesc* container = loadedEmpty.From(DDTTest::Assemble(&empty, ContainerType()));
    ASSERT_NE(container, nullptr) << Serialization::GetLastLoadError();
    EXPECT_EQ(container->m_Models.Data(), nullptr);
    EXPECT_EQ(container->m_Meshes.Data(), nullptr);
    EXPECT_EQ(container->m_PrimGroups.Data(), nullptr);
    EXPECT_EQ(container->m_Materials.Data(), nullptr);
    EXPECT_EQ(container->m_Models.Size() + container->m_Meshes.Size() + container->m_PrimGroups.Size() +
                  container->m_Materials.Size(),
              0u);
    Compiler compiler;
    ModelDrawData data;
    // An empty container is valid and yields empty data. A refused one yields empty data too, so
    // only bValid tells the two apart.
    EXPECT_TRUE(compiler.Compile(*container, data).bValid);
    EXPECT_TRUE(data.Empty());

    SourceContainer source;
    ASSERT_TRUE(source.container.m_Meshes.Reserve(40, true));
    Loaded loaded;
    container = loaded.From(DDTTest::Assemble(&source.container, ContainerType()));
    ASSERT_NE(container, nullptr) << Serialization::GetLastLoadError();
    EXPECT_EQ(container->m_Meshes.Capacity(), 3u) << "the capacity is stored as the size";
    EXPECT_EQ(container->m_Meshes.Size(), 3u);
}

TEST(ContainerDescPackage, GrowingAStoredVectorLeavesItsPackageBlock)
{
    SourceContainer source;
    // A copy made member by member could drop this word; the marker shows whether storing and
    // growing carry it along.
    source.container.m_Meshes[1].m_Padding36 = 0x5A5A5A5Au;
    Loaded loaded;
    auto* container = const_cast<ContainerDesc*>(loaded.From(DDTTest::Assemble(&source.container, ContainerType())));
    ASSERT_NE(container, nullptr) << Serialization::GetLastLoadError();
    const ContainerDesc::Mesh* stored = container->m_Meshes.Data();
    ASSERT_TRUE(Serialization::IsPackageMemory(stored));
    // The stored capacity equals the size, 3, so asking for 8 forces a move to a new block.
    ASSERT_TRUE(container->m_Meshes.Reserve(8));
    EXPECT_FALSE(Serialization::IsPackageMemory(container->m_Meshes.Data()));
    EXPECT_EQ(container->m_Meshes[1].m_Padding36, 0x5A5A5A5Au) << "the padding word travels";
    EXPECT_EQ(stored[2].m_nBoundBones, 10u) << "the package block is left as it was";
    // Frees the heap block and never the stored ones (the sanitizers check).
    container->Release();
}

// A package whose container lies reaches the compiler, which refuses it whole; a package whose
// counts run past its bytes, or that is cut short, does not load.
TEST(ContainerDescPackage, LyingOrCutPackagesNeverCompileOutsideTheirArrays)
{
    struct Lie
    {
        const char* what;
        void (*apply)(ContainerDesc&);
    };
    // Each lie is a well-formed package with wrong values, so loading succeeds and the compiler
    // has to refuse. The start of UINT32_MAX matters most: with a mesh count of 1 the end wraps to
    // 0 in 32 bits, so a check of the end alone would pass it. A group start of 4 with two groups
    // ends at 6, past the five that exist.
    const Lie lies[] = {
        {"a mesh range past the meshes", [](ContainerDesc& c) { c.m_Models[1].m_nMeshCount = 9; }},
        {"a mesh start past the meshes", [](ContainerDesc& c) { c.m_Models[0].m_nMeshStart = UINT32_MAX; }},
        {"a group range past the groups", [](ContainerDesc& c) { c.m_Meshes[2].m_nGroupStart = 4; }},
        {"material id 10^6", [](ContainerDesc& c) { c.m_PrimGroups[3].m_nMaterialID = 1000000; }},
    };
    for (const Lie& lie : lies)
    {
        SCOPED_TRACE(lie.what);
        SourceContainer source;
        lie.apply(source.container);
        Loaded loaded;
        const ContainerDesc* container = loaded.From(DDTTest::Assemble(&source.container, ContainerType()));
        ASSERT_NE(container, nullptr) << Serialization::GetLastLoadError();
        // A new compiler for each lie starts its counters at zero, so the sum below shows that the
        // refusal came before any resource was created.
        Compiler compiler;
        ModelDrawData data;
        EXPECT_FALSE(compiler.Compile(*container, data).bValid);
        EXPECT_TRUE(data.Empty());
        EXPECT_EQ(compiler.resources.stateBlocksCreated + compiler.resources.handleSetsCreated, 0u);
    }

    // Eleven meshes (eight of them drawn by no model), a count no other stored word pattern has.
    SourceContainer source;
    for (uint32_t i = 0; i < 8; ++i)
        source.container.m_Meshes.PushBack();
    const DDTTest::Bytes bytes = DDTTest::Assemble(&source.container, ContainerType());
    const size_t count = FindStoredCount(bytes, 11);
    ASSERT_NE(count, SIZE_MAX) << "the meshes' stored vector";
    {
        DDTTest::Bytes fewer = bytes;
        // A control for the offset: only the size drops to 10 while the capacity stays 11, and the
        // package still loads.
        const uint32_t ten = 10;
        std::memcpy(&fewer[count], &ten, sizeof(ten));
        Loaded loaded;
        const ContainerDesc* container = loaded.From(fewer);
        ASSERT_NE(container, nullptr) << Serialization::GetLastLoadError();
        EXPECT_EQ(container->m_Meshes.Size(), 10u) << "the word found is the meshes' count";
    }
    // 0x80000000 times an element size that is a multiple of 4 wraps to 0 in 32 bits, while 1000
    // does not overflow and is merely too large for the bytes.
    for (const uint32_t size : {0x80000000u, 1000u, UINT32_MAX})
    {
        SCOPED_TRACE(size);
        DDTTest::Bytes lying = bytes;
        std::memcpy(&lying[count], &size, sizeof(size));
        // With both words equal, the refusal can't come from a size above its capacity.
        std::memcpy(&lying[count - 8], &size, sizeof(size)); // and the capacity with it
        Loaded loaded;
        EXPECT_EQ(loaded.From(lying), nullptr) << "a count past the bytes is refused";
        EXPECT_NE(std::string(Serialization::GetLastLoadError()), "");
    }

    // Cuts run from no bytes at all up to just short of the full package, in steps of 8.
    for (size_t cut = 0; cut < bytes.size(); cut += 8)
    {
        SCOPED_TRACE(cut);
        const DDTTest::Bytes shorter(bytes.begin(), bytes.begin() + ptrdiff_t(cut));
        Loaded loaded;
        const ContainerDesc* container = loaded.From(shorter);
        if (container == nullptr)
            continue;
        // Whatever loads from a cut package is compiled inside its arrays (the sanitizers check).
        Compiler compiler;
        ModelDrawData data;
        // The report is ignored on purpose, since a cut package that loads may compile or be
        // refused; what counts is that no access leaves the arrays.
        compiler.Compile(*container, data);
        data.Release();
    }
}
} // namespace ContainerDescPackageTests

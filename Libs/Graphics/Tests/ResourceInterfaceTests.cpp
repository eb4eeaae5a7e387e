/*
 * Tests the resources that the renderer names by integer handles: constant sets, package
 * instances, vertex and index buffers, together with the hash of names and the full-screen quad at
 * buffer handle 1. A create call returns 0 when it refuses. References are counted, and AddRef and
 * release return the new count. A slot whose count reaches 0 stays pending until FlushResources
 * frees it. The resource lists and the table of vertex strides are shared by the tests, with no
 * fixture to reset them, so tests release what they create and clear formats 61 and 62 after use.
 */
#include "GraphicsTestSupport.h"

#include "Graphics/D3D12/DefaultObjects.h"
#include "Graphics/Renderer.h"
#include "Graphics/ResourceList.h"
#include "Graphics/VertexFormatStrides.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace Graphics;

// The expected values come from a second implementation in Python, run once over the whole list of
// names. Without python3 the test is skipped at that point, after the checks that need no script.
TEST(ResourceInterfaceTest, HashNameIsFnv1aOfEveryByte)
{
    EXPECT_EQ(Renderer::HashName(""), 0x811c9dc5u);
    // Null takes no hashing step, so the FNV offset basis comes back unchanged.
    EXPECT_EQ(Renderer::HashName(nullptr), 0x811c9dc5u);
    EXPECT_NE(Renderer::HashName("Tint"), Renderer::HashName("tint"));

    if (std::system("python3 -c pass >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not available";
    // The last name holds two bytes above 0x7F, which must enter the hash as unsigned values: as a
    // negative char, 0xC3 would be extended to 0xFFFFFFC3 and alter the upper 24 bits too. No name
    // may contain a single quote, since each is put between single quotes for the shell.
    const std::vector<std::string> names = {"a",
                                            "b",
                                            "ab",
                                            "ba",
                                            "Diffuse",
                                            "diffuse",
                                            "DIFFUSE",
                                            "Null Texture",
                                            "Black 2D",
                                            "White CUBE",
                                            "Color Key Identity",
                                            "Flat Normal Map",
                                            "FontShader",
                                            "MenuShader",
                                            "UILineShader",
                                            "GridShader",
                                            "PrimaryColor",
                                            "with space",
                                            "0123456789",
                                            "x.y/z_w-1",
                                            "Gr\xC3\xBCn"};
    // One step per byte: xor it in, multiply, keep 32 bits. For "a" that is (0x811c9dc5 ^ 0x61) *
    // 16777619, which leaves 0xe40c292c. os.fsencode turns an argument back into the bytes it was
    // passed as.
    std::string script = "import os, sys\n"
                         "for n in sys.argv[1:]:\n"
                         "    h = 0x811c9dc5\n"
                         "    for b in os.fsencode(n): h = ((h ^ b) * 16777619) & 0xffffffff\n"
                         "    print(h)\n";
    std::string command = "python3 -c '" + script + "'";
    for (const std::string& name : names)
        command += " '" + name + "'";
    std::string printed;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char chunk[1024];
    size_t got = 0;
    // Read to the end before pclose, which waits for the process and returns its exit status.
    while ((got = std::fread(chunk, 1, sizeof(chunk), pipe)) > 0)
        printed.append(chunk, got);
    ASSERT_EQ(pclose(pipe), 0);
    std::string expected;
    for (const std::string& name : names)
        expected += std::to_string(Renderer::HashName(name.c_str())) + "\n";
    EXPECT_EQ(printed, expected);
}

TEST(ResourceInterfaceTest, ShaderPackageInstanceOwnsItsConstantSets)
{
    ResourceList& sets = ResourceList::Get(ResourceKind::ConstantSet);
    ResourceList& shaderInstances = ResourceList::Get(ResourceKind::ShaderInstance);
    const uint16_t shaderSet = static_cast<uint16_t>(sets.AddResource());
    const uint16_t computeSet = static_cast<uint16_t>(sets.AddResource());
    ASSERT_NE(shaderSet, 0);
    ASSERT_NE(computeSet, 0);

    // The instance takes over the reference the set was created with and adds none: the test never
    // releases shaderSet, yet the set goes with the instance's last reference.
    const uint16_t instance = Renderer::CreateShaderPackageInstance(&shaderSet, 1, 69);
    ASSERT_NE(instance, 0);
    EXPECT_EQ(shaderInstances.AddRef(instance), 2u);
    EXPECT_EQ(Renderer::ReleaseShaderPackageInstance(instance), 1u);
    EXPECT_TRUE(sets.IsLive(shaderSet)); // still referenced by the instance
    EXPECT_EQ(Renderer::ReleaseShaderPackageInstance(instance), 0u);
    EXPECT_FALSE(sets.IsLive(shaderSet));

    const uint16_t compute = Renderer::CreateComputePackageInstance(&computeSet, 1, 5);
    ASSERT_NE(compute, 0);
    EXPECT_EQ(Renderer::ReleaseComputePackageInstance(compute), 0u);
    EXPECT_TRUE(sets.IsLive(computeSet)); // a compute instance does not own its sets
    // The compute instance left the set alone, so the test removes it itself. Otherwise it would
    // stay live in the list that other tests use.
    sets.RemoveResource(computeSet);
    EXPECT_EQ(Renderer::ReleaseShaderPackageInstance(0), 0u);
}

TEST(ResourceInterfaceTest, AddedReferencesKeepConstantSetsAndInstancesUntilTheirLastRelease)
{
    const uint32_t size = 64;
    const uint16_t shared = Renderer::CreateConstantSetWithData(1, &size, nullptr);
    ASSERT_NE(shared, 0);
    EXPECT_EQ(Renderer::AddRefConstantSet(shared), 2u);
    EXPECT_EQ(Renderer::ReleaseConstantSet(shared), 1u);
    BufferRecord record{};
    EXPECT_TRUE(Renderer::GetConstantSetInfo(shared, record)) << "live after the first release";
    EXPECT_EQ(Renderer::ReleaseConstantSet(shared), 0u);
    // Reaching 0 is final: AddRef does not bring a set back and returns 0, the same answer as for
    // handle 0.
    EXPECT_EQ(Renderer::AddRefConstantSet(shared), 0u) << "a released set takes no reference";
    EXPECT_EQ(Renderer::AddRefConstantSet(0), 0u);

    ResourceList& sets = ResourceList::Get(ResourceKind::ConstantSet);
    const uint16_t owned = Renderer::CreateConstantSetWithData(1, &size, nullptr);
    const uint16_t instance = Renderer::CreateShaderPackageInstance(&owned, 1, 43);
    ASSERT_NE(instance, 0);
    EXPECT_EQ(Renderer::AddRefShaderPackageInstance(instance), 2u);
    EXPECT_EQ(Renderer::ReleaseShaderPackageInstance(instance), 1u);
    EXPECT_TRUE(sets.IsLive(owned)) << "the instance still holds its set";
    EXPECT_EQ(Renderer::ReleaseShaderPackageInstance(instance), 0u);
    EXPECT_FALSE(sets.IsLive(owned));
    EXPECT_EQ(Renderer::AddRefShaderPackageInstance(instance), 0u);
    EXPECT_EQ(Renderer::AddRefShaderPackageInstance(0), 0u);
    // Released slots stay pending until a flush, so this leaves none of them to later tests.
    Renderer::FlushResources();
}

TEST(ResourceInterfaceTest, PackageInstancesTakeAtMostFourConstantSets)
{
    // Zero handles stand for no set, so these cases test the count alone and there are no sets to
    // create or release.
    const uint16_t handles[5] = {0, 0, 0, 0, 0};
    GraphicsTest::RendererLogCapture log;
    struct Case
    {
        bool compute;
        uint32_t count;
        bool made;
    };
    const Case cases[] = {{false, 4, true}, {false, 5, false}, {true, 4, true}, {true, 5, false}};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(testing::Message() << "compute " << test.compute << " count " << test.count);
        const uint16_t instance = test.compute ? Renderer::CreateComputePackageInstance(handles, test.count, 1)
                                               : Renderer::CreateShaderPackageInstance(handles, test.count, 1);
        EXPECT_EQ(instance != 0, test.made);
        if (instance != 0)
        {
            if (test.compute)
                Renderer::ReleaseComputePackageInstance(instance);
            else
                Renderer::ReleaseShaderPackageInstance(instance);
        }
    }
    // Once from the shader call and once from the compute call, both with five sets. A count of
    // exactly four is still accepted.
    EXPECT_EQ(log.CountContaining("Package instance of package 1 with 5 constant sets refused (at most 4)"), 2u);
}
TEST(ResourceInterfaceTest, BuffersRecordFormatSizeAndFlags)
{
    constexpr uint32_t kFormat = 61; // a slot no other test registers
    // The stride table is shared by the tests, so this entry is set back to 0 at the end. Format
    // 62 must have no stride here, or its case would not be refused.
    RegisterVertexFormatStride(kFormat, 20);
    struct Case
    {
        bool index;
        uint32_t usage;
        uint32_t formatOr32;
        uint32_t count;
        uint32_t flags;
        uint32_t words[3]; // all 0: refused
    };
    // For index buffers words[0] is 42 with 32-bit and 57 with 16-bit indices, and words[2] is 1
    // or 0 to match, so the flag 7 is stored as 1. For vertex buffers the two are the stride and
    // the format. words[1] is the size in bytes: 36 * 4 = 144, 36 * 2 = 72 and 4 * 20 = 80.
    const Case cases[] = {
        {true, 0, 1, 36, 0, {42, 144, 1}}, // 32-bit indices
        {true, 0, 0, 36, 2, {57, 72, 0}},  // 16-bit indices
        {true, 4, 7, 1, 0, {42, 4, 1}},    // any non-zero flag means 32-bit
        {false, 1, kFormat, 4, 2, {20, 80, kFormat}},
        {true, 5, 0, 6, 0, {}},            // usage classes are 0-4
        {true, 0, 0, 0, 0, {}},            // nothing to hold
        {false, 0, kFormat + 1, 4, 0, {}}, // a format without a stride
        {false, 0, 64, 4, 0, {}},          // past the vertex formats
    };
    GraphicsTest::RendererLogCapture log;
    for (const Case& test : cases)
    {
        SCOPED_TRACE(testing::Message() << (test.index ? "index" : "vertex") << " usage " << test.usage << " format "
                                        << test.formatOr32 << " count " << test.count);
        const uint32_t handle =
            test.index ? Renderer::CreateIndexBuffer(test.usage, test.formatOr32, test.count, nullptr, 0, test.flags)
                       : Renderer::CreateVertexBuffer(test.usage, test.formatOr32, test.count, nullptr, 0, test.flags);
        BufferRecord record{};
        const bool found =
            test.index ? Renderer::GetIndexBufferInfo(handle, record) : Renderer::GetVertexBufferInfo(handle, record);
        // A refused buffer gets handle 0, which has no record, so there is nothing to read or
        // release.
        if (test.words[0] == 0)
        {
            EXPECT_EQ(handle, 0u);
            EXPECT_FALSE(found);
            continue;
        }
        ASSERT_GE(handle, 2u); // 1 is the full-screen quad's
        ASSERT_TRUE(found);
        EXPECT_EQ(record.words[0], test.words[0]);
        EXPECT_EQ(record.words[1], test.words[1]);
        EXPECT_EQ(record.words[2], test.words[2]);
        EXPECT_EQ(record.usage, test.usage);
        EXPECT_EQ(record.flags, test.flags);
        const std::vector<uint8_t> data =
            test.index ? Renderer::ReadIndexBufferData(handle) : Renderer::ReadVertexBufferData(handle);
        EXPECT_EQ(data.size(), test.words[1]);
        EXPECT_EQ(test.index ? Renderer::ReleaseIndexBuffer(handle) : Renderer::ReleaseVertexBuffer(handle), 0u);
    }
    EXPECT_EQ(log.CountContaining("buffer refused"), 4u);
    RegisterVertexFormatStride(kFormat, 0);
}

TEST(ResourceInterfaceTest, BuffersUpdateMapRecreateAndRelease)
{
    const uint16_t indices[6] = {2, 1, 0, 3, 1, 2};
    const uint32_t handle = Renderer::CreateIndexBuffer(0, 0, 6, indices, 0, 0);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(std::memcmp(Renderer::ReadIndexBufferData(handle).data(), indices, sizeof(indices)), 0);

    // An update copies the whole buffer; a map hands out the same size for writing.
    const uint16_t reversed[6] = {5, 4, 3, 2, 1, 0};
    EXPECT_TRUE(Renderer::UpdateIndexBuffer(handle, reversed));
    // The map shows the current contents, and a write through it is seen by the next read with no
    // unmap in between.
    uint8_t* mapped = Renderer::MapIndexBuffer(handle);
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(std::memcmp(mapped, reversed, sizeof(reversed)), 0);
    mapped[0] = 9;
    EXPECT_EQ(Renderer::ReadIndexBufferData(handle)[0], 9);

    // A recreate keeps the handle and replaces what is behind it; a refused one keeps the old.
    const uint32_t wide[3] = {7, 8, 9};
    // Three 32-bit indices take 12 bytes, the same as six 16-bit ones, so words[0] is what shows
    // the change. The mapped pointer is not used after this, because what it pointed into is
    // replaced.
    EXPECT_TRUE(Renderer::RecreateIndexBuffer(handle, 1, 1, 3, wide, 0, 0));
    BufferRecord record{};
    ASSERT_TRUE(Renderer::GetIndexBufferInfo(handle, record));
    EXPECT_EQ(record.words[0], 42u);
    EXPECT_EQ(record.words[1], 12u);
    // Usage 9 is outside the classes 0 to 4. Usage 1 and the bytes of wide are still there
    // afterwards, so a refusal does not give up the old buffer.
    EXPECT_FALSE(Renderer::RecreateIndexBuffer(handle, 9, 1, 3, wide, 0, 0));
    ASSERT_TRUE(Renderer::GetIndexBufferInfo(handle, record));
    EXPECT_EQ(record.usage, 1u);
    EXPECT_EQ(std::memcmp(Renderer::ReadIndexBufferData(handle).data(), wide, sizeof(wide)), 0);

    // Released, the handle names nothing: maps fail with the line, updates and recreates too.
    EXPECT_EQ(ResourceList::Get(ResourceKind::IndexBuffer).AddRef(handle), 2u);
    EXPECT_EQ(Renderer::ReleaseIndexBuffer(handle), 1u);
    EXPECT_NE(Renderer::MapIndexBuffer(handle), nullptr); // still referenced
    EXPECT_EQ(Renderer::ReleaseIndexBuffer(handle), 0u);
    GraphicsTest::RendererLogCapture log;
    EXPECT_EQ(Renderer::MapIndexBuffer(handle), nullptr);
    EXPECT_EQ(Renderer::MapVertexBuffer(0), nullptr);
    EXPECT_EQ(log.CountContaining("Buffer map operation has failed"), 2u);
    EXPECT_FALSE(Renderer::UpdateIndexBuffer(handle, reversed));
    EXPECT_FALSE(Renderer::RecreateIndexBuffer(handle, 0, 0, 6, indices, 0, 0));
    EXPECT_EQ(Renderer::ReleaseIndexBuffer(0), 0u);
}

TEST(ResourceInterfaceTest, ConstantSetsRoundToRowsAndKeepTheirType)
{
    const uint16_t mutableSet = Renderer::CreateConstantSet(2, 240);
    ASSERT_NE(mutableSet, 0);
    BufferRecord record{};
    ASSERT_TRUE(Renderer::GetConstantSetInfo(mutableSet, record));
    EXPECT_EQ(record.type, 2);
    // The record keeps the 240 bytes asked for, while the memory is rounded up to 256, since D3D12
    // wants constant buffer views in multiples of 256 bytes. Byte 255, written below, lies past
    // the requested size but inside the row.
    EXPECT_EQ(record.words[1], 240u);
    EXPECT_EQ(record.usage, 2u);
    uint8_t* bytes = Renderer::MapBuffer(mutableSet);
    ASSERT_NE(bytes, nullptr);
    bytes[255] = 1; // the view covers the whole 256-byte row

    // With data: type 1 is usage class 3, other types 2; the bytes are copied in.
    const uint32_t size = 16;
    const uint8_t initial[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const uint16_t withData = Renderer::CreateConstantSetWithData(1, &size, initial);
    ASSERT_TRUE(Renderer::GetConstantSetInfo(withData, record));
    EXPECT_EQ(record.usage, 3u);
    EXPECT_EQ(std::memcmp(Renderer::MapBuffer(withData), initial, sizeof(initial)), 0);
    EXPECT_EQ(Renderer::CreateConstantSetWithData(1, nullptr, initial), 0);

    // A duplicate is a new set of the same type and size.
    const uint16_t global = Renderer::CreateConstantSet(3, 4096);
    const uint16_t copy = Renderer::DuplicateConstantSet(global);
    ASSERT_NE(copy, 0);
    EXPECT_NE(copy, global);
    ASSERT_TRUE(Renderer::GetConstantSetInfo(copy, record));
    EXPECT_EQ(record.type, 3);
    EXPECT_EQ(record.words[1], 4096u);
    EXPECT_EQ(Renderer::DuplicateConstantSet(0), 0);

    GraphicsTest::RendererLogCapture log;
    // The range 1 to 65536 is missed by one at either end. The count below covers 65537 alone, as
    // the size is part of the logged line.
    EXPECT_EQ(Renderer::CreateConstantSet(2, 0), 0);
    EXPECT_EQ(Renderer::CreateConstantSet(2, 65537), 0);
    EXPECT_EQ(log.CountContaining("Constant set of 65537 bytes refused (1 to 65536)"), 1u);
    // Each release returns 0, the one for global included: its duplicate holds no reference to it.
    for (uint16_t handle : {mutableSet, withData, global, copy})
        EXPECT_EQ(Renderer::ReleaseConstantSet(handle), 0u);
    EXPECT_EQ(Renderer::MapBuffer(global), nullptr);
    EXPECT_FALSE(Renderer::GetConstantSetInfo(global, record));
}

TEST(ResourceInterfaceTest, ShaderPackageInstanceReleasesTheConstantSetItWasMadeWith)
{
    const uint16_t set = Renderer::CreateConstantSet(2, 64);
    const uint16_t instance = Renderer::CreateShaderPackageInstance(&set, 1, 69);
    ASSERT_NE(instance, 0);
    // Taken while both exist, so the drop by one is the set's buffer. The instance itself does not
    // count as a buffer.
    const uint32_t live = Renderer::GetLiveBufferCount();
    EXPECT_EQ(Renderer::ReleaseShaderPackageInstance(instance), 0u);
    EXPECT_EQ(Renderer::GetLiveBufferCount(), live - 1);
    EXPECT_EQ(Renderer::MapBuffer(set), nullptr);
}

TEST(ResourceInterfaceTest, FlushResourcesFreesEveryPendingSlot)
{
    ResourceList& vertices = ResourceList::Get(ResourceKind::VertexBuffer);
    RegisterVertexFormatStride(62, 12);
    const uint32_t first = Renderer::CreateVertexBuffer(0, 62, 3, nullptr, 0, 0);
    ASSERT_NE(first, 0u);
    Renderer::ReleaseVertexBuffer(first);
    // Not compared with an exact number, because earlier tests may have left released slots
    // pending too.
    EXPECT_GT(vertices.GetPendingCount(), 0u);
    Renderer::FlushResources();
    for (const ResourceListInfo& info : kResourceLists)
        EXPECT_EQ(ResourceList::Get(info.kind).GetPendingCount(), 0u) << info.name;
    // The freed slot is the next one handed out, before the high-water mark moves.
    const uint32_t highWater = vertices.GetHighWater();
    const uint32_t second = Renderer::CreateVertexBuffer(0, 62, 3, nullptr, 0, 0);
    EXPECT_EQ(second, first);
    EXPECT_EQ(vertices.GetHighWater(), highWater);
    Renderer::ReleaseVertexBuffer(second);
    Renderer::FlushResources();
    // Format 62 goes back to having no stride. The refused case in BuffersRecordFormatSizeAndFlags
    // depends on that when the tests run in another order.
    RegisterVertexFormatStride(62, 0);
}
} // namespace

namespace
{
TEST(ResourceInterfaceTest, FullScreenQuadLivesAtTheFirstBufferHandles)
{
    namespace Quad = Graphics::Internal::DefaultObjects;
    ASSERT_TRUE(Quad::RegisterQuadVertexFormat());
    EXPECT_EQ(GetVertexFormatStride(0), 20u);
    // The stride has to be registered first: the quad is made with format 0, and creation fails
    // for a format without a stride.
    ASSERT_TRUE(Quad::CreateDefaultVBandIBs(Quad::GetFullScreenQuad(), 0));

    BufferRecord record{};
    ASSERT_TRUE(Renderer::GetVertexBufferInfo(1, record));
    EXPECT_EQ(record.words[0], 20u);
    EXPECT_EQ(record.words[1], 80u);
    EXPECT_EQ(record.words[2], 0u);
    EXPECT_EQ(record.usage, 0u);
    // Four vertices of five floats, 4 * 20 = 80 bytes. Each starts with a corner of the square
    // from -1 to 1 and ends with a pair from 0 to 1 whose second value grows downwards: corner (1,
    // 1) has (1, 0) and corner (1, -1) has (1, 1).
    const float expected[20] = {1, 1, 0, 1, 0, -1, 1, 0, 0, 0, 1, -1, 0, 1, 1, -1, -1, 0, 0, 1};
    const std::vector<uint8_t> vertices = Renderer::ReadVertexBufferData(1);
    ASSERT_EQ(vertices.size(), sizeof(expected));
    EXPECT_EQ(std::memcmp(vertices.data(), expected, sizeof(expected)), 0);
    ASSERT_TRUE(Renderer::GetIndexBufferInfo(1, record));
    EXPECT_EQ(record.words[0], 57u);
    EXPECT_EQ(record.words[1], 12u);
    // Two triangles that share the edge between vertices 1 and 2, both clockwise with y pointing
    // up.
    const uint16_t indices[6] = {2, 1, 0, 3, 1, 2};
    EXPECT_EQ(std::memcmp(Renderer::ReadIndexBufferData(1).data(), indices, sizeof(indices)), 0);

    // The quad is never released, and ordinary buffers never get its handles.
    Renderer::ReleaseVertexBuffer(1);
    Renderer::ReleaseIndexBuffer(1);
    // The flush would free both slots if the two releases had counted.
    Renderer::FlushResources();
    EXPECT_TRUE(Renderer::GetVertexBufferInfo(1, record));
    EXPECT_TRUE(Renderer::GetIndexBufferInfo(1, record));
    const uint32_t index = Renderer::CreateIndexBuffer(0, 0, 6, indices, 0, 0);
    EXPECT_GE(index, 2u);
    Renderer::ReleaseIndexBuffer(index);
    // A format without a stride leaves the quad as it was.
    EXPECT_FALSE(Quad::CreateDefaultVBandIBs(Quad::GetFullScreenQuad(), 60));
    ASSERT_TRUE(Renderer::GetVertexBufferInfo(1, record));
    EXPECT_EQ(record.words[2], 0u);
}
} // namespace

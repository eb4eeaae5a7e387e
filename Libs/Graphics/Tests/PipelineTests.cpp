/*
 * Checks how shader package definitions become a numbered table of graphics pipelines, and how
 * draws later find their entry in it. A fixture builds one small definition in memory. Enumeration
 * expands each method into vertex formats x topologies x template configurations x sample counts,
 * and lookups then search a method's index range for a 64-bit key. The table is global, so tests
 * that enumerate call ResetPipelineStates first, or their indices would not start at 1. The last
 * test uses the same package records to judge whether a state block may be used with a package
 * instance and method.
 */
#include "Graphics/CommandRecords.h"
#include "Graphics/D3D12/Pipelines.h"
#include "Graphics/Renderer.h"
#include "Graphics/RendererLog.h"
#include "Graphics/ResourceList.h"
#include "Graphics/Vocabulary/ShaderDef.h"
#include "Graphics/VertexFormatStrides.h"

#include "GraphicsTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{
using namespace Graphics::Internal;

// Configurations: 0 mode 2 (one sample), 1 mode 1 (2/4/8), 2 mode 0 (all four), 3 mode 7 (bad).
// Templates: 0 -> config 0; 1 -> configs 1 and 2; 2 -> none; 3 -> config 3.
struct PipelineFixturePackage
{
    PipelineFormatConfig configs[4] = {{{28, 0, 0, 0}, 2, 1, 45, 0},
                                       {{28, 0, 0, 0}, 1, 1, 1000, 0},
                                       {{10, 28, 0, 0}, 0, 2, 40, 0},
                                       {{28, 0, 0, 0}, 7, 1, 45, 0}};
    PipelineTemplate templates[4] = {};
    ShaderProgram programs[2] = {};
    // Entry i names template i, so a test can pick any run of templates by offsetting into this
    // list.
    UnalignedU16 templateLists[4] = {{0}, {1}, {2}, {3}};
    UnalignedU32 formats[2] = {{5}, {9}};
    // The values 0 and 4 share topology type 3, while 1 has type 2. Tests choose among them by
    // offset and count.
    UnalignedU32 topologies[3] = {{0}, {4}, {1}};
    ShaderMethod methods[3] = {};
    ShaderPackage packages[2] = {};
    ShaderDefContents contents = {};

    // The definition is linked by raw pointers into this object's own arrays. A copy would still
    // point into the object it came from, so each test builds its fixture in place and edits it
    // there.
    PipelineFixturePackage()
    {
        templates[0].configs = configs;
        templates[0].configCount = 1;
        templates[1].configs = configs + 1;
        templates[1].configCount = 2;
        templates[3].configs = configs + 3;
        templates[3].configCount = 1;
        // Bits 32 and 33 are expected to land on bits 0 and 1, while the 0x80 of the next program
        // comes through from the low half, so both halves count towards the 32-bit mask.
        programs[0].textureMask = 0x0000000300000001ull; // bits 0, 32, 33 -> 0x3
        programs[1].textureMask = 0x80;
        // Method 0: vertex formats 5 and 9, topology 1 (lines), template 0.
        methods[0].vertexFormats = formats;
        methods[0].vertexFormatCount = 2;
        methods[0].topologies = topologies + 2;
        methods[0].topologyCount = 1;
        methods[0].templates = templateLists;
        methods[0].templateCount = 1;
        methods[0].stageMask = 3;
        methods[0].programs[0] = 0;
        methods[0].programs[1] = 1;
        // Method 1: nothing but templates 1 and 2 (2 + 3 + 4 samples, the empty template skipped).
        methods[1].templates = templateLists + 1;
        methods[1].templateCount = 2;
        // Only the pixel stage is present. programs[0] stays 0, which is also a valid program
        // index, so the stage mask alone tells that there is no vertex program.
        methods[1].stageMask = 2;
        methods[1].programs[1] = 0;
        // Method 2: no template, so no pipeline.
        packages[0].methods = methods;
        // Counts method 2 although it is left all zero, so that a method without pipelines still
        // gets a range and a log line.
        packages[0].methodCount = 3;
        // Keys, ranges and log lines use this index, not the package's position in the array.
        packages[0].index = 22;
        packages[1].index = 23; // no methods
        contents.platform = kShaderDefTargetDX12;
        contents.programs = programs;
        contents.programCount = 2;
        contents.templates = templates;
        contents.templateCount = 4;
        contents.packages = packages;
        contents.packageCount = 2;
    }
};

// Pins the key layout: package in bits 0-9, method in 10-15, the third field in 16-31, topology
// type in 32-39, the fourth field in 40-47, samples in 48-55 and vertex format in 56-63. The
// topology type is the last field of the state but sits in the middle of the key.
TEST(PipelineKeyTest, FieldsSitAtTheirBits)
{
    const PipelineLookupState state{0x3FF, 0x3F, 0x1234, 5, 8, 64, 3};
    // From the top: 0x40 is vertex format 64, 08 the samples, 05 the fourth field, 03 the topology
    // type and 1234 the third field. The low FFFF is 0x3F << 10 | 0x3FF.
    EXPECT_EQ(MakePipelineKey(state), 0x400805031234FFFFull);
    // Package and method are cut to their widths.
    EXPECT_EQ(MakePipelineKey({0x401, 0x41, 0, 0, 0, 0, 0}), 1u | 1u << 10);
    // In Direct3D 12 terms, 36 is the patch list with four control points and 4 is the patch
    // topology type.
    const TopologyEntry& patch = GetTopology(3);
    EXPECT_EQ(patch.topology, 36);
    EXPECT_EQ(patch.type, 4);
    EXPECT_EQ(GetTopology(4).indexed, 0);
}

TEST(PipelineEnumerationTest, MethodsGivePipelinesByFormatTopologyTemplateAndSamples)
{
    struct Case
    {
        const char* name;
        // The first values are offsets into the fixture's topologies and templateLists, not
        // topology or template numbers in themselves.
        uint32_t formatCount, topologyFirst, topologyCount, templateFirst, templateCount;
        std::vector<uint64_t> sampleBits; // of the pipelines, in order
        uint8_t vertexFormat;             // of the first pipeline
        uint8_t topologyType;             // of the first pipeline
    };
    // An empty format or topology list counts as one default choice, not as none: the first row
    // still gives a pipeline, with kNoVertexFormat and type 3. An empty template gives nothing. In
    // the third row, 1 format x 1 topology x (3 + 4) samples makes 7.
    const Case cases[] = {
        {"no format, no topology", 0, 0, 0, 0, 1, {1}, kNoVertexFormat, 3},
        {"two topologies", 0, 0, 2, 0, 1, {1, 1}, kNoVertexFormat, 3},
        {"mode 1 then mode 0", 1, 2, 1, 1, 1, {2, 4, 8, 1, 2, 4, 8}, 5, 2},
        {"template without configurations", 1, 0, 1, 2, 1, {}, 0, 0},
        {"bad mode counts as 0", 0, 0, 0, 3, 1, {1, 2, 4, 8}, kNoVertexFormat, 3},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Built anew for each case, because the lines below overwrite method 0.
        PipelineFixturePackage fixture;
        ShaderMethod& method = fixture.methods[0];
        method.vertexFormatCount = test.formatCount;
        method.topologies = fixture.topologies + test.topologyFirst;
        method.topologyCount = test.topologyCount;
        method.templates = fixture.templateLists + test.templateFirst;
        method.templateCount = test.templateCount;
        ResetPipelineStates();
        GraphicsTest::RendererLogCapture log;
        const uint32_t added = EnumeratePipelineStates(fixture.contents, fixture.packages[0], 0);
        ASSERT_EQ(added, test.sampleBits.size());
        EXPECT_EQ(GetGraphicsPipelineCount(), added + 1); // index 0 is never handed out
        EXPECT_EQ(GetPipelineKey(0), 0u);
        for (uint32_t i = 0; i < added; ++i)
            EXPECT_EQ(GetPipelineKey(1 + i) >> 48 & 0xFF, test.sampleBits[i]) << i;
        // With no pipeline added there is no first key to check, so the last two columns of that
        // row are not read.
        if (added != 0)
        {
            EXPECT_EQ(GetPipelineKey(1) >> 56, test.vertexFormat);
            EXPECT_EQ(GetPipelineKey(1) >> 32 & 0xFF, test.topologyType);
            EXPECT_EQ(GetPipelineKey(1) & 0xFFFF, 22u);
        }
        const std::string line = "Shader Package: 22.  Method: 0.  " + std::to_string(added) + " PSOs";
        EXPECT_EQ(log.CountContaining(line), 1u);
        // The bad mode is reported once, though it still yields four pipelines.
        EXPECT_EQ(log.CountContaining("Bad enum value in binary shaderdef"), test.templateFirst == 3 ? 1u : 0u);
    }
}

TEST(PipelineEnumerationTest, PackagesRecordRangesMasksAndEveryKeyIsFound)
{
    PipelineFixturePackage fixture;
    ResetPipelineStates();
    GraphicsTest::RendererLogCapture log;
    EnumerateShaderPackages(fixture.contents);

    // Method 0: 2 formats x 1 topology x 1 sample = 2; method 1: 3 + 4 = 7; method 2: none.
    EXPECT_EQ(GetShaderPackageMethodCount(22), 3u);
    EXPECT_EQ(GetShaderPackageMethodCount(23), 0u); // produced no pipeline
    const MethodPipelineRange m0 = GetMethodPipelineRange(22, 0);
    const MethodPipelineRange m1 = GetMethodPipelineRange(22, 1);
    const MethodPipelineRange m2 = GetMethodPipelineRange(22, 2);
    EXPECT_EQ(m0.first, 1u);
    EXPECT_EQ(m0.last, 2u);
    EXPECT_EQ(m1.first, 3u);
    EXPECT_EQ(m1.last, 9u);
    // Indices 1 to 9 are taken, so the empty method gets the next free index as both first and
    // last. By its numbers alone this range looks like one holding a single pipeline.
    EXPECT_EQ(m2.first, 10u);
    EXPECT_EQ(m2.last, 10u);
    EXPECT_EQ(m0.vertexTextureMask, 0x3u);
    EXPECT_EQ(m0.pixelTextureMask, 0x80u);
    EXPECT_EQ(m1.vertexTextureMask, 0u); // no vertex stage
    EXPECT_EQ(m1.pixelTextureMask, 0x3u);
    EXPECT_EQ(log.CountContaining("Shader Package: 22.  Method: 1.  7 PSOs"), 1u);
    EXPECT_EQ(log.CountContaining("Shader Package: 22.  Method: 2.  0 PSOs"), 1u);

    // Every pipeline is found by its own key within its method's range; keys are distinct.
    std::set<uint64_t> keys;
    for (uint32_t m = 0; m < 2; ++m)
    {
        const MethodPipelineRange range = GetMethodPipelineRange(22, m);
        // Both ends of a range are inclusive: 1 to 2 for method 0 and 3 to 9 for method 1.
        for (uint32_t index = range.first; index <= range.last; ++index)
        {
            const uint64_t key = GetPipelineKey(index);
            keys.insert(key);
            // Undoes MakePipelineKey. Only package and method need masks, as they share 16 bits;
            // the casts cut the other fields to width.
            const PipelineLookupState state{uint16_t(key & 0x3FF), uint8_t(key >> 10 & 0x3F), uint16_t(key >> 16),
                                            uint8_t(key >> 40),    uint8_t(key >> 48),        uint8_t(key >> 56),
                                            uint8_t(key >> 32)};
            EXPECT_EQ(FindPipelineState(state, range.first, range.last), index);
        }
    }
    // Samples 2, 4 and 8 occur in both configurations of template 1, so nine distinct keys also
    // prove that the key tells configurations apart.
    EXPECT_EQ(keys.size(), 9u);

    // The method without pipelines: its one-index range belongs to no method, so the lookup fails.
    const PipelineLookupState missing{22, 2, 0, 0, 1, kNoVertexFormat, 3};
    // 0 can mean "not found" because index 0 is never given to a pipeline.
    EXPECT_EQ(FindPipelineState(missing, m2.first, m2.last), 0u);
    EXPECT_EQ(log.CountContaining("Unable to locate appropriate Pipeline State Object. SP: 22 SM: 2 Vertex "
                                  "Format: 64 Topology: 3\nPossible causes include binding incorrect VB, "
                                  "wrong topology, etc.\n"),
              1u);
    // Each missing key is said once: one missed every frame, past the log's budget, leaves room
    // for a key that misses after it.
    for (int32_t frame = 0; frame < Graphics::RendererLog::kSiteBudget + 8; ++frame)
        EXPECT_EQ(FindPipelineState(missing, m2.first, m2.last), 0u);
    // Differs from the first missing key only in topology type, 1 instead of 3, which is enough to
    // earn its own message.
    const PipelineLookupState otherMissing{22, 2, 0, 0, 1, kNoVertexFormat, 1};
    EXPECT_EQ(FindPipelineState(otherMissing, m2.first, m2.last), 0u);
    // Still one message, after kSiteBudget + 9 lookups of this key.
    EXPECT_EQ(log.CountContaining("Unable to locate appropriate Pipeline State Object. SP: 22 SM: 2 Vertex "
                                  "Format: 64 Topology: 3\n"),
              1u);
    EXPECT_EQ(log.CountContaining("Unable to locate appropriate Pipeline State Object. SP: 22 SM: 2 Vertex "
                                  "Format: 64 Topology: 1\n"),
              1u);

    // A reload renumbers from 1 and finds the same keys again.
    ResetPipelineStates();
    EXPECT_EQ(GetGraphicsPipelineCount(), 1u);
    EXPECT_EQ(GetShaderPackageMethodCount(22), 0u);
    EnumerateShaderPackages(fixture.contents);
    EXPECT_EQ(GetMethodPipelineRange(22, 1).first, 3u);
    // Index 3 is method 1's first pipeline: template 1 begins with the mode 1 configuration, so 2
    // samples, and the empty format and topology lists give the defaults.
    EXPECT_EQ(GetPipelineKey(3), MakePipelineKey({22, 1, 1, 0, 2, kNoVertexFormat, 3}));
}

// The key holds the topology type, not the topology, so topologies 0 and 4 give two pipelines with
// one key. The lowest index within the range wins, and a range starting at 2 must not reach back
// to 1.
TEST(PipelineEnumerationTest, EqualKeysFindTheFirst)
{
    PipelineFixturePackage fixture;
    fixture.methods[0].vertexFormatCount = 0;
    fixture.methods[0].topologies = fixture.topologies; // topologies 0 and 4: same type
    fixture.methods[0].topologyCount = 2;
    ResetPipelineStates();
    ASSERT_EQ(EnumeratePipelineStates(fixture.contents, fixture.packages[0], 0), 2u);
    EXPECT_EQ(GetPipelineKey(1), GetPipelineKey(2));
    EXPECT_EQ(FindPipelineState({22, 0, 0, 0, 1, kNoVertexFormat, 3}, 1, 2), 1u);
    EXPECT_EQ(FindPipelineState({22, 0, 0, 0, 1, kNoVertexFormat, 3}, 2, 2), 2u);
}

TEST(PipelineEnumerationTest, FullTableHandsOutNoIndexPastItsEnd)
{
    // 2050 template entries x 4 samples = 8200 pipelines asked for.
    PipelineFixturePackage fixture;
    fixture.templates[1].configs = fixture.configs + 2; // mode 0 only
    fixture.templates[1].configCount = 1;
    // Every entry names template 1. The method keeps only a raw pointer to this data, so the
    // vector has to outlive the enumeration. If the table grows, 2050 x 4 must stay above its size
    // for the test to fill it.
    std::vector<UnalignedU16> many(2050, UnalignedU16{1});
    fixture.methods[0].vertexFormatCount = 0;
    fixture.methods[0].topologyCount = 0;
    fixture.methods[0].templates = many.data();
    fixture.methods[0].templateCount = 2050;
    ResetPipelineStates();
    GraphicsTest::RendererLogCapture log;
    // Index 0 is reserved and the last slot stays empty, so the usable indices run from 1 to
    // kMaxGraphicsPipelines - 2. The return value counts pipelines really added, not the 8200
    // asked for.
    EXPECT_EQ(EnumeratePipelineStates(fixture.contents, fixture.packages[0], 0), kMaxGraphicsPipelines - 2);
    EXPECT_EQ(GetGraphicsPipelineCount(), kMaxGraphicsPipelines - 1);
    EXPECT_NE(GetPipelineKey(kMaxGraphicsPipelines - 2), 0u);
    EXPECT_EQ(GetPipelineKey(kMaxGraphicsPipelines - 1), 0u);
    EXPECT_GE(log.CountContaining("Error: HotColdList.AddResource(), attempting to add more than 8192 items."), 1u);
    ResetPipelineStates();
}
TEST(PipelineEnumerationTest, GlobalStateBlocksAreValidatedAgainstInstanceAndPackage)
{
    using Graphics::Renderer;
    PipelineFixturePackage fixture;
    ResetPipelineStates();
    GraphicsTest::RendererLogCapture log;
    EnumerateShaderPackages(fixture.contents); // package 22: three methods
    // Must come before the blocks are validated: a vertex buffer counts as usable only while its
    // format has a stride.
    Graphics::RegisterVertexFormatStride(63, 16);
    const uint32_t usable = Renderer::CreateVertexBuffer(0, 63, 4, nullptr, 0, 0);
    ASSERT_NE(usable, 0u);
    const uint16_t instance22 = Renderer::CreateShaderPackageInstance(nullptr, 0, 22);
    // An instance can be made for a package without methods, so its row below fails on the method
    // check and not for lack of an instance.
    const uint16_t instance23 = Renderer::CreateShaderPackageInstance(nullptr, 0, 23);
    ASSERT_NE(instance22, 0);
    ASSERT_NE(instance23, 0);
    const uint32_t highWater = Graphics::ResourceList::Get(Graphics::ResourceKind::Texture).GetHighWater();
    // The first row lists texture 9, which has to lie below the high-water mark to count as handed
    // out.
    ASSERT_GE(highWater, 10u); // the built-in textures

    struct Case
    {
        const char* what;
        uint16_t statePackage;
        uint16_t instance;
        uint16_t method;
        uint32_t vertexBuffer;
        uint32_t texture; // listed as the block's only texture
        bool valid;
    };
    // Method 2 passes in the first row although it has no pipeline, since the method is checked
    // against the package's count of 3. Vertex buffer 0 means none. Apart from the row pairing
    // package 23 with its own instance, each failing row changes one value of the second row, so
    // its cause is clear.
    const Case cases[] = {
        {"matching", 22, instance22, 2, usable, 9, true},
        {"no vertex buffer", 22, instance22, 0, 0, 0, true},
        {"last texture handed out", 22, instance22, 0, 0, highWater - 1, true},
        {"other package", 23, instance22, 0, 0, 0, false},
        {"package without methods", 23, instance23, 0, 0, 0, false},
        {"method past the count", 22, instance22, 3, 0, 0, false},
        {"no such instance", 22, 0, 0, 0, 0, false},
        {"vertex buffer that does not exist", 22, instance22, 0, 0x7FFF, 0, false},
        {"texture never handed out", 22, instance22, 0, 0, highWater, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        Graphics::DrawState state{};
        state.shaderPackage = test.statePackage;
        state.vertexBuffer = test.vertexBuffer;
        state.textureCount = 1;
        // The index is narrowed to 16 bits, so the rows built from highWater rely on it being
        // below 65536.
        state.textures[0] = static_cast<uint16_t>(test.texture);
        const uint32_t block = Renderer::CreateStateBlock(state);
        // Creation succeeds for the bad rows too; their contents are judged only by
        // ValidateStateBlock.
        ASSERT_NE(block, 0u);
        EXPECT_EQ(Renderer::ValidateStateBlock(block, test.instance, test.method), test.valid);
        Renderer::ReleaseStateBlock(block);
        // A released block is refused whatever it held, including in the rows that were valid a
        // moment before.
        EXPECT_FALSE(Renderer::ValidateStateBlock(block, test.instance, test.method));
    }

    // A vertex buffer whose format lost its registration makes the block unusable.
    Graphics::DrawState state{};
    state.shaderPackage = 22;
    state.vertexBuffer = usable;
    const uint32_t block = Renderer::CreateStateBlock(state);
    EXPECT_TRUE(Renderer::ValidateStateBlock(block, instance22, 0));
    // Stride 0 removes the registration. Block and buffer are untouched, so the changed answer
    // shows that the stride is looked up at each validation and not remembered from creation.
    Graphics::RegisterVertexFormatStride(63, 0);
    EXPECT_FALSE(Renderer::ValidateStateBlock(block, instance22, 0));
    Renderer::ReleaseStateBlock(block);
    Renderer::ReleaseVertexBuffer(usable);
    Renderer::ReleaseShaderPackageInstance(instance22);
    Renderer::ReleaseShaderPackageInstance(instance23);
    ResetPipelineStates();
}
} // namespace

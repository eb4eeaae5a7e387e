// Our own shader sources (Data/Shaders) compile as the renderer's reload asks, and the package
// has the numbering the program relies on (Fixtures/RegistryNumbering.h).
#include "HlslCompiler/HlslCompiler.h"
#include "Platform/TextHash.h"
#include "ShaderCompiler/ShaderCompiler.h"
#include "ShaderCompiler/Tests/CompilerTestSupport.h"
#include "ShaderCompiler/Tests/OurShaderSources.h"
#include "ShaderCompiler/Tests/Fixtures/RegistryNumbering.h"
#include "ShaderCompiler/Tests/PackageTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ShaderSourcesTests
{
using PackageTestSupport::LoadedPackage;
using ShaderCompilerTest::OutputCapture;
using ShaderCompilerTest::TemporaryWorkingFolder;
namespace AutoGen = RegistryNumbering;

class ShaderSources : public testing::Test
{
protected:
    void SetUp() override
    {
        const ShaderCompilerTest::OurShaderSources sources;
        OutputCapture capture;
        const bool failed = VYK::RunShaderCompiler(sources.params);
        m_stderr = capture.Stderr();
        ASSERT_FALSE(failed) << m_stderr;
        m_package = std::make_unique<LoadedPackage>("ShaderAutoGen_Win64_DX12.bs");
        ASSERT_TRUE(m_package->accepted);
    }

    TemporaryWorkingFolder m_folder;
    std::string m_stderr;
    std::unique_ptr<LoadedPackage> m_package;
};

TEST_F(ShaderSources, CompileWithoutWarningsAndReadBack)
{
    EXPECT_EQ(m_stderr, "") << "warnings or collisions in our own sources";
    EXPECT_EQ(PackageTestSupport::IndependentSummary("ShaderAutoGen_Win64_DX12.bs"),
              PackageTestSupport::RendererSummary(*m_package));
}

TEST_F(ShaderSources, NumberingIsTheRegistrys)
{
    const auto& c = m_package->contents;
    ASSERT_EQ(c.packageCount, AutoGen::kShaderPackageCount);
    for (uint32_t i = 0; i < c.packageCount; ++i)
        EXPECT_EQ(c.packages[i].index, i);
    for (const AutoGen::NamedSet& set : AutoGen::kNamedSets)
    {
        SCOPED_TRACE(set.name);
        if (set.compute)
        {
            ASSERT_LT(set.package, c.computePackageCount);
            EXPECT_EQ(c.computePackages[set.package].nameHash, Platform::HashString(set.name));
            continue;
        }
        const auto& package = c.packages[set.package];
        EXPECT_EQ(package.nameHash, Platform::HashString(set.name));
        if (set.mutableSet == AutoGen::kNoMutableSet)
        {
            EXPECT_EQ(package.mutableCount, 0);
        }
        else
        {
            ASSERT_EQ(package.mutableCount, 1);
            EXPECT_EQ(+package.mutables[0].id, set.mutableSet); // records in the packed data: by value
        }
    }

    uint32_t globals = 0;
    uint32_t mutables = 0;
    for (uint32_t i = 0; i < c.constantSetCount; ++i)
    {
        const auto& set = c.constantSets[i];
        if (set.kind == 0)
        {
            EXPECT_EQ(set.id, globals++);
        }
        if (set.kind == 1)
        {
            ASSERT_EQ(set.id, mutables++);
            EXPECT_EQ(set.size, AutoGen::kMutableSetBytes[set.id]) << set.id;
        }
    }
    EXPECT_EQ(globals, 27u);
    EXPECT_EQ(mutables, AutoGen::kMutableSetTypeCount);
}

TEST_F(ShaderSources, SamplerSlotsAreTheLayeredPackagesOnly)
{
    const auto& c = m_package->contents;
    for (uint32_t i = 0; i < c.packageCount; ++i)
    {
        SCOPED_TRACE(i);
        const auto& package = c.packages[i];
        uint32_t rows = 0;
        for (const AutoGen::SamplerSlot& slot : AutoGen::kSamplerSlots)
        {
            // The third slot is known only by its hash; a sampler set has two registers, so
            // our packages name two slots.
            if (slot.package != i || slot.slot >= 2)
                continue;
            ASSERT_LT(uint32_t(slot.slot), package.nameCount);
            EXPECT_EQ(+package.names[slot.slot].words[0], slot.nameHash);
            EXPECT_EQ(+package.names[slot.slot].words[1], uint32_t(slot.slot));
            ++rows;
        }
        EXPECT_EQ(package.nameCount, rows);
    }
}

// The model and layered packages name their techniques and material textures as the table
// does, method by method and slot by slot. (The shadow and depth passes of models read two of
// the same textures in another order, which one set of sources cannot declare twice: the
// registry keeps those two slots.)
TEST_F(ShaderSources, TechniquesAndMaterialTexturesAreTheTables)
{
    const auto& c = m_package->contents;
    auto inSources = [](uint32_t package) {
        for (uint32_t second : AutoGen::kModelSecondPackages)
            if (package == second)
                return false;
        return true;
    };
    for (const AutoGen::NamedMethod& row : AutoGen::kNamedMethods)
    {
        SCOPED_TRACE(testing::Message() << "package " << row.package << " method " << row.method);
        ASSERT_LT(row.package, c.packageCount);
        const auto& package = c.packages[row.package];
        ASSERT_LT(row.method, package.methodCount);
        EXPECT_EQ(+package.methods[row.method].nameHash, row.nameHash); // packed records: by value
    }
    for (const auto& row : AutoGen::kNamedTextureSlots)
    {
        if (!inSources(row.package))
            continue;
        SCOPED_TRACE(testing::Message() << "package " << row.package << " slot " << row.slot);
        ASSERT_LT(row.package, c.packageCount);
        const auto& package = c.packages[row.package];
        bool found = false;
        for (uint32_t t = 0; t < package.textureCount; ++t)
        {
            const uint32_t hash = package.textures[t].nameHash, slot = package.textures[t].slot;
            found = found || (hash == row.nameHash && slot == uint32_t(row.slot));
        }
        EXPECT_TRUE(found);
    }
}

// The terrain cache bake draws into its temporaries on pipelines 92-98 and dispatches its two
// kernel tables: the targets and variants are there.
TEST_F(ShaderSources, TerrainCacheBakePipelinesAndKernels)
{
    const auto& c = m_package->contents;
    for (const AutoGen::BakePipeline& row : AutoGen::kBakePipelines)
    {
        SCOPED_TRACE(row.pipeline);
        ASSERT_LT(row.pipeline, c.templateCount);
        const auto& pipeline = c.templates[row.pipeline];
        ASSERT_EQ(pipeline.configCount, 1u);
        const auto& config = pipeline.configs[0];
        const uint32_t targets = uint32_t(
            std::count_if(row.formats.begin(), row.formats.end(), [](uint32_t format) { return format != 0; }));
        ASSERT_EQ(uint32_t(config.nColorTargets), targets); // packed records: by value
        for (uint32_t t = 0; t < targets; ++t)
            EXPECT_EQ(uint32_t(config.pColorFormats[t]), row.formats[t]) << t;
    }
    for (const AutoGen::BakeKernels& row : AutoGen::kBakeKernels)
    {
        ASSERT_LT(row.computePackage, c.computePackageCount);
        EXPECT_EQ(uint32_t(c.computePackages[row.computePackage].kernelCount), row.kernels) << row.computePackage;
    }
}

// The passes the world draws into the frame's targets with take its 10-bit colour format,
// single-sampled as the frame always is (with its depth, or none for the strategic view's flat
// passes into the resolve target); the leader scene's own 10-bit back buffer takes any count.
TEST_F(ShaderSources, TheWorldsPassesTakeTheFramesTenBitTargetsSingleSampled)
{
    constexpr uint32_t kTenBit = 24, kFrameDepth = 45, kNoDepth = 1000;
    const struct
    {
        uint32_t pipeline, depth, aaMode;
    } rows[] = {{0, kFrameDepth, 2},  {2, kFrameDepth, 2},  {22, kFrameDepth, 2}, {41, kFrameDepth, 2},
                {45, kFrameDepth, 2}, {49, kFrameDepth, 2}, {59, kFrameDepth, 2}, {75, kFrameDepth, 2},
                {83, kNoDepth, 2},    {89, kFrameDepth, 2}, {31, kFrameDepth, 0}};
    const auto& c = m_package->contents;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.pipeline);
        ASSERT_LT(row.pipeline, c.templateCount);
        const auto& pipeline = c.templates[row.pipeline];
        bool found = false;
        for (uint32_t k = 0; k < pipeline.configCount; ++k)
        {
            const auto& config = pipeline.configs[k];
            if (config.nColorTargets == 1 && config.pColorFormats[0] == kTenBit)
            {
                found = true;
                EXPECT_EQ(uint32_t(config.nDepthFormat), row.depth); // packed records: by value
                EXPECT_EQ(uint32_t(config.nAAMode), row.aaMode);
            }
            else
                EXPECT_EQ(uint32_t(config.nAAMode), 0u) << k;
        }
        EXPECT_TRUE(found);
    }
}

// Every number the leader scene draws with is a method of its package, and each of them draws
// the coloured vertices on the main and additive passes' pipelines.
TEST_F(ShaderSources, LeaderMethodsDrawOnTheMainAndAdditivePipelines)
{
    const auto& c = m_package->contents;
    ASSERT_LT(AutoGen::kLeaderPackage, c.packageCount);
    const auto& package = c.packages[AutoGen::kLeaderPackage];
    ASSERT_EQ(uint32_t(package.methodCount), AutoGen::kLeaderMethodCount);
    for (uint32_t m = 0; m < package.methodCount; ++m)
    {
        SCOPED_TRACE(testing::Message() << "method " << m);
        const auto& method = package.methods[m];
        std::vector<uint32_t> templates, formats;
        for (uint32_t t = 0; t < method.templateCount; ++t)
            templates.push_back(uint32_t(method.templates[t].value)); // packed records: by value
        for (uint32_t f = 0; f < method.vertexFormatCount; ++f)
            formats.push_back(uint32_t(method.vertexFormats[f].value));
        for (uint32_t pipeline : AutoGen::kLeaderPassPipelines)
            EXPECT_NE(std::find(templates.begin(), templates.end(), pipeline), templates.end()) << pipeline;
        EXPECT_NE(std::find(formats.begin(), formats.end(), AutoGen::kColouredVertexFormat), formats.end());
    }
}

// Every state value the particle views draw with is a method of the effects' particle package,
// on exactly the pipelines of those views, with the particle vertices.
TEST_F(ShaderSources, ParticleMethodsDrawOnTheirViewsPipelines)
{
    const auto& c = m_package->contents;
    ASSERT_LT(AutoGen::kParticlePackage, c.packageCount);
    const auto& package = c.packages[AutoGen::kParticlePackage];
    // The previewer's are the last.
    ASSERT_EQ(uint32_t(package.methodCount), std::end(AutoGen::kParticleMethods)[-1].lastState + 1);
    for (const AutoGen::ParticleMethod& row : AutoGen::kParticleMethods)
        for (uint32_t m = row.firstState; m <= row.lastState; ++m)
        {
            SCOPED_TRACE(testing::Message() << "method " << m);
            ASSERT_LT(m, uint32_t(package.methodCount));
            const auto& method = package.methods[m];
            std::vector<uint32_t> templates, wanted;
            for (uint32_t t = 0; t < method.templateCount; ++t)
                templates.push_back(uint32_t(method.templates[t].value)); // packed records: by value
            for (uint32_t p = 0; p < row.pipelineCount; ++p)
                wanted.push_back(row.firstPipeline + 2 * p);
            std::sort(templates.begin(), templates.end());
            EXPECT_EQ(templates, wanted);
            ASSERT_EQ(uint32_t(method.vertexFormatCount), 1u);
            EXPECT_EQ(uint32_t(method.vertexFormats[0].value), AutoGen::kParticleVertexFormat);
        }
}

// The terrain cells' vertex shader places its corners as the device's path does, so it reads
// the record's cell origin and copy offset (b0), the terrain block's hex-to-world rows (b7, the
// instance's first set) and the view block's view-projection (b8, its second), and nothing else
// of those blocks.
TEST_F(ShaderSources, TerrainCellVertexShaderReadsTheRowsThatPlaceItsCorners)
{
    constexpr uint32_t kTerrainCellsPackage = 66;
    const auto& c = m_package->contents;
    ASSERT_LT(kTerrainCellsPackage, c.packageCount);
    const auto& package = c.packages[kTerrainCellsPackage];
    ASSERT_EQ(package.nameHash, Platform::HashString("TerrainCells"));
    ASSERT_EQ(uint32_t(package.mutableCount), 2u);
    EXPECT_EQ(+package.mutables[0].slot, 0u); // b7
    EXPECT_EQ(+package.mutables[1].slot, 1u); // b8
    ASSERT_GT(package.methodCount, 0u);
    const uint32_t program = package.methods[0].programs[0];
    ASSERT_LT(program, c.programCount);
    const auto& vertex = c.programs[program];
    ASSERT_EQ(uint32_t(vertex.stage), 0u);
    EXPECT_EQ(uint32_t(vertex.constantBufferMask), (1u << 0) | (1u << 7) | (1u << 8));
    ASSERT_GT(uint32_t(vertex.variantCount), 0u);

    ID3D11ShaderReflection* reflection = nullptr;
    ASSERT_EQ(D3DReflect(vertex.variants[0].code, vertex.variants[0].size, IID_ID3D11ShaderReflection,
                         reinterpret_cast<void**>(&reflection)),
              S_OK);
    D3D11_SHADER_DESC desc{};
    ASSERT_EQ(reflection->GetDesc(&desc), S_OK);
    // register -> (offset, size) of each variable read
    std::map<uint32_t, std::vector<std::pair<uint32_t, uint32_t>>> read;
    for (uint32_t b = 0; b < desc.ConstantBuffers; ++b)
    {
        D3D11_SHADER_BUFFER_DESC buffer{};
        ID3D11ShaderReflectionConstantBuffer* constants = reflection->GetConstantBufferByIndex(b);
        ASSERT_EQ(constants->GetDesc(&buffer), S_OK);
        uint32_t reg = ~0u;
        for (uint32_t r = 0; r < desc.BoundResources; ++r)
        {
            D3D11_SHADER_INPUT_BIND_DESC bind{};
            if (reflection->GetResourceBindingDesc(r, &bind) == S_OK && bind.Type == D3D_SIT_CBUFFER &&
                std::string(bind.Name) == buffer.Name)
                reg = bind.BindPoint;
        }
        D3D11_SHADER_VARIABLE_DESC variable{};
        for (uint32_t v = 0; constants->GetVariableByIndex(v)->GetDesc(&variable) == S_OK; ++v)
            if (variable.uFlags & D3D_SVF_USED)
                read[reg].push_back({variable.StartOffset, variable.Size});
    }
    reflection->Release();
    using Rows = std::vector<std::pair<uint32_t, uint32_t>>;
    EXPECT_EQ(read[0], (Rows{{0, 64}})); // the record's four rows: origin at 8, copy offset at 32
    EXPECT_EQ(read[7], (Rows{{0, 64}})); // rows A, B, C and O
    EXPECT_EQ(read[8], (Rows{{0, 64}})); // the view-projection
    EXPECT_EQ(read.size(), 3u);
}

TEST_F(ShaderSources, VertexFormatsMatchTheTableElementByElement)
{
    const auto& c = m_package->contents;
    ASSERT_EQ(c.auxiliaryListCount, AutoGen::kVertexFormatCount);
    for (uint32_t i = 0; i < c.auxiliaryListCount; ++i)
    {
        SCOPED_TRACE(i);
        const auto& format = c.auxiliaryLists[i];
        EXPECT_EQ(format.index, i);
        const AutoGen::FormatRow& row = AutoGen::kVertexFormats[i];
        uint32_t count = 0;
        while (count < AutoGen::kMaxFormatElements && row[count].semantic != AutoGen::kNoSemantic)
            ++count;
        ASSERT_EQ(format.count, count);
        for (uint32_t e = 0; e < count; ++e)
        {
            EXPECT_EQ(+format.entries[e].words[2], row[e].semantic) << e;
            EXPECT_EQ(+format.entries[e].words[0], row[e].format) << e;
            EXPECT_EQ(+format.entries[e].words[3], row[e].offset) << e;
        }
    }
}

// The package the build compiles in the run tree (sources named from there) serves what this
// compile makes: the quad's and the UI's pipelines, the UI sets' methods and the size of each
// set's draw record.
TEST_F(ShaderSources, KeepWhatTheStagedPackageServes)
{
    const LoadedPackage staged(STAGED_SHADER_PACKAGE);
    ASSERT_TRUE(staged.accepted);
    const auto& ours = m_package->contents;
    const auto& theirs = staged.contents;
    // Depth format 0 takes any depth buffer; a Vyk pipeline names one or none (1000), and the
    // UI draws without one.
    auto configs = [](const PackageTestSupport::PipelineTemplate& t) {
        std::vector<std::vector<uint32_t>> list;
        for (uint32_t c = 0; c < t.configCount; ++c)
            list.push_back({t.configs[c].nColorTargets, t.configs[c].pColorFormats[0],
                            t.configs[c].nDepthFormat == 0 ? 1000u : t.configs[c].nDepthFormat});
        return list;
    };
    for (uint32_t pipeline : {0u, 73u})
    {
        SCOPED_TRACE(pipeline);
        ASSERT_LT(pipeline, ours.templateCount);
        EXPECT_EQ(configs(ours.templates[pipeline]), configs(theirs.templates[pipeline]));
    }
    auto recordSize = [](const PackageTestSupport::ShaderDefContents& c, uint32_t id) {
        for (uint32_t i = 0; i < c.constantSetCount; ++i)
            if (c.constantSets[i].kind == 2 && c.constantSets[i].id == id)
                return uint32_t(c.constantSets[i].size);
        return 0u;
    };
    for (uint32_t i = 0; i < theirs.packageCount; ++i)
    {
        const auto& other = theirs.packages[i];
        SCOPED_TRACE(other.index);
        ASSERT_LT(other.index, ours.packageCount);
        const auto& mine = ours.packages[other.index];
        ASSERT_EQ(mine.methodCount, other.methodCount);
        for (uint32_t m = 0; m < other.methodCount; ++m)
        {
            SCOPED_TRACE(m);
            const auto& a = mine.methods[m];
            const auto& b = other.methods[m];
            EXPECT_EQ(+a.stageMask, +b.stageMask);
            // Methods drawn with vertex input take the set's vertex format.
            if (b.vertexFormatCount != 0)
            {
                ASSERT_EQ(+a.vertexFormatCount, +b.vertexFormatCount);
                EXPECT_EQ(+a.vertexFormats[0].value, +b.vertexFormats[0].value);
            }
            for (uint32_t k = 0; k < b.templateCount; ++k)
            {
                bool found = false;
                for (uint32_t j = 0; j < a.templateCount; ++j)
                    found = found || a.templates[j].value == b.templates[k].value;
                EXPECT_TRUE(found) << "pipeline " << b.templates[k].value;
            }
            if (b.constantSetCount != 0)
            {
                ASSERT_NE(+a.constantSetCount, 0);
                EXPECT_EQ(recordSize(ours, a.constantSetIds[0].value), recordSize(theirs, b.constantSetIds[0].value));
            }
        }
    }
}

} // namespace ShaderSourcesTests

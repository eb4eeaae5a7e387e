// Pipeline objects made from a shader package on the software device: descriptions of every
// numbered pipeline, creation on job threads, compute pipelines and the reload.
#include "Graphics/D3D12/DescriptorHeaps.h"
#include "Graphics/D3D12/InputLayouts.h"
#include "Graphics/D3D12/MipPipelines.h"
#include "Graphics/D3D12/Pipelines.h"
#include "Graphics/D3D12/RootSignature.h"
#include "Graphics/D3D12/SamplerPairs.h"
#include "Graphics/D3D12/StateTables.h"
#include "Graphics/Renderer.h"
#include "Graphics/Vocabulary/ShaderDef.h"

#include "GraphicsTestSupport.h"

#include "D3D12/D3D12.h"
#include "D3D12/D3D12PipelineState.h"
#include "D3D12/D3D12RootSignature.h"
#include "D3D12/D3D12Test.h"
#include "D3D12/ShaderBlob.h"
#include "Platform/MemoryBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace Graphics::Internal;

constexpr uint32_t kObjectFormatFull = 40; // POSITION + TEXCOORD0
constexpr uint32_t kObjectPackage = 22;
constexpr uint32_t kObjectComputePackage = 2;

std::vector<uint8_t> ObjectShader(uint8_t stage, std::vector<const char*> inputs)
{
    D3D12ShaderBlob::Shader shader;
    shader.stage = stage;
    shader.rootParameters = 1; // the root constant buffer
    for (const char* name : inputs)
    {
        // The element starts zeroed and at most size - 1 characters are copied, so the semantic
        // always ends with a terminator.
        D3D12ShaderBlob::InputElement element{};
        std::strncpy(element.semantic, name, sizeof(element.semantic) - 1);
        shader.inputs.push_back(element);
    }
    return D3D12ShaderBlob::Write(shader);
}

// Programs: 0 vertex (POSITION, TEXCOORD), 1 pixel, 2 compute, 3 vertex reading NORMAL (its
// pipeline fails), 4 compute as source text (no pipeline), 5 vertex without input.
// Package 22: method 0 = vertex format 40, templates 0 (one sample) and 1 (2/4/8 samples, no
// depth): 4 pipelines; method 1 = program 3: 1 pipeline that fails; method 2 = no vertex
// format, no topology: 1 pipeline. Compute package 2: kernel 0 compiled, kernel 1 not.
struct ObjectPackage
{
    // The records below refer to each other and to these byte vectors by raw pointer. The object
    // therefore has to stay where it was built until Write has run; a copy would still point into
    // the first object.
    std::vector<uint8_t> code[6] = {ObjectShader(D3D12ShaderBlob::kVertex, {"POSITION", "TEXCOORD"}),
                                    ObjectShader(D3D12ShaderBlob::kPixel, {}),
                                    ObjectShader(D3D12ShaderBlob::kCompute, {}),
                                    ObjectShader(D3D12ShaderBlob::kVertex, {"NORMAL"}),
                                    ObjectShader(D3D12ShaderBlob::kCompute, {}),
                                    ObjectShader(D3D12ShaderBlob::kVertex, {})};
    ShaderVariant variants[6][2] = {};
    ShaderProgram programs[6] = {};
    // The second field picks the sample counts: 2 stands for one sample, 1 for 2, 4 and 8, and 0,
    // used by the capacity test, for all four. The next two are the number of targets and the
    // depth format, where 1000 ends up as no depth buffer.
    PipelineFormatConfig configs[2] = {{{28, 0, 0, 0}, 2, 1, 45, 0}, {{28, 10, 0, 0}, 1, 2, 1000, 0}};
    PipelineTemplate templates[2] = {};
    BlendStateRecord blend{};
    DepthRasterStateRecord depthRaster{};
    SamplerStateRecord sampler{};
    // Methods point at the start of this list and take templateCount entries, so a count of 1
    // means template 0 alone.
    UnalignedU16 templateLists[2] = {{0}, {1}};
    UnalignedU32 formats[1] = {{kObjectFormatFull}};
    UnalignedU32 topologies[1] = {{0}};
    ShaderMethod methods[4] = {};
    ShaderPackage package{};
    ComputeKernel kernels[2] = {};
    ComputePackage computePackage{};
    ShaderDefContents contents{};

    ObjectPackage()
    {
        for (uint32_t i = 0; i < 6; ++i)
        {
            // A variant of another kind first: the pipeline takes the kind-3 one.
            variants[i][0] = {code[1].data(), uint32_t(code[1].size()), 1};
            // The wrong variant holds the pixel program's code, so choosing by position instead of
            // by kind would put a pixel shader in the vertex stage.
            variants[i][1] = {code[i].data(), uint32_t(code[i].size()), 3};
            programs[i].variants = variants[i];
            programs[i].variantCount = 2;
        }
        // Marks the program as source text, so kernel 1, which uses it, gets no pipeline although
        // its variants hold compiled code.
        programs[4].codeForm = 2;
        for (uint32_t i = 0; i < 2; ++i)
        {
            templates[i].configs = configs + i;
            templates[i].configCount = 1;
            templates[i].index = uint16_t(i);
            // Templates name state records by their index field and not by position: blend index 3
            // and depth index 2 are each the only entry of their table.
            templates[i].blendState = 3;
            templates[i].depthRasterState = 2;
        }
        blend.index = 3;
        blend.writeMask = 0xF;
        blend.blendEnable = 1;
        blend.srcBlend = 4; // source alpha
        depthRaster.index = 2;
        depthRaster.depthEnable = 1;
        depthRaster.cullMode = 0; // clockwise: back faces
        sampler.maxLod = 8;
        // Fills a method that uses the given vertex program and pixel program 1. Without input,
        // the format and topology counts stay 0, which still has to give one pipeline per template
        // configuration and sample count.
        auto method = [&](ShaderMethod& m, uint32_t vertexProgram, uint32_t templateCount, bool input) {
            m.stageMask = 3;
            m.programs[0] = vertexProgram;
            m.programs[1] = 1;
            m.templates = templateLists;
            m.templateCount = templateCount;
            if (input)
            {
                m.vertexFormats = formats;
                m.vertexFormatCount = 1;
                m.topologies = topologies;
                m.topologyCount = 1;
            }
        };
        method(methods[0], 0, 2, true);
        method(methods[1], 3, 1, true);
        method(methods[2], 5, 1, false);
        // methodCount is 3 below, so this fourth method is left out unless a test raises the
        // count.
        method(methods[3], 0, 1, true); // used by the reload only
        package.methods = methods;
        package.methodCount = 3;
        package.index = kObjectPackage;
        kernels[0].program = 2;
        kernels[1].program = 4;
        computePackage.kernels = kernels;
        computePackage.kernelCount = 2;
        computePackage.index = kObjectComputePackage;
        contents.platform = kShaderDefTargetDX12;
        contents.programs = programs;
        contents.programCount = 6;
        contents.packages = &package;
        contents.packageCount = 1;
        contents.computePackages = &computePackage;
        contents.computePackageCount = 1;
        contents.templates = templates;
        contents.templateCount = 2;
        contents.blendStates = &blend;
        contents.blendStateCount = 1;
        contents.depthRasterStates = &depthRaster;
        contents.depthRasterStateCount = 1;
        contents.samplers = &sampler;
        contents.samplerCount = 1;
    }
    // Serialises the records as they are now, so a test has to make its changes before calling
    // this.
    void Write(Platform::MemoryBuffer& buffer) { ASSERT_NE(WriteShaderDef(buffer, contents), 0u); }
};

class PipelineObjectTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, &m_device), S_OK);
        // The third number is the byte offset: TEXCOORD0 starts at 12, after the three floats of
        // POSITION.
        const VertexElement full[2] = {{0, 2, 0, 0}, {2, 1, 12, 0}}; // POSITION float3, TEXCOORD0 float2
        ASSERT_TRUE(RegisterVertexFormat(kObjectFormatFull, full, 2));
        // Throws away errors left from before, so that each test counts only its own.
        D3D12Test::TakeDeviceErrors();
    }
    void TearDown() override
    {
        // Pipelines go first, while the device that made them is still held.
        ShutdownPipelines();
        // Registering no elements removes the format. The tables outlive the test, so the layouts
        // are rebuilt without it.
        RegisterVertexFormat(kObjectFormatFull, nullptr, 0);
        BuildInputLayouts();
        m_device->Release();
        // One test hides this export. Showing it again here keeps later tests working even if that
        // test stops early.
        D3D12Test::HideExport("D3D12SerializeVersionedRootSignature", false);
    }
    PipelineSetup Setup(bool use11 = true) { return {m_device, 1, use11}; }
    // On failure the expectation is recorded and a zeroed copy comes back, so the caller goes on
    // and its own checks fail too.
    static D3D12Test::PipelineStateCopy CopyOf(uint32_t index)
    {
        D3D12Test::PipelineStateCopy copy{};
        EXPECT_TRUE(D3D12Test::GetPipelineStateCopy(GetGraphicsPipeline(index), copy)) << index;
        return copy;
    }

    ID3D12Device* m_device = nullptr;
};

TEST_F(PipelineObjectTest, EveryNumberedPipelineIsDescribedAndCreated)
{
    ObjectPackage package;
    Platform::MemoryBuffer buffer;
    package.Write(buffer);
    GraphicsTest::RendererLogCapture log;
    ASSERT_TRUE(InitFromShaderDef(Setup(), buffer));
    // The capture starts before the start-up call, because these lines are written while it runs.
    EXPECT_EQ(log.CountContaining("PSO creation took "), 1u);
    EXPECT_EQ(log.CountContaining("Shader Package: 22.  Method: 0.  4 PSOs"), 1u);
    // The count includes index 0, which stands for no pipeline: 4 + 1 + 1 pipelines give 7.
    ASSERT_EQ(GetGraphicsPipelineCount(), 7u); // 1-6

    // Method 0: template 0 (one sample), then template 1 (2, 4, 8 samples, no depth buffer).
    const MethodPipelineRange method0 = GetMethodPipelineRange(kObjectPackage, 0);
    // first and last are both part of the range, so 1 to 4 are the four pipelines.
    ASSERT_EQ(method0.first, 1u);
    ASSERT_EQ(method0.last, 4u);
    struct Expected
    {
        uint32_t samples, targets, secondFormat, depthFormat;
        int32_t multisample;
    };
    // One row per pipeline in numbering order: template order first, then rising sample count.
    // Multisampling is on exactly where there is more than one sample.
    const Expected expected[4] = {{1, 1, 0, 45, 0}, {2, 2, 10, 0, 1}, {4, 2, 10, 0, 1}, {8, 2, 10, 0, 1}};
    for (uint32_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const D3D12Test::PipelineStateCopy copy = CopyOf(1 + i);
        EXPECT_EQ(copy.rootSignature, GetSharedRootSignature());
        EXPECT_EQ(copy.stageMask, 0x3u);
        const D3D12_GRAPHICS_PIPELINE_STATE_DESC& desc = copy.graphics;
        EXPECT_EQ(desc.SampleDesc.Count, expected[i].samples);
        EXPECT_EQ(desc.SampleDesc.Quality, 0u);
        EXPECT_EQ(desc.NumRenderTargets, expected[i].targets);
        EXPECT_EQ(desc.RTVFormats[0], DXGI_FORMAT(28));
        EXPECT_EQ(uint32_t(desc.RTVFormats[1]), expected[i].secondFormat);
        EXPECT_EQ(uint32_t(desc.DSVFormat), expected[i].depthFormat);
        EXPECT_EQ(desc.RasterizerState.MultisampleEnable, expected[i].multisample);
        EXPECT_EQ(desc.RasterizerState.CullMode, D3D12_CULL_MODE_BACK);
        EXPECT_EQ(desc.DepthStencilState.DepthEnable, 1);
        EXPECT_EQ(desc.BlendState.RenderTarget[0].BlendEnable, 1);
        EXPECT_EQ(desc.BlendState.RenderTarget[0].SrcBlend, D3D12_BLEND_SRC_ALPHA);
        EXPECT_EQ(desc.SampleMask, 0xFFFFFFFFu);
        EXPECT_EQ(desc.InputLayout.NumElements, 2u);
        EXPECT_EQ(desc.PrimitiveTopologyType, D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE);
        EXPECT_EQ(desc.NodeMask, 1u);
        // The size matches program 0's own code, while the kind-1 variant before it holds the
        // pixel program.
        EXPECT_EQ(desc.VS.BytecodeLength, package.code[0].size()); // the kind-3 variant
    }
    // The debug name is made of package and method, so all four pipelines of this method would
    // share it.
    EXPECT_EQ(std::u16string(GetGraphicsPipeline(1)->GetName()), u"SP_22:0");

    // Method 1's vertex shader reads NORMAL, which format 40 lacks: that pipeline is refused and
    // stays null, but its index and key remain, so the lookup still finds it.
    const MethodPipelineRange method1 = GetMethodPipelineRange(kObjectPackage, 1);
    EXPECT_EQ(method1.first, 5u);
    EXPECT_EQ(GetGraphicsPipeline(5), nullptr);
    PipelineLookupState lookup{uint16_t(kObjectPackage), 1, 0, 0, 1, uint8_t(kObjectFormatFull), 3};
    // The lookup compares keys and returns an index, not a pipeline. A caller can therefore get 5
    // here and still has to handle the null behind it.
    EXPECT_EQ(FindPipelineState(lookup, method1.first, method1.last), 5u);
    // Exactly one error also shows that the device accepted every other description. Taking the
    // list empties it.
    const std::vector<std::string> errors = D3D12Test::TakeDeviceErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("reads NORMAL0"), std::string::npos) << errors[0];

    // Method 2: no vertex input, an empty layout and key vertex format 64.
    const D3D12Test::PipelineStateCopy noInput = CopyOf(6);
    EXPECT_EQ(noInput.graphics.InputLayout.NumElements, 0u);
    // The top byte of a key is the vertex format. 64 is the number that stands for no input, one
    // that RegisterVertexFormat refuses.
    EXPECT_EQ(GetPipelineKey(6) >> 56, 64u);

    // Compute: kernel 0 gets index 1 with its word; kernel 1 (source text) gets none.
    EXPECT_EQ(GetComputePipelineIndex(kObjectComputePackage, 0), 1u);
    EXPECT_EQ(GetComputePipelineIndex(kObjectComputePackage, 1), 0u);
    // The word holds the kernel above bit 8 and the package below it, so kernel 0 of package 2
    // gives 2.
    EXPECT_EQ(GetComputePipelineWord(1), 0u << 8 | kObjectComputePackage);
    // Index 0 is reserved here as well, so one compute pipeline makes the count 2.
    EXPECT_EQ(GetComputePipelineCount(), 2u);
    D3D12Test::PipelineStateCopy compute{};
    ASSERT_TRUE(D3D12Test::GetPipelineStateCopy(GetComputePipeline(1), compute));
    EXPECT_TRUE(compute.compute);
    EXPECT_EQ(GetPipelineDescription(1), nullptr); // the description area is gone
}

TEST_F(PipelineObjectTest, ReloadRenumbersAndRecreatesKeepingStates)
{
    ObjectPackage first;
    Platform::MemoryBuffer firstBuffer;
    first.Write(firstBuffer);
    ASSERT_TRUE(InitFromShaderDef(Setup(), firstBuffer));
    // Read before the reload, so the comparison at the end does not depend on how the record's
    // number maps to a D3D12 value.
    const D3D12_BLEND startBlend = GetBlendState(3).desc.RenderTarget[0].SrcBlend;

    ObjectPackage second; // one method more, and a blend state the reload must not apply
    second.package.methodCount = 4;
    // The first package has 4 here, so applying this record would change the blend state read back
    // below.
    second.blend.srcBlend = 1;
    Platform::MemoryBuffer secondBuffer;
    second.Write(secondBuffer);
    ASSERT_TRUE(ReloadFromShaderDef(secondBuffer));
    D3D12Test::TakeDeviceErrors(); // method 1's refusal, as at start-up

    // Index 0 plus seven pipelines. Had the numbering carried on from the first load, the count
    // would be higher.
    ASSERT_EQ(GetGraphicsPipelineCount(), 8u); // renumbered from 1: 4 + 1 + 1 + 1
    EXPECT_EQ(GetShaderPackageMethodCount(kObjectPackage), 4u);
    for (uint32_t method = 0; method < 4; ++method)
    {
        const MethodPipelineRange range = GetMethodPipelineRange(kObjectPackage, method);
        for (uint32_t index = range.first; index <= range.last; ++index)
        {
            const uint64_t key = GetPipelineKey(index);
            // Takes the key apart into the fields of a lookup: package in the low 10 bits, method
            // in the next 6, vertex format in the top byte. For index 6 the low 16 bits are 22 +
            // (2 << 10) = 2070.
            PipelineLookupState state{uint16_t(key & 0x3FF), uint8_t((key >> 10) & 0x3F), uint16_t(key >> 16),
                                      uint8_t(key >> 40),    uint8_t(key >> 48),          uint8_t(key >> 56),
                                      uint8_t(key >> 32)};
            // Every index has to find itself, which also means that no two keys within a method's
            // range are the same.
            EXPECT_EQ(FindPipelineState(state, range.first, range.last), index);
            // Only method 1, whose vertex shader reads NORMAL, has no pipeline; this holds after
            // the renumbering too.
            EXPECT_EQ(GetGraphicsPipeline(index) == nullptr, method == 1) << index;
        }
    }
    EXPECT_EQ(GetGraphicsPipeline(8), nullptr); // past the count
    EXPECT_EQ(GetBlendState(3).desc.RenderTarget[0].SrcBlend, startBlend);
    EXPECT_EQ(GetComputePipelineIndex(kObjectComputePackage, 0), 1u);

    // A refused package leaves the pipelines as they are.
    Platform::MemoryBuffer refused;
    second.contents.platform = 2;
    second.Write(refused);
    // The platform has to be checked before the old pipelines are given up, or the next line would
    // find none.
    EXPECT_FALSE(ReloadFromShaderDef(refused));
    EXPECT_NE(GetGraphicsPipeline(1), nullptr);
}

TEST_F(PipelineObjectTest, EveryIndexUpToTheCapacityIsCreated)
{
    // One method asking for 8200 pipelines: 410 uses of a template of five every-count
    // configurations. The counter numbers 8190 (1-8190); all of them must be created.
    ObjectPackage package;
    // Each configuration asks for all four sample counts, so one use of the template is 20
    // requests and 410 uses are 8,200.
    PipelineFormatConfig five[5];
    for (PipelineFormatConfig& config : five)
        config = {{28, 0, 0, 0}, 0, 1, 45, 0};
    package.templates[0].configs = five;
    package.templates[0].configCount = 5;
    // The package only points at this list and at five, so both have to live until Write has run.
    std::vector<UnalignedU16> many(410, UnalignedU16{0});
    package.methods[0].templates = many.data();
    package.methods[0].templateCount = 410;
    package.package.methodCount = 1;
    Platform::MemoryBuffer buffer;
    package.Write(buffer);
    GraphicsTest::RendererLogCapture log;
    ASSERT_TRUE(InitFromShaderDef(Setup(), buffer));
    // The count again includes index 0: 8,191 stands for indices 1 to 8,190, and the last ten
    // requests get no number.
    ASSERT_EQ(GetGraphicsPipelineCount(), kMaxGraphicsPipelines - 1);
    uint32_t missing = 0;
    // The loop ends at the last numbered index, so a pipeline lost at the end of the final job
    // would be counted.
    for (uint32_t index = 1; index < kMaxGraphicsPipelines - 1; ++index)
        missing += GetGraphicsPipeline(index) == nullptr ? 1 : 0;
    EXPECT_EQ(missing, 0u);
    EXPECT_EQ(GetGraphicsPipeline(0), nullptr);
    EXPECT_EQ(log.CountContaining("Shader Package: 22.  Method: 0.  8190 PSOs"), 1u);

    struct JobCase
    {
        uint32_t count, jobs;
    };
    // One job for every 50 or part of 50: 8,150 is exactly 163 jobs, and 8,191 needs one more for
    // the last 41.
    const JobCase jobCases[] = {{1, 1}, {50, 1}, {51, 2}, {8150, 163}, {8191, 164}};
    for (const JobCase& c : jobCases)
        EXPECT_EQ(GetPipelineCreationJobCount(c.count), c.jobs) << c.count;
}

TEST_F(PipelineObjectTest, FailedStartUpCreatesNothing)
{
    ObjectPackage package;
    Platform::MemoryBuffer buffer;
    package.Write(buffer);
    // The versioned serialiser asked for but missing: no root signature, no pipeline.
    D3D12Test::HideExport("D3D12SerializeVersionedRootSignature", true);
    GraphicsTest::RendererLogCapture log;
    EXPECT_FALSE(InitFromShaderDef(Setup(true), buffer));
    EXPECT_EQ(log.CountContaining("Root signature serialisation"), 1u);
    EXPECT_EQ(GetSharedRootSignature(), nullptr);
    // Only the reserved index 0 is counted.
    EXPECT_EQ(GetGraphicsPipelineCount(), 1u);
    EXPECT_EQ(GetGraphicsPipeline(1), nullptr);
    // The buffer itself is valid; the reload is refused because the start-up before it did not
    // succeed.
    EXPECT_FALSE(ReloadFromShaderDef(buffer)); // nothing to reload into

    // A package for another renderer is refused before anything is made.
    ObjectPackage other;
    other.contents.platform = 2;
    Platform::MemoryBuffer otherBuffer;
    other.Write(otherBuffer);
    // Shown again so that the platform is the only reason left for the second refusal.
    D3D12Test::HideExport("D3D12SerializeVersionedRootSignature", false);
    EXPECT_FALSE(InitFromShaderDef(Setup(), otherBuffer));
    EXPECT_EQ(GetSharedRootSignature(), nullptr);
}

TEST_F(PipelineObjectTest, StartUpAlsoMakesMipPipelinesAndSamplerPairs)
{
    // The sampler pairs are written to this node's sampler heap, so it has to exist before
    // start-up.
    ASSERT_TRUE(Graphics::CreateNodeDescriptorHeaps(m_device, 0, 1024));
    ObjectPackage package;
    package.sampler.index = 0;
    package.sampler.minFilter = 3; // anisotropic
    Platform::MemoryBuffer buffer;
    package.Write(buffer);
    // Before start-up a pair is the null handle, so the checks after it cannot pass on old values.
    EXPECT_EQ(GetSamplerPair(0, 0, 0).ptr, 0u);
    ASSERT_TRUE(InitFromShaderDef(Setup(), buffer));
    D3D12Test::TakeDeviceErrors(); // method 1's refused pipeline

    // Mip generation: the compute pipeline and its root signature, and a graphics pipeline only
    // for formats that both render and sample.
    D3D12Test::RootSignatureCopy root;
    ASSERT_TRUE(D3D12Test::GetRootSignatureCopy(GetMipComputeRootSignature(), root));
    // 0x3E denies root access to the five graphics stages, vertex to pixel, as a compute signature
    // needs none of them.
    EXPECT_EQ(uint32_t(root.flags), 0x3Eu);
    ASSERT_EQ(root.parameters.size(), 3u);
    EXPECT_EQ(root.parameters[0].type, D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS);
    ASSERT_EQ(root.staticSamplers.size(), 1u);
    // 0x14 is linear for minification and magnification and point between mips, so each level is
    // filtered from a single source level.
    EXPECT_EQ(uint32_t(root.staticSamplers[0].Filter), 0x14u);
    ASSERT_TRUE(D3D12Test::GetRootSignatureCopy(GetMipGraphicsRootSignature(), root));
    // 0x1F allows the input assembler and denies every graphics stage but pixel, which matches the
    // one parameter being visible to pixel shaders.
    EXPECT_EQ(uint32_t(root.flags), 0x1Fu);
    ASSERT_EQ(root.parameters.size(), 1u);
    EXPECT_EQ(root.parameters[0].visibility, D3D12_SHADER_VISIBILITY_PIXEL);
    D3D12Test::PipelineStateCopy compute{};
    ASSERT_TRUE(D3D12Test::GetPipelineStateCopy(GetMipComputePipeline(), compute));
    EXPECT_TRUE(compute.compute);
    struct FormatCase
    {
        uint32_t format;
        bool pipeline;
    };
    const FormatCase formats[] = {{28, true},  {2, true},   {42, false}, {45, false},
                                  {27, false}, {71, false}, {0, false}};
    for (const FormatCase& c : formats)
    {
        ID3D12PipelineState* pipeline = GetMipGraphicsPipeline(c.format);
        EXPECT_EQ(pipeline != nullptr, c.pipeline) << c.format;
        D3D12Test::PipelineStateCopy copy{};
        // Formats that get no pipeline have nothing more to check.
        if (pipeline && D3D12Test::GetPipelineStateCopy(pipeline, copy))
        {
            EXPECT_EQ(uint32_t(copy.graphics.RTVFormats[0]), c.format);
            EXPECT_EQ(copy.graphics.RasterizerState.CullMode, D3D12_CULL_MODE_NONE);
            EXPECT_EQ(copy.graphics.DepthStencilState.DepthEnable, 0);
            EXPECT_EQ(copy.graphics.BlendState.RenderTarget[0].RenderTargetWriteMask, 0xF);
        }
    }
    for (uint32_t i = 0; i < kMipTargetHeapCount; ++i)
        EXPECT_NE(GetMipTargetHeap(i), nullptr) << i;

    // Sampler pairs: pair (a, b) is slot 2(12a + b) of the node's shader-visible sampler heap.
    const Graphics::SamplerHeap& visible = Graphics::GetNodeDescriptorHeaps(0).samplerHeap;
    // Each pair takes two neighbouring descriptors. Pair (5, 7) is number 67 and starts at
    // descriptor 134; the last one, (11, 11), starts at 286. First, middle and last values would
    // show a and b being swapped.
    for (uint32_t a : {0u, 5u, 11u})
        for (uint32_t b : {0u, 7u, 11u})
            EXPECT_EQ(GetSamplerPair(0, a, b).ptr, visible.gpuStart.ptr + 2ull * (12 * a + b) * visible.increment)
                << a << "," << b;
    // There are 12 choices on each side. An index of 12 has to give the null handle, as the
    // formula would lead to descriptor 288, past the table.
    EXPECT_EQ(GetSamplerPair(0, 12, 0).ptr, 0u);
    EXPECT_EQ(GetSamplerPair(1, 0, 0).ptr, 0u); // a node the device lacks
    EXPECT_TRUE(D3D12Test::TakeDeviceErrors().empty());

    // TearDown calls this a second time, so shutting down twice has to be harmless. The heaps are
    // released only afterwards, once no pair refers to them.
    ShutdownPipelines();
    EXPECT_EQ(GetMipComputePipeline(), nullptr);
    EXPECT_EQ(GetSamplerPair(0, 0, 0).ptr, 0u);
    Graphics::ReleaseNodeDescriptorHeaps(0);

    // "Using RS1.1" only when version 1.1 is chosen.
    struct VersionCase
    {
        bool hidden, allowed, chosen;
    };
    // Version 1.1 needs both the export and the caller's consent; the second and third case each
    // take one of them away. The last case also leaves the export visible.
    for (const VersionCase& c :
         {VersionCase{false, true, true}, VersionCase{true, true, false}, VersionCase{false, false, false}})
    {
        D3D12Test::HideExport("D3D12SerializeVersionedRootSignature", c.hidden);
        // A new capture on every pass clears the lines, so each case counts only its own.
        GraphicsTest::RendererLogCapture log;
        EXPECT_EQ(ChooseRootSignature11(m_device, c.allowed), c.chosen);
        EXPECT_EQ(log.CountContaining("Using RS1.1"), c.chosen ? 1u : 0u);
    }
}

TEST_F(PipelineObjectTest, GlobalConstantSetsFillThePackageSlots)
{
    ObjectPackage package;
    // Globals 1 (64 bytes) and 5 (past the two handles), and dynamic set 7 (48 bytes).
    ConstantSetRecord sets[3] = {};
    // id is what bindings and methods refer to. For a global set it is also the position in the
    // caller's handle array, so 5 does not fit an array of two.
    sets[0].id = 1;
    sets[0].size = 64;
    sets[1].id = 5;
    sets[1].size = 16;
    sets[2].id = 7;
    // Kind 2 marks the set as dynamic: it gets no handle, and its size shows up as the package's
    // dynamic size.
    sets[2].kind = 2;
    sets[2].size = 48;
    package.contents.constantSets = sets;
    package.contents.constantSetCount = 3;
    UnalignedU32 dynamicIds[1] = {{7}};
    package.methods[0].constantSetIds = dynamicIds;
    package.methods[0].constantSetCount = 1;
    // Each pair is a set id and a slot: set 1 goes to slot 2, and set 3, for which the caller has
    // no handle, would go to slot 0.
    GlobalConstantSetBinding bindings[2] = {{1, 2}, {3, 0}}; // the second names no handle
    package.package.globals = bindings;
    package.package.globalCount = 2;
    package.computePackage.globals = bindings;
    package.computePackage.globalCount = 1;
    Platform::MemoryBuffer buffer;
    package.Write(buffer);

    uint16_t handles[2] = {};
    // The array belongs to the caller and start-up writes the new handles into it.
    const InitResultState globals{2, handles};
    GraphicsTest::RendererLogCapture log;
    ASSERT_TRUE(InitFromShaderDef(Setup(), buffer, &globals));
    D3D12Test::TakeDeviceErrors();
    // No set has id 0, so this entry stays as it was.
    EXPECT_EQ(handles[0], 0);
    ASSERT_NE(handles[1], 0);
    EXPECT_EQ(log.CountContaining("Global constant set 5 out of range (2 sets)"), 1u);
    // The bad binding costs a log line only: start-up succeeds and its slot stays 0.
    EXPECT_EQ(log.CountContaining("Package 22: global constant set 3 at slot 0 out of range"), 1u);

    uint32_t slots = 0;
    const uint16_t* placed = GetPackageGlobals(kObjectPackage, slots);
    // Slots 0 to 2, since the highest one bound is 2.
    ASSERT_EQ(slots, 3u);
    EXPECT_EQ(placed[2], handles[1]);
    EXPECT_EQ(placed[0], 0);
    EXPECT_EQ(GetPackageDynamicSize(kObjectPackage), 48u);
    placed = GetComputePackageGlobals(kObjectComputePackage, slots);
    // For the compute package the number is 1 although the handle sits at slot 2, so it is not the
    // highest slot plus one.
    EXPECT_EQ(slots, 1u);
    EXPECT_EQ(placed[2], handles[1]);

    // A reload keeps them.
    ObjectPackage plain;
    Platform::MemoryBuffer plainBuffer;
    plain.Write(plainBuffer);
    ASSERT_TRUE(ReloadFromShaderDef(plainBuffer));
    D3D12Test::TakeDeviceErrors();
    // This package has neither global nor dynamic sets, so the values can only come from the first
    // load.
    EXPECT_EQ(GetPackageGlobals(kObjectPackage, slots)[2], handles[1]);
    EXPECT_EQ(GetPackageDynamicSize(kObjectPackage), 48u);
    // The handle was given to the caller, so the test releases it.
    Graphics::Renderer::ReleaseConstantSet(handles[1]);
}

TEST(InputLayoutTest, LayoutsFollowTheRegisteredFormats)
{
    const VertexElement elements[3] = {{0, 2, 0, 0}, {7, 29, 12, 0}, {13, 3, 16, 0}}; // POSITION, COLOR1, BINORMAL
    ASSERT_TRUE(RegisterVertexFormat(41, elements, 3));
    // Registering only records the elements; the layouts read below are made from them here.
    BuildInputLayouts();
    const D3D12_INPUT_LAYOUT_DESC& layout = GetInputLayout(41);
    ASSERT_EQ(layout.NumElements, 3u);
    // The semantic number is split into the name and index D3D12 wants: number 7 becomes COLOR
    // with index 1.
    EXPECT_STREQ(layout.pInputElementDescs[1].SemanticName, "COLOR");
    EXPECT_EQ(layout.pInputElementDescs[1].SemanticIndex, 1u);
    EXPECT_EQ(uint32_t(layout.pInputElementDescs[1].Format), 28u); // VEF_BYTE4_UNORM
    EXPECT_EQ(layout.pInputElementDescs[2].AlignedByteOffset, 16u);
    // One bit per semantic number: 0, 7 and 13 give 1 + 128 + 8192 = 8321.
    EXPECT_EQ(GetInputLayoutSemanticMask(41), 1u | 1u << 7 | 1u << 13);
    EXPECT_EQ(GetInputLayout(64).NumElements, 0u);
    EXPECT_EQ(GetInputLayout(64).pInputElementDescs, nullptr);

    // TEXCOORD0 is number 2, so TEXCOORD3 is 5. The search respects case and reports a miss as
    // kSemanticCount.
    EXPECT_EQ(FindSemantic("TEXCOORD3"), 5u);
    EXPECT_EQ(FindSemantic("texcoord3"), kSemanticCount);
    EXPECT_EQ(GetSemanticName(14), nullptr);

    GraphicsTest::RendererLogCapture log;
    // 14 is the first number past the last semantic, 13, which the first registration uses.
    const VertexElement badSemantic[1] = {{14, 0, 0, 0}};
    const VertexElement badFormat[1] = {{0, 40, 0, 0}};
    EXPECT_FALSE(RegisterVertexFormat(64, elements, 1));
    EXPECT_FALSE(RegisterVertexFormat(41, badSemantic, 1));
    EXPECT_FALSE(RegisterVertexFormat(41, badFormat, 1));
    // The array has only three elements, so the count has to be refused before any of them is
    // read.
    EXPECT_FALSE(RegisterVertexFormat(41, elements, kMaxVertexElements + 1));
    EXPECT_EQ(log.CountContaining("Vertex format"), 4u);
    EXPECT_EQ(GetInputLayout(41).NumElements, 3u); // refusals change nothing
    // The table is shared by the whole process, so the format is removed and the layouts rebuilt
    // for the tests that follow.
    RegisterVertexFormat(41, nullptr, 0);
    BuildInputLayouts();
}
} // namespace

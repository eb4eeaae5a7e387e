#include "ShaderPackageTable.h"

#include "Graphics/ShaderDef.h"

#include "D3D12/ShaderBlob.h"
#include "Platform/MemoryBuffer.h"

#include <cstring>
#include <vector>

namespace ShaderPackageGen
{
using namespace Graphics::Internal;

namespace
{
// Root parameter of the texture table in the renderer's root signatures.
constexpr uint8_t kTextureTableParameter = 2;

std::vector<uint8_t> StandInShader(uint8_t stage, std::initializer_list<const char*> inputs,
                                   uint32_t textureEntries = 0, uint8_t behaviour = D3D12ShaderBlob::kNoBehaviour)
{
    D3D12ShaderBlob::Shader shader;
    shader.stage = stage;
    shader.behaviour = behaviour;
    shader.samplerRegister = 0; // sampler state 0: point
    shader.rootParameters = 1; // the root constant buffer
    shader.textureTable = kTextureTableParameter;
    shader.textureEntries = textureEntries;
    for (const char* name : inputs)
    {
        D3D12ShaderBlob::InputElement element{};
        std::strncpy(element.semantic, name, sizeof(element.semantic) - 1);
        shader.inputs.push_back(element);
    }
    return D3D12ShaderBlob::Write(shader);
}

// Programs: 0 the quad's vertex shader (POSITION, TEXCOORD), 1 a pixel shader, 2 a vertex
// shader without input (the UI sets draw from their own buffers later), 3 a compute kernel,
// 4 the quad's pixel shader. The quad's two name the software device's reference behaviours,
// so its draws become pixels there (colour times texture 0 at TEXCOORD0); the others stay
// records only.
constexpr uint32_t kProgramCount = 5;
// Texture slots the UI sets read: the pixel shader slots 0 and 1, their vertex shader slot 1
// (so one texture is read by both stages). The code declares them too, so the device sees an
// empty entry the programs read.
constexpr uint32_t kPixelTextures = 0x3;
constexpr uint32_t kVertexTextures = 0x2;
constexpr uint32_t kVariantKind = 3; // compiled code the pipelines take

struct Table
{
    std::vector<uint8_t> code[kProgramCount] = {
        StandInShader(D3D12ShaderBlob::kVertex, {"POSITION", "TEXCOORD"}, 0, D3D12ShaderBlob::kPassThroughVertex),
        StandInShader(D3D12ShaderBlob::kPixel, {}, kPixelTextures),
        StandInShader(D3D12ShaderBlob::kVertex, {}, kVertexTextures),
        StandInShader(D3D12ShaderBlob::kCompute, {}),
        StandInShader(D3D12ShaderBlob::kPixel, {}, kPixelTextures, D3D12ShaderBlob::kColorTimesTexturePixel)};
    ShaderVariant variants[kProgramCount] = {};
    ShaderProgram programs[kProgramCount] = {};
    // One target of format 28, one sample, depth format 45.
    PipelineFormatConfig config{{28, 0, 0, 0}, 2, 1, 45, 0};
    PipelineTemplate pipelineTemplate{};
    BlendStateRecord blend{};
    DepthRasterStateRecord depthRaster{};
    SamplerStateRecord samplers[2] = {};
    UnalignedU16 templateList[1] = {{0}};
    UnalignedU32 quadFormat[1] = {{0}};
    UnalignedU32 triangleList[1] = {{0}};
    ShaderMethod methods[4] = {};
    ShaderPackage packages[4] = {};
    ComputeKernel kernel{};
    ComputePackage computePackage{};
    ShaderDefContents contents{};

    Table()
    {
        for (uint32_t i = 0; i < kProgramCount; ++i)
        {
            variants[i] = {code[i].data(), uint32_t(code[i].size()), kVariantKind};
            programs[i].variants = &variants[i];
            programs[i].variantCount = 1;
        }
        programs[1].textureMask = kPixelTextures;
        programs[4].textureMask = kPixelTextures;
        programs[2].textureMask = kVertexTextures;
        pipelineTemplate.configs = &config;
        pipelineTemplate.configCount = 1;
        // Alpha blending: source over what is there (opaque draws replace it).
        blend.writeMask = 0xF;
        blend.blendEnable = 1;
        blend.srcBlend = 4;       // source alpha
        blend.destBlend = 5;      // one minus source alpha
        blend.srcBlendAlpha = 1;  // one
        blend.destBlendAlpha = 5; // one minus source alpha
        depthRaster.cullMode = 2; // none
        samplers[0].maxLod = 16.0f;
        samplers[0].magFilter = samplers[0].minFilter = samplers[0].mipFilter = 1; // point
        samplers[1] = samplers[0];
        samplers[1].index = 1;
        samplers[1].magFilter = samplers[1].minFilter = samplers[1].mipFilter = 2; // linear
        const uint32_t numbers[4] = {kQuadPackage, kFontPackage, kMenuPackage, kLinePackage};
        for (uint32_t i = 0; i < 4; ++i)
        {
            ShaderMethod& method = methods[i];
            method.stageMask = 3;
            method.programs[0] = i == 0 ? 0 : 2;
            method.programs[1] = i == 0 ? 4 : 1;
            method.templates = templateList;
            method.templateCount = 1;
            if (i == 0)
            {
                method.vertexFormats = quadFormat;
                method.vertexFormatCount = 1;
                method.topologies = triangleList;
                method.topologyCount = 1;
            }
            packages[i].methods = &method;
            packages[i].methodCount = 1;
            packages[i].index = numbers[i];
        }
        kernel.program = 3;
        computePackage.kernels = &kernel;
        computePackage.kernelCount = 1;
        contents.platform = kShaderDefTargetDX12;
        contents.programs = programs;
        contents.programCount = kProgramCount;
        contents.packages = packages;
        contents.packageCount = 4;
        contents.computePackages = &computePackage;
        contents.computePackageCount = 1;
        contents.templates = &pipelineTemplate;
        contents.templateCount = 1;
        contents.blendStates = &blend;
        contents.blendStateCount = 1;
        contents.depthRasterStates = &depthRaster;
        contents.depthRasterStateCount = 1;
        contents.samplers = samplers;
        contents.samplerCount = 2;
    }
};
} // namespace

uint64_t BuildShaderPackage(Platform::MemoryBuffer& buffer)
{
    Table table;
    return WriteShaderDef(buffer, table.contents);
}
} // namespace ShaderPackageGen

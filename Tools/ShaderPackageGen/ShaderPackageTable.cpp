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
// shader without input (the UI sets draw from their own records), 3 a compute kernel, 4 the
// quad's pixel shader, then one pixel shader per UI behaviour (kUIBehaviours). The quad's two
// name the software device's reference pair, so its draws become pixels there (colour times
// texture 0 at TEXCOORD0); each UI pixel shader names the device's behaviour for its set and
// variant; program 1 stays records only.
constexpr uint8_t kFirstUIBehaviour = D3D12ShaderBlob::kUIQuad;
constexpr uint8_t kLastUIBehaviour = D3D12ShaderBlob::kUIPerspectiveGrid;
constexpr uint32_t kFirstUIProgram = 5;
constexpr uint32_t kProgramCount = kFirstUIProgram + (kLastUIBehaviour - kFirstUIBehaviour + 1);
// Texture slots the UI sets read: the pixel shader slots 0 and 1, their vertex shader slot 1
// (so one texture is read by both stages). The code declares them too, so the device sees an
// empty entry the programs read. The UI behaviours read up to four (texture and mask, each of
// one or two handles).
constexpr uint32_t kPixelTextures = 0x3;
constexpr uint32_t kVertexTextures = 0x2;
constexpr uint32_t kUITextures = 0xF;
constexpr uint32_t kVariantKind = 3; // compiled code the pipelines take

// The UI's shader sets: their methods are the variants the UI draws with, each naming the
// device's behaviour for it (none: a plain program, records only). A method with a behaviour
// takes the vertex format and topology of the set's draws; every method takes triangle lists
// and template 0 too, and one without a behaviour no vertex input, for draws of other code.
constexpr uint32_t kMaxUIMethods = 23;
struct UIPackage
{
    uint32_t package;
    uint32_t vertexFormat; // kNoVertexInput: the draws bind no vertex buffer
    uint32_t topology;     // index of the renderer's topology table
    uint32_t recordBytes;  // the per-draw record: the package's dynamic constant set
    uint32_t methodCount;
    uint8_t behaviours[kMaxUIMethods];
};
constexpr uint32_t kNoVertexInput = 64;
constexpr uint32_t kUITemplate = 73; // the template the UI's command sets name

using B = D3D12ShaderBlob::Behaviour;
constexpr UIPackage kUIPackages[] = {
    // MenuShader: quads by draw mode (1 plain, 2-5, 7, 8 masked, 9-10 sweeps; 0 and the
    // others' even twins are the two-handle forms), colour boxes 6 and 17, perspective 22.
    {kMenuPackage,
     10,
     2,
     208,
     23,
     {B::kUIQuad,
      B::kUIQuad,
      B::kUIMaskedQuad,
      B::kUIMaskedQuad,
      B::kUIMaskedQuad,
      B::kUIMaskedQuad,
      B::kUIColorBox,
      B::kUIMaskedQuad,
      B::kUIMaskedQuad,
      B::kUISweepQuad,
      B::kUISweepQuad,
      0,
      0,
      0,
      0,
      0,
      0,
      B::kUIColorBoxClipped,
      0,
      0,
      0,
      0,
      B::kUIPerspectiveQuad}},
    // FontShader: 1 plain, 4 clipped.
    {kFontPackage, 11, 2, 112, 5, {0, B::kUIText, 0, 0, B::kUITextClipped}},
    // UILineShader: the line control's 2 plain and 3 clipped.
    {kLinePackage, kNoVertexInput, 2, 2176, 4, {0, 0, B::kUILine, B::kUILineClipped}},
    // GridShader: 0-1 plain, 2-3 clipped, 4-5 perspective (the odd ones for one-handle textures).
    {kGridPackage,
     11,
     0,
     528,
     6,
     {B::kUIGrid, B::kUIGrid, B::kUIGridClipped, B::kUIGridClipped, B::kUIPerspectiveGrid,
      B::kUIPerspectiveGrid}},
};
constexpr uint32_t kUIPackageCount = sizeof(kUIPackages) / sizeof(kUIPackages[0]);
constexpr uint32_t kPackageCount = 1 + kUIPackageCount;
// The formats a UI target may have (the application's, the swap chain's and the tests').
constexpr uint16_t kUITargetFormats[] = {24, 28, 87, 10, 29};
constexpr uint32_t kUIConfigCount = sizeof(kUITargetFormats) / sizeof(kUITargetFormats[0]);

struct Table
{
    std::vector<uint8_t> code[kProgramCount];
    ShaderVariant variants[kProgramCount] = {};
    ShaderProgram programs[kProgramCount] = {};
    // One target of format 28, one sample, depth format 45.
    PipelineFormatConfig config{{28, 0, 0, 0}, 2, 1, 45, 0};
    // The UI's: one target of any of its formats, one sample, any depth.
    PipelineFormatConfig uiConfigs[kUIConfigCount] = {};
    // Templates by index; the quad's is 0, the UI's kUITemplate, the others copies of 0.
    PipelineTemplate pipelineTemplates[kUITemplate + 1] = {};
    BlendStateRecord blend{};
    DepthRasterStateRecord depthRaster{};
    SamplerStateRecord samplers[2] = {};
    UnalignedU16 templateList[1] = {{0}};
    UnalignedU16 uiTemplateList[2] = {{0}, {kUITemplate}};
    UnalignedU32 quadFormat[1] = {{0}};
    UnalignedU32 triangleList[1] = {{0}};
    UnalignedU32 uiFormats[kUIPackageCount][1] = {};
    UnalignedU32 uiTopologies[kUIPackageCount][2] = {};
    UnalignedU32 uiRecordSets[kUIPackageCount][1] = {};
    ConstantSetRecord recordSets[kUIPackageCount] = {};
    ShaderMethod quadMethod{};
    ShaderMethod uiMethods[kUIPackageCount][kMaxUIMethods] = {};
    ShaderPackage packages[kPackageCount] = {};
    ComputeKernel kernel{};
    ComputePackage computePackage{};
    ShaderDefContents contents{};

    Table()
    {
        code[0] = StandInShader(D3D12ShaderBlob::kVertex, {"POSITION", "TEXCOORD"}, 0,
                                D3D12ShaderBlob::kPassThroughVertex);
        code[1] = StandInShader(D3D12ShaderBlob::kPixel, {}, kPixelTextures);
        code[2] = StandInShader(D3D12ShaderBlob::kVertex, {}, kVertexTextures);
        code[3] = StandInShader(D3D12ShaderBlob::kCompute, {});
        code[4] = StandInShader(D3D12ShaderBlob::kPixel, {}, kPixelTextures,
                                D3D12ShaderBlob::kColorTimesTexturePixel);
        for (uint32_t b = kFirstUIBehaviour; b <= kLastUIBehaviour; ++b)
            code[kFirstUIProgram + b - kFirstUIBehaviour] =
                StandInShader(D3D12ShaderBlob::kPixel, {}, kUITextures, uint8_t(b));
        for (uint32_t i = 0; i < kProgramCount; ++i)
        {
            variants[i] = {code[i].data(), uint32_t(code[i].size()), kVariantKind};
            programs[i].variants = &variants[i];
            programs[i].variantCount = 1;
            programs[i].textureMask = i >= kFirstUIProgram ? kUITextures : kPixelTextures;
        }
        programs[2].textureMask = kVertexTextures;
        programs[3].textureMask = 0;
        programs[0].textureMask = 0;
        for (uint32_t i = 0; i < kUIConfigCount; ++i)
            uiConfigs[i] = {{kUITargetFormats[i], 0, 0, 0}, 2, 1, 0, 0};
        for (uint32_t i = 0; i <= kUITemplate; ++i)
        {
            PipelineTemplate& pipelineTemplate = pipelineTemplates[i];
            pipelineTemplate.index = uint16_t(i);
            pipelineTemplate.configs = i == kUITemplate ? uiConfigs : &config;
            pipelineTemplate.configCount = i == kUITemplate ? kUIConfigCount : 1;
        }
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

        quadMethod.stageMask = 3;
        quadMethod.programs[0] = 0;
        quadMethod.programs[1] = 4;
        quadMethod.templates = templateList;
        quadMethod.templateCount = 1;
        quadMethod.vertexFormats = quadFormat;
        quadMethod.vertexFormatCount = 1;
        quadMethod.topologies = triangleList;
        quadMethod.topologyCount = 1;
        packages[0].methods = &quadMethod;
        packages[0].methodCount = 1;
        packages[0].index = kQuadPackage;
        for (uint32_t p = 0; p < kUIPackageCount; ++p)
        {
            const UIPackage& ui = kUIPackages[p];
            uiFormats[p][0] = {ui.vertexFormat};
            uiTopologies[p][0] = {ui.topology};
            uiTopologies[p][1] = {0};
            const uint32_t topologyCount = ui.topology != 0 ? 2 : 1;
            uiRecordSets[p][0] = {p};
            recordSets[p].id = p;
            recordSets[p].kind = 2; // dynamic: each draw's record at root constant buffer 0
            recordSets[p].size = uint16_t(ui.recordBytes);
            for (uint32_t m = 0; m < ui.methodCount; ++m)
            {
                ShaderMethod& method = uiMethods[p][m];
                method.stageMask = 3;
                method.programs[0] = 2;
                method.programs[1] =
                    ui.behaviours[m] != 0 ? kFirstUIProgram + ui.behaviours[m] - kFirstUIBehaviour : 1;
                method.templates = uiTemplateList;
                method.templateCount = 2;
                const bool drawn = ui.behaviours[m] != 0;
                if (drawn && ui.vertexFormat != kNoVertexInput)
                {
                    method.vertexFormats = uiFormats[p];
                    method.vertexFormatCount = 1;
                }
                method.topologies = drawn ? uiTopologies[p] : uiTopologies[p] + 1;
                method.topologyCount = drawn ? topologyCount : 1;
                method.constantSetIds = uiRecordSets[p];
                method.constantSetCount = 1;
            }
            packages[1 + p].methods = uiMethods[p];
            packages[1 + p].methodCount = ui.methodCount;
            packages[1 + p].index = ui.package;
        }
        kernel.program = 3;
        computePackage.kernels = &kernel;
        computePackage.kernelCount = 1;
        contents.platform = kShaderDefTargetDX12;
        contents.programs = programs;
        contents.programCount = kProgramCount;
        contents.packages = packages;
        contents.packageCount = kPackageCount;
        contents.computePackages = &computePackage;
        contents.computePackageCount = 1;
        contents.constantSets = recordSets;
        contents.constantSetCount = kUIPackageCount;
        contents.templates = pipelineTemplates;
        contents.templateCount = kUITemplate + 1;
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

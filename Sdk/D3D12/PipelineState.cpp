// Pipeline states: descriptions checked against their shaders and root signature, and kept.
#include "Internal.h"
#include "Rasterizer.h"
#include "UIReference.h"
#include "ScreenPassReference.h"
#include "WorldReference.h"

#include "D3D12/D3D12PipelineState.h"
#include "D3D12/D3D12RootSignature.h"
#include "D3D12/ShaderBlob.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace D3D12Internal
{
namespace
{
// The checks and the reference rasteriser read a stage's header, never its reflection or source.
constexpr D3D12ShaderBlob::Extension kHeaderOnly = D3D12ShaderBlob::Extension::Skipped;

// Keeps the copied description that GetPipelineStateCopy hands out, and remembers which registries
// know this object. Both flags are set by the create functions right after registering, and the
// destructor undoes just those registrations.
class PipelineState final : public ID3D12PipelineState
{
public:
    ~PipelineState() override
    {
        // Registrations are keyed by this object's address, so they must go before the address can
        // be reused by another pipeline.
        if (rasterised)
            UnregisterRasterProgram(this);
        if (blockKernel)
            UnregisterBlockKernel(this);
    }
    D3D12Test::PipelineStateCopy copy{};
    bool rasterised = false;  // the reference rasteriser draws for it
    bool blockKernel = false; // the block compression path runs it
};

// The reference rasteriser's program of a pipeline whose shaders name a drawing behaviour; null otherwise.
// `textureTable` is the root parameter the pipeline's checks found for the stages' textures.
std::shared_ptr<const RasterProgram> ReferenceProgram(const D3D12_GRAPHICS_PIPELINE_STATE_DESC& desc,
                                                      const uint8_t* behaviours, uint8_t textureTable)
{
    // The reference pair counts only when both stages match; the other families are recognised by
    // the pixel behaviour alone, whatever the vertex stage names.
    const bool pair = behaviours[D3D12ShaderBlob::kVertex] == D3D12ShaderBlob::kPassThroughVertex &&
                      behaviours[D3D12ShaderBlob::kPixel] == D3D12ShaderBlob::kColorTimesTexturePixel;
    if (!pair && !IsUIBehaviour(behaviours[D3D12ShaderBlob::kPixel]) &&
        !IsWorldBehaviour(behaviours[D3D12ShaderBlob::kPixel]) &&
        !IsScreenPassBehaviour(behaviours[D3D12ShaderBlob::kPixel]))
        return nullptr;
    // CheckGraphics has read these blobs already but passes on only the behaviours, so the headers
    // are read again here.
    D3D12ShaderBlob::Shader vertex, pixel;
    D3D12Test::RootSignatureCopy root;
    if (!D3D12ShaderBlob::Read(desc.VS.pShaderBytecode, desc.VS.BytecodeLength, vertex, kHeaderOnly) ||
        !D3D12ShaderBlob::Read(desc.PS.pShaderBytecode, desc.PS.BytecodeLength, pixel, kHeaderOnly) ||
        !D3D12Test::GetRootSignatureCopy(desc.pRootSignature, root))
        return nullptr;
    // A shader may leave its table to be found from its registers. That marker is replaced by the
    // parameter AddTextureReads settled on, so the raster program gets a real index.
    if (pixel.textureTable == D3D12ShaderBlob::kTextureTableFromRegisters)
        pixel.textureTable = textureTable;
    if (vertex.textureTable == D3D12ShaderBlob::kTextureTableFromRegisters)
        vertex.textureTable = textureTable;
    return MakeRasterProgram(desc, vertex, pixel, root);
}

bool Refuse(const char* call, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool Refuse(const char* call, const char* format, ...)
{
    // Longer messages are cut to 255 characters. The result is false in all cases, so a check can
    // report and fail in one return statement.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    RaiseCheck(D3D12_MESSAGE_ID_PIPELINE_STATE_INVALID, "%s: %s", call, text);
    return false;
}

// A stage slot: empty, or a blob of the stage. Vertex inputs and root parameters are
// checked by the callers.
bool ReadStage(const D3D12_SHADER_BYTECODE& code, uint8_t stage, const char* call, D3D12ShaderBlob::Shader& out,
               bool& present)
{
    // A slot is empty only when both pointer and length are zero. A length without a pointer, or a
    // pointer without a length, counts as present and goes through the blob reader.
    present = code.BytecodeLength != 0 || code.pShaderBytecode != nullptr;
    // An empty slot succeeds with out untouched; callers that need the stage must test present
    // themselves.
    if (!present)
        return true;
    if (!D3D12ShaderBlob::Read(code.pShaderBytecode, code.BytecodeLength, out, kHeaderOnly))
        return Refuse(call, "stage %u is not a shader blob", stage);
    if (out.stage != stage)
        return Refuse(call, "the blob of stage %u is of another stage", stage);
    return true;
}

bool RootParametersPresent(const D3D12ShaderBlob::Shader& shader, const D3D12Test::RootSignatureCopy& root,
                           const char* call)
{
    const size_t count = root.parameters.size();
    // Bit n of rootParameters stands for parameter n, so shifting out the ones that exist leaves
    // the missing ones. With 3 parameters and mask 0b1001 the shift gives 1, and the message names
    // 3 + 0 = 3. From 32 parameters on every bit is covered, and a shift by 32 would be undefined.
    const uint32_t missing = count >= 32 ? 0 : shader.rootParameters >> count;
    if (missing != 0)
        return Refuse(call, "a shader reads root parameter %u, which the root signature lacks",
                      unsigned(count + __builtin_ctz(missing)));
    return true;
}

// Checks that each input the vertex shader reads has a layout element of the same semantic name
// and index. Elements the shader doesn't read are allowed.
bool LayoutCovers(const D3D12ShaderBlob::Shader& vertex, const D3D12_INPUT_LAYOUT_DESC& layout, const char* call)
{
    if (layout.NumElements != 0 && !layout.pInputElementDescs)
        return Refuse(call, "input elements without their array");
    // Names are checked for all elements first because the strcasecmp below can't take a null one.
    for (UINT i = 0; i < layout.NumElements; ++i)
        if (!layout.pInputElementDescs[i].SemanticName)
            return Refuse(call, "input element %u has no semantic name", i);
    for (const D3D12ShaderBlob::InputElement& input : vertex.inputs)
    {
        bool found = false;
        for (UINT i = 0; i < layout.NumElements && !found; ++i)
        {
            const D3D12_INPUT_ELEMENT_DESC& element = layout.pInputElementDescs[i];
            // Semantic names compare without regard to case, so "Position" in the layout serves
            // "POSITION" in the shader; the index must be equal.
            found =
                element.SemanticIndex == input.semanticIndex && strcasecmp(element.SemanticName, input.semantic) == 0;
        }
        if (!found)
            return Refuse(call, "the vertex shader reads %s%u, which the input layout lacks", input.semantic,
                          unsigned(input.semanticIndex));
    }
    return true;
}

bool RootSignatureOf(ID3D12RootSignature* rootSignature, const char* call, D3D12Test::RootSignatureCopy& out)
{
    if (!rootSignature || !D3D12Test::GetRootSignatureCopy(rootSignature, out))
        return Refuse(call, "no root signature of this device");
    return true;
}

bool ValidNodeMask(UINT mask, UINT nodeCount)
{
    // One bit per node: with 2 nodes the allowed bits are 0b11, so masks 0 to 3 pass and 4 is
    // refused. Mask 0 passes for any node count.
    return (mask & ~((1u << nodeCount) - 1)) == 0;
}

// The texture table a pipeline's stages read: one root parameter for all of them.
struct TextureReads
{
    uint8_t table = D3D12ShaderBlob::kNoTextureTable;
    // Union of the stages' entry masks. Zero also means that no stage has claimed a table yet,
    // which is how AddTextureReads knows whether table is set.
    uint32_t entries = 0;
};

// The descriptor-table parameter holding the SRV range of register t0 in space 0, or
// kNoTextureTable.
uint8_t TableOfFirstTextureRegister(const D3D12Test::RootSignatureCopy& root)
{
    // The first match wins. With a constant buffer at 0, a table of constant buffers at 1 and a
    // table whose SRV range starts at t0 at 2, the result is 2. The bound of 32 keeps the index
    // within the uint8_t returned.
    for (size_t i = 0; i < root.parameters.size() && i < 32; ++i)
    {
        const D3D12Test::RootParameterCopy& parameter = root.parameters[i];
        if (parameter.type != D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE)
            continue;
        for (const D3D12_DESCRIPTOR_RANGE1& range : parameter.ranges)
            if (range.RangeType == D3D12_DESCRIPTOR_RANGE_TYPE_SRV && range.RegisterSpace == 0 &&
                range.BaseShaderRegister == 0 && range.NumDescriptors != 0)
                return static_cast<uint8_t>(i);
    }
    return D3D12ShaderBlob::kNoTextureTable;
}

// Merges one stage's texture use into reads, which the caller passes on from stage to stage. A
// stage that reads no textures leaves it alone, so its table field is never compared with the
// others.
bool AddTextureReads(const D3D12ShaderBlob::Shader& shader, const D3D12Test::RootSignatureCopy& root, const char* call,
                     TextureReads& reads)
{
    if (shader.textureEntries == 0)
        return true;
    uint8_t table = shader.textureTable;
    if (table == D3D12ShaderBlob::kTextureTableFromRegisters)
    {
        table = TableOfFirstTextureRegister(root);
        if (table == D3D12ShaderBlob::kNoTextureTable)
            return Refuse(call,
                          "a shader reads texture registers that no descriptor table of the root signature holds");
    }
    if (table >= root.parameters.size())
        return Refuse(call, "a shader reads textures through root parameter %u, which the root signature lacks",
                      unsigned(table));
    // A pipeline records a single texture table, so a second stage must use the one already
    // claimed. If the vertex stage reads through parameter 1 and the pixel stage through 2, the
    // pipeline is refused.
    if (reads.entries != 0 && reads.table != table)
        return Refuse(call, "the stages read textures through root parameters %u and %u", unsigned(reads.table),
                      unsigned(table));
    reads.table = table;
    // Stages reading entries 0b01 and 0b10 leave 0b11.
    reads.entries |= shader.textureEntries;
    return true;
}

// Runs the graphics checks in turn and stops at the first refusal, so at most one of them is
// reported. The outputs may be partly filled on failure and are meaningful only when the result is
// true.
bool CheckGraphics(const D3D12_GRAPHICS_PIPELINE_STATE_DESC& desc, UINT nodeCount, UINT& stageMask, uint8_t* behaviours,
                   TextureReads& reads)
{
    const char* call = "CreateGraphicsPipelineState";
    D3D12Test::RootSignatureCopy root;
    if (!RootSignatureOf(desc.pRootSignature, call, root))
        return false;
    // The position in this array is the stage number that ReadStage compares with the blob's own,
    // so the order can't change freely.
    const D3D12_SHADER_BYTECODE* slots[5] = {&desc.VS, &desc.PS, &desc.GS, &desc.HS, &desc.DS};
    D3D12ShaderBlob::Shader shaders[5];
    stageMask = 0;
    for (uint8_t stage = 0; stage < 5; ++stage)
    {
        bool present = false;
        if (!ReadStage(*slots[stage], stage, call, shaders[stage], present))
            return false;
        // Parameter and texture checks run only for present stages, as an empty slot leaves its
        // Shader at its defaults.
        if (present &&
            (!RootParametersPresent(shaders[stage], root, call) || !AddTextureReads(shaders[stage], root, call, reads)))
            return false;
        // A pipeline with a vertex and a pixel shader ends with mask 0b11.
        stageMask |= present ? 1u << stage : 0;
        behaviours[stage] = present ? shaders[stage].behaviour : 0;
    }
    if ((stageMask & 1) == 0)
        return Refuse(call, "no vertex shader");
    if (!LayoutCovers(shaders[0], desc.InputLayout, call))
        return false;
    // The flag matters only when the layout has elements; a vertex shader without inputs may go
    // with a root signature that lacks it.
    if (desc.InputLayout.NumElements != 0 &&
        (root.flags & D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT) == 0)
        return Refuse(call, "an input layout under a root signature that denies one");
    if (desc.NumRenderTargets > 8)
        return Refuse(call, "%u render targets", desc.NumRenderTargets);
    const UINT samples = desc.SampleDesc.Count;
    // A power of two shares no bit with the number below it: 4 & 3 is 0 and passes, 6 & 5 is 4 and
    // is refused. That leaves 1, 2, 4 and 8.
    if (samples == 0 || samples > 8 || (samples & (samples - 1)) != 0)
        return Refuse(call, "%u samples", samples);
    if (desc.PrimitiveTopologyType == D3D12_PRIMITIVE_TOPOLOGY_TYPE_UNDEFINED ||
        desc.PrimitiveTopologyType > D3D12_PRIMITIVE_TOPOLOGY_TYPE_PATCH)
        return Refuse(call, "topology type %u", unsigned(desc.PrimitiveTopologyType));
    if (!ValidNodeMask(desc.NodeMask, nodeCount))
        return Refuse(call, "node mask 0x%x", desc.NodeMask);
    return true;
}
} // namespace

namespace
{
// Bytes of one vertex element by DXGI format number (the formats are grouped by size).
UINT ElementBytes(DXGI_FORMAT format)
{
    // Each test relies on the ones before it, so the limits must stay in ascending order. Format 2
    // gives 16 bytes, 6 gives 12 and 16 gives 8. Format 0 and everything above 65 give 0, which
    // LayoutStride takes as unknown.
    const UINT value = UINT(format);
    if (value == 0)
        return 0;
    if (value <= 4)
        return 16;
    if (value <= 8)
        return 12;
    if (value <= 22)
        return 8;
    if (value <= 47)
        return 4;
    if (value <= 59)
        return 2;
    if (value <= 65)
        return 1;
    return 0;
}

// The stride input slot 0's elements need: the end of the furthest element. 0 when an element's
// size is unknown, so nothing is checked against it.
UINT LayoutStride(const D3D12_INPUT_LAYOUT_DESC& layout)
{
    UINT stride = 0, next = 0;
    for (UINT i = 0; i < layout.NumElements; ++i)
    {
        const D3D12_INPUT_ELEMENT_DESC& element = layout.pInputElementDescs[i];
        // Other slots have vertex buffers of their own and add nothing to this stride.
        if (element.InputSlot != 0)
            continue;
        const UINT bytes = ElementBytes(element.Format);
        if (bytes == 0)
            return 0;
        // An appended element starts where the previous slot 0 element in the list ended: after 12
        // bytes of position, an appended 4-byte colour lands at 12 and ends at 16.
        const UINT offset =
            element.AlignedByteOffset == D3D12_APPEND_ALIGNED_ELEMENT ? next : element.AlignedByteOffset;
        next = offset + bytes;
        // The maximum is kept because explicit offsets may come in any order. In a layout whose
        // furthest element is 12 bytes at offset 100, the stride is 112 wherever that element is
        // listed.
        stride = std::max(stride, next);
    }
    return stride;
}
} // namespace

// Validates first, then builds the raster program, and only then allocates the object and stores
// its copy. The caller's pointer is nulled before the checks, so a failure never leaves an old
// value in it.
HRESULT CreateGraphicsPipeline(UINT nodeCount, const D3D12_GRAPHICS_PIPELINE_STATE_DESC* desc,
                               ID3D12PipelineState** state)
{
    if (!state)
        return E_POINTER;
    *state = nullptr;
    if (!desc)
        return E_INVALIDARG;
    UINT stageMask = 0;
    uint8_t behaviours[D3D12ShaderBlob::kStageCount] = {};
    TextureReads reads;
    if (!CheckGraphics(*desc, nodeCount, stageMask, behaviours, reads))
        return E_INVALIDARG;
    // The simulated failure comes after validation, so a bad description still yields E_INVALIDARG
    // while it is switched on.
    if (IsFailing(D3D12Test::Failure::CreatePipelineState))
        return E_OUTOFMEMORY;
    // Null here is no error: the pipeline is still created, only without the reference rasteriser
    // behind it.
    std::shared_ptr<const RasterProgram> raster = ReferenceProgram(*desc, behaviours, reads.table);
    auto* created = new PipelineState();
    if (raster)
    {
        // The flag goes with the registration; without it the destructor would leave the entry
        // behind under a dead address.
        RegisterRasterProgram(created, std::move(raster));
        created->rasterised = true;
    }
    created->copy.graphics = *desc;
    created->copy.stageMask = stageMask;
    std::memcpy(created->copy.behaviours, behaviours, sizeof(behaviours));
    created->copy.rootSignature = desc->pRootSignature;
    // The UI's sets read their vertices themselves, whatever the layout says their stride is
    // (the text renderer's corners are longer than its vertex format).
    created->copy.vertexStride =
        IsUIBehaviour(behaviours[D3D12ShaderBlob::kPixel]) ? 0 : LayoutStride(desc->InputLayout);
    created->copy.textureTable = reads.table;
    created->copy.textureEntries = reads.entries;
    // The description was copied shallowly, and its arrays and blobs belong to the caller, who may
    // free them once this returns. The pointers are cleared so no reader of the copy can follow
    // them; the bytecode lengths and the element count stay.
    D3D12_GRAPHICS_PIPELINE_STATE_DESC& kept = created->copy.graphics;
    kept.pRootSignature = nullptr;
    kept.VS.pShaderBytecode = kept.PS.pShaderBytecode = kept.DS.pShaderBytecode = nullptr;
    kept.HS.pShaderBytecode = kept.GS.pShaderBytecode = nullptr;
    kept.StreamOutput = {};
    kept.InputLayout.pInputElementDescs = nullptr;
    kept.CachedPSO = {};
    *state = created;
    return S_OK;
}

// Follows the same order as the graphics path: arguments, checks, simulated failure, then the
// object. There is no input layout to check and no raster program to build.
HRESULT CreateComputePipeline(UINT nodeCount, const D3D12_COMPUTE_PIPELINE_STATE_DESC* desc,
                              ID3D12PipelineState** state)
{
    const char* call = "CreateComputePipelineState";
    if (!state)
        return E_POINTER;
    *state = nullptr;
    if (!desc)
        return E_INVALIDARG;
    D3D12Test::RootSignatureCopy root;
    D3D12ShaderBlob::Shader shader;
    bool present = false;
    if (!RootSignatureOf(desc->pRootSignature, call, root) ||
        !ReadStage(desc->CS, D3D12ShaderBlob::kCompute, call, shader, present))
        return E_INVALIDARG;
    // ReadStage accepts an empty slot, which suits optional graphics stages, so the missing shader
    // has to be refused here.
    if (!present)
    {
        Refuse(call, "no compute shader");
        return E_INVALIDARG;
    }
    // With a single stage there is no other table to clash with; the call still resolves the table
    // from registers and checks that the parameter exists.
    TextureReads reads;
    if (!RootParametersPresent(shader, root, call) || !AddTextureReads(shader, root, call, reads))
        return E_INVALIDARG;
    if (!ValidNodeMask(desc->NodeMask, nodeCount))
    {
        Refuse(call, "node mask 0x%x", desc->NodeMask);
        return E_INVALIDARG;
    }
    if (IsFailing(D3D12Test::Failure::CreatePipelineState))
        return E_OUTOFMEMORY;
    auto* created = new PipelineState();
    created->copy.compute = true;
    created->copy.computeDesc = *desc;
    // These pointers belong to the caller, as in the graphics description, and are dropped from
    // the kept copy.
    created->copy.computeDesc.pRootSignature = nullptr;
    created->copy.computeDesc.CS.pShaderBytecode = nullptr;
    created->copy.computeDesc.CachedPSO = {};
    created->copy.stageMask = 1u << D3D12ShaderBlob::kCompute;
    created->copy.behaviours[D3D12ShaderBlob::kCompute] = shader.behaviour;
    created->copy.textureTable = reads.table;
    created->copy.textureEntries = reads.entries;
    created->copy.rootSignature = desc->pRootSignature;
    if (IsBlockCompressBehaviour(shader.behaviour))
    {
        // The root signature copy read for the checks is passed along, so the block compression
        // path needn't look it up again.
        RegisterBlockKernel(created, root);
        created->blockKernel = true;
    }
    *state = created;
    return S_OK;
}
} // namespace D3D12Internal

bool D3D12Test::GetPipelineStateCopy(ID3D12PipelineState* state, PipelineStateCopy& copy)
{
    // The cast yields null both for a null state and for an object of another class. In either
    // case the result is false and copy is left as it was.
    auto* own = dynamic_cast<D3D12Internal::PipelineState*>(state);
    if (!own)
        return false;
    copy = own->copy;
    return true;
}

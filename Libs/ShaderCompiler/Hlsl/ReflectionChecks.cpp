/*
 * Compares what the compiled shaders really use, as D3D reflection reports it, with the sets
 * declared in the file, and records the result for later stages. CheckReflection drives it per
 * shader: bindings are checked first, then vertex inputs and the sets used by each method are
 * collected, and only then are the vertex inputs checked or the render targets counted, because
 * the input check relies on the instanced sets gathered before it. After the shaders,
 * BuildInstanceElements lays out the per-instance vertex elements of each constant set once.
 * Errors are printed where they are found and passed up as a flag.
 */
#include "ShaderCompiler/Hlsl/ReflectionChecks.h"

#include "Graphics/Vocabulary/VertexElements.h"
#include "HlslCompiler/HlslCompiler.h"
#include "ShaderCompiler/CodeBlocks/CodeBlock.h"
#include "ShaderCompiler/Diagnostics/Messages.h"
#include "ShaderCompiler/Model/Lookups.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace VYK
{
namespace
{
// Bit in a reflected variable's uFlags. Variables without it are declared but not used by the
// shader, and CollectMethodSets passes over them.
constexpr uint32_t kUsedVariable = 2;

// A vertex semantic with its index. With needsUint set, the shader must also declare the input as
// a 32-bit unsigned integer.
struct KnownVertexInput
{
    const char* semantic;
    uint32_t index;
    bool needsUint;
};

// Row number = vertex element index = bit of the vertex input mask.
constexpr std::array<KnownVertexInput, 14> kKnownVertexInputs{{
    {"POSITION", 0, false},
    {"NORMAL", 0, false},
    {"TEXCOORD", 0, false},
    {"TEXCOORD", 1, false},
    {"TEXCOORD", 2, false},
    {"TEXCOORD", 3, false},
    {"COLOR", 0, false},
    {"COLOR", 1, false},
    {"BLENDWEIGHT", 0, false},
    {"BLENDWEIGHT", 1, false},
    {"BLENDINDICES", 0, true},
    {"BLENDINDICES", 1, true},
    {"TANGENT", 0, false},
    {"BINORMAL", 0, false},
}};

bool IsUavType(uint32_t type)
{
    return type == D3D_SIT_UAV_RWTYPED || type == D3D_SIT_UAV_RWSTRUCTURED || type == D3D_SIT_UAV_RWBYTEADDRESS ||
           type == D3D_SIT_UAV_APPEND_STRUCTURED || type == D3D_SIT_UAV_CONSUME_STRUCTURED ||
           type == D3D_SIT_UAV_RWSTRUCTURED_WITH_COUNTER;
}

// Read-only resources that are looked up among the texture sets. A tbuffer is left out because its
// name can also be that of an instanced set, so the callers treat it separately.
bool IsTextureType(uint32_t type)
{
    return type == D3D_SIT_TEXTURE || type == D3D_SIT_STRUCTURED || type == D3D_SIT_BYTEADDRESS;
}

bool IsInstancedOrStreaming(const ConstantSet& set)
{
    return (set.kindBits & (kConstantSetInstanced | kConstantSetStreaming)) != 0;
}

// Instanced-or-streaming set by name (the lookup already keeps to those kinds).
ConstantSet* FindInstanced(const resizable_array<ConstantSet*>& sets, const char* name)
{
    ConstantSet* found = nullptr;
    return FindInstancedConstantSet(sets, name, &found) && IsInstancedOrStreaming(*found) ? found : nullptr;
}

uint32_t BindingCount(ID3D11ShaderReflection& reflection)
{
    D3D11_SHADER_DESC desc{};
    reflection.GetDesc(&desc);
    return desc.BoundResources;
}

// Adds the sets a shader touches to the method, and its instanced or streaming sets to the shader
// as well. AddUnique matters because a method has several stages and a shader can serve several
// methods, so the same set turns up repeatedly. Names that match no set are skipped without an
// error.
void CollectMethodSets(ShaderMethod& method, StageShader& shader, ID3D11ShaderReflection& reflection,
                       const ShaderFile& file)
{
    SetUsage& used = method.usedSets;
    D3D11_SHADER_DESC desc{};
    reflection.GetDesc(&desc);
    for (uint32_t b = 0; b < desc.ConstantBuffers; ++b)
    {
        ID3D11ShaderReflectionConstantBuffer* buffer = reflection.GetConstantBufferByIndex(b);
        D3D11_SHADER_BUFFER_DESC bufferDesc{};
        if (FAILED(buffer->GetDesc(&bufferDesc)))
            continue;
        // Constant sets are found through the variables in use, not through the buffer's name, so
        // a buffer with no used variable adds nothing.
        for (uint32_t v = 0; v < bufferDesc.Variables; ++v)
        {
            D3D11_SHADER_VARIABLE_DESC variable{};
            if (FAILED(buffer->GetVariableByIndex(v)->GetDesc(&variable)) || !(variable.uFlags & kUsedVariable))
                continue;
            ConstantSet* set = nullptr;
            SetVariable* found = nullptr;
            if (FindConstantSetWithVariable(file.constantSets, variable.Name, &set, &found))
                used.constantSets.AddUnique(set);
        }
    }
    for (uint32_t i = desc.BoundResources; i > 0; --i)
    {
        D3D11_SHADER_INPUT_BIND_DESC binding{};
        if (FAILED(reflection.GetResourceBindingDesc(i - 1, &binding)))
            continue;
        if (binding.Type == D3D_SIT_SAMPLER)
        {
            SamplerSet* set = nullptr;
            SetVariable* variable = nullptr;
            if (FindSamplerInSets(file.samplerSets, binding.Name, &set, &variable))
                used.samplerSets.AddUnique(set);
        }
        else if (IsTextureType(binding.Type))
        {
            TextureSet* set = nullptr;
            SetVariable* variable = nullptr;
            if (FindTexture(file.textureSets, binding.Name, &set, &variable))
                used.textureSets.AddUnique(set);
        }
        else if (IsUavType(binding.Type))
        {
            UAVSet* set = nullptr;
            SetVariable* variable = nullptr;
            if (FindUAV(file.uavSets, binding.Name, &set, &variable))
                used.uavSets.AddUnique(set);
        }
    }
    // A tbuffer counts here only when it names an instanced or streaming set. Those go into a list
    // of their own, apart from constantSets.
    for (uint32_t i = desc.BoundResources; i > 0; --i)
    {
        D3D11_SHADER_INPUT_BIND_DESC binding{};
        if (FAILED(reflection.GetResourceBindingDesc(i - 1, &binding)) || binding.Type != D3D_SIT_TBUFFER)
            continue;
        if (ConstantSet* set = FindInstanced(file.constantSets, binding.Name))
        {
            used.instancedConstantSets.AddUnique(set);
            shader.instancedSets.AddUnique(set);
        }
    }
    // Streaming sets show up as vertex inputs whose semantic is the set's name. Their elements are
    // numbered from 0, so looking at index 0 alone finds each set once.
    for (uint32_t i = desc.InputParameters; i > 0; --i)
    {
        D3D11_SIGNATURE_PARAMETER_DESC input{};
        if (FAILED(reflection.GetInputParameterDesc(i - 1, &input)) || input.SemanticIndex != 0)
            continue;
        if (ConstantSet* set = FindInstanced(file.constantSets, input.SemanticName))
        {
            used.instancedConstantSets.AddUnique(set);
            shader.instancedSets.AddUnique(set);
        }
    }
}

bool UsesShader(const ShaderMethod& method, const StageShader* shader)
{
    for (const StageShader* stage : method.stages)
        if (stage == shader)
            return true;
    return false;
}

// The vertex element format of a streaming variable: float 0..3, uint 4..7, int and bool
// 8..11 by columns; -1 for anything else.
int32_t StreamingFormat(const SetVariable& variable)
{
    if (variable.columns < 1 || variable.columns > 4)
        return -1;
    // Formats are grouped by base type in steps of four: float3 gives 2, a single uint gives 4,
    // int2 gives 9.
    const int32_t column = int32_t(variable.columns) - 1;
    switch (variable.baseType)
    {
    case kTypeFloat:
        return column;
    case kTypeUint:
        return 4 + column;
    case kTypeInt:
    case kTypeBool:
        return 8 + column;
    default:
        return -1;
    }
}
} // namespace

// True when a bound object belongs to no declared set, or when a pixel shader draws on more than
// one UAV set. The first unknown object ends the check, so one error is printed per shader.
bool CheckResourceBindings(ID3D11ShaderReflection& reflection, const ShaderFile& file, const StageShader& shader)
{
    resizable_array<UAVSet*> uavSets;
    for (uint32_t i = BindingCount(reflection); i > 0; --i)
    {
        D3D11_SHADER_INPUT_BIND_DESC binding{};
        if (FAILED(reflection.GetResourceBindingDesc(i - 1, &binding)))
            continue;
        // Starts as true so that a binding type none of the branches handles is accepted.
        bool found = true;
        ConstantSet* constantSet = nullptr;
        TextureSet* textureSet = nullptr;
        SamplerSet* samplerSet = nullptr;
        SamplerState* state = nullptr;
        UAVSet* uavSet = nullptr;
        SetVariable* variable = nullptr;
        if (binding.Type == D3D_SIT_CBUFFER)
            found = FindConstantSet(file.constantSets, binding.Name, &constantSet);
        else if (binding.Type == D3D_SIT_TBUFFER)
            found = FindInstanced(file.constantSets, binding.Name) != nullptr ||
                    FindTexture(file.textureSets, binding.Name, &textureSet, &variable);
        else if (IsTextureType(binding.Type))
            found = FindTexture(file.textureSets, binding.Name, &textureSet, &variable);
        else if (binding.Type == D3D_SIT_SAMPLER)
            found = FindSamplerInSets(file.samplerSets, binding.Name, &samplerSet, &variable) ||
                    FindSamplerState(file.samplerStates, binding.Name, &state);
        else if (IsUavType(binding.Type))
        {
            // Collected by set and not by binding: two UAVs from the same set count once in the
            // pixel shader limit below.
            found = FindUAV(file.uavSets, binding.Name, &uavSet, &variable);
            if (found)
                uavSets.AddUnique(uavSet);
        }
        if (!found)
        {
            PrintError(shader.fileName, shader.line,
                       "HLSL object named: '%s' not accounted for in any VYK object set.\n", binding.Name);
            return true;
        }
    }
    if (shader.stage == 1 && uavSets.Count() > 1)
    {
        PrintError(shader.fileName, shader.line, "Pixel shader '%s' is not allowed to reference more than one UAV set.",
                   shader.codeBlockName ? shader.codeBlockName : "");
        return true;
    }
    return false;
}

// Returns 1 at the first input that nothing can feed, otherwise 0. CollectMethodSets must have
// filled shader.instancedSets before, with at most one entry, since just the first is looked at.
// The mask is stored on success alone. POSITION0 together with TEXCOORD1 matches rows 0 and 3 and
// gives a mask of 0x9.
int CheckVertexInputs(StageShader& shader, ID3D11ShaderReflection& reflection,
                      const resizable_array<ConstantSet*>& constantSets)
{
    (void)constantSets;
    D3D11_SHADER_DESC desc{};
    reflection.GetDesc(&desc);
    const ConstantSet* first = shader.instancedSets.Empty() ? nullptr : shader.instancedSets[0];
    uint32_t mask = 0;
    for (uint32_t i = 0; i < desc.InputParameters; ++i)
    {
        D3D11_SIGNATURE_PARAMETER_DESC input{};
        if (FAILED(reflection.GetInputParameterDesc(i, &input)))
            continue;
        // These values are generated by the pipeline and not read from a vertex buffer, so they
        // take no mask bit.
        if (strcasecmp(input.SemanticName, "SV_VertexID") == 0 || strcasecmp(input.SemanticName, "SV_InstanceID") == 0)
            continue;
        // Counterpart of the single uint element that BuildInstanceElements makes for an instanced
        // set; without such a set there is no element to supply the value.
        if (std::strcmp(input.SemanticName, "OMB_INSTANCEID") == 0)
        {
            if (input.ComponentType != D3D_REGISTER_COMPONENT_UINT32)
            {
                PrintError(shader.fileName, shader.line, "OMB_INSTANCEID semantic must have uint type.");
                return 1;
            }
            if (!first || !(first->kindBits & kConstantSetInstanced))
            {
                PrintError(shader.fileName, shader.line,
                           "OMB_INSTANCEID can only be used with an instanced constant set.");
                return 1;
            }
            continue;
        }
        // Name and index must both match, and the input must not be a system value. The row that
        // is found doubles as the bit number in the mask.
        int32_t row = -1;
        for (size_t r = 0; r < kKnownVertexInputs.size() && row < 0; ++r)
            if (kKnownVertexInputs[r].index == input.SemanticIndex && input.SystemValueType == D3D_NAME_UNDEFINED &&
                strcasecmp(kKnownVertexInputs[r].semantic, input.SemanticName) == 0)
                row = int32_t(r);
        if (row >= 0)
        {
            // This applies to the two BLENDINDICES rows: declared as float4, such an input is
            // refused.
            if (kKnownVertexInputs[size_t(row)].needsUint && input.ComponentType != D3D_REGISTER_COMPONENT_UINT32)
            {
                PrintError(shader.fileName, shader.line,
                           "\n Vertex input register with semantic %s%i has incorrect type.\n", input.SemanticName,
                           int(input.SemanticIndex));
                return 1;
            }
            mask |= 1u << row;
            continue;
        }
        // The semantic index is not compared, so all elements of the streaming set pass by name.
        // They add no bit to the mask.
        if (first && (first->kindBits & kConstantSetStreaming) && first->name &&
            std::strcmp(first->name, input.SemanticName) == 0)
            continue;
        PrintError(shader.fileName, shader.line,
                   "\n Vertex input register with semantic %s%i does not match known Vextral input types, and does not "
                   "name a streaming constant set.\n",
                   input.SemanticName, int(input.SemanticIndex));
        return 1;
    }
    shader.vertexInputMask = mask;
    return 0;
}

// Records element and width of each input whose semantic the vocabulary knows, until the block
// holds 16. Unknown inputs are passed over without an error, as CheckVertexInputs is the one that
// reports them. New entries go behind those already counted.
void CollectVertexInputs(HlslCodeBlock& block, ID3D11ShaderReflection& reflection)
{
    D3D11_SHADER_DESC desc{};
    reflection.GetDesc(&desc);
    for (uint32_t i = 0; i < desc.InputParameters; ++i)
    {
        D3D11_SIGNATURE_PARAMETER_DESC input{};
        if (FAILED(reflection.GetInputParameterDesc(i, &input)))
            continue;
        char name[64];
        // The name is tried with its index first and then bare, in upper case both times:
        // TEXCOORD1 is looked up as written, while POSITION0 falls back to POSITION if the
        // numbered form is unknown.
        std::snprintf(name, sizeof(name), "%s%u", input.SemanticName, input.SemanticIndex);
        for (char* c = name; *c; ++c)
            *c = char(std::toupper(static_cast<unsigned char>(*c)));
        uint32_t element = Graphics::Internal::FindSemantic(name);
        if (element >= Graphics::Internal::kSemanticCount)
        {
            std::snprintf(name, sizeof(name), "%s", input.SemanticName);
            for (char* c = name; *c; ++c)
                *c = char(std::toupper(static_cast<unsigned char>(*c)));
            element = Graphics::Internal::FindSemantic(name);
        }
        if (element >= Graphics::Internal::kSemanticCount)
            continue;
        if (block.vertexInputCount >= 16)
            return;
        // The width is the highest component in the mask plus one, gaps included: 0x3 (xy) gives
        // 2, and 0x8 (w alone) gives 4.
        uint32_t components = 0;
        for (uint32_t bit = 0; bit < 8; ++bit)
            if (input.Mask & (1u << bit))
                components = bit + 1;
        block.vertexInputs[block.vertexInputCount++] = {element, components};
    }
}

// Fills the set's instance element arrays according to its kind; true means that an error was
// printed. The count is reset first and the arrays are written after the checks, so a refused set,
// like one of neither kind, ends with 0 elements. It reads nothing from the reflection, only the
// set itself.
bool BuildInstanceElements(ConstantSet& set)
{
    set.instanceElementCount = 0;
    if (set.kindBits & kConstantSetInstanced)
    {
        // An instanced set gets one uint element, whatever variables it holds. A set with both
        // kind bits takes this path too.
        set.instanceSemanticNames[0] = "OMB_INSTANCEID";
        set.instanceSemanticIndices[0] = 0;
        set.instanceFormats[0] = 4; // VEF_UINT
        set.instanceOffsets[0] = 0;
        set.instanceElementCount = 1;
        return false;
    }
    if (!(set.kindBits & kConstantSetStreaming))
        return false;
    // Count and check first: the package keeps 32 elements and 8-bit offsets.
    uint32_t count = 0;
    uint64_t lastOffset = 0;
    for (const SetVariable& variable : set.variables)
    {
        // One element per row of each array entry: a float4x4 array of 2 needs 2 * 4 = 8.
        const uint32_t repeats = (variable.isArray ? variable.arrayCount : 1) * variable.rows;
        if (StreamingFormat(variable) < 0)
        {
            PrintError(variable.fileName, variable.line,
                       "Streaming set '%s': variable '%s' has a type no vertex element can carry.", set.name,
                       variable.name ? variable.name : "");
            return true;
        }
        // Rows lie 16 bytes apart, so a four-row matrix at offset 16 has its last row at 16 + 48 =
        // 64. The test keeps repeats - 1 from wrapping at zero, and the 64-bit sum keeps a large
        // array from overflowing.
        if (repeats > 0)
            lastOffset = uint64_t(variable.offset) + 16ull * (repeats - 1);
        count += repeats;
    }
    // With wide types the offset limit is met before the element limit: a float4x4 array of 4 at
    // offset 0 passes with 16 elements and a last offset of 240, while an array of 5 has 20
    // elements but ends at 304 and is refused.
    if (count > ConstantSet::kMaxInstanceElements || lastOffset > 255)
    {
        const SetVariable* first = set.variables.Empty() ? nullptr : &set.variables[0];
        PrintError(first ? first->fileName : nullptr, first ? first->line : 0,
                   "Streaming set '%s' needs %u elements at offset %u; the limits are 32 and 255.", set.name, count,
                   uint32_t(lastOffset));
        return true;
    }
    // Walks the variables with the same repeat count as the pass above, whose checks ensure that e
    // stays below 32 and that each format is valid.
    for (const SetVariable& variable : set.variables)
    {
        const uint32_t repeats = (variable.isArray ? variable.arrayCount : 1) * variable.rows;
        for (uint32_t k = 0; k < repeats; ++k)
        {
            const uint32_t e = set.instanceElementCount++;
            set.instanceSemanticNames[e] = set.name;
            // Indices run on through the whole set and do not restart per variable: a float4x4
            // followed by a float4 gets 0 to 3 and then 4.
            set.instanceSemanticIndices[e] = uint8_t(e);
            set.instanceFormats[e] = uint32_t(StreamingFormat(variable));
            set.instanceOffsets[e] = uint16_t(variable.offset + 16 * k);
        }
    }
    return false;
}

// Returns 1 if any shader or set failed, else 0. A failure does not end the loop, so one run
// reports the problems of several shaders. For targets that are neither HLSL nor Mantle it returns
// at once, and the instance elements are not built either.
int CheckReflection(Target target, ShaderFile& file)
{
    if (!(IsHlslTarget(target) || IsMantleTarget(target)))
        return 0;
    int result = 0;
    for (uint32_t s = file.stageShaders.Count(); s > 0; --s)
    {
        StageShader& shader = *file.stageShaders[s - 1];
        ID3D11ShaderReflection* reflection = nullptr;
        // Without a reflection blob (minimum level 0, or no reflection pass ran) nothing is checked.
        if (shader.level != 0 && shader.reflectionCode &&
            SUCCEEDED(D3DReflect(shader.reflectionCode, shader.reflectionSize, IID_ID3D11ShaderReflection,
                                 reinterpret_cast<void**>(&reflection))))
        {
            // Has to come first: the collecting steps below ignore names they cannot find, so an
            // undeclared object would otherwise go unnoticed.
            bool failed = CheckResourceBindings(*reflection, file, shader);
            if (!failed)
            {
                if (shader.stage == 0 && shader.codeBlock && shader.codeBlock->language == CODE_BLOCK_HLSL)
                    CollectVertexInputs(*static_cast<HlslCodeBlock*>(shader.codeBlock), *reflection);
                // All methods that use the shader are visited before the count is tested below,
                // because each visit can add to shader.instancedSets.
                for (uint32_t p = file.shaderPackages.Count(); p > 0; --p)
                    for (uint32_t m = file.shaderPackages[p - 1]->methods.Count(); m > 0; --m)
                        if (UsesShader(*file.shaderPackages[p - 1]->methods[m - 1], &shader))
                            CollectMethodSets(*file.shaderPackages[p - 1]->methods[m - 1], shader, *reflection, file);
                for (uint32_t p = file.computePackages.Count(); p > 0; --p)
                    for (uint32_t m = file.computePackages[p - 1]->methods.Count(); m > 0; --m)
                        if (UsesShader(*file.computePackages[p - 1]->methods[m - 1], &shader))
                            CollectMethodSets(*file.computePackages[p - 1]->methods[m - 1], shader, *reflection, file);
                // One shader can have one instanced or streaming set. CheckVertexInputs depends on
                // this limit, so it runs only when the test passes.
                if (shader.instancedSets.Count() > 1)
                {
                    PrintLineMessage(0,
                                     "Shader '%s' uses more than one instanced constant set.  This is not permitted.",
                                     shader.codeBlockName ? shader.codeBlockName : "");
                    failed = true;
                }
                else if (shader.stage == 0)
                    failed = CheckVertexInputs(shader, *reflection, file.constantSets) != 0;
                else if (shader.stage == 1)
                {
                    D3D11_SHADER_DESC desc{};
                    reflection->GetDesc(&desc);
                    // Counts the outputs bound to render targets, starting again from zero:
                    // SV_Target0 and SV_Target1 beside SV_Depth give 2.
                    shader.renderTargetCount = 0;
                    for (uint32_t o = 0; o < desc.OutputParameters; ++o)
                    {
                        D3D11_SIGNATURE_PARAMETER_DESC output{};
                        if (SUCCEEDED(reflection->GetOutputParameterDesc(o, &output)) &&
                            output.SystemValueType == D3D_NAME_TARGET)
                            ++shader.renderTargetCount;
                    }
                }
            }
            if (failed)
                result = 1;
        }
        // The pointer is still null for a shader that was not reflected, so the release depends on
        // it.
        if (reflection)
            reflection->Release();
    }
    // Once for the file, so a set's error is reported once.
    for (ConstantSet* set : file.constantSets)
        if (BuildInstanceElements(*set))
            result = 1;
    return result;
}
} // namespace VYK

// The package writer: the records of the render states, pipelines, vertex formats and
// constant sets, the order of the build and the file write. Shaders and packages are in
// PackageShaders.cpp.
#include "ShaderCompiler/Package/PackageBuilder.h"

#include "Platform/Allocator.h"
#include "Platform/MemoryBuffer.h"
#include "Platform/WholeFile.h"
#include "ShaderCompiler/Checks/Checks.h"
#include "ShaderCompiler/Diagnostics/Messages.h"
#include "ShaderCompiler/Model/DefinitionSet.h"

#include <cstdio>
#include <cstring>

namespace VYK
{
using namespace Graphics::Internal;

namespace
{
// The folder and file name joined: the path buffer of the write.
constexpr size_t kPackagePathSize = 272;

// Platform bytes by target; -1 for the targets without a package kind.
constexpr int32_t kPackagePlatforms[] = {
    -1, // DX9
    -1, // Xbox
    -1, // PS3
    0,  // DX11
    1,  // DX12
    2,  // GLES2
    3,  // Mantle
    4,  // OpenGL
    5,  // Metal
};

// The first state with a matching name wins. A null name and an unknown one both give null, which
// StoreStencil turns into four zero bytes.
const StencilOpState* FindStencilState(const DefinitionSet& model, const char* name)
{
    if (!name)
        return nullptr;
    for (const StencilOpState* state : model.stencilOpStates)
        if (state->name && std::strcmp(state->name, name) == 0)
            return state;
    return nullptr;
}

void StoreStencil(uint8_t (&out)[4], const StencilOpState* state)
{
    if (!state)
    {
        std::memset(out, 0, sizeof(out));
        return;
    }
    out[0] = uint8_t(state->passOp);
    out[1] = uint8_t(state->failOp);
    out[2] = uint8_t(state->depthFailOp);
    out[3] = uint8_t(state->func);
}

// Compares with zero instead of casting, because a cast to a byte would turn 256 into 0. Negative
// values count as set.
uint8_t Flag(int32_t value)
{
    return value != 0 ? 1 : 0;
}

// The order of the tests decides for a set with several bits: global wins over mutable, and
// mutable over the three per-draw bits. Those three share kind 2, so BuildConstantSets keeps
// instanced and streaming apart in the record's flags.
uint8_t ConstantSetKind(uint32_t bits)
{
    if (bits & kConstantSetGlobal)
        return 0;
    if (bits & kConstantSetMutable)
        return 1;
    if (bits & (kConstantSetDynamic | kConstantSetInstanced | kConstantSetStreaming))
        return 2;
    return 0; // no defined value
}

// GLES2 stores the model's own GL type code. The other targets, TARGET_OPENGL included, store a
// class: 1 for int, 2 for bool and uint, 0 for everything else.
uint8_t ConstantTypeByte(const SetVariable& variable, Target target)
{
    if (target == TARGET_GLES2)
        return uint8_t(variable.glTypeCode);
    switch (variable.baseType)
    {
    case kTypeInt:
        return 1;
    case kTypeBool:
    case kTypeUint:
        return 2;
    default:
        return 0;
    }
}
} // namespace

const char* PackageBuilder::CopyText(const char* text, uint32_t length)
{
    // The count is widened before the 1 is added, so the largest 32-bit length can't wrap to zero.
    // At least one byte is requested even for an empty text, so null here means that the arena
    // refused.
    char* copy = Take<char>(uint64_t{length} + 1);
    if (copy)
    {
        std::memcpy(copy, text, length);
        copy[length] = '\0';
    }
    return copy;
}

bool PackageBuilder::FitsInByte(uint32_t count, const char* what, const PackagePlace& at)
{
    if (count <= 255)
        return true;
    PrintError(at.fileName, at.line, "Shader package '%s' has more than 255 %s.", at.name ? at.name : "", what);
    // Only the flag is set and the build goes on, so later records can still report their own
    // errors in the same run. WriteShaderPackage checks the flag before it writes.
    failed = true;
    return false;
}

void PackageBuilder::BuildAlphaStates()
{
    const auto& states = model->alphaStates;
    // Cleared returns null for an empty list as well as for a refusal. The stored count follows
    // the pointer, so the directory never pairs a null array with a nonzero count. The other Build
    // methods repeat this pattern.
    BlendStateRecord* records = Cleared<BlendStateRecord>(states.Count());
    directory.blendStates = records;
    directory.blendStateCount = records ? states.Count() : 0;
    for (uint32_t i = 0; records && i < states.Count(); ++i)
    {
        const AlphaState& state = *states[i];
        BlendStateRecord& record = records[i];
        std::memcpy(record.blendFactor, state.blendColor, sizeof(record.blendFactor));
        record.index = uint8_t(state.index);
        record.blendEnable = Flag(state.blendEnable); // "not given" counts as enabled
        record.writeMask = uint8_t(state.colorWriteMask);
        record.alphaToCoverage = Flag(state.alphaToCoverage);
        record.srcBlend = uint8_t(state.srcBlend);
        record.destBlend = uint8_t(state.dstBlend);
        record.blendOp = uint8_t(state.blendFunc);
        record.srcBlendAlpha = uint8_t(state.srcAlpha);
        record.nameHash = HashAndRecord(*this, state.name);
        record.destBlendAlpha = uint8_t(state.dstAlpha);
        record.blendOpAlpha = uint8_t(state.blendFuncAlpha);
    }
}

void PackageBuilder::BuildZStates()
{
    const auto& states = model->zStates;
    DepthRasterStateRecord* records = Cleared<DepthRasterStateRecord>(states.Count());
    directory.depthRasterStates = records;
    directory.depthRasterStateCount = records ? states.Count() : 0;
    for (uint32_t i = 0; records && i < states.Count(); ++i)
    {
        const ZState& state = *states[i];
        DepthRasterStateRecord& record = records[i];
        record.nameHash = HashAndRecord(*this, state.name);
        record.depthBias = state.depthBias;
        record.index = uint8_t(state.index);
        record.depthEnable = Flag(state.zEnable);
        record.depthWrite = Flag(state.zWrite);
        record.depthFunc = uint8_t(state.compareFunc);
        record.cullMode = uint8_t(state.cullMode);
        record.stencilEnable = Flag(state.stencilEnable);
        record.stencilReadMask = uint8_t(state.stencilReadMask);
        record.stencilWriteMask = uint8_t(state.stencilWriteMask);
        // The clockwise state fills the back-face bytes and the counter-clockwise state the
        // front-face bytes. Swapping the two lines' sources would exchange the stencil behaviour
        // of the faces.
        StoreStencil(record.backStencil, FindStencilState(*model, state.stencilClockwiseName));
        StoreStencil(record.frontStencil, FindStencilState(*model, state.stencilCounterClockwiseName));
    }
}

void PackageBuilder::BuildPipelines()
{
    const auto& pipelines = model->pipelines;
    PipelineTemplate* records = Cleared<PipelineTemplate>(pipelines.Count());
    directory.templates = records;
    directory.templateCount = records ? pipelines.Count() : 0;
    for (uint32_t i = 0; records && i < pipelines.Count(); ++i)
    {
        const Pipeline& pipeline = *pipelines[i];
        PipelineTemplate& record = records[i];
        record.nameHash = HashAndRecord(*this, pipeline.name);
        record.index = uint16_t(pipeline.index);
        // The pipeline refers to its states by their index, not by array position. An unresolved
        // state is stored as 0.
        record.blendState = pipeline.resolvedAlphaState ? uint8_t(pipeline.resolvedAlphaState->index) : 0;
        record.depthRasterState = pipeline.resolvedZState ? uint8_t(pipeline.resolvedZState->index) : 0;
        const uint32_t configCount = pipeline.colorConfigs.Count();
        PipelineFormatConfig* configs = Cleared<PipelineFormatConfig>(configCount);
        record.configs = configs;
        record.configCount = configs ? uint16_t(configCount) : 0;
        for (uint32_t c = 0; configs && c < configCount; ++c)
        {
            const ColorFormatConfig& config = pipeline.colorConfigs[c];
            // Caps the copy at four formats, which also bounds the writes to pColorFormats. A
            // configuration with two formats stores two and leaves the other entries zero from
            // Cleared.
            const uint32_t formats = config.count < 4 ? config.count : 4;
            for (uint32_t f = 0; f < formats; ++f)
                configs[c].pColorFormats[f] = uint16_t(config.formats[f]);
            configs[c].nColorTargets = uint8_t(formats);
            configs[c].nAAMode = AAModeOf(pipeline, c);
            // Depth formats pair with color configurations by position. With three configurations
            // and two depth formats, the third configuration gets 1000.
            configs[c].nDepthFormat = uint16_t(c < pipeline.depthFormats.Count() ? pipeline.depthFormats[c] : 1000u);
        }
        // Without a UAV set the outputs pointer and count stay zero from Cleared. With one, each
        // variable's ordinal is its position in the set, so the third variable gets 2.
        if (const UAVSet* uavs = pipeline.resolvedUavSet)
        {
            const uint32_t count = uavs->variables.Count();
            TemplateOutput* outputs = Cleared<TemplateOutput>(count);
            record.outputs = outputs;
            record.outputCount = outputs ? uint16_t(count) : 0;
            for (uint32_t v = 0; outputs && v < count; ++v)
            {
                outputs[v].nameHash = HashAndRecord(*this, uavs->variables[v].name);
                outputs[v].kind = ResourceTypeOf(uavs->variables[v].baseType);
                outputs[v].ordinal = uint16_t(v);
            }
        }
    }
}

void PackageBuilder::BuildSamplerStates()
{
    const auto& states = model->samplerStates;
    SamplerStateRecord* records = Cleared<SamplerStateRecord>(states.Count());
    directory.samplers = records;
    directory.samplerCount = records ? states.Count() : 0;
    for (uint32_t i = 0; records && i < states.Count(); ++i)
    {
        const SamplerState& state = *states[i];
        SamplerStateRecord& record = records[i];
        record.minLod = state.minLod;
        record.maxLod = state.maxLod;
        record.mipLodBias = state.mipBias;
        record.nameHash = HashAndRecord(*this, state.name);
        record.index = uint16_t(state.index);
        record.maxAnisotropy = uint8_t(state.maxAnisotropy);
        record.flag = Flag(state.srgb); // srgb unless it is false
        // The model keeps filters and address modes in one array: entries 0 to 2 are the mag, min
        // and mip filters, and 3 to 5 the U, V and W address modes. The indices must follow that
        // order.
        record.magFilter = uint8_t(state.filterAndAddress[0]);
        record.minFilter = uint8_t(state.filterAndAddress[1]);
        record.mipFilter = uint8_t(state.filterAndAddress[2]);
        record.addressU = uint8_t(state.filterAndAddress[3]);
        record.addressV = uint8_t(state.filterAndAddress[4]);
        record.addressW = uint8_t(state.filterAndAddress[5]);
        record.comparison = uint8_t(state.func);
    }
}

// Builds two levels: one record per format, and under it one block of four-word entries for its
// attributes. Attribute names pass through HashAndRecord too, so they take part in the collision
// check together with the format names.
void PackageBuilder::BuildVertexFormats()
{
    const auto& formats = model->vertexFormats;
    AuxiliaryList* records = Cleared<AuxiliaryList>(formats.Count());
    directory.auxiliaryLists = records;
    directory.auxiliaryListCount = records ? formats.Count() : 0;
    for (uint32_t i = 0; records && i < formats.Count(); ++i)
    {
        const VertexFormat& format = *formats[i];
        AuxiliaryList& record = records[i];
        record.nameHash = HashAndRecord(*this, format.name);
        record.index = uint32_t(format.index);
        const uint32_t count = format.attributes.Count();
        AuxiliaryEntry* elements = Cleared<AuxiliaryEntry>(count);
        record.entries = elements;
        record.count = elements ? uint16_t(count) : 0;
        for (uint32_t a = 0; elements && a < count; ++a)
        {
            const VertexAttribute& attribute = format.attributes[a];
            // The meaning of each word lies only in its position: data format, name hash,
            // syntactic type, byte offset. A reader of the package has no other key to them.
            elements[a].words[0] = attribute.dataFormat;
            elements[a].words[1] = HashAndRecord(*this, attribute.name);
            elements[a].words[2] = attribute.syntacticType;
            elements[a].words[3] = attribute.byteOffset;
        }
    }
}

void PackageBuilder::BuildConstantSets()
{
    const auto& sets = model->constantSets;
    ConstantSetRecord* records = Cleared<ConstantSetRecord>(sets.Count());
    directory.constantSets = records;
    directory.constantSetCount = records ? sets.Count() : 0;
    for (uint32_t i = 0; records && i < sets.Count(); ++i)
    {
        const ConstantSet& set = *sets[i];
        ConstantSetRecord& record = records[i];
        record.nameHash = HashAndRecord(*this, set.name);
        record.id = uint32_t(set.index);
        record.kind = ConstantSetKind(set.kindBits);
        record.flags = uint8_t(((set.kindBits & kConstantSetInstanced) ? 1 : 0) |
                               ((set.kindBits & kConstantSetStreaming) ? 2 : 0));
        // The size comes from the furthest end of any variable, not from a sum, so gaps and the
        // order of the variables don't matter.
        uint32_t end = 0;
        for (const SetVariable& variable : set.variables)
            end = end > variable.offset + variable.size ? end : variable.offset + variable.size;
        // Rounds up to a multiple of 16. Variables that end at 12 and 20 give an end of 20 and a
        // size of 32, while an end of 32 stays 32.
        record.size = uint16_t((end + 15) & ~15u);
        // A set without variables keeps its name, id, kind and a size of 0, but gets no entries.
        // The test comes before the instanced case, so it applies to instanced sets as well.
        if (set.variables.Count() == 0)
            continue;

        // A set with instance elements lists those instead of its variables. Their names, offsets
        // and formats come from three arrays read with the same position e.
        const bool instance = set.instanceElementCount != 0;
        const uint32_t count = instance ? set.instanceElementCount : set.variables.Count();
        ConstantVariable* entries = Cleared<ConstantVariable>(count);
        record.variables = entries;
        record.variableCount = entries ? uint16_t(count) : 0;
        for (uint32_t e = 0; entries && e < count; ++e)
        {
            ConstantVariable& entry = entries[e];
            const char* name = instance ? set.instanceSemanticNames[e] : set.variables[e].name;
            const size_t length = name ? std::strlen(name) : 0;
            // The stored length includes the terminator and has to fit in a byte: 254 characters
            // give 255, while 255 would give 256 and wrap to 0.
            if (length > 254)
            {
                PrintError(nullptr, 0, "Constant set '%s': the name '%s' is too long for the package.", set.name, name);
                failed = true;
                // Leaves the remaining sets unbuilt, which is acceptable because the failed flag
                // already stops the write.
                return;
            }
            // Instance names are copied into the arena, but a variable's name is used where it
            // lies in the model. The model must therefore stay alive until the directory has been
            // serialised.
            entry.name = instance ? CopyText(name, uint32_t(length)) : name;
            entry.nameHash = HashAndRecord(*this, name ? name : "");
            entry.nameLength = uint8_t(length + 1);
            if (instance)
            {
                entry.offset = set.instanceOffsets[e];
                entry.elementType = uint8_t(set.instanceFormats[e]);
                // Instance elements leave size, array count, width, rows and flags at the zeros
                // from Cleared.
                continue;
            }
            const SetVariable& variable = set.variables[e];
            // A 1x3 variable is a vector with width 3 and rows 1. A 4x4 variable is a matrix with
            // width 1 and rows 4. A scalar is neither and gets 1 for both.
            const bool matrix = variable.rows > 1 && variable.columns > 1;
            const bool vector = variable.rows == 1 && variable.columns > 1;
            entry.offset = uint16_t(variable.offset);
            entry.size = uint16_t(variable.size);
            entry.arrayCount = uint16_t(variable.isArray ? variable.arrayCount : 1);
            entry.vectorWidth = uint8_t(vector ? variable.columns : 1);
            entry.rows = uint8_t(matrix ? variable.rows : 1);
            // Bit 0 of the variable's flags picks one of two matrix bits. An array of 4x4 matrices
            // stores 0x14 when it is set and 0x18 when it is clear.
            entry.flags = uint16_t((variable.isArray ? 0x10 : 0) | (vector ? 0x2 : 0) |
                                   (matrix ? ((variable.flags & 1) ? 0x4 : 0x8) : 0));
            entry.elementType = ConstantTypeByte(variable, target);
        }
    }
}

bool PackagePlatformOf(Target target, uint32_t& platform)
{
    const auto value = static_cast<uint32_t>(target);
    // The range test has to come before the table read. Because the target is cast to unsigned, a
    // negative value becomes a large one and fails it too. On false the caller's platform is left
    // unchanged.
    if (value >= sizeof(kPackagePlatforms) / sizeof(kPackagePlatforms[0]) || kPackagePlatforms[value] < 0)
        return false;
    platform = uint32_t(kPackagePlatforms[value]);
    return true;
}

// Several base types share a code: both array textures give 3, and structured and byte-address
// buffers both give 5. A type that isn't listed gives 0.
uint8_t ResourceTypeOf(int32_t baseType)
{
    switch (baseType)
    {
    case 10: // texture3D
        return 1;
    case 7: // textureCUBE
        return 2;
    case 9:  // Texture2DArray
    case 12: // Texture2DMSArray
        return 3;
    case 8: // TextureCubeArray
        return 4;
    case 18: // StructuredBuffer
    case 19: // ByteAddressBuffer
        return 5;
    case 17: // Buffer
        return 6;
    default:
        return 0;
    }
}

bool WritePackageFile(PackageBuilder& builder, const char* folder, const char* fileName)
{
    char path[kPackagePathSize];
    // snprintf returns the length it wanted to write, so a result of 272 or more means that the
    // path was cut. The longest path that fits has 271 characters.
    const int length = std::snprintf(path, sizeof(path), "%s/%s", folder, fileName);
    Platform::MemoryBuffer buffer(Platform::GetDefaultAllocator(), 0);
    // A cut path would write somewhere else; a name over the limit is refused as the same failure.
    const bool pathFits = length >= 0 && size_t(length) < sizeof(path) && std::strlen(fileName) <= kMaxPackageFileName;
    // Serialising is skipped when the path doesn't fit, and the file is written only after the
    // layout succeeded. The two calls report in opposite ways: WriteShaderDef gives nonzero for
    // success, WriteCompleteFile gives zero.
    const bool laidOut = pathFits && WriteShaderDef(buffer, builder.directory) != 0;
    if (!laidOut || Platform::WriteCompleteFile(path, buffer) != 0)
    {
        PrintLineMessage(0, "Error writing shader binary file: %s\n", path);
        return false;
    }
    Printf("Wrote %s\n", path);
    return true;
}

// Rejects the target or the model before anything is allocated, then builds all records, checks
// the names and writes. An error found while building doesn't end the sequence at once; the flags
// are read after the last step.
int WriteShaderPackage(Target target, const DefinitionSet& model, const char* folder, const char* fileName)
{
    uint32_t platform = 0;
    if (!PackagePlatformOf(target, platform))
        return 1;
    // The renderer refuses a package beyond its tables; none is ever written.
    if (CheckRendererTableLimits(model))
        return 1;
    PackageBuilder builder;
    builder.model = &model;
    builder.target = target;
    builder.BuildAlphaStates();
    builder.BuildZStates();
    builder.BuildPipelines();
    builder.BuildSamplerStates();
    builder.BuildVertexFormats();
    // Has to run before the two package builders, because it fills shaderMap, which ShaderIndex
    // reads to turn stage shaders into positions.
    builder.BuildShaders();
    builder.BuildConstantSets();
    builder.BuildComputePackages();
    builder.BuildShaderPackages();
    // Runs after the last Build call so that every recorded name is covered, and before the
    // outOfMemory test because its own array can be refused. Its result is ignored since a
    // collision only warns.
    CheckNameHashCollisions(builder);
    builder.directory.platform = platform;
    int result = 1;
    if (builder.outOfMemory)
        PrintLineMessage(0, "Out of memory building the shader package.");
    else if (!builder.failed && WritePackageFile(builder, folder, fileName))
        result = 0;
    // The directory's records live in the arena, so it can be released only once the file has been
    // written.
    builder.shaderMap.Free();
    builder.arena.Release();
    return result;
}

} // namespace VYK

// The package writer's shaders with their code, and the shader and compute packages with
// their methods, slots, set references and lists.
#include "ShaderCompiler/Diagnostics/Messages.h"
#include "ShaderCompiler/Model/DefinitionSet.h"
#include "ShaderCompiler/Package/PackageBuilder.h"

#include <cstdio>
#include <cstring>

namespace VYK
{
using namespace Graphics::Internal;
namespace GI = Graphics::Internal;

namespace
{
// Each HLSL shader gets all five entries, although only levels up to kLastCompiledLevel can carry
// code. The entry for level 11 is therefore always empty.
constexpr uint32_t kHlslCodeEntries = 5; // shader-model levels 7 to 11
constexpr int32_t kFirstCodeLevel = 7;
constexpr int32_t kLastCompiledLevel = 10;
constexpr char kGlslPrefix[] = "/*GLSL*/";
// sizeof counts the terminator, so 1 is taken off: the prefix is 8 characters long.
constexpr uint32_t kGlslPrefixLength = sizeof(kGlslPrefix) - 1;
constexpr uint8_t kCodeCompiled = 0;
constexpr uint8_t kCodeGlsl = 2;
constexpr uint8_t kCodeMetal = 3;
// This and the next two constants are subtracted from a register to get the number that is stored.
// A sampler in register 14 becomes slot 2.
constexpr uint32_t kFirstSamplerRegister = 12; // below: the predefined sampler states
constexpr uint32_t kFirstGlobalRegister = 1;
constexpr uint32_t kFirstMutableRegister = 7;

// Counts over all sets of a list, so a slot array can be allocated once and then filled without
// growing. It works for texture, sampler and UAV sets alike, since each has a variables list.
template <typename Set> uint32_t VariableCount(const resizable_array<Set*>& sets)
{
    uint32_t count = 0;
    for (const Set* set : sets)
        count += set->variables.Count();
    return count;
}

bool IsGlTarget(Target target)
{
    return target == TARGET_GLES2 || target == TARGET_OPENGL;
}
} // namespace

namespace
{
// Shaders are matched by address, not by name or index. The stage test lets a compute shader match
// only in slot 5 and any other shader only in the slots below it.
template <typename Package> bool PackageUses(const Package& package, const StageShader& shader)
{
    for (const ShaderMethod* method : package.methods)
        for (int32_t stage = 0; stage < kStageCount; ++stage)
            if (method->stages[stage] == &shader && (shader.stage == 5) == (stage == 5))
                return true;
    return false;
}

// Metal code entries: one per package that uses the shader, naming "<package>_<code block>".
template <typename Package>
bool AppendMetalNames(PackageBuilder& builder, const resizable_array<Package*>& packages, const StageShader& shader,
                      ShaderVariant* entries, uint32_t& next)
{
    // The PackageUses test must stay the same as the one in BuildMetalFunctionNames, which sized
    // the entries array with it. If this loop accepted more packages, it would write past the end.
    for (const Package* package : packages)
    {
        if (!PackageUses(*package, shader))
            continue;
        const char* packageName = package->name ? package->name : "";
        const char* blockName = shader.codeBlockName ? shader.codeBlockName : "";
        // Package "Sky" and block "Main" give 3 + 1 + 4 = 8 characters for "Sky_Main". Nine bytes
        // are taken, and the stored size of 9 includes the terminator.
        const size_t length = std::strlen(packageName) + 1 + std::strlen(blockName);
        char* text = builder.Take<char>(length + 1);
        if (!entries || !text)
            return false;
        std::snprintf(text, length + 1, "%s_%s", packageName, blockName);
        // The index goes through 16 bits before it is widened, so -1 is stored as 65535 and not as
        // 0xFFFFFFFF.
        entries[next++] = {reinterpret_cast<const uint8_t*>(text), uint32_t(length + 1),
                           uint32_t(uint16_t(package->index))};
    }
    return true;
}
} // namespace

// Works in two passes over the same package list: the first counts the users of the shader, the
// second writes one name for each. A compute shader looks through the compute packages, any other
// stage through the shader packages.
bool PackageBuilder::BuildMetalFunctionNames(ShaderProgram& program, const StageShader& shader)
{
    uint32_t count = 0;
    if (shader.stage == 5)
    {
        for (const ComputePackage* package : model->computePackages)
            count += PackageUses(*package, shader) ? 1 : 0;
    }
    else
    {
        for (const ShaderPackage* package : model->shaderPackages)
            count += PackageUses(*package, shader) ? 1 : 0;
    }
    // The count is tested before anything is allocated, because variantCount is a byte. The
    // shader's code block name stands in the message where a package name would.
    if (!FitsInByte(count, "packages using one Metal shader", {shader.codeBlockName, shader.fileName, shader.line}))
        return false;
    ShaderVariant* entries = Cleared<ShaderVariant>(count);
    uint32_t next = 0;
    // A shader that no package uses counts as built, with no entries. Without this test the null
    // array from Cleared would be taken for a refusal.
    const bool built =
        count == 0 || (shader.stage == 5 ? AppendMetalNames(*this, model->computePackages, shader, entries, next)
                                         : AppendMetalNames(*this, model->shaderPackages, shader, entries, next));
    program.variants = entries;
    // Stores the number of entries actually filled, so the count is right even when a name was
    // refused halfway.
    program.variantCount = uint8_t(next);
    return built;
}

// Needs the map that BuildShaders fills. A null shader, an index outside the map and an unmapped
// index all give 0, which is also the position of the first shader. A caller that has to tell them
// apart must test the pointer itself, as BuildShaderPackages does.
uint32_t PackageBuilder::ShaderIndex(const StageShader* shader) const
{
    if (!shader || shader->index < 0 || uint32_t(shader->index) >= shaderMap.Count())
        return 0;
    const int32_t position = shaderMap[uint32_t(shader->index)];
    return position < 0 ? 0 : uint32_t(position);
}

// Goes through the files three times: to find the highest shader index, to give each index a
// position in the package, and to fill the records. The map has to be complete first because the
// number of positions sets the size of the record array.
void PackageBuilder::BuildShaders()
{
    // Starts at -1 so that a model without shaders gives an empty map.
    int32_t highest = -1;
    for (const ShaderFile* file : model->files)
        for (const StageShader* shader : file->stageShaders)
            highest = shader->index > highest ? shader->index : highest;
    shaderMap.Clear();
    for (int32_t i = 0; i <= highest; ++i)
        shaderMap.Append(-1);

    // Positions follow the order in which indices are first met, and a repeated index keeps its
    // first position. Shaders with indices 5, 2, 5 give map[5] = 0, map[2] = 1 and a count of 2.
    uint32_t count = 0;
    for (const ShaderFile* file : model->files)
        for (const StageShader* shader : file->stageShaders)
            if (shader->index >= 0 && shaderMap[uint32_t(shader->index)] == -1)
                shaderMap[uint32_t(shader->index)] = int32_t(count++);

    ShaderProgram* programs = Cleared<ShaderProgram>(count);
    directory.programs = programs;
    directory.programCount = programs ? count : 0;
    // Also taken when there are no shaders at all, which is no error: Take sets outOfMemory only
    // when a nonzero request is refused.
    if (!programs)
        return;
    const bool hlsl = target == TARGET_DX11 || target == TARGET_DX12;
    for (const ShaderFile* file : model->files)
        for (const StageShader* shader : file->stageShaders)
        {
            // A negative index has no place in the map, so such a shader gets no record. The
            // counting pass skips it in the same way.
            if (shader->index < 0)
                continue;
            // Shaders that share an index share this record, so the fields set for a later one
            // replace those of an earlier one.
            ShaderProgram& program = programs[shaderMap[uint32_t(shader->index)]];
            program.stage = uint8_t(shader->stage);
            program.codeBlockHash = HashAndRecord(*this, shader->codeBlockName);
            program.fileHash = HashAndRecord(*this, shader->fileName);
            program.vertexInputMask = shader->vertexInputMask;
            for (int axis = 0; axis < 3; ++axis)
                program.threadGroupSize[axis] = uint16_t(shader->threadGroupSize[axis]);
            if (hlsl)
            {
                // The array has a fixed length and a level without code keeps its entry, with a
                // null pointer and size 0. A level can thus be found by position: level 9 is entry
                // 2.
                ShaderVariant* variants = Cleared<ShaderVariant>(kHlslCodeEntries);
                if (!variants)
                    return;
                for (uint32_t m = 0; m < kHlslCodeEntries; ++m)
                {
                    const int32_t level = kFirstCodeLevel + int32_t(m);
                    // The limit is tested first so that levelCode isn't read at level 11, the last
                    // value of this loop.
                    const bool compiled = level <= kLastCompiledLevel && shader->levelCode[level];
                    variants[m].code = compiled ? static_cast<const uint8_t*>(shader->levelCode[level]) : nullptr;
                    variants[m].size = compiled ? shader->levelSize[level] : 0;
                    // Holds the entry number from 0 to 4, not the shader-model level.
                    variants[m].kind = m;
                }
                program.variants = variants;
                program.variantCount = kHlslCodeEntries;
                program.codeForm = kCodeCompiled;
                // The resource masks are filled for the two HLSL targets only; elsewhere they stay
                // zero from Cleared.
                program.textureMask = shader->shaderResourceMask;
                program.uavMask = shader->uavMask;
                program.constantBufferMask = shader->constantBufferMask;
                program.samplerMask = shader->samplerMask;
                program.samplerFlag = shader->samplerFlag;
            }
            else if (IsGlTarget(target))
            {
                // The text is kept with its terminator; an empty list is an empty text.
                const uint32_t textLength = shader->glslText.Count() ? shader->glslText.Count() - 1 : 0;
                // Text, prefix and one terminator: 100 characters of GLSL give 100 + 8 + 1 = 109
                // bytes.
                const uint32_t size = textLength + kGlslPrefixLength + 1;
                auto* block = Take<uint8_t>(size);
                ShaderVariant* variant = Cleared<ShaderVariant>(1);
                // Returning at once is enough, since Take has already set outOfMemory and the
                // package won't be written.
                if (!block || !variant)
                    return;
                std::memcpy(block, kGlslPrefix, kGlslPrefixLength);
                // An empty list may have no storage, and memcpy must not be given a null pointer
                // even for zero bytes.
                if (textLength)
                    std::memcpy(block + kGlslPrefixLength, shader->glslText.Data(), textLength);
                // textLength leaves out the source's own terminator, so it is written here, in the
                // last byte of the block.
                block[size - 1] = 0;
                *variant = {block, size, 1};
                program.variants = variant;
                program.variantCount = 1;
                program.codeForm = kCodeGlsl;
            }
            else if (target == TARGET_METAL)
            {
                program.codeForm = kCodeMetal;
                program.samplerFlag = shader->samplerFlag;
                // False means either a refused block or too many packages for one shader. Both
                // have set their flag by now, so the remaining shaders can be left out.
                if (!BuildMetalFunctionNames(program, *shader))
                    return;
            }
            // Mantle: no code entries.
        }
}

// Lays the variables of all texture sets out one after another. Both outputs get defaults first, 0
// slots and a bound of 1, and the real values only at the end, so every early return leaves a
// count of 0 beside its null pointer.
ShaderTextureEntry* PackageBuilder::BuildTextureSlots(const SetUsage& sets, uint8_t& count, uint8_t& bound,
                                                      const PackagePlace& at)
{
    const uint32_t total = VariableCount(sets.textureSets);
    count = 0;
    bound = 1;
    if (!FitsInByte(total, "texture slots", at))
        return nullptr;
    ShaderTextureEntry* slots = Cleared<ShaderTextureEntry>(total);
    if (!slots)
        return nullptr;
    const bool gl = IsGlTarget(target);
    uint32_t next = 0;
    uint32_t highest = 0;
    for (const TextureSet* set : sets.textureSets)
        for (uint32_t v = 0; v < set->variables.Count(); ++v)
        {
            const SetVariable& variable = set->variables[v];
            ShaderTextureEntry& slot = slots[next++];
            slot.nameHash = HashAndRecord(*this, variable.name);
            // A set takes consecutive registers from its start: with start 4 the third variable
            // lands in slot 6.
            slot.slot = uint32_t(set->registers.start) + v;
            slot.flags = variable.srgb ? 1 : 0;
            slot.resourceKind = ResourceTypeOf(variable.baseType);
            // Tracks one past the highest slot used, so slots 4 to 6 give a bound of 7 although
            // only three are filled.
            highest = slot.slot + 1 > highest ? slot.slot + 1 : highest;
            // Only the GL targets store the texture's name text and its sampler binding; the
            // others keep just the hash.
            if (!gl)
                continue;
            const size_t length = variable.name ? std::strlen(variable.name) : 0;
            if (length > 254)
            {
                // The length plus 1 is at least 256 here, so this call always fails. It is used
                // for its message and for setting the failed flag.
                FitsInByte(uint32_t(length) + 1, "bytes in a texture name", at);
                return nullptr;
            }
            slot.name = CopyText(variable.name ? variable.name : "", uint32_t(length));
            slot.nameLength = uint8_t(length + 1);
            // One binding per texture, by its position in the set.
            if (v < set->samplerBindings.Count())
            {
                const SamplerBinding& binding = set->samplerBindings[v];
                slot.samplerBound = binding.sampler ? 1 : 0;
                // A binding names either a sampler, whose index is stored, or a state by number.
                // samplerBound tells the two apart.
                slot.samplerIndex = binding.sampler ? uint8_t(binding.sampler->index) : uint8_t(binding.stateIndex);
            }
        }
    // The first test covered the number of textures, this one covers their positions. Three
    // textures from register 254 on pass the first, but reach a bound of 257 and are refused here.
    if (total && !FitsInByte(highest, "texture slots", at))
        return nullptr;
    count = uint8_t(total);
    if (total)
        bound = uint8_t(highest);
    return slots;
}

ShaderDefEntry* PackageBuilder::BuildSamplerSlots(const SetUsage& sets, uint8_t& count, uint8_t& bound,
                                                  const PackagePlace& at)
{
    const uint32_t total = VariableCount(sets.samplerSets);
    count = 0;
    bound = 1;
    if (!FitsInByte(total, "sampler slots", at))
        return nullptr;
    ShaderDefEntry* slots = Cleared<ShaderDefEntry>(total);
    if (!slots)
        return nullptr;
    uint32_t next = 0;
    int32_t highest = 0;
    for (const SamplerSet* set : sets.samplerSets)
        for (uint32_t v = 0; v < set->variables.Count(); ++v)
        {
            // The arithmetic is signed so that a register below 12 gives a negative slot and can't
            // raise the bound. Two samplers from register 12 on get slots 0 and 1 and a bound of
            // 2.
            const int32_t slot = int32_t(set->registers.start) + int32_t(v) - int32_t(kFirstSamplerRegister);
            slots[next].words[0] = HashAndRecord(*this, set->variables[v].name);
            slots[next].words[1] = uint32_t(slot);
            ++next;
            highest = slot + 1 > highest ? slot + 1 : highest;
        }
    if (!FitsInByte(uint32_t(highest), "sampler slots", at))
        return nullptr;
    count = uint8_t(total);
    // The bound is at least 1, matching the default that the early returns leave.
    bound = highest > 0 ? uint8_t(highest) : 1;
    return slots;
}

namespace
{
// The package's constant sets of one kind as {set number, constant-buffer register - first}.
template <typename Reference>
Reference* BuildSetReferences(PackageBuilder& builder, const SetUsage& sets, uint32_t kindBit, uint32_t firstRegister,
                              uint8_t& count, const char* what, const PackageBuilder::PackagePlace& at)
{
    // Counts the sets with the wanted bit, then fills an array of exactly that size. Both loops
    // must use the same test.
    uint32_t total = 0;
    for (const ConstantSet* set : sets.constantSets)
        total += (set->kindBits & kindBit) ? 1 : 0;
    count = 0;
    if (!builder.FitsInByte(total, what, at))
        return nullptr;
    Reference* references = builder.Cleared<Reference>(total);
    if (!references)
        return nullptr;
    // count doubles as the write position and ends equal to total, which FitsInByte has limited to
    // 255. A mutable set in buffer register 9 is stored as 9 - 7 = 2, a global one in register 1
    // as 0.
    for (const ConstantSet* set : sets.constantSets)
        if (set->kindBits & kindBit)
            references[count++] = {uint32_t(set->index), uint32_t(set->slots.bufferSlot) - firstRegister};
    return references;
}
} // namespace

GlobalConstantSetBinding* PackageBuilder::BuildGlobalRefs(const SetUsage& sets, uint8_t& count, const PackagePlace& at)
{
    return BuildSetReferences<GlobalConstantSetBinding>(*this, sets, kConstantSetGlobal, kFirstGlobalRegister, count,
                                                        "global references", at);
}

ConstantSetReference* PackageBuilder::BuildMutableRefs(const SetUsage& sets, uint8_t& count, const PackagePlace& at)
{
    return BuildSetReferences<ConstantSetReference>(*this, sets, kConstantSetMutable, kFirstMutableRegister, count,
                                                    "mutable references", at);
}

ShaderDefEntry* PackageBuilder::BuildUavSlots(const SetUsage& sets, uint8_t& count, const PackagePlace& at)
{
    const uint32_t total = VariableCount(sets.uavSets);
    count = 0;
    if (!FitsInByte(total, "UAV slots", at))
        return nullptr;
    ShaderDefEntry* slots = Cleared<ShaderDefEntry>(total);
    if (!slots)
        return nullptr;
    uint32_t next = 0;
    for (const UAVSet* set : sets.uavSets)
        for (uint32_t v = 0; v < set->variables.Count(); ++v)
        {
            const SetVariable& variable = set->variables[v];
            const uint32_t slot = uint32_t(set->registers.start) + v;
            slots[next].words[0] = HashAndRecord(*this, variable.name);
            // One word carries both values: the resource type in the low 16 bits and the slot in
            // the high 16. A structured buffer, type 5, in slot 3 gives 0x00030005.
            slots[next].words[1] = uint32_t(ResourceTypeOf(variable.baseType)) | (slot & 0xFFFF) << 16;
            ++next;
        }
    count = uint8_t(total);
    return slots;
}

// Lists the indices of the sets a method uses per draw: first those of its constant sets that
// carry a dynamic, instanced or streaming bit, then its instanced list as a whole.
UnalignedU32* PackageBuilder::BuildDynamicSetList(const ShaderMethod& method, uint16_t& count)
{
    constexpr uint32_t kPerDraw = kConstantSetDynamic | kConstantSetInstanced | kConstantSetStreaming;
    uint32_t total = method.usedSets.instancedConstantSets.Count();
    for (const ConstantSet* set : method.usedSets.constantSets)
        total += (set->kindBits & kPerDraw) ? 1 : 0;
    count = 0;
    // Take is enough here because each of the total elements is written below. A method without
    // such sets gets null and a count of 0, with no error.
    UnalignedU32* list = Take<UnalignedU32>(total);
    if (!list)
        return nullptr;
    uint32_t next = 0;
    for (const ConstantSet* set : method.usedSets.constantSets)
        if (set->kindBits & kPerDraw)
            list[next++].value = uint32_t(set->index);
    for (const ConstantSet* set : method.usedSets.instancedConstantSets)
        list[next++].value = uint32_t(set->index);
    count = uint16_t(next);
    return list;
}

// The sampler array and its count have different names in the two record types, so the caller
// passes them as member pointers. The other fields have the same names in both and are reached
// directly.
template <typename Record, typename Package>
void PackageBuilder::BuildPackageFields(Record& record, const Package& package, ShaderDefEntry* Record::*samplers,
                                        uint8_t Record::*samplerCount)
{
    const PackagePlace at{package.name, package.fileName, package.line};
    record.nameHash = HashAndRecord(*this, package.name);
    record.index = uint32_t(package.index);
    if (target == TARGET_METAL)
    {
        // Metal numbers slots by position in per-package binding lists that no pass fills yet:
        // no slots, and the bounds are the counts themselves.
        record.textureBound = record.samplerBound = 0;
        return;
    }
    const SetUsage& sets = package.linkedSets;
    // The four calls are independent: when one fails, the others still run and can report their
    // own errors. The count and bound go in by reference and are set in the record itself.
    record.textures = BuildTextureSlots(sets, record.textureCount, record.textureBound, at);
    record.*samplers = BuildSamplerSlots(sets, record.*samplerCount, record.samplerBound, at);
    record.globals = BuildGlobalRefs(sets, record.globalCount, at);
    record.mutables = BuildMutableRefs(sets, record.mutableCount, at);
}

void PackageBuilder::BuildComputePackages()
{
    const auto& packages = model->computePackages;
    GI::ComputePackage* records = Cleared<GI::ComputePackage>(packages.Count());
    directory.computePackages = records;
    directory.computePackageCount = records ? packages.Count() : 0;
    for (uint32_t i = 0; records && i < packages.Count(); ++i)
    {
        const ComputePackage& package = *packages[i];
        GI::ComputePackage& record = records[i];
        BuildPackageFields(record, package, &GI::ComputePackage::entries16, &GI::ComputePackage::entry16Count);
        // UAV slots exist only in compute packages, so they are built here and not in
        // BuildPackageFields. Metal is left out to match the early return there.
        if (target != TARGET_METAL)
            record.entries40 =
                BuildUavSlots(package.linkedSets, record.entry40Count, {package.name, package.fileName, package.line});

        const uint32_t methodCount = package.methods.Count();
        ComputeKernel* kernels = Cleared<ComputeKernel>(methodCount);
        record.kernels = kernels;
        record.kernelCount = kernels ? uint16_t(methodCount) : 0;
        for (uint32_t m = 0; kernels && m < methodCount; ++m)
        {
            const ShaderMethod& method = *package.methods[m];
            kernels[m].nameHash = HashAndRecord(*this, method.name);
            // Stage 5 is the compute stage. BuildShaders has already given its shader a position,
            // and that position is stored, not the shader's own index.
            kernels[m].program = uint16_t(ShaderIndex(method.stages[5]));
            kernels[m].constantSetIds = BuildDynamicSetList(method, kernels[m].constantSetCount);
        }
    }
}

// Each package gets its shared fields first, then an array of methods. A method refers to
// pipelines and vertex formats by their index, and to shaders by their position in the package.
void PackageBuilder::BuildShaderPackages()
{
    const auto& packages = model->shaderPackages;
    GI::ShaderPackage* records = Cleared<GI::ShaderPackage>(packages.Count());
    directory.packages = records;
    directory.packageCount = records ? packages.Count() : 0;
    for (uint32_t i = 0; records && i < packages.Count(); ++i)
    {
        const ShaderPackage& package = *packages[i];
        GI::ShaderPackage& record = records[i];
        BuildPackageFields(record, package, &GI::ShaderPackage::names, &GI::ShaderPackage::nameCount);

        const uint32_t methodCount = package.methods.Count();
        GI::ShaderMethod* methods = Cleared<GI::ShaderMethod>(methodCount);
        record.methods = methods;
        record.methodCount = methods ? uint16_t(methodCount) : 0;
        for (uint32_t m = 0; methods && m < methodCount; ++m)
        {
            const ShaderMethod& source = *package.methods[m];
            GI::ShaderMethod& method = methods[m];
            method.nameHash = HashAndRecord(*this, source.name);
            const uint32_t pipelineCount = source.pipelines.Count();
            // Take gives null for an empty list, and then the pointer and count keep their zeros
            // from Cleared. After a refusal they do too, but outOfMemory is set as well. The
            // format and topology lists below work the same way.
            if (UnalignedU16* pipelines = Take<UnalignedU16>(pipelineCount))
            {
                for (uint32_t k = 0; k < pipelineCount; ++k)
                    pipelines[k].value = uint16_t(source.pipelines[k]->index);
                method.templates = pipelines;
                method.templateCount = pipelineCount;
            }
            const uint32_t formatCount = source.vertexFormats.Count();
            if (UnalignedU32* formats = Take<UnalignedU32>(formatCount))
            {
                for (uint32_t k = 0; k < formatCount; ++k)
                    formats[k].value = uint32_t(source.vertexFormats[k]->index);
                method.vertexFormats = formats;
                method.vertexFormatCount = formatCount;
            }
            const uint32_t topologyCount = source.topologies.Count();
            if (UnalignedU32* topologies = Take<UnalignedU32>(topologyCount))
            {
                for (uint32_t k = 0; k < topologyCount; ++k)
                    topologies[k].value = source.topologies[k];
                // Stored as they stand in the model: topologies are plain values, not objects with
                // an index.
                method.topologies = topologies;
                method.topologyCount = topologyCount;
            }
            method.constantSetIds = BuildDynamicSetList(source, method.constantSetCount);
            // Covers stages 0 to 4 only, since slot 5 belongs to compute packages.
            for (uint32_t stage = 0; stage < 5; ++stage)
                if (source.stages[stage])
                {
                    // The mask is what tells an absent stage from one that uses the shader at
                    // position 0, because both leave 0 in programs. A method with stages 0 and 4
                    // gets 0x11.
                    method.stageMask = uint16_t(method.stageMask | (1u << stage));
                    method.programs[stage] = ShaderIndex(source.stages[stage]);
                }
        }
    }
}

} // namespace VYK

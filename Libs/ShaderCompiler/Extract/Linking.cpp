/*
 * Works out which resource sets each package of a file uses, then, in a separate later step, gives
 * the definitions their index numbers. LinkShaderFile adds the sets that shader packages name
 * explicitly, lets CheckReflection run over the file, and merges the sets of the methods into
 * their package before the slot counts are checked. The shared state is the SetUsage held by
 * packages and methods, which these steps extend in turn. NumberDefinitions takes its numbers from
 * list positions, so a list reordered afterwards would no longer match them.
 */
#include "ShaderCompiler/Extract/Linking.h"

#include "ShaderCompiler/Diagnostics/Messages.h"
#include "ShaderCompiler/Hlsl/ReflectionChecks.h"
#include "ShaderCompiler/Model/Lookups.h"

namespace VYK
{
namespace
{

// The package file stores these counts in 8 bits.
constexpr uint32_t kMaxPackageSlots = 255;

// The list argument is a pointer to a SetUsage member, so the same list is extended in the package
// and in its methods: with two methods, the set is offered to three lists.
template <typename Set> void AddEverywhere(ShaderPackage& package, Set* set, resizable_array<Set*> SetUsage::*list)
{
    (package.linkedSets.*list).AddUnique(set);
    for (ShaderMethod* method : package.methods)
        (method->usedSets.*list).AddUnique(set);
}

template <typename Set> void AddAll(resizable_array<Set*>& into, const resizable_array<Set*>& from)
{
    for (Set* set : from)
        into.AddUnique(set);
}

// A set takes one slot for each of its variables, so two sets with 3 and 5 variables need 8 slots.
template <typename Set> uint32_t SlotCount(const resizable_array<Set*>& sets)
{
    uint32_t slots = 0;
    for (const Set* set : sets)
        slots += set->variables.Count();
    return slots;
}

// Counts that would wrap in the package file fail the link instead.
template <typename Package> bool CheckSlotCounts(const Package& package)
{
    const struct
    {
        uint32_t count;
        const char* what;
    } counts[] = {
        {SlotCount(package.linkedSets.textureSets), "texture slots"},
        {SlotCount(package.linkedSets.samplerSets), "sampler slots"},
        {SlotCount(package.linkedSets.uavSets), "UAV slots"},
    };
    // Exactly 255 still passes. A count of 300 would be stored as 44 in 8 bits, so it is refused.
    // The first count over the limit is reported and the remaining ones are not looked at.
    for (const auto& entry : counts)
        if (entry.count > kMaxPackageSlots)
        {
            PrintError(package.fileName, package.line, "Shader package '%s' has more than 255 %s.", package.name,
                       entry.what);
            return true;
        }
    return false;
}

template <typename Record> void NumberInOrder(resizable_array<Record*>& records)
{
    for (uint32_t i = 0; i < records.Count(); ++i)
        records[i]->index = static_cast<int32_t>(i);
}

} // namespace

// Looks the names up in the lists passed in, which LinkShaderFile takes from the package's own
// file. A name that is not found is printed and passed over; it does not fail the link.
void ResolveExplicitReferences(ShaderPackage& package, const resizable_array<ConstantSet*>& constantSets,
                               const resizable_array<SamplerSet*>& samplerSets,
                               const resizable_array<TextureSet*>& textureSets)
{
    for (const char* name : package.explicitConstantSets)
    {
        ConstantSet* set = nullptr;
        if (!FindConstantSet(constantSets, name, &set))
        {
            PrintLineMessage(0, "Explicit constant buffer %s referenced in shader package %s not found", name,
                             package.name);
            continue;
        }
        // A set with an instanced bit goes into the instanced list instead of the plain one, never
        // into both by this call.
        AddEverywhere(package, set,
                      (set->kindBits & kConstantSetInstancedBits) ? &SetUsage::instancedConstantSets
                                                                  : &SetUsage::constantSets);
    }
    for (const char* name : package.explicitTextureSets)
    {
        TextureSet* set = nullptr;
        if (FindSetByName(textureSets, name, &set))
            AddEverywhere(package, set, &SetUsage::textureSets);
        else
            PrintLineMessage(0, "Explicit texture %s referenced in shader package %s not found", name, package.name);
    }
    for (const char* name : package.explicitSamplerSets)
    {
        SamplerSet* set = nullptr;
        if (FindSetByName(samplerSets, name, &set))
            AddEverywhere(package, set, &SetUsage::samplerSets);
        else
            PrintLineMessage(0, "Explicit sampler %s referenced in shader package %s not found", name, package.name);
    }
}

// Methods are walked from last to first, so the sets of the last method are offered to the package
// first. Sets the package already holds from its explicit references are met again here, which is
// why the lists are extended with AddUnique.
void MergeMethodSets(SetUsage& packageSets, const resizable_array<ShaderMethod*>& methods)
{
    for (uint32_t i = methods.Count(); i > 0; --i)
    {
        const SetUsage& used = methods[i - 1]->usedSets;
        AddAll(packageSets.constantSets, used.constantSets);
        AddAll(packageSets.samplerSets, used.samplerSets);
        AddAll(packageSets.textureSets, used.textureSets);
        AddAll(packageSets.instancedConstantSets, used.instancedConstantSets);
        AddAll(packageSets.uavSets, used.uavSets);
    }
}

// True when the reflection check or a slot count failed.
bool LinkShaderFile(ShaderFile& file, Target target)
{
    // Runs before the reflection check, so the methods already carry their explicit sets when
    // CheckReflection gets the file.
    for (uint32_t i = file.shaderPackages.Count(); i > 0; --i)
        ResolveExplicitReferences(*file.shaderPackages[i - 1], file.constantSets, file.samplerSets, file.textureSets);
    // The usage of converted Metal blocks comes here too.
    bool failed = CheckReflection(target, file) != 0;
    // Merging has to wait until here, because sets added to a method later would be missing from
    // the package and from its slot count.
    for (uint32_t i = file.shaderPackages.Count(); i > 0; --i)
    {
        ShaderPackage& package = *file.shaderPackages[i - 1];
        MergeMethodSets(package.linkedSets, package.methods);
        // The check stands on the right of |=, so it runs even after an earlier failure and each
        // package over the limit gets its message.
        failed |= CheckSlotCounts(package);
    }
    for (uint32_t i = file.computePackages.Count(); i > 0; --i)
    {
        ComputePackage& package = *file.computePackages[i - 1];
        MergeMethodSets(package.linkedSets, package.methods);
        failed |= CheckSlotCounts(package);
    }
    return failed;
}

// Expects the lists in their final order and overwrites any index set before.
void NumberDefinitions(DefinitionSet& definitions)
{
    NumberInOrder(definitions.pipelines);
    NumberInOrder(definitions.alphaStates);
    NumberInOrder(definitions.zStates);
    NumberInOrder(definitions.computePackages);
    NumberInOrder(definitions.shaderPackages);
    NumberInOrder(definitions.samplerStates);
    NumberInOrder(definitions.vertexFormats);
    // Constant sets have three separate counters, so an index is unique only within its group:
    // global, mutable, global, dynamic get 0, 0, 1, 0.
    int32_t global = 0;
    int32_t mutableSets = 0;
    int32_t perDraw = 0; // dynamic, instanced and streaming
    for (ConstantSet* set : definitions.constantSets)
    {
        // The first matching test decides, so a set with both the global and the mutable bit is
        // numbered as global. A set with none of these bits gets 0 and advances no counter.
        if (set->kindBits & kConstantSetGlobal)
            set->index = global++;
        else if (set->kindBits & kConstantSetMutable)
            set->index = mutableSets++;
        else if (set->kindBits & (kConstantSetDynamic | kConstantSetInstanced | kConstantSetStreaming))
            set->index = perDraw++;
        else
            set->index = 0;
    }
    // This counter runs on across files: if the first file has 3 stage shaders, the second file's
    // begin at 3.
    int32_t stageShader = 0;
    for (ShaderFile* file : definitions.files)
        for (StageShader* shader : file->stageShaders)
            shader->index = stageShader++;
}

} // namespace VYK

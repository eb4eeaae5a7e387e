/*
 * Fills one file's record and the compile-wide definition set by running a table of passes over
 * the file's parse tree. Each entry is a captureless lambda that brings a pass with its own
 * parameter list to the common ExtractPass signature, so one loop can call them alike. States and
 * resource sets come first, then code blocks, packages, pipelines, structs and options. A pass
 * returns true on failure, which ends the loop and leaves in place what earlier passes added.
 */
#include "ShaderCompiler/Extract/ExtractShaderFile.h"

#include "ShaderCompiler/CodeBlocks/CodeBlock.h"

#include "ShaderCompiler/Extract/FileDefinitions.h"
#include "ShaderCompiler/Extract/Packages.h"
#include "ShaderCompiler/Extract/Pipelines.h"
#include "ShaderCompiler/Extract/RenderStates.h"
#include "ShaderCompiler/Extract/ResourceSets.h"
#include "ShaderCompiler/Extract/VertexFormats.h"

namespace VYK
{
namespace
{

using ExtractPass = bool (*)(DefinitionSet&, ShaderFile&, Target);

// The passes in their fixed order.
constexpr ExtractPass kPasses[] = {
    [](DefinitionSet& set, ShaderFile& file, Target) {
        // Sampler states go into the compile-wide list and the file's own; the stencil, Z and
        // alpha passes are given the compile-wide list alone.
        return ExtractSamplerStates(set.samplerStates, file.samplerStates, file.parseTree);
    },
    [](DefinitionSet& set, ShaderFile& file, Target) {
        return ExtractStencilOpStates(set.stencilOpStates, file.parseTree);
    },
    [](DefinitionSet& set, ShaderFile& file, Target) { return ExtractZStates(set.zStates, file.parseTree); },
    [](DefinitionSet& set, ShaderFile& file, Target) { return ExtractAlphaStates(set.alphaStates, file.parseTree); },
    [](DefinitionSet& set, ShaderFile& file, Target target) {
        // The target goes along because the layout rules of a constant set depend on it: the GL
        // targets limit the number of variables.
        return ExtractConstantSets(set.constantSets, file.constantSets, file.parseTree, target);
    },
    [](DefinitionSet& set, ShaderFile& file, Target) {
        return ExtractSamplerSets(set.samplerSets, file.samplerSets, file.parseTree);
    },
    [](DefinitionSet& set, ShaderFile& file, Target) {
        return ExtractVertexFormats(set.vertexFormats, file.vertexFormats, file.parseTree);
    },
    [](DefinitionSet& set, ShaderFile& file, Target) {
        return ExtractTextureSets(set.textureSets, file.textureSets, file.parseTree);
    },
    [](DefinitionSet& set, ShaderFile& file, Target) {
        return ExtractUAVSets(set.uavSets, file.uavSets, file.parseTree);
    },
    [](DefinitionSet&, ShaderFile& file, Target target) { return ExtractCodeBlocks(file, file.parseTree, target); },
    [](DefinitionSet& set, ShaderFile& file, Target target) {
        // Gets the whole file record, which by now has been through the set and code block passes;
        // moving this entry ahead of them would show it an unfilled record.
        return ExtractShaderPackages(set.shaderPackages, file, file.parseTree, target);
    },
    [](DefinitionSet& set, ShaderFile& file, Target target) {
        return ExtractComputePackages(set.computePackages, file, file.parseTree, target);
    },
    [](DefinitionSet& set, ShaderFile& file, Target) { return ExtractPipelines(set.pipelines, file.parseTree); },
    [](DefinitionSet&, ShaderFile& file, Target) { return ExtractStructs(file.structs, file.parseTree); },
    [](DefinitionSet&, ShaderFile& file, Target) { return ExtractOptions(file, file.parseTree); },
};

} // namespace

// The caller must have set file.parseTree, since the passes read the tree from there.
bool ExtractShaderFile(DefinitionSet& definitions, ShaderFile& file, Target target)
{
    for (ExtractPass pass : kPasses)
        if (pass(definitions, file, target))
            return true;
    return false;
}

} // namespace VYK

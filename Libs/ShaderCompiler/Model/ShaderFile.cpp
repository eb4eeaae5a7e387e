/*
 * Creates file records in an arena and manages their lists. Release frees the stage shaders, code
 * blocks and structs before the lists that point to them; for definitions it frees only the lists,
 * as the DefinitionSet owns those records.
 */
#include "ShaderCompiler/Model/ShaderFile.h"

#include "ShaderCompiler/Containers/ChunkedAllocator.h"
#include "ShaderCompiler/Model/Records.h"

namespace VYK
{
namespace
{

void ReleaseStructDef(StructDef* def)
{
    def->members.Free();
    FreeRecord(def);
}

} // namespace

// Included blocks are only pointed at, so they are not released here. With freeRecord set, the
// block destroys itself, and the caller must not touch it afterwards.
void CodeBlock::Release(bool freeRecord)
{
    includedBlocks.Free();
    ownName.Free();
    if (freeRecord)
        FreeRecord(this);
}

bool CodeBlock::AcceptsVertexFormat(const VertexFormat&) const
{
    return true;
}

void ShaderFile::Init(const char* name)
{
    fileName = name;
    parseTree = nullptr;
    dx9compat = 0;
    no_cisl = 0;
    stageShaders.Reserve(16);
    codeBlocks.Reserve(32);
    shaderPackages.Reserve(4);
    computePackages.Reserve(4);
    constantSets.Reserve(4);
    samplerSets.Reserve(4);
    textureSets.Reserve(4);
    linkedList.Reserve(4);
    samplerStates.Reserve(16);
    vertexFormats.Reserve(4);
}

void ShaderFile::Release()
{
    ReleaseFromLast(stageShaders, [](StageShader* shader) { FreeRecord(shader); });
    // Goes through the virtual Release so that a derived block can free its own members too.
    ReleaseFromLast(codeBlocks, [](CodeBlock* block) { block->Release(true); });
    ReleaseFromLast(structs, ReleaseStructDef);
    stageShaders.Free();
    shaderPackages.Free();
    computePackages.Free();
    constantSets.Free();
    samplerSets.Free();
    textureSets.Free();
    uavSets.Free();
    linkedList.Free();
    samplerStates.Free();
    vertexFormats.Free();
    structs.Free();
    codeBlocks.Free();
}

ShaderFile* ShaderFile::Create(chunked_allocator& arena, const char* name)
{
    ShaderFile* file = arena.New<ShaderFile>();
    if (file)
        file->Init(name);
    return file;
}

} // namespace VYK

/*
 * Turns the code-block nodes of a parsed file into typed records and finds such records by name.
 * Extraction picks the record class from the block's language, gives it a name, a position and a
 * view of its tokens, and lets the Metal or GLSL reader and the annotation reader fill in the
 * rest. Only when every block got through are the duplicate and include checks run over the whole
 * list. The file's sets must be read before that, because the readers look names up in them.
 */
#include "ShaderCompiler/CodeBlocks/CodeBlock.h"

#include "Graphics/Vocabulary/ShaderNames.h"
#include "ShaderCompiler/CodeBlocks/CodeBlockIncludes.h"
#include "ShaderCompiler/Extract/Annotations.h"
#include "ShaderCompiler/Model/Records.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

namespace VYK
{
namespace
{

CodeBlock* NewBlockOfLanguage(int32_t language)
{
    switch (language)
    {
    case CODE_BLOCK_GLSL:
        return NewRecord<GlslCodeBlock>();
    case CODE_BLOCK_HLSL:
        return NewRecord<HlslCodeBlock>();
    case CODE_BLOCK_METAL:
        return NewRecord<MetalCodeBlock>();
    default:
        return nullptr;
    }
}

void SetName(CodeBlock& block, const CPreprocessor::Token* token)
{
    const size_t length = token ? token->Length() : 0;
    block.ownName.Reserve(static_cast<uint32_t>(length + 1));
    for (size_t i = 0; i < length; ++i)
        block.ownName.Append(token->m_pBegin[i]);
    block.ownName.Append('\0');
    // Taken after the last Append, because an append that grows the array could move its storage.
    block.name = block.ownName.Data();
    block.fileName = token && token->m_pFile ? token->m_pFile : "";
    block.line = token ? token->m_nLine : 0;
}

bool NameIs(const CodeBlock& block, const char* name, size_t length)
{
    return std::strlen(block.name) == length && std::memcmp(block.name, name, length) == 0;
}

// Appends to what the caller's list already holds; the list is not cleared first.
void FindNamed(const resizable_array<CodeBlock*>& blocks, const char* name, size_t length,
               resizable_array<uint32_t>& found, int32_t languageMask)
{
    for (uint32_t i = 0; i < blocks.Count(); ++i)
        if ((blocks[i]->language & languageMask) != 0 && NameIs(*blocks[i], name, length))
            found.Append(i);
}

} // namespace

void GlslCodeBlock::Release(bool freeRecord)
{
    for (auto& list : declarations)
        list.Free();
    for (char* text : ownTexts)
        std::free(text);
    ownTexts.Free();
    // The base call comes last: with freeRecord set it may give up the record these lists live in.
    CodeBlock::Release(freeRecord);
}

// An input that reads 4 components refuses an attribute of 3 for the same element, while one of 4
// or more passes. An input with no matching attribute is no reason to refuse.
bool HlslCodeBlock::AcceptsVertexFormat(const VertexFormat& format) const
{
    for (uint32_t i = 0; i < vertexInputCount && i < std::size(vertexInputs); ++i)
        for (const VertexAttribute& attribute : format.attributes)
            if (attribute.syntacticType == vertexInputs[i].element &&
                Graphics::Internal::GetVertexElementComponents(attribute.dataFormat) < vertexInputs[i].components)
                return false;
    return true;
}

void MetalCodeBlock::Release(bool freeRecord)
{
    usedConstantSets.Free();
    usedTextureSets.Free();
    usedUavSets.Free();
    usedSamplerSets.Free();
    textures.Free();
    textureBuffers.Free();
    samplers.Free();
    uavBuffers.Free();
    uavTextures.Free();
    samplerStates.Free();
    groupSharedSizes.Free();
    CodeBlock::Release(freeRecord);
}

void FindCodeBlocks(const resizable_array<CodeBlock*>& blocks, const char* name, resizable_array<uint32_t>& found,
                    int32_t languageMask)
{
    FindNamed(blocks, name, std::strlen(name), found, languageMask);
}

void FindCodeBlocksByLiteral(const resizable_array<CodeBlock*>& blocks, const CPreprocessor::Token& literal,
                             resizable_array<uint32_t>& found, int32_t languageMask)
{
    const size_t length = literal.Length();
    // Below two characters there are no quotes to drop, and length - 2 would wrap around to a huge
    // size. A literal of 5 characters leaves a name of 3.
    if (length < 2)
        return;
    FindNamed(blocks, literal.m_pBegin + 1, length - 2, found, languageMask);
}

bool ExtractCodeBlocks(ShaderFile& file, const ParseNode* tree, Target)
{
    if (!tree || tree->kind != NODE_ROOT)
        return false;
    uint32_t failures = 0;
    for (const ParseList* decl = static_cast<const ParseRoot*>(tree)->decls; decl; decl = decl->next)
    {
        if (!decl->child || decl->child->kind != NODE_CODE_BLOCK)
            continue;
        const auto* node = static_cast<const ParseCodeBlock*>(decl->child);
        CodeBlock* block = NewBlockOfLanguage(node->language);
        if (!block)
            continue;
        block->language = node->language;
        SetName(*block, node->nameToken);
        // A pointer into the parse tree and not a copy, so the tree must live as long as anything
        // reads the block's text.
        block->text = &node->tokens;
        // Declarations and directives are checked for every target, so a bad block fails even
        // where it is never printed.
        bool readerFailed = false;
        if (block->language == CODE_BLOCK_METAL)
            readerFailed = static_cast<MetalCodeBlock*>(block)->ParseDirectives(
                file.constantSets, file.textureSets, file.uavSets, file.samplerSets, file.samplerStates);
        else if (block->language == CODE_BLOCK_GLSL)
            readerFailed = static_cast<GlslCodeBlock*>(block)->ParseDeclarations(file.constantSets, file.textureSets);
        // A block whose reader failed does not have its annotations read.
        if (readerFailed || ReadAnnotations(node->annotations, block->annotations))
        {
            // The block is not in the file's list yet, so nobody else would free it. The loop then
            // goes on, so that one run reports the bad blocks of the whole file.
            block->Release(true);
            ++failures;
            continue;
        }
        file.codeBlocks.Append(block);
    }
    if (failures != 0)
        return true;
    // Duplicates are ruled out first, because an include takes the first block that has its name
    // and language.
    return CheckDuplicateCodeBlocks(file.codeBlocks) || ResolveCodeBlockIncludes(file.codeBlocks);
}

} // namespace VYK

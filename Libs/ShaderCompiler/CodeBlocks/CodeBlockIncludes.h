#pragma once
// Block names unique per language, "$include "name" ;" directives resolved into a graph
// (missing, cross-language and cyclic includes rejected), and a block's text expanded with
// its includes into the segments the printers write.
#include "CPreprocessor/TokenList.h"
#include "ShaderCompiler/Model/ShaderFile.h"

namespace VYK
{

// One printable run of tokens.
struct CodeBlockSegment
{
    const CodeBlock* block;
    const char* fileName;
    uint32_t line;
    CPreprocessor::TokenIterator begin;
    CPreprocessor::TokenIterator end;
};

// True after reporting the first two blocks of one name and language.
bool CheckDuplicateCodeBlocks(const resizable_array<CodeBlock*>& blocks);
// Fills each block's included-block list; true after reporting the first bad directive or cycle.
bool ResolveCodeBlockIncludes(resizable_array<CodeBlock*>& blocks);
// The block's segments in print order, each included block once, the directives left out.
void ExpandCodeBlockIncludes(const resizable_array<CodeBlock*>& blocks, const CodeBlock& block,
                             resizable_array<CodeBlockSegment>& segments);
// One segment per run of tokens from one source file, with the file and line of its first token.
void SplitSegmentsByFile(const resizable_array<CodeBlockSegment>& segments, resizable_array<CodeBlockSegment>& split);

} // namespace VYK

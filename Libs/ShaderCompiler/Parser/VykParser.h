#pragma once
// The Vyk parser: one file's tokens into a parse tree in the node arena.
#include "CPreprocessor/TokenList.h"
#include "ShaderCompiler/Containers/ChunkedAllocator.h"
#include "ShaderCompiler/Containers/ResizableArray.h"
#include "ShaderCompiler/Parser/ParseNode.h"
#include "ShaderCompiler/Diagnostics/Messages.h"

namespace VYK
{

struct LalrTables;
extern const LalrTables kVykTables;

inline constexpr uint32_t kParserFirstStackDepth = 200;
inline constexpr uint32_t kParserMaxStackDepth = 10000;

// True when the parser printed any message (syntax error, exhausted stack, over-long
// token). tree receives the root, or null for a file without declarations or a failed one.
bool ParseFile(const char* fileName, ParseNode** tree, const CPreprocessor::TokenList& tokens,
               resizable_array<ParseNode*>& nodeStack, chunked_allocator& arena);

// "<file>(<line>) : <message>" on standard output at the lexer's place; marks the file
// as failed.
void ReportParseError(const char* format, ...) VYK_PRINTF_LIKE(1, 2);

void DumpParseTree(const ParseNode* tree);

} // namespace VYK

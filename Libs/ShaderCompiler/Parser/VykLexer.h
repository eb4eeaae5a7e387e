#pragma once
// The Vyk lexer: classifies the preprocessed tokens of one file as parser tokens. Its
// state is process-wide (one file at a time); the parser installs each file and its
// actions switch the mode.
#include "CPreprocessor/TokenList.h"

#include <cstdint>

namespace VYK
{

enum VykTokenCode : int32_t
{
    TOK_FIRST_NAMED = 257,
#define VYK_TOKEN(enumerator, name) enumerator,
#include "ShaderCompiler/Parser/VykTokens.def"
#undef VYK_TOKEN
    TOK_END_OF_NAMED
};
static_assert(TOK_KW_STRING == 258 && TOK_STATEBLOCKNAME == 310 && TOK_TOKEN == 329 && TOK_IDENTIFIER == 331 &&
              TOK_TYPE_NAME == 332 && TOK_CODEBLOCK_END == 335);

// Message name of a named token (258 to 335), else null.
const char* VykTokenName(int32_t code);

enum LexerMode : int32_t
{
    LEXER_TOP_LEVEL = 0,  // declaration keywords only
    LEXER_DEFINITION = 1, // also type and qualifier keywords
    LEXER_VALUES = 2,     // literals and names
    LEXER_CODE_BLOCK = 3, // raw tokens up to the closing brace
};

inline constexpr uint32_t kMaxTokenBytes = 256;

struct LexerState
{
    const CPreprocessor::TokenList* list = nullptr;
    CPreprocessor::TokenIterator position;
    int32_t mode = LEXER_TOP_LEVEL;
    int32_t braceDepth = 0;
    const CPreprocessor::Token* current = nullptr;
    const char* file = "";
    uint32_t line = 0;
    char text[kMaxTokenBytes] = {}; // the current token's text, terminated
};

LexerState& Lexer();
// Starts a file: its tokens from the first, mode 0, depth 0, the file as current.
void ResetLexer(const CPreprocessor::TokenList* list, const char* file);
// Forgets the token list once a file is parsed.
void DropLexerInput();

// The next parser token: a named code, a punctuator's character, or -1 at the end of input
// and after an over-long token (reported as a parse error).
int32_t NextToken();

// Numeric type names such as float4 or int2x3 (and anything starting with byte or short,
// which yields nothing). Outputs may be null.
bool ParseTypeName(const char* text, int32_t* base, int32_t* second, int32_t* first, int32_t* layout);
bool MatchDeclarationKeyword(const char* text, int32_t* token);
bool MatchTypeKeyword(const char* text, int32_t* token);

} // namespace VYK

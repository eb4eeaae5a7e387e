// The token reader: one terminal and one leaf per preprocessor token.
#include "ShaderCompiler/Cisl/TokenReader.h"

#include "ShaderCompiler/Cisl/Arena.h"
#include "ShaderCompiler/Cisl/ParseNode.h"

#include <cstdio>

namespace CISL
{
namespace
{

// Names the kind in the message for a token without a terminal. The switch has no default, so a
// value outside the enum falls through to "UNKNOWN".
const char* KindName(CPreprocessor::TokenKind kind)
{
    switch (kind)
    {
    case CPreprocessor::TokenKind::Punctuator:
        return "SYMBOL";
    case CPreprocessor::TokenKind::Number:
        return "NUMBER";
    case CPreprocessor::TokenKind::CharLiteral:
        return "CHAR";
    case CPreprocessor::TokenKind::StringLiteral:
        return "STRING";
    case CPreprocessor::TokenKind::Identifier:
        return "ID";
    case CPreprocessor::TokenKind::Pragma:
        return "PRAGMA";
    case CPreprocessor::TokenKind::None:
        return "NOTOKEN";
    }
    return "UNKNOWN";
}

} // namespace

int32_t TokenReader::NextToken(ParseNode** value, SourceLocation* location)
{
    // At the end of the list nothing is written: the caller's value and location stay as they
    // were, and LastNode and CurrentLocation are not changed.
    if (m_position == m_end)
        return -1;
    ++m_tokenCount;
    const CPreprocessor::Token& token = *m_position;
    // Longer texts are cut: no keyword comes near the limit, so the terminal is the same.
    char text[kTextBufferBytes];
    const size_t copied = token.CopyText(text, sizeof(text) - 1);
    // One byte is held back for the terminator, and the index is clamped so that the write stays
    // inside the buffer whatever count CopyText returns.
    text[copied < sizeof(text) ? copied : sizeof(text) - 1] = '\0';

    auto* leaf = static_cast<ParseNode*>(m_arena.Allocate(sizeof(ParseNode)));
    ParseNode::Init(m_arena, leaf, PARSE_LEAF, text);
    leaf->file = token.m_pFile;
    leaf->line = static_cast<int32_t>(token.m_nLine);
    // The leaf keeps the token's address, so the token must outlive the leaf.
    leaf->token = &token;
    m_lastNode = leaf;
    m_location = {leaf->file, leaf->line};
    if (value)
        *value = leaf;
    if (location)
        *location = m_location;
    // Advancing comes before the kind is examined, so a token answered with -1 is consumed too and
    // already has its leaf.
    ++m_position;

    switch (token.m_eKind)
    {
    case CPreprocessor::TokenKind::Identifier:
        return LookupKeyword(text);
    case CPreprocessor::TokenKind::Number:
        return T_NUMBER;
    case CPreprocessor::TokenKind::Punctuator:
    {
        // A one-character operator is its own terminal: '+' gives 43. The unsigned cast keeps a
        // byte above 127 from turning negative.
        if (text[0] != '\0' && text[1] == '\0')
            return static_cast<unsigned char>(text[0]);
        const int32_t terminal = LookupKeyword(text);
        if (terminal == T_IDENTIFIER)
            std::printf("could not find multicharacter symbol %s in token defines", text);
        return terminal;
    }
    default:
        std::printf("unknown token type %s\n", KindName(token.m_eKind));
        return -1;
    }
}

} // namespace CISL

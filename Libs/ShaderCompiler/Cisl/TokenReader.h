#pragma once
// The CISL token reader: hands the parser one terminal at a time from a preprocessed token
// list, maps keywords and operators through the keyword table and makes a leaf for every
// token as its semantic value.
#include "CPreprocessor/TokenList.h"

#include <cstdint>

namespace CISL
{

class Arena;
class MessageSink;
struct ParseNode;

// Parser token numbers: 0 end of input, a one-character operator's character code, then the
// named terminals from 258.
enum Terminal : int32_t
{
    TERMINAL_BEFORE_NAMED = 257,
#define CISL_TERMINAL(name) name,
#include "ShaderCompiler/Cisl/Terminals.def"
#undef CISL_TERMINAL
    // Precedence names: numbered, never read.
    PREC_THEN,
    PREC_SEMI_NO,
    PREC_SEMI_YES,
    TERMINAL_END
};
static_assert(T_IDENTIFIER == 258 && T_SNORM == 288 && T_BUFFER == 299 && T_FLOAT1 == 300 && T_MIN16UINT4 == 339 &&
              T_MATRIX == 340 && T_FLOAT1X1 == 341 && T_MIN16UINT4X4 == 500 && T_BLEND_STATE == 501 &&
              T_STREAM_OUTPUT_OBJECT == 539 && T_VECTOR == 575 && T_GREATER_THAN_EQUALS == 587 && T_UINT == 588 &&
              T_UINT4X4 == 608 && PREC_SEMI_YES == 611);

// The grammar name of a named terminal ("T_FLOAT3X4", "\"then\""), else null.
const char* TerminalName(int32_t token);

// The terminal of an exact, case-sensitive keyword or operator text, else T_IDENTIFIER.
int32_t LookupKeyword(const char* text);
// Number of texts in the keyword table.
uint32_t KeywordCount();

struct SourceLocation
{
    const char* file = nullptr;
    int32_t line = 0;
};

class TokenReader
{
public:
    static constexpr uint32_t kTextBufferBytes = 8192;

    TokenReader(CPreprocessor::TokenIterator begin, CPreprocessor::TokenIterator end, Arena& arena, MessageSink& sink)
        : m_position(begin), m_end(end), m_arena(arena), m_sink(sink)
    {
    }

    // The next terminal with its leaf and location; -1 at the end of the list and after a
    // token kind the grammar has no terminal for (both end the input for the parser).
    int32_t NextToken(ParseNode** value, SourceLocation* location);

    Arena& GetArena() { return m_arena; }
    MessageSink& Sink() { return m_sink; }
    uint32_t TokenCount() const { return m_tokenCount; }
    ParseNode* LastNode() const { return m_lastNode; }
    void SetLastNode(ParseNode* node) { m_lastNode = node; }
    const SourceLocation& CurrentLocation() const { return m_location; }
    bool Failed() const { return m_failed; }
    void SetFailed() { m_failed = true; }

private:
    CPreprocessor::TokenIterator m_position;
    CPreprocessor::TokenIterator m_end;
    Arena& m_arena;
    MessageSink& m_sink;
    uint32_t m_tokenCount = 0;
    ParseNode* m_lastNode = nullptr;
    SourceLocation m_location;
    bool m_failed = false;
};

} // namespace CISL

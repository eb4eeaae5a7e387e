#pragma once
// The tokens of one logical line, one at a time, each numbered with the physical line it
// begins on: text lines go straight on to expansion and directives into a list, and neither
// holds more of a line than it needs.
#include "CPreprocessor/Lexer.h"
#include "CPreprocessor/SourceLines.h"

namespace CPreprocessor
{

// Calls visit(token) for every token of line, whose first physical line is numbered number;
// stops with false as soon as visit returns false.
template <class Visit>
bool ForEachToken(const SourceLines& lines, const LogicalLine& line, const char* file, uint32_t number, Visit&& visit)
{
    uint32_t physical = line.m_nFirstPhysical;
    const uint32_t last = physical + line.m_nPhysicalCount - 1;
    bool first = true;
    for (const char* p = line.m_pBegin;;)
    {
        Token token = Lex(p, line.m_pEnd, file, number);
        if (token.m_eKind == TokenKind::None)
        {
            // Only blanks left, or a character that starts no token (the line table refuses
            // those in source files): step over it.
            if (token.m_pBegin >= line.m_pEnd || token.m_pBegin < p)
                return true;
            p = token.m_pBegin + 1;
            continue;
        }
        // Joined lines: a token beginning past the end of a physical line has the next one's
        // number; one beginning exactly at that end keeps the earlier number.
        if (!first)
            while (physical < last && token.m_pBegin > lines.m_pPhysical[physical].m_pEnd)
            {
                ++physical;
                ++number;
            }
        first = false;
        token.m_nLine = number;
        if (!visit(token))
            return false;
        p = token.m_pEnd;
    }
}

} // namespace CPreprocessor

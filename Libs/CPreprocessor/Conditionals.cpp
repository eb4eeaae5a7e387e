// #ifdef, #ifndef, #if, #elif, #else and #endif. Only #ifdef and #ifndef are decided: #if
// and #elif warn and count as taken. The line table knows the matching #endif of every
// opening, so skipping a nest of blocks steps over each inner one at once.
#include "CPreprocessor/Preprocessor.h"

namespace CPreprocessor
{

int Preprocessor::EvaluateCondition(DirectiveKind kind)
{
    if (kind != DIR_IFDEF && kind != DIR_IFNDEF)
    {
        WarningAtCurrentLine("Generic #if directive not implemented!  Will evaluate as 'true'");
        return 0;
    }
    // A bad token is reported; the tokens before it still decide.
    m_directiveTokens.Clear();
    TokenizeLine(m_directiveTokens);
    // The first token must be an identifier, as the pattern "%id" asks.
    const TokenIterator first = m_directiveTokens.Begin();
    int result = 2;
    if (first == m_directiveTokens.End() || first->m_eKind != TokenKind::Identifier)
        ErrorAtCurrentLine("Missing identifier in #ifdef");
    else
    {
        const bool defined = m_macros.Find(first->m_pBegin, first->m_pEnd) != nullptr;
        result = defined == (kind == DIR_IFDEF) ? 0 : 1;
    }
    m_directiveTokens.Clear();
    return result;
}

bool Preprocessor::FindMatchingEndif() const
{
    return m_pLines->m_pMatch[m_nLineIndex] != kNoMatch;
}

void Preprocessor::SkipToEndif()
{
    const SourceLines& lines = *m_pLines;
    uint32_t i = m_nLineIndex + 1;
    while (i < lines.m_nLogicalCount)
    {
        const DirectiveKind kind = lines.m_pLogical[i].m_eKind;
        if (kind & kOpeningDirectives)
        {
            if (lines.m_pMatch[i] == kNoMatch)
                break; // nothing closes after it either
            i = lines.m_pMatch[i] + 1;
            continue;
        }
        if (kind == DIR_ENDIF)
        {
            MoveTo(i);
            return;
        }
        ++i;
    }
    // No #endif: the rest of the file is skipped.
    MoveTo(lines.m_nLogicalCount - 1);
}

bool Preprocessor::SkipConditionalBlock()
{
    const SourceLines& lines = *m_pLines;
    uint32_t i = m_nLineIndex + 1;
    while (i < lines.m_nLogicalCount)
    {
        const DirectiveKind kind = lines.m_pLogical[i].m_eKind;
        if (kind & kOpeningDirectives)
        {
            // Inside a matched block every opening is matched too.
            i = lines.m_pMatch[i] + 1;
            continue;
        }
        if (kind == DIR_ELSE)
        {
            MoveTo(i);
            return true;
        }
        if (kind == DIR_ELIF)
        {
            MoveTo(i);
            const int taken = EvaluateCondition(kind);
            if (taken == 0)
                return true;
            if (taken == 2)
                return false;
        }
        if (kind == DIR_ENDIF)
        {
            MoveTo(i);
            --m_nIfDepth;
            return true;
        }
        ++i;
    }
    MoveTo(lines.m_nLogicalCount - 1);
    return true;
}

} // namespace CPreprocessor

// A group of consecutive text lines, expanded as it is lexed. A token that can begin no macro
// call goes to the output at once, and so does the expansion of an object-like macro (which
// sees only its replacement). The name of a function-like macro waits, with the tokens of its
// call, until the call's ")" closes it or the next token shows it is no call. So only an open
// call is ever held, never a whole long line a second time, and the output is what expanding
// the whole group at once gives: a call may still span the lines of the group.
#include "CPreprocessor/LineTokens.h"
#include "CPreprocessor/Preprocessor.h"

namespace CPreprocessor
{

namespace
{
constexpr const char* kOutOfMemory = "Out of memory while preprocessing.";

enum class Pending
{
    Nothing,
    Name, // a function-like macro name, not yet known to be a call
    Call, // its name, "(" and the tokens after it, the call still open
};
} // namespace

bool Preprocessor::ExpandTextGroup()
{
    const uint32_t first = m_nLineIndex;
    uint32_t end = first;
    while (end < m_pLines->m_nLogicalCount && m_pLines->m_pLogical[end].m_eKind == DIR_TEXT)
        ++end;
    // Messages about the current line name the line after the group, as they would once the
    // whole group had been read.
    MoveTo(end - 1);
    MoveTo(end);

    TokenList& held = m_textTokens;
    Pending pending = Pending::Nothing;
    uint32_t depth = 0;
    auto release = [&] {
        const bool expanded = ExpandTokens(*m_pOutput, held.GetRange());
        held.Clear();
        pending = Pending::Nothing;
        return expanded;
    };
    auto hold = [&](const Token& token) {
        if (held.Push(token))
            return true;
        ErrorAtCurrentLine(kOutOfMemory);
        return false;
    };
    auto take = [&](const Token& token) {
        if (!CheckTokenErrors(token))
            return false;
        if (pending == Pending::Name && !token.IsChar('(') && !release())
            return false; // the name was no call: it went out unchanged, the token comes next
        if (pending == Pending::Name)
        {
            pending = Pending::Call;
            depth = 1;
            return hold(token);
        }
        if (pending == Pending::Call)
        {
            if (!hold(token))
                return false;
            if (token.IsChar('('))
                ++depth;
            else if (token.IsChar(')') && --depth == 0)
                return release();
            return true;
        }
        const Macro* macro =
            token.m_eKind == TokenKind::Identifier ? m_macros.Find(token.m_pBegin, token.m_pEnd) : nullptr;
        if (!macro)
        {
            if (m_pOutput->Push(token))
                return true;
            ErrorAtCurrentLine(kOutOfMemory);
            return false;
        }
        if (!hold(token))
            return false;
        if (macro->IsFunctionLike())
        {
            pending = Pending::Name;
            return true;
        }
        return release();
    };

    bool ok = true;
    for (uint32_t i = first; ok && i < end; ++i)
    {
        const LogicalLine& line = m_pLines->m_pLogical[i];
        const uint32_t number = line.m_nFirstPhysical + static_cast<uint32_t>(m_nLineOffset) + 1;
        ok = ForEachToken(*m_pLines, line, m_pFileName, number, take);
    }
    // A name at the end of the group goes out unchanged; a call still open is an error.
    ok = ok && (pending == Pending::Nothing || release());
    held.Clear();
    return ok;
}

} // namespace CPreprocessor

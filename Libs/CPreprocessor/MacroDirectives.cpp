/*
 * Checks #define and #undef lines and turns them into changes of the macro table. A definition
 * goes through name matching, removal of an older macro of that name, the parameter list and the
 * checks on # and ##, and is stored last. Those checks come before storing, so a replacement list
 * they reject never reaches the table. A rejected definition returns false; an ignored reserved
 * name and a malformed #undef return true.
 */
#include "CPreprocessor/Pattern.h"
#include "CPreprocessor/Preprocessor.h"
#include "CPreprocessor/TextOps.h"

namespace CPreprocessor
{

namespace
{
// Walks forward to the last token. An empty range gives back its begin, which is also its end and
// must not be read, so callers test for empty first.
TokenIterator Last(const TokenRange& range)
{
    TokenIterator last = range.m_begin;
    for (TokenIterator it = range.m_begin; it != range.m_end; ++it)
        last = it;
    return last;
}
} // namespace

// Each # must be followed by a parameter: with parameters x and y, the list # x + y passes and # z
// fails. A variadic macro also accepts __VA_ARGS__.
bool Preprocessor::CheckStringize(const TokenRange& replacement, const TokenRange& parameters, bool variadic)
{
    for (TokenIterator it = replacement.m_begin; it != replacement.m_end; ++it)
    {
        if (!it->IsChar('#'))
            continue;
        TokenIterator operand = it;
        ++operand;
        if (operand == replacement.m_end)
        {
            ErrorAtCurrentLine("Missing argument to # operator");
            return false;
        }
        // Any token of the parameter list counts, its commas included.
        bool known = variadic && operand->IsIdentifier("__VA_ARGS__");
        for (TokenIterator p = parameters.m_begin; !known && p != parameters.m_end; ++p)
            known = p->SameAs(*operand);
        if (!known)
        {
            ErrorAtCurrentLine(" # operator may only be applied to macro parameters.");
            return false;
        }
    }
    return true;
}

bool Preprocessor::CheckPasteEnds(const TokenRange& replacement)
{
    // This test comes first because both reads below need at least one token.
    if (replacement.IsEmpty())
        return true;
    if (replacement.m_begin->IsPunctuator("##"))
    {
        ErrorAtCurrentLine("## found at beginning of replacement list");
        return false;
    }
    if (Last(replacement)->IsPunctuator("##"))
    {
        ErrorAtCurrentLine("## found at end of replacement list");
        return false;
    }
    return true;
}

bool Preprocessor::DefineDirective(const TokenRange& line, const char* lineEnd)
{
    TokenRange name;
    TokenRange rest;
    if (!MatchPattern("%id", line, &name, &rest))
    {
        if (line.IsEmpty())
            ErrorAtCurrentLine("Expected an identifier");
        else
            Error(line.m_begin->m_pFile, line.m_begin->m_nLine, "Expected an identifier");
        return false;
    }
    const Token& nameToken = *name.m_begin;
    if (FindKeywordInRange(nameToken.m_pBegin, nameToken.m_pEnd, kReservedNames))
    {
        Warning(nameToken.m_pFile, nameToken.m_nLine,
                "Attempting to redefine a reserved identifier.  #define ignored.");
        return true;
    }
    // The old macro goes before the new parameter list is read, so a definition that then fails
    // leaves the name undefined.
    if (m_macros.Remove(nameToken.m_pBegin, nameToken.m_pEnd))
        Warning(nameToken.m_pFile, nameToken.m_nLine, "Symbol is being redefined.");

    // Function-like only when "(" follows the name with no blank between.
    if (nameToken.m_pEnd < lineEnd && *nameToken.m_pEnd == '(')
    {
        TokenRange parameters{};
        TokenRange replacement;
        bool variadic = false;
        if (MatchPattern("( %idlist ) ", rest, &parameters, &replacement))
            variadic = false;
        else if (MatchPattern("( %idlist , ... ) ", rest, &parameters, &replacement))
            variadic = true;
        else if (MatchPattern("(  ... ) ", rest, nullptr, &replacement))
            variadic = true, parameters = TokenRange{};
        else
        {
            Error(nameToken.m_pFile, nameToken.m_nLine, "Syntax error in macro parameter list.");
            return false;
        }
        if (!CheckStringize(replacement, parameters, variadic) || !CheckPasteEnds(replacement))
            return false;
        if (!m_macros.Define(nameToken, parameters, replacement, variadic))
        {
            ErrorAtCurrentLine("Out of memory.");
            return false;
        }
        return true;
    }
    // An object-like macro has no parameters, so # is an ordinary token here and just the ends are
    // checked. #define F (x) comes this way, with ( x ) as its replacement.
    if (!CheckPasteEnds(rest))
        return false;
    if (!m_macros.DefineObject(nameToken.m_pBegin, nameToken.m_pEnd, rest))
    {
        ErrorAtCurrentLine("Out of memory.");
        return false;
    }
    return true;
}

bool Preprocessor::UndefDirective(const TokenRange& line)
{
    TokenRange name;
    TokenRange rest;
    if (!MatchPattern("%id", line, &name, &rest))
    {
        if (line.IsEmpty())
            ErrorAtCurrentLine("Expected an identifier.");
        else
            Error(line.m_begin->m_pFile, line.m_begin->m_nLine, "Expected an identifier.");
        return true;
    }
    // Removing a name that is not defined changes nothing and gives no message.
    m_macros.Remove(name.m_begin->m_pBegin, name.m_begin->m_pEnd);
    if (!rest.IsEmpty())
        Warning(rest.m_begin->m_pFile, rest.m_begin->m_nLine, "Unexpected tokens following #undef directive");
    return true;
}

} // namespace CPreprocessor

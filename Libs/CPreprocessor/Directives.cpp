// The directive lines other than the conditionals: #include, #line, #pragma, #error, and
// the dispatch to #define and #undef.
#include "CPreprocessor/IncludeHandler.h"
#include "CPreprocessor/Lexer.h"
#include "CPreprocessor/Pattern.h"
#include "CPreprocessor/Preprocessor.h"
#include "CPreprocessor/StackGuard.h"
#include "Platform/Allocator.h"

#include <cstdio>
#include <cstring>

namespace CPreprocessor
{

namespace
{
// Stack kept free below the deepest included file: its own lines, directives and macro
// expansions (which keep a reserve of their own) run there.
constexpr size_t kIncludeStackReserve = 256 * 1024;
constexpr const char* kOutOfMemory = "Out of memory while preprocessing.";
} // namespace

// Dispatches on the kind stored with the line. #error reports its text and still returns true,
// while an #include or #line that cannot be carried out returns false.
bool Preprocessor::ProcessDirective()
{
    const DirectiveKind kind = m_line.m_eKind;
    switch (kind)
    {
    case DIR_IF:
    case DIR_IFDEF:
    case DIR_IFNDEF:
        // Checked before anything is skipped: SkipConditionalBlock jumps over inner openings by
        // their match without testing it, which holds only inside a matched block.
        if (!FindMatchingEndif())
        {
            ErrorAtCurrentLine("#if without matching #endif");
            return false;
        }
        ++m_nIfDepth;
        // 0 goes on into the block, 1 looks for another branch, and 2 is a missing identifier,
        // already reported. With FOO undefined, #ifdef FOO gives 1 and #ifndef FOO gives 0.
        switch (EvaluateCondition(kind))
        {
        case 0:
            return true;
        case 1:
            return SkipConditionalBlock();
        default:
            return false;
        }
    case DIR_ELSE:
    case DIR_ELIF:
    case DIR_ENDIF:
        // Below zero too: a second stray #endif is as wrong as the first.
        if (m_nIfDepth <= 0)
            ErrorAtCurrentLine("#else/#elif/#endif without matching #if");
        // An #else or #elif of an open block gets here only after an earlier branch was taken;
        // otherwise SkipConditionalBlock would have stopped on it. SkipToEndif moves onto the
        // closing #endif, which is not dispatched itself, so the decrement below counts for it.
        if (kind != DIR_ENDIF)
            SkipToEndif();
        --m_nIfDepth;
        return true;
    case DIR_ERROR:
        return ErrorDirective();
    case DIR_PRAGMA:
        return EmitPragma();
    case DIR_INCLUDE:
        return IncludeDirective();
    case DIR_DEFINE:
    case DIR_UNDEF:
    {
        // The conditionals and #line fill this same list, so it is emptied before use. A line with
        // a bad token defines or undefines nothing.
        m_directiveTokens.Clear();
        bool ok = TokenizeLine(m_directiveTokens);
        if (ok)
            ok = kind == DIR_DEFINE ? DefineDirective(m_directiveTokens.GetRange(), m_line.m_pEnd)
                                    : UndefDirective(m_directiveTokens.GetRange());
        m_directiveTokens.Clear();
        return ok;
    }
    case DIR_LINE:
        return LineDirective();
    default:
        ErrorAtCurrentLine("Unrecognized preprocessor directive.");
        return false;
    }
}

// The line is a range inside the source without a terminator, so the message needs a copy with one
// byte more. False only when that copy cannot be allocated.
bool Preprocessor::ErrorDirective()
{
    const size_t length = static_cast<size_t>(m_line.m_pEnd - m_line.m_pBegin);
    auto* text = static_cast<char*>(m_pAllocator->Allocate(length + 1, 16));
    if (!text)
    {
        ErrorAtCurrentLine("Allocation failure!");
        return false;
    }
    std::memcpy(text, m_line.m_pBegin, length);
    text[length] = 0;
    ErrorAtCurrentLine(text);
    m_pAllocator->Free(text);
    return true;
}

bool Preprocessor::EmitPragma()
{
    // The text keeps the blank after the word and the line feed.
    const char* text = m_scratchArena.CopyRange(m_line.m_pBegin, m_line.m_pEnd);
    const Token token{TokenKind::Pragma, text,          text ? text + (m_line.m_pEnd - m_line.m_pBegin) : nullptr,
                      m_pFileName,       CurrentLine(), 0};
    if (!text || !m_pOutput->Push(token))
    {
        ErrorAtCurrentLine(kOutOfMemory);
        return false;
    }
    return true;
}

// Takes a number and an optional quoted file name, without expanding macros first. The name is
// handled before the line offset, so a malformed name leaves both unchanged.
bool Preprocessor::LineDirective()
{
    m_directiveTokens.Clear();
    if (!TokenizeLine(m_directiveTokens))
        return false;
    TokenRange rest = m_directiveTokens.GetRange();
    TokenRange number;
    if (!MatchPattern("%d", rest, &number, &rest))
    {
        ErrorAtCurrentLine("Missing line number for #line directive.");
        return false;
    }
    const int32_t value = number.m_begin->ToInt();
    TokenRange name;
    if (MatchPattern("%s", rest, &name, &rest))
    {
        const Token& token = *name.m_begin;
        if (token.Length() < 2 || token.m_pBegin[0] != '"' || token.m_pEnd[-1] != '"')
        {
            // The cut at 100 characters keeps the token readable in the message: 36 fixed
            // characters, 100 of the token and the terminator make 137 of the 160 bytes.
            char message[160];
            std::snprintf(message, sizeof message, "Malformed '%.*s' string.  INTERNAL ERROR",
                          static_cast<int>(token.Length() > 100 ? 100 : token.Length()), token.m_pBegin);
            Error(token.m_pFile, token.m_nLine, message);
            return false;
        }
        // Drops the two quotes, so "a.vyk" is stored as five characters. Output tokens carry the
        // file name as a bare pointer (see EmitPragma), so it needs storage that lasts beyond this
        // line.
        const char* file = m_pStrings->CopyRange(token.m_pBegin + 1, token.m_pEnd - 1);
        if (!file)
        {
            ErrorAtCurrentLine(kOutOfMemory);
            return false;
        }
        m_pFileName = file;
    }
    // The physical line after the directive reports the given number.
    m_nLineOffset = static_cast<int32_t>(static_cast<int64_t>(value) - m_nPhysicalLine - 2);
    // Leftover tokens only warn; the new number and name already hold.
    if (!rest.IsEmpty())
        Warning(rest.m_begin->m_pFile, rest.m_begin->m_nLine, "Unexpected token in #line directive");
    m_directiveTokens.Clear();
    return true;
}

// Reads the name from the raw characters of the line, not from tokens, so a macro in place of the
// name is not expanded and ends in the error for a missing '<' or quote.
bool Preprocessor::IncludeDirective()
{
    // A depth limit alone would not do on a thread with a small stack.
    if (m_nIncludeDepth > kMaxIncludeDepth || StackLeft() < kIncludeStackReserve)
    {
        ErrorAtCurrentLine("#include depth limit reached. Probable recursive include.");
        return false;
    }
    const char* end = m_line.m_pEnd;
    const char* p = m_line.m_pBegin;
    while (p < end && IsBlank(*p))
        ++p;
    // The opening character picks both the handler and the closing character: <a.vyh> goes to
    // m_pAngleHandler and ends at '>'.
    IncludeHandler* handler = nullptr;
    char close = 0;
    if (p < end && *p == '<')
        handler = m_pAngleHandler, close = '>';
    else if (p < end && *p == '"')
        handler = m_pQuoteHandler, close = '"';
    else
    {
        ErrorAtCurrentLine("Expected '<' or '\"' in #include\n");
        return false;
    }
    if (!handler)
    {
        ErrorAtCurrentLine("#include encountered, but no include handler was provided.");
        return false;
    }
    const char* nameBegin = p + 1;
    const char* nameEnd = nameBegin;
    while (nameEnd < end && *nameEnd != close && *nameEnd != '\n')
        ++nameEnd;
    if (nameEnd == end || *nameEnd != close)
    {
        ErrorAtCurrentLine("Missing closing '>' or '\"' in #include directive.");
        return false;
    }
    // One warning is enough for the whole rest of the line, and the file is still included.
    for (const char* c = nameEnd + 1; c < end; ++c)
        if (!IsBlank(*c))
        {
            WarningAtCurrentLine("Ignoring unexpected tokens following #include directive.");
            break;
        }
    // The handler also receives the current file name, which a #line with a name may have
    // replaced.
    if (!handler->FindFile(m_scratchText, nameBegin, nameEnd, m_pFileName))
    {
        m_scratchText.Reset();
        ErrorAtCurrentLine("Could not find #include file.");
        return false;
    }
    // A failed copy of the path and a failed open both leave entry null and share the error below.
    const char* path = m_scratchArena.CopyText(m_scratchText);
    IncludeCacheEntry* entry = path ? m_includes.FindOrOpen(path, handler) : nullptr;
    if (!entry)
    {
        ErrorAtCurrentLine("Errors occurred while opening #include file.");
        return false;
    }
    // ProcessFile works on this same object and moves its position, so the place in the including
    // file is put back afterwards. Depth and position are restored on failure too, before the
    // result is passed up.
    const FilePosition saved = SavePosition();
    ++m_nIncludeDepth;
    const bool ok = ProcessFile(entry->m_pText, entry->m_nLength, entry->m_pPath, &entry->m_bPrepared);
    --m_nIncludeDepth;
    RestorePosition(saved);
    return ok;
}

} // namespace CPreprocessor

// The run: defaults for what the caller left out, the predefined symbols, the file itself,
// and the interning of every token text at the end. Also the walk over the lines of one
// file and the tokenizing of a line.
#include "CPreprocessor/Preprocess.h"

#include "CPreprocessor/Lexer.h"
#include "CPreprocessor/LineTokens.h"
#include "CPreprocessor/Preprocessor.h"
#include "CPreprocessor/TextOps.h"
#include "Platform/Allocator.h"

#include <iterator>

namespace CPreprocessor
{

namespace
{
// Takes the place of a null reporter, so the run can call its reporter without testing it at each
// message.
class SilentReporter final : public ErrorReporter
{
public:
    void Error(const char*, uint32_t, const char*) override {}
    void Warning(const char*, uint32_t, const char*) override {}
};

struct TokenError
{
    TokenKind kind;
    uint32_t flag;
    const char* message;
};

// A flag counts only together with its token kind, as CheckTokenErrors tests both. A number with
// two of these flags gets two messages.
constexpr TokenError kTokenErrors[] = {
    {TokenKind::StringLiteral, TF_UNTERMINATED, "Unterminated string literal"},
    {TokenKind::CharLiteral, TF_UNTERMINATED, "Unterminated character literal"},
    {TokenKind::Number, TF_BAD_OCTAL_DIGIT, "Octal literal contains invalid digits"},
    {TokenKind::Number, TF_MALFORMED_HEX, "Malformed hex literal"},
    {TokenKind::Number, TF_MALFORMED_FLOAT, "Malformed float literal"},
    {TokenKind::Number, TF_BAD_SUFFIX, "Bad suffix on number"},
};

} // namespace

FilePosition Preprocessor::SavePosition() const
{
    // The order has to follow the fields of FilePosition, since this is aggregate initialisation;
    // two uint32_t values swapped would still compile.
    return {m_nLineIndex, m_nPhysicalLine, m_line, m_physical, m_pLines, m_nLineOffset, m_pFileName, m_nIfDepth};
}

// m_pLines is put back as a bare pointer, so the line tables of the outer file must still be alive
// in its ProcessFile call; the inner call has left m_pLines null.
void Preprocessor::RestorePosition(const FilePosition& position)
{
    m_nLineIndex = position.m_nLineIndex;
    m_nPhysicalLine = position.m_nPhysicalLine;
    m_line = position.m_line;
    m_physical = position.m_physical;
    m_pLines = position.m_pLines;
    m_nLineOffset = position.m_nLineOffset;
    m_pFileName = position.m_pFileName;
    m_nIfDepth = position.m_nIfDepth;
}

void Preprocessor::MoveTo(uint32_t lineIndex)
{
    m_nLineIndex = lineIndex;
    if (lineIndex >= m_pLines->m_nLogicalCount)
        return; // past the end: the last line stays the place of messages
    m_line = m_pLines->m_pLogical[lineIndex];
    m_nPhysicalLine = m_line.m_nFirstPhysical;
    m_physical = m_pLines->m_pPhysical[m_nPhysicalLine];
}

bool Preprocessor::CheckTokenErrors(const Token& token)
{
    if (!(token.m_nFlags & TF_ERROR_MASK))
        return true;
    for (const TokenError& error : kTokenErrors)
        if (token.m_eKind == error.kind && (token.m_nFlags & error.flag))
            Error(token.m_pFile, token.m_nLine, error.message);
    return false;
}

bool Preprocessor::TokenizeLine(TokenList& list)
{
    // Both a bad token and a failed Push make the callback return false. pushed tells them apart:
    // CheckTokenErrors has reported the bad token already, while a failed Push still needs its
    // message.
    bool pushed = true;
    const bool clean = ForEachToken(*m_pLines, m_line, m_pFileName, CurrentLine(), [&](const Token& token) {
        return CheckTokenErrors(token) && (pushed = list.Push(token));
    });
    if (!pushed)
        ErrorAtCurrentLine("Out of memory while preprocessing.");
    return clean;
}

bool Preprocessor::ProcessFile(char* text, size_t length, const char* fileName, bool* prepared)
{
    SourceLines lines;
    if (!lines.Build(text, length, fileName, m_pAllocator, m_pReporter, prepared && *prepared))
        return false;
    // Build has now joined lines and blanked comments in the text itself. A later run over the
    // same text must skip that work and measure the text anew, since "a\", line feed, "b" has
    // shrunk from four bytes to two.
    if (prepared)
        *prepared = true;
    bool ok = true;
    if (lines.m_nLogicalCount != 0)
    {
        m_pFileName = fileName;
        m_pLines = &lines;
        m_nLineOffset = 0;
        m_nIfDepth = 0;
        MoveTo(0);
        while (ok && m_nLineIndex < lines.m_nLogicalCount)
        {
            if (m_line.m_eKind != DIR_TEXT)
            {
                ok = ProcessDirective();
                // The step starts from m_nLineIndex as ProcessDirective leaves it, not from the
                // directive's own line. ExpandTextGroup moves the index past its group itself, so
                // text needs no step here.
                MoveTo(m_nLineIndex + 1);
                continue;
            }
            ok = ExpandTextGroup();
        }
    }
    // Emptied after failures too: the list belongs to the run, and a macro call left open in this
    // file must not continue into the next one.
    m_textTokens.Clear();
    // lines is a local, so the pointer to it must not survive this call.
    m_pLines = nullptr;
    lines.Release();
    return ok;
}

bool Preprocessor::DefinePredefined(const PredefinedSymbol& symbol, const char* fileName)
{
    const char* name = symbol.m_pName ? symbol.m_pName : "";
    const char* nameEnd = name + std::char_traits<char>::length(name);
    // For the name "DEBUG-1" the scan stops at the minus sign and DEBUG is defined. A null or
    // empty name scans nothing and fails the run.
    const char* identifierEnd = ScanIdentifier(name, nameEnd);
    if (identifierEnd == name)
    {
        Error(fileName, 0, "Predefined symbol is not a valid C identifier.");
        return false;
    }
    if (FindKeywordInRange(name, identifierEnd, kReservedNames))
    {
        Warning(fileName, 0, "Attempting to pre-define a reserved identifier. Ignoring...");
        return true;
    }
    m_directiveTokens.Clear();
    if (!m_directiveTokens.AppendFromText(symbol.m_pValue ? symbol.m_pValue : "", "", 0))
    {
        Error(fileName, 0, "Out of memory while preprocessing.");
        return false;
    }
    // The tokens are checked before the macro is entered, so a refused symbol leaves no definition
    // behind.
    for (TokenIterator it = m_directiveTokens.Begin(); it != m_directiveTokens.End(); ++it)
    {
        if (it->m_nFlags & TF_ERROR_MASK)
        {
            Error(fileName, 0, "Predefined macro definition has syntax errors!");
            return false;
        }
        if (it->IsPunctuator("##") || it->IsPunctuator("#"))
        {
            Error(fileName, 0, "Preprocessor operators not allowed in predefined symbols!");
            return false;
        }
    }
    // Not replacing an older definition: the newest is found first.
    if (!m_macros.DefineObject(name, identifierEnd, m_directiveTokens.GetRange()))
    {
        Error(fileName, 0, "Out of memory while preprocessing.");
        return false;
    }
    m_directiveTokens.Clear();
    return true;
}

bool Preprocess(char* text, const char* fileName, TokenList* output, MemoryPool* strings,
                Platform::Allocator* allocator, ErrorReporter* reporter, IncludeHandler* angleHandler,
                IncludeHandler* quoteHandler, const PredefinedSymbol* symbols, uint32_t symbolCount)
{
    return Preprocess(text, std::char_traits<char>::length(text), fileName, output, strings, allocator, reporter,
                      angleHandler, quoteHandler, symbols, symbolCount);
}

bool Preprocess(char* text, size_t length, const char* fileName, TokenList* output, MemoryPool* strings,
                Platform::Allocator* allocator, ErrorReporter* reporter, IncludeHandler* angleHandler,
                IncludeHandler* quoteHandler, const PredefinedSymbol* symbols, uint32_t symbolCount)
{
    SilentReporter silent;
    if (!allocator)
        allocator = Platform::GetDefaultAllocator();
    if (!reporter)
        reporter = &silent;
    MemoryPool ownStrings;
    ownStrings.Init(allocator);
    if (!strings)
        strings = &ownStrings;
    TokenPool ownPool;
    ownPool.Init(allocator);
    TokenList ownOutput;
    ownOutput.Init(&ownPool);
    if (!output)
        output = &ownOutput;

    Preprocessor state;
    state.Init(allocator, reporter);
    state.m_pOutput = output;
    state.m_pStrings = strings;
    state.m_pAngleHandler = angleHandler;
    state.m_pQuoteHandler = quoteHandler;
    state.m_includes.Init(allocator, strings);

    bool ok = true;
    // The tokens and messages use this copy, which lives as long as strings does, rather than the
    // caller's fileName.
    const char* name = strings->CopyString(fileName ? fileName : "");
    if (!name)
    {
        reporter->Error(fileName ? fileName : "", 0, "Out of memory while preprocessing.");
        ok = false;
    }
    for (uint32_t i = 0; ok && symbols && i < symbolCount; ++i)
        ok = state.DefinePredefined(symbols[i], name);
    if (ok)
    {
        state.m_pFileName = name;
        ok = state.ProcessFile(text, length, name, nullptr);
        // Tokens made before a failure are interned too: nothing in the list may point into
        // the texts released below.
        if (!output->InternTexts(allocator, *strings))
        {
            reporter->Error(name, 0, "Out of memory while preprocessing.");
            // Interning may have stopped halfway, with some tokens still pointing into memory
            // about to be released, so the whole list goes.
            output->Clear();
            ok = false;
        }
    }
    // state goes first because it refers to the output and strings released below. Its destructor
    // calls Release again on return, so Release must bear being called twice.
    state.Release();
    ownPool.Release();
    ownStrings.Release();
    return ok;
}

} // namespace CPreprocessor

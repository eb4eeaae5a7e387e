/*
 * Splits an HLSL text into tokens that carry the line and column to report errors at. ScanText
 * drives a Cursor through the text, skipping blanks and comments, applying line markers, and
 * passing the rest to the preprocessor's lexer one token at a time. Along the way it checks that
 * brackets pair up. The first problem is recorded through CompileError::Set and ends the scan.
 */
#include "HlslCompiler/Program.h"

#include "CPreprocessor/Lexer.h"

#include <cstdio>
#include <cstdlib>

namespace HlslCompiler
{
void CompileError::Set(uint32_t line, uint32_t column, uint32_t code, const std::string& message)
{
    // Later errors are dropped, so the text keeps describing the first one.
    if (failed)
        return;
    failed = true;
    char head[64];
    // Only the bounded part goes through the fixed buffer: three 32-bit numbers at their longest
    // make 48 characters. The message is appended as a string and can have any length.
    std::snprintf(head, sizeof(head), "hlsl(%u,%u): error X%04u: ", line, column, code);
    text = head + message + "\n";
}

namespace
{
// The reading position with its line bookkeeping. Move p through Advance, which keeps line,
// lineStart and atLineStart in step; ReadLineMarker is the exception and sets the position itself.
struct Cursor
{
    const char* p;
    const char* end;
    const char* lineStart;
    uint32_t line;
    // True until a token is read on the line, so blanks or a comment may stand before a line
    // marker.
    bool atLineStart = true;

    void Advance(const char* to)
    {
        for (; p < to; ++p)
            if (*p == '\n')
            {
                ++line;
                lineStart = p + 1;
                atLineStart = true;
            }
    }
    // Blanks and comments; the texts arrive preprocessed, but hand-written ones may hold them.
    bool SkipSpace(CompileError& error)
    {
        for (;;)
        {
            Advance(CPreprocessor::SkipBlanks(p, end));
            if (end - p >= 2 && p[0] == '/' && p[1] == '/')
            {
                const char* q = p;
                // Stops in front of the newline, which a later Advance then counts.
                while (q < end && *q != '\n')
                    ++q;
                Advance(q);
            }
            else if (end - p >= 2 && p[0] == '/' && p[1] == '*')
            {
                const char* q = p + 2;
                while (q + 1 < end && !(q[0] == '*' && q[1] == '/'))
                    ++q;
                if (q + 1 >= end)
                {
                    error.Set(line, uint32_t(p - lineStart) + 1, 1005, "comment not closed at end of file");
                    return false;
                }
                Advance(q + 2);
            }
            else
                return true;
        }
    }
};

// "#line N" with an optional file name: the next line is line N.
void ReadLineMarker(Cursor& cursor)
{
    const char* q = cursor.p + 1;
    while (q < cursor.end && (*q == ' ' || *q == '\t'))
        ++q;
    if (cursor.end - q >= 4 && std::string(q, 4) == "line")
        q += 4;
    char* numberEnd = nullptr;
    // strtoul needs a terminated string and the text may not be one, hence the short copy. It
    // stops at the first character that is no digit, which leaves a file name unread.
    const unsigned long number =
        std::strtoul(std::string(q, size_t(std::min<ptrdiff_t>(cursor.end - q, 16))).c_str(), &numberEnd, 10);
    const char* lineEnd = q;
    while (lineEnd < cursor.end && *lineEnd != '\n')
        ++lineEnd;
    cursor.p = lineEnd;
    if (lineEnd < cursor.end)
    {
        cursor.p = lineEnd + 1;
        cursor.lineStart = cursor.p;
        cursor.line = number > 0 && number < 0x7FFFFFFF ? uint32_t(number) : cursor.line + 1;
    }
}

bool Closes(char open, char close)
{
    return (open == '(' && close == ')') || (open == '[' && close == ']') || (open == '{' && close == '}');
}
} // namespace

// Appends to tokens without clearing them. On false the tokens read so far remain.
bool ScanText(const char* text, size_t size, std::vector<SourceToken>& tokens, CompileError& error)
{
    Cursor cursor{text, text + size, text, 1};
    std::vector<const SourceToken*> open;
    std::vector<size_t> openIndex;
    while (cursor.p < cursor.end)
    {
        if (!cursor.SkipSpace(error))
            return false;
        // Checked again after skipping, as blanks may have run to the end. A zero byte ends the
        // text too, which allows for a counted terminator.
        if (cursor.p >= cursor.end || *cursor.p == '\0')
            break;
        // Counted from 1 and taken before the cursor moves, so it marks where the token begins.
        const uint32_t column = uint32_t(cursor.p - cursor.lineStart) + 1;
        if (*cursor.p == '#' && cursor.atLineStart)
        {
            ReadLineMarker(cursor);
            continue;
        }
        cursor.atLineStart = false;
        const CPreprocessor::Token token = CPreprocessor::Lex(cursor.p, cursor.end, "", cursor.line);
        if (token.m_eKind == CPreprocessor::TokenKind::None || token.Length() == 0)
        {
            error.Set(cursor.line, column, 3000, std::string("syntax error: unexpected character '") + *cursor.p + "'");
            return false;
        }
        if (token.m_nFlags & CPreprocessor::TF_ERROR_MASK)
        {
            error.Set(cursor.line, column, 3000, "syntax error: malformed literal");
            return false;
        }
        tokens.push_back({int(token.m_eKind), std::string(token.m_pBegin, token.Length()), cursor.line, column});
        cursor.Advance(token.m_pEnd);
        const std::string& t = tokens.back().text;
        if (token.m_eKind == CPreprocessor::TokenKind::Punctuator && t.size() == 1)
        {
            const char c = t[0];
            // Keeps indices rather than pointers, since tokens may reallocate as it grows.
            if (c == '(' || c == '[' || c == '{')
                openIndex.push_back(tokens.size() - 1);
            else if (c == ')' || c == ']' || c == '}')
            {
                // In "f(x]" the "]" meets "(" on top of the stack and is refused, as is a closing
                // bracket with nothing open.
                if (openIndex.empty() || !Closes(tokens[openIndex.back()].text[0], c))
                {
                    error.Set(cursor.line, column, 3000, std::string("syntax error: unexpected token '") + c + "'");
                    return false;
                }
                openIndex.pop_back();
            }
        }
    }
    if (!openIndex.empty())
    {
        // The innermost open bracket is the one reported: for "{ (" that is the "(".
        const SourceToken& unclosed = tokens[openIndex.back()];
        error.Set(unclosed.line, unclosed.column, 3000,
                  "syntax error: unexpected end of file, '" + unclosed.text + "' not closed");
        return false;
    }
    return true;
}
} // namespace HlslCompiler

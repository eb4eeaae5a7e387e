#include "CPreprocessor/TextOutput.h"
#include "CPreprocessor/TokenList.h"

#include <cstdio>
#include <cstring>

namespace CPreprocessor
{

namespace
{
// The file and line of the last token that set them; no file at first, so the first token
// always starts a new place.
struct Place
{
    const char* m_pFile = nullptr;
    uint32_t m_nLine = 0;

    bool SameFile(const Token& token) const
    {
        if (!m_pFile)
            return false;
        const char* file = token.m_pFile ? token.m_pFile : "";
        return file == m_pFile || std::strcmp(file, m_pFile) == 0;
    }
    void Set(const Token& token)
    {
        m_pFile = token.m_pFile ? token.m_pFile : "";
        m_nLine = token.m_nLine;
    }
};

bool AppendNumber(TextOutput& output, const char* format, long long value)
{
    char digits[32];
    const int length = std::snprintf(digits, sizeof digits, format, value);
    return output.AppendRange(digits, digits + length);
}

bool AppendBlanks(TextOutput& output, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        if (!output.PushChar(' '))
            return false;
    return true;
}

bool AppendTokenText(TextOutput& output, const Token& token)
{
    if (token.m_eKind == TokenKind::Pragma && !output.Append("#pragma "))
        return false;
    return output.AppendRange(token.m_pBegin, token.m_pEnd) && output.PushChar(' ');
}

// "\n#line N \"file\"\n" with backslashes written as slashes.
bool AppendLineMarker(TextOutput& output, const Token& token)
{
    if (!output.Append("\n#line ") || !AppendNumber(output, "%lld", token.m_nLine) || !output.Append(" \""))
        return false;
    for (const char* p = token.m_pFile ? token.m_pFile : ""; *p; ++p)
        if (!output.PushChar(*p == '\\' ? '/' : *p))
            return false;
    return output.Append("\"\n");
}

// A GLSL #line takes a source-string number where C takes a file name; the name travels in
// a comment behind it.
bool AppendGlslMarker(TextOutput& output, const Token& token, int32_t sourceString)
{
    return output.Append("\n#line ") && AppendNumber(output, "%lld ", token.m_nLine) &&
           AppendNumber(output, "%lld", sourceString) && output.Append(" // #line ") &&
           AppendNumber(output, "%lld", token.m_nLine) && output.Append(" \\\"") &&
           output.Append(token.m_pFile ? token.m_pFile : "") && output.Append("\\\" (GLSL's #line SUCKS!)\n");
}

// What the marker writers share: a new place gets a marker, the next line of the same file a
// line feed, the same line nothing.
template <typename WriteMarker> bool WriteWithMarkers(TextOutput& output, const TokenRange& range, WriteMarker marker)
{
    Place place;
    for (TokenIterator it = range.m_begin; it != range.m_end; ++it)
    {
        const Token& token = *it;
        const bool sameFile = place.SameFile(token);
        if (!sameFile || (token.m_nLine != place.m_nLine && token.m_nLine != place.m_nLine + 1))
        {
            if (!marker(token))
                return false;
            place.Set(token);
        }
        else if (token.m_nLine == place.m_nLine + 1)
        {
            if (!output.PushChar('\n'))
                return false;
            ++place.m_nLine;
        }
        if (!AppendTokenText(output, token))
            return false;
    }
    return true;
}
} // namespace

bool TextOutput::WriteTokens(const TokenRange& range, bool withMarkers)
{
    return WriteWithMarkers(*this, range, [&](const Token& token) {
        return withMarkers ? AppendLineMarker(*this, token) : PushChar('\n');
    });
}

bool TextOutput::WriteTokenList(const TokenList& list)
{
    return WriteTokens(list.GetRange(), true);
}

bool TextOutput::WriteTokensGlsl(const TokenRange& range, int32_t sourceString)
{
    return WriteWithMarkers(*this, range,
                            [&](const Token& token) { return AppendGlslMarker(*this, token, sourceString); });
}

bool TextOutput::WriteTokensPretty(const TokenRange& range)
{
    Place place;
    uint32_t indent = 0;
    for (TokenIterator it = range.m_begin; it != range.m_end; ++it)
    {
        const Token& token = *it;
        const bool sameFile = place.SameFile(token);
        if (token.m_nLine != place.m_nLine || !place.m_pFile)
        {
            // A jump (or a new file) leaves one empty line; the next line just starts anew.
            if ((token.m_nLine != place.m_nLine + 1 || !sameFile) && !PushChar('\n'))
                return false;
            if (!PushChar('\n') || !AppendBlanks(*this, indent))
                return false;
            place.Set(token);
        }
        else if (!sameFile)
        {
            if (!Append("\n\n") || !AppendBlanks(*this, indent))
                return false;
            place.Set(token);
        }

        bool written;
        if (token.IsChar('{'))
        {
            indent += 4;
            written = Append("{\n") && AppendBlanks(*this, indent);
        }
        else if (token.IsChar('}'))
        {
            indent = indent >= 4 ? indent - 4 : 0;
            written = PushChar('\n') && AppendBlanks(*this, indent) && Append("}\n");
        }
        else
        {
            written = AppendTokenText(*this, token);
        }
        if (!written)
            return false;
    }
    return true;
}

} // namespace CPreprocessor

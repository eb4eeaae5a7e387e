/*
 * Finds out why a UI file failed to load and writes one log line about it. LogXMLFault first
 * checks that the file opens, then DescribeXMLFault reads it again and tests one cause after
 * another: unreadable, nested too deep, a parse error with its position, no element, or a NUL
 * byte. The order matters, because the nesting check must come before the recursive parser.
 */
#include "KilnUI/Core/XMLFault.h"

#include "KilnUI/Core/UILog.h"
#include "Platform/File.h"
#include "Platform/Utf.h"
#include "XMLSerialization/Document.h"

#include <rapidxml/rapidxml.hpp>

#include <new>
#include <vector>

namespace KilnUI
{
namespace
{
// The deepest element nesting, roughly: opening tags less closing ones, declarations,
// comments and self-closing tags left out. Checked before the parser, which recurses per level.
int DeepestNesting(const char* p)
{
    // "<a><b/></a>" gives 1: the first tag raises the depth, the self-closing one is left out and
    // the closing one lowers it again.
    int depth = 0, deepest = 0;
    for (; *p; ++p)
    {
        if (*p != '<')
            continue;
        const char next = p[1];
        if (next == '/')
            --depth;
        else if (next != '!' && next != '?')
        {
            const char* end = p + 1;
            while (*end && *end != '>')
                ++end;
            // The depth is raised only when the tag is not self-closing. A tag cut off by the end
            // of the text counts as an opening one.
            if (!(*end == '>' && end[-1] == '/') && ++depth > deepest)
                deepest = depth;
        }
    }
    return deepest;
}

// 1-based line and column of `where` in `text`.
void LineAndColumn(const char* text, const char* where, int& line, int& column)
{
    line = 1;
    column = 1;
    for (const char* p = text; p < where && *p; ++p)
    {
        if (*p == '\n')
        {
            ++line;
            column = 1;
        }
        else
            ++column;
    }
}
} // namespace

std::string DescribeXMLFault(const char16_t* path)
{
    if (!path)
        return "no file name";
    Platform::File file;
    file.m_uiOpenMode = Platform::FILE_MODE_READ;
    file.m_uiShareMode = Platform::FILE_SHARE_READ;
    if (Platform::OpenFile(path, file) != Platform::IO_OK)
        return "the file cannot be opened";
    const uint64_t size = file.m_uiSize;
    std::vector<char> text;
    uint64_t read = 0;
    bool ok = size < (uint64_t(1) << 31);
    if (ok)
    {
        // The extra zero byte ends the text for the nesting scan and the parser, which both run to
        // a NUL.
        text.resize(size + 1, '\0');
        ok = file.Read(0, size, text.data(), &read) == Platform::IO_OK && read == size;
    }
    file.Close();
    if (!ok)
        return "the file cannot be read";
    if (DeepestNesting(text.data()) > XMLSerialization::Document::kMaxDepth)
        return "elements are nested deeper than " + std::to_string(XMLSerialization::Document::kMaxDepth) + " levels";
    // The parser works in place and may rewrite the text as it expands entities, so positions are
    // counted in this untouched copy.
    const std::vector<char> original = text;
    rapidxml::xml_document<char> document;
    try
    {
        document.parse<rapidxml::parse_no_data_nodes | rapidxml::parse_trim_whitespace |
                       rapidxml::parse_no_string_terminators>(text.data());
    }
    catch (const rapidxml::parse_error& error)
    {
        int line = 0, column = 0;
        const char* where = error.where<char>();
        // Carries the parser's offset over to the copy; without a position inside the text, the
        // end of the file is reported.
        const char* at = where && where >= text.data() && where <= text.data() + size
                             ? original.data() + (where - text.data())
                             : original.data() + size;
        LineAndColumn(original.data(), at, line, column);
        return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + error.what();
    }
    catch (const std::bad_alloc&)
    {
        return "out of memory while reading it";
    }
    if (!document.first_node())
        return "it holds no element";
    // A NUL inside the file ends the text there.
    if (read > 0 && std::char_traits<char>::length(original.data()) < read)
        return "it holds binary data (a NUL byte)";
    // Reached when this parse succeeds, finds an element and meets no NUL, so the load failed for
    // a cause not tested here.
    return "it does not parse";
}

void LogXMLFault(const char* what, const char16_t* path)
{
    // A file that is not there is no bad file: many contexts have no layout of their own.
    Platform::File probe;
    probe.m_uiOpenMode = Platform::FILE_MODE_READ;
    probe.m_uiShareMode = Platform::FILE_SHARE_READ;
    if (!path || Platform::OpenFile(path, probe) != Platform::IO_OK)
        return;
    // Closed first, because DescribeXMLFault opens the file itself.
    probe.Close();
    const std::string name = path ? Platform::Utf16ToUtf8(path) : std::string();
    LogUI("%s %s was not used: %s\r\n", what, name.c_str(), DescribeXMLFault(path).c_str());
}
} // namespace KilnUI

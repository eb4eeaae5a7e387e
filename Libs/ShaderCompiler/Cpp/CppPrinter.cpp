// The text builder, the row table and the struct and banner printers of the generated C++.
#include "ShaderCompiler/Cpp/CppPrinter.h"

#include "Platform/TextHash.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace VYK
{
namespace
{

// Formats into a small local buffer first; only a longer text is formatted a second time,
// straight into the grown text, so nothing is ever cut.
void AppendFormatted(std::string& text, const char* format, va_list args)
{
    char local[512];
    // The first vsnprintf consumes args, so a copy is taken beforehand for a possible second pass.
    va_list retry;
    va_copy(retry, args);
    const int count = std::vsnprintf(local, sizeof(local), format, args);
    // count leaves out the terminator: 511 characters still fit in local, 512 need the second
    // pass. An empty result or a negative error count appends nothing.
    if (count > 0 && size_t(count) < sizeof(local))
        text.append(local, size_t(count));
    else if (count > 0)
    {
        const size_t start = text.size();
        // The extra character is room for vsnprintf's terminator, and the second resize drops it:
        // a 600-character text grows the string by 601, then settles at 600.
        text.resize(start + size_t(count) + 1);
        std::vsnprintf(text.data() + start, size_t(count) + 1, format, retry);
        text.resize(start + size_t(count));
    }
    va_end(retry);
}

} // namespace

std::string FormatText(const char* format, va_list args)
{
    std::string text;
    AppendFormatted(text, format, args);
    return text;
}

uint32_t HashName(std::string_view text)
{
    return Platform::HashBytesFNV1a(text.data(), text.size());
}

int CppPrinter::Print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int count = PrintV(format, args);
    va_end(args);
    return count;
}

int CppPrinter::PrintV(const char* format, va_list args)
{
    const size_t before = m_text.size();
    AppendFormatted(m_text, format, args);
    // Set even when the formatted text is empty, after which Length reports 1 instead of 0.
    m_started = true;
    return int(m_text.size() - before);
}

void CppPrinter::AppendText(std::string_view text)
{
    m_text.append(text);
    m_started = true;
}

// Formats once into a temporary, since a va_list cannot be walked a second time without a copy.
void CppPrinter::PrintBoth(CppPrinter& first, CppPrinter& second, const char* format, ...)
{
    std::string text;
    va_list args;
    va_start(args, format);
    AppendFormatted(text, format, args);
    va_end(args);
    first.AppendText(text);
    second.AppendText(text);
}

void CppPrinter::CopyTail(const CppPrinter& source, CppPrinter& destination, uint32_t n)
{
    const std::string& text = source.m_text;
    // An n beyond the text copies all of it; with 5 characters and n = 3 the copy starts at offset
    // 2.
    const size_t count = n < text.size() ? n : text.size();
    destination.AppendText(std::string_view(text).substr(text.size() - count));
}

int CppPrinter::PrintBanner(const char* title)
{
    int count = Print("\n//----------------------------------------------------------------");
    count += Print("\n// %s", title);
    count += Print("\n//----------------------------------------------------------------\n");
    return count;
}

int CppPrinter::PrintStruct(const CppStruct& s)
{
    int count = Print("\nstruct %s {", s.name.c_str());
    TextRows rows(s.members.size());
    for (size_t i = 0; i < s.members.size(); ++i)
        rows.Print(i, "\n    %s\t%s;", s.members[i].type.c_str(), s.members[i].declarator.c_str());
    rows.AlignColumns();
    // AppendTo returns no count, so the rows' share is measured from the growth of the text.
    const size_t before = m_text.size();
    rows.AppendTo(*this);
    count += int(m_text.size() - before);
    if (s.constructor)
    {
        count += Print("\n    %s(){", s.name.c_str());
        for (const CppStructMember& member : s.members)
            count += Print("\n        %s", member.constructorStatement.c_str());
        count += Print("\n    }");
    }
    count += Print("\n};\n");
    return count;
}

bool CppPrinter::WriteToFile(const std::string& path) const
{
    const std::string partial = path + ".partial";
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    if (!file)
        return false;
    const bool whole = std::fwrite(m_text.data(), 1, m_text.size(), file) == m_text.size();
    // The order matters: fclose runs even after a short write, its result catches buffered data
    // that failed to reach the disk, and the rename happens only once the partial file is closed
    // and whole.
    if (std::fclose(file) != 0 || !whole || std::rename(partial.c_str(), path.c_str()) != 0)
    {
        std::remove(partial.c_str());
        return false;
    }
    return true;
}

void TextRows::Print(size_t row, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Appends to whatever the row already holds, so a row can be built over several calls. The row
    // index is not checked and must be below the count given to the constructor.
    AppendFormatted(m_rows[row], format, args);
    va_end(args);
}

void TextRows::AlignColumns(char tab, char pad)
{
    // Each pass removes one tab from every row that still has one, so the loop ends as long as pad
    // is not the tab character itself. Rows "a\tb" and "abc\td" give column 3: the first tab
    // becomes 3 - 1 + 1 = 3 pads, the second 1, and both b and d land at offset 4.
    for (;;)
    {
        size_t column = 0;
        bool found = false;
        for (const std::string& row : m_rows)
        {
            const size_t at = row.find(tab);
            if (at != std::string::npos)
            {
                found = true;
                column = at > column ? at : column;
            }
        }
        if (!found)
            return;
        // The first tab of every row becomes padding up to and including the widest column.
        for (std::string& row : m_rows)
        {
            const size_t at = row.find(tab);
            if (at != std::string::npos)
                row.replace(at, 1, column - at + 1, pad);
        }
    }
}

void TextRows::AppendTo(CppPrinter& printer) const
{
    for (const std::string& row : m_rows)
        printer.AppendText(row);
}

} // namespace VYK

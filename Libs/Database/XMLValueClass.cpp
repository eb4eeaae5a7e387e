/*
 * Decides how texts from content may enter a database statement. Values pass through
 * ClassifyXMLValue, and the class found there selects the bind call in BindXMLValue. Names, types
 * and references are checked by small scanners that share the same ASCII character tests, so the
 * locale has no influence. The two append functions write text into SQL, quoted where needed. No
 * state is kept between calls, and the checks read the caller's view without copying it.
 */
#include "Database/XMLValueClass.h"

#include "Database/Database.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace Database
{
namespace
{
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsWordChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '_';
}

// Only `value` is folded to lower case, so `prefix` must be given in lower case.
bool StartsWithNoCase(std::string_view value, std::string_view prefix)
{
    if (value.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
    {
        char c = value[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// Skips blanks from position i.
size_t SkipBlanks(std::string_view text, size_t i)
{
    // Only the space is skipped; a tab or line break stays in place and makes the calling checks
    // refuse the text.
    while (i < text.size() && text[i] == ' ')
        ++i;
    return i;
}

// A plain name starting at i; returns the position after it, or npos.
size_t PlainNameAt(std::string_view text, size_t i)
{
    size_t end = i;
    while (end < text.size() && IsWordChar(text[end]))
        ++end;
    // The first test covers an empty run, including a start at the end of the text; IsPlainSQLName
    // then refuses a run such as "1st" that starts with a digit.
    return end > i && IsPlainSQLName(text.substr(i, end - i)) ? end : std::string_view::npos;
}
} // namespace

XMLValueClass ClassifyXMLValue(std::string_view value)
{
    // substr shortens itself for values under four characters. The match is case-sensitive, so
    // "null" is Text.
    if (value.empty() || value.substr(0, 4) == "NULL")
        return XMLValueClass::Null;
    size_t i = value[0] == '-' ? 1 : 0;
    bool digits = false;
    bool dot = false;
    for (; i < value.size(); ++i)
    {
        const char c = value[i];
        if (IsDigit(c))
        {
            digits = true;
            continue;
        }
        // "5." fails because nothing follows the dot, and "1.2.3" fails at its second dot. "-.5"
        // passes: the dot is followed by a digit, which makes it Real.
        if (c != '.' || dot || i + 1 >= value.size() || !IsDigit(value[i + 1]))
            return XMLValueClass::Text;
        dot = true;
    }
    if (!digits)
        return XMLValueClass::Text; // "-" alone
    return dot ? XMLValueClass::Real : XMLValueClass::Integer;
}

// The result is either a literal, which lives for the whole program, or the caller's own view,
// which lives only as long as its text.
std::string_view ConvertXMLBoolean(std::string_view value)
{
    if (StartsWithNoCase(value, "true"))
        return "1";
    if (StartsWithNoCase(value, "false"))
        return "0";
    return value;
}

// Numbers that cannot be held leave the switch and reach the text bind at the end, so no digits
// are lost. 2147483648 is one past the 32-bit range and binds as int64; 9223372036854775808 is one
// past the 64-bit range and binds as text.
bool BindXMLValue(DatabaseQuery& query, int32_t index, std::string_view value)
{
    const char* first = value.data();
    const char* last = value.data() + value.size();
    switch (ClassifyXMLValue(value))
    {
    case XMLValueClass::Null:
        return query.BindNull(index);
    case XMLValueClass::Integer:
    {
        int64_t number = 0;
        // from_chars accepts a leading minus and ignores the locale, which fits what the
        // classifier lets through.
        const auto result = std::from_chars(first, last, number);
        if (result.ec != std::errc() || result.ptr != last)
            break; // more digits than 64 bits hold: kept as written
        if (number >= std::numeric_limits<int32_t>::min() && number <= std::numeric_limits<int32_t>::max())
            return query.BindInt(index, static_cast<int32_t>(number));
        return query.BindInt64(index, number);
    }
    case XMLValueClass::Real:
    {
        double number = 0.0;
        const auto result = std::from_chars(first, last, number);
        if (result.ec != std::errc() || result.ptr != last)
            break;
        return query.BindDouble(index, number);
    }
    case XMLValueClass::Text:
        break;
    }
    return query.BindTextWithLength(index, first, static_cast<int32_t>(value.size()), true);
}

bool IsValidUtf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size())
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t extra;
        uint32_t code;
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        // 0x80 to 0xBF are continuation bytes, and 0xC0 and 0xC1 could only begin overlong forms,
        // so none of them may lead. This is why two-byte forms need no overlong test below.
        if (c >= 0xC2 && c <= 0xDF)
        {
            extra = 1;
            code = c & 0x1F;
        }
        else if (c >= 0xE0 && c <= 0xEF)
        {
            extra = 2;
            code = c & 0x0F;
        }
        else if (c >= 0xF0 && c <= 0xF4)
        {
            extra = 3;
            code = c & 0x07;
        }
        else
        {
            return false;
        }
        // The remaining size includes the lead byte, so it must exceed `extra`; this also keeps
        // text[i + k] in range.
        if (text.size() - i <= extra)
            return false; // cut short
        for (size_t k = 1; k <= extra; ++k)
        {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 0xE9. ED A0 80
            // becomes 0xD800, a surrogate, and is refused below.
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF.
        if ((extra == 2 && code < 0x800) || (extra == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

bool IsPlainSQLName(std::string_view name)
{
    if (name.empty() || IsDigit(name[0]))
        return false;
    for (char c : name)
        if (!IsWordChar(c))
            return false;
    return true;
}

// Empty text passes, and IsSQLReference relies on that when nothing follows the table or column
// list.
bool IsSQLWords(std::string_view words)
{
    for (char c : words)
        if (!IsWordChar(c) && c != ' ')
            return false;
    return true;
}

// Words of a type name, none of which begins a column constraint: a type cannot add
// constraints or expressions to its column.
static bool IsTypeWords(std::string_view words)
{
    static constexpr std::string_view kConstraintWords[] = {
        "constraint", "primary",    "not",       "null", "unique",  "check", "default",
        "collate",    "references", "generated", "as",   "foreign", "on",
    };
    if (!IsSQLWords(words))
        return false;
    for (size_t i = SkipBlanks(words, 0); i < words.size(); i = SkipBlanks(words, i))
    {
        size_t end = i;
        while (end < words.size() && words[end] != ' ')
            ++end;
        // The sizes must match too, so only whole words are refused: "NOT" fails but "notes"
        // passes.
        const std::string_view word = words.substr(i, end - i);
        for (std::string_view keyword : kConstraintWords)
            if (word.size() == keyword.size() && StartsWithNoCase(word, keyword))
                return false;
        i = end;
    }
    return true;
}

// In "decimal(10, 2)" the words before the bracket are checked first, then the loop reads 10,
// steps over the comma, reads 2 and stops at the closing bracket with two numbers. "int()" fails
// for want of a number, and a third number fails at the comma before it.
bool IsSQLTypeName(std::string_view type)
{
    const size_t open = type.find('(');
    if (open == std::string_view::npos)
        return IsTypeWords(type);
    if (!IsTypeWords(type.substr(0, open)) || type.back() != ')')
        return false;
    int numbers = 0;
    size_t i = open + 1;
    const size_t close = type.size() - 1;
    while (true)
    {
        i = SkipBlanks(type, i);
        if (i < close && (type[i] == '+' || type[i] == '-'))
            ++i;
        const size_t start = i;
        while (i < close && (IsDigit(type[i]) || type[i] == '.'))
            ++i;
        if (i == start)
            return false;
        ++numbers;
        // Stops at the final ')' at the latest, so type[i] below stays in range.
        i = SkipBlanks(type, i);
        if (i == close)
            return numbers <= 2;
        if (type[i] != ',' || numbers == 2)
            return false;
        ++i;
    }
}

// Reads a table name, an optional column list and trailing words. In "Units(ID, Kind) ON DELETE
// CASCADE" the list ends at ')' and the rest must be plain words. "Units()" is refused because
// each place in the list needs a name.
bool IsSQLReference(std::string_view reference)
{
    size_t i = PlainNameAt(reference, SkipBlanks(reference, 0));
    if (i == std::string_view::npos)
        return false;
    i = SkipBlanks(reference, i);
    if (i < reference.size() && reference[i] == '(')
    {
        while (true)
        {
            // At this point i stands on '(' or on a comma, and i + 1 steps over it.
            i = PlainNameAt(reference, SkipBlanks(reference, i + 1));
            if (i == std::string_view::npos)
                return false;
            i = SkipBlanks(reference, i);
            if (i < reference.size() && reference[i] == ')')
                break;
            if (i >= reference.size() || reference[i] != ',')
                return false;
        }
        ++i;
    }
    return IsSQLWords(reference.substr(i));
}

void AppendSQLQuoted(std::string& out, std::string_view text, char quote)
{
    out += quote;
    for (size_t at = 0;;)
    {
        const size_t found = text.find(quote, at);
        if (found == std::string_view::npos)
        {
            out.append(text.data() + at, text.size() - at);
            break;
        }
        // Copies up to and including the quote found, then adds a second one: it's between single
        // quotes becomes 'it''s'.
        out.append(text.data() + at, found + 1 - at);
        out += quote;
        at = found + 1;
    }
    out += quote;
}

// Double quotes mark an identifier in SQL, so a name with a space, such as Unit Kind, still reads
// as one name.
void AppendSQLName(std::string& out, std::string_view name)
{
    if (IsPlainSQLName(name))
        out += name;
    else
        AppendSQLQuoted(out, name, '"');
}
} // namespace Database

#pragma once
// How the XML-to-SQL loader treats the texts it takes from content: values are classified and
// bound (never written into SQL), names that the SQL needs bare are checked, and texts placed
// inside quotes have their quote character doubled.
#include <string>
#include <string_view>

namespace Database
{
class DatabaseQuery;

enum class XMLValueClass
{
    Null,    // empty, or beginning with "NULL"
    Integer, // digits, optionally after one leading '-'
    Real,    // as Integer, with exactly one '.' directly followed by a digit
    Text,    // anything else ("5.", "+5", "1e5", " 5")
};

XMLValueClass ClassifyXMLValue(std::string_view value);
// With boolean conversion: "true..." (any case) reads "1", "false..." reads "0".
std::string_view ConvertXMLBoolean(std::string_view value);
// Binds by class: integers within 32 bits as int, within 64 bits as int64, longer as text;
// reals as double (text when out of range); texts exactly as written.
bool BindXMLValue(DatabaseQuery& query, int32_t index, std::string_view value);

// Well-formed UTF-8 (names must be; values are stored as they come).
bool IsValidUtf8(std::string_view text);
// Letters, digits and '_', not starting with a digit: safe to write bare.
bool IsPlainSQLName(std::string_view name);
// A column type: words, optionally followed by one "(n)" or "(n, m)" size.
bool IsSQLTypeName(std::string_view type);
// A reference: "Table" or "Table(Column, ...)", optionally followed by words such as
// "ON DELETE CASCADE".
bool IsSQLReference(std::string_view reference);
// An index column's ordering: words only ("DESC", "COLLATE NOCASE").
bool IsSQLWords(std::string_view words);

// Appends the text between the quote characters, doubling each quote inside.
void AppendSQLQuoted(std::string& out, std::string_view text, char quote);
// Appends a name bare when plain, else between double quotes.
void AppendSQLName(std::string& out, std::string_view name);
} // namespace Database

#pragma once
// Turns a content XML text into tables, indexes and row changes on one connection. The root
// element's children are commands run in document order: Table, Index,
// DeleteMissingReferences, or the name of a table whose children (Row, InsertOrAbort,
// InsertOrIgnore, Replace, Delete, Update) change its rows. The first command that fails stops
// the file; rows already written stay (callers wrap builds in transactions or save points).
//
// Content never changes what the SQL does beyond the data it carries: values are bound, names
// written bare must be plain names, and texts put inside quotes have their quotes doubled.
#include <cstdarg>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QueryCache;
namespace XML
{
class Element;
}
namespace XMLSerialization
{
class Document;
}

namespace Database
{
class DatabaseQuery;
class IDatabaseConnection1;

class XMLSerializer
{
public:
    // booleanConversion: values "true..."/"false..." (any case) are stored as 1 and 0, and
    // defaults of "boolean" columns likewise.
    XMLSerializer(IDatabaseConnection1* connection, bool booleanConversion);
    ~XMLSerializer();
    XMLSerializer(const XMLSerializer&) = delete;
    XMLSerializer& operator=(const XMLSerializer&) = delete;

    // Loads one document; sourceName (the file name) appears in every message. length -1:
    // NUL-terminated. The cache must belong to this serializer's connection.
    bool Load(const char* sourceName, const char* text, int32_t length, QueryCache* cache);
    // The same with a cache of its own for this one text.
    bool LoadText(const char* sourceName, const char* text, int32_t length);

    // "Database::XMLSerializer (<source>): <message>" of the last failure, or "No Error".
    const char* GetErrorText() const { return m_errorText; }
    // The last message the loader itself formed, kept after the error text took the
    // connection's message.
    const char* GetLastMessage() const { return m_lastMessage.c_str(); }

private:
    struct Pair
    {
        std::string_view name;
        std::string_view value;
    };
    enum class RowVerb : int32_t;

    bool LoadDocument(const char* text, int32_t length, QueryCache* cache);
    bool RunCommand(const XML::Element& command, QueryCache& cache);
    bool CreateTable(const XML::Element& table);
    bool CreateIndex(const XML::Element& index);
    bool DeleteMissingReferences(const XML::Element& command);
    bool DeleteReferencesIn(std::string_view table, std::string_view column);
    bool UpdateTableData(const XML::Element& data, std::string_view table, QueryCache& cache);
    bool Insert(const XML::Element& row, RowVerb verb, std::string_view table, QueryCache& cache);
    bool Delete(const XML::Element& row, std::string_view table);
    bool Update(const XML::Element& row, std::string_view table);

    // Attributes in document order, then child elements (name, text); values converted.
    void CollectPairs(const XML::Element& element, std::vector<Pair>& pairs) const;
    // False (and the duplicate in `duplicate`) when a name repeats.
    static bool FindDuplicate(const std::vector<Pair>& pairs, size_t& duplicate);
    bool BindPairs(DatabaseQuery& query, const std::vector<Pair>& pairs, int32_t first) const;
    bool CheckTableName(std::string_view table);
    // Names put between quotes must still be well-formed UTF-8.
    bool CheckColumnNames(const std::vector<Pair>& pairs);
    bool CheckColumnName(std::string_view name);

    // Record: the message goes into the error text. Log: also to the connection's LogError.
    void Record(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void FormatError(size_t bound, const char* format, va_list args) __attribute__((format(printf, 3, 0)));
    // LogMessage of a formatted text of at most `bound` characters.
    void Note(size_t bound, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void TakeConnectionError();

    std::unique_ptr<XMLSerialization::Document> m_document;
    IDatabaseConnection1* m_connection;
    bool m_booleanConversion;
    std::string m_sourceName;
    std::string m_text;
    std::string m_lastMessage;
    char m_errorText[512];
    // Reused between rows.
    std::vector<Pair> m_pairs;
    std::vector<Pair> m_wherePairs;
    std::string m_key;
    std::string m_sql;
};
} // namespace Database

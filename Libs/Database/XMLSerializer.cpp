/*
 * Runs the commands of one XML text against a database connection and holds the helpers that the
 * command methods share for gathering pairs, checking names, binding values and reporting errors.
 * Load sets the source name, LoadDocument copies and parses the text and walks the root's
 * children, and RunCommand picks the method for each child. Names and values taken from the tree
 * are views into that copied text, so they must not be kept past the end of Load. A failure
 * travels upwards as false, and LoadDocument then replaces the error text with the connection's
 * own message.
 */
#include "Database/XMLSerializer.h"

#include "Database/Database.h"
#include "Database/QueryCache.h"
#include "Database/XMLElementText.h"
#include "Database/XMLValueClass.h"
#include "XMLSerialization/Document.h"

#include <cstdio>
#include <cstring>
#include <unordered_set>

namespace Database
{
namespace
{
constexpr const char* kNoError = "No Error";
}

XMLSerializer::XMLSerializer(IDatabaseConnection1* connection, bool booleanConversion)
    : m_document(std::make_unique<XMLSerialization::Document>()), m_connection(connection),
      m_booleanConversion(booleanConversion)
{
    // The array has no initialiser, and GetErrorText may be called before any Load, so it must
    // hold a terminated string from here on.
    std::snprintf(m_errorText, sizeof m_errorText, "%s", kNoError);
}

// Defined here because the header only declares Document, and unique_ptr needs the complete type
// to delete it.
XMLSerializer::~XMLSerializer() = default;

bool XMLSerializer::Load(const char* sourceName, const char* text, int32_t length, QueryCache* cache)
{
    // Set before parsing because each error text prints it; a null name becomes empty, since
    // std::string cannot be assigned from null.
    m_sourceName = sourceName ? sourceName : "";
    // The result is held so that the clearing below follows success and failure alike; the error
    // text and last message stay readable for the caller.
    const bool ok = LoadDocument(text, length, cache);
    m_sourceName.clear();
    // The tree points into the text: both go together.
    m_document->Clear(false);
    m_text.clear();
    return ok;
}

bool XMLSerializer::LoadText(const char* sourceName, const char* text, int32_t length)
{
    QueryCache cache(m_connection);
    return Load(sourceName, text, length, &cache);
}

bool XMLSerializer::LoadDocument(const char* text, int32_t length, QueryCache* cache)
{
    // The connection needs its own null test: a cache that also reports null would compare equal
    // to it.
    if (!cache || cache->GetConnection() != m_connection || !m_connection)
    {
        Log("QueryCache uses different database connection than XMLSerializer.");
        return false;
    }
    XML::Element root;
    // Parse below gets a writable pointer and no length, so it works on this copy, which
    // std::string keeps NUL-terminated even when the caller's buffer is not.
    if (text)
        m_text.assign(text, length < 0 ? std::strlen(text) : static_cast<size_t>(length));
    if (!text || !m_document->Parse(m_text.data()) || !m_document->GetRootElement(root))
    {
        Log("Cannot parse file.");
        return false;
    }
    XML::Element command;
    for (bool more = root.GetFirstChild(command); more; more = ToNextSibling(command))
    {
        if (!RunCommand(command, *cache))
        {
            // The loader's own message stays in m_lastMessage after this overwrites m_errorText.
            TakeConnectionError();
            return false;
        }
    }
    return true;
}

bool XMLSerializer::RunCommand(const XML::Element& command, QueryCache& cache)
{
    const std::string_view name = NameOf(command);
    if (name == "Table")
        return CreateTable(command);
    if (name == "Index")
        return CreateIndex(command);
    if (name == "DeleteMissingReferences")
        return DeleteMissingReferences(command);
    // Whatever matches no command is taken as a table name. The comparison is case-sensitive, so
    // "table" would address a table of that name.
    return UpdateTableData(command, name, cache);
}

void XMLSerializer::CollectPairs(const XML::Element& element, std::vector<Pair>& pairs) const
{
    pairs.clear();
    XMLSerialization::Attribute attribute;
    for (bool more = element.GetFirstAttribute(attribute); more; more = ToNextAttribute(attribute))
        pairs.push_back({NameOf(attribute), ValueOf(attribute)});
    XML::Element child;
    for (bool more = element.GetFirstChild(child); more; more = ToNextSibling(child))
        pairs.push_back({NameOf(child), ValueOf(child)});
    // Done after both loops so that attributes and child elements are converted alike.
    if (m_booleanConversion)
        for (Pair& pair : pairs)
            pair.value = ConvertXMLBoolean(pair.value);
}

// Both branches report the later of the two equal names: for a, b, a the result is index 2. When
// nothing repeats, `duplicate` is left untouched. The direct comparison costs at most 120 steps,
// for 16 pairs.
bool XMLSerializer::FindDuplicate(const std::vector<Pair>& pairs, size_t& duplicate)
{
    // Rows are short: compare directly; long ones go through a set.
    if (pairs.size() <= 16)
    {
        for (size_t i = 1; i < pairs.size(); ++i)
            for (size_t j = 0; j < i; ++j)
                if (pairs[i].name == pairs[j].name)
                {
                    duplicate = i;
                    return true;
                }
        return false;
    }
    std::unordered_set<std::string_view> seen;
    seen.reserve(pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i)
        if (!seen.insert(pairs[i].name).second)
        {
            duplicate = i;
            return true;
        }
    return false;
}

// Pairs take consecutive parameter numbers, so the statement's placeholders must stand in pair
// order; with `first` 3, two pairs bind to 3 and 4.
bool XMLSerializer::BindPairs(DatabaseQuery& query, const std::vector<Pair>& pairs, int32_t first) const
{
    for (size_t i = 0; i < pairs.size(); ++i)
        if (!BindXMLValue(query, first + static_cast<int32_t>(i), pairs[i].value))
            return false;
    return true;
}

bool XMLSerializer::CheckTableName(std::string_view table)
{
    if (IsPlainSQLName(table))
        return true;
    Log("Invalid table name '%.*s'.", PrintLength(table), table.data());
    return false;
}

bool XMLSerializer::CheckColumnName(std::string_view name)
{
    if (IsValidUtf8(name))
        return true;
    Log("Invalid column name '%.*s'.", PrintLength(name), name.data());
    return false;
}

bool XMLSerializer::CheckColumnNames(const std::vector<Pair>& pairs)
{
    for (const Pair& pair : pairs)
        if (!CheckColumnName(pair.name))
            return false;
    return true;
}

// Cuts twice: the message to `bound` characters, then prefix and message together to what
// m_errorText holds. The args are used up here, so a caller may only end them afterwards.
void XMLSerializer::FormatError(size_t bound, const char* format, va_list args)
{
    std::vector<char> message(bound + 1);
    std::vsnprintf(message.data(), message.size(), format, args);
    std::snprintf(m_errorText, sizeof m_errorText, "Database::XMLSerializer (%s): %s", m_sourceName.c_str(),
                  message.data());
    m_lastMessage = m_errorText;
}

void XMLSerializer::Record(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatError(511, format, args);
    va_end(args);
}

void XMLSerializer::Log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatError(511, format, args);
    va_end(args);
    // LoadDocument also logs when the connection is null, so it is tested here.
    if (m_connection)
        m_connection->LogError(m_errorText);
}

// Uses m_connection untested, so call it only after LoadDocument has accepted the connection.
void XMLSerializer::Note(size_t bound, const char* format, ...)
{
    std::vector<char> message(bound + 1);
    va_list args;
    va_start(args, format);
    std::vsnprintf(message.data(), message.size(), format, args);
    va_end(args);
    m_connection->LogMessage(message.data());
}

void XMLSerializer::TakeConnectionError()
{
    const char* message = m_connection ? m_connection->GetLastErrorMessage() : nullptr;
    if (message)
        std::snprintf(m_errorText, sizeof m_errorText, "Database::XMLSerializer (%s): %s", m_sourceName.c_str(),
                      message);
    else
        std::snprintf(m_errorText, sizeof m_errorText, "%s", kNoError);
}
} // namespace Database

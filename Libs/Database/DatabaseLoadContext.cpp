/*
 * Finds, orders and runs content files. LoadFile checks the path and extension, has ReadFile bring
 * the bytes into the shared buffer, then passes the text to the XML loader or to the connection as
 * a script, and counts the outcome. The buffer belongs to the context and is overwritten by the
 * next read, so a pointer from GetText is good only until then. CollectFiles and SortFiles are
 * static and prepare the lists that callers feed to LoadFile.
 */
#include "Database/DatabaseLoadContext.h"

#include "Database/Database.h"
#include "Platform/Directories.h"
#include "Platform/File.h"
#include "Platform/TempHeap.h"
#include "Platform/Utf.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// Makes a path printable for the log: null gives empty text, and a path that cannot be converted
// gives a placeholder.
std::string PathText(const char16_t* path)
{
    bool ok = true;
    std::string text = Platform::Utf16ToUtf8(path ? std::u16string_view(path) : std::u16string_view(), &ok);
    return ok ? text : std::string("<invalid path>");
}

// The extension must be passed in lower case with its dot, since only the path's ASCII letters are
// folded. "Units.XML" matches ".xml"; "Data.xml/readme" does not, because its last dot lies before
// the last slash and belongs to a folder.
bool HasExtension(std::u16string_view path, const char* extension)
{
    const size_t dot = path.rfind(u'.');
    const size_t slash = path.find_last_of(u"/\\");
    if (dot == std::u16string_view::npos || (slash != std::u16string_view::npos && dot < slash))
        return false;
    std::u16string_view found = path.substr(dot);
    if (found.size() != std::strlen(extension))
        return false;
    for (size_t i = 0; i < found.size(); ++i)
    {
        char16_t c = found[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != static_cast<char16_t>(extension[i]))
            return false;
    }
    return true;
}

// Gives one file one spelling, so that sorting and comparing lists can detect repeats:
// "Data//Schema\Units.xml" becomes "Data/Schema/Units.xml".
void Normalise(std::u16string& path)
{
    std::u16string out;
    out.reserve(path.size());
    for (char16_t c : path)
    {
        if (c == u'\\')
            c = u'/';
        if (c == u'/' && !out.empty() && out.back() == u'/')
            continue;
        out.push_back(c);
    }
    path.swap(out);
}

// Callback for FindFiles; data is the list that CollectFiles passed. The length is tested after
// normalising, as collapsed separators can bring a path within the limit.
void KeepFile(const char16_t* path, int kind, void* data)
{
    if (kind != Platform::FIND_KIND_FILE || !path)
        return;
    std::u16string text(path);
    Normalise(text);
    if (text.size() <= DatabaseLoadContext::kMaxPath)
        static_cast<std::vector<std::u16string>*>(data)->push_back(std::move(text));
}
} // namespace

DatabaseLoadContext::DatabaseLoadContext(Database::IDatabaseConnection1* connection, bool booleanConversion)
    : m_connection(connection), m_cache(connection), m_serializer(connection, booleanConversion)
{
}

// The connection is not released here; it stays with the caller.
DatabaseLoadContext::~DatabaseLoadContext()
{
    m_cache.Clear();
    Platform::TempHeapFreeWithFallback(m_buffer);
}

bool DatabaseLoadContext::ReadFile(const char16_t* path)
{
    // Cleared first, so after a failed read GetText returns empty text and not the previous
    // file's.
    m_size = 0;
    m_offset = 0;
    m_read = false;
    if (!path || std::char_traits<char16_t>::length(path) > kMaxPath)
        return false;
    Platform::File file;
    file.m_uiOpenMode = Platform::FILE_MODE_READ;
    file.m_uiShareMode = Platform::FILE_SHARE_READ;
    if (Platform::OpenFile(path, file) != Platform::IO_OK)
        return false;
    const uint64_t size = file.m_uiSize;
    if (size == 0)
    {
        file.Close();
        m_read = true;
        return true;
    }
    // The buffer only grows. Its old bytes are not needed, so it is freed before the new
    // allocation, and the zero capacity makes the next read allocate again if this one fails.
    if (size + 1 > m_capacity)
    {
        Platform::TempHeapFreeWithFallback(m_buffer);
        m_capacity = 0;
        m_buffer = static_cast<char*>(Platform::TempHeapAllocateWithFallback(size + 1, 16));
        if (!m_buffer)
        {
            file.Close();
            return false;
        }
        m_capacity = size + 1;
    }
    uint64_t total = 0;
    while (total < size)
    {
        // A read may return fewer bytes than asked for, so each pass continues at the offset
        // reached so far.
        uint64_t got = 0;
        if (file.Read(total, size - total, m_buffer + total, &got) != Platform::IO_OK || got == 0)
        {
            // A file that shrank while it was read would otherwise never reach its size.
            file.Close();
            if (m_connection)
                m_connection->LogError(("Cannot read " + PathText(path) + ": the file ended early.").c_str());
            return false;
        }
        total += got;
    }
    file.Close();
    m_buffer[size] = 0;
    // The size counts the terminator: a 100-byte file with a byte-order mark has m_size 101 and
    // m_offset 3, so GetTextLength gives 101 - 1 - 3 = 97.
    m_size = size + 1;
    m_read = true;
    if (size >= 3 && static_cast<unsigned char>(m_buffer[0]) == 0xEF &&
        static_cast<unsigned char>(m_buffer[1]) == 0xBB && static_cast<unsigned char>(m_buffer[2]) == 0xBF)
        m_offset = 3;
    return true;
}

const char* DatabaseLoadContext::GetText() const
{
    return m_size ? m_buffer + m_offset : "";
}

size_t DatabaseLoadContext::GetTextLength() const
{
    return m_size ? m_size - 1 - m_offset : 0;
}

// Always returns false, so LoadFile can log, count and leave in one statement. A null reason omits
// the colon part.
bool DatabaseLoadContext::Fail(const char16_t* path, const char* reason)
{
    ++m_failed;
    if (m_connection)
        m_connection->LogError(
            ("Failed to load " + PathText(path) + (reason ? std::string(": ") + reason : "") + ".").c_str());
    return false;
}

bool DatabaseLoadContext::LoadFile(const char16_t* path)
{
    if (!path)
        return Fail(path, "no path");
    const std::u16string_view text(path);
    if (text.size() > kMaxPath)
        return Fail(path, "the path is too long");
    const bool xml = HasExtension(text, ".xml");
    if (!xml && !HasExtension(text, ".sql"))
        return Fail(path, "not an .xml or .sql file");
    if (!ReadFile(path))
        return Fail(path, "cannot read the file");
    // Also true for a file that holds nothing but a byte-order mark.
    if (GetTextLength() == 0)
    {
        ++m_loaded; // empty text adds nothing
        return true;
    }
    bool ok;
    if (xml)
    {
        const size_t slash = text.find_last_of(u"/\\");
        const std::u16string_view name = slash == std::u16string_view::npos ? text : text.substr(slash + 1);
        char source[261];
        size_t length = 0;
        // A name that cannot be converted into the buffer does not stop the load; the file goes on
        // under a placeholder.
        if (Platform::ConvertString(source, sizeof source, name.data(), name.size(), &length) != Platform::kConvertOk)
            std::snprintf(source, sizeof source, "%s", "<invalid name>");
        ok = m_serializer.Load(source, GetText(), -1, &m_cache);
    }
    else
    {
        ok = m_connection && m_connection->ExecuteScript(GetText(), -1);
    }
    if (!ok)
        return Fail(path, nullptr);
    ++m_loaded;
    return true;
}

void DatabaseLoadContext::CollectFiles(const char16_t* folder, const char16_t* pattern, bool recursive,
                                       std::vector<std::u16string>& list)
{
    if (!folder || !pattern)
        return;
    Platform::FindFiles(folder, pattern, recursive, &KeepFile, &list);
}

void DatabaseLoadContext::SortFiles(std::vector<std::u16string>& list)
{
    // unique drops only neighbouring repeats, so the sort must come first. Upper-case ASCII
    // letters sort before lower-case ones.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

void DatabaseLoadContext::LogFailureSummary(const char* build)
{
    if (m_failed == 0 || !m_connection)
        return;
    char line[160];
    std::snprintf(line, sizeof line, "%s build: %d content file(s) failed to load.", build ? build : "Database",
                  static_cast<int>(m_failed));
    m_connection->LogError(line);
}

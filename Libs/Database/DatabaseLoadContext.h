#pragma once
// One content build: the connection it fills, a query cache and an XML loader on that
// connection, and a file buffer reused for every file. Paths are UTF-16 and hold at most 259
// units; longer ones fail rather than being cut to a different file.
#include "Database/QueryCache.h"
#include "Database/XMLSerializer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Database
{
class IDatabaseConnection1;
}

class DatabaseLoadContext
{
public:
    static constexpr size_t kMaxPath = 259;

    DatabaseLoadContext(Database::IDatabaseConnection1* connection, bool booleanConversion);
    ~DatabaseLoadContext();
    DatabaseLoadContext(const DatabaseLoadContext&) = delete;
    DatabaseLoadContext& operator=(const DatabaseLoadContext&) = delete;

    // Reads the whole file into the buffer (zero-terminated). An empty file reads as empty
    // text. False when it cannot be opened or ends early (logged).
    bool ReadFile(const char16_t* path);
    // Runs one ".xml" (the loader) or ".sql" (a script) file; the extension's letter case
    // does not matter. Any other extension fails without reading. Failures are logged with the
    // path and counted.
    bool LoadFile(const char16_t* path);
    // Appends every file below folder matching the pattern, with '/' separators and no
    // repeated ones. Hidden entries, dangling links and over-long paths are left out.
    static void CollectFiles(const char16_t* folder, const char16_t* pattern, bool recursive,
                             std::vector<std::u16string>& list);
    // Sorts by UTF-16 code units (no locale) and drops repeats.
    static void SortFiles(std::vector<std::u16string>& list);

    // The text of the last file read (after a byte-order mark) and its length in bytes.
    const char* GetText() const;
    size_t GetTextLength() const;
    bool WasRead() const { return m_read; }

    Database::IDatabaseConnection1* GetConnection() const { return m_connection; }
    QueryCache& GetCache() { return m_cache; }
    Database::XMLSerializer& GetSerializer() { return m_serializer; }

    int32_t GetLoadedCount() const { return m_loaded; }
    int32_t GetFailedCount() const { return m_failed; }
    // One error line with the number of files that failed, when any did.
    void LogFailureSummary(const char* build);

private:
    bool LoadXML(const char16_t* path);
    bool Fail(const char16_t* path, const char* reason);

    Database::IDatabaseConnection1* m_connection;
    QueryCache m_cache;
    Database::XMLSerializer m_serializer;
    char* m_buffer = nullptr;
    size_t m_capacity = 0;
    size_t m_size = 0;   // bytes read + 1 (the terminator); 0 for an empty file
    size_t m_offset = 0; // 3 after a byte-order mark
    bool m_read = false;
    int32_t m_loaded = 0;
    int32_t m_failed = 0;
};

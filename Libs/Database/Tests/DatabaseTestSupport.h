#pragma once
// Shared by the database layer's tests: a log target that records "Database.log" lines, the
// fixtures folder and the sqlite3 shell as an independent reader of database files.
#include "Database/DatabaseLogTarget.h"

#include <cstdint>
#include <string>
#include <vector>

namespace DatabaseTests
{
class RecordingLogTarget final : public DatabaseLogTarget
{
public:
    struct Registration
    {
        uint32_t id;
        std::string fileName;
        uint32_t mode;
        bool header;
    };

    void Register(uint32_t id, const char* fileName, uint32_t mode, const char* header) override;
    bool Write(uint32_t id, const char* line) override;

    // Lines containing the text.
    int Count(const std::string& text) const;
    void Clear() { lines.clear(); }

    bool enabled = true;
    std::vector<Registration> registrations;
    std::vector<std::string> lines;
};

// Installs a recording target for the test's lifetime.
struct ScopedLogTarget
{
    ScopedLogTarget() { DatabaseLogTarget::Install(&target); }
    ~ScopedLogTarget() { DatabaseLogTarget::Install(nullptr); }
    RecordingLogTarget target;
};

std::string ReadFixture(const char* name);
// A fresh temporary folder, removed by RemoveFolder.
std::string MakeTempFolder();
void RemoveFolder(const std::string& folder);
// Runs the sqlite3 shell on the file with one SQL text and returns its output ("|" between
// columns, one row per line).
std::string ShellQuery(const std::string& file, const std::string& sql);
} // namespace DatabaseTests

#pragma once
// Stand-in for the log-file set's side of "Database.log" (LogFileSet.h replaces it): keeps the
// logs the database layer registers (id, file, mode) and writes their lines through the
// platform log, with the "[seconds] " prefix when mode bit 0 is set.
#include "Database/DatabaseLogTarget.h"

#include <mutex>
#include <string>
#include <vector>

namespace App
{
class AppDatabaseLogTarget final : public DatabaseLogTarget
{
public:
    void Register(uint32_t id, const char* fileName, uint32_t mode, const char* header) override;
    bool Write(uint32_t id, const char* line) override;

private:
    struct Entry
    {
        uint32_t id;
        std::u16string fileName;
        uint32_t mode;
    };

    std::mutex m_lock;
    std::vector<Entry> m_entries;
};
} // namespace App

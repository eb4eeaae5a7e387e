#pragma once
// The database layer's "Database.log" in the application's log-file set: registering configures
// and enables the set's entry of that id (mode bit 0 is the set's time prefix), and a line goes
// to that entry's file, so the log has one writer with the gameplay library's logs.
#include "Database/DatabaseLogTarget.h"

namespace App
{
class AppDatabaseLogTarget final : public DatabaseLogTarget
{
public:
    void Register(uint32_t id, const char* fileName, uint32_t mode, const char* header) override;
    // False when the set has no enabled entry of that id.
    bool Write(uint32_t id, const char* line) override;
};
} // namespace App

#pragma once
// Where "Database.log" lines go. The database layer sits below the application, which owns the
// log-file set: the application installs a target before the database library starts, and
// without one every line is dropped (as for a log that is not open).
#include <cstdint>

class DatabaseLogTarget
{
public:
    virtual ~DatabaseLogTarget() = default;

    // Registers the log file under the id with its mode bits (bit 0: time prefix) and an
    // optional header, then enables it. Repeating the registration changes nothing.
    virtual void Register(uint32_t id, const char* fileName, uint32_t mode, const char* header) = 0;
    // Writes one line (no line end) to the log of that id; false when that log is not open.
    virtual bool Write(uint32_t id, const char* line) = 0;

    // Null removes the target. The target must outlive its installation.
    static void Install(DatabaseLogTarget* target);
    static DatabaseLogTarget* Get();
};

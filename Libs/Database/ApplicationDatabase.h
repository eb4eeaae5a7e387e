#pragma once
// Stand-in base of the application's database objects, replaced by the application-databases
// work: opens one database file read-only, validates it with "PRAGMA quick_check", hands out
// its connection. Library messages go to "Database.log" under the object's log name.
#include <cstdint>
#include <string>

namespace Database
{
class IDatabaseConnection1;
}

class ApplicationDatabase
{
public:
    explicit ApplicationDatabase(const char* logName);
    virtual ~ApplicationDatabase();
    ApplicationDatabase(const ApplicationDatabase&) = delete;
    ApplicationDatabase& operator=(const ApplicationDatabase&) = delete;

    // Opens the file read-only (closing an earlier one). False when it cannot be opened.
    bool Open(const char* path);
    // The same with the database library's connection flags.
    bool Open(const char* path, uint32_t connectionFlags);
    // True when the database passes its quick check.
    bool Validate();
    Database::IDatabaseConnection1* GetConnection() const { return m_connection; }
    // Warns in the log when queries of the connection are still alive; closes all the same.
    void Close();

protected:
    Database::IDatabaseConnection1* m_connection = nullptr;
    std::string m_logName;
};

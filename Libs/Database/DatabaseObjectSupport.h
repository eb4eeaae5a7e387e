#pragma once
// Shared by the database objects: opening, closing and path handling.
#include <cstdint>
#include <string>

namespace Database
{
class IDatabaseConnection1;
}

namespace DatabaseObjects
{
// A connection with a "Database.log" logger of that name (null: nameless); null on failure.
Database::IDatabaseConnection1* Connect(const std::string& name, uint32_t flags, const char* logName);
// Warns when queries are still alive, then closes and releases; the pointer becomes null.
void CloseConnection(Database::IDatabaseConnection1*& connection);
// The UTF-8 form of a path of at most 259 units; false (nothing written) otherwise.
bool PathToUtf8(const std::u16string& path, std::string& out);
bool Exists(const std::u16string& path);
} // namespace DatabaseObjects

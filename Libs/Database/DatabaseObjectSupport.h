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
// The next shared-cache in-memory URI of a database ("file:<stem>-<n>?mode=memory&cache=shared");
// the counter moves on, so a reverted database gets a fresh one.
std::string NextMemoryUri(const char* stem, uint8_t& counter);
// Copies the prebuilt file at path into target when it exists. found says whether it did;
// the result says whether the copy was taken.
bool CopyPrebuilt(Database::IDatabaseConnection1* target, const std::u16string& path, uint32_t flags,
                  const char* logName, bool& found);
// Keeps fresh as current when taken (closing the old one), else releases fresh.
void Adopt(Database::IDatabaseConnection1*& current, Database::IDatabaseConnection1* fresh, bool taken);
} // namespace DatabaseObjects

#pragma once
// The localization database: an in-memory copy of the prebuilt file, or built from the text
// content. A save point "Origin" taken at the open lets a revert throw away every later
// change on the same connection.
#include <cstdint>
#include <string>

namespace Database
{
class IDatabaseConnection1;
}

class LocalizationDatabase
{
public:
    // documentsFolder: the user's product folder, whose "/Text/" content the build also loads.
    explicit LocalizationDatabase(std::u16string documentsFolder = {});
    virtual ~LocalizationDatabase();
    LocalizationDatabase(const LocalizationDatabase&) = delete;
    LocalizationDatabase& operator=(const LocalizationDatabase&) = delete;

    // Copies the prebuilt file at path into memory, or builds when there is none. False (and
    // nothing changed) when already open.
    bool Open(const char16_t* path);
    // False without a connection or a change. Rolls back to the open's save point, or else
    // opens again; false when that fails (the object is then closed).
    bool RevertToOriginal();
    bool Validate();
    Database::IDatabaseConnection1* GetConnection() const { return m_connection; }

private:
    Database::IDatabaseConnection1* m_connection = nullptr;
    int32_t m_changeCount = 0;
    std::u16string m_path;
    std::u16string m_documentsFolder;
};

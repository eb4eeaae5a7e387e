#pragma once
// The configuration database: a shared-cache in-memory database under a URI
// ("file:configuration-N?mode=memory&cache=shared") that other connections can open. It is
// copied from the prebuilt file when the assets hold one, else from a staging database built
// once from the configuration content folder and kept, so a revert reads no content file.
#include <cstdint>
#include <string>

namespace Database
{
class IDatabaseConnection1;
}

class ConfigurationDatabase
{
public:
    // documentsFolder: the user's product folder; the debug copy goes to its "/Cache/".
    explicit ConfigurationDatabase(std::u16string documentsFolder = {});
    virtual ~ConfigurationDatabase();
    ConfigurationDatabase(const ConfigurationDatabase&) = delete;
    ConfigurationDatabase& operator=(const ConfigurationDatabase&) = delete;

    bool Open();
    // Throws away every change since the open: false when nothing changed (nothing done),
    // else the result of opening again under the next URI.
    bool RevertToOriginal();
    bool Validate();
    // Writes the database to "<documents>/Cache/DebugConfiguration.sqlite", replacing it.
    bool SaveDebugCopy();
    Database::IDatabaseConnection1* GetConnection() const { return m_connection; }
    const std::string& GetURI() const { return m_uri; }

private:
    void FormURI();

    Database::IDatabaseConnection1* m_connection = nullptr;
    Database::IDatabaseConnection1* m_staging = nullptr;
    uint8_t m_uriCounter = 0;
    int32_t m_changeCount = 0;
    std::string m_uri;
    std::u16string m_documentsFolder;
};

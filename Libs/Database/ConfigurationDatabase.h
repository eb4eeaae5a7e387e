#pragma once
// Stand-in for the configuration database object, replaced by the database subsystem: opens
// the shipped configuration database and keeps a writable debug copy in the Cache folder.
#include "Database/ApplicationDatabase.h"

#include <memory>
#include <string>

class ConfigurationDatabase : public ApplicationDatabase
{
public:
    ConfigurationDatabase();
    ~ConfigurationDatabase() override;

    bool Open(const char* path, const char* dataFolder);
    // Creates (or opens) the debug copy at path; its messages go to "Database.log" under
    // logName.
    bool SetupDebugCopy(const char* path, const char* logName);
    Database::IDatabaseConnection1* GetDebugConnection() const;
    const std::string& GetDataFolder() const { return m_dataFolder; }

private:
    std::string m_dataFolder;
    std::unique_ptr<ApplicationDatabase> m_debug;
};

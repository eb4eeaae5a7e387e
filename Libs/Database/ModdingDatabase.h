#pragma once
// The bootstrap database from which the modding framework creates or upgrades its mods
// database: the prebuilt file opened read-only where the assets hold one, else Modding.sql
// run into memory.
namespace Database
{
class IDatabaseConnection1;
}

class ModdingDatabase
{
public:
    ModdingDatabase() = default;
    virtual ~ModdingDatabase();
    ModdingDatabase(const ModdingDatabase&) = delete;
    ModdingDatabase& operator=(const ModdingDatabase&) = delete;

    bool Open();
    Database::IDatabaseConnection1* GetConnection() const { return m_connection; }

private:
    Database::IDatabaseConnection1* m_connection = nullptr;
};

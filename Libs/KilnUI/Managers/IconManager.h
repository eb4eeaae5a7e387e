#pragma once
// Icon lookup by name and wanted size: the icon documents (shipped ones at priority 0, mods'
// at theirs) are loaded into a private in-memory database, and a lookup gives the atlas file
// and the pixel position of the icon's cell in it.
//
// No lock of its own: callers (UI manager, controls, mod loading, scripts under the Lua lock)
// never call it from two threads at once.
#include <cstdint>
#include <vector>

namespace Database
{
class DatabaseQuery;
class IDatabaseConnection1;
} // namespace Database

namespace KilnUI
{
struct IconDatabaseFile
{
    char16_t path[260];
    int32_t priority;
};

struct IconPlacement
{
    int32_t x;
    int32_t y;
    int32_t size;
    char16_t fileName[260];
};

class IconManager
{
public:
    IconManager();
    virtual ~IconManager();
    IconManager(const IconManager&) = delete;
    IconManager& operator=(const IconManager&) = delete;

    // True when the database and its statements are ready. The manager counts as initialised
    // afterwards even when they are not (every lookup then fails).
    virtual bool Initialize();
    virtual bool Shutdown();
    // size 0 takes the first atlas holding the icon, with its own cell size.
    virtual bool FindIconAtlas(const char* name, int32_t size, IconPlacement* out);
    // The exact size, else the smallest larger one, else the largest. The flag changes nothing.
    virtual bool FindIconAtlasNearestSize(const char* name, int32_t size, IconPlacement* out, bool flag);
    // False when not initialised, when the path is listed already (any priority) or does not
    // fit the entry.
    virtual bool AddDatabaseFile(const char16_t* path, int32_t priority);
    virtual bool RemoveDatabaseFile(const char16_t* path, int32_t priority);
    virtual bool RemoveDatabaseFiles(const char16_t* path);
    virtual bool RemoveDatabaseFilesWithPriority(int32_t priority);
    virtual bool ClearDatabaseFiles();
    virtual bool ClearDatabase();
    // Reloads every listed file, lowest priority first, in one transaction.
    virtual bool RebuildDatabase();

    // The process-wide manager (the UI manager's); null before it is set.
    static IconManager* GetInstance();
    // Replaces the process-wide manager, deleting the previous one when it differs.
    static void SetInstance(IconManager* manager);

    // The listed files, for the callers that report them.
    const std::vector<IconDatabaseFile>& GetDatabaseFiles() const { return m_Files; }
    bool IsInitialized() const { return m_bInitialized; }
    // The connection, for tools that dump the tables; null when the database is not ready.
    Database::IDatabaseConnection1* GetConnection() const { return m_pConnection; }

    // Longest alias chain followed before a name counts as not found.
    static constexpr int32_t kMaxAliasSteps = 16;

private:
    struct Row
    {
        int64_t index;
        int64_t perRow;
        int64_t offsetH;
        int64_t offsetV;
        const char* fileName;
    };
    // Resolves aliases into `name`; false for a chain that is too long.
    bool ResolveAlias(const char* given, std::vector<char>& name);
    static bool Place(const Row& row, int64_t size, IconPlacement* out);
    void ReleaseDatabase();
    bool RunPragmas();

    bool m_bInitialized = false;
    Database::IDatabaseConnection1* m_pConnection = nullptr;
    Database::DatabaseQuery* m_pAliasQuery = nullptr;
    Database::DatabaseQuery* m_pBySizeDescQuery = nullptr;
    Database::DatabaseQuery* m_pByNameAndSizeQuery = nullptr;
    Database::DatabaseQuery* m_pByNameQuery = nullptr;
    std::vector<IconDatabaseFile> m_Files;
};
} // namespace KilnUI

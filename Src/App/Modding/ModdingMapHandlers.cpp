/*
 * Writes the maps named by mod settings into the configuration database. BeginApplySettings
 * prepares the two Maps inserts, ApplySettings then runs for a setting and ends in RegisterMap,
 * and EndApplySettings drops the statements. The world-builder handler first opens the listed map
 * files and has ReadMapSettings copy their players and size; the domain found there becomes the
 * default group for RegisterMap. Both handlers share the connection, framework and statements kept
 * in their base class, which are valid only between begin and end.
 */
#include "App/Modding/ModdingMapHandlers.h"

#include "App/GameCoreSupport/Context/ApplicationServices.h"
#include "Database/Database.h"
#include "Database/DatabaseLogger.h"
#include "Modding/FilePath.h"
#include "Modding/FileService.h"
#include "Modding/PropertiesService.h"

#include <string>

namespace App
{
namespace
{
// Two statements, so that a map without a domain leaves the Domain column to the table's own
// default instead of binding a value.
constexpr const char* kInsertWithDomain = "INSERT INTO Maps(File, Name, Description, Domain) VALUES(?,?,?,?)";
constexpr const char* kInsertWithoutDomain = "INSERT INTO Maps(File, Name, Description) VALUES(?,?,?)";

// Releases the query it holds when it goes out of scope.
struct QueryHolder
{
    Database::DatabaseQuery* query = nullptr;
    QueryHolder() = default;
    explicit QueryHolder(Database::DatabaseQuery* q) : query(q) {}
    // Not copyable: two holders of one query would release it twice.
    QueryHolder(const QueryHolder&) = delete;
    QueryHolder& operator=(const QueryHolder&) = delete;
    ~QueryHolder() { Reset(nullptr); }
    // Releases the held query, then takes over q, so the caller must not release q itself. Null
    // just empties the holder.
    void Reset(Database::DatabaseQuery* q)
    {
        if (query)
            query->Release();
        query = q;
    }
};

class MapSettingHandlerBase : public Modding::SettingHandler
{
public:
    bool BeginApplySettings(Modding::IFramework* framework) override
    {
        // Without an application or a configuration connection both holders stay empty and the
        // result is false. False also follows when just one statement cannot be prepared, as the
        // choice between them is made later, for each map.
        ApplicationServices* app = ApplicationServices::Get();
        m_connection = app ? app->GetConfigurationDatabaseConnection() : nullptr;
        m_framework = framework;
        m_withDomain.Reset(m_connection ? m_connection->Prepare(kInsertWithDomain, -1) : nullptr);
        m_withoutDomain.Reset(m_connection ? m_connection->Prepare(kInsertWithoutDomain, -1) : nullptr);
        return m_withDomain.query && m_withoutDomain.query;
    }
    bool EndApplySettings() override
    {
        // The statements go before the connection pointer is forgotten. The connection and the
        // framework are borrowed, so they are cleared and not released.
        m_withDomain.Reset(nullptr);
        m_withoutDomain.Reset(nullptr);
        m_connection = nullptr;
        m_framework = nullptr;
        return true;
    }

protected:
    bool RegisterMap(uint32_t settingRowId, const std::string& defaultGroup);

    Database::IDatabaseConnection1* m_connection = nullptr;
    Modding::IFramework* m_framework = nullptr;
    QueryHolder m_withDomain;
    QueryHolder m_withoutDomain;
};

// Adds one Maps row for the setting. A setting with no mod, or whose files cannot be listed, is
// passed over with true; a wrong file count, a missing name, an unresolved path or a failed insert
// gives false.
bool MapSettingHandlerBase::RegisterMap(uint32_t settingRowId, const std::string& defaultGroup)
{
    if (!m_framework)
        return false;
    uint32_t modRowId = 0;
    if (!m_framework->GetModRowIdBySettingRowId(settingRowId, modRowId))
        return true;
    Modding::FileService* files = m_framework->GetFileService();
    Modding::PropertiesService* properties = m_framework->GetPropertiesService();
    Modding::FilePathList paths;
    if (!files || !properties || !files->ListPathsBySettingRowId(settingRowId, paths))
        return true;
    // An empty list is refused too, with the same message.
    if (paths.size() != 1)
    {
        m_framework->LogError("There should only be 1 file specified for a map.");
        return false;
    }
    std::string name;
    if (!properties->GetSettingProperty(settingRowId, "Name", name))
    {
        m_framework->LogError("A 'Name' property must be set for this setting.");
        return false;
    }
    std::string description;
    std::string group;
    // Description and Group are optional; clearing them after a failed read makes "empty" the one
    // sign of absence for the tests below.
    if (!properties->GetSettingProperty(settingRowId, "Description", description))
        description.clear();
    if (!properties->GetSettingProperty(settingRowId, "Group", group))
        group.clear();
    // The setting's own Group wins. With Group "A" and default "B" the domain is "A"; without
    // Group it is "B".
    if (group.empty() && !defaultGroup.empty())
        group = defaultGroup;

    // The resolved path serves only as a check that the file can be located in the mod; the row
    // stores the reference built below.
    Modding::FilePath resolved;
    if (!files->GetModFilePath(modRowId, paths.front(), resolved))
        return false;
    std::string modId;
    if (!m_framework->GetModIdByModRowId(modRowId, modId))
        return false;
    // Mod id "abc" and listed path "Maps/One.map" give "{abc}Maps/One.map", which names the file
    // by its mod and not by where that mod is installed.
    const std::string reference = "{" + modId + "}" + paths.front().GetUtf8();

    // This test must agree with the one that binds parameter 4, because only the statement with a
    // domain has a fourth placeholder.
    Database::DatabaseQuery* insert = group.empty() ? m_withoutDomain.query : m_withDomain.query;
    if (!insert)
        return false;
    insert->BindText(1, reference.c_str());
    insert->BindText(2, name.c_str());
    // An absent description is stored as NULL, not as an empty text. Binding something in both
    // cases also keeps the previous map's description out of this row.
    if (description.empty())
        insert->BindNull(3);
    else
        insert->BindText(3, description.c_str());
    if (!group.empty())
        insert->BindText(4, group.c_str());
    const bool inserted = insert->Execute();
    // The statement is shared by the settings of this run and has to be reset before it can be
    // bound again.
    insert->Reset();
    return inserted;
}

class MapSettingHandler final : public MapSettingHandlerBase
{
public:
    // No default group: without a "Group" property the row goes in through the statement without a
    // domain.
    bool ApplySettings(uint32_t settingRowId) override { return RegisterMap(settingRowId, std::string()); }
};

class WorldBuilderSettingHandler final : public MapSettingHandlerBase
{
public:
    bool ApplySettings(uint32_t settingRowId) override;
};

// Reads the supported values of the listed map files first, then registers the setting as a map.
// Files that cannot be resolved, have another extension or cannot be read are skipped without
// failing the setting.
bool WorldBuilderSettingHandler::ApplySettings(uint32_t settingRowId)
{
    if (!m_framework)
        return false;
    // Both values outlive the loop. ReadMapSettings resets version for each file but changes group
    // only when it finds a domain.
    std::string group;
    int32_t version = 0;
    uint32_t modRowId = 0;
    Modding::FileService* files = m_framework->GetFileService();
    Modding::FilePathList paths;
    if (m_framework->GetModRowIdBySettingRowId(settingRowId, modRowId) && files &&
        files->ListPathsBySettingRowId(settingRowId, paths))
    {
        for (const Modding::FilePath& listed : paths)
        {
            Modding::FilePath resolved;
            if (!files->GetModFilePath(modRowId, listed, resolved))
                continue;
            m_framework->LogMessage(
                (std::string("ModdingWorldBuilderSettingHandler - Loading ") + listed.GetUtf8()).c_str());
            if (!Modding::FilePath::HasExtension(resolved, ".vlq6map"))
            {
                m_framework->LogWarning("ModdingWorldBuilderSettingHandler - Could not load file. Unknown extension.");
                continue;
            }
            // A map comes from a mod or the workshop: open it read-only with a plain name, so its
            // schema is not trusted and nothing in it can write.
            // The connection owns its logger.
            Database::IDatabaseConnection1* map = Database::CreateConnection(
                resolved.GetUtf8(), Database::kReadOnly, new DatabaseLogger("WorldBuilder - Map Settings"));
            // A file that is not a map is named in the log and passed over.
            if (!map || !ReadMapSettings(m_connection, resolved.GetUtf8(), map, version, group))
            {
                m_framework->LogWarning(
                    (std::string("ModdingWorldBuilderSettingHandler - Could not read map file ") + listed.GetUtf8())
                        .c_str());
                if (map)
                    map->Release();
                continue;
            }
            m_framework->LogMessage("Loaded WorldBuilder settings!");
            map->Release();
        }
    }
    // Only a DBVersion of 2 or more leads to a Maps row. The version is also 0 when no file was
    // read, so such a setting ends here as handled.
    if (version < 2)
        return true;
    return RegisterMap(settingRowId, group);
}
} // namespace

bool ReadMapSettings(Database::IDatabaseConnection1* configuration, const char* mapPath,
                     Database::IDatabaseConnection1* map, int32_t& version, std::string& domain)
{
    // The version starts at 0 on each call, while domain keeps the caller's value unless an
    // override is found below.
    version = 0;
    if (!map)
        return true;
    // One insert serves both the player rows and the size row. Without a configuration connection
    // it is empty, and the map's version is still read.
    QueryHolder insert(configuration
                           ? configuration->Prepare(
                                 "INSERT INTO MapSupportedValues (Map, PlayerId, Domain, Value) VALUES (?,?,?,?)", -1)
                           : nullptr);

    QueryHolder dbVersion(map->PrepareReadOnly("SELECT Value from ModProperties where Name = 'DBVersion'", -1));
    // Being able to prepare this statement is the test for a readable map. A ModProperties table
    // without a DBVersion row still passes, with version 0.
    const bool readable = dbVersion.query != nullptr;
    if (dbVersion.query && dbVersion.query->Step())
        version = dbVersion.query->GetColumnInt(0);

    QueryHolder players(map->PrepareReadOnly("SELECT ID, LeaderType from Players order by ID", -1));
    // Player 3 with leader type "X" becomes (mapPath, 3, "StandardPlayers", "X"); a player without
    // a leader type gets a NULL value.
    while (players.query && players.query->Step())
    {
        if (!insert.query)
            continue;
        const char* leader = players.query->GetColumnText(1);
        insert.query->BindText(1, mapPath);
        insert.query->BindInt(2, players.query->GetColumnInt(0));
        insert.query->BindText(3, "StandardPlayers");
        if (leader)
            insert.query->BindText(4, leader);
        else
            insert.query->BindNull(4);
        insert.query->Execute();
        insert.query->Reset();
    }

    // A map without a size type supports no standard size: no row (rather than one naming the
    // previous map with a NULL value).
    QueryHolder size(map->PrepareReadOnly("SELECT MapSizeType from Map", -1));
    if (size.query && size.query->Step() && insert.query)
    {
        if (const char* sizeType = size.query->GetColumnText(0))
        {
            insert.query->BindText(1, mapPath);
            // The size belongs to the whole map. The shared statement may last have been bound
            // with a player's ID, so PlayerId is set to NULL explicitly.
            insert.query->BindNull(2);
            insert.query->BindText(3, "StandardMapSizes");
            insert.query->BindText(4, sizeType);
            insert.query->Execute();
            insert.query->Reset();
        }
    }

    QueryHolder ruleset(map->PrepareReadOnly("SELECT Value from MapAttributes WHERE Name = 'Ruleset'", -1));
    if (ruleset.query && ruleset.query->Step() && configuration)
    {
        // This text comes from the map's query, which stays open in its holder while the name is
        // bound to the configuration query below.
        const char* name = ruleset.query->GetColumnText(0);
        if (name && *name)
        {
            QueryHolder domainQuery(configuration->Prepare(
                "SELECT Domain from RulesetDomainOverrides WHERE Ruleset = ? and ParameterId = 'Map'", -1));
            if (domainQuery.query && domainQuery.query->BindText(1, name) && domainQuery.query->Step())
            {
                // A missing or empty override leaves domain alone, so the caller never gets an
                // empty text in place of an earlier value.
                const char* found = domainQuery.query->GetColumnText(0);
                if (found && *found)
                    domain = found;
            }
        }
    }
    return readable;
}

Modding::SettingHandler* CreateMapSettingHandler()
{
    return new MapSettingHandler();
}

Modding::SettingHandler* CreateWorldBuilderSettingHandler()
{
    return new WorldBuilderSettingHandler();
}
} // namespace App

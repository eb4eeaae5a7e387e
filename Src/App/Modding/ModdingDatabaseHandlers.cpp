/*
 * Applies a mod item's XML and SQL files to a database inside a save point. A handler takes its
 * connection when a run begins, passes each row id to ApplyDatabaseItem and forgets the connection
 * when the run ends. The handlers share that one function, and a constant traits record steers its
 * lookups, messages and results. A file that fails to load is only logged; once the files have
 * been processed, the result depends on whether the save point can be released.
 */
#include "App/Modding/ModdingDatabaseHandlers.h"

#include "App/GameCoreSupport/Context/ApplicationServices.h"
#include "Database/Database.h"
#include "Database/XMLSerializer.h"
#include "Modding/FilePath.h"
#include "Modding/FileService.h"
#include "Platform/Allocator.h"
#include "Platform/MemoryBuffer.h"
#include "Platform/WholeFile.h"

#include <string>

namespace App
{
namespace
{
// Returns null while there are no application services. Callers need no check of their own, as
// ApplyDatabaseItem accepts a null connection.
Database::IDatabaseConnection1* GameplayConnection()
{
    ApplicationServices* app = ApplicationServices::Get();
    return app ? app->GetGameplayDatabaseConnection() : nullptr;
}

Database::IDatabaseConnection1* ConfigurationConnection()
{
    ApplicationServices* app = ApplicationServices::Get();
    return app ? app->GetConfigurationDatabaseConnection() : nullptr;
}

Database::IDatabaseConnection1* LocalizationConnection()
{
    ApplicationServices* app = ApplicationServices::Get();
    return app ? app->GetLocalizationDatabaseConnection() : nullptr;
}

// Works by component row id. An item without an owning mod counts as failed here, unlike in the
// other three records.
constexpr DatabaseHandlerTraits kUpdateDatabase{
    "UpdateDatabase", &GameplayConnection, false, false, "UpdateDatabase", "UpdateDatabase", false, true, true};
// Works by setting row id. The fallback save point name and the message prefix differ here, so a
// log line does not show the name of the save point.
constexpr DatabaseHandlerTraits kCustom{
    "Custom", &ConfigurationConnection, true, true, "UpdateDatabase", "ModdingUpdateConfigurationDatabase", false, true,
    false};
// Announces each file before looking for it, so a missing file leaves a trace in the log, and
// loads XML without boolean conversion.
constexpr DatabaseHandlerTraits kLocalizedText{
    "LocalizedText", &LocalizationConnection, false, true, "LocalizedText", "LocalizedText", true, false, false};
// The same as the component record except that owner, id and files are found by setting row id.
constexpr DatabaseHandlerTraits kLocalizedTextSetting{
    "LocalizedText", &LocalizationConnection, true, true, "LocalizedText", "LocalizedText", true, false, false};

// The whole file with four zero bytes after it; false when it cannot be read.
bool ReadText(const Modding::FilePath& path, Platform::MemoryBuffer& buffer)
{
    // ReadCompleteFile returns 0 on success.
    if (Platform::ReadCompleteFile(path.GetWide(), buffer) != 0)
        return false;
    // The zeros terminate the text, which LoadXml and RunSql hand on with a length of -1 instead
    // of a byte count.
    return buffer.Reserve(buffer.Size() + 4) && buffer.AppendZeros(4);
}

bool LoadXml(Database::IDatabaseConnection1* connection, const Modding::FilePath& path, bool booleanConversion)
{
    Platform::MemoryBuffer buffer(Platform::GetDefaultAllocator(), 0);
    if (!connection || !ReadText(path, buffer))
        return false;
    Database::XMLSerializer serializer(connection, booleanConversion);
    return serializer.LoadText(path.GetFileName().GetUtf8(), reinterpret_cast<const char*>(buffer.Data()), -1);
}

bool RunSql(Database::IDatabaseConnection1* connection, const Modding::FilePath& path)
{
    Platform::MemoryBuffer buffer(Platform::GetDefaultAllocator(), 0);
    if (!connection || !ReadText(path, buffer))
        return false;
    return connection->ExecuteScript(reinterpret_cast<const char*>(buffer.Data()), -1);
}

void LogPrefixed(Modding::IFramework* framework, const char* prefix, const char* text, bool warning)
{
    const std::string line = std::string(prefix) + text;
    if (warning)
        framework->LogWarning(line.c_str());
    else
        framework->LogMessage(line.c_str());
}

// The one algorithm over the two handler interfaces.
template <class Interface> class DatabaseContentHandler;

// The two interfaces name their methods differently, so each has its own specialization, and both
// forward to ApplyDatabaseItem.
template <> class DatabaseContentHandler<Modding::IComponentHandler> final : public Modding::IComponentHandler
{
public:
    explicit DatabaseContentHandler(const DatabaseHandlerTraits& traits) : m_traits(traits) {}
    bool BeginApplyComponents(Modding::IFramework* framework) override
    {
        m_framework = framework;
        // Fetched once per run, so every item of the run goes to the same connection.
        m_connection = m_traits.connection();
        return true;
    }
    bool ApplyComponent(uint32_t rowId) override
    {
        return ApplyDatabaseItem(m_traits, m_framework, m_connection, rowId);
    }
    bool EndApplyComponents() override
    {
        // After this, ApplyComponent returns false until the next BeginApplyComponents, because
        // ApplyDatabaseItem rejects a null framework.
        m_framework = nullptr;
        m_connection = nullptr;
        return true;
    }

private:
    // Held by reference, so the traits must outlive the handler; the constants above last as long
    // as the program.
    const DatabaseHandlerTraits& m_traits;
    Modding::IFramework* m_framework = nullptr;
    Database::IDatabaseConnection1* m_connection = nullptr;
};

// The setting side of the pair. Its traits must have bySetting set, since the row ids it receives
// are setting rows.
template <> class DatabaseContentHandler<Modding::SettingHandler> final : public Modding::SettingHandler
{
public:
    explicit DatabaseContentHandler(const DatabaseHandlerTraits& traits) : m_traits(traits) {}
    bool BeginApplySettings(Modding::IFramework* framework) override
    {
        m_framework = framework;
        m_connection = m_traits.connection();
        return true;
    }
    bool ApplySettings(uint32_t rowId) override
    {
        return ApplyDatabaseItem(m_traits, m_framework, m_connection, rowId);
    }
    bool EndApplySettings() override
    {
        m_framework = nullptr;
        m_connection = nullptr;
        return true;
    }

private:
    const DatabaseHandlerTraits& m_traits;
    Modding::IFramework* m_framework = nullptr;
    Database::IDatabaseConnection1* m_connection = nullptr;
};
} // namespace

// Returns false for a null framework, for an ownerless item if the traits say so, and after a
// failed release that was rolled back. An item without a file service or a file list is a success
// and opens no save point.
bool ApplyDatabaseItem(const DatabaseHandlerTraits& traits, Modding::IFramework* framework,
                       Database::IDatabaseConnection1* connection, uint32_t rowId)
{
    if (!framework)
        return false;
    uint32_t modRowId = 0;
    const bool owned = traits.bySetting ? framework->GetModRowIdBySettingRowId(rowId, modRowId)
                                        : framework->GetModRowIdByComponentRowId(rowId, modRowId);
    if (!owned)
        return traits.resultWithoutMod;

    std::string savepoint;
    const bool named = traits.bySetting ? framework->GetSettingIdBySettingRowId(rowId, savepoint)
                                        : framework->GetComponentIdByComponentRowId(rowId, savepoint);
    // The same name must be used to create, release and roll back, so it is settled once here.
    if (!named)
        savepoint = traits.defaultSavepoint;

    Modding::FileService* files = framework->GetFileService();
    Modding::FilePathList paths;
    if (!files)
        return true;
    const bool listed = traits.bySetting ? files->ListPathsBySettingRowId(rowId, paths)
                                         : files->ListPathsByComponentRowId(rowId, paths);
    if (!listed)
        return true;

    if (connection)
    {
        connection->Execute("PRAGMA defer_foreign_keys = ON;", -1);
        // The name is the mod's own text: the database layer quotes it as an identifier.
        if (connection->CreateSavepoint(savepoint.c_str()))
            framework->LogMessage("Creating database save point.");
        else
            framework->LogError("Failed to create database save point.");
    }

    // Files are applied in list order and a bad one does not stop the rest: if the second of three
    // has broken XML, a warning is logged and the third is still loaded.
    for (const Modding::FilePath& listedPath : paths)
    {
        Modding::FilePath resolved;
        if (traits.logBeforeLookup)
        {
            LogPrefixed(framework, traits.prefix, (std::string(" - Loading ") + listedPath.GetUtf8()).c_str(), false);
            if (!files->GetModFilePath(modRowId, listedPath, resolved))
            {
                LogPrefixed(framework, traits.prefix, " - Could not find file.", true);
                continue;
            }
        }
        else
        {
            // Here a file that cannot be found is passed over without a message.
            if (!files->GetModFilePath(modRowId, listedPath, resolved))
                continue;
            LogPrefixed(framework, traits.prefix, (std::string(" - Loading ") + listedPath.GetUtf8()).c_str(), false);
        }
        if (Modding::FilePath::HasExtension(resolved, ".xml"))
        {
            // With no connection this returns false, as RunSql does, so each such file logs a
            // loading error although the item itself ends as a success.
            if (!LoadXml(connection, resolved, traits.booleanConversion))
                LogPrefixed(framework, traits.prefix, " - Error Loading XML.", true);
        }
        else if (Modding::FilePath::HasExtension(resolved, ".sql"))
        {
            if (!RunSql(connection, resolved))
                LogPrefixed(framework, traits.prefix, " - Error Loading SQL.", true);
        }
        else
        {
            LogPrefixed(framework, traits.prefix, " - Could not load file. Unknown extension.", true);
        }
    }

    if (!connection)
        return true;
    // Releasing keeps the item's changes; if this is the outermost save point, SQLite commits
    // here.
    if (connection->ReleaseSavepoint(savepoint.c_str()))
    {
        framework->LogMessage("Successfully released save point.");
        return true;
    }
    framework->LogError("Failed to release save point.");
    // Validation comes before the rollback, while the item's changes are still in the database.
    if (traits.repairOnFailedRelease)
        connection->Validate();
    // A save point still open after a failed release would keep the write transaction open
    // and lock every other connection on the shared cache: throw the item away instead.
    if (connection->RollbackToSavepoint(savepoint.c_str()))
    {
        // In SQLite, rolling back to a save point undoes the changes but leaves the save point
        // open, so it must still be released to end it.
        connection->ReleaseSavepoint(savepoint.c_str());
        return false;
    }
    // Reached only when the rollback failed too. The gameplay handler then reports failure and the
    // other three report success.
    return !traits.repairOnFailedRelease;
}

// Each call creates a new handler with no framework or connection; those arrive with
// BeginApplyComponents.
Modding::IComponentHandler* CreateUpdateDatabaseHandler()
{
    return new DatabaseContentHandler<Modding::IComponentHandler>(kUpdateDatabase);
}

Modding::IComponentHandler* CreateLocalizedTextHandler()
{
    return new DatabaseContentHandler<Modding::IComponentHandler>(kLocalizedText);
}

// Serves the configuration database, with settings as its items.
Modding::SettingHandler* CreateUpdateConfigurationDatabaseHandler()
{
    return new DatabaseContentHandler<Modding::SettingHandler>(kCustom);
}

Modding::SettingHandler* CreateLocalizedTextSettingHandler()
{
    return new DatabaseContentHandler<Modding::SettingHandler>(kLocalizedTextSetting);
}
} // namespace App

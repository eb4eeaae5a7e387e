/*
 * Fills each database by running content files one at a time through a DatabaseLoadContext on the
 * caller's connection. Configuration and gameplay gather a schema list and a data list, load the
 * schema first, and let Finish decide success from the number of files loaded. Localization
 * instead requires two fixed scripts and treats the remaining files as optional, while modding is
 * a single script. A failing file in a list is logged and counted by the context, and the loop
 * goes on.
 */
#include "Database/ContentBuilds.h"

#include "Database/Database.h"
#include "Database/DatabaseLoadContext.h"
#include "Database/MakeHashFunction.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace ContentBuilds
{
namespace
{
using FileList = std::vector<std::u16string>;

// The sorted schema and data lists, with every schema file taken out of the data list.
void CollectSchemaAndData(const std::u16string& schemaFolder, bool schemaRecursive, const char16_t* dataFolder,
                          FileList& schema, FileList& data)
{
    DatabaseLoadContext::CollectFiles(schemaFolder.c_str(), u"*.*", schemaRecursive, schema);
    DatabaseLoadContext::CollectFiles(dataFolder, u"*.xml", true, data);
    DatabaseLoadContext::SortFiles(schema);
    DatabaseLoadContext::SortFiles(data);
    // set_difference needs both lists in the same order, hence the two sorts. The data search is
    // recursive and also finds XML under the schema folder, which would otherwise load twice: data
    // {A.xml, Schema/B.xml} minus schema {Schema/B.xml, Schema/S.sql} leaves {A.xml}.
    FileList rest;
    std::set_difference(data.begin(), data.end(), schema.begin(), schema.end(), std::back_inserter(rest));
    data.swap(rest);
}

void LoadAll(DatabaseLoadContext& context, const FileList& files)
{
    for (const std::u16string& file : files)
        context.LoadFile(file.c_str());
}

// A build that read no content at all has built nothing.
bool Finish(DatabaseLoadContext& context, const char* build)
{
    context.LogFailureSummary(build);
    if (context.GetLoadedCount() > 0)
        return true;
    if (context.GetConnection())
        context.GetConnection()->LogError((std::string(build) + " build: no content file was loaded.").c_str());
    return false;
}
} // namespace

bool BuildConfiguration(Database::IDatabaseConnection1* connection, const char16_t* dataFolder)
{
    if (!connection || !dataFolder)
        return false;
    DatabaseLoadContext context(connection, true);
    FileList schema, data;
    // CollectFiles collapses the doubled slash that a folder ending in '/' gives here, so schema
    // and data paths compare equal.
    CollectSchemaAndData(std::u16string(dataFolder) + u"/Schema", true, dataFolder, schema, data);
    LoadAll(context, schema);
    LoadAll(context, data);
    return Finish(context, "Configuration");
}

bool BuildGameplay(Database::IDatabaseConnection1* connection, const char16_t* dataFolder)
{
    if (!connection || !dataFolder)
        return false;
    auto pragmas = [connection](bool on) {
        connection->Execute(on ? "PRAGMA foreign_keys = ON;" : "PRAGMA foreign_keys = OFF;");
        connection->Execute(on ? "PRAGMA defer_foreign_keys = ON;" : "PRAGMA defer_foreign_keys = OFF;");
    };
    pragmas(true);
    DatabaseLoadContext context(connection, true);
    FileList schema, data;
    // No separator is added before "Schema", so dataFolder must end in one, as kGameplayData does.
    CollectSchemaAndData(std::u16string(dataFolder) + u"Schema", false, dataFolder, schema, data);

    connection->BeginTransaction();
    LoadAll(context, schema);
    connection->CommitTransaction();

    pragmas(true);
    connection->BeginTransaction();
    // SQLite ignores foreign_keys inside a transaction and clears defer_foreign_keys at a commit
    // or rollback, so the first must be set before BeginTransaction and the second again after it.
    pragmas(true);
    LoadAll(context, data);
    if (!connection->CommitTransaction())
    {
        // A deferred foreign-key violation: the game still gets its rules, and Validate shows
        // the violation.
        connection->RollbackTransaction();
        // The rollback undoes the data pass only, as the schema was committed on its own. With no
        // transaction open, foreign_keys can now be changed.
        pragmas(false);
        context.GetCache().Clear();
        LoadAll(context, data);
    }
    return Finish(context, "Gameplay");
}

bool BuildLocalization(Database::IDatabaseConnection1* connection, const std::u16string& documentsFolder)
{
    if (!connection)
        return false;
    DatabaseLoadContext context(connection, false);
    if (!context.LoadFile(u"../../Assets/Text/LocalizationDatabase_Schema.sql"))
    {
        connection->LogError("Cannot load \\Text\\LocalizationDatabase_Schema.sql");
        return false;
    }
    if (!context.LoadFile(u"../../Assets/Text/LocalizationDatabase_Data.sql"))
    {
        connection->LogError("Cannot load \\Text\\LocalizationDatabase_Data.sql");
        return false;
    }
    FileList files;
    DatabaseLoadContext::CollectFiles(u"../../Assets/Text/", u"*.xml", true, files);
    for (const char16_t* folder : {u"../../Assets/UI/Text/", u"../../Assets/Gameplay/UI/Text/"})
    {
        DatabaseLoadContext::CollectFiles(folder, u"*.xml", true, files);
        DatabaseLoadContext::CollectFiles(folder, u"*.sql", true, files);
    }
    if (!documentsFolder.empty())
    {
        const std::u16string user = documentsFolder + u"/Text/";
        if (user.size() <= DatabaseLoadContext::kMaxPath)
        {
            DatabaseLoadContext::CollectFiles(user.c_str(), u"*.xml", true, files);
            DatabaseLoadContext::CollectFiles(user.c_str(), u"*.sql", true, files);
        }
        else
        {
            connection->LogError("The user's Text folder path is too long; its files are not loaded.");
        }
    }
    // One sort over all folders fixes the load order: Assets/Gameplay/UI/Text, Assets/Text,
    // Assets/UI/Text, then a user folder such as C:/..., because 'C' sorts after '.'.
    DatabaseLoadContext::SortFiles(files);

    connection->BeginTransaction();
    LoadAll(context, files);
    connection->CommitTransaction();

    // Runs once the texts are committed. A failure here is counted in the summary but does not
    // fail the build.
    connection->BeginTransaction();
    context.LoadFile(u"../../Assets/Text/LocalizationDatabase_PostProcessing.sql");
    connection->CommitTransaction();

    context.LogFailureSummary("Localization");
    connection->PostBuild();
    return true;
}

bool BuildModding(Database::IDatabaseConnection1* connection)
{
    if (!connection)
        return false;
    // Must precede the script, which can then call the function.
    RegisterMakeHash(connection);
    DatabaseLoadContext context(connection, true);
    return context.LoadFile(kModdingScript);
}
} // namespace ContentBuilds

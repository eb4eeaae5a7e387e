// Vlq6App: the databases, the store-language reconciliation and the localization library.
#include "App/Vlq6App.h"

#include "App/AppDatabaseLogTarget.h"
#include "App/GameCoreSupport/Host/GameCoreDatabaseLink.h"
#include "App/LoadGameViewState/LocalizationLogSink.h"

#include "Database/ConfigurationDatabase.h"
#include "Database/Database.h"
#include "Database/GameplayDatabase.h"
#include "Database/LocalizationDatabase.h"
#include "FileSystem/Catalog/Catalog.h"
#include "FileSystem/Catalog/CatalogManager.h"
#include "Localization/Localization.h"
#include "Platform/Directories.h"
#include "Platform/File.h"
#include "Platform/Log.h"
#include "Platform/MemoryBuffer.h"
#include "Platform/StandInTrace.h"
#include "Platform/TempHeap.h"
#include "Platform/Utf.h"
#include "Platform/WholeFile.h"
#include "Store/Steam.h"

#include <cstdio>
#include <strings.h>

namespace App
{
namespace
{
// Relative to the working directory, so the process must be started from the expected folder for
// the file to be found.
constexpr const char* kIcuDataPath = "../../Assets/Text/icudt56l.dat";

void StartupLine(const char* text)
{
    // The text is passed as an argument and not as the format, so a percent sign in it is printed
    // as it stands.
    Platform::LogLinePrintf(u"Startup.log", "%s", text);
}

// The library's messages go to "Localization.log" of the log-file set; made at the first
// localization set-up, once the set exists.
LocalizationLogSink& GetLocalizationLogSink()
{
    static LocalizationLogSink sink;
    return sink;
}

// One text column of the first row of a query with one text parameter; false when none.
bool QueryText(Database::IDatabaseConnection1* connection, const char* sql, const char* parameter, std::string& out,
               bool* prepared = nullptr)
{
    // A null connection is treated like a statement that fails to prepare. The optional flag lets
    // a caller tell "the query could not run" from "no row matched", as both return false.
    Database::DatabaseQuery* query = connection ? connection->Prepare(sql) : nullptr;
    if (prepared)
        *prepared = query != nullptr;
    if (!query)
        return false;
    bool found = false;
    if (query->BindText(1, parameter) && query->Step())
    {
        // A NULL column counts as not found. On every failing path out keeps its old value, so
        // callers can load it with a default beforehand.
        if (const char* text = query->GetColumnText(0))
        {
            // Copied into the caller's string before the query that supplied the text is released.
            out = text;
            found = true;
        }
    }
    query->Release();
    return found;
}

// The target the database layer writes "Database.log" through (the platform log).
AppDatabaseLogTarget& GetDatabaseLogTarget()
{
    static AppDatabaseLogTarget target;
    return target;
}
} // namespace

bool Vlq6App::SetupDatabase()
{
    // Sets up in dependency order: cache folder, log target and gameplay link first, then the
    // library, then the objects that use it. Only a failed library start returns false; a database
    // that fails to open or validate is logged and start-up goes on.
    const std::string cache = GetProductFolder() + "/Cache/";
    Platform::CreateDirectories(cache.c_str());
    DatabaseLogTarget::Install(&GetDatabaseLogTarget());
    // The gameplay database hands its connection to the gameplay library's context.
    GameplayContextLink::Install(&GameCoreDatabaseLink::Get());
    if (!Database::Initialize())
    {
        StartupLine(" Failed to initialize database library.\r\n");
        return false;
    }
    // The objects hang their debug copies and the user's text content off the product folder.
    const std::u16string documents = Platform::Utf8ToUtf16(GetProductFolder());
    // Any earlier object is deleted first, so calling this again does not leak; on the first call
    // the pointers are null and delete does nothing.
    delete m_pConfigurationDatabase;
    m_pConfigurationDatabase = new ConfigurationDatabase(documents);
    delete m_pGameplayDatabase;
    m_pGameplayDatabase = new GameplayDatabase(documents);
    delete m_pLocalizationDatabase;
    m_pLocalizationDatabase = new LocalizationDatabase(documents);

    // Validation is tried only on a database that opened, so at most one of the two messages is
    // logged for it.
    if (!m_pLocalizationDatabase->Open(u"../../Assets/Text/Localization.sqlite"))
        StartupLine(" Failed to initialize localization database.\r\n");
    else if (!m_pLocalizationDatabase->Validate())
        StartupLine(" Localization database failed validation.\r\n");

    if (!m_pConfigurationDatabase->Open())
        StartupLine(" Failed to initialize configuration database.\r\n");
    else if (!m_pConfigurationDatabase->Validate())
        StartupLine(" Configuration database failed validation.\r\n");
    m_pConfigurationDatabase->SaveDebugCopy();
    return true;
}

void Vlq6App::SyncStoreLanguage()
{
    // Changes the options only when the store's language differs from the one recorded last time.
    // A display or audio language chosen since then therefore survives until the store's setting
    // changes.
    ISteamApps* apps = SteamApps();
    if (!apps || !m_pLocalizationDatabase)
        return;
    const uint32_t language = AppHost::Config::SectionId("Language");
    const char* storeLanguage = apps->GetCurrentGameLanguage();
    if (!storeLanguage)
        return;
    const char* seen = m_AppOptions.GetString(language, AppHost::Config::KeyId("SteamLanguage"));
    // Case is ignored, so a recorded "german" and a reported "German" count as the same language.
    if (seen && strcasecmp(seen, storeLanguage) == 0)
        return;
    Database::IDatabaseConnection1* connection = m_pLocalizationDatabase->GetConnection();
    // Stays in force when the query runs but has no row for the store's language.
    std::string locale = "en_US";
    bool prepared = false;
    QueryText(connection, "SELECT Locale from SteamLanguages where SteamLanguage = ? LIMIT 1", storeLanguage, locale,
              &prepared);
    // If the query can't be prepared, nothing is saved, not even the store language, so the next
    // call tries again instead of settling on the default.
    if (!prepared)
        return;
    // The second lookup starts from the locale found above: store language to locale, then locale
    // to audio language, with this value kept when there is no row.
    std::string audio = "English(US)";
    QueryText(connection, "SELECT AudioLanguage from DefaultAudioLanguages where Locale = ? LIMIT 1", locale.c_str(),
              audio);
    // The store language is saved along with the two values derived from it; without it the next
    // call would overwrite the user's choice again.
    m_AppOptions.SetString(language, AppHost::Config::KeyId("SteamLanguage"), storeLanguage);
    m_AppOptions.SetString(language, AppHost::Config::KeyId("DisplayLanguage"), locale.c_str());
    m_AppOptions.SetString(language, AppHost::Config::KeyId("AudioLanguage"), audio.c_str());
    SaveAppOptions();
}

bool Vlq6App::SetupLocalization()
{
    // Must come before the options are read, since it may replace the display and audio languages
    // used below.
    SyncStoreLanguage();
    const uint32_t section = AppHost::Config::SectionId("Language");
    const char* display = m_AppOptions.GetString(section, AppHost::Config::KeyId("DisplayLanguage"));
    const int32_t fallback = m_AppOptions.GetInt(section, AppHost::Config::KeyId("EnableFallback"));
    const char* audio = m_AppOptions.GetString(section, AppHost::Config::KeyId("AudioLanguage"));

    char folder[1024];
    // Without an audio language the path ends at "Audio/". snprintf cuts a path that would overrun
    // the buffer and still terminates it.
    std::snprintf(folder, sizeof folder, "%s/Base/Platforms/Windows/Audio/%s", "../../..", audio ? audio : "");
    AddCatalogRoot(folder, FileSystem::kCatalogReplace, nullptr);

    Platform::TempHeapAllocator allocator;
    Platform::MemoryBuffer icu(&allocator, 0);
    // Without the ICU data the library is not started and the caller gets false; the audio catalog
    // root added above stays.
    if (Platform::ReadCompleteFile(kIcuDataPath, icu) != Platform::IO_OK)
    {
        Platform::LogLinePrintf(u"Startup.log", " Failed to open ICU data file - %s\r\n", kIcuDataPath);
        return false;
    }
    const bool started =
        Localization::Initialize(icu.Data(), icu.Size(), GetLocalizationDatabaseConnection(),
                                 display ? display : "en_US", fallback == 0, &GetLocalizationLogSink());
    // The buffer is given back as soon as Initialize returns, so nothing may refer to its bytes
    // after this point.
    icu.Release();
    return started;
}

void Vlq6App::ReleaseDatabases()
{
    // The trace shows the order of the three deletions.
    ConfigurationDatabase* configuration = m_pConfigurationDatabase;
    // Each member is cleared before its object is deleted, so the connection getters return null
    // while the destructor runs. The trace records only objects that existed.
    m_pConfigurationDatabase = nullptr;
    if (configuration)
        Platform::StandInTrace::Record("Configuration", "Delete");
    delete configuration;
    GameplayDatabase* gameplay = m_pGameplayDatabase;
    m_pGameplayDatabase = nullptr;
    if (gameplay)
        Platform::StandInTrace::Record("Gameplay", "Delete");
    delete gameplay;
    LocalizationDatabase* localization = m_pLocalizationDatabase;
    m_pLocalizationDatabase = nullptr;
    if (localization)
        Platform::StandInTrace::Record("Localization", "Delete");
    delete localization;
    // The link is removed once the gameplay database is gone, and the library shuts down last,
    // when none of the three objects is left to use it.
    GameplayContextLink::Install(nullptr);
    Database::Shutdown();
    Platform::StandInTrace::Record("Vlq6App", "ShutdownDatabase");
}

Database::IDatabaseConnection1* Vlq6App::GetConfigurationDatabaseConnection() const
{
    // Null before SetupDatabase has made the object and again after ReleaseDatabases, so callers
    // must check the result. The two getters below follow the same rule.
    return m_pConfigurationDatabase ? m_pConfigurationDatabase->GetConnection() : nullptr;
}

Database::IDatabaseConnection1* Vlq6App::GetGameplayDatabaseConnection() const
{
    return m_pGameplayDatabase ? m_pGameplayDatabase->GetConnection() : nullptr;
}

Database::IDatabaseConnection1* Vlq6App::GetLocalizationDatabaseConnection() const
{
    return m_pLocalizationDatabase ? m_pLocalizationDatabase->GetConnection() : nullptr;
}
} // namespace App

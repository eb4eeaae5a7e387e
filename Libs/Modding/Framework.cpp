/*
 * Owns the modding database connection, its stored procedures, the service slots, the handler
 * registries and the logger, and runs their start and shutdown. Initialize opens or replaces the
 * database, brings it to the bootstrap's version, loads the procedures and then starts the
 * services, which must be set beforehand. A failure after the argument checks goes through Fail,
 * which drops services and database. ApplyComponents and ApplySettings find the type of each row
 * and pass the row to the handler registered for that type, between a begin and an end call.
 */
#include "Modding/Framework.h"

#include "Database/Database.h"
#include "Database/MakeHashFunction.h"
#include "Database/StoredProcedureSet.h"
#include "Modding/DatabaseLogRelay.h"
#include "Modding/FileService.h"
#include "Modding/ProcedureTables.h"
#include "Modding/PropertiesService.h"
#include "Platform/FileOps.h"

#include <sys/stat.h>

#include <set>

namespace Modding
{
namespace
{
// Log lines for one service slot. The table below is indexed by slot number, so its rows must keep
// the order of the slots. A slot added without a row gets null texts: its success and failure
// lines come out empty and its absence is not mentioned.
struct SlotMessages
{
    const char* initialized;
    const char* failed;
    const char* missing; // null: an empty slot is not mentioned
};

// The association service's line has no full stop, and its empty slot says nothing.
constexpr SlotMessages kSlotMessages[Framework::kServiceSlotCount] = {
    {"Component Discovery Service initialized.", "Component Discovery Service failed to initialize.",
     "Component Discovery Service missing. Skipping."},
    {"File Service initialized.", "File Service failed to initialize.", "File Service missing. Skipping."},
    {"Localization Service initialized.", "Localization Service failed to initialize.",
     "Localization Service missing. Skipping."},
    {"Mod Association Service initialized", "Mod Association Service failed to initialize.", nullptr},
    {"Mod Discovery Service initialized.", "Mod Discovery Service failed to initialize.",
     "Mod Discovery Service missing. Skipping."},
    {"Mod Loader Service initialized.", "Mod Loader Service failed to initialize.",
     "Mod Loader Service missing. Skipping."},
    {"Mod Selection Service initialized.", "Mod Selection Service failed to initialize.",
     "Mod Selection Service missing. Skipping."},
    {"Properties Service initialized.", "Properties Service failed to initialize.",
     "Properties Service missing. Skipping."},
    {"Subscription Service initialized.", "Subscription Service failed to initialize.",
     "Subscription Service missing. Skipping."},
    {"User Data Service initialized.", "User Data Service failed to initialize.",
     "User Data Service missing. Skipping."},
};

// kCreate makes a missing file come into being on open, which is why Initialize looks for the file
// before it connects.
constexpr uint32_t kOpenFlags = Database::kReadWrite | Database::kCreate;

// A plain file path (not ":memory:" nor a "file:" URI) naming an existing regular file.
bool IsExistingFile(const char* uri)
{
    // rfind with position 0 can match at the very start alone, so this is a "begins with" test.
    if (!uri || uri[0] == ':' || std::string(uri).rfind("file:", 0) == 0)
        return false;
    // The struct keyword is needed because stat is also the name of the function called below.
    struct stat info
    {
    };
    return ::stat(uri, &info) == 0 && S_ISREG(info.st_mode);
}

// The database can be read through: a file cut short or overwritten fails this.
bool IsIntact(Database::IDatabaseConnection1* connection)
{
    // The argument 1 stops the check at the first problem. A sound database answers with a single
    // row "ok"; a statement that cannot be prepared or stepped counts as damage too.
    Database::DatabaseQuery* query = connection->Prepare("PRAGMA quick_check(1);");
    if (!query)
        return false;
    bool ok = false;
    if (query->Step())
    {
        const char* text = query->GetColumnText(0);
        ok = text && std::string(text) == "ok";
    }
    query->Release();
    return ok;
}

// Destroys every distinct object of a registry once and empties it.
template <typename Handler> void DestroyAll(std::map<uint32_t, Handler*>& registry)
{
    // One handler may be registered under several keys; the set makes sure it is deleted once.
    std::set<Handler*> distinct;
    for (auto& entry : registry)
        distinct.insert(entry.second);
    // Cleared before the deletes, so a handler's destructor that looks into the registry finds no
    // dangling pointers.
    registry.clear();
    for (Handler* handler : distinct)
        delete handler;
}

// Destroys the handler unless another key still holds it.
template <typename Handler> void DestroyUnlessHeld(std::map<uint32_t, Handler*>& registry, Handler* handler)
{
    // The caller must have erased its own entry first, otherwise the loop finds that entry and the
    // handler is never deleted.
    if (!handler)
        return;
    for (auto& entry : registry)
        if (entry.second == handler)
            return;
    delete handler;
}

// Takes ownership of the handler and puts it under the key in place of the old one. With A under
// keys 1 and 2, registering B under 1 leaves A alive through key 2; registering B under 2 as well
// deletes A. A null handler just clears the key, so the registries hold no null pointers and the
// apply loops can call each entry unchecked.
template <typename Handler> void Register(std::map<uint32_t, Handler*>& registry, uint32_t typeKey, Handler* handler)
{
    auto found = registry.find(typeKey);
    if (found != registry.end())
    {
        Handler* old = found->second;
        // Registering the same handler again must change nothing: going on could delete it and
        // then store the dead pointer.
        if (old == handler)
            return;
        registry.erase(found);
        DestroyUnlessHeld(registry, old);
    }
    if (handler)
        registry.emplace(typeKey, handler);
}

// Returns the number of keys removed, 0 or 1. The handler itself lives on while another key holds
// it.
template <typename Handler> size_t UnregisterKey(std::map<uint32_t, Handler*>& registry, uint32_t typeKey)
{
    auto found = registry.find(typeKey);
    if (found == registry.end())
        return 0;
    Handler* handler = found->second;
    registry.erase(found);
    DestroyUnlessHeld(registry, handler);
    return 1;
}

// Removes the handler from every key it is under and returns how many there were.
template <typename Handler> size_t UnregisterObject(std::map<uint32_t, Handler*>& registry, Handler* handler)
{
    if (!handler)
        return 0;
    size_t removed = 0;
    for (auto it = registry.begin(); it != registry.end();)
    {
        if (it->second == handler)
        {
            // erase returns the next valid iterator, so the loop must not advance in this branch.
            it = registry.erase(it);
            ++removed;
        }
        else
            ++it;
    }
    // A handler that was not registered here is not deleted and stays with the caller.
    if (removed)
        delete handler;
    return removed;
}
} // namespace

Framework::~Framework()
{
    // Does its work after a successful Initialize. Without one it returns at once, and the lines
    // below free the handlers and services that were set but never started.
    Shutdown();
    DestroyHandlers();
    // slot-- > 0 tests before it decrements, so the unsigned counter visits the last slot down to
    // 0 and stops without wrapping round.
    for (uint32_t slot = kServiceSlotCount; slot-- > 0;)
    {
        delete m_services[slot];
        m_services[slot] = nullptr;
    }
    delete m_procedures;
    m_procedures = nullptr;
    delete m_logger;
    // The log methods test this pointer, so log calls made while the connection is released are
    // dropped.
    m_logger = nullptr;
    if (m_connection)
        m_connection->Release();
    m_connection = nullptr;
}

bool Framework::Initialize(Database::IDatabaseConnection1* bootstrap, const char* databaseUri)
{
    LogMessage("Initializing Modding Framework.");
    // Bad arguments return before anything is released: the services stay set and the caller may
    // try again. Failures further down use Fail, which deletes the services.
    if (!bootstrap)
    {
        LogError("Invalid Base Modding Database.");
        return false;
    }
    if (!databaseUri || !*databaseUri)
    {
        LogError("Invalid Modding Database Uri.");
        return false;
    }
    LogMessage(databaseUri);
    m_databaseUri = databaseUri;

    // Drops the connection and procedures of an earlier Initialize before a new connection is
    // opened.
    ReleaseDatabase();
    // Must come before Connect, which creates a missing file; afterwards a new file could not be
    // told from an old one.
    const bool existingFile = IsExistingFile(databaseUri);
    m_connection = Connect(databaseUri);
    // False once the in-memory fallback is in use, so damage handling does not move a file that is
    // not the open database.
    bool onDisk = m_connection != nullptr;
    if (!m_connection)
    {
        LogError("Cannot initialize database. Attempting to create one in-memory");
        m_connection = Connect(":memory:");
        if (!m_connection)
            return Fail();
    }
    bool replaced = false;
    // Checked before any other statement reads the database. ReplaceDamagedFile leaves a new
    // connection in m_connection.
    if (onDisk && existingFile && !IsIntact(m_connection))
    {
        if (!ReplaceDamagedFile())
            return Fail();
        // Allows one replacement per start. A second one would delete the ".bad" copy just made
        // and put the fresh file in its place.
        replaced = true;
    }

    LogMessage("Connected to modding database!");
    LogMessage("Ensuring Foreign Key support is enabled and set to initially deferred.");
    EnableForeignKeys();

    LogMessage("Checking database version...");
    // A bootstrap whose version cannot be read cannot say whether the mods database is current.
    const int32_t bootstrapVersion = ReadVersion(bootstrap, "Cannot query user_version on modding bootstrap database.");
    // -1 when unreadable, which differs from any bootstrap version that passes the next test and
    // so leads to the copy.
    int32_t version = ReadVersion(m_connection, "Cannot query user_version on modding database.");
    if (bootstrapVersion < 0)
        return Fail();
    // Any difference counts, so a database with a higher version is overwritten too. With
    // bootstrap 5 and a new file at 0, the copy runs and the version is read again, which must
    // then give 5.
    if (bootstrapVersion != version)
    {
        LogMessage("Modding database is out of date, updating.");
        bool copied = m_connection->CopyFrom(bootstrap);
        if (!copied && onDisk && existingFile && !replaced)
        {
            // A file the copy cannot write over is set aside, so one damaged file does not turn
            // modding off at every start.
            if (!ReplaceDamagedFile())
                return Fail();
            // SQLite keeps the foreign key setting per connection, and the replacement opened a
            // new one.
            EnableForeignKeys();
            copied = m_connection->CopyFrom(bootstrap);
        }
        if (copied)
        {
            m_connection->PostBuild();
            version = ReadVersion(m_connection, "Cannot query user_version on modding database.");
        }
        else
        {
            LogError("Error updating database! Failed to restore from modding bootstrap database.");
            // The bootstrap version is not negative here, so -1 is sure to fail the comparison
            // below and lead to Fail.
            version = -1;
        }
        if (bootstrapVersion != version)
        {
            LogError("Error upgrading database! Versions still don't match.");
            return Fail();
        }
    }

    LogMessage("Modding database is up-to-date!");
    LogMessage("Loading Stored Procedures...");
    delete m_procedures;
    // Built once the copy is done and before the services start, so that they can use the
    // procedures from their own Initialize.
    m_procedures = new StoredProcedureSet(m_connection, true, kModdingContext);

    LogMessage("Checking required procedures exist...");
    // A missing procedure is logged but does not stop the start.
    for (const RequiredProcedure& procedure : kModdingProcedures)
        if (!m_procedures->Has(procedure.name))
            LogError((std::string("Missing Stored Procedure - ") + procedure.name).c_str());

    LogMessage("Initializing Services...");
    // Services start in slot order, so one that uses another during its Initialize can count on
    // lower slots alone having been started. A failing service draws a warning, stays in its slot
    // and does not make Initialize fail.
    for (uint32_t slot = 0; slot < kServiceSlotCount; ++slot)
    {
        if (IService* service = m_services[slot])
        {
            if (service->Initialize(this))
                LogMessage(kSlotMessages[slot].initialized);
            else
                LogWarning(kSlotMessages[slot].failed);
        }
        else if (kSlotMessages[slot].missing)
            LogMessage(kSlotMessages[slot].missing);
    }
    LogMessage("Services initialized!");
    LogMessage("Modding Framework is initialized.");
    // Set last: Shutdown does nothing until a start has come this far.
    m_initialized = true;
    return true;
}

Database::IDatabaseConnection1* Framework::Connect(const char* uri)
{
    // The relay belongs to the connection from here on, also when the open fails.
    Database::IDatabaseConnection1* connection =
        Database::CreateConnection(uri, kOpenFlags, new DatabaseLogRelay(this));
    // Type values come from SQL with the same hash as the handler keys.
    if (connection)
        RegisterMakeHash(connection);
    // Null when the open failed. The caller decides what follows: Initialize falls back to memory,
    // ReplaceDamagedFile reports failure.
    return connection;
}

void Framework::EnableForeignKeys()
{
    m_connection->Execute("PRAGMA foreign_keys = ON;");
    m_connection->Execute("PRAGMA defer_foreign_keys = ON;");
}

// Returns -1 and logs the given text when the version cannot be read, so the caller need not log
// again.
int32_t Framework::ReadVersion(Database::IDatabaseConnection1* connection, const char* error)
{
    Database::DatabaseQuery* query = connection->Prepare("pragma user_version;");
    if (!query)
    {
        LogError(error);
        return -1;
    }
    int32_t version = -1;
    if (query->Step())
        version = query->GetColumnInt(0);
    else
        LogError(error);
    query->Reset();
    query->Release();
    return version;
}

// Moves the file to the same name with ".bad" added and opens a new, empty database under the old
// name. The caller must set up foreign keys on the new connection and fill it from the bootstrap.
// On false m_connection is null, and both callers then go to Fail.
bool Framework::ReplaceDamagedFile()
{
    const std::string bad = m_databaseUri + ".bad";
    LogError(("Modding database " + m_databaseUri + " is damaged; moving it to " + bad + ".").c_str());
    // The file is closed before it is moved, so the old connection cannot go on writing to it.
    ReleaseDatabase();
    // An earlier ".bad" file is removed to free the name; one damaged copy is kept at most.
    Platform::DeleteFile(bad.c_str());
    if (Platform::MoveFile(m_databaseUri.c_str(), bad.c_str()) != 0)
    {
        LogError(("Cannot move " + m_databaseUri + " aside.").c_str());
        return false;
    }
    m_connection = Connect(m_databaseUri.c_str());
    return m_connection != nullptr;
}

// Undoes a started Initialize and returns false, so that it can stand in a return statement.
// Handlers and logger are kept, but the services are deleted: a new attempt needs them set again.
bool Framework::Fail()
{
    LogError("Modding Framework Initialize - Failed :(");
    LogMessage("Releasing Modding Framework Services...");
    for (IService*& service : m_services)
    {
        delete service;
        service = nullptr;
    }
    LogMessage("Services released!");
    ReleaseDatabase();
    m_databaseUri.clear();
    return false;
}

// The procedures go first because they were built on the connection. May be called with nothing
// open, and leaves both pointers null.
void Framework::ReleaseDatabase()
{
    delete m_procedures;
    m_procedures = nullptr;
    if (m_connection)
    {
        m_connection->Close();
        m_connection->Release();
    }
    m_connection = nullptr;
}

// A second call returns at once, as m_initialized is cleared at the end. Services and handlers are
// deleted before the database, so their destructors still find an open connection. The logger
// stays, and Initialize can be called again once new services are set.
void Framework::Shutdown()
{
    if (!m_initialized)
        return;
    LogMessage("Modding Framework - Shutting down framework.");
    DestroyServices();
    DestroyHandlers();
    ReleaseDatabase();
    m_databaseUri.clear();
    m_initialized = false;
}

void Framework::DestroyServices()
{
    for (IService*& service : m_services)
    {
        delete service;
        service = nullptr;
    }
}

void Framework::DestroyHandlers()
{
    // Handlers belong to the framework from registration on, so they end here along with the
    // services.
    DestroyAll(m_componentHandlers);
    DestroyAll(m_settingHandlers);
}

// Takes ownership and deletes the service that was in the slot. The new one is not started here:
// Initialize does that, so services are to be set before it runs.
void Framework::SetService(ServiceSlot slot, IService* service)
{
    // Setting the same service again would otherwise delete it and keep the dead pointer.
    if (m_services[slot] == service)
        return;
    delete m_services[slot];
    m_services[slot] = service;
}

// Each typed slot holds only services set through its own setter, so the casts back are exact.
ComponentDiscoveryService* Framework::GetComponentDiscoveryService()
{
    return static_cast<ComponentDiscoveryService*>(m_services[kComponentDiscoverySlot]);
}
void Framework::SetComponentDiscoveryService(ComponentDiscoveryService* service)
{
    SetService(kComponentDiscoverySlot, service);
}
FileService* Framework::GetFileService()
{
    return static_cast<FileService*>(m_services[kFileSlot]);
}
void Framework::SetFileService(FileService* service)
{
    SetService(kFileSlot, service);
}
LocalizationService* Framework::GetLocalizationService()
{
    return static_cast<LocalizationService*>(m_services[kLocalizationSlot]);
}
void Framework::SetLocalizationService(LocalizationService* service)
{
    SetService(kLocalizationSlot, service);
}
ModAssociationService* Framework::GetModAssociationService()
{
    return static_cast<ModAssociationService*>(m_services[kModAssociationSlot]);
}
void Framework::SetModAssociationService(ModAssociationService* service)
{
    SetService(kModAssociationSlot, service);
}
ModDiscoveryService* Framework::GetModDiscoveryService()
{
    return static_cast<ModDiscoveryService*>(m_services[kModDiscoverySlot]);
}
void Framework::SetModDiscoveryService(ModDiscoveryService* service)
{
    SetService(kModDiscoverySlot, service);
}
ModLoaderService* Framework::GetModLoaderService()
{
    return static_cast<ModLoaderService*>(m_services[kModLoaderSlot]);
}
void Framework::SetModLoaderService(ModLoaderService* service)
{
    SetService(kModLoaderSlot, service);
}
ModSelectionService* Framework::GetModSelectionService()
{
    return static_cast<ModSelectionService*>(m_services[kModSelectionSlot]);
}
void Framework::SetModSelectionService(ModSelectionService* service)
{
    SetService(kModSelectionSlot, service);
}
PropertiesService* Framework::GetPropertiesService()
{
    return static_cast<PropertiesService*>(m_services[kPropertiesSlot]);
}
void Framework::SetPropertiesService(PropertiesService* service)
{
    SetService(kPropertiesSlot, service);
}
SubscriptionService* Framework::GetSubscriptionService()
{
    return static_cast<SubscriptionService*>(m_services[kSubscriptionSlot]);
}
void Framework::SetSubscriptionService(SubscriptionService* service)
{
    SetService(kSubscriptionSlot, service);
}
UserDataService* Framework::GetUserDataService()
{
    return static_cast<UserDataService*>(m_services[kUserDataSlot]);
}
void Framework::SetUserDataService(UserDataService* service)
{
    SetService(kUserDataSlot, service);
}

// Takes ownership of the logger. Null is allowed and turns logging off.
void Framework::SetLogger(ILogger* logger)
{
    if (m_logger == logger)
        return;
    delete m_logger;
    m_logger = logger;
}

// The three log methods differ in the level they pass: 2 for errors, 1 for warnings, 0 for
// messages. Null text is logged as an empty line, and without a logger the text is dropped.
void Framework::LogError(const char* text)
{
    if (m_logger)
        m_logger->Log(text ? text : "", 2);
}

void Framework::LogWarning(const char* text)
{
    if (m_logger)
        m_logger->Log(text ? text : "", 1);
}

void Framework::LogMessage(const char* text)
{
    if (m_logger)
        m_logger->Log(text ? text : "", 0);
}

IComponentHandler* Framework::GetComponentHandler(uint32_t typeKey)
{
    // find and not operator[], which would add a null entry for an unknown key and break the apply
    // loops.
    auto found = m_componentHandlers.find(typeKey);
    return found == m_componentHandlers.end() ? nullptr : found->second;
}

SettingHandler* Framework::GetSettingHandler(uint32_t typeKey)
{
    auto found = m_settingHandlers.find(typeKey);
    return found == m_settingHandlers.end() ? nullptr : found->second;
}

// release() empties the caller's pointer, so ownership passes over even if the handler is already
// registered. An empty pointer clears the key.
void Framework::RegisterComponentHandler(uint32_t typeKey, std::unique_ptr<IComponentHandler>& handler)
{
    Register(m_componentHandlers, typeKey, handler.release());
}

// The raw pointer is owned by the registry afterwards; the caller must not delete it.
void Framework::RegisterComponentHandler(uint32_t typeKey, IComponentHandler* handler)
{
    Register(m_componentHandlers, typeKey, handler);
}

void Framework::RegisterSettingHandler(uint32_t typeKey, std::unique_ptr<SettingHandler>& handler)
{
    Register(m_settingHandlers, typeKey, handler.release());
}

void Framework::RegisterSettingHandler(uint32_t typeKey, SettingHandler* handler)
{
    Register(m_settingHandlers, typeKey, handler);
}

// By key, the handler may survive under other keys; the overload taking the object removes all its
// keys and deletes it.
size_t Framework::UnregisterComponentHandler(uint32_t typeKey)
{
    return UnregisterKey(m_componentHandlers, typeKey);
}

size_t Framework::UnregisterComponentHandler(IComponentHandler* handler)
{
    return UnregisterObject(m_componentHandlers, handler);
}

size_t Framework::UnregisterSettingHandler(uint32_t typeKey)
{
    return UnregisterKey(m_settingHandlers, typeKey);
}

size_t Framework::UnregisterSettingHandler(SettingHandler* handler)
{
    return UnregisterObject(m_settingHandlers, handler);
}

// Runs in three passes: begin on each handler, the components in the order given, end on each
// handler that began. One failure does not stop the rest but makes the result false. Handlers must
// not be unregistered meanwhile, since active holds bare pointers to them.
bool Framework::ApplyComponents(const RowIdList& components)
{
    LogMessage("Modding Framework - Applying Components");
    bool result = true;
    std::map<uint32_t, IComponentHandler*> active;
    for (auto& [typeKey, handler] : m_componentHandlers)
    {
        if (!handler->BeginApplyComponents(this))
        {
            // A handler that fails to begin is left out of active for this run alone; it stays
            // registered and is asked again next time.
            LogError("Error when calling IComponentHandler::BeginApplyComponents.  Disabling Handler.");
            result = false;
        }
        else
            active.emplace(typeKey, handler);
    }
    std::string name;
    for (uint32_t component : components)
    {
        name.clear();
        GetComponentDisplayName(component, name);
        LogMessage(("Applying Component - " + name).c_str());
        uint32_t typeKey = 0;
        if (!GetComponentTypeByComponentRowId(component, typeKey))
        {
            LogWarning("Could not deduce type from component.");
            // A component without a readable type is passed over with a warning, and the result is
            // not changed by it.
            continue;
        }
        auto found = active.find(typeKey);
        // No handler for the type, or one that failed to begin: the component is skipped without a
        // log line of its own.
        if (found == active.end())
            continue;
        if (found->second->ApplyComponent(component))
            LogMessage("Applied component to game.");
        else
        {
            LogWarning("Error when calling IComponentHandler::ApplyComponent.");
            result = false;
        }
    }
    // Ended even when some of its components failed, so each successful begin gets its end.
    for (auto& entry : active)
    {
        if (!entry.second->EndApplyComponents())
        {
            LogWarning("Error when calling IComponentHandler::EndApplyComponents.");
            result = false;
        }
    }
    LogMessage("Modding Framework - Finished Apply Components");
    return result;
}

// Same three passes as ApplyComponents, over the setting handlers. Settings are not named in the
// log, and one without a readable type is skipped without a warning.
bool Framework::ApplySettings(const RowIdList& settings)
{
    LogMessage("Modding Framework - Apply Settings");
    bool result = true;
    std::map<uint32_t, SettingHandler*> active;
    for (auto& [typeKey, handler] : m_settingHandlers)
    {
        if (!handler->BeginApplySettings(this))
        {
            LogError("Modding Framework Apply Settings - Error when calling SettingHandler::BeginApplySettings.  "
                     "Disabling Handler.");
            result = false;
        }
        else
            active.emplace(typeKey, handler);
    }
    for (uint32_t setting : settings)
    {
        uint32_t typeKey = 0;
        if (!GetSettingTypeBySettingRowId(setting, typeKey))
            continue;
        auto found = active.find(typeKey);
        // A type without a handler does not count as a failure; a handler that failed to begin has
        // already made the result false.
        if (found == active.end())
            continue;
        if (!found->second->ApplySettings(setting))
        {
            LogWarning("Modding Framework Apply Settings - Error when calling SettingHandler::ApplySettings.");
            result = false;
        }
    }
    for (auto& entry : active)
    {
        if (!entry.second->EndApplySettings())
        {
            LogWarning("Modding Framework Apply Settings - Error when calling SettingHandler::EndApplySettings.");
            result = false;
        }
    }
    LogMessage("Modding Framework - Finished Apply Settings");
    return result;
}

} // namespace Modding

/*
 * Declares the concrete framework: a hub that lets services, handlers and the application reach
 * one database connection, one procedure set and each other. Lookups and lists go through a few
 * private helpers that take a procedure number, so many public query methods are thin wrappers
 * over them. Enabling and disabling first build the set of mods that would result, have the
 * attached association service check it, and then run one procedure per mod. An empty service slot
 * is a normal state, and the code that uses a service tests for null first. The stored pointers
 * are raw but owned, which shapes copying, registration and teardown.
 */
#pragma once
// The modding framework: keeps the mods database ("Mods.sqlite") in step with the bootstrap
// database, owns the "Modding" stored procedures every query runs through, holds the ten
// service slots and the component and setting handlers, and applies mods' components and
// settings to those handlers.
#include "Modding/Interfaces.h"

#include <map>
#include <string>

namespace Modding
{
class Framework final : public IFramework
{
public:
    // The ten service slots, in the order of their messages.
    enum ServiceSlot : uint32_t
    {
        kComponentDiscoverySlot,
        kFileSlot,
        kLocalizationSlot,
        kModAssociationSlot,
        kModDiscoverySlot,
        kModLoaderSlot,
        kModSelectionSlot,
        kPropertiesSlot,
        kSubscriptionSlot,
        kUserDataSlot,
        // Stays last: its value, 10, sizes m_services, so a slot added above it widens the array,
        // while one added below it would index past the end.
        kServiceSlotCount
    };

    Framework() = default;
    ~Framework() override;
    // A copy would hold the same raw owning pointers, and both objects would then destroy them.
    Framework(const Framework&) = delete;
    Framework& operator=(const Framework&) = delete;

    bool Initialize(Database::IDatabaseConnection1* bootstrap, const char* databaseUri) override;
    bool IsInitialized() const override { return m_initialized; }
    void Shutdown() override;

    ComponentDiscoveryService* GetComponentDiscoveryService() override;
    void SetComponentDiscoveryService(ComponentDiscoveryService* service) override;
    FileService* GetFileService() override;
    void SetFileService(FileService* service) override;
    LocalizationService* GetLocalizationService() override;
    void SetLocalizationService(LocalizationService* service) override;
    ModAssociationService* GetModAssociationService() override;
    void SetModAssociationService(ModAssociationService* service) override;
    ModDiscoveryService* GetModDiscoveryService() override;
    void SetModDiscoveryService(ModDiscoveryService* service) override;
    ModLoaderService* GetModLoaderService() override;
    void SetModLoaderService(ModLoaderService* service) override;
    ModSelectionService* GetModSelectionService() override;
    void SetModSelectionService(ModSelectionService* service) override;
    PropertiesService* GetPropertiesService() override;
    void SetPropertiesService(PropertiesService* service) override;
    SubscriptionService* GetSubscriptionService() override;
    void SetSubscriptionService(SubscriptionService* service) override;
    UserDataService* GetUserDataService() override;
    void SetUserDataService(UserDataService* service) override;

    // Lends the framework's own connection, which is null before one is opened; the caller must
    // not destroy it.
    Database::IDatabaseConnection1* GetDatabase() override { return m_connection; }
    // Points into m_databaseUri, so the text is valid only while that string is unchanged and the
    // framework exists.
    const char* GetDatabaseUri() const override { return m_databaseUri.c_str(); }
    StoredProcedureSet* GetStoredProcedures() override { return m_procedures; }
    void SetLogger(ILogger* logger) override;
    ILogger* GetLogger() override { return m_logger; }
    void LogError(const char* text) override;
    void LogWarning(const char* text) override;
    void LogMessage(const char* text) override;

    void GetModDisplayName(uint32_t modRowId, std::string& name) override;
    void GetComponentDisplayName(uint32_t componentRowId, std::string& name) override;
    void GetSettingDisplayName(uint32_t settingRowId, std::string& name) override;

    bool EnableMod(uint32_t modRowId, bool includeDependencies) override;
    // All or nothing as far as the check goes: if the resulting set is refused, no mod is enabled.
    // Once the runs start, a failed one does not stop the others.
    bool EnableMods(const RowIdList& mods, bool includeDependencies) override;
    // Returns a ModSetCheck value and not a truth value: 0 means the mod can be enabled, so
    // compare with kModSetOk. Both lists may be null when only the verdict matters, as EnableMods
    // does.
    int32_t CanEnableMod(uint32_t modRowId, bool includeDependencies, ModRelationshipList* problems,
                         ModRelationshipList* dependents) override;
    int32_t CanEnableMods(const RowIdList& mods, bool includeDependencies, ModRelationshipList* problems,
                          ModRelationshipList* dependents) override;
    bool DisableMod(uint32_t modRowId) override;
    bool DisableMods(const RowIdList& mods) override;
    // Judges the mods that would stay enabled, not the one being disabled. The result reads as for
    // CanEnableMod, with 0 for yes.
    int32_t CanDisableMod(uint32_t modRowId, ModRelationshipList* problems, ModRelationshipList* dependents) override;
    int32_t CanDisableMods(const RowIdList& mods, ModRelationshipList* problems,
                           ModRelationshipList* dependents) override;

    bool ModIdExists(const char* modId) override;
    bool ModExists(uint32_t modRowId) override;
    bool IsModIdEnabled(const char* modId) override;
    bool IsModEnabled(uint32_t modRowId) override;
    // Goes to the selection service when one is attached and to the stored procedure otherwise, so
    // the row chosen for an id with several rows can change with that service.
    bool GetFirstModRowIdByModId(const char* modId, uint32_t& modRowId) override;
    bool GetModIdByModRowId(uint32_t modRowId, std::string& modId) override;
    bool GetVersionByModRowId(uint32_t modRowId, int32_t& version) override;
    // Appends to mods without clearing it, as the other List methods do. With allRows every row is
    // listed; without it each distinct mod id gives at most one row.
    void ListMods(RowIdList& mods, bool allRows) override;
    void ListEnabledMods(RowIdList& mods) override;
    bool GetSettingIdBySettingRowId(uint32_t settingRowId, std::string& settingId) override;
    bool GetModRowIdBySettingRowId(uint32_t settingRowId, uint32_t& modRowId) override;
    bool GetSettingTypeBySettingRowId(uint32_t settingRowId, uint32_t& typeKey) override;
    // Differs from ListSettingsByModRowId in more than taking several mods: the result is also
    // sorted into load order.
    void ListSettings(const RowIdList& mods, RowIdList& settings) override;
    void ListSettingsByModRowId(uint32_t modRowId, RowIdList& settings) override;
    bool GetComponentIdByComponentRowId(uint32_t componentRowId, std::string& componentId) override;
    bool GetModRowIdByComponentRowId(uint32_t componentRowId, uint32_t& modRowId) override;
    bool GetComponentTypeByComponentRowId(uint32_t componentRowId, uint32_t& typeKey) override;
    void ListComponents(const RowIdList& mods, RowIdList& components) override;
    void ListComponentsByModRowId(uint32_t modRowId, RowIdList& components) override;

    IComponentHandler* GetComponentHandler(uint32_t typeKey) override;
    SettingHandler* GetSettingHandler(uint32_t typeKey) override;
    void RegisterComponentHandler(uint32_t typeKey, std::unique_ptr<IComponentHandler>& handler) override;
    void RegisterComponentHandler(uint32_t typeKey, IComponentHandler* handler) override;
    void RegisterSettingHandler(uint32_t typeKey, std::unique_ptr<SettingHandler>& handler) override;
    void RegisterSettingHandler(uint32_t typeKey, SettingHandler* handler) override;
    size_t UnregisterComponentHandler(uint32_t typeKey) override;
    // The map lets one handler stand under several type keys, so removal by pointer can count more
    // than one entry, while removal by key gives 0 or 1.
    size_t UnregisterComponentHandler(IComponentHandler* handler) override;
    size_t UnregisterSettingHandler(uint32_t typeKey) override;
    size_t UnregisterSettingHandler(SettingHandler* handler) override;

    bool ApplySettings(const RowIdList& settings) override;
    bool ApplyComponents(const RowIdList& components) override;

private:
    void SetService(ServiceSlot slot, IService* service);
    void DestroyServices();
    void DestroyHandlers();
    void ReleaseDatabase();
    // Opens the URI with a new relay and Make_Hash; null when it cannot be opened.
    Database::IDatabaseConnection1* Connect(const char* uri);
    // SQLite keeps foreign key enforcement as a setting of the connection, not of the file, so it
    // has to be turned on again for each connection opened.
    void EnableForeignKeys();
    // "pragma user_version;" or -1, with the error line when it cannot be prepared.
    int32_t ReadVersion(Database::IDatabaseConnection1* connection, const char* error);
    // Moves a damaged mods file aside and opens a fresh one at its path.
    bool ReplaceDamagedFile();
    bool Fail();
    // Single-value query helpers over the "Modding" procedures.
    bool HasRow(uint32_t procedure, const char* text, uint32_t rowId);
    // This and the two readers below bind rowId as the first parameter and read column 0 of the
    // first row; they return false when the procedure is missing, the bind fails or no row comes
    // back.
    bool ReadRowIdOf(uint32_t procedure, uint32_t rowId, uint32_t& out);
    bool ReadTextOf(uint32_t procedure, uint32_t rowId, std::string& out);
    bool ReadTypeOf(uint32_t procedure, uint32_t rowId, uint32_t& out);
    // bindRowId is false for procedures that take no parameter; rowId is then ignored.
    void ListRowIds(uint32_t procedure, uint32_t rowId, bool bindRowId, RowIdList& out);

    bool m_initialized = false;
    std::string m_databaseUri;
    Database::IDatabaseConnection1* m_connection = nullptr;
    ILogger* m_logger = nullptr;
    StoredProcedureSet* m_procedures = nullptr;
    // All null at the start. The slots hold the base class, so a typed getter has to cast back
    // down, and the slot number is what tells which service class is stored there.
    IService* m_services[kServiceSlotCount] = {};
    // Ordered by type key, so every pass visits the handlers in one fixed order.
    std::map<uint32_t, IComponentHandler*> m_componentHandlers;
    // Holds owned raw pointers by type key, at most one handler for each key.
    std::map<uint32_t, SettingHandler*> m_settingHandlers;
};
} // namespace Modding

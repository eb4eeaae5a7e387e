#pragma once
// The modding framework as services, handlers and the application see it. Row ids (mods,
// components, settings) are 32-bit; 0 is no row. A type key is the name hash of a type name
// (CRC-32, reflected 0xEDB88320, from 0xFFFFFFFF, no final inversion), the same value the mods
// database gives as the type of a component or setting.
//
// Ownership: the framework owns what is attached to it (services, logger, handlers); setters and
// registrations take ownership and destroy what they replace.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Database
{
class IDatabaseConnection1;
}
class StoredProcedureSet;

namespace Modding
{
class IFramework;
class FilePath;
class FileService;
class PropertiesService;

using RowIdList = std::vector<uint32_t>;

// Levels: 0 message, 1 warning, 2 error.
class ILogger
{
public:
    virtual ~ILogger() = default;
    virtual void Log(const char* text, int32_t level) = 0;
};

class IService
{
public:
    virtual ~IService() = default;
    virtual bool Initialize(IFramework* framework) = 0;
    virtual bool Shutdown() = 0;
};

class IComponentHandler
{
public:
    virtual ~IComponentHandler() = default;
    virtual bool BeginApplyComponents(IFramework* framework) = 0;
    virtual bool ApplyComponent(uint32_t componentRowId) = 0;
    virtual bool EndApplyComponents() = 0;
};

class SettingHandler
{
public:
    virtual ~SettingHandler() = default;
    virtual bool BeginApplySettings(IFramework* framework) = 0;
    virtual bool ApplySettings(uint32_t settingRowId) = 0;
    virtual bool EndApplySettings() = 0;
};

// Decides which components of a set of mods apply, and in which order.
class ComponentDiscoveryService : public IService
{
public:
    virtual bool DiscoverComponents(const RowIdList& mods, RowIdList& components) = 0;
};

// Text lookups in the mods' localized texts.
class LocalizationService : public IService
{
public:
    virtual bool GetCurrentLanguage(std::string& language) = 0;
    virtual bool MakeLocalizedBundle(uint32_t modRowId, std::string& text) = 0;
    virtual bool HasLocalizedText(uint32_t modRowId, const char* locale, const char* tag) = 0;
    virtual bool HasLocalizedTextAnyLocale(uint32_t modRowId, const char* tag) = 0;
    virtual bool GetLocalizedText(uint32_t modRowId, const char* locale, const char* tag, std::string& text) = 0;
    virtual bool GetLocalizedTextCurrentLanguage(uint32_t modRowId, const char* tag, std::string& text) = 0;
    // text holds the locale on entry and the text on success.
    virtual bool TranslateForLocale(uint32_t modRowId, const char* tag, std::string& text) = 0;
    // text holds the tag on entry and the text on success.
    virtual bool TranslateTag(uint32_t modRowId, std::string& text) = 0;
};

// One relationship of a mod to another mod id.
struct ModRelationship
{
    uint32_t modRowId = 0; // the other mod once resolved
    std::string otherModId;
    std::string otherModTitle;
};
using ModRelationshipList = std::vector<ModRelationship>;

// Set-check results of ModAssociationService::CheckModSet and the framework's Can* operations.
enum ModSetCheck : int32_t
{
    kModSetOk = 0,
    kModSetDuplicateModId = 2,
    kModSetMissingDependency = 3,
};

class ModAssociationService : public IService
{
public:
    virtual int32_t CheckModSet(const RowIdList& mods, ModRelationshipList* problems,
                                ModRelationshipList* dependents) = 0;
    virtual void SortByDependencies(RowIdList& ordered, const RowIdList& mods) = 0;
    virtual bool GetDependencies(uint32_t modRowId, ModRelationshipList& records, bool recursive) = 0;
    virtual bool GetReferences(uint32_t modRowId, ModRelationshipList& records, bool recursive) = 0;
};

class ModDiscoveryService : public IService
{
public:
    virtual bool AddSearchPath(const FilePath& folder, uint64_t tag) = 0;
    virtual bool RemoveSearchPath(const FilePath& folder) = 0;
    virtual void ClearSearchPaths() = 0;
    virtual bool DiscoverMods(RowIdList& newMods, uint32_t& deletedCount, bool deleteMissing) = 0;
    virtual bool DiscoverMods() = 0;
    virtual bool GetSearchPathTagForMod(uint32_t modRowId, uint64_t& tag) = 0;
    virtual bool GetSearchPathTagForPath(const FilePath& path, uint64_t& tag) = 0;
};

class ModLoaderService : public IService
{
public:
    virtual bool BeginLoading() = 0;
    virtual bool LoadFile(const FilePath& path, uint32_t scannedFileId, RowIdList& newMods) = 0;
    virtual bool EndLoading() = 0;
};

// When attached, answers every mod-id resolution of the framework.
class ModSelectionService : public IService
{
public:
    virtual bool Resolve(const char* modId, uint32_t& modRowId) = 0;
};

// Store items (published-file ids) the program can download. The store's own service fills
// these in; without it nothing can be downloaded.
class SubscriptionService : public IService
{
public:
    virtual bool StartDownload(uint64_t publishedFileId)
    {
        (void)publishedFileId;
        return false;
    }
    virtual bool IsInstalled(uint64_t publishedFileId)
    {
        (void)publishedFileId;
        return false;
    }
    virtual bool GetDownloadProgress(uint64_t publishedFileId, uint64_t& downloaded, uint64_t& total)
    {
        (void)publishedFileId;
        downloaded = total = 0;
        return false;
    }
    // The published-file id of the workshop item that holds the mod; false for mods of the
    // application's own folders.
    virtual bool GetSubscriptionIdForMod(uint32_t modRowId, uint64_t& publishedFileId)
    {
        (void)modRowId;
        publishedFileId = 0;
        return false;
    }
    // With download set, the item is requested once and downloaded; otherwise only subscribed.
    virtual void Subscribe(uint64_t publishedFileId, bool download) { (void)publishedFileId, (void)download; }
    // The store call's handle (0 when there is no store).
    virtual uint64_t Unsubscribe(uint64_t publishedFileId)
    {
        (void)publishedFileId;
        return 0;
    }
    virtual void ListSubscriptions(std::vector<uint64_t>& ids) { ids.clear(); }
    virtual void GetRequestedDownloads(std::vector<uint64_t>& ids) { ids.clear(); }
    virtual bool IsSubscribed(uint64_t publishedFileId)
    {
        (void)publishedFileId;
        return false;
    }
    virtual bool NeedsUpdate(uint64_t publishedFileId)
    {
        (void)publishedFileId;
        return false;
    }
    virtual bool IsDownloading(uint64_t publishedFileId)
    {
        (void)publishedFileId;
        return false;
    }
    virtual bool IsDownloadPending(uint64_t publishedFileId)
    {
        (void)publishedFileId;
        return false;
    }
    virtual bool IsRequested(uint64_t publishedFileId)
    {
        (void)publishedFileId;
        return false;
    }
    virtual bool GetInstalledSize(uint64_t publishedFileId, uint64_t& size)
    {
        (void)publishedFileId;
        size = 0;
        return false;
    }
};

class UserDataService : public IService
{
};

// The framework's operations, in the order of its interface.
class IFramework
{
public:
    virtual ~IFramework() = default;

    virtual bool Initialize(Database::IDatabaseConnection1* bootstrap, const char* databaseUri) = 0;
    virtual bool IsInitialized() const = 0;
    virtual void Shutdown() = 0;

    virtual ComponentDiscoveryService* GetComponentDiscoveryService() = 0;
    virtual void SetComponentDiscoveryService(ComponentDiscoveryService* service) = 0;
    virtual FileService* GetFileService() = 0;
    virtual void SetFileService(FileService* service) = 0;
    virtual LocalizationService* GetLocalizationService() = 0;
    virtual void SetLocalizationService(LocalizationService* service) = 0;
    virtual ModAssociationService* GetModAssociationService() = 0;
    virtual void SetModAssociationService(ModAssociationService* service) = 0;
    virtual ModDiscoveryService* GetModDiscoveryService() = 0;
    virtual void SetModDiscoveryService(ModDiscoveryService* service) = 0;
    virtual ModLoaderService* GetModLoaderService() = 0;
    virtual void SetModLoaderService(ModLoaderService* service) = 0;
    virtual ModSelectionService* GetModSelectionService() = 0;
    virtual void SetModSelectionService(ModSelectionService* service) = 0;
    virtual PropertiesService* GetPropertiesService() = 0;
    virtual void SetPropertiesService(PropertiesService* service) = 0;
    virtual SubscriptionService* GetSubscriptionService() = 0;
    virtual void SetSubscriptionService(SubscriptionService* service) = 0;
    virtual UserDataService* GetUserDataService() = 0;
    virtual void SetUserDataService(UserDataService* service) = 0;

    virtual Database::IDatabaseConnection1* GetDatabase() = 0;
    virtual const char* GetDatabaseUri() const = 0;
    virtual StoredProcedureSet* GetStoredProcedures() = 0;
    virtual void SetLogger(ILogger* logger) = 0;
    virtual ILogger* GetLogger() = 0;
    virtual void LogError(const char* text) = 0;
    virtual void LogWarning(const char* text) = 0;
    virtual void LogMessage(const char* text) = 0;

    virtual void GetModDisplayName(uint32_t modRowId, std::string& name) = 0;
    virtual void GetComponentDisplayName(uint32_t componentRowId, std::string& name) = 0;
    virtual void GetSettingDisplayName(uint32_t settingRowId, std::string& name) = 0;

    virtual bool EnableMod(uint32_t modRowId, bool includeDependencies) = 0;
    virtual bool EnableMods(const RowIdList& mods, bool includeDependencies) = 0;
    virtual int32_t CanEnableMod(uint32_t modRowId, bool includeDependencies, ModRelationshipList* problems,
                                 ModRelationshipList* dependents) = 0;
    virtual int32_t CanEnableMods(const RowIdList& mods, bool includeDependencies, ModRelationshipList* problems,
                                  ModRelationshipList* dependents) = 0;
    virtual bool DisableMod(uint32_t modRowId) = 0;
    virtual bool DisableMods(const RowIdList& mods) = 0;
    virtual int32_t CanDisableMod(uint32_t modRowId, ModRelationshipList* problems,
                                  ModRelationshipList* dependents) = 0;
    virtual int32_t CanDisableMods(const RowIdList& mods, ModRelationshipList* problems,
                                   ModRelationshipList* dependents) = 0;

    virtual bool ModIdExists(const char* modId) = 0;
    virtual bool ModExists(uint32_t modRowId) = 0;
    virtual bool IsModIdEnabled(const char* modId) = 0;
    virtual bool IsModEnabled(uint32_t modRowId) = 0;
    virtual bool GetFirstModRowIdByModId(const char* modId, uint32_t& modRowId) = 0;
    virtual bool GetModIdByModRowId(uint32_t modRowId, std::string& modId) = 0;
    virtual bool GetVersionByModRowId(uint32_t modRowId, int32_t& version) = 0;
    virtual void ListMods(RowIdList& mods, bool allRows) = 0;
    virtual void ListEnabledMods(RowIdList& mods) = 0;
    virtual bool GetSettingIdBySettingRowId(uint32_t settingRowId, std::string& settingId) = 0;
    virtual bool GetModRowIdBySettingRowId(uint32_t settingRowId, uint32_t& modRowId) = 0;
    virtual bool GetSettingTypeBySettingRowId(uint32_t settingRowId, uint32_t& typeKey) = 0;
    virtual void ListSettings(const RowIdList& mods, RowIdList& settings) = 0;
    virtual void ListSettingsByModRowId(uint32_t modRowId, RowIdList& settings) = 0;
    virtual bool GetComponentIdByComponentRowId(uint32_t componentRowId, std::string& componentId) = 0;
    virtual bool GetModRowIdByComponentRowId(uint32_t componentRowId, uint32_t& modRowId) = 0;
    virtual bool GetComponentTypeByComponentRowId(uint32_t componentRowId, uint32_t& typeKey) = 0;
    virtual void ListComponents(const RowIdList& mods, RowIdList& components) = 0;
    virtual void ListComponentsByModRowId(uint32_t modRowId, RowIdList& components) = 0;

    virtual IComponentHandler* GetComponentHandler(uint32_t typeKey) = 0;
    virtual SettingHandler* GetSettingHandler(uint32_t typeKey) = 0;
    virtual void RegisterComponentHandler(uint32_t typeKey, std::unique_ptr<IComponentHandler>& handler) = 0;
    virtual void RegisterComponentHandler(uint32_t typeKey, IComponentHandler* handler) = 0;
    virtual void RegisterSettingHandler(uint32_t typeKey, std::unique_ptr<SettingHandler>& handler) = 0;
    virtual void RegisterSettingHandler(uint32_t typeKey, SettingHandler* handler) = 0;
    // Both forms return the number of entries removed.
    virtual size_t UnregisterComponentHandler(uint32_t typeKey) = 0;
    virtual size_t UnregisterComponentHandler(IComponentHandler* handler) = 0;
    virtual size_t UnregisterSettingHandler(uint32_t typeKey) = 0;
    virtual size_t UnregisterSettingHandler(SettingHandler* handler) = 0;

    virtual bool ApplySettings(const RowIdList& settings) = 0;
    virtual bool ApplyComponents(const RowIdList& components) = 0;
};
} // namespace Modding

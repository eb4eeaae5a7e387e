/*
 * Brings the game's databases, gameplay library and scripts in line with the enabled mods, in two
 * passes that share one lock. The configure pass resolves enabled mods to rows in m_currentMods,
 * starts downloads for missing ones, and rebuilds the configuration database from mod settings.
 * The update pass runs configure first, then turns m_currentMods into components, reloads the
 * Gameplay DLL and rebuilds the gameplay database. Both rewrite the localization database, so each
 * voids the other's stamp when it does. Outcomes travel in a Result and in events.
 */
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Context/ApplicationServices.h"
#include "App/GameCoreSupport/Context/ScriptingServices.h"
#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "App/GameCoreSupport/Host/GameCore_Library.h"
#include "App/Modding/AppModdingFramework.h"
#include "App/Modding/ModdingIconsHandlers.h"
#include "App/Network/NetworkManager.h"
#include "Database/ConfigurationDatabase.h"
#include "Database/Database.h"
#include "Database/GameplayDatabase.h"
#include "Database/LocalizationDatabase.h"
#include "Events/Events_Base.h"
#include "KilnUI/Managers/IconManager.h"
#include "Localization/Localization.h"
#include "Modding/Framework.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>

namespace
{
using Result = GameplayContentConfigureResult;

using App::kModIconPriority;

// Drops only files registered at kModIconPriority, so icons of other priorities stay. It has to
// run before mod content is applied, or it would also remove what that step registers.
void RemoveModIcons()
{
    if (KilnUI::IconManager* icons = KilnUI::IconManager::GetInstance())
        icons->RemoveDatabaseFilesWithPriority(kModIconPriority);
}

// Both passes call this once, after content is applied, so a single rebuild covers the removals
// and any files added since.
void RebuildIcons()
{
    if (KilnUI::IconManager* icons = KilnUI::IconManager::GetInstance())
        icons->RebuildDatabase();
}

// Null when there is no ApplicationServices instance; callers test for that before they revert or
// compare stamps.
LocalizationDatabase* Localizations()
{
    App::ApplicationServices* app = App::ApplicationServices::Get();
    return app ? app->GetLocalizationDatabase() : nullptr;
}

// Serves as a stamp: a value other than the recorded one is taken to mean that the database was
// written to since. Without a database or connection the result is 0, which is a fallback and not
// a real count, so callers test the database pointer before they act on a mismatch.
int32_t LocalizationChangeCount(LocalizationDatabase* localization)
{
    Database::IDatabaseConnection1* connection = localization ? localization->GetConnection() : nullptr;
    return connection ? connection->GetChangeCount() : 0;
}

// Store ids are 64-bit and mostly above 32 bits: 1 to 20 decimal digits, no sign, not 0.
bool ParseSubscriptionId(const char* text, uint64_t& id)
{
    if (!text)
        return false;
    const std::string value(text);
    if (value.empty() || value.size() > 20 || value[0] < '0' || value[0] > '9')
        return false;
    const char* end = value.data() + value.size();
    // from_chars stops at the first non-digit, so the ptr check turns down "12ab", and ec turns
    // down 20-digit values past the 64-bit limit: 18446744073709551615 passes,
    // 18446744073709551616 does not. id may be altered even when the result is false; "12ab"
    // leaves 12 in it.
    const auto [ptr, ec] = std::from_chars(value.data(), end, id);
    return ec == std::errc() && ptr == end && id != 0;
}

// The content events raised here share one payload type. The Before events pass 0 and 0, as there
// is no outcome to report yet.
template <typename E> void RaiseResult(uint8_t flags, int32_t code)
{
    SerialEvent::ContentConfigureData payload{};
    payload.m_uResultFlags = flags;
    payload.m_uResult = static_cast<uint32_t>(code);
    Events::Raise<E>(payload);
}

// After a revert the dictionary reads the database's connection as it is now.
void NotifyStringDictionary(LocalizationDatabase* localization)
{
    if (Localization::StringDictionary* dictionary = Localization::GetStringDictionary())
        dictionary->NotifyDatabaseUpdated(localization ? localization->GetConnection() : nullptr);
}

// modId and title are printed with %s and must not be null. An index enters the missing list only
// if its mod id was non-null, and the caller swaps a null title for empty text. downloadable is
// set on every path.
std::string MissingModLine(const char* subscription, const char* modId, const char* title, bool& downloadable)
{
    // snprintf cuts longer text to 1023 characters plus the terminator, so a long title shortens
    // the log line and cannot overrun the buffer.
    char line[1024];
    uint64_t id = 0;
    if (!subscription || !*subscription)
    {
        downloadable = false;
        std::snprintf(line, sizeof line, "[0] %s - %s (Cannot download, no subscription id)", modId, title);
    }
    else if (!ParseSubscriptionId(subscription, id))
    {
        downloadable = false;
        std::snprintf(line, sizeof line, "[%s] %s - %s (Cannot download, invalid subscription id)", subscription, modId,
                      title);
    }
    else
    {
        downloadable = true;
        std::snprintf(line, sizeof line, "[%s] %s - %s", subscription, modId, title);
    }
    return line;
}
} // namespace

void AppModdingFramework::LogModConfiguration(const std::vector<uint32_t>& mods)
{
    if (mods.empty())
    {
        m_framework->LogMessage("No active mods.");
        return;
    }
    m_framework->LogMessage("Mods:");
    for (uint32_t mod : mods)
    {
        std::string name;
        m_framework->GetModDisplayName(mod, name);
        m_framework->LogMessage(name.c_str());
    }
}

void AppModdingFramework::LogComponentConfiguration(const std::vector<uint32_t>& components)
{
    if (components.empty())
    {
        m_framework->LogMessage("No active mods.");
        return;
    }
    // Runs parallel to components: owners[i] is the row of the mod that owns components[i], or 0
    // when the lookup fails, which is logged as "Unknown Mod". Components 11, 12, 20 owned by 3,
    // 3, 5 give mod 3 with two entries, then mod 5 with one.
    std::vector<uint32_t> owners;
    for (uint32_t component : components)
    {
        uint32_t mod = 0;
        if (!m_framework->GetModRowIdByComponentRowId(component, mod))
            mod = 0;
        owners.push_back(mod);
    }
    std::vector<uint32_t> mods = owners;
    mods.erase(std::unique(mods.begin(), mods.end()), mods.end());
    m_framework->LogMessage("Mods:");
    for (uint32_t mod : mods)
    {
        std::string name = "Unknown Mod";
        if (mod != 0)
            m_framework->GetModDisplayName(mod, name);
        m_framework->LogMessage(name.c_str());
        for (size_t i = 0; i < components.size(); ++i)
        {
            if (owners[i] != mod)
                continue;
            std::string component;
            m_framework->GetComponentDisplayName(components[i], component);
            m_framework->LogMessage((" * " + component).c_str());
        }
    }
}

// missing holds positions in the enabled-mod list, not row ids. ConfigureGameContent calls this
// only once a subscription service exists and every missing subscription id has parsed, which is
// why subscriptions is used without a test.
void AppModdingFramework::StartDownloads(const std::vector<uint32_t>& missing, Result& result)
{
    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    Modding::SubscriptionService* subscriptions = m_framework->GetSubscriptionService();
    m_framework->LogMessage("Attempting to download all missing mods.");
    for (uint32_t index : missing)
    {
        uint64_t id = 0;
        if (!configuration || !ParseSubscriptionId(configuration->GetEnabledModSubscriptionId(index), id))
            continue;
        // The load sequence repeats configure while it waits: a download already under way
        // is neither started nor counted again.
        if (std::find(m_pendingDownloads.begin(), m_pendingDownloads.end(), id) != m_pendingDownloads.end())
        {
            result.flags |= Result::kDownloadsPending;
            continue;
        }
        // Recording the id at once also handles repeats inside this loop: if two missing mods
        // share an id, the second finds it pending and m_queuedDownloads rises by one, not two. A
        // start that fails records nothing, so a later run tries that id again.
        if (subscriptions->StartDownload(id))
        {
            result.flags |= Result::kDownloadsPending;
            m_pendingDownloads.push_back(id);
            ++m_queuedDownloads;
            m_downloadWait.SetPeriod(0);
        }
    }
}

// Picks the target mods, then reverts and rebuilds the databases only if the mods, the settings or
// the localization stamp differ from the last run. The previous contents of result are
// overwritten, and the same object is returned.
Result& AppModdingFramework::ConfigureGameContent(Result& result)
{
    const ScopedLock lock = Lock();
    Modding::Framework& framework = *m_framework;
    // Cleared before the configuration is read, so a change flagged later in the run is still
    // there for the next one.
    ClearConfigurationDirty();
    framework.LogMessage("Configuring game content");
    result.flags = Result::kSucceeded;
    result.code = Result::kNoError;

    framework.LogMessage("Current Configuration:");
    LogModConfiguration(m_currentMods);

    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    std::vector<uint32_t> target;
    std::vector<uint32_t> missing;
    // Without a configuration the count is 0, so the target is empty and the game is set up as if
    // no mods were enabled.
    const uint32_t count = configuration ? configuration->GetEnabledModCount() : 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const char* modId = configuration->GetEnabledModId(i);
        if (!modId)
            continue;
        // target collects framework rows, while missing collects list positions, because a mod
        // without a row can only be described through the configuration. If the framework is not
        // initialized, every entry that has an id counts as missing.
        uint32_t row = 0;
        if (framework.IsInitialized() && framework.GetFirstModRowIdByModId(modId, row))
            target.push_back(row);
        else
            missing.push_back(i);
    }

    if (!missing.empty())
    {
        framework.LogMessage("The following mods are missing:");
        bool anyUndownloadable = false;
        for (uint32_t index : missing)
        {
            const char* modId = configuration->GetEnabledModId(index);
            const char* title = configuration->GetEnabledModTitleKey(index);
            bool downloadable = false;
            const std::string line = MissingModLine(configuration->GetEnabledModSubscriptionId(index), modId,
                                                    title ? title : "", downloadable);
            anyUndownloadable = anyUndownloadable || !downloadable;
            framework.LogMessage(line.c_str());
        }
        // One undownloadable mod stops the downloads for all: if one of three missing mods has no
        // subscription id, none is started and the run ends with kMissingMods.
        if (anyUndownloadable)
        {
            framework.LogMessage("Some missing mods cannot be downloaded!");
            framework.LogMessage("Rolling back to a clean configuration.");
            result.flags |= Result::kRolledBack;
            result.code = Result::kMissingMods;
        }
        else if (!framework.GetSubscriptionService())
        {
            framework.LogMessage("Modding Framework does not have an initialized Subscription Service and therefore "
                                 "cannot download missing mods.");
            framework.LogMessage("Rolling back to a clean configuration.");
            result.flags |= Result::kRolledBack;
            result.code = Result::kMissingMods;
        }
        else
        {
            StartDownloads(missing, result);
            if (result.flags & Result::kDownloadsPending)
            {
                framework.LogMessage("Downloads queued! Waiting for the content to download before continuing.");
                framework.LogMessage("Rolling back to a clean configuration for now.");
                // code stays kNoError here, so a run that waits for downloads keeps kSucceeded
                // although it is configured without mods. kDownloadsPending is what tells it apart
                // from a finished run.
                result.flags |= Result::kRolledBack;
            }
        }
    }
    // A rollback gives up the mods that were found too: with four found and one undownloadable,
    // the target holds none, not four.
    if (result.flags & Result::kRolledBack)
        target.clear();

    framework.LogMessage("Target Configuration:");
    LogModConfiguration(target);
    // The comparison includes order, so rows 3, 7 and rows 7, 3 count as different targets and
    // cause a rebuild.
    if (target != m_currentMods)
    {
        m_currentMods = target;
        result.flags |= Result::kContentChanged;
    }
    LocalizationDatabase* localization = Localizations();
    // The mods can be unchanged while the localization database is not, for example after an
    // update pass reverted it and left -1 in this stamp.
    if (localization && LocalizationChangeCount(localization) != m_configureLocalizationStamp)
        result.flags |= Result::kContentChanged;
    // Listed from m_currentMods, so this must come after the assignment above. It is compared
    // separately because the same mods may yield another list of settings.
    std::vector<uint32_t> settings;
    if (framework.IsInitialized())
        framework.ListSettings(m_currentMods, settings);
    if (settings != m_appliedSettings)
    {
        m_appliedSettings = settings;
        result.flags |= Result::kContentChanged;
    }

    if (result.flags & Result::kContentChanged)
    {
        framework.LogMessage("Game configuration needs to change to match target config.");
        framework.LogMessage("Performing pre-configure processing.");
        RaiseResult<SerialEvent::BeforeGameplayContentConfigure>(0, 0);
        RemoveModIcons();

        framework.LogMessage("Rebuilding configuration database.");
        bool localizationReverted = false;
        int32_t localizationCount = 0;
        if (localization)
        {
            localizationReverted = localization->RevertToOriginal();
            framework.LogMessage(localizationReverted ? "Reverted Localization database to its original state."
                                                      : "Localization database unchanged, no rollback needed.");
            // Counted after the revert, so the later comparison sees only what applying the
            // settings wrote. If the count is 10 here and 25 afterwards, the settings changed the
            // database and the dictionary is notified.
            localizationCount = LocalizationChangeCount(localization);
        }
        App::ApplicationServices* app = App::ApplicationServices::Get();
        ConfigurationDatabase* configurationDatabase = app ? app->GetConfigurationDatabase() : nullptr;
        const bool configurationReverted = configurationDatabase && configurationDatabase->RevertToOriginal();
        framework.LogMessage(configurationReverted ? "Reverted Configuration database to its original state."
                                                   : "Configuration database unchanged, no rollback needed.");

        framework.LogMessage("Applying settings.");
        if (framework.IsInitialized())
            framework.ApplySettings(m_appliedSettings);
        if (configurationDatabase && !configurationDatabase->Validate())
            framework.LogWarning("Configuration database is in an invalid state!");
        // Taken after the settings are applied, so this run's own writes do not look like a change
        // to the next one.
        m_configureLocalizationStamp = LocalizationChangeCount(localization);
        // The revert also removed what the last update pass wrote to localization. No count of
        // zero or more equals -1, so the next update pass sees a mismatch and applies its
        // components again, even if they are the same.
        m_updateLocalizationStamp = -1;
        RebuildIcons();
        if (result.code == Result::kNoError)
            result.flags |= Result::kSucceeded;
        else
            result.flags &= static_cast<uint8_t>(~Result::kSucceeded);
        // The dictionary needs telling after a revert even if the settings then wrote nothing, and
        // after new writes even if there was nothing to revert.
        if (localization && (localizationReverted || LocalizationChangeCount(localization) != localizationCount))
            NotifyStringDictionary(localization);
        RaiseResult<SerialEvent::AfterGameplayContentConfigure>(result.flags, result.code);
        if (configurationDatabase)
            configurationDatabase->SaveDebugCopy();
    }
    else
    {
        framework.LogMessage("Game configuration matches target configuration.");
    }

    // A run whose mods cannot be obtained is no success, whether or not anything changed.
    if (result.code != Result::kNoError)
        result.flags &= static_cast<uint8_t>(~Result::kSucceeded);

    // A run that waits for downloads queues no finished event, so listeners do not take the
    // temporary mod-free setup for the final outcome.
    if (!(result.flags & Result::kDownloadsPending))
    {
        if (auto record = Events::Queue<SerialEvent::FinishedGameplayContentConfigure>())
        {
            record->m_uResultFlags = result.flags;
            record->m_uResult = static_cast<uint32_t>(result.code);
        }
    }
    if (result.flags & Result::kSucceeded)
        framework.LogMessage("Successfully reconfigured game.");
    else
        framework.LogWarning("There were issues reconfiguring the game.");
    return result;
}

// Uses the discovery service when there is one, otherwise the framework's own list. An
// uninitialized framework gives an empty list and true; false can come only from the discovery
// service.
bool AppModdingFramework::DiscoverComponents(const std::vector<uint32_t>& mods, std::vector<uint32_t>& components)
{
    components.clear();
    if (!m_framework->IsInitialized())
        return true;
    if (Modding::ComponentDiscoveryService* discovery = m_framework->GetComponentDiscoveryService())
        return discovery->DiscoverComponents(mods, components);
    m_framework->ListComponents(mods, components);
    return true;
}

Result& AppModdingFramework::UpdateGameContent(Result& result)
{
    // ConfigureGameContent takes the same lock while it is held here, so Lock must allow re-entry
    // on one thread. Callers should not hold it themselves: the unlock further down gives back
    // only this function's hold, and the Game Core thread would still be kept waiting.
    ScopedLock lock = Lock();
    Modding::Framework& framework = *m_framework;
    // The configure outcome stays in this local and reaches listeners through its own events;
    // result describes the update pass alone.
    Result configured;
    ConfigureGameContent(configured);

    framework.LogMessage("Updating game content");
    // Unlike configure, this keeps the caller's other flag bits and resets only the change and
    // download bits.
    result.flags = static_cast<uint8_t>((result.flags & ~(Result::kContentChanged | Result::kDownloadsPending)) |
                                        Result::kSucceeded);
    result.code = Result::kNoError;
    framework.LogMessage("Current Configuration:");
    LogComponentConfiguration(m_appliedComponents);

    std::vector<uint32_t> components;
    // If discovery fails, m_appliedComponents stays as it was and the previous set remains in use.
    if (DiscoverComponents(m_currentMods, components) && components != m_appliedComponents)
    {
        m_appliedComponents = components;
        result.flags |= Result::kContentChanged;
    }
    LocalizationDatabase* localization = Localizations();
    if (localization && LocalizationChangeCount(localization) != m_updateLocalizationStamp)
        result.flags |= Result::kContentChanged;
    framework.LogMessage("Target Configuration:");
    LogComponentConfiguration(m_appliedComponents);

    if (result.flags & Result::kContentChanged)
    {
        m_activeMods.clear();
        for (uint32_t component : m_appliedComponents)
        {
            uint32_t mod = 0;
            if (framework.IsInitialized() && framework.GetModRowIdByComponentRowId(component, mod))
                m_activeMods.push_back(mod);
        }
        // std::unique removes only neighbouring repeats, so the sort must come first: owners 9, 4,
        // 9 become 4, 9, 9 and then 4, 9.
        std::sort(m_activeMods.begin(), m_activeMods.end());
        m_activeMods.erase(std::unique(m_activeMods.begin(), m_activeMods.end()), m_activeMods.end());
        UpdateRequiredMods(m_appliedComponents);

        framework.LogMessage("Game content needs to change to match target config.");
        framework.LogMessage("Performing pre configure processing.");
        // Script game data is released here, before the game context is cleared and the DLL
        // unloaded. RebuildGameInfo brings it back near the end, once the databases and the
        // library are ready.
        PreContentChange();
        RemoveModIcons();

        framework.LogMessage("Unloading Gameplay DLL.");
        // Clearing waits for the Game Core thread, whose host calls may take this lock.
        lock.unlock();
        GameCoreController::Get()->ClearGameContext();
        lock.lock();
        GameCore::UnloadGameplayDll();
        framework.LogMessage("Reloading Gameplay DLL.");
        // A failed reload does not end the pass: the databases are still rebuilt and the closing
        // events raised. If applying the components fails as well, kApplyFailed replaces this
        // code.
        if (!ReloadGameplayLibrary(true))
            result.code = Result::kReloadFailed;

        bool localizationReverted = false;
        int32_t localizationCount = 0;
        if (localization)
        {
            localizationReverted = localization->RevertToOriginal();
            framework.LogMessage(localizationReverted ? "Reverted Localization database to its original state."
                                                      : "Localization database unchanged, no rollback needed.");
            localizationCount = LocalizationChangeCount(localization);
        }
        framework.LogMessage("Rebuilding gameplay database.");
        App::ApplicationServices* app = App::ApplicationServices::Get();
        GameplayDatabase* gameplay = app ? app->GetGameplayDatabase() : nullptr;
        const bool gameplayReverted = gameplay && gameplay->RevertToOriginal();
        framework.LogMessage(gameplayReverted ? "Reverted Gameplay database to its original state."
                                              : "Gameplay database unchanged, no rollback needed.");

        framework.LogMessage("Applying mod components.");
        // With an uninitialized framework nothing is applied and the step counts as done, which
        // leaves the reverted databases as they are.
        if (!framework.IsInitialized() || framework.ApplyComponents(m_appliedComponents))
        {
            framework.LogMessage("Applied all components of enabled mods.");
        }
        else
        {
            framework.LogError("Failed to apply enabled components.");
            result.code = Result::kApplyFailed;
        }
        if (gameplay && !gameplay->Validate())
            framework.LogError("Gameplay database failed validation!  See Database.log for additional details.");
        m_updateLocalizationStamp = LocalizationChangeCount(localization);
        // The revert above also took away the text that the configure pass had applied, so its
        // stamp is voided and the next configure run rebuilds.
        m_configureLocalizationStamp = -1;
        RebuildIcons();
        if (localization && (localizationReverted || LocalizationChangeCount(localization) != localizationCount))
        {
            framework.LogMessage("Localization database has been updated.  Caching data.");
            NotifyStringDictionary(localization);
        }

        framework.LogMessage("Initializing Gameplay DLL.");
        // Comes after the databases are reverted and the components applied, so the library starts
        // up on the final content.
        InitializeGameplayLibrary();
        framework.LogMessage("Reloading Tuner states.");
        ReloadTunerScripts();
        framework.LogMessage("Saving a debug version of the gameplay database.");
        if (gameplay)
            gameplay->SaveDebugCopy();

        framework.LogMessage("Performing post configure processing.");
        if (result.code == Result::kNoError)
            result.flags |= Result::kSucceeded;
        else
            result.flags &= static_cast<uint8_t>(~Result::kSucceeded);
        if (App::ScriptingServices* scripting = App::ScriptingServices::Get())
            scripting->RebuildGameInfo();
        // Listeners receive only the low three flag bits; result keeps all of them for the caller.
        RaiseResult<SerialEvent::AfterGameplayContentChange>(result.flags & 0x7, result.code);
    }
    else
    {
        framework.LogMessage("Game configuration matches target configuration.");
        // Needed even without a content change, since the configuration's required list may differ
        // from the applied components for other reasons.
        UpdateRequiredMods(m_appliedComponents);
    }
    // Raised whether or not content changed, while AfterGameplayContentChange is raised only after
    // a rebuild.
    RaiseResult<SerialEvent::FinishedGameplayContentChange>(result.flags & 0x7, result.code);
    if (result.flags & Result::kSucceeded)
        framework.LogMessage("Successfully reconfigured game.");
    else
        framework.LogWarning("There were issues reconfiguring the game.");
    return result;
}

// Gives sorted ids without repeats, a form UpdateRequiredMods can compare directly. Components
// whose owner or mod id cannot be looked up are left out.
void AppModdingFramework::GetModIdsOfComponents(const std::vector<uint32_t>& components, std::vector<std::string>& ids)
{
    ids.clear();
    if (!m_framework->IsInitialized())
        return;
    for (uint32_t component : components)
    {
        uint32_t mod = 0;
        std::string id;
        if (m_framework->GetModRowIdByComponentRowId(component, mod) && m_framework->GetModIdByModRowId(mod, id))
            ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

// Makes the configuration's required mods match the owners of the given components. Returns true
// only when the list was rewritten, and false when it already matched or there is no
// configuration.
bool AppModdingFramework::UpdateRequiredMods(const std::vector<uint32_t>& components)
{
    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    if (!configuration)
        return false;
    std::vector<std::string> required;
    for (uint32_t i = 0; i < configuration->GetRequiredModCount(); ++i)
    {
        const char* id = configuration->GetRequiredModId(i);
        required.emplace_back(id ? id : "");
    }
    // wanted comes back sorted, so sorting this side makes the comparison ignore order: required
    // b, a equals wanted a, b and nothing is rewritten.
    std::sort(required.begin(), required.end());
    std::vector<std::string> wanted;
    GetModIdsOfComponents(components, wanted);
    if (required == wanted)
        return false;
    configuration->ClearRequiredMods();
    for (const std::string& id : wanted)
    {
        uint32_t row = 0;
        if (m_framework->GetFirstModRowIdByModId(id.c_str(), row))
            configuration->AddRequiredMod(row);
    }
    return true;
}

// Reduces the enabled list to the mods that own at least one discovered component. Enabled rows 7,
// 3, 5 with component owners 3, 7, 3 end up as 3, 7: ordered by row, without repeats, and without
// 5.
bool AppModdingFramework::NormalizeEnabledMods(GameCoreConfiguration& configuration)
{
    const ScopedLock lock = Lock();
    std::vector<uint32_t> mods;
    for (uint32_t i = 0; i < configuration.GetEnabledModCount(); ++i)
    {
        uint32_t row = 0;
        const char* id = configuration.GetEnabledModId(i);
        if (id && m_framework->IsInitialized() && m_framework->GetFirstModRowIdByModId(id, row))
            mods.push_back(row);
    }
    std::vector<uint32_t> components;
    DiscoverComponents(mods, components);
    std::vector<uint32_t> owners;
    for (uint32_t component : components)
    {
        uint32_t mod = 0;
        if (m_framework->GetModRowIdByComponentRowId(component, mod))
            owners.push_back(mod);
    }
    std::sort(owners.begin(), owners.end());
    owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
    // The old list is the source for everything above, so it may be cleared only after the owners
    // have been worked out.
    configuration.ClearEnabledMods();
    for (uint32_t mod : owners)
        configuration.AddEnabledMod(mod);
    return true;
}

// The event goes out first, so its listeners run while the import catalog, script lists and game
// data still exist.
void AppModdingFramework::PreContentChange()
{
    RaiseResult<SerialEvent::BeforeGameplayContentChange>(0, 0);
    DestroyImportCatalog();
    m_gameplayScripts.clear();
    m_userInterfaces.clear();
    if (App::ScriptingServices* scripting = App::ScriptingServices::Get())
        scripting->ReleaseGameData();
}

// data is cast without a check, so this may be bound only to events that carry
// ContentConfigureData. Null data and successful runs are ignored; a run that ended with
// kMissingMods lacks kSucceeded and makes the player leave the network game.
void AppModdingFramework::OnConfigureFinished(const void* data)
{
    const auto* result = static_cast<const SerialEvent::ContentConfigureData*>(data);
    if (!result || (result->m_uResultFlags & Result::kSucceeded))
        return;
    NetworkManager::AbandonGame(8);
}

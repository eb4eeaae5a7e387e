#pragma once
// The single sign-on API (id 8): signs the player on and off, shows the sign-on menu, loads the
// sign-on strings and starts and stops the SDK's networking. It owns the record of the current
// logon that the rest of the SDK reads through the accessors. It never draws: every dialogue
// is a question to the application's listener, or, on the command thread, a UI item the
// command thread waits on until the application pumps.
#include <cstdint>
#include <mutex>
#include <optional>

#include "Tamber/Auth/LegalAcceptance.h"
#include "Tamber/Framework/APIPluggable.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/DispatchCommand.h"
#include "Tamber/Framework/SignedOnPlayer.h"
#include "Tamber/Framework/Singleton.h"
#include "Tamber/Framework/String.h"
#include "Tamber/Framework/ThreadCommand.h"
#include "Tamber/SSO/SSO_Listener.h"
#include "Tamber/SSO/TokenSettings.h"
#include "Tamber/Session/SignOnHook.h"

namespace tamber {

// The state of one logon, from its first attempt to its delivery (LogonFlow.cpp), and what a
// step of it leads to: the next step, the finish, or the end with the run's answer.
struct LogonRun;
enum class LogonStep { Next, Finish, Return };
// The state of one offline terms check (OfflineCheck.cpp).
struct OfflineTosRun;
class Legal;

// Call flags: bits 0 to 15 are the sign-on call's own, results carry bits 16 to 31 only.
inline constexpr uint32_t TAMBER_LOGON_CREATE = 0x1;
inline constexpr uint32_t TAMBER_LOGON_PLATFORM = 0x4;
inline constexpr uint32_t TAMBER_LOGON_LINK = 0x8;
inline constexpr uint32_t TAMBER_LOGON_UNLINK = 0x10;
inline constexpr uint32_t TAMBER_LOGON_UPGRADE = 0x20;
inline constexpr uint32_t COMMON_SILENT = 0x10000;
inline constexpr uint32_t COMMON_DONT_SHOW_BUSY = 0x20000;
inline constexpr uint32_t TAMBER_LOGON_TOKEN_ONLY = 0x40000;
inline constexpr uint32_t TAMBER_LOGON_MERGED_AGE_GATE = 0x80000;
inline constexpr uint32_t TAMBER_LOGON_LEGACY_TOS = 0x200000;
inline constexpr uint32_t TAMBER_LOGON_NO_ANONYMOUS_ACCOUNTS = 0x400000;
inline constexpr uint32_t COMMON_ASYNC = 0x800000;
inline constexpr uint32_t COMMON_NO_OFFLINE_MODE = 0x1000000;
inline constexpr uint32_t COMMON_SKIP_OFFLINE_TOS = 0x4000000;
inline constexpr uint32_t COMMON_INTERNAL = 0x8000000;
inline constexpr uint32_t COMMON_CACHE_ONLY = 0x10000000;
inline constexpr uint32_t COMMON_FAILURE_STATUS_ONLY = 0x20000000;

// The mode a logon's flags name in log lines, first match wins.
struct SsoModeName {
    uint32_t flag;
    const char* name;
};
inline constexpr SsoModeName kSsoModeNames[] = {
    {TAMBER_LOGON_CREATE, "CREATE"}, {TAMBER_LOGON_LINK, "LINK"},        {TAMBER_LOGON_UPGRADE, "UPGRADE"},
    {TAMBER_LOGON_UNLINK, "UNLINK"}, {TAMBER_LOGON_TOKEN_ONLY, "TOKEN"}, {TAMBER_LOGON_PLATFORM, "LOGON PLATFORM"},
};
const char* ssoModeName(uint32_t flags);

// Result names by value; "UNKNOWN" for any other.
const char* ssoResultName(int32_t result);

// The record of the current logon.
struct SessionStatus {
    int32_t accountType = 0;
    bool isNewPlayer = true;
    bool firstTimeInApp = true;
    bool isVerified = false;
    int32_t onlineServicePlatform = 0;
    int32_t platformType = 3;
    int32_t onlineStoreType = 0;
    bool isCached = false;
    string sessionId;
    bool heartbeatsOff = false;
    string playerId;
    string fullAccountId;
    string firstPartyPlayerId;
    string encryptedFirstPartyPlayerId;
    string firstPartyLocalPlayerId;
    bool offlineLegalAgreed = false;
    bool legalOptional = false;
    uint32_t logonFlags = 0;
    bool logonInProgress = false;

    void reset() { *this = SessionStatus{}; }
};

class SSO_API : public APIPluggable, public HeapSingleton<SSO_API>, public SignedOnPlayer, public SignOnHook {
public:
    // Command types of the queued calls; the dispatch states of their results.
    enum Command : int32_t {
        kLogon = 1,
        kLogoff = 2,
        kMenu = 3,
        kUITest = 4,
        kLoadStrings = 5,
        kStartNetwork = 7,
        kCheckOfflineTOS = 8,
    };
    static constexpr int32_t kDispatchApiType = 2;
    static constexpr int32_t kCompletionState = 11;
    static constexpr int32_t kBusyState = 12;
    static constexpr uint32_t kOptions = 0x80E3;
    static constexpr float kBusyTimeoutSeconds = 60.0f;

    // The application's completion; kept in the queues' callback slot.
    using Completion = void (*)(int32_t command, int32_t packedResult, void* results);

    class CommandHandler : public ThreadCommand::Handler {
    public:
        int32_t handleCommand(int32_t state, int32_t command, uint32_t flags, uint64_t* out, Container* params,
                              void* userData, ThreadCommand::Callback callback) override;
    };
    class DispatchHandler : public DispatchCommand::Handler {
    public:
        int32_t handleEvent(int32_t state, uint32_t flags, int32_t* result, DispatchCommand* dispatcher) override;
        int32_t handleCallback(int32_t value, int32_t command, int32_t packedResult, void* userData,
                               DispatchCommand::Callback callback) override;
    };

    // The listener's questions as UI items with wait set: the command thread blocks until the
    // application's pump has answered them.
    class UiPollingReceiver final : public SSO_Listener {
    public:
        int32_t GetMenuChoice(const char* title, const char* body, const char* buttons, Container* answer) override;
        int32_t GetLogonInfo(const char* title, const char* body, const char* buttons, Container* answer) override;
        int32_t GetPlatformInfo(Container* answer) override;
        int32_t GetNewAccountInfo(const char* title, const char* body, const char* buttons, Container* answer) override;
        int32_t GetDOBInfo(const char* title, const char* body, const char* buttons, Container* answer) override;
        int32_t GetTOSAccept(const char* title, const char* body, const char* buttons, Container* answer) override;
        int32_t GetLegalAccept(const char* title, const char* body, const char* buttons, Container* documents,
                               Container* answer) override;
        int32_t ConnectionStatus(const char* title, const char* body, const char* buttons) override;
        int32_t LoggedOff(const char* title, const char* body, const char* buttons) override;
        int32_t SetBusyStatus(const char* text, uint8_t show, float timeoutSeconds) override;

        // A platform call's status is dropped while the application keeps networking off.
        int32_t platformConnectionStatus(const char* title, const char* body, const char* buttons);
    };

    SSO_API();
    ~SSO_API() override;
    SSO_API(const SSO_API&) = delete;
    SSO_API& operator=(const SSO_API&) = delete;

    static void registerApi();

    int32_t init(Container& clientSettings) override;
    void deinit() override;
    void onPortvaneOnline() override;
    void onPortvaneOffline() override;
    void onLoggedOn(bool) override {}
    void onLoggedOff() override {}
    void onFailedLogon() override {}
    void onServiceDefsRetrieved(bool isConfigOnly) override;
    void onClientConfig(Container* config) override;
    const string& getName() override;
    const string& getServiceName() override;
    int32_t getApiId() override { return TAMBER_API_SSO_API; }
    // Published with the instance (HeapSingleton): the rows below read the signed-on player
    // and the session signs on again through them.
    static void publishFaces(SSO_API* instance)
    {
        SignedOnPlayer::publish(instance);
        SignOnHook::publish(instance);
    }

    // Public calls: 101 when queued with COMMON_ASYNC, -1 before the API was added.
    // Logon answers a refused flag combination at once, before anything is queued.
    int32_t Logon(int32_t command, uint32_t flags, Container* results, Completion callback);
    // The offline terms check: the cached legal documents shown, the answer kept per user.
    int32_t CheckOfflineTOS(int32_t command, uint32_t flags, Container* results, Container* loginInfo,
                            Completion callback, bool fromLogon);
    int32_t Logoff(int32_t command, uint32_t flags, Completion callback);
    int32_t Menu(int32_t command, uint32_t flags, Container* results, Completion callback);
    int32_t UITest(int32_t command, uint32_t flags);
    // The "sso" strings of a locale (which becomes the SDK's); flag 0x1 reloads loaded ones.
    int32_t LoadStrings(int32_t command, uint32_t flags, const char* locale, Completion callback);
    int32_t startNetwork(int32_t command, uint32_t flags, Container* results, Completion callback);
    // Synchronous; 0, or -1 when the network was not started.
    int32_t stopNetwork();

    // Accessors; read on any thread without a lock.
    int32_t getLoginState() const;
    int32_t getAccountType() const
    {
        RecordLock hold(m_recordLock);
        return activeRecord().accountType;
    }
    const string& getPlayerId() const { return activeRecord().playerId; }
    const string& getSessionId() const { return m_sessionStatus.sessionId; }
    const string& getFullAccountId() const { return m_sessionStatus.fullAccountId; }
    const string& getFirstPartyPlayerId() const { return m_sessionStatus.firstPartyPlayerId; }
    const string& getFirstPartyLocalPlayerId() const { return m_sessionStatus.firstPartyLocalPlayerId; }
    bool isNewPlayer() const { return m_sessionStatus.isNewPlayer; }

    // The signed-on player's face.
    int32_t signedOnLoginState() const override { return getLoginState(); }
    int32_t signedOnAccountType() const override { return getAccountType(); }
    const string& signedOnPlayerId() const override { return getPlayerId(); }
    const string& signedOnFirstPartyPlayerId() const override { return getFirstPartyPlayerId(); }
    const string& signedOnFirstPartyLocalPlayerId() const override { return getFirstPartyLocalPlayerId(); }
    // The session's sign-on hook.
    int32_t signOnAgain(int32_t command) override;
    void resetLogonRecord() override
    {
        RecordLock hold(m_recordLock);
        m_sessionStatus.reset();
    }
    bool isVerified() const { return m_sessionStatus.isVerified; }
    bool hasPlayedApp() const { return !m_sessionStatus.firstTimeInApp; }
    bool isPlatformMode() const { return (m_sessionStatus.logonFlags & TAMBER_LOGON_PLATFORM) != 0; }
    bool isFullAccount() const;
    bool canUpgradeAccount() const;
    bool hasRefreshToken() const;
    int32_t getNetworkState() const;
    // 0 on, -1 off.
    int32_t getNetworkSwitch() const;
    bool isBusy() const { return false; }

    // The text of a key in the "sso" strings; "undef" when the key is empty or missing.
    string getString(const char* key);
    // The label of a button code in a "{code=label&...}" list; "undef" when absent.
    static string getButtonLabel(const char* buttons, int32_t code);
    // 100 loaded but not current, 0 loaded and current, else -1; the strings go to out.
    int32_t areStringsPresent(const char* locale, Container** out);
    string getManifestString(bool legacy, const char* key);
    string getOfflineString(bool offline, const char* key);
    string getExtendedString(const char* extension, const char* key);
    // Replaces the "sso" strings (a copy is kept).
    void setStrings(const Container& strings);
    Container& strings() { return m_strings; }

    bool showBusy(bool interactive, const char* text, float timeoutSeconds, uint32_t flags);
    void hideBusy(uint32_t flags);
    // The listener a call uses: the queued form on the command thread for an async call.
    SSO_Listener* listenerFor(uint32_t flags);

    int32_t dispatcherId() const { return m_dispatcherId; }
    void setDispatcherIdForTests(int32_t id) { m_dispatcherId = id; }
    int32_t commandHandlerIndex() const { return m_commandHandlerIndex; }

    bool displayCapacity = true;
    bool displayWhitelist = true;
    bool displayServersDown = true;
    bool alwaysDisplayOfflineStatus = true;
    bool displayOfflineStatusNoNetworking = false;
    bool assertTelemetry = false;
    bool offline_info = false;
    bool offline_1stparty_info = false;
    bool m_isPortvaneOnline = false;
    bool legalTextUnavailable = false;
    SessionStatus m_sessionStatus;
    SessionStatus m_savedSessionStatus;
    // Held by the command thread where the logon record switches (a logon begins or ends, the
    // offline check or a log-off sets it) and by the state reads of other threads (the
    // connection mode, the C interface), so they see one whole record. Never held across a
    // call that waits for the application.
    using RecordLock = std::lock_guard<std::recursive_mutex>;
    mutable std::recursive_mutex m_recordLock;
    int32_t previousLoginState = 0;
    // A logon refused because the account belongs to another online-service platform.
    bool refusedOtherPlatform = false;

    // Offline legal records (OfflineRecords.cpp): the user key of an e-mail is its 64-bit
    // FNV-1a (bytes unsigned, 0 for an empty text) as 32 hex digits in the plain id cipher.
    static uint64_t offlineEmailHash(const char* email);
    static string offlineEmailKey(const char* email);
    // True when the user's record exists; it is copied into legalRecord.
    bool readLegalInfo(uint32_t flags, Container& platformInfo, Container& loginInfo, Container& legalRecord);
    bool writeLegalInfo(uint32_t flags, bool agreed, Container& loginInfo, Container& legalRecord);
    // The client settings go to the API manager (and its client info file).
    bool saveClientSettings();
    Container* clientSettings() { return m_clientSettings; }

    // The offline fallback of a failed logon or menu: the offline terms check, the status
    // dialogue; delivers the result itself.
    int32_t CheckOffline(int32_t result, int32_t command, uint32_t flags, SSO_Listener* target, Container& loginInfo,
                         Container* results, Completion callback);

    // Age gate, terms and legal agreements (AgeGateLegal.cpp). Each answers true when the
    // gate did not pass (choice 0 cancelled, -1 failed), ReadTOS and ReadLegal whether the
    // player agreed.
    static bool readStatus(Container& answer, int32_t& status);
    bool GetDOB(bool invalidDate, uint32_t flags, int32_t& choice, Container& response, Container& age,
                SSO_Listener* target);
    bool verifyDOB(int32_t& choice, Container& response, Container& age, bool& dateGiven);
    bool checkNewAccountAge(int32_t& choice, Container& response, Container& answer, Container& age, bool& dateGiven);
    bool ReadTOS(bool& asked, Container& response, Container& tosRecord, SSO_Listener* target);
    bool ReadLegal(uint32_t flags, bool& asked, bool& allAccepted, bool& optional, Container& response,
                   Container& legalRecord, SSO_Listener* target, const string& region, bool offline);
    // One document the player asked to read, window by window; true when they rejected it.
    bool readLegalDocument(uint32_t flags, LegalAcceptance::ReadRequest& read, Container& answers, Container& documents,
                           Container& legalRecord, SSO_Listener* target, Legal* legal, const string& locale,
                           const string& region, bool offline);
    // The window of a document's text the player sees, and their answer in window.
    void showLegalTextWindow(const LegalAcceptance::ReadRequest& read, Container& text, const string& docTitle,
                             const string& docBody, int32_t start, int32_t count, bool offline, SSO_Listener* target,
                             Container& window);

    // The refresh token for the next run; only ever in the object cache.
    TokenSettings tokenSettings;
    // The token settings restored and checked, the player's refresh token set from them.
    void loadTokenSettings();
    // Logged off: the stored token goes, and with it its object-cache entry.
    void dropTokenSettings();

    // A logon's flags checked against the login state before it runs or is queued: 0 or the
    // negative result it answers at once.
    int32_t validateLogonFlags(uint32_t flags) const;
    // How the outcome of a logon reads: its log line, the body key and the form of its text,
    // whether the success title goes with it and whether failure-only calls leave it out.
    // A null body shows nothing.
    struct LogonStatusText {
        enum Form { kPlain, kManifest, kOffline };
        const char* logLine;
        const char* bodyKey;
        Form form;
        bool successTitle;
        bool hiddenWhenFailureOnly;
    };
    static LogonStatusText logonStatusText(int32_t result, int32_t choice, uint32_t flags);
    // The status dialogue's title key for a logon's flags.
    static const char* statusTitleKey(uint32_t flags, bool success);
    // Logs the outcome and, unless silent, tells the player through the listener.
    void showLogonStatus(SSO_Listener* target, int32_t result, int32_t choice, uint32_t flags, bool offline);

    // Records a logon's outcome from the session start's answer and the player's answers;
    // the final result.
    int32_t setupLogonSession(int32_t result, Container& response, Container* answer, uint32_t flags);
    // Its parts: the record of a failed logon; of a successful one, the session and platform
    // fields, then the player, account and legal fields.
    void recordFailedLogon(int32_t result, Container& response, const string& firstPartyId,
                           const string& firstPartyLocalId, bool fromCache);
    int32_t recordLogonSession(int32_t result, Container& response);
    int32_t recordLogonPlayer(int32_t result, Container& response, const string& firstPartyId,
                              const string& firstPartyLocalId, bool fromCache, uint32_t flags);
    // The token store's refresh token into the token settings (not in platform mode); false
    // when the store holds none.
    bool _updateToken();

    // The application's listener (the C interface's bridge once installed); never deleted here.
    SSO_Listener* listener = nullptr;
    UiPollingReceiver pollingReceiver;

private:
    using Body = int32_t (SSO_API::*)(int32_t command, uint32_t flags, Container* results);
    struct CallRow {
        Command type;
        const char* name;
        const char* fullName;
        bool hasParams;
        bool showBusyMark;
        bool checkRegistration;
        int32_t dispatchState;
    };
    static const CallRow& rowOf(Command type);
    // The call pattern: queue with COMMON_ASYNC off the command thread, else run and deliver.
    int32_t runCall(Command type, int32_t command, uint32_t flags, Container* results, Completion callback,
                    const char* locale = nullptr);
    int32_t runBody(Command type, int32_t command, uint32_t flags, Container* results, const char* locale,
                    Completion callback);
    // The logon command (LogonFlow.cpp) and the offline check's body; both deliver themselves.
    int32_t logonBody(int32_t command, uint32_t flags, Container* results, Completion callback);
    // The logon's steps, in their order, on the state of one logon (LogonFlow.cpp).
    int32_t refuseInCachedMode(LogonRun& run);
    bool beginLogon(LogonRun& run);
    std::optional<int32_t> refuseWhenBlocked(LogonRun& run, bool stringsLoaded);
    int32_t offlineForDiscovery(LogonRun& run, int32_t result);
    void prepareAttempt(LogonRun& run);
    LogonStep chooseLogonKind(LogonRun& run);
    LogonStep askNewAccount(LogonRun& run);
    LogonStep startChosenLogon(LogonRun& run);
    LogonStep startNewAccount(LogonRun& run);
    LogonStep startWithCredentials(LogonRun& run);
    LogonStep startOnPlatform(LogonRun& run);
    LogonStep startWithRefreshToken(LogonRun& run);
    LogonStep startUnlink(LogonRun& run);
    LogonStep startUpgrade(LogonRun& run);
    LogonStep endWithoutChoice(LogonRun& run);
    LogonStep askLegalAgreement(LogonRun& run);
    int32_t startLogonSession(LogonRun& run, int32_t action, bool sendEmail, bool sendPassword, const char* busyKey);
    void reportLogon(LogonRun& run, int32_t level, const char* message);
    int32_t logonOffline(LogonRun& run, int32_t level, const char* message, Container& loginInfo);
    int32_t restoreSession(LogonRun& run, int32_t restored, bool showStatus, bool offline);
    void requestLegalAgain(LogonRun& run, int32_t silentLevel, const char* silentMessage, int32_t agreeLevel,
                           const char* agreeMessage);
    int32_t abandonLogon(LogonRun& run);
    int32_t logonOutOfMemory(LogonRun& run);
    void fillLogonResults(LogonRun& run);
    int32_t finishLogon(LogonRun& run);
    int32_t checkOfflineTosBody(int32_t command, uint32_t flags, Container* results, Container& loginInfo,
                                Completion callback, bool fromLogon);
    // The offline check's steps, in their order.
    std::optional<int32_t> checkOfflineAge(OfflineTosRun& run);
    void askOfflineLegal(OfflineTosRun& run);
    void askLegacyOfflineTos(OfflineTosRun& run, Legal* legal, Container* listed, uint32_t requestFlags,
                             const string& locale);
    void showOfflineStatus(OfflineTosRun& run);
    void deliver(int32_t state, int32_t command, uint32_t flags, int32_t result, Container* results,
                 Completion callback);
    // A queued dialogue's wait ended because the SDK is going away.
    bool dialogueAbandoned() const;
    // The legal step of a logon attempt answered -3001: age, terms and legal documents.
    enum LegalStepOutcome { kLegalDone, kLegalOffline, kLegalAbandoned };
    LegalStepOutcome legalStep(uint32_t flags, int32_t& result, int32_t choice, int32_t& savedChoice,
                               int32_t& retryReason, bool& retryAsked, Container& answer, Container& age,
                               Container& response, Container& tosRecord, Container& legalRecord, SSO_Listener* target);
    // Its legal documents, once age and terms passed; kLegalDone lets the step go on.
    LegalStepOutcome legalDocumentsStep(uint32_t flags, int32_t& result, bool& retryAsked, bool& asked,
                                        Container& answer, Container& response, Container& legalRecord,
                                        SSO_Listener* target);
    // A logon that a result 11 runs again runs once, whatever the service answers.
    int32_t m_logonDepth = 0;
    int32_t loadStringsBody(int32_t command, uint32_t flags, const char* locale);
    // The strings the SDK's locale needs, around the busy indicator; false on a failed load.
    bool internalLoadStrings(int32_t command, uint32_t flags);
    int32_t logoffBody(int32_t command, uint32_t flags, Container* results);
    int32_t menuBody(int32_t command, uint32_t flags, Container* results);
    int32_t uiTestBody(int32_t command, uint32_t flags, Container* results);
    int32_t startNetworkBody(int32_t command, uint32_t flags, Container* results);
    int32_t fullNetworkStart(int32_t command, uint32_t flags);
    // Loads the "sso" strings of a locale into the held ones; the header code of the answer.
    int32_t loadSsoStrings(int32_t command, uint32_t flags, const char* locale);
    // The supported languages the strings fall back through, refreshed inside a sign-on call.
    void refreshLanguages(uint32_t flags);
    void releaseHandlers();
    const SessionStatus& activeRecord() const
    {
        return m_sessionStatus.logonInProgress ? m_savedSessionStatus : m_sessionStatus;
    }
    friend class CommandHandler;

    CommandHandler* m_commandHandler = nullptr;
    DispatchHandler* m_dispatchHandler = nullptr;
    int32_t m_dispatcherId = 0;
    int32_t m_commandHandlerIndex = -1;
    Container* m_clientSettings = nullptr;
    Container m_strings;
    string m_stringsSection{"sso"};
};

// True when an API with id 8 was added to the manager (ready or not); else logs the caller's "without initializing"
// line.
bool ssoReady(const char* caller);

} // namespace tamber

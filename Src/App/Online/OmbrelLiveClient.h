#pragma once
// The one process-wide online client object: it owns the online client, starts it at the end
// of start-up, pumps it every frame, turns its notifications into hooks and takes it down at
// final shut-down. OmbrelLiveClient knows nothing of the game; AppOmbrelLiveClient is the
// game's side, listening to the game through the event systems.
#include "App/Online/Attributes.h"
#include "App/Online/AccountResults.h"
#include "App/Online/NotificationHandler.h"
#include "OmbrelLive/Client/IOmbrelLive.h"
#include "OmbrelLive/Core/SocketTypes.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class AppOmbrelLiveClient;

struct KeyListEntry
{
    std::string key;
    uint32_t size = 0;
    bool operator==(const KeyListEntry&) const = default;
};
struct CloudGameEntry
{
    std::string name;
    uint32_t matchId = 0;
    uint32_t value = 0;
};
struct CloudGameInfo
{
    std::string first;
    std::string second;
    std::string counted;
    uint32_t valueA = 0;
    uint32_t valueB = 0;
};
// The texts of the legal question the account service waits on, kept until it is answered, so
// a screen that was not there when it came (a game was running) can show it later.
struct LegalQuestion
{
    bool titled = false;
    std::string title;
    std::string message;
    std::string agree;
    std::string disagree;
};
struct PendingMessage
{
    std::string title;
    std::string message;
    std::string button;
};

class OmbrelLiveClient : public std::enable_shared_from_this<OmbrelLiveClient>
{
public:
    // Null until CreateAndStart, and again after Shutdown.
    static AppOmbrelLiveClient* Get();
    static bool Exists() { return Get() != nullptr; }
    static const char* GetAccountClientID();
    // User id 0 takes the store user's (or the machine's); true when no instance exists afterwards.
    static bool CreateAndStart(uint64_t userId, uint32_t buildVersion = 0);
    static void Shutdown();
    static bool SetServicePlatformTicket(const char* ticket);
    // Counts the client's updates, one a frame.
    static uint64_t GetFrameNumber();

    // The language tag the client is started with: '_' becomes '-', and everything between
    // the first and the last '-' goes (zh_Hant_TW -> zh-TW).
    static std::string LanguageTag(const char* languageType);
    // The hardware address of the first adapter with an IPv4 address, first byte most
    // significant; 0 when none gives a non-zero value.
    static uint64_t MachineUserId(const std::vector<OmbrelLive::HostAdapterInfo>& adapters);

    explicit OmbrelLiveClient(const char* projectName);
    virtual ~OmbrelLiveClient();
    OmbrelLiveClient(const OmbrelLiveClient&) = delete;
    OmbrelLiveClient& operator=(const OmbrelLiveClient&) = delete;

    bool Start(const char* appIdAndKey, const char* clientId, const char* clientSecret, const char* language,
               uint32_t buildVersion, const char* userIdText, const char* gamerTag);
    void CreateClient(const char* appIdAndKey, const char* clientId, const char* clientSecret, const char* language,
                      uint32_t buildVersion, const char* userIdText, const char* gamerTag);
    void SetDebugInfo();
    void AddNotificationHandlers();
    void AddMyZephNotificationHandlers();
    bool IsStarted() const { return m_bStarted; }
    void Update();
    OmbrelLive::IOmbrelLive* GetClient() const { return m_pClient.get(); }
    int32_t GetLastNotificationType() const { return m_iLastNotificationType; }
    const std::string& GetProjectName() const { return m_projectName; }

    // Runs the base bookkeeping of one delivered notification, then its hook.
    void Deliver(NotificationHandler& handler, const OmbrelLive::Notification& record, NotificationHandler::Hook hook);

    // Account logon and linking.
    bool CanBeginPlatformLogon() const;
    bool MyZephLogon();
    bool BeginLogonIfPossible();
    bool MyZephUpgradeAccount();
    bool CanLinkAccount() const;
    bool MyZephLinkAccount(const char* email, const char* password, bool createNewAccount);
    bool MyZephUnlinkAccount();
    bool AnswerLinkLogonData();
    bool AnswerCreateAccount();
    bool CancelCreateAccount();
    void SetAccountEmail(const char* email) { m_accountEmail = email ? email : ""; }
    void SetLogonStarted(bool started) { m_bLogonStarted = started; }
    void ClearLogonFlags();
    // Overwrites the held password before it goes.
    void ForgetPassword();

    // Legal agreements.
    bool CanRespondLegal() const;
    bool AcceptLegalDocuments();
    bool DeclineLegalDocuments();
    const std::vector<LegalDocument>& GetLegalDocuments() const { return m_legalDocuments; }
    // The last legal question, until it is answered or its logon ends; null when none.
    const LegalQuestion* GetOpenLegalQuestion() const;

    // Key/value and match requests; false without a client or when refused.
    bool KVPDataRetrieve(const char* key);
    bool KVPDataRemove(const char* key);
    bool KVPDataUpdate(const char* key, const void* data, uint32_t size);
    bool KVPDataGetEntries();
    bool MatchList();
    bool MatchListTemplate();
    bool MatchCreate();
    bool MatchJoin(uint32_t matchId);
    bool MatchGetInfo(uint32_t matchId);
    bool MatchStartMatch(uint32_t matchId);
    bool IsConnected() const { return m_pClient && m_pClient->IsConnected(); }

    // Read by the flow's tests.
    bool IsLogonStarted() const { return m_bLogonStarted; }
    bool IsLegalResponded() const { return m_bLegalResponded; }
    bool IsLinkInProgress() const { return m_bLinkInProgress; }
    bool IsLinkLogonDataPending() const { return m_bLinkLogonDataPending; }
    bool IsLogonDataResponded() const { return m_bLogonDataResponded; }
    int32_t GetLastAccountType() const { return m_iLastAccountType; }
    const std::string& GetAccountEmail() const { return m_accountEmail; }
    const std::string& GetAccountPassword() const { return m_accountPassword; }

    std::vector<KeyListEntry> keyList;
    std::vector<CloudGameEntry> cloudGames;
    std::map<uint32_t, CloudGameInfo> matchInfos;

    virtual void DoUpdate() = 0;
    virtual void OnState(NotificationHandler& handler, const OmbrelLive::Notification& record) = 0;
    virtual void OnUserState(NotificationHandler& handler, const OmbrelLive::Notification& record) = 0;
    virtual void OnConnectFailure(NotificationHandler& handler, const OmbrelLive::Notification& record) = 0;
    virtual void OnDataPush(NotificationHandler& handler, const OmbrelLive::Notification& record) = 0;
    virtual void OnGetLogonData(NotificationHandler& handler, const OmbrelLive::Notification& record) = 0;
    virtual void OnGetNewAccountData(NotificationHandler& handler, const OmbrelLive::Notification& record) = 0;
    virtual void OnLegal(NotificationHandler& handler, const OmbrelLive::Notification& record) = 0;
    virtual void OnConnectionStatus(NotificationHandler& handler, const OmbrelLive::Notification& record) = 0;
    virtual void OnLoggedOff(NotificationHandler& handler, const OmbrelLive::Notification& record) = 0;
    virtual void OnLoginStatus(NotificationHandler& handler, const OmbrelLive::Notification& record) = 0;
    virtual void OnKVPData(NotificationHandler& handler, const OmbrelLive::Notification& record) = 0;
    virtual void OnKVPDataError(NotificationHandler& handler, const OmbrelLive::Notification& record) = 0;
    virtual void OnKVPDataProgress(NotificationHandler& handler, const OmbrelLive::Notification& record) = 0;
    virtual void OnKVPDataList(NotificationHandler& handler, const OmbrelLive::Notification& record) = 0;
    virtual void OnMatchListData(NotificationHandler& handler, const OmbrelLive::Notification& record) = 0;
    virtual void OnMatchJoin(NotificationHandler& handler, const OmbrelLive::Notification& record) = 0;
    virtual void OnMatchGetInfo(NotificationHandler& handler, const OmbrelLive::Notification& record) = 0;

    // The shut-down wait for an idle account service gives up after this long.
    static constexpr uint32_t kShutdownWaitLimitMs = 5000;
    static constexpr uint32_t kShutdownPollMs = 50;
    static void SetShutdownWaitLimitForTests(uint32_t milliseconds);
    // Sees each delivered notification's type before its hook runs; null removes it.
    static void SetDeliveryObserverForTests(std::function<void(int32_t type)> observer);
    // Replaces the adapter query of the machine user id; null restores it.
    static void SetAdapterSourceForTests(std::function<bool(std::vector<OmbrelLive::HostAdapterInfo>&)> source);
    // Replaces the publisher SDK's telemetry flush of the shut-down; null restores it.
    using TelemetryFlush = int32_t (*)(uint32_t flags, uint32_t* requestId, uint64_t value, int32_t bufferId,
                                       const char* text);
    static void SetTelemetryFlushForTests(TelemetryFlush flush);

protected:
    std::shared_ptr<OmbrelLive::IOmbrelLive> m_pClient;

private:
    struct HandlerRow
    {
        int32_t type;
        NotificationHandler::Hook hook;
    };
    void Register(const HandlerRow& row);
    void DeclineOpenLegalRequest();
    void LogBeforeHook(int32_t type, const OmbrelLive::Notification& record);
    void LogAfterHook(int32_t type, const OmbrelLive::Notification& record);
    bool AnswerLegal(bool accept);
    bool PostResult(std::shared_ptr<OmbrelLive::NotificationResult> result, const char* what);
    bool LogRequest(uint32_t requestId, const char* success, const char* failure);

    std::vector<LegalDocument> m_legalDocuments;
    std::optional<LegalQuestion> m_openLegalQuestion;
    std::set<int32_t> m_reportedUnknownTypes;

    std::vector<std::shared_ptr<NotificationRegistration>> m_registrations;
    std::string m_projectName;
    std::string m_accountEmail;
    std::string m_accountPassword;
    int32_t m_iLastNotificationType = 0;
    int32_t m_iLastAccountType = 0;
    bool m_bLogonStarted = false;
    bool m_bLegalResponded = false;
    bool m_bLinkInProgress = false;
    bool m_bLinkLogonDataPending = false;
    bool m_bLinkWithoutCredentials = false;
    bool m_bLogonDataResponded = false;
    bool m_bStarted = false;
    bool m_bCreateNewAccount = false;
};

// What the game telemetry keeps of the game being played; reset at each game load.
struct GameSessionState
{
    // Seconds since 1970 (UTC) at the load; 0 while no game was loaded since start.
    uint64_t gameStartTime = 0;
    int32_t startTurn = 0;
    bool isTutorial = false;
    bool gameEndSent = false;
    bool gameCompleted = false;
    bool exitingToDesktop = false;
    int32_t winningPlayer = -1;
    int32_t victoryType = -1;
    // 32 hexadecimal characters, empty without an online client.
    char savegameId[33] = {};
};

// The game's side.
class AppOmbrelLiveClient final : public OmbrelLiveClient
{
public:
    static AppOmbrelLiveClient* Get() { return OmbrelLiveClient::Get(); }

    AppOmbrelLiveClient();
    ~AppOmbrelLiveClient() override;

    void DoUpdate() override;
    void OnState(NotificationHandler&, const OmbrelLive::Notification&) override;
    void OnUserState(NotificationHandler&, const OmbrelLive::Notification&) override;
    void OnConnectFailure(NotificationHandler&, const OmbrelLive::Notification&) override;
    void OnDataPush(NotificationHandler&, const OmbrelLive::Notification&) override;
    void OnGetLogonData(NotificationHandler&, const OmbrelLive::Notification&) override;
    void OnGetNewAccountData(NotificationHandler&, const OmbrelLive::Notification&) override;
    void OnLegal(NotificationHandler&, const OmbrelLive::Notification&) override;
    void OnConnectionStatus(NotificationHandler&, const OmbrelLive::Notification&) override;
    void OnLoggedOff(NotificationHandler&, const OmbrelLive::Notification&) override;
    void OnLoginStatus(NotificationHandler&, const OmbrelLive::Notification&) override;
    void OnKVPData(NotificationHandler&, const OmbrelLive::Notification&) override;
    void OnKVPDataError(NotificationHandler&, const OmbrelLive::Notification&) override;
    void OnKVPDataProgress(NotificationHandler&, const OmbrelLive::Notification&) override;
    void OnKVPDataList(NotificationHandler&, const OmbrelLive::Notification&) override;
    void OnMatchListData(NotificationHandler&, const OmbrelLive::Notification&) override;
    void OnMatchJoin(NotificationHandler&, const OmbrelLive::Notification&) override;
    void OnMatchGetInfo(NotificationHandler&, const OmbrelLive::Notification&) override;

    // The account flow's side of the game.
    void SetAccountState(bool ombrelLiveLoggedIn, bool myZephLoggedIn);
    void SetUIReady();
    bool IsFullyLoggedIn();
    bool LoginUser(const char* email, const char* password, bool createNewAccount);
    bool NewUserResponse(const char* email);
    void EmailResponse(const char* email, bool flag);
    void MessageResponse(int32_t dialogId, bool flag);
    bool AcceptLegalAgreements(const std::vector<std::string>& acceptedIds);
    // Empties keyList and asks for the keys; false when not connected or refused.
    bool RequestKeyList();
    bool IsMyZephLoggedIn() const { return m_bMyZephLoggedIn; }
    bool IsOmbrelLiveLoggedIn() const { return m_bOmbrelLiveLoggedIn; }
    bool IsAnonymousAccount() const { return m_bAnonymousAccount; }
    bool IsLogonPreconditionMet() const { return m_bLogonPreconditionMet; }
    size_t GetPendingMessageCount() const { return m_pendingMessages.size(); }
    // Connection messages held until the account UI is ready; the oldest go beyond this.
    static constexpr size_t kMaxPendingMessages = 16;

    // Event listeners (the subscription table).
    void OnBeginZephLoginProcess(const void*);
    void OnBeginMyZephLinkAccountProcess(const void*);
    void OnAppInitComplete(const void* payload);
    // The send path of one queued telemetry record.
    void OnTelemetryEvent(const void* payload);
    void OnOmbrelLiveConfigDataPush(const void* payload);
    // Game telemetry: forwarded to the game-telemetry face.
    void OnPostLoadBegin(const void* payload);
    void OnSaveComplete(const void* payload);
    void OnPlayerVictory(const void* payload);
    void OnPantheonFounded(const void* payload);
    void OnReligionFounded(const void* payload);
    void OnBuildingBuildProgressChanged(const void* payload);
    void OnGovernmentChanged(const void* payload);
    void OnTechBoostTriggered(const void* payload);
    void OnCivicBoostTriggered(const void* payload);
    void OnUnitEnterFormation(const void* payload);
    void OnUnitPromoted(const void* payload);
    void OnTurnBegin(const void* payload);
    void OnUserConfirmedClose(const void* payload);
    void OnExitToMainMenu(const void* payload);
    void OnOptionChanged(const void* payload);
    void OnFirstTurnEnd(const void* payload);

    // The first-turn listener, added by a new game's post-load and removed at its first turn end.
    void SubscribeFirstTurnEnd();
    void UnsubscribeFirstTurnEnd();
    bool IsFirstTurnEndSubscribed() const { return m_bFirstTurnListener; }
    GameSessionState& GetGameSession() { return m_GameSession; }

    // The rows of the subscription table, in order, and how many listeners of `object` the
    // table's event lists (and the first-turn event's) hold.
    static std::vector<const char*> SubscriptionNames();
    static uint32_t CountListenersOf(const void* object);

    // The publisher SDK's connection mode; replaced by tests.
    static void SetConnectionModeSourceForTests(int32_t (*source)());
    static int32_t GetConnectionMode();
    // Mode 3 or 4.
    static bool IsTamberModeConnected();
    bool IsTamberConnected() const { return m_bTamberConnected; }

private:
    void ShowConnectionIssue(const char* messageKey);
    void ShowLegalQuestion(const LegalQuestion& question);
    void LocalLogout();

    std::deque<PendingMessage> m_pendingMessages;
    GameSessionState m_GameSession;
    bool m_bFirstTurnListener = false;
    bool m_bTamberConnected = false;
    bool m_bMyZephLoggedIn = false;
    bool m_bOmbrelLiveLoggedIn = false;
    bool m_bMyZephAndOmbrelLoggedIn = false;
    bool m_bAnonymousAccount = false;
    bool m_bLinkRequestedWhileBusy = false;
    bool m_bLogonPreconditionMet = false;
};

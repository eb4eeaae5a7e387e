/*
 * Creates, starts, pumps and takes down an online client held in a process-wide shared pointer.
 * CreateAndStart works out a language tag, a user id and a player name and hands them to Start,
 * which builds the client, registers the handlers and only then starts it. Without a user id, the
 * account attributes and account handlers are both left out. Update is the per-frame pump.
 * Shutdown flushes telemetry while the client is still connected, then drops the shared reference,
 * and the destructor answers an open legal request before the client goes.
 */
#include "App/Online/OmbrelLiveClient.h"

#include "App/Online/DebugSink.h"
#include "App/Online/OnlineLog.h"
#include "App/Online/Telemetry/Manager.h"
#include "Events/Systems/EventSystem_Telemetry.h"
#include "Localization/Localization.h"
#include "OmbrelLive/Core/Win32SocketMgr.h"
#include "Platform/StandInTrace.h"
#include "Platform/SystemQueries.h"
#include "Platform/Telemetry/Telemetry.h"
#include "Store/Friends.h"
#include "Store/Steam.h"
#include "Tamber/CInterface/TamberC.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>

#ifndef AUREVANT_ONLINE_APP_ID_KEY
#define AUREVANT_ONLINE_APP_ID_KEY "0123456789abcdef:TestOnlyApplicationKeyNotForAnyDeployment00"
#endif
#ifndef AUREVANT_ACCOUNT_CLIENT_ID
#define AUREVANT_ACCOUNT_CLIENT_ID "0123456789abcdef0123456789abcde1"
#endif
#ifndef AUREVANT_ACCOUNT_CLIENT_SECRET
#define AUREVANT_ACCOUNT_CLIENT_SECRET "ffffffffffffffffffffffffffffffff"
#endif

namespace
{
static_assert(sizeof(AUREVANT_ONLINE_APP_ID_KEY) == 16 + 1 + 43 + 1, "16 hex digits, ':' and 43 characters");
static_assert(sizeof(AUREVANT_ACCOUNT_CLIENT_ID) == 33, "32 hexadecimal digits");
static_assert(sizeof(AUREVANT_ACCOUNT_CLIENT_SECRET) == 33, "32 hexadecimal digits");

// Kept on the heap for the life of the process: no static destructor takes the object down
// after the event systems it listens to.
std::shared_ptr<AppOmbrelLiveClient>& Instance()
{
    static auto* instance = new std::shared_ptr<AppOmbrelLiveClient>();
    return *instance;
}

std::atomic<uint32_t> g_shutdownWaitLimitMs{OmbrelLiveClient::kShutdownWaitLimitMs};
// Test seams; function-local so nothing is built before main.
std::function<bool(std::vector<OmbrelLive::HostAdapterInfo>&)>& AdapterSource()
{
    static std::function<bool(std::vector<OmbrelLive::HostAdapterInfo>&)> source;
    return source;
}
OmbrelLiveClient::TelemetryFlush g_telemetryFlush = &Telemetry_FlushQueue;
std::atomic<uint64_t> g_frameNumber{0};

// Asks Steam first and falls back to the network adapters when there is no Steam user interface. A
// result of 0 means neither gave an id, and Start then runs without the account part.
uint64_t StoreOrMachineUserId()
{
    if (ISteamUser* user = SteamUser())
        return user->GetSteamID().ConvertToUint64();
    std::vector<OmbrelLive::HostAdapterInfo> adapters;
    const bool listed = AdapterSource() ? AdapterSource()(adapters) : OmbrelLive::ListHostAdapters(adapters).ok;
    return listed ? OmbrelLiveClient::MachineUserId(adapters) : 0;
}
} // namespace

AppOmbrelLiveClient* OmbrelLiveClient::Get()
{
    return Instance().get();
}

const char* OmbrelLiveClient::GetAccountClientID()
{
    return AUREVANT_ACCOUNT_CLIENT_ID;
}

std::string OmbrelLiveClient::LanguageTag(const char* languageType)
{
    std::string tag = languageType && *languageType ? languageType : "en-US";
    for (char& c : tag)
        if (c == '_')
            c = '-';
    const size_t first = tag.find('-');
    const size_t last = tag.rfind('-');
    // For zh_Hant_TW the tag is now zh-Hant-TW with first = 2 and last = 7, so erase(2, 5) removes
    // "-Hant" and leaves zh-TW. With a single separator, as in en-US, both positions are equal and
    // nothing goes.
    if (first != std::string::npos && first != last)
        tag.erase(first, last - first);
    return tag;
}

uint64_t OmbrelLiveClient::MachineUserId(const std::vector<OmbrelLive::HostAdapterInfo>& adapters)
{
    constexpr size_t kHardwareAddressBytes = 6;
    for (const OmbrelLive::HostAdapterInfo& adapter : adapters)
    {
        if (adapter.ipv4Addresses.empty())
            continue;
        uint64_t id = 0;
        // Shifts in one byte at a time, so 00:1A:2B:3C:4D:5E becomes 0x1A2B3C4D5E. Six bytes fill
        // at most the low 48 bits. An address of all zeros is passed over and the next adapter is
        // tried.
        for (size_t i = 0; i < kHardwareAddressBytes; ++i)
            id = (id << 8) | adapter.physicalAddress[i];
        if (id != 0)
            return id;
    }
    return 0;
}

bool OmbrelLiveClient::CreateAndStart(uint64_t userId, uint32_t buildVersion)
{
    std::shared_ptr<AppOmbrelLiveClient>& instance = Instance();
    // IsStarted turns true before the client's own Start is called, so an instance whose client
    // failed to start also ends here until Shutdown. An instance whose client could not be created
    // is not started and is reused below.
    if (instance && instance->IsStarted())
        return false;
    const Localization::Language* language = Localization::GetCurrentLanguage();
    const std::string tag = LanguageTag(language ? language->GetType() : nullptr);
    if (!instance)
        instance = std::make_shared<AppOmbrelLiveClient>();
    if (userId == 0)
        userId = StoreOrMachineUserId();
    ISteamFriends* friends = SteamFriends();
    const char* persona = friends ? friends->GetPersonaName() : nullptr;
    const std::string gamerTag = persona ? persona : "";
    // Held for the call: nothing started from here may take the last reference.
    const std::shared_ptr<AppOmbrelLiveClient> self = instance;
    if (!self->IsStarted())
    {
        // A 64-bit value needs up to 16 hexadecimal digits plus the terminator, hence 17. For id 0
        // the text stays empty, which Start and CreateClient read as no user.
        char userIdText[17] = {};
        if (userId != 0)
            std::snprintf(userIdText, sizeof userIdText, "%" PRIx64, userId);
        self->Start(AUREVANT_ONLINE_APP_ID_KEY, GetAccountClientID(), AUREVANT_ACCOUNT_CLIENT_SECRET, tag.c_str(),
                    buildVersion, userIdText, gamerTag.c_str());
    }
    if (self->GetClient())
        self->GetClient()->MyZephSetBusyStatus(1);
    // Reads the shared slot again rather than self: if Shutdown ran during the start, the slot is
    // empty while self still keeps the object alive until this return. The usual result after a
    // start is therefore false.
    return Instance() == nullptr;
}

void OmbrelLiveClient::Shutdown()
{
    // Recorded so the shut-down order shows in one trace with the application's own steps.
    Platform::StandInTrace::Record("OmbrelLiveClient", "Shutdown");
    std::shared_ptr<AppOmbrelLiveClient>& instance = Instance();
    if (instance)
    {
        OmbrelLive::IOmbrelLive* client = instance->GetClient();
        if (client && client->IsConnected())
        {
            Telemetry::FlushEvents();
            g_telemetryFlush(0x10000, nullptr, 0, -5, "");
        }
    }
    App::OmbrelLive::Telemetry::Manager::Destroy();
    // Drops the process-wide reference. If it was the last, the destructor runs here and can block
    // for the shut-down wait; CreateAndStart holds a second reference while it is on the stack.
    instance.reset();
}

bool OmbrelLiveClient::SetServicePlatformTicket(const char* ticket)
{
    AppOmbrelLiveClient* instance = Get();
    OmbrelLive::IOmbrelLive* client = instance ? instance->GetClient() : nullptr;
    // The ticket is a credential: handed on, never logged.
    return client && client->SetServicePlatformTicket(ticket);
}

void OmbrelLiveClient::SetShutdownWaitLimitForTests(uint32_t milliseconds)
{
    g_shutdownWaitLimitMs.store(milliseconds);
}

void OmbrelLiveClient::SetTelemetryFlushForTests(TelemetryFlush flush)
{
    g_telemetryFlush = flush ? flush : &Telemetry_FlushQueue;
}

void OmbrelLiveClient::SetAdapterSourceForTests(std::function<bool(std::vector<OmbrelLive::HostAdapterInfo>&)> source)
{
    AdapterSource() = std::move(source);
}

OmbrelLiveClient::OmbrelLiveClient(const char* projectName) : m_projectName(projectName ? projectName : "")
{
}

OmbrelLiveClient::~OmbrelLiveClient()
{
    ForgetPassword();
    if (m_pClient)
    {
        // The derived object is already destroyed here and the hooks are pure virtual in this
        // class, so the handlers are dropped before the client is used once more.
        m_registrations.clear();
        DeclineOpenLegalRequest();
    }
}

void OmbrelLiveClient::DeclineOpenLegalRequest()
{
    constexpr int32_t kLegalRequest = OmbrelLive::kNotifyLegal;
    // Only a service that is still busy, with a legal question as the last notification, gets an
    // answer. The destructor has checked m_pClient; this method does not.
    if (!m_pClient->MyZephIsBusy() || m_iLastNotificationType != kLegalRequest)
        return;
    if (!m_pClient->PostNotificationResult(std::make_shared<MyZephResultLegalData>()))
    {
        Platform::LogPrintf(OnlineLog::kFile, "PostNotificationResult MyZephResultLegalData failed\n");
        return;
    }
    Platform::LogPrintf(OnlineLog::kFile, "PostNotificationResult MyZephResultLegalData successful\n");
    Platform::LogPrintf(OnlineLog::kFile, "Shutdown sleeping...\n");
    // Bounded: an account service that never goes idle must not hold the shut-down.
    const uint32_t limit = g_shutdownWaitLimitMs.load();
    uint32_t waited = 0;
    // waited adds up the requested sleeps, not measured time. With the default 5000 ms limit and
    // 50 ms steps that is up to 100 sleeps; a limit of 120 stops after three, at 150. The busy
    // test comes first, so a service that goes idle in the last sleep ends the loop without the
    // timeout message.
    while (m_pClient->MyZephIsBusy())
    {
        if (waited >= limit)
        {
            Platform::LogPrintf(OnlineLog::kFile, "Shutdown stopped waiting for the account service after %u ms\n",
                                unsigned(waited));
            return;
        }
        Platform::SleepPlain(kShutdownPollMs);
        waited += kShutdownPollMs;
    }
}

// Builds at most one client per object: false when one exists, when creation fails or when the
// client refuses to start. After a refused start m_pClient stays set, so a second call also
// returns false.
bool OmbrelLiveClient::Start(const char* appIdAndKey, const char* clientId, const char* clientSecret,
                             const char* language, uint32_t buildVersion, const char* userIdText, const char* gamerTag)
{
    if (m_pClient)
        return false;
    Platform::LogPrintf(OnlineLog::kFile, "Using OmbrelLive API %d: %s\n", int(OmbrelLive::IOmbrelLive::kApiVersion),
                        OmbrelLive::IOmbrelLive::kApiVersionText);
    CreateClient(appIdAndKey, clientId, clientSecret, language, buildVersion, userIdText, gamerTag);
    if (!m_pClient)
    {
        Platform::LogPrintf(OnlineLog::kFile, "OmbrelLive API failed to initialize\n");
        return false;
    }
    Platform::LogPrintf(OnlineLog::kFile, "OmbrelLive created\n");
    SetDebugInfo();
    // Handlers go in before the client starts, so that notifications raised during the start find
    // a listener.
    AddNotificationHandlers();
    if (userIdText && *userIdText)
        AddMyZephNotificationHandlers();
    else
        Platform::LogPrintf(OnlineLog::kFile,
                            "Suppressing myzeph notification handlers because no userID was specified\n");
    m_bStarted = true;
    Platform::LogPrintf(OnlineLog::kFile, "Starting ombrel live...\n");
    const bool started = m_pClient->Start();
    Platform::LogPrintf(OnlineLog::kFile, started ? "OmbrelLive started\n" : "OmbrelLive failed to start\n");
    return started;
}

void OmbrelLiveClient::CreateClient(const char* appIdAndKey, const char* clientId, const char* clientSecret,
                                    const char* language, uint32_t buildVersion, const char* userIdText,
                                    const char* gamerTag)
{
    if (m_pClient || !appIdAndKey || !clientId || !clientSecret || !language)
        return;
    OmbrelLive::Attributes attributes = OmbrelLive::Attributes::Create();
    // BuildVersion is at least 1: the default 0 of CreateAndStart goes out as 1, while 250 stays
    // 250.
    attributes.AddString("OmbrelLiveID", appIdAndKey)
        .AddUInt64("BuildVersion", buildVersion <= 1 ? 1 : buildVersion)
        .AddUInt64("SessionID", EXP_GetTelemetrySessionHash());
    // The same test as in Start, and the two must agree: account handlers belong only to a client
    // that was given the account attributes.
    if (userIdText && *userIdText)
        attributes.AddString("myZephClientID", clientId)
            .AddString("myZephSecret", clientSecret)
            .AddString("myZephLocal", language)
            .AddString("UserID", userIdText)
            .AddString("GamerTag", gamerTag ? gamerTag : "");
    else
        Platform::LogPrintf(OnlineLog::kFile,
                            "Suppressing myzeph startup attributes because no userID was specified\n");
    Platform::LogPrintf(OnlineLog::kFile, "Creating ombrel live...\n");
    m_pClient = OmbrelLive::IOmbrelLive::Create(*attributes.Bag());
    attributes.Destroy();
}

void OmbrelLiveClient::SetDebugInfo()
{
    if (!m_pClient)
        return;
    Platform::LogPrintf(OnlineLog::kFile, "Setting ombrel live debug info...\n");
    constexpr int32_t kDebugLevel = 2;
    m_pClient->SetDebugInfo(std::make_shared<DebugSink>(kDebugLevel));
}

void OmbrelLiveClient::Register(const HandlerRow& row)
{
    if (!m_pClient)
        return;
    // The handler gets a weak reference, so registrations held by this object do not keep it
    // alive. weak_from_this needs a shared_ptr that already owns the object, as make_shared in
    // CreateAndStart provides, so registering from a constructor would give the handler an empty
    // reference.
    auto handler = std::make_shared<NotificationHandler>(weak_from_this(), row.type, row.hook);
    m_registrations.push_back(std::make_shared<NotificationRegistration>(m_pClient, std::move(handler)));
}

void OmbrelLiveClient::AddNotificationHandlers()
{
    using namespace OmbrelLive;
    static const HandlerRow kRows[] = {
        {kNotifyState, &OmbrelLiveClient::OnState},
        {kNotifyUserState, &OmbrelLiveClient::OnUserState},
        {kNotifyConnectFailure, &OmbrelLiveClient::OnConnectFailure},
        {kNotifyKVPData, &OmbrelLiveClient::OnKVPData},
        {kNotifyKVPDataError, &OmbrelLiveClient::OnKVPDataError},
        {kNotifyKVPDataProgress, &OmbrelLiveClient::OnKVPDataProgress},
        {kNotifyKVPDataList, &OmbrelLiveClient::OnKVPDataList},
        {kNotifySimpleKVP, nullptr},
        {kNotifySimpleKVPInfo, nullptr},
        {kNotifyDataPush, &OmbrelLiveClient::OnDataPush},
        {kNotifyMatchListTemplate, nullptr},
        {kNotifyMatchList, &OmbrelLiveClient::OnMatchListData},
        {kNotifyMatchCreate, nullptr},
        {kNotifyMatchJoin, &OmbrelLiveClient::OnMatchJoin},
        {kNotifyMatchStart, nullptr},
        {kNotifyMatchGetInfo, &OmbrelLiveClient::OnMatchGetInfo},
    };
    if (!m_pClient)
        return;
    Platform::LogPrintf(OnlineLog::kFile, "Adding ombrel live notification handlers...\n");
    for (const HandlerRow& row : kRows)
        Register(row);
}

void OmbrelLiveClient::AddMyZephNotificationHandlers()
{
    using namespace OmbrelLive;
    // Kept apart from the general table because Start adds these only when there is a user id.
    // kNotifyLegal is among them, the type DeclineOpenLegalRequest looks for.
    static const HandlerRow kRows[] = {
        {kNotifyGetLogonData, &OmbrelLiveClient::OnGetLogonData},
        {kNotifyGetNewAccountData, &OmbrelLiveClient::OnGetNewAccountData},
        {kNotifyGetDOBData, nullptr},
        {kNotifyLegal, &OmbrelLiveClient::OnLegal},
        {kNotifyConnectionStatus, &OmbrelLiveClient::OnConnectionStatus},
        {kNotifyLoggedOff, &OmbrelLiveClient::OnLoggedOff},
        {kNotifyLoginStatus, &OmbrelLiveClient::OnLoginStatus},
    };
    for (const HandlerRow& row : kRows)
        Register(row);
}

uint64_t OmbrelLiveClient::GetFrameNumber()
{
    return g_frameNumber.load();
}

void OmbrelLiveClient::Update()
{
    g_frameNumber.fetch_add(1);
    if (!m_pClient)
        return;
    // Goes first so that state changed by notifications in this call is seen by the link test
    // below and by DoUpdate in the same frame.
    m_pClient->ProcessNotifications();
    // The user's answer to the login dialog of a pending link goes out once the bridge waits.
    if (m_bLinkInProgress && !m_bLogonDataResponded && m_bLinkLogonDataPending && m_pClient->MyZephIsBusy() &&
        m_pClient->MyZephIsConnected())
        AnswerLinkLogonData();
    DoUpdate();
}

#include "OmbrelLive/Client/MyZeph/MyZephBridge.h"

#include "OmbrelLive/Client/MyZeph/MyZephFiles.h"
#include "OmbrelLive/Core/Log.h"
#include "OmbrelLive/Core/Win32Thread.h"
#include "Tamber/CInterface/ResourceBank.h"
#include "Tamber/CInterface/TamberC.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace OmbrelLive
{
namespace
{
// The SDK's request callbacks carry no user data: one bridge runs at a time.
std::atomic<MyZephBridge*> g_bridge{nullptr};

// The answer "status" texts of the SDK's logon questions.
constexpr const char* kStatusCancel = "0";
constexpr const char* kStatusNewAccount = "1";
constexpr const char* kStatusCreate = "2";
constexpr const char* kStatusCredentials = "3";
constexpr const char* kStatusPlatform = "4";

// SSO_Logon and SSO_Logoff, and the session calls: the call was queued and its completion follows.
constexpr int32_t kSsoQueued = 14;
constexpr int32_t kSessionQueued = 1;

// The login status's logon types.
constexpr int32_t kLogonTypePlatform = 4;
constexpr int32_t kLogonTypeLogout = 3;
constexpr int32_t kLogonTypeLink = 5;
constexpr int32_t kLogonTypeUnlink = 6;
constexpr int32_t kLogonTypeUpgrade = 7;

// The SDK's account types (1 anonymous, 2 platform, 3 full) as the client's (1, 3, 2).
int32_t ClientAccountType(int32_t sdkType)
{
    switch (sdkType)
    {
    case 1:
        return 1;
    case 2:
        return 3;
    case 3:
        return 2;
    default:
        return 0;
    }
}

const char* Text(const char* text)
{
    return text ? text : "";
}

// The labels of a buttons text "{7=Accept&1=Decline}", in order.
std::vector<std::string> ButtonLabels(const std::string& buttons)
{
    std::vector<std::string> labels;
    const size_t open = buttons.find('{');
    const size_t close = buttons.rfind('}');
    if (open == std::string::npos || close == std::string::npos || close <= open)
        return labels;
    const std::string inside = buttons.substr(open + 1, close - open - 1);
    size_t start = 0;
    while (start <= inside.size())
    {
        const size_t end = std::min(inside.find('&', start), inside.size());
        const std::string entry = inside.substr(start, end - start);
        const size_t equals = entry.find('=');
        labels.push_back(equals == std::string::npos ? entry : entry.substr(equals + 1));
        start = end + 1;
    }
    return labels;
}

MyZephBridge* Bridge(void* userData)
{
    return static_cast<MyZephBridge*>(userData);
}

int32_t OnLogonInfo(const char* a, const char* b, const char* c, void* info, void* user)
{
    return Bridge(user)->OnQuestion(kNotifyGetLogonData, a, b, c, nullptr, info);
}
int32_t OnDOBInfo(const char* a, const char* b, const char* c, void* info, void* user)
{
    return Bridge(user)->OnQuestion(kNotifyGetDOBData, a, b, c, nullptr, info);
}
int32_t OnNewAccountInfo(const char* a, const char* b, const char* c, void* info, void* user)
{
    return Bridge(user)->OnQuestion(kNotifyGetNewAccountData, a, b, c, nullptr, info);
}
int32_t OnLegalAccept(const char* a, const char* b, const char* c, void* documents, void* info, void* user)
{
    return Bridge(user)->OnQuestion(kNotifyLegal, a, b, c, documents, info);
}
int32_t OnConnectionStatus(const char* a, const char* b, const char* c, void* user)
{
    return Bridge(user)->OnNotice(kNotifyConnectionStatus, a, b, c);
}
int32_t OnLoggedOff(const char* a, const char* b, const char* c, void* user)
{
    return Bridge(user)->OnNotice(kNotifyLoggedOff, a, b, c);
}
int32_t OnBusyStatus(const char*, uint8_t busy, float, void* user)
{
    return Bridge(user)->OnBusy(busy);
}
int32_t OnPlatformInfo(void* info, void* user)
{
    return Bridge(user)->OnPlatformInfo(info);
}

// Eight of the ten: the menu and the terms questions take the SDK's no-callback path.
constexpr SSO_Callbacks kCallbacks{nullptr,       &OnLogonInfo,   &OnDOBInfo,          &OnNewAccountInfo,
                                   nullptr,       &OnLegalAccept, &OnConnectionStatus, &OnLoggedOff,
                                   &OnBusyStatus, &OnPlatformInfo};

// The container is the logon's results, the SDK's shared empty one: not the bridge's to free.
void LogonDone(int32_t requestId, int32_t dispatchValue, void*)
{
    if (MyZephBridge* bridge = g_bridge.load())
        bridge->OnLogonDone(requestId, SSO_GetSSOResult(dispatchValue));
}

void SessionStarted(int32_t, int32_t dispatchValue, void* container)
{
    if (MyZephBridge* bridge = g_bridge.load())
        bridge->OnSessionStarted(Session_GetSessionResult(dispatchValue), container);
}

void SessionStopped(int32_t, int32_t dispatchValue, void* container)
{
    if (MyZephBridge* bridge = g_bridge.load())
        bridge->OnSessionStopped(Session_GetSessionResult(dispatchValue), container);
}

int32_t RunBridge(void* self)
{
    return static_cast<MyZephBridge*>(self)->IsStarted() ? 0 : 1;
}
} // namespace

bool MyZephSettings::ReadAttributes(const InternalAttrib& attributes)
{
    const auto text = [&](const char* name) {
        const InternalAttrib::Attribute* found = attributes.Find(name);
        return found && found->kind == InternalAttrib::kText ? found->text : std::string();
    };
    userId = text("UserID");
    clientId = text("myZephClientID");
    secret = text("myZephSecret");
    locale = text("myZephLocal");
    gamerTag = text("GamerTag");
    if (const InternalAttrib::Attribute* build = attributes.Find("BuildVersion"))
        buildVersion = uint32_t(build->kind == InternalAttrib::kInt64 ? uint64_t(build->int64) : build->uint64);
    return !userId.empty() && !clientId.empty();
}

MyZephBridge::MyZephBridge(MyZephSettings settings, Post post)
    : m_settings(std::move(settings)), m_post(std::move(post))
{
}

MyZephBridge::~MyZephBridge()
{
    Stop();
}

bool MyZephBridge::Start()
{
    if (m_started.load())
        return true;
    MyZephBridge* expected = nullptr;
    if (!g_bridge.compare_exchange_strong(expected, this))
    {
        Log(__FILE__, __LINE__, 0, "MyZephBridge: another bridge runs");
        return false;
    }
    if (!SetUp())
    {
        g_bridge.store(nullptr);
        return false;
    }
    m_started.store(true);
    // The network start is the thread's first work: every call after Common_Init is its own.
    Queue("StartNetwork", [this] {
        if (Common_SetLocale(m_settings.locale.empty() ? "en-US" : m_settings.locale.c_str()) != COMMON_SUCCESS)
            Log(__FILE__, __LINE__, 0, "MyZephBridge: Common_SetLocale refused the locale");
        int32_t requestId = 0;
        const int32_t started = SSO_StartNetwork(kAsync, &requestId, nullptr);
        m_networkStarted.store(started == COMMON_SUCCESS);
        Log(__FILE__, __LINE__, 1, "MyZephBridge: SSO_StartNetwork %d (request %d)", int(started), int(requestId));
    });
    const Result started = StartWorkerThread(
        [this](void*) {
            RunCommands();
            Pump();
            return RunBridge(this);
        },
        this, m_thread, kThreadSleepMs, kThreadName, 0, 0);
    if (!started.ok)
    {
        Log(__FILE__, __LINE__, 0, "MyZephBridge: StartWorkerThread failed: %s", started.message);
        Stop();
        return false;
    }
    return true;
}

bool MyZephBridge::SetUp()
{
    Log(__FILE__, __LINE__, 1, "MyZephBridge: publisher SDK %s", Text(Common_GetVersion()));
    if (!MyZephFiles::PrepareFolder(m_settings.onlineFolder))
        return false;
    // A CA file of the run's own takes the bundle's place; one that cannot be read leaves an
    // empty bundle, so nothing is trusted and the game plays offline.
    if (!m_settings.caFile.empty() && ::access(m_settings.caFile.c_str(), R_OK) != 0)
        Log(__FILE__, __LINE__, 0, "MyZephBridge: AUREVANT_ONLINE_CA names no readable file");
    const std::unique_ptr<tamber::ResourceBank> bank =
        m_settings.caFile.empty() ? std::make_unique<tamber::ResourceBank>()
                                  : std::make_unique<tamber::ResourceBank>(m_settings.caFile.c_str());
    const Result written =
        bank->WriteNamed({"ca-bundle", m_settings.clientId + ".precache"}, m_settings.onlineFolder.c_str(), false);
    if (!written.ok)
        Log(__FILE__, __LINE__, 0, "MyZephBridge: the resource bank was not written: %s", written.message);
    MyZephFiles::RestrictFiles(m_settings.onlineFolder);
    if (const uint64_t affinity = GetThreadAffinity())
        Common_SetThreadAffinityMask(affinity);
    if (const int32_t priority = GetThreadPriority())
        Common_SetThreadPriority(priority);
    Common_SetAppIds(m_settings.clientId.c_str(), m_settings.secret.c_str());
    // The SDK's own failures are seen nowhere but in its log; the transfer trace stays off.
    Common_SetDebugLogging(true);
    Common_SetRestLogging(false);
    Common_SetPath(TYPE_ALL, m_settings.onlineFolder.c_str());
    if (!m_settings.logFolder.empty())
    {
        MyZephFiles::CreatePrivate(m_settings.logFolder + "tamberC.log");
        Common_SetPath(TYPE_LOG, m_settings.logFolder.c_str());
    }
    Common_SetFirstPartyPlayerId(m_settings.userId.c_str());
    if (!Common_SetBootstrapUrl(m_settings.serviceUrl.c_str()))
    {
        Log(__FILE__, __LINE__, 0, "MyZephBridge: the SDK refused the service's bootstrap URL");
        return false;
    }
    Common_Init(&kCallbacks, this, nullptr, nullptr, Common_GetServiceStatusCallbackSlot(), 0);
    if (!Common_IsInitialized())
    {
        Log(__FILE__, __LINE__, 0, "MyZephBridge: Common_Init failed");
        return false;
    }
    return true;
}

void MyZephBridge::Stop()
{
    if (!m_started.load())
        return;
    StopSession();
    if (!m_started.exchange(false))
        return;
    // What is still queued is dropped: the thread ends on its next pass.
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_commands.clear();
        m_results.clear();
    }
    constexpr uint32_t kStopTimeoutMs = 5000;
    if (m_thread)
    {
        m_thread->Wake();
        m_thread->Stop(kStopTimeoutMs);
        m_thread.reset();
    }
    // No thread pumps any more: an open question is declined here, then the SDK comes down.
    DeclineOpenQuestion();
    if (m_networkStarted.exchange(false))
        SSO_StopNetwork();
    Common_Shutdown();
    // A start whose answer never came: the SDK's commands are gone, its result is the bridge's.
    Container_Free(m_sessionResult);
    m_sessionResult = nullptr;
    Common_Terminate();
    MyZephFiles::RestrictFiles(m_settings.onlineFolder);
    g_bridge.store(nullptr);
    Log(__FILE__, __LINE__, 1, "MyZephBridge: stopped");
}

void MyZephBridge::RunCommands()
{
    for (;;)
    {
        std::function<void()> command;
        std::shared_ptr<NotificationResult> result;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (!m_results.empty())
            {
                result = std::move(m_results.front());
                m_results.pop_front();
            }
            else if (!m_commands.empty())
            {
                command = std::move(m_commands.front());
                m_commands.pop_front();
            }
            else
                return;
        }
        if (result)
            Answer(*result);
        else
            command();
    }
}

void MyZephBridge::Pump()
{
    // Bounded: a pass hands over what is there and leaves the rest for the next one.
    constexpr int kMaxItemsPerPass = 64;
    constexpr int32_t kNothingToDispatch = 4;
    constexpr int32_t kQuestionHeld = 3;
    for (int i = 0; i < kMaxItemsPerPass && m_started.load(); ++i)
    {
        int32_t requestId = 0;
        int32_t count = 0;
        const int32_t code = Common_Dispatch(kDispatchEventMode, &requestId, &count);
        if (code == kNothingToDispatch || code == kQuestionHeld || code < 0)
            break;
    }
    m_connectionMode.store(Common_GetConnectionMode(nullptr, nullptr));
    m_loggedIn.store(SSO_IsLoggedIn());
    m_fullAccount.store(SSO_IsFullAccount());
}

bool MyZephBridge::Queue(const char* name, std::function<void()> command)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_started.load())
        return false;
    m_commands.push_back(std::move(command));
    if (m_thread)
        m_thread->Wake();
    Log(__FILE__, __LINE__, 2, "MyZephBridge: %s queued", name);
    return true;
}

bool MyZephBridge::IsBusy() const
{
    return m_commandPending.load() || m_openQuestion.load() != 0 || m_sdkBusy.load();
}

bool MyZephBridge::IsConnected() const
{
    const int32_t mode = m_connectionMode.load();
    return mode == 3 || mode == 4;
}

bool MyZephBridge::IsLoggedIn() const
{
    return m_loggedIn.load();
}

bool MyZephBridge::IsAccountLinked() const
{
    return m_fullAccount.load();
}

bool MyZephBridge::QueueLogon(int32_t logonType, uint32_t flags)
{
    m_commandPending.store(true);
    m_logonType.store(logonType);
    const bool queued = Queue("Logon", [this, flags] {
        int32_t requestId = 0;
        const int32_t result = SSO_Logon(flags, nullptr, &requestId, &LogonDone);
        Log(__FILE__, __LINE__, 1, "MyZephBridge: SSO_Logon(%08x) %d (request %d)", unsigned(flags), int(result),
            int(requestId));
        if (result != kSsoQueued)
            OnLogonDone(requestId, result);
    });
    if (!queued)
        m_commandPending.store(false);
    return queued;
}

bool MyZephBridge::Login(int32_t logonType)
{
    constexpr int32_t kPlatform = 3;
    if (logonType == 1 || logonType == 2)
    {
        Log(__FILE__, __LINE__, 0, "MyZephLogin: logon type %d is deprecated", int(logonType));
        return false;
    }
    if (logonType != kPlatform)
        return false;
    const int32_t mode = m_connectionMode.load();
    if (m_settings.userId.empty() || (mode >= -4 && mode <= -1))
    {
        Log(__FILE__, __LINE__, 0, "MyZephLogin: refused (no platform id, or blocked: mode %d)", int(mode));
        return false;
    }
    if (IsBusy())
    {
        Log(__FILE__, __LINE__, 0, "MyZephLogin: refused while busy");
        return false;
    }
    return QueueLogon(kLogonTypePlatform, kAsync | kLogonPlatform);
}

void MyZephBridge::Logout()
{
    m_commandPending.store(true);
    m_logonType.store(kLogonTypeLogout);
    if (!Queue("Logoff", [this] {
            int32_t requestId = 0;
            const int32_t result = SSO_Logoff(kAsync, &requestId, &LogonDone);
            if (result != kSsoQueued)
                OnLogonDone(requestId, result);
        }))
        m_commandPending.store(false);
}

bool MyZephBridge::Link()
{
    if (IsBusy())
        return false;
    return QueueLogon(kLogonTypeLink, kAsync | kLogonPlatform | kLogonLink);
}

bool MyZephBridge::Unlink()
{
    if (IsBusy())
        return false;
    return QueueLogon(kLogonTypeUnlink, kAsync | kLogonPlatform | kLogonUnlink);
}

bool MyZephBridge::Upgrade()
{
    const int32_t mode = m_connectionMode.load();
    if (IsBusy() || (mode >= -4 && mode <= -1))
        return false;
    return QueueLogon(kLogonTypeUpgrade, kAsync | kLogonPlatform | kLogonUpgrade);
}

int32_t MyZephBridge::SetBusyStatus(int32_t mode)
{
    if (mode < 0 || mode > 6)
        return m_busyMode.load();
    return m_busyMode.exchange(mode);
}

void MyZephBridge::SetPlatformTicket(const std::string& ticket)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_ticket = ticket;
}

bool MyZephBridge::BusinessEvent(const char* eventName, const InternalAttrib* attributes)
{
    if (!eventName || !*eventName)
        return false;
    // Copied now: the caller's bag need not outlive the queue.
    InternalAttrib copy = attributes ? *attributes : InternalAttrib();
    std::string name = eventName;
    return Queue("BusinessEvent", [copy = std::move(copy), name = std::move(name)] {
        void* event = Container_Create();
        if (!event)
            return;
        Container_SetString(event, "eventName", name.c_str());
        for (const InternalAttrib::Attribute& attribute : copy.All())
        {
            switch (attribute.kind)
            {
            case InternalAttrib::kText:
                Container_SetString(event, attribute.name.c_str(), attribute.text.c_str());
                break;
            case InternalAttrib::kInt64:
                Container_SetInt64(event, attribute.name.c_str(), attribute.int64);
                break;
            case InternalAttrib::kUInt64:
                Log(__FILE__, __LINE__, 1, "MyZephBusinessEvent: %s is unsigned, sent as signed",
                    attribute.name.c_str());
                Container_SetInt64(event, attribute.name.c_str(), int64_t(attribute.uint64));
                break;
            case InternalAttrib::kFloat:
                Container_SetDouble(event, attribute.name.c_str(), attribute.real);
                break;
            default:
                Log(__FILE__, __LINE__, 1, "MyZephBusinessEvent: %s has no type of an event", attribute.name.c_str());
                break;
            }
        }
        Telemetry_QueueEventPlain(0, event, nullptr);
        Container_Free(event);
    });
}

bool MyZephBridge::PostResult(std::shared_ptr<NotificationResult> result)
{
    if (!result || !m_started.load())
        return false;
    switch (result->GetType())
    {
    case 0:
    case 1:
    case 5:
    case 6:
    case 7:
        break;
    default:
        return false;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_results.push_back(std::move(result));
    if (m_thread)
        m_thread->Wake();
    return true;
}

void MyZephBridge::Complete(void* container)
{
    m_openQuestion.store(0);
    if (Common_SetDispatchEventCompleted(container) != 0)
        Log(__FILE__, __LINE__, 1, "MyZephBridge: no question waited for the answer");
}

void MyZephBridge::Answer(const NotificationResult& result)
{
    const int32_t open = m_openQuestion.load();
    void* answer = Container_Create();
    if (!answer)
        return;
    switch (result.GetType())
    {
    case 0: // the logon data: credentials, nothing, or a new account
        if (open != kNotifyGetLogonData)
            break;
        if (result.GetResult() == 0)
        {
            Container_SetString(answer, "status", kStatusCredentials);
            Container_SetString(answer, "email", result.GetEmail());
            Container_SetString(answer, "password", result.GetPassword());
        }
        else
            Container_SetString(answer, "status", result.GetResult() == 2 ? kStatusNewAccount : kStatusCancel);
        Complete(answer);
        break;
    case 1: // the new account's e-mail, or a cancel
        if (open != kNotifyGetNewAccountData)
            break;
        Container_SetString(answer, "status", result.GetResult() == 1 ? kStatusCreate : kStatusCancel);
        if (result.GetResult() == 1)
            Container_SetString(answer, "email", result.GetEmail());
        Complete(answer);
        break;
    case 5:
    case 6:
        if (open == kNotifyConnectionStatus || open == kNotifyLoggedOff)
            Complete(answer);
        break;
    case 7: // the documents accepted; none is a decline of them all
        if (open != kNotifyLegal)
            break;
        if (result.GetCount() == 0)
            Container_SetBool(answer, "all", 0);
        for (uint64_t i = 0; i < result.GetCount(); ++i)
            Container_SetBool(answer, result.GetDocumentID(size_t(i)), 1);
        Complete(answer);
        break;
    default:
        break;
    }
    Container_Free(answer);
}

void MyZephBridge::DeclineOpenQuestion()
{
    const int32_t open = m_openQuestion.load();
    if (open == 0)
        return;
    void* answer = Container_Create();
    if (open == kNotifyLegal)
        Container_SetBool(answer, "all", 0);
    else if (open != kNotifyConnectionStatus && open != kNotifyLoggedOff)
        Container_SetString(answer, "status", kStatusCancel);
    Complete(answer);
    Container_Free(answer);
    Log(__FILE__, __LINE__, 1, "MyZephBridge: declined the open question %d", int(open));
}

int32_t MyZephBridge::OnQuestion(int32_t type, const char* a, const char* b, const char* c, void* documents, void* info)
{
    if (type == kNotifyGetDOBData || !m_started.load())
    {
        // Nothing in the program answers it: cancelled at once, so the SDK never waits.
        Container_SetString(info, "status", kStatusCancel);
        AnswerNow();
        return 0;
    }
    Notification record;
    record.type = type;
    record.texts = {Text(a), Text(b), Text(c)};
    if (type == kNotifyLegal)
    {
        // Title, message, the buttons text, then the agree and the disagree labels (slots 3, 5).
        const std::vector<std::string> labels = ButtonLabels(Text(c));
        record.texts.resize(7);
        record.texts[3] = labels.size() > 0 ? labels[0] : "";
        record.texts[5] = labels.size() > 1 ? labels[1] : "";
    }
    if (type == kNotifyLegal && documents)
    {
        const int32_t count = Legal_CountDocuments(documents);
        for (int32_t i = 0; i < count; ++i)
        {
            void* details = Container_Create();
            Legal_GetDocumentInfo(i, documents, details);
            LegalDocumentRecord document;
            document.id = Text(Container_GetString(details, "context"));
            document.name = Text(Container_GetString(details, "title"));
            record.documents.push_back(std::move(document));
            Container_Free(details);
        }
        record.statedCount = count;
    }
    m_openQuestion.store(type);
    m_post(std::move(record));
    return 0;
}

int32_t MyZephBridge::OnNotice(int32_t type, const char* a, const char* b, const char* c)
{
    Notification record;
    record.type = type;
    record.texts = {Text(a), Text(b), Text(c)};
    m_openQuestion.store(type);
    m_post(std::move(record));
    return 0;
}

int32_t MyZephBridge::OnBusy(uint8_t busy)
{
    m_sdkBusy.store(busy != 0);
    AnswerNow();
    return 0;
}

void MyZephBridge::AnswerNow()
{
    // In event mode every question waits for its completion; this one is answered already.
    Common_SetDispatchEventCompleted(nullptr);
}

int32_t MyZephBridge::OnPlatformInfo(void* info)
{
    // Answered here: the store player of the startup attributes and the store ticket.
    Container_SetString(info, "firstPartyPlayerId", m_settings.userId.c_str());
    Container_SetString(info, "firstPartyLocalPlayerId", m_settings.userId.c_str());
    Container_SetInt64(info, "productVersion", int64_t(m_settings.buildVersion));
    Container_SetString(info, "region", "");
    if (!m_settings.gamerTag.empty())
        Container_SetString(info, "alias", m_settings.gamerTag.c_str());
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_ticket.empty())
            Container_SetString(info, "servicePlatformTicket", m_ticket.c_str());
    }
    Container_SetString(info, "status", kStatusPlatform);
    AnswerNow();
    return 0;
}

void MyZephBridge::StartSession()
{
    // The player's play session for the run; its id is the SDK's to keep, never logged.
    constexpr int32_t kSessionTypeSolo = 1;
    if (m_sessionPending.load() || !m_sessionId.empty())
        return;
    m_sessionResult = Container_Create();
    if (!m_sessionResult)
        return;
    m_sessionPending.store(true);
    int32_t requestId = 0;
    const int32_t result = Session_StartSession(kAsync, m_sessionResult, &requestId, &SessionStarted, kSessionTypeSolo,
                                                nullptr, nullptr, nullptr, nullptr, 0);
    Log(__FILE__, __LINE__, 1, "MyZephBridge: Session_StartSession %d (request %d)", int(result), int(requestId));
    if (result != kSessionQueued && result != SESSION_SUCCESS)
    {
        m_sessionPending.store(false);
        Container_Free(m_sessionResult);
        m_sessionResult = nullptr;
    }
}

void MyZephBridge::OnSessionStarted(int32_t result, void* container)
{
    m_sessionPending.store(false);
    if (result == SESSION_SUCCESS && container)
        if (SessionStartInfo* info = Session_ParseStartResponse(container))
        {
            m_sessionId = info->sessionId;
            Session_FreeStartInfo(info);
        }
    Log(__FILE__, __LINE__, 1, "MyZephBridge: the play session %s", m_sessionId.empty() ? "did not start" : "started");
    if (container == m_sessionResult)
        m_sessionResult = nullptr;
    Container_Free(container);
}

void MyZephBridge::StopSession()
{
    // Run on the bridge's thread and pumped there; bounded, so a silent service never holds
    // the shut-down.
    constexpr int kWaitSteps = 60;
    constexpr uint32_t kWaitStepMs = 50;
    if (!m_thread)
        return;
    m_sessionStopped.store(false);
    if (!Queue("StopSession", [this] {
            if (m_sessionId.empty())
            {
                m_sessionStopped.store(true);
                return;
            }
            void* result = Container_Create();
            int32_t requestId = 0;
            const int32_t stopped =
                Session_StopSession(kAsync, result, &requestId, &SessionStopped, m_sessionId.c_str(), nullptr, 0);
            m_sessionId.clear();
            if (stopped != kSessionQueued && stopped != SESSION_SUCCESS)
            {
                Container_Free(result);
                m_sessionStopped.store(true);
            }
        }))
        return;
    for (int step = 0; step < kWaitSteps && !m_sessionStopped.load(); ++step)
        ::usleep(kWaitStepMs * 1000);
}

void MyZephBridge::OnSessionStopped(int32_t result, void* container)
{
    Log(__FILE__, __LINE__, 1, "MyZephBridge: the play session stopped (%d)", int(result));
    Container_Free(container);
    m_sessionStopped.store(true);
}

void MyZephBridge::OnLogonDone(int32_t requestId, int32_t result)
{
    m_loggedIn.store(SSO_IsLoggedIn());
    m_fullAccount.store(SSO_IsFullAccount());
    Notification record;
    record.type = kNotifyLoginStatus;
    record.value = m_logonType.load();
    record.secondValue = ClientAccountType(SSO_GetAccountType());
    record.success = result == 0;
    record.texts = {record.success ? "" : SSO_ResultName(result)};
    m_commandPending.store(false);
    Log(__FILE__, __LINE__, 1, "MyZephBridge: logon %d finished: %s", int(requestId), SSO_ResultName(result));
    const bool signedOn = record.success && record.value != kLogonTypeLogout;
    m_post(std::move(record));
    if (signedOn)
        StartSession();
}
} // namespace OmbrelLive

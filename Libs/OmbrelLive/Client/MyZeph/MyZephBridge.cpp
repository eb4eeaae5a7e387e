/*
 * Brings the publisher SDK up, drives it from one worker thread and takes it down again. Start
 * claims the process-wide bridge slot, sets the SDK up on the caller's thread, then starts a
 * worker whose passes run the queued answers and commands, dispatch the SDK's events and refresh
 * the state that other threads read. The SDK's callbacks come back through thin functions that
 * cast the user data to the bridge. Work from other threads goes through the two queues under
 * m_lock, while status is kept in atomics. Stop undoes this in reverse: the play session, the
 * worker, the network, the SDK, and last the slot.
 */
#include "OmbrelLive/Client/MyZeph/MyZephBridge.h"

#include "OmbrelLive/Client/IOmbrelLive.h"
#include "OmbrelLive/Client/MyZeph/MyZephFiles.h"
#include "OmbrelLive/Client/MyZeph/MyZephShared.h"
#include "OmbrelLive/Core/Log.h"
#include "OmbrelLive/Core/Win32Thread.h"
#include "Tamber/CInterface/ResourceBank.h"
#include "Tamber/CInterface/TamberC.h"

#include <unistd.h>

namespace OmbrelLive
{
using namespace MyZephShared;

namespace
{
// The SDK's request callbacks carry no user data: one bridge runs at a time.
std::atomic<MyZephBridge*> g_bridge{nullptr};

// The user data is the bridge pointer that SetUp hands to Common_Init, so the bridge must outlive
// the SDK's run; Stop, which the destructor calls, sees to that.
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

std::atomic<int32_t> g_screenWidth{0};
std::atomic<int32_t> g_screenHeight{0};

// The device-info callback: the program's own facts; the SDK adds the others.
void FillDeviceInfo(void* info)
{
    const int32_t width = g_screenWidth.load();
    const int32_t height = g_screenHeight.load();
    // Both sizes must be positive or neither is reported: 1920 by 0 adds nothing to the container.
    if (width <= 0 || height <= 0)
        return;
    Container_SetInt64(info, "screenResX", width);
    Container_SetInt64(info, "screenResY", height);
}
// Lives as long as the process: the SDK copies the callback out of it at Common_Init.
TamberDeviceInfoCallback g_deviceInfoCallback = &FillDeviceInfo;

// The worker's verdict after a pass: 0 to go on, 1 once Stop has cleared m_started.
int32_t RunBridge(void* self)
{
    return static_cast<MyZephBridge*>(self)->IsStarted() ? 0 : 1;
}
} // namespace

// For completions that get no bridge pointer; null before a bridge claims the slot and after Stop
// releases it, so callers must check.
MyZephBridge* MyZephShared::Current()
{
    return g_bridge.load();
}

bool MyZephSettings::ReadAttributes(const InternalAttrib& attributes)
{
    // An attribute of another kind counts as missing: a UserID added with AddInt64 reads as empty
    // text and makes the whole read fail.
    const auto text = [&](const char* name) {
        const InternalAttrib::Attribute* found = attributes.Find(name);
        return found && found->kind == InternalAttrib::kText ? found->text : std::string();
    };
    userId = text("UserID");
    clientId = text("myZephClientID");
    secret = text("myZephSecret");
    locale = text("myZephLocal");
    gamerTag = text("GamerTag");
    // Signed and unsigned values are both accepted and cut to 32 bits. A record of another kind
    // gives 0, because its uint64 field keeps its default; with no record the old value stays.
    if (const InternalAttrib::Attribute* build = attributes.Find("BuildVersion"))
        buildVersion = uint32_t(build->kind == InternalAttrib::kInt64 ? uint64_t(build->int64) : build->uint64);
    return !userId.empty() && !clientId.empty();
}

MyZephBridge::MyZephBridge(MyZephSettings settings, Post post)
    : m_settings(std::move(settings)), m_post(std::move(post))
{
}

// Stop returns at once on a bridge that never started or is already stopped, so an explicit Stop
// before destruction does no harm.
MyZephBridge::~MyZephBridge()
{
    Stop();
}

bool MyZephBridge::Start()
{
    if (m_started.load())
        return true;
    // The exchange succeeds only while the slot is null, so of two bridges starting at the same
    // moment one gets it and the other returns false.
    MyZephBridge* expected = nullptr;
    if (!g_bridge.compare_exchange_strong(expected, this))
    {
        Log(__FILE__, __LINE__, 0, "MyZephBridge: another bridge runs");
        return false;
    }
    if (!SetUp())
    {
        // Released so that a later Start, of this bridge or another, can claim the slot again.
        g_bridge.store(nullptr);
        return false;
    }
    // Must come before Queue, which refuses work while the flag is false, and before the worker,
    // whose first pass would otherwise report its end.
    m_started.store(true);
    // The network start is the thread's first work: every call after Common_Init is its own.
    Queue("StartNetwork", [this] {
        if (Common_SetLocale(m_settings.locale.empty() ? "en-US" : m_settings.locale.c_str()) != COMMON_SUCCESS)
            Log(__FILE__, __LINE__, 0, "MyZephBridge: Common_SetLocale refused the locale");
        int32_t requestId = 0;
        const int32_t started = SSO_StartNetwork(kAsync, &requestId, nullptr);
        // Remembered for Stop, which calls SSO_StopNetwork only when this start succeeded.
        m_networkStarted.store(started == COMMON_SUCCESS);
        Log(__FILE__, __LINE__, 1, "MyZephBridge: SSO_StartNetwork %d (request %d)", int(started), int(requestId));
    });
    // Commands run before the pump, so a request made in this pass can already be dispatched in
    // it.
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
        // m_started is already true here, so Stop does its full work: it shuts the SDK down and
        // frees the slot.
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
    // Only two entries are written, the CA bundle and the one named after the client id: a client
    // id of "abc" asks for "abc.precache". A failed write is logged and the start goes on.
    const Result written =
        bank->WriteNamed({"ca-bundle", m_settings.clientId + ".precache"}, m_settings.onlineFolder.c_str(), false);
    if (!written.ok)
        Log(__FILE__, __LINE__, 0, "MyZephBridge: the resource bank was not written: %s", written.message);
    MyZephFiles::RestrictFiles(m_settings.onlineFolder);
    // A zero affinity or priority means none is set, and the SDK's own value is left alone.
    if (const uint64_t affinity = GetThreadAffinity())
        Common_SetThreadAffinityMask(affinity);
    if (const int32_t priority = GetThreadPriority())
        Common_SetThreadPriority(priority);
    Common_SetAppIds(m_settings.clientId.c_str(), m_settings.secret.c_str());
    // The SDK's own failures are seen nowhere but in its log; the transfer trace stays off.
    Common_SetDebugLogging(true);
    Common_SetRestLogging(false);
    // The online folder is set for every path type first; the log type is then redirected, if a
    // log folder is given.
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
    // The third-party calls above configure the SDK before this point. The bridge passed here is
    // what the callbacks receive as user data.
    Common_Init(&kCallbacks, this, nullptr, nullptr, &g_deviceInfoCallback, 0);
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
    // Has to run while m_started is still true and the worker alive, since it queues a command and
    // waits for the worker to carry it out.
    StopSession();
    // Two threads may both get past the first check; the exchange lets just one of them do the
    // teardown.
    if (!m_started.exchange(false))
        return;
    // What is still queued is dropped: the thread ends on its next pass.
    {
        // The flag is cleared before the lock is taken, and Queue tests it under the same lock. A
        // command is therefore either pushed earlier and dropped here, or refused.
        std::lock_guard<std::mutex> guard(m_lock);
        m_commands.clear();
        m_results.clear();
    }
    constexpr uint32_t kStopTimeoutMs = 5000;
    if (m_thread)
    {
        // Wakes a sleeping worker so that it sees the cleared flag without sitting out its pause.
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
    Container_Free(m_stopResult);
    m_stopResult = nullptr;
    Common_Terminate();
    // Repeated after the run to cover files the SDK has added to the folder since SetUp.
    MyZephFiles::RestrictFiles(m_settings.onlineFolder);
    // Released last: a bridge started earlier would set the SDK up while this one was still taking
    // it down.
    g_bridge.store(nullptr);
    Log(__FILE__, __LINE__, 1, "MyZephBridge: stopped");
}

// Empties both queues, answers first: with two answers and one command waiting, both answers run
// before the command. Work added meanwhile is picked up in the same call.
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
        // Run outside the lock, because the mutex is not recursive and a command that queued more
        // work would block on it.
        if (result)
            Answer(*result);
        else
            command();
    }
}

// Dispatching is what runs the SDK's completions, such as LogonDone, on this thread. The loop ends
// early when nothing is left, when a question is held for its answer, on a negative code or once
// Stop begins; the state below is refreshed in each of these cases.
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

// The only ground for refusal here is a bridge that is not started; checking IsBusy is left to
// callers such as Login and Link. True means queued, not done.
bool MyZephBridge::Queue(const char* name, std::function<void()> command)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_started.load())
        return false;
    m_commands.push_back(std::move(command));
    // Null while Start queues the network start; the worker finds that command on its first pass.
    if (m_thread)
        m_thread->Wake();
    Log(__FILE__, __LINE__, 2, "MyZephBridge: %s queued", name);
    return true;
}

// With busy mode 0, an SDK busy report alone gives false; with mode 2 the same report gives true.
bool MyZephBridge::IsBusy() const
{
    // The SDK's own busy report counts once the application made the bridge busy-aware.
    return m_commandPending.load() || m_openQuestion.load() != 0 || (m_busyMode.load() != 0 && m_sdkBusy.load());
}

bool MyZephBridge::IsConnected() const
{
    // Starts at -5 and is refreshed by Pump, so the answer is false until the worker has read a
    // mode of 3 or 4.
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

int32_t MyZephBridge::SetBusyStatus(int32_t mode)
{
    // Modes run from 0 to 6. With 2 stored, a call with 7 returns 2 and changes nothing, while a
    // call with 5 returns 2 and stores 5.
    if (mode < 0 || mode > 6)
        return m_busyMode.load();
    return m_busyMode.exchange(mode);
}

void MyZephBridge::SetPlatformTicket(const std::string& ticket)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_ticket = ticket;
}
void SetDeviceScreenSize(int32_t width, int32_t height)
{
    g_screenWidth.store(width);
    g_screenHeight.store(height);
}
} // namespace OmbrelLive

// The bridge's account commands: the logons, the log-off, the play session and the business
// events, each queued for the bridge's thread and ended by the SDK's completion there.
#include "OmbrelLive/Client/MyZeph/MyZephBridge.h"

#include "OmbrelLive/Client/MyZeph/MyZephShared.h"
#include "OmbrelLive/Core/Log.h"
#include "OmbrelLive/Core/Win32Thread.h"
#include "Tamber/CInterface/TamberC.h"

#include <unistd.h>

namespace OmbrelLive
{
using namespace MyZephShared;

namespace
{
// The container is the logon's results, the SDK's shared empty one: not the bridge's to free.
void LogonDone(int32_t requestId, int32_t dispatchValue, void*)
{
    // The request carries no user data, so the bridge is taken from the slot; a completion that
    // finds the slot empty is dropped.
    if (MyZephBridge* bridge = Current())
        bridge->OnLogonDone(requestId, SSO_GetSSOResult(dispatchValue));
}

void SessionStarted(int32_t, int32_t dispatchValue, void* container)
{
    if (MyZephBridge* bridge = Current())
        bridge->OnSessionStarted(Session_GetSessionResult(dispatchValue), container);
}

void SessionStopped(int32_t, int32_t dispatchValue, void* container)
{
    if (MyZephBridge* bridge = Current())
        bridge->OnSessionStopped(Session_GetSessionResult(dispatchValue), container);
}
} // namespace

bool MyZephBridge::QueueLogon(int32_t logonType, uint32_t flags)
{
    // Set before queueing: the worker may finish the logon before Queue returns, and a flag set
    // afterwards would then stay true and block later logons.
    m_commandPending.store(true);
    m_logonType.store(logonType);
    const bool queued = Queue("Logon", [this, flags] {
        int32_t requestId = 0;
        const int32_t result = SSO_Logon(flags, nullptr, &requestId, &LogonDone);
        Log(__FILE__, __LINE__, 1, "MyZephBridge: SSO_Logon(%08x) %d (request %d)", unsigned(flags), int(result),
            int(requestId));
        // A request the SDK did not queue is finished here with its immediate result, so the
        // pending flag is cleared and the application still gets its notification.
        if (result != kSsoQueued)
            OnLogonDone(requestId, result);
    });
    // The command will never run, so no completion would clear the flag.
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
    // Modes -4 to -1 block the logon. The initial -5 does not, so a login asked for before the
    // first pump is still queued.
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

// Unlike the logons, this does not ask IsBusy, so a log-off is queued even while a question is
// open. Its end is reported through OnLogonDone as well, told apart by the stored logon type.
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
    // The flags add up to 0x80000C: 0x800000 for async, 0x4 for platform and 0x8 for link. Unlink
    // sends 0x800014 and Upgrade 0x800024.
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
    // Blocked modes are refused as in Login; Link and Unlink test only IsBusy.
    if (IsBusy() || (mode >= -4 && mode <= -1))
        return false;
    return QueueLogon(kLogonTypeUpgrade, kAsync | kLogonPlatform | kLogonUpgrade);
}

void MyZephBridge::OnLogonDone(int32_t requestId, int32_t result)
{
    // Refreshed before the notification goes out, so a handler that asks IsLoggedIn gets the state
    // after this logon rather than the one from the last pump.
    m_loggedIn.store(SSO_IsLoggedIn());
    m_fullAccount.store(SSO_IsFullAccount());
    Notification record;
    record.type = kNotifyLoginStatus;
    record.value = m_logonType.load();
    record.secondValue = ClientAccountType(SSO_GetAccountType());
    record.success = result == 0;
    record.texts = {record.success ? "" : SSO_ResultName(result)};
    // Cleared before the post, so that an application reacting to the notification is not refused
    // because of the command that has just ended.
    m_commandPending.store(false);
    Log(__FILE__, __LINE__, 1, "MyZephBridge: logon %d finished: %s", int(requestId), SSO_ResultName(result));
    // Worked out before the record is moved away. A successful link, unlink or upgrade counts as
    // signed on too; StartSession ignores the call if a session already exists.
    const bool signedOn = record.success && record.value != kLogonTypeLogout;
    m_post(std::move(record));
    if (signedOn)
        StartSession();
}

void MyZephBridge::StartSession()
{
    // The player's play session for the run; its id is the SDK's to keep, never logged.
    constexpr int32_t kSessionTypeSolo = 1;
    // One session at a time: a start under way or a stored id makes this a no-op.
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
    // No completion follows a refused start, so the container is freed here and the pending flag
    // cleared, which lets the next logon try again.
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
            // Copied into the bridge's own string before the parsed info is freed on the next
            // line.
            m_sessionId = info->sessionId;
            Session_FreeStartInfo(info);
        }
    Log(__FILE__, __LINE__, 1, "MyZephBridge: the play session %s", m_sessionId.empty() ? "did not start" : "started");
    // The container is freed below, so the member must let go of it; otherwise Stop would free it
    // a second time.
    if (container == m_sessionResult)
        m_sessionResult = nullptr;
    Container_Free(container);
}

// Queues the stop and blocks the calling thread until the worker reports the end, for at most 60
// steps of 50 ms, about 3 seconds. It must not be called on the worker itself, which could not run
// the command while it waits.
void MyZephBridge::StopSession()
{
    // Run on the bridge's thread and pumped there; bounded, so a silent service never holds
    // the shut-down.
    constexpr int kWaitSteps = 60;
    constexpr uint32_t kWaitStepMs = 50;
    if (!m_thread)
        return;
    // Reset before queueing, or a quick answer from the worker would be overwritten and the full
    // time waited out.
    m_sessionStopped.store(false);
    if (!Queue("StopSession", [this] {
            if (m_sessionId.empty())
            {
                // With no session there is nothing to ask the SDK, and the waiting caller is let
                // go at once.
                m_sessionStopped.store(true);
                return;
            }
            void* result = Container_Create();
            int32_t requestId = 0;
            // Kept until its answer: a stop the shut-down cuts off is freed with the SDK.
            m_stopResult = result;
            const int32_t stopped =
                Session_StopSession(kAsync, result, &requestId, &SessionStopped, m_sessionId.c_str(), nullptr, 0);
            // Cleared only after the call has used its text; an empty id tells a later stop that
            // nothing is left to end.
            m_sessionId.clear();
            // No answer will come for a refused stop, so the container is freed and the waiter
            // released here.
            if (stopped != kSessionQueued && stopped != SESSION_SUCCESS)
            {
                m_stopResult = nullptr;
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
    if (container == m_stopResult)
        m_stopResult = nullptr;
    Container_Free(container);
    // Stored last, so the waiting thread moves on only after the container is freed and the member
    // cleared.
    m_sessionStopped.store(true);
}

bool MyZephBridge::BusinessEvent(const char* eventName, const InternalAttrib* attributes)
{
    // An event needs a name; null attributes are allowed and give an event with the name alone.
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
                // Values above the signed maximum turn negative: 18446744073709551615 is sent as
                // -1.
                Container_SetInt64(event, attribute.name.c_str(), int64_t(attribute.uint64));
                break;
            case InternalAttrib::kFloat:
                // Widened from float to double, so 0.1f goes out as roughly 0.1000000015.
                Container_SetDouble(event, attribute.name.c_str(), attribute.real);
                break;
            // An attribute of unknown kind is left out, and the rest of the event is still sent.
            default:
                Log(__FILE__, __LINE__, 1, "MyZephBusinessEvent: %s has no type of an event", attribute.name.c_str());
                break;
            }
        }
        Telemetry_QueueEventPlain(0, event, nullptr);
        Container_Free(event);
    });
}
} // namespace OmbrelLive

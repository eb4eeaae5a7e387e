#include "OmbrelLive/Client/NullClient/NullClient.h"

#include "OmbrelLive/Core/Log.h"
#include "OmbrelLive/Core/OSSupport.h"
#include "OmbrelLive/Core/UniqueId.h"
#include "OmbrelLive/Core/Win32Thread.h"

#include <limits>

namespace OmbrelLive
{
size_t ClientLogTarget::LevelForVerbosity(int32_t verbosity)
{
    switch (verbosity)
    {
    case 2:
        return 1;
    case 3:
        return 999999;
    default:
        return 0;
    }
}

std::shared_ptr<IDebugSink> ClientLogTarget::Host()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_host;
}

void ClientLogTarget::SetHost(std::shared_ptr<IDebugSink> host)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_host = std::move(host);
}

size_t ClientLogTarget::GetLevel()
{
    const std::shared_ptr<IDebugSink> host = Host();
    return LevelForVerbosity(host ? host->GetLevel() : 0);
}

void ClientLogTarget::Output(const char* text)
{
    const std::shared_ptr<IDebugSink> host = Host();
    if (host && host->GetLevel() != 0)
        host->Write(text);
}

NullClient::NullClient(const InternalAttrib& attributes) : m_logTarget(std::make_shared<ClientLogTarget>())
{
    m_previousSink = SetLogSink(m_logTarget);
    const Result initialized = OSSupport::Initialize();
    if (!initialized.ok)
        Log(__FILE__, __LINE__, 0, "OSSupport::Initialize failed: %s", initialized.message);
    SetIDSeed(OSSupport::GetMachineID());
    if (const InternalAttrib::Attribute* affinity = attributes.Find("ThreadAffinity"))
        SetThreadAffinity(affinity->kind == InternalAttrib::kInt64 ? uint64_t(affinity->int64) : affinity->uint64);
    if (const InternalAttrib::Attribute* priority = attributes.Find("ThreadPriority"))
        SetThreadPriority(
            int32_t(priority->kind == InternalAttrib::kInt64 ? priority->int64 : int64_t(priority->uint64)));
}

NullClient::~NullClient()
{
    // Told to stop first, so its end is an orderly one; it notices within one sleep time.
    constexpr uint32_t kStopTimeoutMs = 1000;
    if (m_thread)
        m_thread->Stop(kStopTimeoutMs);
    m_thread.reset();
    SetLogSink(m_previousSink);
}

bool NullClient::Start()
{
    if (m_thread)
        return true;
    // The worker has nothing to do without a connection; it keeps the client's pace.
    const Result started =
        StartWorkerThread([](void*) { return int32_t(0); }, this, m_thread, kWorkerSleepMs, kThreadName, 0, 0);
    if (!started.ok)
        Log(__FILE__, __LINE__, 0, "StartWorkerThread failed: %s", started.message);
    return started.ok;
}

void NullClient::SetDebugInfo(std::shared_ptr<IDebugSink> sink)
{
    m_logTarget->SetHost(std::move(sink));
}

uint32_t NullClient::AddNotification(std::shared_ptr<INotificationHandler> handler, uint32_t)
{
    if (!handler)
    {
        Log(__FILE__, __LINE__, 0, "AddNotification: no handler");
        return 0;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    return m_nextRegistration++;
}

void NullClient::RemoveNotification(uint32_t)
{
}

bool NullClient::PostNotificationResult(std::shared_ptr<NotificationResult>)
{
    return false;
}

bool NullClient::SetServicePlatformTicket(const char* ticket)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_ticket = ticket ? ticket : "";
    return true;
}

bool NullClient::HasTicket() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return !m_ticket.empty();
}

uint32_t NullClient::Refuse(const char* request)
{
    Log(__FILE__, __LINE__, 0, "%s refused: not connected", request);
    return 0;
}

uint32_t NullClient::QueueDataOperation(const char*, const char*, int32_t, uint32_t, const void*, uint32_t)
{
    return Refuse("QueueDataOperation");
}

uint32_t NullClient::QueueDataEnumerate(const char*, uint32_t)
{
    return Refuse("QueueDataEnumerate");
}

uint32_t NullClient::MatchList(int32_t)
{
    return Refuse("MatchList");
}

uint32_t NullClient::MatchListTemplate()
{
    return Refuse("MatchListTemplate");
}

uint32_t NullClient::MatchCreate(const char*, const InternalAttrib*)
{
    return Refuse("MatchCreate");
}

uint32_t NullClient::MatchJoin(uint32_t)
{
    return Refuse("MatchJoin");
}

uint32_t NullClient::MatchGetInfo(uint32_t)
{
    return Refuse("MatchGetInfo");
}

uint32_t NullClient::MatchStartMatch(uint32_t)
{
    return Refuse("MatchStartMatch");
}

int32_t NullClient::MyZephSetBusyStatus(int32_t mode)
{
    if (mode < 0 || mode > 6)
        return m_busyStatus.load();
    return m_busyStatus.exchange(mode);
}
} // namespace OmbrelLive

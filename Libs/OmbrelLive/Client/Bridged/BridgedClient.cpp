#include "OmbrelLive/Client/Bridged/BridgedClient.h"

#include "OmbrelLive/Core/Log.h"
#include "OmbrelLive/Core/OSSupport.h"
#include "Platform/Log.h"
#include "Platform/Utf.h"
#include "Tamber/CInterface/TamberC.h"

#include <vector>

namespace OmbrelLive
{
namespace
{
std::string LogFolder()
{
    char16_t root[Platform::kLogPathCapacity] = {};
    if (Platform::GetLogPath(root, nullptr) <= 0)
        return {};
    return Platform::Utf16ToUtf8(root);
}
} // namespace

std::shared_ptr<IOmbrelLive> BridgedClient::CreateConfigured(const InternalAttrib& attributes)
{
    const std::string service = OSSupport::GetEnvironmentVar(kServiceVariable);
    if (service.empty())
        return {};
    if (!Common_IsBootstrapUrl(service.c_str()))
    {
        // The value may be anything the user typed: only the variable's name is logged.
        Platform::LogPrintf(u"OmbrelLive.log",
                            "%s is not a bootstrap URL (https://<id>.<domain>/<path>): the online "
                            "services stay off\n",
                            kServiceVariable);
        return {};
    }
    MyZephSettings settings;
    if (!settings.ReadAttributes(attributes))
    {
        Platform::LogPrintf(u"OmbrelLive.log", "%s is set, but no user id was given: no account bridge\n",
                            kServiceVariable);
        return {};
    }
    settings.serviceUrl = service;
    settings.caFile = OSSupport::GetEnvironmentVar(kCaVariable);
    settings.onlineFolder = OSSupport::GetAppDataPath() + kOnlineFolder;
    settings.logFolder = LogFolder();
    return std::make_shared<BridgedClient>(attributes, std::move(settings));
}

BridgedClient::BridgedClient(const InternalAttrib& attributes, MyZephSettings settings)
    : NullClient(attributes), m_bridge(std::make_unique<MyZephBridge>(
                                  std::move(settings), [this](Notification record) { Queue(std::move(record)); }))
{
}

BridgedClient::~BridgedClient()
{
    // The bridge's thread posts into this client's queue: it ends first.
    m_bridge->Stop();
}

bool BridgedClient::Start()
{
    const bool started = NullClient::Start();
    if (!m_bridge->Start())
        Log(__FILE__, __LINE__, 0, "BridgedClient: the account bridge did not start; the online services stay off");
    return started;
}

void BridgedClient::Queue(Notification record)
{
    std::lock_guard<std::mutex> guard(m_queueLock);
    m_queue.push_back(std::move(record));
}

uint32_t BridgedClient::AddNotification(std::shared_ptr<INotificationHandler> handler, uint32_t)
{
    if (!handler)
    {
        Log(__FILE__, __LINE__, 0, "AddNotification: no handler");
        return 0;
    }
    std::lock_guard<std::mutex> guard(m_queueLock);
    const uint32_t id = m_nextHandler++;
    m_handlers[id] = std::move(handler);
    return id;
}

void BridgedClient::RemoveNotification(uint32_t id)
{
    std::lock_guard<std::mutex> guard(m_queueLock);
    m_handlers.erase(id);
}

void BridgedClient::ProcessNotifications()
{
    std::deque<Notification> records;
    std::vector<std::shared_ptr<INotificationHandler>> handlers;
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        records.swap(m_queue);
        for (const auto& entry : m_handlers)
            handlers.push_back(entry.second);
    }
    // Outside the lock: a handler may register, remove or post.
    for (const Notification& record : records)
        for (const std::shared_ptr<INotificationHandler>& handler : handlers)
            if (handler->GetType() == record.type)
                handler->Notify(record);
}

bool BridgedClient::PostNotificationResult(std::shared_ptr<NotificationResult> result)
{
    return m_bridge->PostResult(std::move(result));
}

bool BridgedClient::SetServicePlatformTicket(const char* ticket)
{
    m_bridge->SetPlatformTicket(ticket ? ticket : "");
    return NullClient::SetServicePlatformTicket(ticket);
}

bool BridgedClient::MyZephBusinessEvent(const char* eventName, const InternalAttrib* attributes)
{
    return m_bridge->BusinessEvent(eventName, attributes);
}
} // namespace OmbrelLive

#include "OmbrelLive/Tests/FakeOmbrelLive.h"

#include <algorithm>
#include <mutex>

namespace OmbrelLive
{
namespace
{
std::mutex g_latestLock;
std::shared_ptr<FakeOmbrelLive> g_latest;

std::string Text(const char* text)
{
    return text ? text : "(null)";
}

std::string Describe(const InternalAttrib* attributes)
{
    std::string out;
    for (const InternalAttrib::Attribute& attribute :
         attributes ? attributes->All() : std::vector<InternalAttrib::Attribute>{})
        out += " " + attribute.name + "=" +
               (attribute.kind == InternalAttrib::kText     ? attribute.text
                : attribute.kind == InternalAttrib::kInt64  ? std::to_string(attribute.int64)
                : attribute.kind == InternalAttrib::kUInt64 ? std::to_string(attribute.uint64)
                                                            : std::to_string(attribute.real));
    return out;
}
} // namespace

void FakeOmbrelLive::Install(bool failCreate)
{
    SetClientFactoryForTests([failCreate](const InternalAttrib& attributes) -> std::shared_ptr<IOmbrelLive> {
        if (failCreate)
            return nullptr;
        auto fake = std::make_shared<FakeOmbrelLive>(attributes);
        std::lock_guard<std::mutex> guard(g_latestLock);
        g_latest = fake;
        return fake;
    });
}

void FakeOmbrelLive::Uninstall()
{
    SetClientFactoryForTests(nullptr);
    std::lock_guard<std::mutex> guard(g_latestLock);
    g_latest.reset();
}

std::shared_ptr<FakeOmbrelLive> FakeOmbrelLive::Latest()
{
    std::lock_guard<std::mutex> guard(g_latestLock);
    return g_latest;
}

bool FakeOmbrelLive::Answer(const char* name) const
{
    const auto found = answers.find(name);
    return found != answers.end() && found->second != 0;
}

uint32_t FakeOmbrelLive::Request(const std::string& call, const char* name)
{
    calls.push_back(call);
    const auto found = answers.find(name);
    return found == answers.end() ? 0 : found->second;
}

bool FakeOmbrelLive::Start()
{
    calls.push_back("Start");
    const auto found = answers.find("Start");
    return found == answers.end() || found->second != 0;
}

void FakeOmbrelLive::SetDebugInfo(std::shared_ptr<IDebugSink> sink)
{
    calls.push_back("SetDebugInfo");
    debugSink = std::move(sink);
}

uint32_t FakeOmbrelLive::AddNotification(std::shared_ptr<INotificationHandler> handler, uint32_t flags)
{
    calls.push_back("AddNotification " + std::to_string(handler ? handler->GetType() : -1) + " " +
                    std::to_string(flags));
    if (!handler)
        return 0;
    m_handlers.emplace_back(m_nextId, std::move(handler));
    return m_nextId++;
}

void FakeOmbrelLive::RemoveNotification(uint32_t id)
{
    calls.push_back("RemoveNotification " + std::to_string(id));
    std::erase_if(m_handlers, [id](const auto& entry) { return entry.first == id; });
}

void FakeOmbrelLive::ProcessNotifications()
{
    std::vector<DataRequest> requests;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        requests.swap(m_dataRequests);
    }
    for (const DataRequest& request : requests)
        AnswerKeyValue(request);
    // Hooks may queue more; those wait for the next call, as the client's own queue does.
    std::deque<Notification> now;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        now.swap(queued);
    }
    for (const Notification& record : now)
    {
        const auto handlers = m_handlers;
        for (const auto& [id, handler] : handlers)
            if (handler->GetType() == record.type)
                handler->Notify(record);
    }
}

bool FakeOmbrelLive::PostNotificationResult(std::shared_ptr<NotificationResult> result)
{
    calls.push_back("PostNotificationResult " + std::to_string(result ? result->GetType() : -1));
    posted.push_back(std::move(result));
    return Answer("PostNotificationResult");
}

bool FakeOmbrelLive::SetServicePlatformTicket(const char* text)
{
    calls.push_back("SetServicePlatformTicket");
    ticket = text ? text : "";
    return true;
}

uint32_t FakeOmbrelLive::QueueDataOperation(const char* owner, const char* key, int32_t operation, uint32_t flags,
                                            const void* data, uint32_t size)
{
    const std::string call = "QueueDataOperation " + Text(owner) + " " + Text(key) + " " + std::to_string(operation) +
                             " " + std::to_string(flags) + " " + std::to_string(size);
    if (m_root.empty())
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return Request(call, "QueueDataOperation");
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        calls.push_back(call);
    }
    return QueueKeyValue(operation, key, data, size);
}

uint32_t FakeOmbrelLive::QueueDataEnumerate(const char* owner, uint32_t flags)
{
    const std::string call = "QueueDataEnumerate " + Text(owner) + " " + std::to_string(flags);
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_root.empty())
        return Request(call, "QueueDataEnumerate");
    calls.push_back(call);
    if (!connected || (m_refuseIn > 0 && --m_refuseIn == 0))
        return 0;
    DataRequest& request = m_dataRequests.emplace_back();
    request.operation = 0;
    request.id = m_nextRequestId++;
    request.fail = std::exchange(m_failNext, false);
    const uint32_t id = request.id;
    if (std::exchange(m_dropNext, false))
        m_dataRequests.pop_back();
    return id;
}

uint32_t FakeOmbrelLive::MatchList(int32_t flags)
{
    return Request("MatchList " + std::to_string(flags), "MatchList");
}

uint32_t FakeOmbrelLive::MatchListTemplate()
{
    return Request("MatchListTemplate", "MatchListTemplate");
}

uint32_t FakeOmbrelLive::MatchCreate(const char* templateName, const InternalAttrib* attributes)
{
    return Request("MatchCreate " + Text(templateName) + Describe(attributes), "MatchCreate");
}

uint32_t FakeOmbrelLive::MatchJoin(uint32_t matchId)
{
    return Request("MatchJoin " + std::to_string(matchId), "MatchJoin");
}

uint32_t FakeOmbrelLive::MatchGetInfo(uint32_t matchId)
{
    return Request("MatchGetInfo " + std::to_string(matchId), "MatchGetInfo");
}

uint32_t FakeOmbrelLive::MatchStartMatch(uint32_t matchId)
{
    return Request("MatchStartMatch " + std::to_string(matchId), "MatchStartMatch");
}

void FakeOmbrelLive::AnalyticsAdd(const char* category, const char* eventName, const InternalAttrib* attributes)
{
    calls.push_back("AnalyticsAdd " + Text(category) + " " + Text(eventName) + Describe(attributes));
}

bool FakeOmbrelLive::MyZephBusinessEvent(const char* eventName, const InternalAttrib* attributes)
{
    calls.push_back("MyZephBusinessEvent " + Text(eventName) + Describe(attributes));
    return Answer("MyZephBusinessEvent");
}

bool FakeOmbrelLive::MyZephIsBusy() const
{
    if (busyAnswers == 0)
        return false;
    if (busyAnswers > 0)
        --busyAnswers;
    return true;
}

bool FakeOmbrelLive::MyZephLogin(int32_t logonType)
{
    calls.push_back("MyZephLogin " + std::to_string(logonType));
    return Answer("MyZephLogin");
}

void FakeOmbrelLive::MyZephLogout()
{
    calls.push_back("MyZephLogout");
}

bool FakeOmbrelLive::MyZephLinkAccount()
{
    calls.push_back("MyZephLinkAccount");
    return Answer("MyZephLinkAccount");
}

bool FakeOmbrelLive::MyZephUnLinkAccount()
{
    calls.push_back("MyZephUnLinkAccount");
    return Answer("MyZephUnLinkAccount");
}

bool FakeOmbrelLive::MyZephUpgradeAccount()
{
    calls.push_back("MyZephUpgradeAccount");
    return Answer("MyZephUpgradeAccount");
}

int32_t FakeOmbrelLive::MyZephSetBusyStatus(int32_t mode)
{
    calls.push_back("MyZephSetBusyStatus " + std::to_string(mode));
    return std::exchange(busyStatus, mode);
}

std::vector<int32_t> FakeOmbrelLive::RegisteredTypes() const
{
    std::vector<int32_t> types;
    for (const auto& entry : m_handlers)
        types.push_back(entry.second->GetType());
    return types;
}

std::shared_ptr<INotificationHandler> FakeOmbrelLive::HandlerFor(int32_t type) const
{
    for (const auto& entry : m_handlers)
        if (entry.second->GetType() == type)
            return entry.second;
    return nullptr;
}
} // namespace OmbrelLive

#pragma once
// The client of a run that names an online service: the null client's refusals (the maker's
// service has no protocol here, so it never connects) with the account bridge beside it,
// whose questions and login statuses it queues as notifications for ProcessNotifications.
#include "OmbrelLive/Client/MyZeph/MyZephBridge.h"
#include "OmbrelLive/Client/NullClient/NullClient.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>

namespace OmbrelLive
{
class BridgedClient final : public NullClient
{
public:
    static constexpr const char* kServiceVariable = "AUREVANT_ONLINE_SERVICE";
    static constexpr const char* kCaVariable = "AUREVANT_ONLINE_CA";
    // The online folder below the application data folder.
    static constexpr const char* kOnlineFolder = "Aurevant VI/Online/";

    // The bridged client when the environment names a well-formed service and the bag holds
    // the account attributes; else empty (a malformed setting is one line in the log).
    static std::shared_ptr<IOmbrelLive> CreateConfigured(const InternalAttrib& attributes);

    BridgedClient(const InternalAttrib& attributes, MyZephSettings settings);
    ~BridgedClient() override;

    bool Start() override;
    uint32_t AddNotification(std::shared_ptr<INotificationHandler> handler, uint32_t flags) override;
    void RemoveNotification(uint32_t id) override;
    void ProcessNotifications() override;
    bool PostNotificationResult(std::shared_ptr<NotificationResult> result) override;
    bool SetServicePlatformTicket(const char* ticket) override;
    bool MyZephBusinessEvent(const char* eventName, const InternalAttrib* attributes) override;
    bool MyZephIsLoggedIn() const override { return m_bridge->IsLoggedIn(); }
    bool MyZephIsBusy() const override { return m_bridge->IsBusy(); }
    bool MyZephIsConnected() const override { return m_bridge->IsConnected(); }
    bool MyZephIsAccountLinked() const override { return m_bridge->IsAccountLinked(); }
    bool MyZephLogin(int32_t logonType) override { return m_bridge->Login(logonType); }
    void MyZephLogout() override { m_bridge->Logout(); }
    bool MyZephLinkAccount() override { return m_bridge->Link(); }
    bool MyZephUnLinkAccount() override { return m_bridge->Unlink(); }
    bool MyZephUpgradeAccount() override { return m_bridge->Upgrade(); }
    int32_t MyZephSetBusyStatus(int32_t mode) override { return m_bridge->SetBusyStatus(mode); }

    MyZephBridge& Bridge() { return *m_bridge; }

private:
    void Queue(Notification record);

    std::unique_ptr<MyZephBridge> m_bridge;
    std::mutex m_queueLock;
    std::deque<Notification> m_queue;
    std::map<uint32_t, std::shared_ptr<INotificationHandler>> m_handlers;
    uint32_t m_nextHandler = 1;
};
} // namespace OmbrelLive

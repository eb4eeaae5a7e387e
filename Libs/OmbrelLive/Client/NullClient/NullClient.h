#pragma once
// The product's online client. The service's protocol is not ours to invent, so this is the
// client's degraded state: it never connects, has no account bridge and queues nothing.
// Requests are refused with one log line; the ticket is kept in memory only.
#include "OmbrelLive/Client/IOmbrelLive.h"
#include "OmbrelLive/Core/LogTarget.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace OmbrelLive
{
class Win32Thread;

// Maps the host's verbosity onto the core's levels and hands finished lines to the host.
class ClientLogTarget : public ILogTarget
{
public:
    size_t GetLevel() override;
    void Output(const char* text) override;
    void SetHost(std::shared_ptr<IDebugSink> host);
    // Verbosity 1 -> 0, 2 -> 1, 3 -> everything, others (or no host) -> 0.
    static size_t LevelForVerbosity(int32_t verbosity);

private:
    std::shared_ptr<IDebugSink> Host();
    std::mutex m_lock;
    std::shared_ptr<IDebugSink> m_host;
};

class NullClient : public IOmbrelLive
{
public:
    static constexpr int32_t kWorkerSleepMs = 50;
    static constexpr const char* kThreadName = "OmbrelLive Thread";

    explicit NullClient(const InternalAttrib& attributes);
    ~NullClient() override;

    bool Start() override;
    void SetDebugInfo(std::shared_ptr<IDebugSink> sink) override;
    uint32_t AddNotification(std::shared_ptr<INotificationHandler> handler, uint32_t flags) override;
    void RemoveNotification(uint32_t id) override;
    void ProcessNotifications() override {}
    bool PostNotificationResult(std::shared_ptr<NotificationResult> result) override;
    bool IsConnected() const override { return false; }
    int32_t GetUserState() const override { return 0; }
    bool SetServicePlatformTicket(const char* ticket) override;
    uint32_t QueueDataOperation(const char* owner, const char* key, int32_t operation, uint32_t flags, const void* data,
                                uint32_t size) override;
    uint32_t QueueDataEnumerate(const char* owner, uint32_t flags) override;
    uint32_t MatchList(int32_t flags) override;
    uint32_t MatchListTemplate() override;
    uint32_t MatchCreate(const char* templateName, const InternalAttrib* attributes) override;
    uint32_t MatchJoin(uint32_t matchId) override;
    uint32_t MatchGetInfo(uint32_t matchId) override;
    uint32_t MatchStartMatch(uint32_t matchId) override;
    void AnalyticsAdd(const char*, const char*, const InternalAttrib*) override {}
    bool MyZephBusinessEvent(const char*, const InternalAttrib*) override { return false; }
    bool MyZephIsLoggedIn() const override { return false; }
    bool MyZephIsBusy() const override { return false; }
    bool MyZephIsConnected() const override { return false; }
    bool MyZephIsAccountLinked() const override { return false; }
    bool MyZephLogin(int32_t) override { return false; }
    void MyZephLogout() override {}
    bool MyZephLinkAccount() override { return false; }
    bool MyZephUnLinkAccount() override { return false; }
    bool MyZephUpgradeAccount() override { return false; }
    int32_t MyZephSetBusyStatus(int32_t mode) override;

    bool HasTicket() const;
    // The worker Start made, or null.
    const Win32Thread* GetWorkerThread() const { return m_thread.get(); }

private:
    uint32_t Refuse(const char* request);

    std::shared_ptr<ClientLogTarget> m_logTarget;
    std::shared_ptr<ILogTarget> m_previousSink;
    std::shared_ptr<Win32Thread> m_thread;
    mutable std::mutex m_lock;
    std::string m_ticket;
    uint32_t m_nextRegistration = 1;
    std::atomic<int32_t> m_busyStatus{0};
};
} // namespace OmbrelLive

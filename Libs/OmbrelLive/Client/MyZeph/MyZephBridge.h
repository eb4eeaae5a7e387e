#pragma once
// The bridge to the publisher's account service: it starts the publisher SDK through its C
// interface, runs the account commands on its own thread ("OmbrelLive::myZeph Thread"), turns
// the SDK's questions into the client's notifications and the application's answers back into
// completed questions. Set-up and Common_Init run on the caller's thread before the bridge's
// thread exists; every later SDK call but the state reads runs on that thread, so every SDK
// callback does too. The network stop and the SDK's shut-down follow the thread's end.
#include "OmbrelLive/Client/InternalAttrib.h"
#include "OmbrelLive/Client/Notification.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace OmbrelLive
{
class Win32Thread;

struct MyZephSettings
{
    std::string serviceUrl;   // the bootstrap URL
    std::string caFile;       // a PEM file in place of the resource bank's bundle; may be empty
    std::string onlineFolder; // ends in '/'
    std::string logFolder;    // ends in '/'; empty keeps the online folder
    std::string clientId;
    std::string secret;
    std::string locale;
    std::string userId;
    std::string gamerTag;
    uint32_t buildVersion = 0;

    // The account attributes of a startup bag; false without a user id.
    bool ReadAttributes(const InternalAttrib& attributes);
};

class MyZephBridge
{
public:
    static constexpr int32_t kThreadSleepMs = 100;
    static constexpr const char* kThreadName = "OmbrelLive::myZeph Thread";
    // Logon flags of the C interface: platform, link, unlink, upgrade, each queued.
    static constexpr uint32_t kAsync = 0x800000;
    static constexpr uint32_t kLogonPlatform = 0x4;
    static constexpr uint32_t kLogonLink = 0x8;
    static constexpr uint32_t kLogonUnlink = 0x10;
    static constexpr uint32_t kLogonUpgrade = 0x20;
    // Dispatch in event mode: a question waits until its answer is posted.
    static constexpr int32_t kDispatchEventMode = 0x1000;

    using Post = std::function<void(Notification)>;
    MyZephBridge(MyZephSettings settings, Post post);
    ~MyZephBridge();
    MyZephBridge(const MyZephBridge&) = delete;
    MyZephBridge& operator=(const MyZephBridge&) = delete;

    // Set-up, Common_Init and the thread; false (logged) when the SDK did not start.
    bool Start();
    // Declines the open question, ends the thread, stops the network and shuts the SDK down.
    void Stop();
    bool IsStarted() const { return m_started.load(); }

    bool IsBusy() const;
    bool IsConnected() const;
    bool IsLoggedIn() const;
    bool IsAccountLinked() const;
    bool Login(int32_t logonType);
    void Logout();
    bool Link();
    bool Unlink();
    bool Upgrade();
    int32_t SetBusyStatus(int32_t mode);
    bool PostResult(std::shared_ptr<NotificationResult> result);
    bool BusinessEvent(const char* eventName, const InternalAttrib* attributes);
    void SetPlatformTicket(const std::string& ticket);

    // The SDK's questions, on the bridge's thread.
    int32_t OnQuestion(int32_t type, const char* a, const char* b, const char* c, void* documents, void* info);
    int32_t OnNotice(int32_t type, const char* a, const char* b, const char* c);
    int32_t OnBusy(uint8_t busy);
    int32_t OnPlatformInfo(void* info);
    // The end of a logon or log-off command with its SSO result.
    void OnLogonDone(int32_t requestId, int32_t result);
    void OnSessionStarted(int32_t result, void* container);
    void OnSessionStopped(int32_t result, void* container);

private:
    bool SetUp();
    void Pump();
    void RunCommands();
    // Queues a command for the bridge's thread unless one is pending or the SDK is busy.
    bool Queue(const char* name, std::function<void()> command);
    bool QueueLogon(int32_t logonType, uint32_t flags);
    void Answer(const NotificationResult& result);
    void DeclineOpenQuestion();
    // The play session of a signed-on player: started after the logon, stopped at shut-down.
    void StartSession();
    void StopSession();
    void Complete(void* container);
    void AnswerNow();

    MyZephSettings m_settings;
    Post m_post;
    std::shared_ptr<Win32Thread> m_thread;
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_networkStarted{false};
    std::atomic<bool> m_commandPending{false};
    std::atomic<bool> m_sdkBusy{false};
    std::atomic<int32_t> m_busyMode{0};
    std::atomic<int32_t> m_openQuestion{0};
    std::atomic<int32_t> m_logonType{0};
    // The SDK's state as the bridge's thread last read it, for the other threads.
    std::atomic<int32_t> m_connectionMode{-5};
    std::atomic<bool> m_loggedIn{false};
    std::atomic<bool> m_fullAccount{false};
    mutable std::mutex m_lock;
    std::deque<std::function<void()>> m_commands;
    std::deque<std::shared_ptr<NotificationResult>> m_results;
    std::string m_ticket;
    // Read and written on the bridge's thread only.
    std::string m_sessionId;
    void* m_sessionResult = nullptr;
    void* m_stopResult = nullptr;
    std::atomic<bool> m_sessionPending{false};
    std::atomic<bool> m_sessionStopped{false};
};
} // namespace OmbrelLive

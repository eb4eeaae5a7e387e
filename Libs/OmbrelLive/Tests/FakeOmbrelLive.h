#pragma once
// The scripted online client of the tests: a test sets its connection and user state, queues
// notification records, sees every call made to it and decides each call's answer.
#include "OmbrelLive/Client/IOmbrelLive.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace OmbrelLive
{
class FakeOmbrelLive final : public IOmbrelLive
{
public:
    // Installs a factory that makes one fake per Create (the last one in Latest()); with
    // `failCreate` every Create gives nothing. Uninstall restores the null client.
    static void Install(bool failCreate = false);
    static void Uninstall();
    static std::shared_ptr<FakeOmbrelLive> Latest();

    explicit FakeOmbrelLive(const InternalAttrib& attributes) : startupAttributes(attributes) {}

    bool Start() override;
    void SetDebugInfo(std::shared_ptr<IDebugSink> sink) override;
    uint32_t AddNotification(std::shared_ptr<INotificationHandler> handler, uint32_t flags) override;
    void RemoveNotification(uint32_t id) override;
    void ProcessNotifications() override;
    bool PostNotificationResult(std::shared_ptr<NotificationResult> result) override;
    bool IsConnected() const override { return connected; }
    int32_t GetUserState() const override { return userState; }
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
    void AnalyticsAdd(const char* category, const char* eventName, const InternalAttrib* attributes) override;
    bool MyZephBusinessEvent(const char* eventName, const InternalAttrib* attributes) override;
    bool MyZephIsLoggedIn() const override { return Answer("MyZephIsLoggedIn"); }
    bool MyZephIsBusy() const override;
    bool MyZephIsConnected() const override { return Answer("MyZephIsConnected"); }
    bool MyZephIsAccountLinked() const override { return Answer("MyZephIsAccountLinked"); }
    bool MyZephLogin(int32_t logonType) override;
    void MyZephLogout() override;
    bool MyZephLinkAccount() override;
    bool MyZephUnLinkAccount() override;
    bool MyZephUpgradeAccount() override;
    int32_t MyZephSetBusyStatus(int32_t mode) override;

    void Queue(Notification record)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        queued.push_back(std::move(record));
    }

    // Key/value mode: with a root folder each key is one file there, and data operations and
    // enumerations are answered from ProcessNotifications with notifications 6, 7, 8 and 9.
    // Keys are 1-63 characters of letters, digits, '_' and '-', so no key is ever a path.
    void SetKeyValueRoot(const std::string& root);
    const std::string& GetKeyValueRoot() const { return m_root; }
    static bool IsValidKey(const char* key);
    // Refuses the request after `accepted` more have gone out.
    void RefuseRequest(uint32_t accepted = 0) { m_refuseIn = accepted + 1; }
    void FailNextAnswer() { m_failNext = true; }
    void DropNextAnswer() { m_dropNext = true; }
    // Stores a key as another machine would (no request, no answer).
    bool PutKey(const char* key, const void* data, size_t size);
    // The registered types in registration order.
    std::vector<int32_t> RegisteredTypes() const;
    std::shared_ptr<INotificationHandler> HandlerFor(int32_t type) const;

    InternalAttrib startupAttributes;
    bool connected = false;
    int32_t userState = 0;
    // Each call's answer by name ("QueueDataOperation", "PostNotificationResult", "MyZephLogin"...);
    // a missing name answers 0 or false.
    std::map<std::string, uint32_t> answers;
    // MyZephIsBusy answers true this many more times (-1: always).
    mutable int32_t busyAnswers = 0;
    std::vector<std::string> calls;
    std::vector<std::shared_ptr<NotificationResult>> posted;
    std::shared_ptr<IDebugSink> debugSink;
    std::string ticket;
    int32_t busyStatus = 0;

private:
    struct DataRequest
    {
        int32_t operation; // 1 update, 2 remove, 3 retrieve, 0 enumerate
        std::string key;
        std::vector<uint8_t> data;
        uint32_t id;
        bool fail;
    };
    uint32_t QueueKeyValue(int32_t operation, const char* key, const void* data, uint32_t size);
    void AnswerKeyValue(const DataRequest& request);
    bool Answer(const char* name) const;
    uint32_t Request(const std::string& call, const char* name);
    std::deque<Notification> queued;
    std::vector<DataRequest> m_dataRequests;
    std::string m_root;
    uint32_t m_nextRequestId = 1;
    uint32_t m_refuseIn = 0;
    bool m_failNext = false;
    bool m_dropNext = false;
    // Saves may send requests from another thread.
    mutable std::mutex m_lock;
    std::vector<std::pair<uint32_t, std::shared_ptr<INotificationHandler>>> m_handlers;
    uint32_t m_nextId = 1;
};
} // namespace OmbrelLive

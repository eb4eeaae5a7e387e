#pragma once
// The online client as the application sees it: the null client (never connected, no account
// bridge), or, when the run names an online service, the bridged client with the account
// bridge; tests install a scripted one through the factory.
#include "OmbrelLive/Client/InternalAttrib.h"
#include "OmbrelLive/Client/Notification.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace OmbrelLive
{
// Where the client writes its diagnostic texts (the host's log).
class IDebugSink
{
public:
    virtual ~IDebugSink() = default;
    virtual void Write(const char* text) = 0;
    virtual int32_t GetLevel() const = 0;
    virtual int32_t SetLevel(int32_t level) = 0; // returns the previous level
};

class IOmbrelLive
{
public:
    static constexpr int32_t kApiVersion = 238142;
    static constexpr const char* kApiVersionText = "olClient Live Build:238142";

    // The test factory's, the bridged client when AUREVANT_ONLINE_SERVICE names a service, or
    // the null client; empty when the client cannot be created.
    static std::shared_ptr<IOmbrelLive> Create(const InternalAttrib& attributes);

    virtual ~IOmbrelLive() = default;
    virtual bool Start() = 0;
    virtual int32_t GetApiVersion() const { return kApiVersion; }
    virtual const char* GetApiVersionText() const { return kApiVersionText; }
    virtual void SetDebugInfo(std::shared_ptr<IDebugSink> sink) = 0;

    // Registration id, 0 on error.
    virtual uint32_t AddNotification(std::shared_ptr<INotificationHandler> handler, uint32_t flags) = 0;
    virtual void RemoveNotification(uint32_t id) = 0;
    // Delivers the queued notifications on the calling thread, in arrival order.
    virtual void ProcessNotifications() = 0;
    virtual bool PostNotificationResult(std::shared_ptr<NotificationResult> result) = 0;

    virtual bool IsConnected() const = 0;
    virtual int32_t GetUserState() const = 0; // 0 LoggedOut, 1 LoggingIn, 2 LoggedIn, 3 Error
    virtual bool SetServicePlatformTicket(const char* ticket) = 0;
    // Formats 0-5; a buffer that is too small gets nothing and the size it needs is returned.
    virtual size_t GetUniqueID(void* buffer, size_t size, int32_t format);

    // Request ids, 0 when refused.
    virtual uint32_t QueueDataOperation(const char* owner, const char* key, int32_t operation, uint32_t flags,
                                        const void* data, uint32_t size) = 0;
    virtual uint32_t QueueDataEnumerate(const char* owner, uint32_t flags) = 0;
    virtual uint32_t MatchList(int32_t flags) = 0;
    virtual uint32_t MatchListTemplate() = 0;
    virtual uint32_t MatchCreate(const char* templateName, const InternalAttrib* attributes) = 0;
    virtual uint32_t MatchJoin(uint32_t matchId) = 0;
    virtual uint32_t MatchGetInfo(uint32_t matchId) = 0;
    virtual uint32_t MatchStartMatch(uint32_t matchId) = 0;

    virtual void AnalyticsAdd(const char* category, const char* eventName, const InternalAttrib* attributes) = 0;
    virtual bool MyZephBusinessEvent(const char* eventName, const InternalAttrib* attributes) = 0;
    virtual bool MyZephIsLoggedIn() const = 0;
    virtual bool MyZephIsBusy() const = 0;
    virtual bool MyZephIsConnected() const = 0;
    virtual bool MyZephIsAccountLinked() const = 0;
    virtual bool MyZephLogin(int32_t logonType) = 0;
    virtual void MyZephLogout() = 0;
    virtual bool MyZephLinkAccount() = 0;
    virtual bool MyZephUnLinkAccount() = 0;
    virtual bool MyZephUpgradeAccount() = 0;
    virtual int32_t MyZephSetBusyStatus(int32_t mode) = 0; // returns the previous mode
};

using ClientFactory = std::function<std::shared_ptr<IOmbrelLive>(const InternalAttrib&)>;
// An empty factory restores the null client.
void SetClientFactoryForTests(ClientFactory factory);

// The program's render size, which the account bridge reports among the device facts at the
// first sign-on; 0 (the default) leaves the SDK's defaults.
void SetDeviceScreenSize(int32_t width, int32_t height);

// The unique-id formats of GetUniqueID, shared by every client.
size_t FormatUniqueID(void* buffer, size_t size, int32_t format);
} // namespace OmbrelLive

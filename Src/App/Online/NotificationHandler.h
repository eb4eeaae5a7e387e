#pragma once
// A notification type bound to a hook of the client object, and its registration with the
// online client. The handler holds the object weakly: a delivery after the object is gone
// does nothing.
#include "OmbrelLive/Client/IOmbrelLive.h"

#include <cstdint>
#include <memory>

class OmbrelLiveClient;

class NotificationHandler final : public OmbrelLive::INotificationHandler
{
public:
    using Hook = void (OmbrelLiveClient::*)(NotificationHandler& handler, const OmbrelLive::Notification& record);

    NotificationHandler(std::weak_ptr<OmbrelLiveClient> client, int32_t type, Hook hook)
        : m_client(std::move(client)), m_type(type), m_hook(hook)
    {
    }
    void Notify(const OmbrelLive::Notification& record) override { Invoke(record); }
    int32_t GetType() const override { return m_type; }
    void Invoke(const OmbrelLive::Notification& record);

private:
    std::weak_ptr<OmbrelLiveClient> m_client;
    int32_t m_type;
    Hook m_hook; // null for types the object only notes
};

// Registers in its constructor when both pointers are set; unregisters when destroyed.
class NotificationRegistration
{
public:
    NotificationRegistration(std::shared_ptr<OmbrelLive::IOmbrelLive> client,
                             std::shared_ptr<NotificationHandler> handler);
    ~NotificationRegistration();
    NotificationRegistration(const NotificationRegistration&) = delete;
    NotificationRegistration& operator=(const NotificationRegistration&) = delete;
    uint32_t GetId() const { return m_id; }

private:
    std::shared_ptr<OmbrelLive::IOmbrelLive> m_client;
    std::shared_ptr<NotificationHandler> m_handler;
    uint32_t m_id = 0;
};

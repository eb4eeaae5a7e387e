#include "App/Online/NotificationHandler.h"

#include "App/Online/OmbrelLiveClient.h"

void NotificationHandler::Invoke(const OmbrelLive::Notification& record)
{
    const std::shared_ptr<OmbrelLiveClient> client = m_client.lock();
    if (client)
        client->Deliver(*this, record, m_hook);
}

NotificationRegistration::NotificationRegistration(std::shared_ptr<OmbrelLive::IOmbrelLive> client,
                                                   std::shared_ptr<NotificationHandler> handler)
    : m_client(std::move(client)), m_handler(std::move(handler))
{
    if (m_client && m_handler)
        m_id = m_client->AddNotification(m_handler, 0);
}

NotificationRegistration::~NotificationRegistration()
{
    if (m_client && m_id != 0)
        m_client->RemoveNotification(m_id);
}

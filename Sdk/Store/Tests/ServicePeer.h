#pragma once
// Tests: another store user on this machine, speaking the lobby service's lines directly,
// so one test process can play a second member of a lobby or the test's admin.
#include "Store/ServiceLines.h"
#include "Store/Steam.h"

#include <rapidjson/document.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace StoreTest
{
class ServicePeer
{
public:
    // Connects to 127.0.0.1:port; with a user, says hello as it.
    ServicePeer(uint16_t port, uint32_t account = 0, const char* name = "")
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        {
            ::close(m_fd);
            m_fd = -1;
        }
        if (account != 0)
        {
            m_id = CSteamID(account, 1, 1, k_EAccountTypeIndividual).ConvertToUint64();
            Call("{\"op\":\"hello\",\"user\":" + std::to_string(m_id) + ",\"name\":\"" + name + "\"");
        }
    }
    ~ServicePeer()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ServicePeer(const ServicePeer&) = delete;
    ServicePeer& operator=(const ServicePeer&) = delete;

    uint64_t Id() const { return m_id; }
    bool IsOpen() const { return m_fd >= 0; }

    // Sends the fields of a request (an object's text without its closing brace) and waits
    // for the answer; events on the way are skipped. An empty object when the service
    // closed the connection or stayed silent for two seconds.
    rapidjson::Document Call(const std::string& fields)
    {
        const uint64_t id = m_next++;
        return CallRaw(fields + ",\"id\":" + std::to_string(id) + "}", id);
    }

    rapidjson::Document CallRaw(const std::string& line, uint64_t id)
    {
        rapidjson::Document reply;
        reply.SetObject();
        if (m_fd < 0 || !Store::WriteLine(m_fd, line, 2000))
            return reply;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        std::string text;
        while (std::chrono::steady_clock::now() < deadline)
        {
            while (m_lines.Take(text) == Store::ServiceLineBuffer::Next::Line)
            {
                rapidjson::Document document;
                document.Parse(text.c_str());
                if (!document.HasParseError() && document.IsObject() && document.HasMember("re") &&
                    document["re"].IsUint64() && document["re"].GetUint64() == id)
                    return document;
            }
            pollfd entry{m_fd, POLLIN, 0};
            ::poll(&entry, 1, 50);
            if (!Store::ReadAvailable(m_fd, m_lines))
            {
                m_closed = true;
                return reply;
            }
        }
        return reply;
    }

    // True when the service closed this connection within two seconds.
    bool WaitClosed()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!m_closed && std::chrono::steady_clock::now() < deadline)
        {
            pollfd entry{m_fd, POLLIN, 0};
            ::poll(&entry, 1, 50);
            if (!Store::ReadAvailable(m_fd, m_lines))
                m_closed = true;
        }
        return m_closed;
    }
    int Fd() const { return m_fd; }

private:
    int m_fd = -1;
    uint64_t m_id = 0;
    uint64_t m_next = 1;
    bool m_closed = false;
    Store::ServiceLineBuffer m_lines;
};
} // namespace StoreTest

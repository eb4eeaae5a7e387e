#pragma once
// The loopback lobby service. It listens on 127.0.0.1 only and speaks JSON lines: a request
// {"id":n,"op":"...",...} is answered by {"re":n,...}; members of a lobby whose data,
// members or owner changed get {"ev":"data","lobby":id,"member":id}. It keeps the lobbies
// (members, data, owner, member limit, type), each user's registered transport address, a
// server list that tests fill with "add_server", and the tickets it issued.
//
// Everything a peer sends is outside input: a line above 64 KiB, bad JSON or a field of the
// wrong type drops that peer; lobby keys above 255 bytes and values above 8,192 bytes are
// refused.
#include <cstdint>
#include <memory>

namespace Store::LobbyService
{
inline constexpr size_t kMaxKeyBytes = 255;
inline constexpr size_t kMaxValueBytes = 8192;
inline constexpr size_t kMaxTicketBytes = 1024;

class Service
{
public:
    Service();
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // Listens on 127.0.0.1:port (0: a free port). False when the port cannot be taken.
    bool Start(uint16_t port);
    uint16_t GetPort() const;
    // One round: accepts, reads and answers, waiting up to timeoutMs for input.
    void Step(int timeoutMs);
    // Runs Step on a thread of its own until Stop (in-process tests).
    bool StartThread();
    // Stops the thread and closes every connection.
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};
} // namespace Store::LobbyService

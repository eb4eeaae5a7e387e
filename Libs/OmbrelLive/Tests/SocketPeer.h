#pragma once
// Loopback helpers of the socket tests: the scripted Python peer (Fixtures/socket_peer.py),
// pumping a manager until a condition holds, and a connected pair made with our own listener.
#include "OmbrelLive/Core/Win32SocketMgr.h"
#include "OmbrelLive/Core/Win32TCPSocket.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <sys/socket.h>
#include <string>
#include <thread>
#include <vector>

namespace OmbrelLiveTest
{
constexpr uint32_t kLoopback = 0x7f000001;

class SocketPeer
{
public:
    explicit SocketPeer(const std::string& steps)
    {
        const std::string command = std::string("python3 '") + OMBRELLIVE_FIXTURE_DIR + "/socket_peer.py' " + steps;
        m_pipe = ::popen(command.c_str(), "r");
        m_port = uint16_t(std::atoi(ReadLine().c_str()));
    }
    ~SocketPeer() { Finish(); }
    SocketPeer(const SocketPeer&) = delete;
    SocketPeer& operator=(const SocketPeer&) = delete;

    uint16_t Port() const { return m_port; }
    // The next output line without its newline; empty at the end.
    std::string ReadLine()
    {
        char buffer[4096];
        if (m_pipe == nullptr || std::fgets(buffer, sizeof(buffer), m_pipe) == nullptr)
            return {};
        std::string line(buffer);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        return line;
    }
    void Finish()
    {
        if (m_pipe != nullptr)
            ::pclose(m_pipe);
        m_pipe = nullptr;
    }

private:
    FILE* m_pipe = nullptr;
    uint16_t m_port = 0;
};

// Updates the manager until `done` holds, at most two seconds.
inline bool PumpUntil(OmbrelLive::SocketMgr& manager, const std::function<bool()>& done)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > until)
            return false;
        manager.Update();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// Receives until `wanted` bytes arrived or the socket stops giving any, at most two seconds.
inline std::vector<uint8_t> ReceiveAll(OmbrelLive::SocketMgr& manager, OmbrelLive::TCPSocket& socket, size_t wanted)
{
    std::vector<uint8_t> received;
    std::vector<uint8_t> chunk(65536);
    PumpUntil(manager, [&] {
        uint32_t count = 0;
        if (socket.Receive(chunk.data(), uint32_t(chunk.size()), &count).ok)
            received.insert(received.end(), chunk.begin(), chunk.begin() + count);
        return received.size() >= wanted || socket.GetHandle() < 0;
    });
    return received;
}

// A later close resets, so neither side waits on bytes the peer never reads.
inline void SetNoLinger(OmbrelLive::TCPSocket& socket)
{
    const linger off{1, 0};
    OmbrelLive::SocketOption option(SOL_SOCKET, SO_LINGER, &off, int32_t(sizeof(off)));
    socket.SetOption(option);
}

inline void Abort(OmbrelLive::TCPSocket& socket)
{
    SetNoLinger(socket);
    socket.Close();
}

inline std::vector<uint8_t> Pattern(size_t count)
{
    std::vector<uint8_t> bytes(count);
    for (size_t n = 0; n < count; ++n)
        bytes[n] = uint8_t(n % 251);
    return bytes;
}

inline std::shared_ptr<OmbrelLive::TCPSocket> ConnectTo(OmbrelLive::SocketMgr& manager, uint16_t port,
                                                        uint32_t socketBufferSize = 0, uint32_t messageBufferSize = 0)
{
    std::shared_ptr<OmbrelLive::TCPSocket> socket =
        manager.CreateSocket(OmbrelLive::SocketMgr::kInvalidHandle, socketBufferSize, messageBufferSize);
    if (!socket->ConnectIPv4(kLoopback, port).ok)
        return nullptr;
    return socket;
}
} // namespace OmbrelLiveTest

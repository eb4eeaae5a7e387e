// Loopback throughput of 64 KiB blocks through Send/Update/Receive of our socket (the server
// connection's sizes), against a plain blocking send/recv pair over loopback in the same run.
#include "OmbrelLive/Core/Win32SocketMgr.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr size_t kBlock = 65536;

void BM_OurSocketRoundOf64KiB(benchmark::State& state)
{
    auto manager = OmbrelLive::Win32SocketMgr::Create("bench", 16384, 65536);
    std::shared_ptr<OmbrelLive::TCPSocket> listener, client, accepted;
    uint16_t port = 0;
    if (!manager->CreateListenSocket(0, listener).ok || !listener->GetLocalAddress(nullptr, &port).ok)
        return state.SkipWithError("no listener");
    client = manager->CreateSocket(OmbrelLive::SocketMgr::kInvalidHandle, 0, 0);
    if (!client->ConnectIPv4(0x7f000001, port).ok || !listener->Accept(accepted, 0, 0).ok)
        return state.SkipWithError("no connection");
    std::vector<uint8_t> block(kBlock, 0x5a), in(kBlock);
    accepted->GetAvailable();
    for (auto _ : state)
    {
        if (!client->Send(block.data(), uint32_t(kBlock)).ok)
            return state.SkipWithError("send failed");
        size_t got = 0;
        while (got < kBlock && accepted->GetHandle() >= 0)
        {
            manager->Update();
            uint32_t count = 0;
            if (accepted->Receive(in.data(), uint32_t(kBlock), &count).ok)
                got += count;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBlock));
    accepted->Close();
    client->Close();
}
BENCHMARK(BM_OurSocketRoundOf64KiB);

void BM_PlainBlockingRoundOf64KiB(benchmark::State& state)
{
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    ::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::listen(server, 1);
    ::getsockname(server, reinterpret_cast<sockaddr*>(&address), &size);
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    const int big = 1 << 20;
    ::setsockopt(client, SOL_SOCKET, SO_SNDBUF, &big, sizeof(big));
    if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        return state.SkipWithError("no connection");
    const int accepted = ::accept(server, nullptr, nullptr);
    ::setsockopt(accepted, SOL_SOCKET, SO_RCVBUF, &big, sizeof(big));
    std::vector<uint8_t> block(kBlock, 0x5a), in(kBlock);
    for (auto _ : state)
    {
        if (::send(client, block.data(), kBlock, 0) != ssize_t(kBlock))
            return state.SkipWithError("send failed");
        size_t got = 0;
        while (got < kBlock)
        {
            const ssize_t n = ::recv(accepted, in.data(), kBlock - got, 0);
            if (n <= 0)
                return state.SkipWithError("recv failed");
            got += size_t(n);
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBlock));
    ::close(accepted);
    ::close(client);
    ::close(server);
}
BENCHMARK(BM_PlainBlockingRoundOf64KiB);
} // namespace

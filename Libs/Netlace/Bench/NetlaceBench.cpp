/*
 * Times the network message, game-sync and transport paths, pairing most of them with a plain
 * baseline such as memcpy, malloc or a TCP stream over the same amount of data. The message
 * benchmarks serialise a message, cut the bytes into chunks and feed these to
 * FNetMessage::ReceiveChunk, which hands back a message once it is complete.
 * FSystemMessages::RegisterAll runs before anything is received. Fixtures, captured chunks and
 * connections are prepared ahead of the timed loops, so that setup stays out of the figures. The
 * goals are stated in comments and compared by the reader; no benchmark fails for missing one.
 */
#include <benchmark/benchmark.h>

#include "AutoVariable/FAutoArchive.h"
#include "Netlace/FGameSyncManager.h"
#include "Netlace/FNetMessage.h"
#include "Netlace/FSystemMessages.h"
#include "Netlace/NetLaunchMessages.h"
#include "Netlace/NetTurnMessages.h"
#include "Netlace/NetWire.h"
#include "Platform/Allocator.h"
#include "Netlace/Transport/FNetLinkFactoryENet.h"
#include "Netlace/Transport/NetHello.h"
#include "Platform/TextHash.h"
#include "Serialization/Streams/MemoryOutputStream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr size_t kBigMessage = 64 * 1024;

// Serialising a 64 KiB chat-sized blob, cutting it into chunks and reassembling it; the
// goal is at most 3x the memcpy below.
void BM_SerializeAndReassemble64K(benchmark::State& state)
{
    FSystemMessages::RegisterAll();
    FNetMessage::ResetChunkSize();
    // A bundle carries arbitrary bytes: the payload is 64 KiB less its header words.
    NetMessageBundle message;
    message.m_bytes.assign(kBigMessage - 28 - 8, 0x42);
    const uint32_t chunk = FNetMessage::GetChunkSize();
    for (auto _ : state)
    {
        // The stream is created inside the loop, so its allocation counts towards the measured
        // cost, unlike the memcpy baseline, whose buffers exist beforehand.
        Serialization::MemoryOutputStream stream(Platform::GetDefaultAllocator(), kBigMessage, 4096);
        const int32_t size = FNetMessage::Serialize(message, stream);
        std::unique_ptr<FNetMessage> received;
        // The last chunk carries the remainder: with a chunk size of 1,000, a size of 2,500 would
        // be cut into 1,000, 1,000 and 500. Each call overwrites the previous result, so after the
        // loop received holds what the final chunk returned.
        for (int32_t at = 0; at < size; at += static_cast<int32_t>(chunk))
        {
            const uint32_t length = std::min<uint32_t>(chunk, static_cast<uint32_t>(size - at));
            received = FNetMessage::ReceiveChunk(stream.GetData() + at, length, 1, 0);
        }
        benchmark::DoNotOptimize(received.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBigMessage));
}
BENCHMARK(BM_SerializeAndReassemble64K);

void BM_Memcpy64K(benchmark::State& state)
{
    std::vector<uint8_t> from(kBigMessage, 0x42), to(kBigMessage);
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), kBigMessage);
        benchmark::DoNotOptimize(to.data());
        // Makes the compiler treat the copied bytes as observed, so the memcpy can't be dropped as
        // a dead store.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBigMessage));
}
BENCHMARK(BM_Memcpy64K);

// A client's game-sync check over 2,000 archives of 32 integers, two of them changed each:
// every archive's hash and index list. The goal is at most 2x hashing the same bytes (the
// variables' 32-bit hashes, 256,000 bytes) with HashBytesFNV1a in one pass, below.
constexpr size_t kSyncArchives = 2000;
constexpr size_t kSyncVariables = 32;

// Owns the archives, their variables and the manager they are registered with. Archive IDs run
// from 1 to 2,000, and the values differ between neighbouring archives because each starts 131
// above the last.
struct SyncFixture
{
    SyncFixture()
    {
        for (size_t a = 0; a < kSyncArchives; ++a)
        {
            archives.push_back(std::make_unique<FAutoArchive>("FBench", a + 1));
            for (size_t v = 0; v < kSyncVariables; ++v)
            {
                variables.push_back(std::make_unique<FAutoVariableInt32>("V", static_cast<int32_t>(a * 131 + v)));
                archives.back()->AddVariable(*variables.back());
            }
            // The two marked indices are 7 apart modulo 32, so they never coincide: archive 30
            // marks 30 and 5.
            archives.back()->MarkChanged(static_cast<uint32_t>(a % kSyncVariables));
            archives.back()->MarkChanged(static_cast<uint32_t>((a + 7) % kSyncVariables));
            manager.RegisterAutoArchive(archives.back().get());
        }
    }
    // Members are destroyed in reverse order: the manager goes before the archives registered with
    // it, and these before the variables added to them. Holding each object through a unique_ptr
    // also keeps its address fixed while the vectors grow.
    std::vector<std::unique_ptr<FAutoVariableInt32>> variables;
    std::vector<std::unique_ptr<FAutoArchive>> archives;
    FGameSyncManager manager;
};

void BM_ClientSyncCheck2000x32(benchmark::State& state)
{
    // Built once, so creating and registering 2,000 archives is not timed.
    SyncFixture fixture;
    NetGameSyncCheck check;
    for (auto _ : state)
    {
        fixture.manager.BuildCheck(check);
        benchmark::DoNotOptimize(check.m_archives.size());
    }
    // 2,000 archives x 32 variables x 4 bytes is 256,000 bytes per iteration, the same count as
    // the one-pass hash, so the two throughput figures compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSyncArchives * kSyncVariables * 4));
}
BENCHMARK(BM_ClientSyncCheck2000x32);

void BM_HashSyncBytesOnePass(benchmark::State& state)
{
    std::vector<uint32_t> words(kSyncArchives * kSyncVariables);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<uint32_t>(i * 131);
    for (auto _ : state)
        benchmark::DoNotOptimize(Platform::HashBytesFNV1a(words.data(), words.size() * sizeof(uint32_t)));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * words.size() * 4));
}
BENCHMARK(BM_HashSyncBytesOnePass);

// Creating a NetChat from a 100-byte packet through the factory and reading it; the goal
// is at most 4x the malloc + memcpy + free of 100 bytes below.
void BM_ChatCreateAndRead(benchmark::State& state)
{
    FSystemMessages::RegisterAll();
    // 56 letters, which with the 28 and 16 bytes allowed for the rest make a 100-byte packet.
    NetChat chat(1, std::string(100 - 28 - 16, 'c'), kChatTargetAll, -1);
    Serialization::MemoryOutputStream stream(Platform::GetDefaultAllocator(), 128, 0);
    FNetMessage::Serialize(chat, stream);
    // Guards the comparison with the 100-byte malloc baseline should the message layout change.
    // After SkipWithError the loop below runs no iterations, so no return is needed.
    if (stream.GetSize() != 100)
        state.SkipWithError("the packet is not 100 bytes");
    for (auto _ : state)
    {
        auto received = FNetMessage::ReceiveChunk(stream.GetData(), stream.GetSize(), 1, 0);
        benchmark::DoNotOptimize(received.get());
    }
}

// Building and serialising the same chat, for the send side's figure.
void BM_ChatBuildAndSerialize(benchmark::State& state)
{
    const std::string text(100 - 28 - 16, 'c');
    // Both the message and the stream are built anew each time, so their construction is part of
    // the figure; only the source text is prepared outside.
    for (auto _ : state)
    {
        NetChat chat(1, text, kChatTargetAll, -1);
        Serialization::MemoryOutputStream stream(Platform::GetDefaultAllocator(), 128, 0);
        benchmark::DoNotOptimize(FNetMessage::Serialize(chat, stream));
    }
}
BENCHMARK(BM_ChatBuildAndSerialize);
BENCHMARK(BM_ChatCreateAndRead);

void BM_MallocCopyFree100(benchmark::State& state)
{
    uint8_t source[100];
    std::memset(source, 'c', sizeof source);
    for (auto _ : state)
    {
        void* block = std::malloc(sizeof source);
        // Letting the pointer escape keeps the compiler from removing the malloc and free as a
        // pair without effect.
        benchmark::DoNotOptimize(block);
        std::memcpy(block, source, sizeof source);
        benchmark::ClobberMemory();
        std::free(block);
    }
}
BENCHMARK(BM_MallocCopyFree100);
} // namespace

namespace
{
constexpr size_t kSnapshotBytes = 4u << 20;

std::vector<uint8_t> SnapshotBytes()
{
    std::vector<uint8_t> bytes(kSnapshotBytes);
    // Because 31 is odd, the low byte takes all 256 values before the pattern repeats; index 9
    // gives 279, stored as 23.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 31);
    return bytes;
}

// The packets of a serialised 4 MiB snapshot, captured once.
std::vector<std::vector<uint8_t>> CaptureSnapshotChunks()
{
    const std::vector<uint8_t> data = SnapshotBytes();
    NetSnapshot snapshot(0, data.data(), static_cast<uint32_t>(data.size()));
    Serialization::MemoryOutputStream stream(Platform::GetDefaultAllocator(), kSnapshotBytes + 64, 0);
    const int32_t size = FNetMessage::Serialize(snapshot, stream);
    std::vector<std::vector<uint8_t>> chunks;
    const uint32_t chunk = FNetMessage::GetChunkSize();
    for (int32_t at = 0; at < size; at += static_cast<int32_t>(chunk))
    {
        const uint32_t length = std::min<uint32_t>(chunk, static_cast<uint32_t>(size - at));
        // Each chunk is copied into its own vector, since the stream's buffer ends with this
        // function.
        chunks.emplace_back(stream.GetData() + at, stream.GetData() + at + length);
    }
    return chunks;
}

// Reassembling the captured chunks into a snapshot message; the goal is at least half the
// speed of the memcpy of the same bytes below.
void BM_ReassembleSnapshot4M(benchmark::State& state)
{
    FSystemMessages::RegisterAll();
    // Must come before the capture, which cuts the snapshot by the current chunk size.
    FNetMessage::ResetChunkSize();
    const auto chunks = CaptureSnapshotChunks();
    for (auto _ : state)
    {
        std::unique_ptr<FNetMessage> received;
        for (const auto& chunk : chunks)
            received = FNetMessage::ReceiveChunk(chunk.data(), chunk.size(), 1, 0);
        if (!received)
            state.SkipWithError("no snapshot came out");
        benchmark::DoNotOptimize(received.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kSnapshotBytes));
}
BENCHMARK(BM_ReassembleSnapshot4M)->Unit(benchmark::kMicrosecond);

void BM_Memcpy4M(benchmark::State& state)
{
    const std::vector<uint8_t> from = SnapshotBytes();
    std::vector<uint8_t> to(kSnapshotBytes);
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), kSnapshotBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kSnapshotBytes));
}
BENCHMARK(BM_Memcpy4M)->Unit(benchmark::kMicrosecond);

// Receives message chunks on its links and reassembles them.
class SnapshotReceiver final : public FNetLinkListener
{
public:
    SnapshotReceiver() : m_link(*this) {}
    void OnLinkUp(int32_t) override {}
    void OnLinkHello(int32_t, const uint8_t*, size_t) override {}
    void OnLinkPacket(int32_t id, const uint8_t* data, uint32_t size, bool) override
    {
        // ReceiveChunk yields nothing until a message is whole, so earlier chunks leave the flag
        // alone. The link's id is passed on as the sender of the chunk.
        if (auto message = FNetMessage::ReceiveChunk(data, size, id, 0))
            m_bDone = message->m_uiMessageID == 1256;
    }
    void OnLinkClosed(int32_t, bool) override {}
    FNetLinkFactoryENet m_link;
    bool m_bDone = false;
};

class SnapshotSender final : public FNetLinkListener
{
public:
    SnapshotSender() : m_link(*this) {}
    // The id stays at -1 until the link is up; the benchmark waits for it to turn non-negative and
    // then sends to it.
    void OnLinkUp(int32_t id) override { m_iUp = id; }
    void OnLinkHello(int32_t, const uint8_t*, size_t) override {}
    void OnLinkPacket(int32_t, const uint8_t*, uint32_t, bool) override {}
    void OnLinkClosed(int32_t, bool) override {}
    FNetLinkFactoryENet m_link;
    int32_t m_iUp = -1;
};

// A 4 MiB snapshot in reliable chunks between two ENet hosts on loop-back; the goal is at
// least 1/20 of the TCP stream below.
void BM_SnapshotOverEnet4M(benchmark::State& state)
{
    FSystemMessages::RegisterAll();
    const auto chunks = CaptureSnapshotChunks();
    SnapshotReceiver receiver;
    SnapshotSender sender;
    // Port 0 lets the system choose a free port for each host; the receiver's is read back with
    // GetPort for the connection, so the receiver has to start first.
    if (!receiver.m_link.Start("127.0.0.1", 0) || !sender.m_link.Start("127.0.0.1", 0))
    {
        state.SkipWithError("no transport");
        return;
    }
    sender.m_link.Connect("127.0.0.1:" + std::to_string(receiver.m_link.GetPort()), NetHello::Write(nullptr, {}));
    // Both hosts live on this one thread and move only when serviced. The handshake needs answers
    // from each side, so servicing just one would wait forever.
    while (sender.m_iUp < 0)
    {
        sender.m_link.Service();
        receiver.m_link.Service();
    }
    for (auto _ : state)
    {
        // Cleared before sending, so the wait below ends on this iteration's snapshot and not on
        // the previous one.
        receiver.m_bDone = false;
        // The whole snapshot is handed to the link first; the service loop then drives both ends
        // until the receiver has put it together.
        for (const auto& chunk : chunks)
            sender.m_link.Send(sender.m_iUp, chunk.data(), static_cast<uint32_t>(chunk.size()), true);
        while (!receiver.m_bDone)
        {
            sender.m_link.Service();
            receiver.m_link.Service();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kSnapshotBytes));
}
// Runs for at least one second, which gives these slow iterations a steadier average.
BENCHMARK(BM_SnapshotOverEnet4M)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The same bytes through a TCP connection on loop-back, read whole on the other end.
void BM_TcpLoopback4M(benchmark::State& state)
{
    const std::vector<uint8_t> data = SnapshotBytes();
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The address starts with port 0, so bind picks a free one; getsockname writes it back into
    // address, which connect then uses.
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 1) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        state.SkipWithError("no TCP socket");
        return;
    }
    const int writer = socket(AF_INET, SOCK_STREAM, 0);
    // The listen backlog lets the connection complete before accept is called, which is why one
    // thread can do both in turn.
    connect(writer, reinterpret_cast<sockaddr*>(&address), sizeof address);
    const int reader = accept(listener, nullptr, nullptr);
    std::vector<uint8_t> into(kSnapshotBytes);
    for (auto _ : state)
    {
        // One thread: write what the socket takes, read what has arrived.
        size_t written = 0, read = 0;
        // Blocking calls would hang here: 4 MiB can exceed what the socket buffers hold, and a
        // send waiting for room would keep this same thread from reading.
        while (read < kSnapshotBytes)
        {
            if (written < kSnapshotBytes)
            {
                // May take only part of the rest, so written advances by the returned count and
                // the next round resumes there. When the buffer is full the call returns -1 and
                // written stays as it was.
                const ssize_t n = send(writer, data.data() + written, kSnapshotBytes - written, MSG_DONTWAIT);
                if (n > 0)
                    written += static_cast<size_t>(n);
            }
            const ssize_t got = recv(reader, into.data() + read, kSnapshotBytes - read, MSG_DONTWAIT);
            if (got > 0)
                read += static_cast<size_t>(got);
        }
        benchmark::DoNotOptimize(into.data());
    }
    close(reader);
    close(writer);
    close(listener);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kSnapshotBytes));
}
BENCHMARK(BM_TcpLoopback4M)->Unit(benchmark::kMillisecond);
} // namespace

#include <benchmark/benchmark.h>

#include "Netlace/FNetMessage.h"
#include "Netlace/FSystemMessages.h"
#include "Netlace/NetTurnMessages.h"
#include "Netlace/NetWire.h"
#include "Platform/Allocator.h"
#include "Serialization/Streams/MemoryOutputStream.h"

#include <cstdlib>
#include <cstring>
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
        Serialization::MemoryOutputStream stream(Platform::GetDefaultAllocator(), kBigMessage, 4096);
        const int32_t size = FNetMessage::Serialize(message, stream);
        std::unique_ptr<FNetMessage> received;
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
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBigMessage));
}
BENCHMARK(BM_Memcpy64K);

// Creating a NetChat from a 100-byte packet through the factory and reading it; the goal
// is at most 4x the malloc + memcpy + free of 100 bytes below.
void BM_ChatCreateAndRead(benchmark::State& state)
{
    FSystemMessages::RegisterAll();
    NetChat chat(1, std::string(100 - 28 - 16, 'c'), kChatTargetAll, -1);
    Serialization::MemoryOutputStream stream(Platform::GetDefaultAllocator(), 128, 0);
    FNetMessage::Serialize(chat, stream);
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
        benchmark::DoNotOptimize(block);
        std::memcpy(block, source, sizeof source);
        benchmark::ClobberMemory();
        std::free(block);
    }
}
BENCHMARK(BM_MallocCopyFree100);
} // namespace

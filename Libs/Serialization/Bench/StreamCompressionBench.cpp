// The compressed streams against plain zlib calls on the same data (measured in one run):
// InflateInputStream reading 64 MiB in 64 KiB requests versus one uncompress, and
// DeflateOutputStream versus compress2 at the default level.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>
#include <zlib.h>

#include "Platform/Allocator.h"
#include "Platform/MemoryBuffer.h"
#include "Serialization/Streams/DeflateOutputStream.h"
#include "Serialization/Streams/InflateInputStream.h"
#include "Serialization/Streams/MemoryOutputStream.h"
#include "Serialization/Streams/PackageMemoryStream.h"

namespace
{
// 67,108,864 bytes. At 65,536 bytes per request, reading it all takes at least 1024 reads.
constexpr size_t kDataSize = 64u << 20;
constexpr size_t kRequest = 64u << 10;

// Save-like data: repeated records with changing numbers and some noise.
const std::vector<uint8_t>& Data()
{
    // The fixed seed makes the generator produce the same sequence in each run, so results stay
    // comparable between runs.
    static const std::vector<uint8_t> data = [] {
        std::vector<uint8_t> bytes(kDataSize);
        std::mt19937 random(1);
        for (size_t i = 0; i < bytes.size(); ++i)
        {
            const uint32_t r = random();
            // About one byte in eight is noise taken from bits 8 to 15 of r. The others repeat a
            // 20-character text, shifted by 0 to 3 depending on the 64 KiB block: i = 65536 picks
            // index 16, 'u', and adds 1, giving 'v'.
            bytes[i] = (r & 7) == 0 ? uint8_t(r >> 8) : uint8_t("unit plot city turn "[i % 20] + (i >> 16) % 4);
        }
        return bytes;
    }();
    return data;
}

const std::vector<uint8_t>& Chunked()
{
    static const std::vector<uint8_t> chunked = [] {
        Serialization::MemoryOutputStream memory(Platform::GetDefaultAllocator(), 0, 16u << 20);
        {
            Serialization::DeflateOutputStream deflate(memory);
            deflate.Write(Data().data(), Data().size());
            // Closed before the memory stream is copied below, so the copy holds the finished
            // output.
            deflate.Close();
        }
        return std::vector<uint8_t>(memory.GetData(), memory.GetData() + memory.GetSize());
    }();
    return chunked;
}

const std::vector<uint8_t>& Plain()
{
    static const std::vector<uint8_t> plain = [] {
        // compressBound gives the worst-case size. compress2 then overwrites `size` with the real
        // length, and the resize trims the vector to it.
        uLongf size = compressBound(uLong(Data().size()));
        std::vector<uint8_t> out(size);
        compress2(out.data(), &size, Data().data(), uLong(Data().size()), Z_DEFAULT_COMPRESSION);
        out.resize(size);
        return out;
    }();
    return plain;
}

void BM_InflateInputStream(benchmark::State& state)
{
    const std::vector<uint8_t>& chunked = Chunked();
    Platform::MemoryBuffer buffer(Platform::GetDefaultAllocator(), kRequest);
    for (auto _ : state)
    {
        // Reading uses up the streams, so each iteration starts with new ones; only the output
        // buffer is reused.
        Serialization::PackageMemoryStream inner(chunked.data(), chunked.size());
        Serialization::InflateInputStream inflate(inner);
        uint64_t total = 0;
        while (total < kDataSize)
        {
            // A read may return less than requested, so the loop counts what arrived. Zero ends it
            // early, which keeps a stream that stops short from looping forever.
            const uint64_t got = inflate.Read(Serialization::ReadRequest(kRequest), buffer, true);
            if (got == 0)
                break;
            total += got;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDataSize));
}
BENCHMARK(BM_InflateInputStream)->Unit(benchmark::kMillisecond);

void BM_Uncompress(benchmark::State& state)
{
    const std::vector<uint8_t>& plain = Plain();
    std::vector<uint8_t> out(kDataSize);
    for (auto _ : state)
    {
        // zlib reads `size` as the capacity of the output and replaces it with the length
        // produced, so it has to be set again before each call.
        uLongf size = uLongf(out.size());
        uncompress(out.data(), &size, plain.data(), uLong(plain.size()));
        benchmark::DoNotOptimize(size);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDataSize));
}
BENCHMARK(BM_Uncompress)->Unit(benchmark::kMillisecond);

void BM_DeflateOutputStream(benchmark::State& state)
{
    const std::vector<uint8_t>& data = Data();
    Serialization::MemoryOutputStream memory(Platform::GetDefaultAllocator(), 32u << 20, 16u << 20);
    for (auto _ : state)
    {
        // Rewinds the shared memory stream, so each pass writes from its start rather than after
        // the previous output.
        memory.SetPosition(0);
        Serialization::DeflateOutputStream deflate(memory);
        deflate.Write(data.data(), data.size());
        // Close belongs to the timed work, because compression is complete only after it.
        benchmark::DoNotOptimize(deflate.Close());
    }
    // Throughput counts uncompressed bytes in all four benchmarks, which makes their rates
    // directly comparable.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDataSize));
}
BENCHMARK(BM_DeflateOutputStream)->Unit(benchmark::kMillisecond);

void BM_Compress2(benchmark::State& state)
{
    const std::vector<uint8_t>& data = Data();
    std::vector<uint8_t> out(compressBound(uLong(data.size())));
    for (auto _ : state)
    {
        uLongf size = uLongf(out.size());
        compress2(out.data(), &size, data.data(), uLong(data.size()), Z_DEFAULT_COMPRESSION);
        benchmark::DoNotOptimize(size);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDataSize));
}
BENCHMARK(BM_Compress2)->Unit(benchmark::kMillisecond);
} // namespace

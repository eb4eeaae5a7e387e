// The game-state stream against plain zlib. Run by hand in a Release build:
//   App_Bench --benchmark_filter=SaveStream
// Each pair runs in the same process on the same 64 MiB of state (half random, half text):
//   SaveStream_Write (stream framing, the save buffer, chunked deflate, written
//   in the 64 KiB pieces a gameplay library uses) should take at most 1.25x SaveStream_Compress2;
//   SaveStream_CheckAndRead (the whole-stream check, then the inflating reader) at most 2.5x
//   SaveStream_Uncompress.
// The library itself is not loaded here: its state is written and read through the same
// streams the save and load use.
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "App/Audio/AudioApp.h"
#include "App/GameCoreSupport/Saves/GameCore_SaveStream.h"
#include "Platform/Allocator.h"
#include "Serialization/Streams/DeflateOutputStream.h"
#include "Serialization/Streams/InflateInputStream.h"
#include "Serialization/Streams/MemoryOutputStream.h"
#include "Serialization/Streams/PackageMemoryStream.h"

namespace
{
namespace GS = GameCoreSerializer;
constexpr uint64_t kStateBytes = 64ull << 20;
constexpr uint64_t kPiece = 65536;

const std::vector<uint8_t>& State()
{
    static const std::vector<uint8_t> state = [] {
        std::vector<uint8_t> bytes(kStateBytes);
        uint64_t random = 0x9E3779B97F4A7C15ull;
        static constexpr char kLine[] = "the river turns west past the old mill and the stone bridge\n";
        for (uint64_t i = 0; i < kStateBytes; ++i)
        {
            if (i < kStateBytes / 2)
            {
                random ^= random << 13;
                random ^= random >> 7;
                random ^= random << 17;
                bytes[i] = uint8_t(random >> 24);
            }
            else
            {
                bytes[i] = uint8_t(kLine[i % (sizeof kLine - 1)]);
            }
        }
        return bytes;
    }();
    return state;
}

// A whole stream around the state, as a save writes it (empty maps stand for the header,
// configuration and named maps).
bool WriteStream(Serialization::OutputStream& stream)
{
    const std::vector<uint8_t>& state = State();
    bool ok = stream.WriteBytes(GS::kMagic, 4) && stream.WriteU32(GS::kHeaderVersion) && stream.WriteU32(0) &&
              stream.WriteU32(1) && stream.WriteU32(1) && stream.WriteU32(0);
    {
        Serialization::DeflateOutputStream deflate(stream);
        for (uint64_t done = 0; ok && done < state.size(); done += kPiece)
            ok = deflate.Write(state.data() + done, kPiece) == 0;
        ok = ok && deflate.Close() == 0;
    }
    return ok && stream.WriteU32(GS::kAudioVersion) && AudioApp::SaveState(stream) &&
           stream.WriteU32(GS::kAppDataVersion) && stream.WriteU32(1) && stream.WriteU32(0);
}

void SaveStream_Write(benchmark::State& run)
{
    State(); // made once, outside the timing
    for (auto _ : run)
    {
        GS::SaveBuffer stream;
        if (!WriteStream(stream))
            run.SkipWithError("write failed");
        benchmark::DoNotOptimize(stream.GetStream().GetData());
    }
    run.SetBytesProcessed(int64_t(run.iterations() * kStateBytes));
}
BENCHMARK(SaveStream_Write)->Unit(benchmark::kMillisecond);

void SaveStream_Compress2(benchmark::State& run)
{
    const std::vector<uint8_t>& state = State();
    std::vector<uint8_t> packed(compressBound(uLong(state.size())));
    for (auto _ : run)
    {
        uLongf size = uLongf(packed.size());
        compress2(packed.data(), &size, state.data(), uLong(state.size()), Z_DEFAULT_COMPRESSION);
        benchmark::DoNotOptimize(size);
    }
    run.SetBytesProcessed(int64_t(run.iterations() * kStateBytes));
}
BENCHMARK(SaveStream_Compress2)->Unit(benchmark::kMillisecond);

void SaveStream_CheckAndRead(benchmark::State& run)
{
    GS::SaveBuffer buffer;
    if (!WriteStream(buffer))
    {
        run.SkipWithError("write failed");
        return;
    }
    const Serialization::MemoryOutputStream& saved = buffer.GetStream();
    std::vector<uint8_t> piece(kPiece);
    for (auto _ : run)
    {
        Serialization::PackageMemoryStream stream(saved.GetData(), saved.GetSize());
        const GS::StreamCheck check = GS::CheckStream(stream);
        if (check.m_iResult != 0)
            run.SkipWithError("check failed");
        stream.SetPosition(4 + 4 + 4 + 4 + 4 + 4);
        Serialization::InflateInputStream inflate(stream);
        uint64_t total = 0;
        while (total < kStateBytes)
        {
            const uint64_t got = inflate.ReadInto(Serialization::ReadRequest(kPiece), piece.data(), kPiece);
            if (got == 0)
                break;
            total += got;
        }
        benchmark::DoNotOptimize(total);
    }
    run.SetBytesProcessed(int64_t(run.iterations() * kStateBytes));
}
BENCHMARK(SaveStream_CheckAndRead)->Unit(benchmark::kMillisecond);

void SaveStream_Uncompress(benchmark::State& run)
{
    const std::vector<uint8_t>& state = State();
    std::vector<uint8_t> packed(compressBound(uLong(state.size())));
    uLongf packedSize = uLongf(packed.size());
    compress2(packed.data(), &packedSize, state.data(), uLong(state.size()), Z_DEFAULT_COMPRESSION);
    std::vector<uint8_t> out(state.size());
    for (auto _ : run)
    {
        uLongf size = uLongf(out.size());
        uncompress(out.data(), &size, packed.data(), packedSize);
        benchmark::DoNotOptimize(size);
    }
    run.SetBytesProcessed(int64_t(run.iterations() * kStateBytes));
}
BENCHMARK(SaveStream_Uncompress)->Unit(benchmark::kMillisecond);
} // namespace

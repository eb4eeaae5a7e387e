// The zlib wrapper's round trip of 1 MiB against compress2/uncompress called directly on the
// same data, and Twofish ECB over 64 KiB against libgcrypt's Twofish, each pair in one run.
#include "OmbrelLive/Core/Compress/ICompress.h"
#include "OmbrelLive/Core/Cipher.h"

#include <benchmark/benchmark.h>
#include <gcrypt.h>
#include <zlib.h>

#include <random>
#include <vector>

namespace
{
constexpr size_t kZlibBytes = size_t(1) << 20;
constexpr size_t kCipherBytes = size_t(64) << 10;

// Words with some noise: about what a key/value payload compresses like.
std::vector<uint8_t> Payload(size_t length)
{
    static const char* const kWords[] = {"turn ", "unit ", "city ", "tile ", "road ", "plot ", "river "};
    std::mt19937 random(1);
    std::vector<uint8_t> bytes;
    while (bytes.size() < length)
    {
        const char* word = kWords[random() % 7];
        while (*word)
            bytes.push_back(uint8_t(*word++));
        if (random() % 3 == 0)
            bytes.push_back(uint8_t(random()));
    }
    bytes.resize(length);
    return bytes;
}

void BM_ZlibWrapperRoundTrip(benchmark::State& state)
{
    const std::vector<uint8_t> data = Payload(kZlibBytes);
    auto compressor = OmbrelLive::ICompress::Create(OmbrelLive::ICompress::kZlib);
    std::vector<uint8_t> packed, out;
    for (auto _ : state)
    {
        compressor->Compress(packed, data, 1);
        out.resize(data.size());
        benchmark::DoNotOptimize(compressor->Uncompress(out, packed).ok);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_ZlibWrapperRoundTrip)->Unit(benchmark::kMillisecond);

void BM_ZlibDirectRoundTrip(benchmark::State& state)
{
    const std::vector<uint8_t> data = Payload(kZlibBytes);
    std::vector<uint8_t> packed(compressBound(uLong(data.size()))), out(data.size());
    for (auto _ : state)
    {
        uLongf packedSize = uLongf(packed.size());
        compress2(packed.data(), &packedSize, data.data(), uLong(data.size()), Z_DEFAULT_COMPRESSION);
        uLongf outSize = uLongf(out.size());
        benchmark::DoNotOptimize(uncompress(out.data(), &outSize, packed.data(), packedSize));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_ZlibDirectRoundTrip)->Unit(benchmark::kMillisecond);

void BM_TwofishOurs(benchmark::State& state)
{
    std::vector<uint8_t> data = Payload(kCipherBytes);
    const std::vector<uint8_t> key = Payload(32);
    auto cipher = OmbrelLive::ICipher::Create(OmbrelLive::ICipher::kTwofish);
    cipher->SetKey(key.data(), uint32_t(key.size()));
    for (auto _ : state)
        benchmark::DoNotOptimize(cipher->Encrypt(data.data(), uint32_t(data.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_TwofishOurs);

void BM_TwofishLibgcrypt(benchmark::State& state)
{
    gcry_check_version(nullptr);
    std::vector<uint8_t> data = Payload(kCipherBytes);
    const std::vector<uint8_t> key = Payload(32);
    gcry_cipher_hd_t handle = nullptr;
    gcry_cipher_open(&handle, GCRY_CIPHER_TWOFISH, GCRY_CIPHER_MODE_ECB, 0);
    gcry_cipher_setkey(handle, key.data(), key.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(gcry_cipher_encrypt(handle, data.data(), data.size(), nullptr, 0));
    gcry_cipher_close(handle);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_TwofishLibgcrypt);
} // namespace

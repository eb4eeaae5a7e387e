/*
 * Turns a bank file held in memory into a Bank, or refuses it whole. The header, version, table
 * size and frame total are checked against the byte count first, and only then is any sample
 * copied. The result is built in a local and moved to the caller at the end, so a refused file
 * leaves the caller's bank as it was.
 */
#include "SoundEngine/BankFormat.h"

#include <cstring>

namespace SoundEngine
{
namespace
{
constexpr size_t kHeaderBytes = 16;
constexpr size_t kToneEventBytes = 16;
constexpr size_t kSampledEventBytes = 20;

// Built from single bytes, so it works at odd addresses and on a host of either byte order.
uint32_t ReadU32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
} // namespace

bool ParseBank(const void* data, size_t size, Bank& out)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (bytes == nullptr || size < kHeaderBytes || std::memcmp(bytes, "VSB1", 4) != 0)
        return false;
    const uint32_t version = ReadU32(bytes + 4);
    if (version != 1 && version != 2)
        return false;
    const size_t eventBytes = version == 1 ? kToneEventBytes : kSampledEventBytes;
    const uint32_t count = ReadU32(bytes + 12);
    // Compared by division so a huge count cannot overflow the size check.
    if ((size - kHeaderBytes) / eventBytes < count)
        return false;
    const size_t tableEnd = kHeaderBytes + size_t(count) * eventBytes;
    // Every frame count is below 2^32, so their sum over at most 2^32 events cannot overflow.
    uint64_t frames = 0;
    // Runs only for version 2. In a version 1 file the total stays 0, so even one byte after the
    // table gets the file refused.
    for (uint32_t i = 0; version == 2 && i < count; ++i)
        frames += ReadU32(bytes + kHeaderBytes + size_t(i) * eventBytes + 16);
    if ((size - tableEnd) / 2 != frames || (size - tableEnd) % 2 != 0)
        return false;
    Bank bank;
    bank.id = ReadU32(bytes + 8);
    bank.events.reserve(count);
    // Runs on from event to event, so the loop must read them in table order.
    const unsigned char* pcm = bytes + tableEnd;
    for (uint32_t i = 0; i < count; ++i)
    {
        const unsigned char* e = bytes + kHeaderBytes + size_t(i) * eventBytes;
        BankEvent event{ReadU32(e), ReadU32(e + 4), ReadU32(e + 8), ReadU32(e + 12)};
        const uint32_t eventFrames = version == 2 ? ReadU32(e + 16) : 0;
        if (eventFrames != 0)
        {
            auto samples = std::make_shared<std::vector<int16_t>>(eventFrames);
            for (uint32_t f = 0; f < eventFrames; ++f, pcm += 2)
                (*samples)[f] = static_cast<int16_t>(uint16_t(pcm[0]) | uint16_t(pcm[1]) << 8);
            event.samples = std::move(samples);
        }
        bank.events.push_back(std::move(event));
    }
    out = std::move(bank);
    return true;
}
} // namespace SoundEngine

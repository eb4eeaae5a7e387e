#include "SoundEngine/BankFormat.h"

#include <cstring>

namespace SoundEngine
{
namespace
{
constexpr size_t kHeaderBytes = 16;
constexpr size_t kEventBytes = 16;

uint32_t ReadU32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
} // namespace

bool ParseBank(const void* data, size_t size, Bank& out)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (bytes == nullptr || size < kHeaderBytes || std::memcmp(bytes, "VSB1", 4) != 0 || ReadU32(bytes + 4) != 1)
        return false;
    const uint32_t count = ReadU32(bytes + 12);
    // Compared by division so a huge count cannot overflow the size check.
    if ((size - kHeaderBytes) / kEventBytes != count || (size - kHeaderBytes) % kEventBytes != 0)
        return false;
    out.id = ReadU32(bytes + 8);
    out.events.clear();
    out.events.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const unsigned char* e = bytes + kHeaderBytes + size_t(i) * kEventBytes;
        out.events.push_back({ReadU32(e), ReadU32(e + 4), ReadU32(e + 8), ReadU32(e + 12)});
    }
    return true;
}
} // namespace SoundEngine

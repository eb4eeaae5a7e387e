#include "OmbrelLive/Core/StringTable.h"

#include "OmbrelLive/Core/Hash.h"

#include <cstring>
#include <limits>

namespace OmbrelLive
{
namespace
{
constexpr uint32_t kGrowStep = 4096;
constexpr uint8_t kHeader[StringTable::kHeaderSize] = {'<', ':', '>', 0};
// Offsets are 32-bit: the block stays well below 4 GiB.
constexpr uint64_t kMaxBlock = std::numeric_limits<uint32_t>::max() - kGrowStep;
} // namespace

uint32_t StringTable::Add(const std::string& text)
{
    return Add(text.c_str());
}

uint32_t StringTable::Add(const char* text)
{
    if (!text)
        return 0;
    const uint32_t hash = Hash32(text).Value();
    if (const auto known = offsets.find(hash); known != offsets.end())
        return known->second;
    const uint64_t needed = uint64_t(std::strlen(text)) + 1;
    if (uint64_t(used) + kHeaderSize + needed > kMaxBlock)
        return 0;
    if (uint64_t(capacity) < uint64_t(used) + needed)
        Grow(uint32_t(needed));
    const uint32_t offset = used;
    std::memcpy(block.get() + offset, text, needed);
    offsets.emplace(hash, offset);
    used += uint32_t(needed);
    return offset;
}

void StringTable::Grow(uint32_t request)
{
    const bool first = !block;
    const uint64_t wanted = uint64_t(request) + (first ? kHeaderSize : 0);
    const uint64_t step = (wanted + kGrowStep - 1) / kGrowStep * kGrowStep;
    const uint32_t newCapacity = uint32_t(capacity + step);
    auto grown = std::make_unique<uint8_t[]>(newCapacity);
    if (first)
    {
        std::memcpy(grown.get(), kHeader, kHeaderSize);
        used = kHeaderSize;
    }
    else
    {
        std::memcpy(grown.get(), block.get(), used);
    }
    block = std::move(grown);
    capacity = newCapacity;
}

void StringTable::Clear()
{
    block.reset();
    capacity = 0;
    used = 0;
    offsets.clear();
}
} // namespace OmbrelLive

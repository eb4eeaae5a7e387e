#include "OmbrelLive/Core/Variables.h"

#include "OmbrelLive/Core/Util.h"

#include <limits>

namespace OmbrelLive
{
namespace
{
constexpr uint32_t kMagic = Util::MakeFourCC("ovar");

void Put32(uint8_t*& at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        *at++ = uint8_t(value >> (8 * i));
}

uint32_t Get32(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}
} // namespace

uint64_t Variables::SerializedSize() const
{
    uint64_t size = kHeaderSize + kEntrySize * uint64_t(m_variables.size());
    for (const auto& [hash, variable] : m_variables)
        size += variable.data.size();
    return size;
}

Result Variables::SerializeTo(void* buffer, size_t& size) const
{
    const uint64_t needed = SerializedSize();
    // The header's count and data size are 32-bit.
    if (needed - kHeaderSize > std::numeric_limits<uint32_t>::max())
        return Result::Format("Serialized form is too large");
    if (!buffer)
    {
        size = size_t(needed);
        return Result::FormatSuccess("Size Returned");
    }
    if (size < needed)
        return Result::Format("Buffer too small");
    auto* at = static_cast<uint8_t*>(buffer);
    Put32(at, kMagic);
    Put32(at, uint32_t(m_variables.size()));
    Put32(at, uint32_t(needed - kHeaderSize - kEntrySize * m_variables.size()));
    uint32_t offset = 0;
    for (const auto& [hash, variable] : m_variables)
    {
        Put32(at, hash);
        Put32(at, offset);
        Put32(at, uint32_t(variable.data.size()));
        Put32(at, uint32_t(variable.type));
        offset += uint32_t(variable.data.size());
    }
    for (const auto& [hash, variable] : m_variables)
    {
        if (!variable.data.empty())
            std::memcpy(at, variable.data.data(), variable.data.size());
        at += variable.data.size();
    }
    return Result::kOK;
}

Result Variables::Serialize(std::vector<uint8_t>& out) const
{
    const uint64_t needed = SerializedSize();
    if (needed > std::numeric_limits<size_t>::max())
        return Result::Format("Serialized form is too large");
    out.resize(size_t(needed));
    size_t size = out.size();
    return SerializeTo(out.data(), size);
}

Result Variables::Deserialize(const void* buffer, size_t length)
{
    if (!buffer)
        return Result::Format("Param 'buffer' is NULL");
    if (length < kHeaderSize)
        return Result::Format("buffer is too small");
    const auto* form = static_cast<const uint8_t*>(buffer);
    if (Get32(form) != kMagic)
        return Result::Format("buffer is not valid serialized data");
    // The form comes from outside: its sizes are checked in 64 bits before anything is read.
    const uint64_t count = Get32(form + 4);
    const uint64_t dataSize = Get32(form + 8);
    const uint64_t tableEnd = kHeaderSize + kEntrySize * count;
    if (tableEnd + dataSize > length)
        return Result::Format("Not enough data");

    // Built aside, so a bad entry leaves the container as it was.
    std::map<uint32_t, Variable> rebuilt;
    const uint8_t* data = form + tableEnd;
    for (uint64_t i = 0; i < count; ++i)
    {
        const uint8_t* entry = form + kHeaderSize + kEntrySize * i;
        const uint64_t offset = Get32(entry + 4);
        const uint64_t size = Get32(entry + 8);
        if (offset + size > dataSize)
            return Result::Format("Bad entry");
        Variable& variable = rebuilt[Get32(entry)];
        variable.name.clear();
        variable.type = int32_t(Get32(entry + 12));
        variable.data.assign(data + offset, data + offset + size);
    }
    m_variables = std::move(rebuilt);
    return Result::kOK;
}
} // namespace OmbrelLive

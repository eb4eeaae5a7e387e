#include "OmbrelLive/Client/Replies/ReplyRecords.h"

#include "OmbrelLive/Core/Log.h"
#include "OmbrelLive/Core/Variables.h"

#include <algorithm>

namespace OmbrelLive::Replies
{
namespace
{
constexpr uint32_t kMaxInlineSize = 4095;
}

uint32_t Read32(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

uint64_t Read64(const uint8_t* at)
{
    return uint64_t(Read32(at)) | uint64_t(Read32(at + 4)) << 32;
}

void TakeInlineData(const std::vector<uint8_t>& metadata, uint32_t offset, uint32_t size, std::vector<uint8_t>& out)
{
    out.clear();
    if (size < 1 || size > kMaxInlineSize || offset == 0 || uint64_t(offset) + size > metadata.size())
        return;
    out.assign(metadata.begin() + offset, metadata.begin() + offset + size);
}

KVRecord Unpack(const KVDataWire& wire, const std::vector<uint8_t>& strings, const std::vector<uint8_t>& metadata)
{
    KVRecord record;
    record.key = Variables::StringAt(strings, Read32(wire.bytes));
    record.size = Read32(wire.bytes + 4);
    record.createdDate = Read32(wire.bytes + 8);
    record.lastUpdate = Read32(wire.bytes + 12);
    TakeInlineData(metadata, Read32(wire.bytes + 16), Read32(wire.bytes + 20), record.inlineData);
    return record;
}

void AppendRange(std::vector<KVRecord>& out, const std::vector<KVDataWire>& all, uint32_t first, uint32_t count,
                 const std::vector<uint8_t>& strings, const std::vector<uint8_t>& metadata)
{
    const uint64_t end = std::min<uint64_t>(uint64_t(first) + count, all.size());
    for (uint64_t index = first; index < end; ++index)
        out.push_back(Unpack(all[size_t(index)], strings, metadata));
}

Result Fail(const char* file, uint32_t line, const char* shortText, const char* head, const Result* cause)
{
    if (cause)
        Log(file, line, 0, "%s Error=\"%s\"", head, cause->message);
    else
        Log(file, line, 0, "%s", head);
    return Result(shortText, false, -1);
}
} // namespace OmbrelLive::Replies

/*
 * Writes empty audio blocks into a save and steps over filled ones without keeping their contents.
 * Readers take the leading numbers, work out how many bytes follow and skip them, which leaves the
 * stream at the start of whatever comes next.
 */
#include "Audio/AudioSaveBlocks.h"

#include "Serialization/Streams/InputStream.h"
#include "Serialization/Streams/OutputStream.h"

namespace Audio::SaveBlocks
{
namespace
{
constexpr uint64_t kCellBytes = 4;
constexpr uint64_t kEntryBytes = 9; // u32, one byte, u32
constexpr uint64_t kBlockCBytes = 1 + 8 + 1 + 4;

bool ReadU32(Serialization::InputStream& stream, uint32_t& value)
{
    uint8_t bytes[4];
    if (!stream.ReadExact(bytes, 4))
        return false;
    // Puts the lowest byte first: 05 01 00 00 reads as 261.
    value =
        uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    return true;
}

// Steps over count records of size bytes; the stream must hold them all.
bool SkipRecords(Serialization::InputStream& stream, uint64_t count, uint64_t size)
{
    uint64_t left = 0;
    // Dividing avoids an overflow in count * size: with 20 bytes left and 9 per record, a count of
    // 3 exceeds 2 and fails.
    if (!stream.GetBytesLeft(left) || count > left / size)
        return false;
    return stream.Skip(count * size);
}
} // namespace

bool WriteBlockA(Serialization::OutputStream& stream)
{
    // Zero columns and zero rows, so no cells follow.
    return stream.WriteU32(0) && stream.WriteU32(0);
}

bool WriteBlockC(Serialization::OutputStream& stream)
{
    const uint8_t zeros[kBlockCBytes] = {};
    return stream.WriteU32(kBlockCVersion) && stream.WriteBytes(zeros, sizeof zeros);
}

bool ReadBlockA(Serialization::InputStream& stream)
{
    uint32_t columns = 0;
    uint32_t rows = 0;
    if (!ReadU32(stream, columns) || !ReadU32(stream, rows))
        return false;
    // Widened first, because the product of two 32-bit numbers needs 64 bits.
    return SkipRecords(stream, uint64_t(columns) * rows, kCellBytes);
}

bool SkipBlockB(Serialization::InputStream& stream)
{
    uint32_t count = 0;
    return ReadU32(stream, count) && SkipRecords(stream, count, kEntryBytes);
}

bool ReadBlockC(Serialization::InputStream& stream)
{
    uint32_t version = 0;
    return ReadU32(stream, version) && SkipRecords(stream, 1, kBlockCBytes);
}
} // namespace Audio::SaveBlocks

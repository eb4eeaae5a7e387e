#pragma once
// Little-endian fields of the archive forms, read only when the stream holds them.
#include <cstdint>

#include "Serialization/Streams/InputStream.h"
#include "Serialization/Streams/OutputStream.h"

namespace AutoVariableWire
{
inline bool WriteU8(Serialization::OutputStream& stream, uint8_t value)
{
    return stream.WriteBytes(&value, 1);
}
inline bool WriteU64(Serialization::OutputStream& stream, uint64_t value)
{
    return stream.WriteU32(static_cast<uint32_t>(value)) && stream.WriteU32(static_cast<uint32_t>(value >> 32));
}

template <typename T> bool Read(Serialization::InputStream& stream, T& value)
{
    uint8_t bytes[sizeof(T)];
    if (!stream.ReadExact(bytes, sizeof bytes))
        return false;
    uint64_t decoded = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        decoded |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    value = static_cast<T>(decoded);
    return true;
}

// Whether count more bytes are there; a stream that cannot tell answers false.
inline bool HasBytes(Serialization::InputStream& stream, uint64_t count)
{
    uint64_t left = 0;
    return stream.GetBytesLeft(left) && left >= count;
}
} // namespace AutoVariableWire

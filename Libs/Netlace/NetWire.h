#pragma once
// Little-endian field readers and writers of message payloads. A fixed field missing at
// the end of the bytes keeps its default; a length is checked against the bytes left
// before anything is allocated for it.
#include "Netlace/NetBytes.h"
#include "Netlace/NetPacketStream.h"
#include "Serialization/Streams/InputStream.h"
#include "Serialization/Streams/OutputStream.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

namespace NetWire
{
bool WriteI32(Serialization::OutputStream& stream, int32_t value);
bool WriteU32(Serialization::OutputStream& stream, uint32_t value);
bool WriteU16(Serialization::OutputStream& stream, uint16_t value);
bool WriteU8(Serialization::OutputStream& stream, uint8_t value);
bool WriteF64(Serialization::OutputStream& stream, double value);
// Raw bytes, written in slices of 2 KiB: glibc copies larger blocks with a string move
// that some CPUs run ten times slower when the destination lies just past the source
// modulo 4 KiB, which a serialised payload often does; smaller copies take the vector loop.
bool WriteBytes(Serialization::OutputStream& stream, const void* data, uint64_t size);
// uint32 byte count, then the bytes without terminator.
bool WriteString(Serialization::OutputStream& stream, const std::string& text);

// The packet stream when that is what the reader holds: its bytes are read in place, with
// no virtual call per field (a received message has tens of fields).
inline NetPacketStream* AsPacket(Serialization::InputStream& stream)
{
    return typeid(stream) == typeid(NetPacketStream) ? static_cast<NetPacketStream*>(&stream) : nullptr;
}

template <typename T> T DecodeLittle(const uint8_t* bytes)
{
    if constexpr (std::endian::native == std::endian::little)
    {
        T value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
    else
    {
        uint64_t value = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
        return static_cast<T>(value);
    }
}

// Any other stream.
void ReadU32Stream(Serialization::InputStream& stream, uint32_t& field);
void ReadU16Stream(Serialization::InputStream& stream, uint16_t& field);
void ReadU8Stream(Serialization::InputStream& stream, uint8_t& field);

// Each leaves the field unchanged when the bytes run out.
template <typename T> inline bool ReadPacketField(NetPacketStream& packet, T& field)
{
    if (packet.GetLeft() < sizeof(T))
        return false;
    field = DecodeLittle<T>(packet.GetCursor());
    packet.Advance(sizeof(T));
    return true;
}
inline void ReadU32(Serialization::InputStream& stream, uint32_t& field)
{
    if (NetPacketStream* packet = AsPacket(stream))
        ReadPacketField(*packet, field);
    else
        ReadU32Stream(stream, field);
}
inline void ReadI32(Serialization::InputStream& stream, int32_t& field)
{
    uint32_t value = static_cast<uint32_t>(field);
    ReadU32(stream, value);
    field = static_cast<int32_t>(value);
}
inline void ReadU16(Serialization::InputStream& stream, uint16_t& field)
{
    if (NetPacketStream* packet = AsPacket(stream))
        ReadPacketField(*packet, field);
    else
        ReadU16Stream(stream, field);
}
inline void ReadU8(Serialization::InputStream& stream, uint8_t& field)
{
    if (NetPacketStream* packet = AsPacket(stream))
        ReadPacketField(*packet, field);
    else
        ReadU8Stream(stream, field);
}
void ReadF64(Serialization::InputStream& stream, double& field);

// True when length bytes are left in the stream (a stream of unknown size answers false).
bool Fits(Serialization::InputStream& stream, uint64_t length);
// Reads length bytes into the vector (replacing its content); false when they are not all
// there. A memory-backed stream is copied from once, with no zero-filling.
bool ReadBytes(Serialization::InputStream& stream, uint64_t length, std::vector<uint8_t>& bytes);
// The same into a large payload: a view of a reassembled message's own buffer, no copy.
bool ReadBytes(Serialization::InputStream& stream, uint64_t length, NetBytes& bytes);
// A string whose count passes the bytes left answers false. A missing count reads as empty.
bool ReadString(Serialization::InputStream& stream, std::string& text);

// snprintf for ToString: the character count, -1 when the text does not fit.
int32_t Format(char* buffer, uint32_t capacity, const char* format, ...) __attribute__((format(printf, 3, 4)));
} // namespace NetWire

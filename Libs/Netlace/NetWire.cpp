/*
 * Turns fixed-width numbers, strings and byte blocks into little-endian payload bytes and back.
 * Reads try the packet stream first and use its cursor directly, then a view of a memory-backed
 * stream, and last a copying read. Variable-length reads take their length, test it with Fits and
 * only then allocate, so a forged or damaged count cannot cause a huge allocation. A fixed field
 * that is cut short keeps its old value, while a byte block that is cut short is reported as
 * false.
 */
#include "Netlace/NetWire.h"

#include "Platform/MemoryBuffer.h"
#include "Serialization/Streams/MemoryOutputStream.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <typeinfo>

namespace NetWire
{
namespace
{
// Emits the lowest byte first whatever the host's byte order: the uint16_t value 0x0102 goes out
// as 02 01. Widening to 64 bits first keeps every shift defined for the narrow types too.
template <typename T> bool WriteLittle(Serialization::OutputStream& stream, T value)
{
    uint8_t bytes[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
    // The stream's Write answers 0 for success, which becomes true here.
    return stream.Write(bytes, sizeof bytes) == 0;
}

template <typename T> void ReadLittle(Serialization::InputStream& stream, T& field)
{
    if (NetPacketStream* packet = AsPacket(stream))
    {
        ReadPacketField(*packet, field);
        return;
    }
    uint8_t copied[sizeof(T)];
    const uint8_t* bytes = copied;
    const uint64_t start = stream.GetPosition();
    // Declared outside the branch because bytes may point at its data until the decode at the end.
    Platform::MemoryBuffer view;
    if (stream.IsMemoryBacked())
    {
        // A view of the stream's own memory: no copy.
        if (stream.Read(Serialization::ReadRequest(sizeof(T)), view, false) != sizeof(T))
        {
            // Back to the start of the field, so a short read consumes nothing and the caller's
            // default stands.
            stream.SetPosition(start);
            return;
        }
        bytes = view.Data();
    }
    else if (!stream.ReadExact(copied, sizeof copied))
    {
        stream.SetPosition(start);
        return;
    }
    field = DecodeLittle<T>(bytes);
}
} // namespace

bool WriteI32(Serialization::OutputStream& stream, int32_t value)
{
    return WriteLittle(stream, static_cast<uint32_t>(value));
}
bool WriteU32(Serialization::OutputStream& stream, uint32_t value)
{
    return WriteLittle(stream, value);
}
bool WriteU16(Serialization::OutputStream& stream, uint16_t value)
{
    return WriteLittle(stream, value);
}
bool WriteU8(Serialization::OutputStream& stream, uint8_t value)
{
    return WriteLittle(stream, value);
}
bool WriteF64(Serialization::OutputStream& stream, double value)
{
    // The bit pattern is copied rather than the value converted, so fractions, infinities and NaN
    // survive the trip.
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return WriteLittle(stream, bits);
}
bool WriteBytes(Serialization::OutputStream& stream, const void* data, uint64_t size)
{
    constexpr uint64_t kSlice = 2048;
    // The exact type is compared, so a class derived from MemoryOutputStream also takes the single
    // write.
    if (size <= kSlice || typeid(stream) != typeid(Serialization::MemoryOutputStream))
        return stream.WriteBytes(data, size);
    // Room for all of it first: the slices then never grow the buffer one step at a time.
    auto& memory = static_cast<Serialization::MemoryOutputStream&>(stream);
    // A failed reservation returns before the first slice, so nothing of the block has been
    // written by then.
    if (!memory.GetBuffer().Reserve(memory.GetPosition() + size))
        return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // 5000 bytes go out as 2048, 2048 and 904.
    for (uint64_t at = 0; at < size; at += kSlice)
        if (!stream.WriteBytes(bytes + at, size - at < kSlice ? size - at : kSlice))
            return false;
    return true;
}
bool WriteString(Serialization::OutputStream& stream, const std::string& text)
{
    // The count on the wire has 32 bits, so the text must be shorter than 4 GiB.
    return WriteU32(stream, static_cast<uint32_t>(text.size())) && WriteBytes(stream, text.data(), text.size());
}

void ReadU32Stream(Serialization::InputStream& stream, uint32_t& field)
{
    ReadLittle(stream, field);
}
void ReadU16Stream(Serialization::InputStream& stream, uint16_t& field)
{
    ReadLittle(stream, field);
}
void ReadU8Stream(Serialization::InputStream& stream, uint8_t& field)
{
    ReadLittle(stream, field);
}
void ReadF64(Serialization::InputStream& stream, double& field)
{
    // Seeded from the field: if the bytes run out, ReadLittle leaves bits alone and the last copy
    // puts the same double back.
    uint64_t bits;
    std::memcpy(&bits, &field, sizeof bits);
    ReadLittle(stream, bits);
    std::memcpy(&field, &bits, sizeof bits);
}

bool Fits(Serialization::InputStream& stream, uint64_t length)
{
    if (NetPacketStream* packet = AsPacket(stream))
        return length <= packet->GetLeft();
    uint64_t left = 0;
    return stream.GetBytesLeft(left) && length <= left;
}

namespace
{
// A view of the next length bytes of a memory-backed stream, or null.
const uint8_t* ViewBytes(Serialization::InputStream& stream, uint64_t length, Platform::MemoryBuffer& view)
{
    if (NetPacketStream* packet = AsPacket(stream))
    {
        if (packet->GetLeft() < length)
            return nullptr;
        const uint8_t* at = packet->GetCursor();
        packet->Advance(length);
        return at;
    }
    // Fits comes before the read, so a length beyond the end is refused without moving the stream.
    if (!stream.IsMemoryBacked() || !Fits(stream, length))
        return nullptr;
    // The pointer comes from view, which the caller supplies so that it outlives the use of the
    // bytes.
    return stream.Read(Serialization::ReadRequest(length), view, false) == length ? view.Data() : nullptr;
}
} // namespace

bool ReadBytes(Serialization::InputStream& stream, uint64_t length, std::vector<uint8_t>& bytes)
{
    if (!Fits(stream, length))
        return false;
    if (length == 0)
    {
        bytes.clear();
        return true;
    }
    if (NetPacketStream* packet = AsPacket(stream))
    {
        // Copied before Advance, which moves the cursor these pointers are taken from.
        bytes.assign(packet->GetCursor(), packet->GetCursor() + length);
        packet->Advance(length);
        return true;
    }
    Platform::MemoryBuffer view;
    if (const uint8_t* data = ViewBytes(stream, length, view))
    {
        bytes.assign(data, data + length);
        return true;
    }
    // Streams without memory behind them need a sized destination. When ReadExact then fails, the
    // vector keeps its new size, so its content means nothing after a false answer.
    bytes.resize(length);
    return stream.ReadExact(bytes.data(), length);
}

bool ReadBytes(Serialization::InputStream& stream, uint64_t length, NetBytes& bytes)
{
    if (!Fits(stream, length))
        return false;
    if (NetPacketStream* packet = AsPacket(stream))
    {
        const uint8_t* at = packet->GetCursor();
        // Adopting needs an owner to keep the buffer alive and at least one byte to show. Without
        // either, the bytes are copied, as the packet's memory may go before the payload does.
        if (packet->GetOwner() && length)
            bytes.Adopt(packet->GetOwner(), at, static_cast<size_t>(length));
        else
            bytes.assign(at, at + length);
        packet->Advance(length);
        return true;
    }
    std::vector<uint8_t> copy;
    if (!ReadBytes(stream, length, copy))
        return false;
    bytes.assign(copy.data(), copy.data() + copy.size());
    return true;
}

bool ReadString(Serialization::InputStream& stream, std::string& text)
{
    uint32_t length = 0;
    // With only 3 bytes left the count cannot be read and stays 0, so the result is an empty
    // string and true. A count of 10 with 4 bytes left is refused by Fits.
    ReadU32(stream, length);
    if (!Fits(stream, length))
        return false;
    if (length == 0)
    {
        text.clear();
        return true;
    }
    if (NetPacketStream* packet = AsPacket(stream))
    {
        const char* from = reinterpret_cast<const char*>(packet->GetCursor());
        // Room first, then a plain append: assigning into an empty string takes the
        // general replace path, and moving a temporary in stalls on its fresh stores.
        text.clear();
        text.reserve(length);
        text.append(from, length);
        packet->Advance(length);
        return true;
    }
    Platform::MemoryBuffer view;
    if (const uint8_t* data = ViewBytes(stream, length, view))
    {
        text.assign(reinterpret_cast<const char*>(data), length);
        return true;
    }
    text.resize(length);
    return stream.ReadExact(text.data(), length);
}
int32_t Format(char* buffer, uint32_t capacity, const char* format, ...)
{
    if (!buffer || capacity == 0)
        return -1;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, capacity, format, args);
    va_end(args);
    // vsnprintf answers the full length even when it had to cut the text. With a capacity of 8,
    // seven characters fit beside the terminator and give 7; eight give -1, with the shortened
    // text left in the buffer.
    return n < 0 || static_cast<uint32_t>(n) >= capacity ? -1 : n;
}
} // namespace NetWire

#include "App/Tuner/TunerMessage.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{
void WriteU32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

uint32_t ReadU32(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}
} // namespace

uint8_t* TunerMessage::Storage()
{
    if (m_Bytes.empty())
        m_Bytes.assign(kHeaderSize + 1, 0);
    return m_Bytes.data();
}

void TunerMessage::EnsurePayloadRoom(uint64_t payload)
{
    // 64-bit sum: the header and terminator never wrap the size.
    const uint64_t needed = payload + kHeaderSize + 1;
    if (m_Bytes.size() < needed)
        m_Bytes.resize(size_t(needed), 0);
}

void TunerMessage::Reset(int32_t tag, uint32_t capacity)
{
    EnsurePayloadRoom(capacity);
    SetHeader(0, tag);
}

void TunerMessage::AppendBytes(const void* data, size_t count)
{
    if (!data || count == 0)
        return;
    const uint32_t length = GetPayloadLength();
    EnsurePayloadRoom(uint64_t(length) + count);
    std::memcpy(GetPayload() + length, data, count);
    SetHeader(uint32_t(length + count), GetTag());
}

void TunerMessage::AppendString(const char* text)
{
    if (!text)
        text = "";
    AppendBytes(text, std::strlen(text) + 1);
}

void TunerMessage::AppendFormat(const char* format, ...)
{
    char text[4096];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (written <= 0 || size_t(written) >= sizeof text)
        return;
    AppendBytes(text, size_t(written));
}

bool TunerMessage::ReserveIncoming(uint64_t n)
{
    if (!IsAcceptableLength(n))
        return false;
    EnsurePayloadRoom(n);
    return true;
}

uint32_t TunerMessage::GetPayloadLength() const
{
    return m_Bytes.size() < kHeaderSize ? 0 : ReadU32(m_Bytes.data());
}

int32_t TunerMessage::GetTag() const
{
    return m_Bytes.size() < kHeaderSize ? 0 : int32_t(ReadU32(m_Bytes.data() + 4));
}

void TunerMessage::SetHeader(uint32_t length, int32_t tag)
{
    uint8_t* bytes = Storage();
    WriteU32(bytes, length);
    WriteU32(bytes + 4, uint32_t(tag));
}

void TunerMessage::ReadHeader(const uint8_t* bytes, uint32_t& length, int32_t& tag)
{
    length = ReadU32(bytes);
    tag = int32_t(ReadU32(bytes + 4));
}

/*
 * Splits integers into bytes by shifting, so the output is little-endian whatever the host's byte
 * order.
 */
#include "Serialization/Streams/OutputStream.h"

namespace Serialization
{
OutputStream::~OutputStream() = default;

bool OutputStream::WriteU16(uint16_t value)
{
    const uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
    return Write(bytes, 2) == 0;
}

bool OutputStream::WriteU32(uint32_t value)
{
    // 0x12345678 goes out as 78 56 34 12.
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    return Write(bytes, 4) == 0;
}
} // namespace Serialization

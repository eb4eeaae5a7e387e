#pragma once
// Byte-stream output interface of packages, saved games and variant forms. Writes return 0
// on success and the implementation's failure code otherwise.
#include <cstdint>

namespace Platform
{
class MemoryBuffer;
} // namespace Platform

namespace Serialization
{
class OutputStream
{
public:
    virtual ~OutputStream();
    virtual bool IsValid() const = 0;
    virtual uint64_t GetPosition() const = 0;
    virtual void SetPosition(uint64_t position) = 0;
    // Writes the buffer's used bytes.
    virtual int Write(const Platform::MemoryBuffer& buffer) = 0;
    virtual int Write(const void* data, uint64_t size) = 0;
    virtual bool IsMemoryBacked() const { return false; }

    // Little-endian fixed-width helpers for record writers; true on success.
    bool WriteU16(uint16_t value);
    bool WriteU32(uint32_t value);
    bool WriteBytes(const void* data, uint64_t size) { return size == 0 || Write(data, size) == 0; }
};
} // namespace Serialization

#pragma once
// The FNV-1a hashes of the online protocol. Texts hash with each byte sign-extended (the
// server's rule, so bytes of 0x80 and above differ from the published FNV-1a); byte blocks
// hash as the published FNV-1a.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace OmbrelLive
{
// 0 for no bits, the value for `bits` >= the width, else the value modulo 2^bits - 1.
constexpr uint32_t ReduceHash32(uint32_t value, uint32_t bits)
{
    if (bits == 0)
        return 0;
    return bits >= 32 ? value : value % ((1u << bits) - 1u);
}
constexpr uint64_t ReduceHash64(uint64_t value, uint32_t bits)
{
    if (bits == 0)
        return 0;
    return bits >= 64 ? value : value % ((uint64_t(1) << bits) - 1u);
}

class Hash32
{
public:
    // A null text gives the offset basis; fold hashes 'A'-'Z' as 'a'-'z'.
    explicit Hash32(const char* text, bool fold = false);
    uint32_t Value() const { return m_value; }
    uint32_t Reduce(uint32_t bits) const { return ReduceHash32(m_value, bits); }
    bool operator==(const Hash32&) const = default;

private:
    uint32_t m_value;
};

// The key of the variable container: a name's hash up to its first NUL.
class VarName : public Hash32
{
public:
    explicit VarName(const std::string& name, bool fold = false) : Hash32(name.c_str(), fold) {}
};

class Hash64
{
public:
    Hash64();
    Hash64(const std::string& text, bool fold);
    // A null text gives the offset basis.
    Hash64(const char* text, bool fold);
    explicit Hash64(const std::vector<uint8_t>& bytes);
    static Hash64 FromData(const void* data, size_t length);

    // Continue over bytes (published FNV-1a) or a text (sign-extended, case-sensitive).
    uint64_t Update(const void* data, size_t length);
    uint64_t UpdateString(const char* text);
    void Reset();
    uint64_t Value() const { return m_value; }
    uint64_t Reduce(uint32_t bits) const { return ReduceHash64(m_value, bits); }

private:
    uint64_t m_value;
};
} // namespace OmbrelLive

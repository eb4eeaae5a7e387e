#pragma once
// A bit per key (of 64, by the key's mixed high bits) for a reader that appends keys to a
// small table and searches it before each append: a key whose bit is clear is surely not in
// the table, so the search, which would read the keys just stored, is skipped.
#include <cstdint>

class LandmarkKeyFilter
{
public:
    bool MayHold(uint32_t key) const { return (m_Bits & Bit(key)) != 0; }
    void Add(uint32_t key) { m_Bits |= Bit(key); }

private:
    static uint64_t Bit(uint32_t key) { return uint64_t(1) << ((key * 0x9E3779B1u) >> 26); }
    uint64_t m_Bits = 0;
};

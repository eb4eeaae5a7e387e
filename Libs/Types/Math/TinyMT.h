#pragma once
// TinyMT32 with the published default parameters. Plain object: one user at a time.

#include <cstdint>

namespace Math
{
class TinyMT
{
public:
    static constexpr uint32_t kMat1 = 0x8F7011EEu;
    static constexpr uint32_t kMat2 = 0xFC78FF1Fu;
    static constexpr uint32_t kTmat = 0x3793FDFFu;
    // Steps run after seeding. The published generator runs 8; ours runs 16, and saved
    // sequences depend on that.
    static constexpr uint32_t kPreLoops = 16;

    TinyMT() { Seed(0); }
    explicit TinyMT(uint32_t seed) { Seed(seed); }

    // Resets the generator completely.
    void Seed(uint32_t seed, uint32_t preLoops = kPreLoops);

    uint32_t NextUInt()
    {
        NextState();
        return Temper();
    }
    uint32_t Next() { return NextUInt(); }
    // NextUInt() * 2^-32 in float: 0 to 1; 1 when the product rounds up.
    float NextFloat() { return static_cast<float>(NextUInt()) * 0x1p-32f; }

private:
    void NextState()
    {
        uint32_t y = m_status[3];
        uint32_t x = (m_status[0] & 0x7FFFFFFFu) ^ m_status[1] ^ m_status[2];
        x ^= x << 1;
        y ^= (y >> 1) ^ x;
        m_status[0] = m_status[1];
        m_status[1] = m_status[2];
        m_status[2] = x ^ (y << 10);
        m_status[3] = y;
        const uint32_t mask = 0u - (y & 1u);
        m_status[1] ^= mask & kMat1;
        m_status[2] ^= mask & kMat2;
    }

    uint32_t Temper() const
    {
        uint32_t t0 = m_status[3];
        const uint32_t t1 = m_status[0] + (m_status[2] >> 8);
        t0 ^= t1;
        t0 ^= (0u - (t1 & 1u)) & kTmat;
        return t0;
    }

    uint32_t m_status[4];
};
} // namespace Math

#include "OmbrelLive/Core/MTRand.h"

#include "OmbrelLive/Core/Log.h"
#include "OmbrelLive/Core/Time.h"

namespace OmbrelLive
{
namespace
{
// The MT19937 tempering is invertible: this gives back the state word of an output.
uint32_t UndoRightShift(uint32_t value, int shift)
{
    uint32_t result = value;
    for (int done = shift; done < 32; done += shift)
        result = value ^ (result >> shift);
    return result;
}

uint32_t UndoLeftShift(uint32_t value, int shift, uint32_t mask)
{
    uint32_t result = value;
    for (int done = shift; done < 32; done += shift)
        result = value ^ ((result << shift) & mask);
    return result;
}

uint32_t Untemper(uint32_t value)
{
    value = UndoRightShift(value, 18);
    value = UndoLeftShift(value, 15, 0xEFC60000u);
    value = UndoLeftShift(value, 7, 0x9D2C5680u);
    return UndoRightShift(value, 11);
}

uint64_t Temper64(uint64_t x)
{
    x ^= (x >> 29) & 0x5555555555555555ull;
    x ^= (x << 17) & 0x71D67FFFEDA60000ull;
    x ^= (x << 37) & 0xFFF7EEE000000000ull;
    x ^= x >> 43;
    return x;
}
} // namespace

MTRand::MTRand()
{
    const uint64_t fileTime = uint64_t(Time::Now(false, true));
    const uint32_t words[2] = {uint32_t(fileTime), uint32_t(fileTime >> 32)};
    SeedArray(words, 2);
    Reload();
}

void MTRand::Seed(uint32_t seed)
{
    m_twister.Seed(seed);
    m_index = 0;
    m_position = 0;
    m_fresh = true;
}

void MTRand::SeedArray(const uint32_t* seedArray, size_t length)
{
    if (!seedArray || length == 0)
    {
        Log("LIBs/ombCore/MTRand", __LINE__, 0, "MTRand - Invalid parameters 'seedArray' ignored, using kDefaultSeed");
        Seed(kDefaultSeed);
        return;
    }
    m_twister.SeedArray(seedArray, length, kDefaultSeed);
    m_index = 0;
    m_position = 0;
    m_fresh = true;
}

uint32_t MTRand::Draw()
{
    if (m_position >= kStateSize)
        m_position = 0;
    ++m_position;
    m_fresh = false;
    return m_twister.NextUInt();
}

// The project generator regenerates on the draw after its last word, so a regenerated state
// at index 0 is the project generator at its end.
void MTRand::Reload()
{
    const bool regeneratedAlready = m_index == 0 && m_position >= kStateSize;
    m_index = 0;
    if (m_fresh)
    {
        // Seeding has regenerated already and nothing was drawn.
        m_fresh = false;
        return;
    }
    if (regeneratedAlready)
        Draw();
    while (m_position < kStateSize)
        Draw();
}

uint32_t MTRand::Next32()
{
    if (m_index >= kStateSize)
        Reload();
    ++m_index;
    return Draw();
}

uint64_t MTRand::Next64()
{
    if (m_index + 2 > kStateSize)
        Reload();
    const uint64_t word = Untemper(Draw());
    Draw();
    m_index += 2;
    return Temper64(word << 32 | word);
}

uint64_t MTRand::Range(uint64_t lower, uint64_t upper)
{
    if (lower == upper)
        return 0;
    return lower + Next64() % (upper - lower);
}
} // namespace OmbrelLive

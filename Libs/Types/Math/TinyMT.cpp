/*
 * Rebuilds the four-word state from a seed, keeping nothing of the old one, then discards preLoops
 * steps to mix it.
 */
#include "Types/Math/TinyMT.h"

namespace Math
{
void TinyMT::Seed(uint32_t seed, uint32_t preLoops)
{
    m_status[0] = seed;
    m_status[1] = kMat1;
    m_status[2] = kMat2;
    m_status[3] = kTmat;
    // Steps 4 to 7 go round again, so word 0 is mixed too.
    for (uint32_t i = 1; i < 8; ++i)
    {
        const uint32_t prev = m_status[(i - 1) & 3];
        m_status[i & 3] ^= i + 1812433253u * (prev ^ (prev >> 30));
    }
    // An all-zero state would never leave zero.
    if ((m_status[0] & 0x7FFFFFFFu) == 0 && m_status[1] == 0 && m_status[2] == 0 && m_status[3] == 0)
    {
        m_status[0] = 'T';
        m_status[1] = 'I';
        m_status[2] = 'N';
        m_status[3] = 'Y';
    }
    for (uint32_t i = 0; i < preLoops; ++i)
        NextState();
}
} // namespace Math

/*
 * Records each blit as a command set of its own on the caller's stream and keeps a copy of it.
 * Prepare sets how many fit, and until it is called the capacity is zero and Blit returns false.
 */
#include "Graphics/Scene/SubrectBlitter.h"

#include "Graphics/CommandStream.h"

namespace Graphics
{
namespace
{
// The blit's pipeline template until the scene support's shaders exist.
constexpr uint16_t kBlitPipeline = 0;
} // namespace

void SubrectBlitter::Prepare(uint32_t capacity)
{
    m_uCapacity = capacity < kMaxBlits ? capacity : kMaxBlits;
    m_uCount = 0;
}

void SubrectBlitter::Release()
{
    m_uCapacity = 0;
    m_uCount = 0;
}

bool SubrectBlitter::Blit(CommandStream& stream, const SubrectBlit& blit)
{
    if (m_uCount >= m_uCapacity)
        return false;
    const uint16_t target = blit.destination;
    const float* rect = blit.destinationRect;
    // Corners become origin and extent: 10, 20, 50, 80 gives 10, 20, 40, 60.
    const float viewport[6] = {rect[0], rect[1], rect[2] - rect[0], rect[3] - rect[1], 0.0f, 1.0f};
    if (stream.BeginCommandSet(kBlitPipeline, 1, &target, 0, viewport, 0, "Subrect Blit", 0) == kNoRecord)
        return false;
    stream.SetResource(0, blit.source);
    const uint32_t set = stream.EndCommandSet();
    if (set == kNoRecord)
        return false;
    stream.Submit(set);
    // Counted only after the submit, so a refused set uses up no room.
    m_Blits[m_uCount++] = blit;
    return true;
}
} // namespace Graphics

/*
 * Stores the four effect limits and records Create, Update and Release in a trace; Update does
 * nothing else.
 */
#include "Graphics/Effects/VisualEffects.h"

#include "Platform/StandInTrace.h"

#include <cstdio>

namespace Graphics
{
void VisualEffectSystem::Create(const uint32_t limits[4])
{
    for (int i = 0; i < 4; ++i)
        m_uLimits[i] = limits[i];
    char line[96];
    // Four numbers of up to ten digits need 51 bytes with the terminator, so the line is never
    // cut.
    std::snprintf(line, sizeof line, "Create %u %u %u %u", limits[0], limits[1], limits[2], limits[3]);
    Platform::StandInTrace::Record("VisualEffectSystem", line);
}

void VisualEffectSystem::Update(uint32_t worker, float elapsed)
{
    (void)worker;
    (void)elapsed;
    Platform::StandInTrace::Record("VisualEffectSystem", "Update");
}

void VisualEffectSystem::Release()
{
    // Only the statistics are reset; the limits stay until the next Create.
    m_Stats = VisualEffectStats{};
    Platform::StandInTrace::Record("VisualEffectSystem", "Release");
}
} // namespace Graphics

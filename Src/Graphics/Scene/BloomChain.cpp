/*
 * Keeps one chain's size and existence in three separate atomics and traces the calls that change
 * them; both sizes read 0 before the first Create and after a Destroy.
 */
#include "Graphics/Scene/BloomChain.h"

#include "Platform/StandInTrace.h"

#include <atomic>
#include <string>

namespace BloomChain
{
namespace
{
constinit std::atomic<uint32_t> s_uWidth{0};
constinit std::atomic<uint32_t> s_uHeight{0};
constinit std::atomic<bool> s_bExists{false};
} // namespace

void Create(uint32_t width, uint32_t height)
{
    s_uWidth = width;
    s_uHeight = height;
    s_bExists = true;
    Platform::StandInTrace::Record(
        "BloomChain", ("Create " + std::to_string(width) + "x" + std::to_string(height)).c_str());
}

void Destroy()
{
    // The exchange lets one of several simultaneous callers through, so a repeated Destroy leaves
    // no trace.
    if (!s_bExists.exchange(false))
        return;
    s_uWidth = 0;
    s_uHeight = 0;
    Platform::StandInTrace::Record("BloomChain", "Destroy");
}

bool Exists()
{
    return s_bExists;
}

uint32_t GetWidth()
{
    return s_uWidth;
}

uint32_t GetHeight()
{
    return s_uHeight;
}
} // namespace BloomChain

#pragma once
// Processor identification (CPUID) and the number of processors this process may use.
#include <cstdint>

namespace Platform
{
struct SystemInfo
{
    enum Feature : uint8_t
    {
        kFeatureSse = 1,
        kFeatureSse2 = 2,
        kFeatureSse3 = 4,
        kFeatureSse41 = 8,
        kFeatureSse42 = 16,
    };

    uint8_t modelStepping = 0;  // leaf 1 EAX bits 0-7
    uint8_t familyExtModel = 0; // family (EAX 8-11) low, extended model (EAX 16-19) high
    uint8_t extFamily = 0;      // leaf 1 EAX bits 20-27
    uint8_t logicalProcessors = 0;
    uint8_t features = 0;
    char vendor[13] = {};
    char brand[49] = {};
    uint32_t leaf1[4] = {};    // EAX, EBX, ECX, EDX
    uint32_t leaf7[4] = {};    // sub-leaf 0
    uint32_t extLeaf1[4] = {}; // 0x80000001
};

// Each CPUID group stays zero when the processor's highest leaf does not reach it; on other
// architectures all CPUID fields are zero. logicalProcessors is capped at 255.
void GetSystemInfo(SystemInfo& out);
// The processors in this process's affinity mask (at least 1).
uint32_t GetProcessorCount();
} // namespace Platform

/*
 * Fills a SystemInfo from CPUID and counts the processors this process may run on. GetSystemInfo
 * clears the structure first, then copies a register group only when the processor's highest basic
 * or extended leaf reaches it, so a skipped group keeps its zeros. On other architectures only the
 * processor count is set.
 */
#include "Platform/System/SystemInfo.h"

#include <cstring>
#include <sched.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace Platform
{
uint32_t GetProcessorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity mask can be narrower than the machine: a process pinned to 4 of 16 processors
    // gets 4. The online count serves only when this call fails.
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
    {
        int count = CPU_COUNT(&set);
        if (count > 0)
            return static_cast<uint32_t>(count);
    }
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<uint32_t>(online) : 1;
}

void GetSystemInfo(SystemInfo& out)
{
    out = SystemInfo{};
    const uint32_t processors = GetProcessorCount();
    out.logicalProcessors = static_cast<uint8_t>(processors > 255 ? 255 : processors);
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(0, &a, &b, &c, &d) == 0)
        return;
    const unsigned highest = a;
    // The vendor text lies in EBX, EDX, ECX order; the 13th byte stays zero and terminates it.
    std::memcpy(out.vendor + 0, &b, 4);
    std::memcpy(out.vendor + 4, &d, 4);
    std::memcpy(out.vendor + 8, &c, 4);
    if (highest >= 1)
    {
        __get_cpuid(1, &a, &b, &c, &d);
        out.leaf1[0] = a;
        out.leaf1[1] = b;
        out.leaf1[2] = c;
        out.leaf1[3] = d;
        out.modelStepping = static_cast<uint8_t>(a & 0xFF);
        // For EAX 0x000906EA the family is 6 and the extended model 9, giving 0x96.
        out.familyExtModel = static_cast<uint8_t>(((a >> 8) & 0xF) | (((a >> 16) & 0xF) << 4));
        out.extFamily = static_cast<uint8_t>((a >> 20) & 0xFF);
        struct Bit
        {
            bool edx;
            int bit;
            uint8_t feature;
        };
        constexpr Bit kFeatureBits[] = {
            {true, 25, SystemInfo::kFeatureSse},    {true, 26, SystemInfo::kFeatureSse2},
            {false, 0, SystemInfo::kFeatureSse3},   {false, 19, SystemInfo::kFeatureSse41},
            {false, 20, SystemInfo::kFeatureSse42},
        };
        for (const Bit& bit : kFeatureBits)
        {
            if ((((bit.edx ? d : c) >> bit.bit) & 1) != 0)
                out.features |= bit.feature;
        }
    }
    if (highest >= 7)
    {
        __cpuid_count(7, 0, a, b, c, d);
        out.leaf7[0] = a;
        out.leaf7[1] = b;
        out.leaf7[2] = c;
        out.leaf7[3] = d;
    }
    // Extended leaves have a maximum of their own, unrelated to the basic one; it is 0 when
    // unsupported, which skips both groups below.
    const unsigned extendedHighest = __get_cpuid_max(0x80000000u, nullptr);
    if (extendedHighest >= 0x80000001u)
    {
        __cpuid(0x80000001u, a, b, c, d);
        out.extLeaf1[0] = a;
        out.extLeaf1[1] = b;
        out.extLeaf1[2] = c;
        out.extLeaf1[3] = d;
    }
    if (extendedHighest >= 0x80000004u)
    {
        for (unsigned leaf = 0; leaf < 3; ++leaf)
        {
            __cpuid(0x80000002u + leaf, a, b, c, d);
            const uint32_t words[4] = {a, b, c, d};
            // Three leaves of 16 bytes fill 48 of the 49 characters, leaving the last as
            // terminator.
            std::memcpy(out.brand + leaf * 16, words, 16);
        }
    }
#endif
}
} // namespace Platform

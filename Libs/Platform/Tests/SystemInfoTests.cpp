// CPU facts against /proc/cpuinfo, and the processor count against nproc.
#include "Platform/System/SystemInfo.h"
#include "Platform/Tests/CrashProgram/CommandOutput.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{
std::string Trim(std::string text)
{
    const char* blanks = " \t\r\n";
    text.erase(0, text.find_first_not_of(blanks));
    text.erase(text.find_last_not_of(blanks) + 1);
    return text;
}

// The first processor's entries of /proc/cpuinfo.
std::string CpuInfoValue(const std::string& key)
{
    std::ifstream file("/proc/cpuinfo");
    std::string line;
    while (std::getline(file, line))
    {
        const size_t colon = line.find(':');
        if (colon != std::string::npos && Trim(line.substr(0, colon)) == key)
            return Trim(line.substr(colon + 1));
    }
    return "";
}

// The brand string as the kernel's CPUID (kernel mode) gives it; empty when not readable.
std::string KernelModeBrand()
{
    const int device = open("/dev/cpu/0/cpuid", O_RDONLY | O_CLOEXEC);
    if (device < 0)
        return "";
    char brand[49] = {};
    for (int leaf = 0; leaf < 3; ++leaf)
    {
        if (pread(device, brand + leaf * 16, 16, 0x80000002 + leaf) != 16)
            brand[0] = 0;
    }
    close(device);
    return Trim(brand);
}

TEST(SystemInfo, AgreesWithProcCpuinfo)
{
#if defined(__x86_64__)
    Platform::SystemInfo info;
    Platform::GetSystemInfo(info);
    EXPECT_EQ(CpuInfoValue("vendor_id"), info.vendor);
    const std::string brand = Trim(info.brand);
    const std::string modelName = CpuInfoValue("model name");
    if (brand != modelName && KernelModeBrand() == modelName)
    {
        // Some hypervisors answer CPUID differently in kernel and user mode, and the kernel
        // prints its own view; ours is the user-mode one. Only check that it is a brand.
        std::cout << "[ NOTE     ] kernel sees \"" << modelName << "\", user mode \"" << brand << "\"\n";
        EXPECT_FALSE(brand.empty());
        for (char c : brand)
            EXPECT_TRUE(c >= 0x20 && c < 0x7F);
    }
    else
    {
        EXPECT_EQ(modelName, brand);
    }

    std::set<std::string> flags;
    std::istringstream words(CpuInfoValue("flags"));
    for (std::string word; words >> word;)
        flags.insert(word);
    const std::pair<const char*, uint8_t> features[] = {
        {"sse", Platform::SystemInfo::kFeatureSse},      {"sse2", Platform::SystemInfo::kFeatureSse2},
        {"pni", Platform::SystemInfo::kFeatureSse3},     {"sse4_1", Platform::SystemInfo::kFeatureSse41},
        {"sse4_2", Platform::SystemInfo::kFeatureSse42},
    };
    for (const auto& [flag, bit] : features)
        EXPECT_EQ(flags.count(flag) != 0, (info.features & bit) != 0) << flag;

    // The packed family, model and stepping bytes, combined the way the kernel prints them.
    const unsigned family = info.familyExtModel & 0xF;
    const unsigned model =
        (info.modelStepping >> 4) | ((family == 6 || family == 15) ? (info.familyExtModel >> 4) << 4 : 0);
    EXPECT_EQ(info.leaf1[0] & 0xFF, info.modelStepping);
    EXPECT_EQ(CpuInfoValue("cpu family"), std::to_string(family == 15 ? family + info.extFamily : family));
    EXPECT_EQ(CpuInfoValue("model"), std::to_string(model));
    EXPECT_EQ(CpuInfoValue("stepping"), std::to_string(info.modelStepping & 0xF));
#else
    GTEST_SKIP() << "CPUID fields are zero off x86-64";
#endif
}

TEST(SystemInfo, ProcessorCountIsTheAffinityCount)
{
    bool ok = false;
    const std::string nproc = CrashTests::CommandOutput("nproc", &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(std::stoul(nproc), Platform::GetProcessorCount());
    Platform::SystemInfo info;
    Platform::GetSystemInfo(info);
    EXPECT_EQ(std::min<uint32_t>(255, Platform::GetProcessorCount()), info.logicalProcessors);
}
} // namespace

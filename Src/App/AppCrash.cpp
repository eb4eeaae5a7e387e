// The crash callback and the system report it carries. Each report line has one small
// builder in the table below; a builder that cannot read its facts writes zeros or the
// error line rather than stopping the report.
#include "App/AppCrash.h"
#include "App/Vlq6App.h"

#include "AppHost/MachineFacts.h"
#include "D3D12/DXGI.h"
#include "Platform/Crash/DebugHelper.h"
#include "Platform/Utf.h"
#include "Store/Steam.h"
#include "Window/KnownFolders.h"
#include "Window/Window.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <string>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace App
{
namespace
{
// Appends a line and its "\n" when both fit; otherwise the line is dropped.
void AppendLine(SystemReport& report, const std::string& line)
{
    // The length is measured again on each call, so the text must already hold a terminator.
    // BuildSystemReport provides the first one by setting text[0] to 0.
    const size_t used = std::strlen(report.text);
    // Room is needed for the line, its newline and the terminator. With 8000 characters used, a
    // line of 190 gives 8191 and fits, its terminator landing in the last byte; a line of 191
    // gives 8192 and is dropped. A shorter line that comes later can still be added.
    if (used + line.size() + 1 >= SystemReport::kCapacity)
        return;
    std::memcpy(report.text + used, line.data(), line.size());
    report.text[used + line.size()] = '\n';
    report.text[used + line.size() + 1] = 0;
}

// Declared apart from the definition because GCC takes no attribute after the declarator of a
// function definition. The attribute makes the compiler check arguments against the format: the
// format is parameter 1 and the values start at 2.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The measuring pass uses up its argument list, so it works on a copy and leaves args fresh
    // for the writing pass.
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // vsnprintf returns a negative number on a formatting error; that case and an empty result
    // both give an empty string.
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    // The size passed includes one byte for the terminator, which lands on the string's own
    // terminating zero.
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    return text;
}

// "Command (%s) failed. (GetLastError = %d, Msg: %s)" with errno standing for the last error.
std::string ErrorLine(const char* command, int error)
{
    return Format("Command (%s) failed. (GetLastError = %d, Msg: %s)", command, error, std::strerror(error));
}

// $HOME at the front of a path becomes "~", so no report names the user's home.
std::string HideHome(const std::string& path)
{
    const char* home = std::getenv("HOME");
    if (home == nullptr)
        return path;
    // Trailing slashes are removed so that "/home/u/" and "/home/u" match the same paths. The loop
    // keeps at least one character, so a home of "/" stays "/".
    std::string prefix = home;
    while (prefix.size() > 1 && prefix.back() == '/')
        prefix.pop_back();
    // A home that is empty or just "/" hides nothing, since "/" would match the start of every
    // absolute path.
    if (prefix.size() <= 1 || path.compare(0, prefix.size(), prefix) != 0)
        return path;
    // The match must end at a folder boundary. With the home "/home/u", "/home/u/Docs" becomes
    // "~/Docs" and "/home/u" becomes "~", but "/home/u2/Docs" is returned unchanged.
    if (path.size() != prefix.size() && path[prefix.size()] != '/')
        return path;
    return "~" + path.substr(prefix.size());
}

// Raw CPUID words shared by the "sysinf:" and "cpufea:" lines. A word that could not be read stays
// 0, which makes its features print as N; on processors other than x86 that goes for all of them.
struct CpuFacts
{
    uint32_t maxLeaf = 0;
    uint32_t leaf1Eax = 0, leaf1Ecx = 0, leaf1Edx = 0;
    uint32_t extendedEdx = 0;
};

CpuFacts ReadCpu()
{
    CpuFacts facts;
#if defined(__x86_64__) || defined(__i386__)
    uint32_t a = 0, b = 0, c = 0, d = 0;
    // Leaf 0 returns the highest basic leaf in EAX, which decides whether leaf 1 may be read.
    if (__get_cpuid(0, &a, &b, &c, &d))
        facts.maxLeaf = a;
    if (facts.maxLeaf >= 1 && __get_cpuid(1, &a, &b, &c, &d))
    {
        facts.leaf1Eax = a;
        facts.leaf1Ecx = c;
        facts.leaf1Edx = d;
    }
    // The extended range has its own limit, returned in EAX by leaf 0x80000000. The feature leaf
    // is read only when that limit reaches it; the && order keeps the check ahead of the read.
    if (__get_cpuid(0x80000000, &a, &b, &c, &d) && a >= 0x80000001 && __get_cpuid(0x80000001, &a, &b, &c, &d))
        facts.extendedEdx = d;
#endif
    return facts;
}

void WindowsVersion(SystemReport& report)
{
    utsname name{};
    if (uname(&name) != 0)
    {
        AppendLine(report, ErrorLine("GetVersionEx", errno));
        return;
    }
    // The numbers start at 0 because sscanf stops at the first mismatch and leaves the rest alone:
    // "6.8.0-45-generic" gives 6, 8, 0, and "6.8-rc1" also gives 6, 8, 0.
    int major = 0, minor = 0, patch = 0;
    std::sscanf(name.release, "%d.%d.%d", &major, &minor, &patch);
    AppendLine(report, Format("winver: %d.%d.%d (id=%d). SP=%d.%d. SM = 0x%x.", major, minor, patch, 0, 0, 0, 0u));
}

void SystemInformation(SystemReport& report)
{
#if defined(__x86_64__)
    const int architecture = 9;
#elif defined(__aarch64__)
    const int architecture = 12;
#else
    const int architecture = 0;
#endif
    const long page = sysconf(_SC_PAGESIZE);
    long lowest = 0;
    // When the file can't be opened or holds no number, the lowest address is reported as 0.
    if (FILE* file = std::fopen("/proc/sys/vm/mmap_min_addr", "r"))
    {
        if (std::fscanf(file, "%ld", &lowest) != 1)
            lowest = 0;
        std::fclose(file);
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    uint32_t mask = 0;
    int count = 0;
    // Process id 0 means the calling thread, so these are the processors this thread may run on,
    // not those installed. The mask has room for the first 32 only: with 48 allowed, the count is
    // 48 and the mask 0xffffffff. If the call fails, both stay 0.
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
    {
        count = CPU_COUNT(&set);
        for (int cpu = 0; cpu < 32; ++cpu)
            mask |= CPU_ISSET(cpu, &set) ? (1u << cpu) : 0u;
    }
    const CpuFacts cpu = ReadCpu();
    // Leaf 1 EAX packs stepping, model and family into nibbles, with extension fields higher up.
    // For 0x000906EA the family is 6, the base model 0xE, the extended model 9 and the stepping
    // 0xA, so the model becomes 0x9E and the revision 0x9E0A, printed as 40458.
    uint32_t family = (cpu.leaf1Eax >> 8) & 0xF;
    uint32_t model = (cpu.leaf1Eax >> 4) & 0xF;
    // The extended family counts only when the base field is full. For 0x00A20F10 it is 15 + 10 =
    // 25. The model test below then sees the summed family, which still passes.
    if (family == 0xF)
        family += (cpu.leaf1Eax >> 20) & 0xFF;
    if (family >= 6)
        model |= ((cpu.leaf1Eax >> 16) & 0xF) << 4;
    const uint32_t revision = (model << 8) | (cpu.leaf1Eax & 0xF);
    AppendLine(report, Format("sysinf: %d, %d, 0x%d, 0x%d, 0x%x, %d, %d, %d, %d, %d", architecture,
                              static_cast<int>(page), static_cast<int>(lowest), 0, mask, count, 0,
                              static_cast<int>(page), static_cast<int>(family), static_cast<int>(revision)));
}

void ProcessorFeatures(SystemReport& report)
{
    const CpuFacts cpu = ReadCpu();
    // The feature ids in report order, with the CPUID bit that answers each (none: N).
    struct Feature
    {
        int id;
        const uint32_t* word;
        uint32_t bit;
    };
    // Rows print by position and without their ids, so moving or removing one changes what a
    // reader takes each letter to mean. The word pointers refer to the local cpu above, so the
    // table can't outlive this call.
    const Feature features[] = {
        {7, &cpu.extendedEdx, 31},                                                                  // 3DNow!
        {16, nullptr, 0},           {2, &cpu.leaf1Edx, 8},                                          // CMPXCHG8B
        {14, &cpu.leaf1Ecx, 13},                                                                    // CMPXCHG16B
        {15, nullptr, 0},           {1, nullptr, 0},       {0, nullptr, 0}, {3, &cpu.leaf1Edx, 23}, // MMX
        {12, &cpu.extendedEdx, 20},                                                                 // NX
        {9, &cpu.leaf1Edx, 6},                                                                      // PAE
        {8, &cpu.leaf1Edx, 4},                                                                      // RDTSC
        {13, &cpu.leaf1Ecx, 0},                                                                     // SSE3
        {6, &cpu.leaf1Edx, 25},                                                                     // SSE
        {10, &cpu.leaf1Edx, 26},                                                                    // SSE2
    };
    std::string line = "cpufea: ";
    bool first = true;
    for (const Feature& feature : features)
    {
        // The null test comes first because rows without a CPUID bit have no word to read.
        const bool present = feature.word != nullptr && ((*feature.word >> feature.bit) & 1u) != 0;
        line += first ? "" : ", ";
        line += present ? "Y" : "N";
        first = false;
    }
    AppendLine(report, line);
}

void DisplayDevices(SystemReport& report)
{
    // Heading and rule go in as one line, so they are kept or dropped together. They stay in the
    // report even when no adapter can be described.
    AppendLine(report, "DXDIAG\n-----");
    IDXGIFactory4* factory = nullptr;
    if (CreateDXGIFactory2(0, &factory) != S_OK || factory == nullptr)
        return;
    IDXGIAdapter1* adapter = nullptr;
    DXGI_ADAPTER_DESC1 desc{};
    // Each step runs only if the one before it worked. An adapter may exist although its
    // description failed, so its release below depends on the pointer and not on this result.
    const bool have =
        factory->EnumAdapters1(0, &adapter) == S_OK && adapter != nullptr && adapter->GetDesc1(&desc) == S_OK;
    if (adapter)
        adapter->Release();
    factory->Release();
    if (!have)
        return;
    // The description is a fixed array of 128 characters; ending it here bounds the conversion
    // below even if the name fills the array.
    desc.Description[127] = 0;
    // The ids go through int, so one with its top bit set prints as a negative number. The
    // description was filled by value, so it can still be read after both releases.
    const std::string lines[] = {
        "Description = " + Platform::Utf16ToUtf8(desc.Description),
        Format("VendorId = %d", static_cast<int>(desc.VendorId)),
        Format("DeviceId = %d", static_cast<int>(desc.DeviceId)),
        Format("SubSysId = %d", static_cast<int>(desc.SubSysId)),
        Format("Revision = %d", static_cast<int>(desc.Revision)),
        Format("DedicatedVideoMemory = %lld", static_cast<long long>(desc.DedicatedVideoMemory)),
        Format("DedicatedSystemMemory = %lld", static_cast<long long>(desc.DedicatedSystemMemory)),
        Format("SharedSystemMemory = %lld", static_cast<long long>(desc.SharedSystemMemory)),
        Format("Flags = %d", static_cast<int>(desc.Flags)),
    };
    for (const std::string& line : lines)
    {
        // A property line of 256 characters or more is left out, while the other lines are still
        // written.
        if (line.size() < 256)
            AppendLine(report, line);
    }
}

void SystemMetrics(SystemReport& report)
{
    const Window::DisplayFacts facts = Window::GetDisplayFacts();
    const int width = Window::GetScreenWidth();
    const int height = Window::GetScreenHeight();
    // In the order of the metric ids 67, 80, 43, 16, 17, 78, 79, 42, 22, 82, 87, 8193, 81,
    // 8192, 73, 88; 0 where the window layer has no such fact.
    const int values[] = {0,
                          static_cast<int>(Window::GetMonitorCount()),
                          facts.mousePresent ? 3 : 0,
                          width,
                          height,
                          width,
                          height,
                          0,
                          0,
                          0,
                          0,
                          0,
                          0,
                          0,
                          0,
                          facts.digitizer != 0 ? 1 : 0};
    std::string line = "sysmet: ";
    // Values are told apart by position alone, so a metric without a fact must keep its 0 to hold
    // the later ones in place.
    for (size_t i = 0; i < sizeof(values) / sizeof(values[0]); ++i)
        line += Format(i == 0 ? "%d" : ",%d", values[i]);
    AppendLine(report, line);
}

void KeyboardLocale(SystemReport& report)
{
    // An empty variable counts as unset: LC_MESSAGES is tried first, then LANG, and "C" is printed
    // when neither has text.
    const char* locale = std::getenv("LC_MESSAGES");
    if (locale == nullptr || locale[0] == 0)
        locale = std::getenv("LANG");
    AppendLine(report, Format("locale: %s", locale != nullptr && locale[0] != 0 ? locale : "C"));
}

void Names(SystemReport& report)
{
    // Never the computer or the user name: the host id the bug reports carry, and "-".
    std::string hostId;
    AppHost::GetHostId(hostId);
    AppendLine(report, Format("names : %s, %s", hostId.empty() ? "-" : hostId.c_str(), "-"));
}

void Folder(SystemReport& report, const char* shortName, const std::string& path)
{
    // The struct keyword is needed because stat is also the name of the function called below.
    struct stat status
    {
    };
    // An empty path, a missing entry and something that is not a folder all give the same line.
    // stat follows links, so a link to a folder counts as a folder.
    if (path.empty() || ::stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
    {
        AppendLine(report, Format("%s: Does not exist.", shortName));
        return;
    }
    AppendLine(report, Format("%s: %s", shortName, HideHome(path).c_str()));
}

void Folders(SystemReport& report)
{
    Folder(report, "window", "/");
    Folder(report, "progrm", "/usr");
    Folder(report, "prog86", "/usr/local");
    // Only absolute values are accepted. A relative or empty XDG_CONFIG_HOME falls through to
    // ".config" under the home; if that fails too, the path stays empty and Folder prints "Does
    // not exist."
    std::string configuration;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/')
        configuration = xdg;
    else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        configuration = std::string(home) + "/.config";
    Folder(report, "appdat", configuration);
    std::string documents;
    Window::GetDocumentsFolder(documents);
    Folder(report, "mydocs", documents);
}

using LineBuilder = void (*)(SystemReport&);
// The order here is the order of the lines in the report. Each builder gets just the report and
// appends to it, so early lines are the last to be lost when space runs out.
constexpr LineBuilder kLineBuilders[] = {
    &WindowsVersion, &SystemInformation, &ProcessorFeatures, &DisplayDevices, &SystemMetrics, &KeyboardLocale,
    &Names,          &Folders,
};
} // namespace

char* Vlq6App::BuildSystemReport(SystemReport& report)
{
    // Emptied first because AppendLine looks for the end of the text. The returned pointer is into
    // the caller's report and lives as long as that does.
    report.text[0] = 0;
    report.buildId = 0;
    for (LineBuilder builder : kLineBuilders)
        builder(report);
    return report.text;
}

int32_t Vlq6App::WriteCrashDumpWithReport(Platform::ExceptionPointers* pointers)
{
    // Static storage keeps the 8 KB buffer off the thread's stack and the text valid after the
    // return. Calls share this one buffer, so they must not overlap.
    static SystemReport report;
    BuildSystemReport(report);
    // The comment has to be set before the record is written for the record to carry it.
    SteamAPI_SetMiniDumpComment(report.text);
    // Without an exception record the code is 0 and the crash record is still requested.
    const uint32_t code =
        pointers != nullptr && pointers->exceptionRecord != nullptr ? pointers->exceptionRecord->code : 0;
    SteamAPI_WriteMiniDump(code, pointers, report.buildId);
    return 0;
}
} // namespace App

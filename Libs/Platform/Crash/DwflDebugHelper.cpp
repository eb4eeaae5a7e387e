/*
 * Captures and walks call stacks with backtrace() and libunwind, and turns code addresses into
 * function, file, line and module names with libdw. Modules handed over before InitializeSymbols
 * are only queued; that call opens the libdw session, reports the process mappings and then
 * replays the queue. From then on AddModule, RemoveModule and failed lookups bring the session up
 * to date by reading the mappings again. One lock guards the session, the queue and the unwinding
 * inside the class, and it must be recursive.
 */
#include "Platform/Crash/DwflDebugHelper.h"

#include "Platform/Crash/CrashState.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <elfutils/libdwfl.h>
#include <execinfo.h>
#include <link.h>
#include <new>
#include <ucontext.h>
#include <unistd.h>

#define UNW_LOCAL_ONLY
#include <libunwind.h>

namespace Platform
{
namespace
{
char* g_debugInfoPath = nullptr;

// The null slot is section_address, which libdw needs only for relocatable modules. libdw keeps a
// pointer to this table, so it must outlive the session.
const Dwfl_Callbacks kProcessCallbacks = {
    dwfl_linux_proc_find_elf,
    dwfl_standard_find_debuginfo,
    nullptr,
    &g_debugInfoPath,
};

// Copies text into a fixed field, cut to its capacity - 1.
void CopyField(char* field, size_t capacity, const char* text)
{
    if (text == nullptr)
        text = "";
    size_t length = std::strlen(text);
    // With capacity 8, a text of 10 characters is cut to 7 and the terminator goes to field[7].
    if (length >= capacity)
        length = capacity - 1;
    std::memcpy(field, text, length);
    field[length] = 0;
}

struct ModuleRange
{
    uintptr_t loadBase = 0; // dlpi_addr / l_addr
    const char* name = nullptr;
    uintptr_t start = 0;
    uintptr_t end = 0;
    bool found = false;
};

// dl_iterate_phdr callback: 0 moves on to the next object, 1 ends the search. Base and name must
// both match, since several objects can have base 0.
int FindModuleRange(dl_phdr_info* info, size_t, void* data)
{
    ModuleRange& range = *static_cast<ModuleRange*>(data);
    const char* name = info->dlpi_name != nullptr ? info->dlpi_name : "";
    if (info->dlpi_addr != range.loadBase || std::strcmp(name, range.name) != 0)
        return 0;
    // The range spans the lowest to the highest PT_LOAD address. Segments at 0x0 with size 0x1000
    // and at 0x2000 with size 0x500 give low 0x0 and high 0x2500, both relative until dlpi_addr is
    // added.
    uintptr_t low = UINTPTR_MAX;
    uintptr_t high = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i)
    {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD)
            continue;
        low = std::min<uintptr_t>(low, header.p_vaddr);
        high = std::max<uintptr_t>(high, header.p_vaddr + header.p_memsz);
    }
    if (low >= high)
        return 0;
    range.start = info->dlpi_addr + low;
    range.end = info->dlpi_addr + high;
    range.found = true;
    return 1;
}

// Base and end of a loaded module's mapped image, from its dlopen handle.
bool GetModuleRange(void* module, uintptr_t& start, uintptr_t& end)
{
    link_map* map = nullptr;
    if (module == nullptr || dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr)
        return false;
    ModuleRange range;
    range.loadBase = map->l_addr;
    range.name = map->l_name != nullptr ? map->l_name : "";
    dl_iterate_phdr(FindModuleRange, &range);
    if (!range.found)
        return false;
    start = range.start;
    end = range.end;
    return true;
}

// Leaves data untouched when the object has no loadable segment, so the caller must start it at 0.
int FindExecutable(dl_phdr_info* info, size_t, void* data)
{
    // The first object reported is the executable itself.
    for (int i = 0; i < info->dlpi_phnum; ++i)
    {
        if (info->dlpi_phdr[i].p_type == PT_LOAD)
        {
            *static_cast<uintptr_t*>(data) = info->dlpi_addr + info->dlpi_phdr[i].p_vaddr;
            break;
        }
    }
    return 1;
}
} // namespace

namespace Crash
{
// Contexts handed around are ucontext_t; libunwind's local context is that same record.
static_assert(sizeof(unw_context_t) <= sizeof(ucontext_t));

size_t WalkContext(const void* context, void** frames, size_t maxFrames)
{
    if (context == nullptr || frames == nullptr || maxFrames == 0)
        return 0;
    unw_context_t copy;
    std::memcpy(&copy, context, sizeof(copy));
    unw_cursor_t cursor;
    // The flag tells libunwind that the first ip is the interrupted instruction and not a return
    // address, so it must not look one byte back for the unwind data.
    if (unw_init_local2(&cursor, &copy, UNW_INIT_SIGNAL_FRAME) != 0)
        return 0;
    size_t count = 0;
    do
    {
        unw_word_t ip = 0;
        if (unw_get_reg(&cursor, UNW_REG_IP, &ip) != 0 || ip == 0)
            break;
        frames[count++] = reinterpret_cast<void*>(ip);
    } while (count < maxFrames && unw_step(&cursor) > 0);
    return count;
}
} // namespace Crash

DebugHelper::~DebugHelper() = default;

DwflDebugHelper::DwflDebugHelper() = default;

DwflDebugHelper::~DwflDebugHelper()
{
    if (m_dwfl != nullptr)
        dwfl_end(m_dwfl);
}

void DwflDebugHelper::SetFlags(uint32_t bits)
{
    m_flags.fetch_or(bits);
}

void DwflDebugHelper::ClearFlags(uint32_t bits)
{
    m_flags.fetch_and(~bits);
}

uint32_t DwflDebugHelper::GetFlags()
{
    return m_flags.load();
}

// One shared bit is enough: flags 0x5 and bits 0x6 share 0x4. Bits 0 gives false.
bool DwflDebugHelper::HasFlags(uint32_t bits)
{
    return (m_flags.load() & bits) != 0;
}

int32_t DwflDebugHelper::AddCrashCallback(CrashCallback callback)
{
    return Crash::AddCallback(callback);
}

// Reports the process's current mappings to libdw. keepExisting adds to what is known;
// otherwise modules no longer mapped are dropped.
bool DwflDebugHelper::ReportProcess(bool keepExisting)
{
    if (m_dwfl == nullptr)
        return false;
    if (keepExisting)
        dwfl_report_begin_add(m_dwfl);
    else
        dwfl_report_begin(m_dwfl);
    int result = dwfl_linux_proc_report(m_dwfl, getpid());
    dwfl_report_end(m_dwfl, nullptr, nullptr);
    return result == 0;
}

// Before initialisation, true means only that the handle was queued, and a full queue gives false.
// Afterwards it means that libdw knows a module at the library's start address.
bool DwflDebugHelper::AddModule(void* module)
{
    if (module == nullptr)
        return false;
    ScopedCriticalSection hold(m_lock);
    if (!m_symbolsInitialised)
    {
        if (m_deferredCount >= kMaxDeferredModules)
            return false;
        m_deferredModules[m_deferredCount++] = module;
        return true;
    }
    uintptr_t start = 0;
    uintptr_t end = 0;
    if (!GetModuleRange(module, start, end))
        return false;
    ReportProcess(true);
    return dwfl_addrmodule(m_dwfl, start) != nullptr;
}

bool DwflDebugHelper::InitializeSymbols()
{
    ScopedCriticalSection hold(m_lock);
    if (!m_symbolsInitialised)
    {
        // On failure the state is unchanged: modules go on being queued and a later call tries
        // again.
        m_dwfl = dwfl_begin(&kProcessCallbacks);
        if (m_dwfl == nullptr)
            return false;
        // Must be set before the loop below, or AddModule would append each handle to the queue
        // again. AddModule also takes m_lock, which this thread already holds.
        m_symbolsInitialised = true;
        ReportProcess(false);
        for (uint32_t i = 0; i < m_deferredCount; ++i)
            AddModule(m_deferredModules[i]);
    }
    else
    {
        ReportProcess(true);
    }
    uintptr_t executable = 0;
    dl_iterate_phdr(FindExecutable, &executable);
    return executable != 0 && dwfl_addrmodule(m_dwfl, executable) != nullptr;
}

void DwflDebugHelper::RemoveModule(void* module)
{
    if (module == nullptr)
        return;
    ScopedCriticalSection hold(m_lock);
    if (!m_symbolsInitialised)
    {
        for (uint32_t i = 0; i < m_deferredCount; ++i)
        {
            if (m_deferredModules[i] == module)
            {
                // The last entry fills the gap, so the order changes: removing A from A, B, C
                // leaves C, B.
                m_deferredModules[i] = m_deferredModules[--m_deferredCount];
                m_deferredModules[m_deferredCount] = nullptr;
                return;
            }
        }
        return;
    }
    // libdw drops modules by re-reading the mappings: once the library is unloaded its
    // symbols go with the next report.
    ReportProcess(false);
}

bool DwflDebugHelper::LookupSymbol(const void* address, SymbolInfo& out)
{
    ScopedCriticalSection hold(m_lock);
    if (!m_symbolsInitialised || address == nullptr)
        return false;
    Dwarf_Addr where = reinterpret_cast<uintptr_t>(address);
    Dwfl_Module* module = dwfl_addrmodule(m_dwfl, where);
    if (module == nullptr)
    {
        // Loaded after the last report: report again once.
        ReportProcess(true);
        module = dwfl_addrmodule(m_dwfl, where);
        if (module == nullptr)
            return false;
    }
    const char* name = dwfl_module_addrname(module, where);
    if (name == nullptr)
        return false;

    // A name that is not mangled, such as main, gives a non-zero status and is used as it is. The
    // demangled text comes from malloc and must be freed after the copy.
    int status = -1;
    char* demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    CopyField(out.functionName, sizeof(out.functionName), status == 0 && demangled ? demangled : name);
    std::free(demangled);

    out.line = 0;
    out.sourceFile[0] = 0;
    if (Dwfl_Line* line = dwfl_module_getsrc(module, where))
    {
        int lineNumber = 0;
        const char* file = dwfl_lineinfo(line, nullptr, &lineNumber, nullptr, nullptr, nullptr);
        CopyField(out.sourceFile, sizeof(out.sourceFile), file);
        out.line = lineNumber > 0 ? static_cast<uint32_t>(lineNumber) : 0;
    }

    Dl_info info{};
    const char* moduleName = nullptr;
    if (dladdr(address, &info) != 0 && info.dli_fname != nullptr && info.dli_fname[0] != 0)
        moduleName = info.dli_fname;
    else
        moduleName = dwfl_module_info(module, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (moduleName != nullptr)
    {
        const char* slash = std::strrchr(moduleName, '/');
        moduleName = slash != nullptr ? slash + 1 : moduleName;
    }
    CopyField(out.moduleName, sizeof(out.moduleName), moduleName);
    return true;
}

// Must not be inlined: the caller's frame is found by comparing the captured entries with this
// function's own return address.
__attribute__((noinline)) bool DwflDebugHelper::CaptureStackTrace(std::vector<void*>& out, uint32_t skip,
                                                                  int32_t maxFrames)
{
    constexpr int32_t kLimit = static_cast<int32_t>(kMaxCapturedFrames);
    if (skip > kMaxCapturedFrames)
        skip = kMaxCapturedFrames;
    // The sum is taken in 64 bits because skip plus INT32_MAX would overflow. A maxFrames below 1
    // asks for all the limit allows. Afterwards skip + maxFrames is at most kLimit, which keeps
    // wanted within buffer.
    if (maxFrames < 1 || static_cast<int64_t>(skip) + maxFrames >= kLimit + 1)
        maxFrames = kLimit - static_cast<int32_t>(skip);
    out.clear();
    if (maxFrames <= 0)
        return true;

    // The caller's frame is the one holding our return address; frames before it belong to
    // this function (and to any wrapper of backtrace(), such as a sanitizer's).
    constexpr int kSlack = 4;
    void* buffer[kMaxCapturedFrames + 1 + kSlack];
    const int wanted = static_cast<int>(skip) + 1 + maxFrames + kSlack;
    int captured = 0;
    {
        ScopedCriticalSection hold(m_lock);
        captured = backtrace(buffer, wanted);
    }
    int first = 1;
    for (int i = 0; i < captured && i <= kSlack; ++i)
    {
        if (buffer[i] == __builtin_return_address(0))
        {
            first = i;
            break;
        }
    }
    // With skip 2 and maxFrames 10, wanted is 17. A match at entry 1 makes first 3, and entries 3
    // to 12 are returned; a wrapper that moves the match to 2 moves them to 4 to 13.
    first += static_cast<int>(skip);
    if (captured > first)
    {
        const int count = std::min(captured - first, maxFrames);
        out.assign(buffer + first, buffer + first + count);
        return true;
    }

    // backtrace() found nothing: walk with libunwind from here.
    out.reserve(64);
    ScopedCriticalSection hold(m_lock);
    unw_context_t context;
    unw_cursor_t cursor;
    if (unw_getcontext(&context) != 0 || unw_init_local(&cursor, &context) != 0)
        return true;
    uint32_t dropped = 0;
    while (unw_step(&cursor) > 0)
    {
        unw_word_t ip = 0;
        if (unw_get_reg(&cursor, UNW_REG_IP, &ip) != 0 || ip == 0)
            break;
        if (dropped < skip)
        {
            ++dropped;
            continue;
        }
        out.push_back(reinterpret_cast<void*>(ip));
        // Stopping at the reserved capacity keeps push_back from allocating in the middle of the
        // walk.
        if (out.size() >= static_cast<size_t>(maxFrames) || out.size() >= out.capacity())
            break;
    }
    return true;
}

// Passes addresses, innermost first, to callback until it returns false or the stack ends. The
// result is the callback's last answer, or false when no frame was reported. The lock is held
// during the callbacks.
bool DwflDebugHelper::WalkStack(const void* context, StackWalkCallback callback, void* userData)
{
    if (context == nullptr || callback == nullptr)
        return false;
    ScopedCriticalSection hold(m_lock);
    unw_context_t copy;
    std::memcpy(&copy, context, sizeof(copy));
    unw_cursor_t cursor;
    if (unw_init_local2(&cursor, &copy, UNW_INIT_SIGNAL_FRAME) != 0)
        return false;
    bool result = false;
    do
    {
        unw_word_t ip = 0;
        if (unw_get_reg(&cursor, UNW_REG_IP, &ip) != 0 || ip == 0)
            break;
        result = callback(reinterpret_cast<void*>(ip), userData);
        if (!result)
            break;
    } while (unw_step(&cursor) > 0);
    return result;
}
} // namespace Platform

extern "C" Platform::DebugHelper* GetDebugHelperForDLL()
{
    // Aligned static storage, never destroyed: crash reports may need it during exit.
    alignas(128) static unsigned char storage[sizeof(Platform::DwflDebugHelper)];
    // The local static is initialised once even when threads race here. Only the pointer is
    // static, so no destructor is registered for the helper.
    static Platform::DebugHelper* const helper = new (storage) Platform::DwflDebugHelper();
    return helper;
}

/*
 * Replaces the binary's global operator new and delete so that allocations bump one shared
 * counter, and runs Python scripts for reference numbers. The new forms all end in CountedAllocate
 * and the delete forms all call free, so the two sides must keep to the malloc family together.
 * Tests compare AllocationCount before and after the code they watch; direct malloc calls do not
 * show in it.
 */
#include "EngineTestSupport.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <sstream>
#include <unistd.h>

namespace
{
// Constant initialisation makes the counter ready before static constructors elsewhere can
// allocate.
constinit std::atomic<uint64_t> g_EngineTestAllocations{0};

void* CountedAllocate(size_t size, size_t alignment)
{
    // Counted before the attempt, so a failed allocation counts too. Relaxed order is enough
    // because no other data is published through the counter.
    g_EngineTestAllocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which the callers would take for running out of memory.
    if (size == 0)
        size = 1;
    void* p = nullptr;
    // Plain forms pass 0 and land here; a larger alignment such as 64 goes to posix_memalign,
    // whose memory free also accepts.
    if (alignment <= alignof(std::max_align_t))
        p = std::malloc(size);
    else if (posix_memalign(&p, alignment, size) != 0)
        p = nullptr;
    return p;
}
} // namespace

// The whole test binary allocates through these, so a test can see whether code under test
// allocated at all.
void* operator new(size_t size)
{
    if (void* p = CountedAllocate(size, 0))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size)
{
    // Forwarding keeps an array allocation at one count.
    return operator new(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return CountedAllocate(size, 0);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return CountedAllocate(size, 0);
}
void* operator new(size_t size, std::align_val_t alignment)
{
    if (void* p = CountedAllocate(size, static_cast<size_t>(alignment)))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size, std::align_val_t alignment)
{
    return operator new(size, alignment);
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return CountedAllocate(size, static_cast<size_t>(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return CountedAllocate(size, static_cast<size_t>(alignment));
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept
{
    std::free(p);
}

namespace EngineTest
{
uint64_t AllocationCount()
{
    return g_EngineTestAllocations.load(std::memory_order_relaxed);
}

std::vector<double> RunOracle(const char* script, const std::string& input)
{
    std::vector<double> numbers;
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/engine_oracle_XXXXXX";
    // mkstemp overwrites the X's in place, so path names the real file afterwards.
    const int fd = mkstemp(path.data());
    if (fd < 0)
        return numbers;
    const bool written = write(fd, input.data(), input.size()) == static_cast<ssize_t>(input.size());
    close(fd);
    std::string folder = __FILE__;
    // Keeps the trailing slash. Without any slash, npos + 1 wraps to 0 and the folder is empty,
    // meaning the current directory.
    folder.resize(folder.find_last_of('/') + 1);
    const std::string command = "python3 '" + folder + "Fixtures/" + script + "' '" + path + "'";
    if (written)
    {
        if (FILE* pipe = popen(command.c_str(), "r"))
        {
            std::string out;
            char buffer[4096];
            for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
                out.append(buffer, n);
            // The output is read to its end before waiting for the script, and is dropped if the
            // exit status is not 0.
            if (pclose(pipe) == 0)
            {
                std::istringstream words(out);
                // Parsing stops at the first word that is not a number, so callers should check
                // how many came back.
                for (double value; words >> value;)
                    numbers.push_back(value);
            }
        }
    }
    unlink(path.c_str());
    return numbers;
}
} // namespace EngineTest

#pragma once
// Memory functions that count or fail on request, a pool that counts compactions, and a
// capture of the SDK logger's lines and assertions. Every case starts with the default functions (see the reset).
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Tamber/Framework/PoolAllocator.h"
#include "Tamber/Framework/SessionSwitches.h"

namespace TamberTest {

// Counts every call; the next failCount calls fail.
struct MemoryProbe {
    static std::atomic<int64_t> allocations;
    static std::atomic<int64_t> frees;
    static std::atomic<int64_t> failuresLeft;
    static std::atomic<uint64_t> lastSize;
    static void* allocate(uint64_t size);
    static void free(void* block);
    // Installs the probe with that many failures to come.
    static void install(int64_t failCount = 0);
};

// Registered once with the process-wide manager; counts the compactions that reach it.
class CompactProbe : public tamber::LinkedPoolAllocator {
public:
    void* allocate() override { return nullptr; }
    void deallocate(void*) override {}
    void compact() override { ++compactions; }
    void releaseAll() override {}
    bool tryCompact() override;
    uint64_t blocksInUse() const override { return 0; }

    std::atomic<int64_t> compactions{0};
    // Called (once, then cleared) from inside tryCompact, with the manager's lock held.
    std::atomic<void (*)()> onCompact{nullptr};
};
CompactProbe& compactProbe();

// Lines the SDK logger gave its callback since the case began (debug mode is switched on by it).
void captureLog();
// The switches the logger reads: the session's (made first where the rows above are linked),
// else a stand-in of the framework's own.
tamber::SessionSwitches* sessionSwitches();
std::vector<std::string> capturedLines();
// Whether a captured line holds that text.
bool logHas(const std::string& part);

// Failed SDK assertions from now on are recorded by their expression.
void captureAsserts();
std::vector<std::string> assertExpressions();

// Polls every 5 ms until done or the limit (2 s by default) runs out; false then.
bool waitUntil(const std::function<bool()>& done, int32_t limitMs = 2000);

// Pumps the dispatch queue until the command thread has nothing queued or running (bounded):
// a case may then touch what queued work reads without racing it.
bool waitForIdleCommands();

// A file's whole content (empty when it cannot be read).
std::string readFile(const std::string& path);

// The rows above (TamberTestSupport) make the real session where debug mode is switched on, and
// add their own resets to the end of the case reset.
void setSessionMaker(tamber::SessionSwitches* (*make)());
void addUpperReset(void (*reset)());

} // namespace TamberTest

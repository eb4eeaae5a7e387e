#pragma once
// Memory functions that count or fail on request, a pool that counts compactions, and a
// capture of the SDK logger's lines. Every case starts with the default functions (see the reset).
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Tamber/Framework/PoolAllocator.h"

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

    std::atomic<int64_t> compactions{0};
    // Called (once, then cleared) from inside tryCompact, with the manager's lock held.
    std::atomic<void (*)()> onCompact{nullptr};
};
CompactProbe& compactProbe();

// Lines the SDK logger gave its callback since the case began (debug mode is switched on by it).
void captureLog();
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

// Hostile cases meet an oversized answer under a lower answer limit than the SDK's 16 MiB (the
// path through the transport is the same, the transfer much shorter). false, or the case's end,
// restores the SDK's: a case whose other answers are large lowers it for the oversized one only.
constexpr uint64_t kTestResponseLimit = uint64_t{256} * 1024;
void lowerResponseLimit(bool lower = true);
// The rig's reply one byte over that limit.
inline const char* const kOverLimitReply = R"({"generate": 262145})";

// The request time-out a case gives a stalled rig reply (one that waits far longer) up after.
constexpr int32_t kStalledRequestMs = 250;

} // namespace TamberTest

// The memory functions with their retry ladder, the failure record, jansson on the SDK's
// heap, and the critical-section wrapper.
#include <jansson.h>

#include <string>
#include <vector>

#include "Tamber/Framework/CriticalSection.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/Memory.h"
#include "TamberTestSupport.h"

using TamberTest::MemoryProbe;

namespace {

// CountOutOfMemory is passed by address and carries no state of its own, so it leaves its results
// in these globals. The ladder test clears the count before each case but not the size, which is
// why the size is checked just in the cases that expect a call.
std::atomic<int64_t> g_outOfMemoryCalls{0};
std::atomic<uint64_t> g_outOfMemorySize{0};
void CountOutOfMemory(uint64_t size)
{
    ++g_outOfMemoryCalls;
    g_outOfMemorySize = size;
}

std::vector<std::string> g_memoryDebugLines;
int g_memorySinkDepth = 0;
// Keeps each debug line; the first line also fails another allocation inside the report, as a
// sink that allocates would while memory is short.
void KeepLineAndFailInside(const char* line)
{
    g_memoryDebugLines.emplace_back(line);
    // The depth is raised around the nested call, so a report that did recurse would stop after
    // three levels and fail the checks instead of running out of stack.
    if (g_memorySinkDepth < 3) {
        ++g_memorySinkDepth;
        tamber::defaultOutOfMemory(5);
        --g_memorySinkDepth;
    }
}

} // namespace

TEST(TamberMemory, TheDefaultOutOfMemoryReportBreaksOnceAndNeverRecurses)
{
    g_memoryDebugLines.clear();
    tamber::Logger::setDebugSink(&KeepLineAndFailInside);
    tamber::defaultOutOfMemory(77);
    tamber::Logger::setDebugSink(nullptr);
    // Entries 0 and 1 are read next, so a shorter list has to end the test here. The exact count
    // is left open because the nested calls may add BREAK lines of their own; what they may not
    // add is a second FATAL line.
    ASSERT_GE(g_memoryDebugLines.size(), 2u);
    EXPECT_EQ(g_memoryDebugLines[0], "*** FATAL: tamber::defaultOutOfMemory, allocation=77");
    EXPECT_EQ(g_memoryDebugLines[1], "src\\Framework\\tambermemory (693): BREAK  ");
    for (size_t i = 1; i < g_memoryDebugLines.size(); ++i)
        EXPECT_EQ(g_memoryDebugLines[i].find("FATAL"), std::string::npos)
            << "reported again: " << g_memoryDebugLines[i];
}

TEST(TamberMemory, DefaultsAndReplacementBySlot)
{
    tamber::Allocator& table = tamber::GetMemoryFunctions();
    EXPECT_EQ(table.allocateFunction(), &tamber::defaultAllocate);
    EXPECT_EQ(table.freeFunction(), &tamber::defaultFree);
    // 0 bytes go to malloc unchanged (which may give a unique block or null; either is fine).
    MemoryProbe::install();
    void* zero = tamber::allocateWithRetry(0);
    EXPECT_EQ(MemoryProbe::lastSize.load(), 0u);
    tamber::freeMemory(zero);

    // Null for a slot selects that slot's default, so a custom allocate can be paired with
    // defaultFree, and two nulls put both defaults back.
    tamber::setMemoryFunctions(&MemoryProbe::allocate, nullptr);
    EXPECT_EQ(table.allocateFunction(), &MemoryProbe::allocate);
    EXPECT_EQ(table.freeFunction(), &tamber::defaultFree);
    tamber::setMemoryFunctions(nullptr, nullptr);
    EXPECT_EQ(table.allocateFunction(), &tamber::defaultAllocate);
    EXPECT_EQ(table.freeFunction(), &tamber::defaultFree);
}

// The ladder is: try, compact, try again, call the callback, try a last time. With 2 failures and
// a callback set, the first two tries fail, the callback runs, and the third try succeeds, giving
// 1 compaction and 1 call.
TEST(TamberMemory, RetryLadderCompactsThenCallsTheCallbackOnce)
{
    TamberTest::CompactProbe& probe = TamberTest::compactProbe();
    struct Case {
        int64_t failures;
        bool callback;
        bool returned;
        int64_t compactions;
        int64_t callbackCalls;
    };
    const Case cases[] = {
        {0, true, true, 0, 0},  // first try
        {1, true, true, 1, 0},  // after compaction
        {2, true, true, 1, 1},  // after the callback
        {2, false, true, 1, 0}, // no callback: step 4 skipped, step 5 still runs
        {3, true, false, 1, 1}, // every step failed: null and the size recorded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failures);
        // A successful allocation is expected to leave this record at 0, so the size left by an
        // earlier failing case must be cleared first.
        tamber::setFailedAllocationSize(0);
        g_outOfMemoryCalls = 0;
        tamber::setOutOfMemoryCallback(c.callback ? &CountOutOfMemory : nullptr);
        // The probe's count runs on across cases, so each case measures the difference from here.
        const int64_t compactionsBefore = probe.compactions;
        // The failures are armed right before the call under test, since another allocation in
        // between would use some of them up.
        MemoryProbe::install(c.failures);
        void* block = tamber::allocateWithRetry(77);
        EXPECT_EQ(block != nullptr, c.returned);
        EXPECT_EQ(probe.compactions - compactionsBefore, c.compactions);
        EXPECT_EQ(g_outOfMemoryCalls.load(), c.callbackCalls);
        if (c.callbackCalls != 0) {
            EXPECT_EQ(g_outOfMemorySize.load(), 77u);
        }
        EXPECT_EQ(tamber::getFailedAllocationSize(), c.returned ? 0u : 77u);
        // In the last case block is null, so freeMemory has to accept null.
        tamber::freeMemory(block);
    }
}

TEST(TamberMemory, DefaultOutOfMemoryHandlerLetsTheLastAttemptRun)
{
    // Two failures use up the first try and the one after compaction. The handler runs next and
    // has to return, or the third try, which succeeds, would not be reached.
    MemoryProbe::install(2);
    void* block = tamber::allocateWithRetry(16);
    EXPECT_NE(block, nullptr);
    tamber::freeMemory(block);
}

TEST(TamberMemory, JanssonParsesOnTheSdkHeapAndGivesEveryBlockBack)
{
    tamber::GetMemoryFunctions();
    MemoryProbe::install();
    json_error_t error;
    json_t* document = json_loads(R"({"name":"value","list":[1,2.5,"three",{"deep":[true,null]}]})", 0, &error);
    ASSERT_NE(document, nullptr) << error.text;
    // Without this check the comparison at the end could pass as 0 == 0 if jansson were using
    // another heap.
    EXPECT_GT(MemoryProbe::allocations.load(), 0);
    // json_object_get lends its reference and the text belongs to the document, so both are used
    // before the decref and need no release of their own.
    EXPECT_STREQ(json_string_value(json_object_get(document, "name")), "value");
    // This drops the sole reference, which frees the whole tree, so the two counts must then
    // match.
    json_decref(document);
    EXPECT_EQ(MemoryProbe::frees.load(), MemoryProbe::allocations.load());
}

TEST(TamberMemory, JanssonFailsCleanlyWhenMemoryIsGone)
{
    tamber::GetMemoryFunctions();
    // 1 << 30 is 1073741824 failures, far more than this parse can use up, so no retry gets a
    // block.
    MemoryProbe::install(1 << 30);
    json_error_t error;
    EXPECT_EQ(json_loads(R"({"a":[1,2,3]})", 0, &error), nullptr);
    // The remaining failures are cleared so that later allocations can succeed.
    MemoryProbe::failuresLeft = 0;
}

TEST(TamberCriticalSection, LocksRecursivelyAndRefusesOnceDestroyed)
{
    tamber::CriticalSection section;
    EXPECT_TRUE(section.isInitialised()); // constant-initialised: never silently off
    EXPECT_TRUE(section.lock());
    EXPECT_TRUE(section.lock());
    // tryLock by the owner also adds a level. Three levels are held now, hence the three unlocks
    // below.
    EXPECT_TRUE(section.tryLock());
    // The refusal has to be seen from another thread, because the owner would simply enter again.
    // The join comes before the unlocks, so the section is still held during the attempt.
    std::thread other([&] { EXPECT_FALSE(section.tryLock()); });
    other.join();
    EXPECT_TRUE(section.unlock());
    EXPECT_TRUE(section.unlock());
    EXPECT_TRUE(section.unlock());

    // destroy answers 1 when it tore the section down and 0 when that was already done. Afterwards
    // the lock calls return false, while release still answers true.
    EXPECT_EQ(section.destroy(), 1);
    EXPECT_EQ(section.destroy(), 0);
    EXPECT_FALSE(section.lock());
    EXPECT_FALSE(section.tryLock());
    EXPECT_FALSE(section.unlock());
    EXPECT_TRUE(section.release());

    // init makes a destroyed section usable again.
    EXPECT_TRUE(section.init());
    EXPECT_TRUE(section.lock());
    EXPECT_TRUE(section.unlock());
}

TEST(TamberCriticalSection, StaticInstanceWorksBeforeAnyInitialiser)
{
    // constinit turns any need for a run-time initialiser into a compile error, so the section is
    // ready before dynamic initialisation starts.
    static constinit tamber::CriticalSection early;
    EXPECT_TRUE(early.lock());
    EXPECT_TRUE(early.unlock());
}

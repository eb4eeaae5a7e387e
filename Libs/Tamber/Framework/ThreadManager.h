#pragma once
// Which OS thread plays each SDK thread role, so SDK code can tell where it runs, and the
// settings every SDK thread is started with.
#include <cstdint>

namespace tamber {

enum ThreadType : int32_t {
    TT_Unknown = -1,
    TT_Normal = 0,
    TT_ThreadCommand = 1,
    TT_TimerCommand = 2,
    TT_CurrentDispatchHandler = 3,
    TT_SearchAll = 5,
};

class ThreadManager {
public:
    // TT_SearchAll: the calling thread holds any role.
    static bool isOfType(int32_t type);
    static uint64_t registerCurrentThread(int32_t type);
    static void unregisterThread(int32_t type);
    // Only while the calling thread still holds the role: a successor keeps it.
    static void unregisterCurrentThread(int32_t type);
    // "NML", "CMD", "TIM", "DSP" by the calling thread's first role, else "NA ".
    static const char* currentThreadTag();
    static const char* threadName(int32_t type);

    // 0 leaves the affinity alone; only the low 32 bits are applied.
    static bool setThreadAffinityMask(uint64_t mask);
    static uint64_t getThreadAffinityMask();
    // Applied only once set, and only to lower a thread's priority (a negative value).
    static bool setThreadPriority(int32_t priority);
    static int32_t getThreadPriority();
    static bool isThreadPrioritySet();
    // Back to no affinity and no priority.
    static void resetThreadSettings();

    static uint64_t currentThreadId();
};

} // namespace tamber

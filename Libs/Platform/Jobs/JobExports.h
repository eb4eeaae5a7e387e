#pragma once
// The job manager's exports to the gameplay library (plain C names, default visibility).
// The gameplay library finds them in the executable by name.
#include "Platform/Jobs/Job.h"

#define PLATFORM_JOB_EXPORTS(X)                                                                                        \
    X(void, EXP_JobManager_AddJob, (Platform::Job * job, Platform::JobSet * set, Platform::JobDescriptor descriptor))  \
    X(int32_t, EXP_JobManager_CreateJobList, ())                                                                       \
    X(void, EXP_JobManager_PushJobOntoList,                                                                            \
      (int32_t list, Platform::Job * job, Platform::JobSet * set, Platform::JobDescriptor descriptor))                 \
    X(void, EXP_JobManager_PushChildJobOntoList,                                                                       \
      (int32_t list, Platform::Job * parent, Platform::Job * job, Platform::JobDescriptor descriptor))                 \
    X(void, EXP_JobManager_SpawnList, (int32_t list))                                                                  \
    X(void, EXP_JobManager_Wait, (Platform::JobSet * set, void* unused))                                               \
    X(bool, EXP_JobManager_TryWait, (Platform::JobSet * set))                                                          \
    X(void, EXP_JobManager_FreeJobList, (int32_t list))                                                                \
    X(void, EXP_JobManager_DestroyJobSet, (Platform::JobSet * set))

#define PLATFORM_DECLARE_JOB_EXPORT(result, name, parameters)                                                          \
    extern "C" __attribute__((visibility("default"))) result name parameters;                                          \
    using name##_Function = result(*) parameters;
PLATFORM_JOB_EXPORTS(PLATFORM_DECLARE_JOB_EXPORT)
#undef PLATFORM_DECLARE_JOB_EXPORT

namespace Platform::JobManager
{
// The exports' addresses; referenced by Init so they are always linked into the program.
const void* const* GetExportTable();
inline constexpr int kExportCount = 9;
} // namespace Platform::JobManager

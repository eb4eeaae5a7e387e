/*
 * Gives the gameplay library plain C entry points, each of which forwards to the JobManager
 * function of matching name and hands back its result unchanged. No state is kept here, so
 * argument checks and misuse reports happen in the manager. A descriptor arrives by value and is
 * passed on by reference, which suffices because the manager copies it into the job.
 */
#include "Platform/Jobs/JobExports.h"

#include "Platform/Jobs/JobManager.h"

extern "C"
{

    void EXP_JobManager_AddJob(Platform::Job* job, Platform::JobSet* set, Platform::JobDescriptor descriptor)
    {
        Platform::JobManager::AddJob(job, set, descriptor);
    }

    int32_t EXP_JobManager_CreateJobList()
    {
        return Platform::JobManager::CreateJobList();
    }

    void EXP_JobManager_PushJobOntoList(int32_t list, Platform::Job* job, Platform::JobSet* set,
                                        Platform::JobDescriptor descriptor)
    {
        Platform::JobManager::PushJobOntoList(list, job, set, descriptor);
    }

    void EXP_JobManager_PushChildJobOntoList(int32_t list, Platform::Job* parent, Platform::Job* job,
                                             Platform::JobDescriptor descriptor)
    {
        Platform::JobManager::PushChildJobOntoList(list, parent, job, descriptor);
    }

    void EXP_JobManager_SpawnList(int32_t list)
    {
        Platform::JobManager::SpawnList(list);
    }

    // The second argument is ignored; it only keeps the declared signature.
    void EXP_JobManager_Wait(Platform::JobSet* set, void*)
    {
        Platform::JobManager::Wait(set);
    }

    bool EXP_JobManager_TryWait(Platform::JobSet* set)
    {
        return Platform::JobManager::TryWait(set);
    }

    void EXP_JobManager_FreeJobList(int32_t list)
    {
        Platform::JobManager::FreeJobList(list);
    }

    void EXP_JobManager_DestroyJobSet(Platform::JobSet* set)
    {
        Platform::JobManager::DestroyJobSet(set);
    }

} // extern "C"

namespace Platform::JobManager
{

const void* const* GetExportTable()
{
// Expands the header's list again using just the name, so the table follows the declaration order.
#define PLATFORM_JOB_EXPORT_ADDRESS(result, name, parameters) reinterpret_cast<const void*>(&name),
    static const void* const table[] = {PLATFORM_JOB_EXPORTS(PLATFORM_JOB_EXPORT_ADDRESS)};
#undef PLATFORM_JOB_EXPORT_ADDRESS
    // Changing the list without kExportCount stops the build.
    static_assert(sizeof(table) / sizeof(table[0]) == kExportCount, "nine job exports");
    return table;
}

} // namespace Platform::JobManager

/*
 * Checks that a module loaded with dlopen can use the job manager through this executable's
 * exports. One test starts the manager, runs the module's scenario and shuts down; the other
 * compares the export table with the loader's own lookup.
 */
#include <gtest/gtest.h>

#include "Platform/Jobs/JobExports.h"
#include "Platform/Jobs/JobManager.h"

#include <dlfcn.h>

namespace
{

TEST(JobExportsTest, ModuleDrivesTheManagerThroughExports)
{
    Platform::JobManager::Init(4);
    // RTLD_NOW: every export the module imports must resolve in this executable.
    void* module = dlopen(PLATFORM_JOB_EXPORTS_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto scenario = reinterpret_cast<int (*)()>(dlsym(module, "JobExportsScenario"));
    ASSERT_NE(scenario, nullptr);
    // A nonzero result is the number of the check that failed in the module.
    EXPECT_EQ(scenario(), 0);
    dlclose(module);
    Platform::JobManager::Shutdown();
}

TEST(JobExportsTest, AllNineResolveByName)
{
    const void* const* table = Platform::JobManager::GetExportTable();
    const char* names[] = {
#define PLATFORM_JOB_EXPORT_NAME(result, name, parameters) #name,
        PLATFORM_JOB_EXPORTS(PLATFORM_JOB_EXPORT_NAME)
#undef PLATFORM_JOB_EXPORT_NAME
    };
    static_assert(sizeof(names) / sizeof(names[0]) == Platform::JobManager::kExportCount);
    // Names and table must share one order, as they are paired by index.
    for (int i = 0; i < Platform::JobManager::kExportCount; ++i)
        EXPECT_EQ(dlsym(RTLD_DEFAULT, names[i]), table[i]) << names[i];
}

} // namespace

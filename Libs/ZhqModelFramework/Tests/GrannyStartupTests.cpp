// Start-up: the kit version is checked before anything is installed.
#include "ZhqModelFramework/Granny_SDK/GrannyGlue.h"

#include <gtest/gtest.h>

namespace GrannyStartupTests
{
// These settings are global to the kit, so an earlier Initialize in the same process could have
// left them set. Without this the null checks below would prove nothing.
void ClearKitCallbacks()
{
    ModelKit::SetAllocator(nullptr, nullptr);
    ModelKit::SetLogCallback({nullptr, nullptr});
    ModelKit::SetDefaultFileReaderOpener(nullptr);
}

TEST(GrannyStartupTest, InstallsTheCallbacksOnlyForTheKitVersion)
{
    ClearKitCallbacks();
    const int32_t others[][4] = {{2, 9, 28, 0}, {2, 9, 29, 1}, {3, 0, 0, 0}, {2, 8, 29, 0}};
    for (const auto& v : others)
    {
        // The callbacks are looked at after each refusal, so a partial install is reported for the
        // version that caused it.
        EXPECT_FALSE(Granny::InitializeForVersion(v[0], v[1], v[2], v[3]));
        ModelKit::AllocateFunction allocate = nullptr;
        ModelKit::FreeFunction release = nullptr;
        ModelKit::GetAllocator(&allocate, &release);
        ModelKit::LogCallback log{};
        ModelKit::GetLogCallback(&log);
        EXPECT_EQ(allocate, nullptr);
        EXPECT_EQ(release, nullptr);
        EXPECT_EQ(log.function, nullptr);
        EXPECT_EQ(ModelKit::GetDefaultFileReaderOpener(), nullptr);
    }

    // The refused versions left everything null, so whatever is found below was installed by this
    // call.
    ASSERT_TRUE(Granny::Initialize());
    ModelKit::AllocateFunction allocate = nullptr;
    ModelKit::FreeFunction release = nullptr;
    ModelKit::GetAllocator(&allocate, &release);
    EXPECT_EQ(allocate, &Granny::AllocateCallback);
    EXPECT_EQ(release, &Granny::FreeCallback);
    ModelKit::LogCallback log{};
    ModelKit::GetLogCallback(&log);
    EXPECT_NE(log.function, nullptr);
    EXPECT_NE(ModelKit::GetDefaultFileReaderOpener(), nullptr);

    // Kit allocations honour the alignment asked for.
    void* block = Granny::AllocateCallback(__FILE__, __LINE__, 64, 100);
    // The alignment is passed before the size: 100 bytes at an address that is a multiple of 64.
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u);
    // Goes back through the matching callback, because an aligned block may not suit the plain
    // free.
    Granny::FreeCallback(__FILE__, __LINE__, block);
}
} // namespace GrannyStartupTests

#include "Modding/Framework.h"

#include <gtest/gtest.h>

TEST(ModdingStandInTest, NoModsAndSuffixTest)
{
    Modding::Framework* framework = Modding::Framework::Create();
    ASSERT_NE(framework, nullptr);
    std::vector<int64_t> mods{1, 2};
    framework->ListEnabledMods(mods);
    EXPECT_TRUE(mods.empty());
    EXPECT_TRUE(Modding::Framework::PathEndsWith("Mods/a/x.dep", ".dep"));
    EXPECT_FALSE(Modding::Framework::PathEndsWith("dep", ".dep"));
    EXPECT_FALSE(Modding::Framework::PathEndsWith(nullptr, ".dep"));
    Modding::Framework::Delete(framework);
}

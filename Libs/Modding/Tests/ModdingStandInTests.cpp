/*
 * Checks what the framework's mod queries return and what they leave in their output arguments,
 * first with no mods and then with three added by hand. Each test creates its own framework and
 * deletes it at the end.
 */
#include "Modding/Framework.h"

#include <gtest/gtest.h>

TEST(ModdingStandInTest, NoModsAndSuffixTest)
{
    Modding::Framework* framework = Modding::Framework::Create();
    ASSERT_NE(framework, nullptr);
    // Filled beforehand, so an empty result shows that the list is replaced, not appended to.
    std::vector<int64_t> mods{1, 2};
    framework->ListEnabledMods(mods);
    EXPECT_TRUE(mods.empty());
    EXPECT_TRUE(Modding::Framework::PathEndsWith("Mods/a/x.dep", ".dep"));
    // The text is one character shorter than the suffix.
    EXPECT_FALSE(Modding::Framework::PathEndsWith("dep", ".dep"));
    EXPECT_FALSE(Modding::Framework::PathEndsWith(nullptr, ".dep"));
    Modding::Framework::Delete(framework);
}

TEST(ModdingStandInTest, QueriesAnswerFromTheFilledList)
{
    Modding::Framework* framework = Modding::Framework::Create();
    framework->AddModForTests(7, "alpha", true);
    framework->AddModForTests(9, "beta", false);
    // Repeats an id on purpose: the lookup by id below must give row 7, not 11.
    framework->AddModForTests(11, "alpha", true);

    std::vector<int64_t> enabled;
    framework->ListEnabledMods(enabled);
    EXPECT_EQ(enabled, (std::vector<int64_t>{7, 11}));

    std::string modId = "stale";
    EXPECT_TRUE(framework->GetModIdByModRowId(9, modId));
    EXPECT_EQ(modId, "beta");
    // A miss also empties the string, which still held "beta".
    EXPECT_FALSE(framework->GetModIdByModRowId(8, modId));
    EXPECT_EQ(modId, "");

    int64_t rowId = -1;
    EXPECT_TRUE(framework->GetFirstModRowIdByModId("alpha", rowId));
    EXPECT_EQ(rowId, 7);
    EXPECT_FALSE(framework->GetFirstModRowIdByModId("gamma", rowId));
    EXPECT_FALSE(framework->GetFirstModRowIdByModId(nullptr, rowId));
    Modding::Framework::Delete(framework);
}

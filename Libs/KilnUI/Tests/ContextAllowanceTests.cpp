/*
 * Checks that contexts made by the UI manager count against a capacity, and that DestroyControl
 * gives the place back, even after a failed allocation or with two threads at work. The capacity,
 * the class cache and the test language are reached through static or free functions, not through
 * the local manager, so they carry over from one test to the next. Tests therefore destroy their
 * contexts, put the capacity back to -1 and compare cache counts with a baseline. The last test
 * covers file names, root contexts and the subtitle choice.
 */
#include "KilnUI/Context.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/MemBlocks.h"
#include "KilnUI/Manager/UIManager.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
TEST(KilnUIContextAllowance, CapacityIsGivenBackOnDestroy)
{
    KilnUI::KilnUI_UIManager manager;
    KilnUI::KilnUI_UIManager::SetContextBlockCapacity(2);
    KilnUI::ContextBase* first = manager.CreateContextBlock();
    KilnUI::ContextBase* second = manager.CreateContextBlock();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Both places of the capacity of 2 are taken, so the third request gets null.
    EXPECT_EQ(manager.CreateContextBlock(), nullptr);
    first->DestroyControl();
    // Capacity 2 less the one context still alive leaves 1, which the third context then takes.
    EXPECT_EQ(KilnUI::KilnUI_UIManager::GetContextBlocksAvailable(), 1);
    KilnUI::ContextBase* third = manager.CreateContextBlock();
    ASSERT_NE(third, nullptr);
    second->DestroyControl();
    third->DestroyControl();
    KilnUI::KilnUI_UIManager::SetContextBlockCapacity(-1);
}

// With no memory to be had the factory gives null and every counter stays where it was;
// the next context is counted as usual.
TEST(KilnUIContextAllowance, NoMemoryLeavesTheCountersAlone)
{
    KilnUI::KilnUI_UIManager manager;
    KilnUI::KilnUI_UIManager::SetContextBlockCapacity(3);
    KilnUI::UIObjectCache& cache = KilnUI::GetClassCache(KilnUI::CacheId::ContextBase);
    // Recycled blocks would be handed out without asking for memory.
    cache.DropRecycled();
    // Other tests may already have used this cache, so these are baselines and not assumed to be
    // zero.
    const uint32_t inUse = cache.GetNumInUse();
    const uint32_t created = cache.GetNumCreated();
    const uint32_t carved = KilnUI::NumCarvedObjects();

    KilnUI::SetFindBlockFailsForTests(true);
    EXPECT_EQ(manager.CreateContextBlock(), nullptr);
    // The switch has to be off again before the next create, which has no recycled block to fall
    // back on.
    KilnUI::SetFindBlockFailsForTests(false);
    EXPECT_EQ(cache.GetNumInUse(), inUse);
    EXPECT_EQ(cache.GetNumCreated(), created);
    EXPECT_EQ(KilnUI::NumCarvedObjects(), carved);
    EXPECT_EQ(KilnUI::KilnUI_UIManager::GetContextBlocksAvailable(), 3);

    KilnUI::ContextBase* context = manager.CreateContextBlock();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(cache.GetNumInUse(), inUse + 1);
    EXPECT_EQ(KilnUI::KilnUI_UIManager::GetContextBlocksAvailable(), 2);
    context->DestroyControl();
    EXPECT_EQ(cache.GetNumInUse(), inUse);
    EXPECT_EQ(KilnUI::KilnUI_UIManager::GetContextBlocksAvailable(), 3);
    KilnUI::KilnUI_UIManager::SetContextBlockCapacity(-1);
}

// Two threads taking and giving back contexts at once: every block and every allowance comes
// back (a ThreadSanitizer build runs the same by hand).
TEST(KilnUIContextAllowance, TwoThreadsShareThePool)
{
    KilnUI::KilnUI_UIManager manager;
    KilnUI::KilnUI_UIManager::SetContextBlockCapacity(8);
    KilnUI::UIObjectCache& cache = KilnUI::GetClassCache(KilnUI::CacheId::ContextBase);
    const uint32_t inUse = cache.GetNumInUse();
    // Each thread holds at most one context at a time, so the two together need at most 2 of the 8
    // places and none of the 400 creates should be refused.
    const auto churn = [&manager](int* made) {
        for (int i = 0; i < 200; ++i)
            if (KilnUI::ContextBase* context = manager.CreateContextBlock())
            {
                ++*made;
                context->DestroyControl();
            }
    };
    // Each thread counts into its own integer, read only after the joins, so the counters need no
    // lock.
    int madeA = 0, madeB = 0;
    std::thread a(churn, &madeA);
    std::thread b(churn, &madeB);
    a.join();
    b.join();
    EXPECT_EQ(madeA, 200);
    EXPECT_EQ(madeB, 200);
    EXPECT_EQ(cache.GetNumInUse(), inUse);
    EXPECT_EQ(KilnUI::KilnUI_UIManager::GetContextBlocksAvailable(), 8);
    KilnUI::KilnUI_UIManager::SetContextBlockCapacity(-1);
}

TEST(KilnUIContextAllowance, RootsAndSubtitles)
{
    KilnUI::KilnUI_UIManager manager;
    KilnUI::ContextBase* context = manager.CreateContextBlock();
    ASSERT_NE(context, nullptr);
    // This has to be the first name given: the check for an empty name shows a refusal only while
    // no earlier name is set.
    context->SetBaseFileName(std::u16string(300, u'a').c_str());
    EXPECT_EQ(context->GetBaseFileName()[0], u'\0') << "an overlong name is refused, never cut";
    context->SetBaseFileName(std::u16string(259, u'a').c_str());
    EXPECT_EQ(std::u16string(context->GetBaseFileName()).size(), 259u);
    manager.AddRootContext(context);
    EXPECT_EQ(manager.GetRootContextCount(), 1u);
    manager.RemoveRootContext(context);
    EXPECT_EQ(manager.GetRootContextCount(), 0u);
    context->SetHide(true);
    EXPECT_TRUE(context->IsHidden());
    EXPECT_EQ(context->InternalLookUpControl("Label"), nullptr) << "nothing loaded, nothing found";
    context->Shutdown();
    context->DestroyControl();

    struct Case
    {
        const char* language;
        int32_t option;
        bool needed;
    };
    // Brazilian Portuguese needs subtitles whatever the letter case, while pt_PT does not. For
    // en_US the option decides: 0 gives false and 1 gives true.
    const Case cases[] = {{"pt_BR", 0, true},  {"PT_br", 0, true}, {"pt_PT", 0, false},
                          {"en_US", 0, false}, {"en_US", 1, true}, {"", 0, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.language);
        KilnUI::KilnUI_UIManager::SetDisplayLanguageForTests(c.language);
        manager.SetSubtitlesOption(c.option);
        EXPECT_EQ(manager.GetDisplayLanguage(), c.language);
        EXPECT_EQ(manager.SubtitlesNeeded(), c.needed);
    }
    KilnUI::KilnUI_UIManager::SetDisplayLanguageForTests(nullptr);
}
} // namespace

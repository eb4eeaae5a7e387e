/*
 * Checks the block limit, the root list, lookup by name and the subtitle choice on a manager
 * without a loaded layout. Contexts and direct block requests draw on the same capacity, which
 * DestroyControl gives back. Lookup answers only for names registered beforehand. The capacity,
 * the registered names and the language are set through static functions, so each test resets what
 * it changed.
 */
#include "KilnUI/Context.h"
#include "KilnUI/Manager/UIManager.h"

#include <gtest/gtest.h>

namespace
{
TEST(KilnUIContextStandIn, BlockPoolCapacityIsGivenBackOnDestroy)
{
    KilnUI::KilnUI_UIManager manager;
    KilnUI::KilnUI_UIManager::SetContextBlockCapacity(2);
    KilnUI::ContextBase* first = manager.CreateContextBlock();
    KilnUI::ContextBase* second = manager.CreateContextBlock();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(manager.CreateContextBlock(), nullptr);
    // A direct request of the right size is refused too, since the two contexts have used up the
    // capacity.
    EXPECT_EQ(manager.FindBlock(KilnUI::KilnUI_UIManager::kContextBlockSize, 0), nullptr);
    first->DestroyControl();
    EXPECT_EQ(KilnUI::KilnUI_UIManager::GetContextBlocksAvailable(), 1);
    KilnUI::ContextBase* third = manager.CreateContextBlock();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(manager.FindBlock(KilnUI::KilnUI_UIManager::kContextBlockSize + 1, 0), nullptr) << "too big";
    second->DestroyControl();
    third->DestroyControl();
    KilnUI::KilnUI_UIManager::SetContextBlockCapacity(-1);
}

TEST(KilnUIContextStandIn, RootsLookupAndSubtitles)
{
    KilnUI::KilnUI_UIManager manager;
    KilnUI::ContextBase* context = manager.CreateContextBlock();
    ASSERT_NE(context, nullptr);
    context->SetBaseFileName(std::u16string(300, u'a').c_str());
    // 300 characters go in and 259 come back: the name is cut to the length that fits.
    EXPECT_EQ(context->GetBaseFileName().size(), 259u);
    manager.AddRootContext(context);
    EXPECT_TRUE(context->IsRoot());
    EXPECT_EQ(manager.GetRootContextCount(), 1u);
    manager.RemoveRootContext(context);
    EXPECT_EQ(manager.GetRootContextCount(), 0u);
    context->SetHide(true);
    // Masking with the flag leaves only the hidden bit, so other flags set on the context do not
    // matter.
    EXPECT_EQ(context->flags & KilnUI::ContextBase::kFlagHidden, KilnUI::ContextBase::kFlagHidden);

    EXPECT_EQ(context->InternalLookUpControl("Label"), nullptr) << "only registered names answer";
    KilnUI::KilnUI_UIManager::RegisterTestControl("Label");
    KilnUI::ControlBase* label = context->InternalLookUpControl("Label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(context->InternalLookUpControl("Label"), label) << "the same control again";
    // The name was registered without a type, and the lookup answers with a text control.
    EXPECT_NE(dynamic_cast<KilnUI::TextControl*>(label), nullptr);
    // The names are registered through a static function, so they are cleared here before another
    // test can find them.
    KilnUI::KilnUI_UIManager::ClearTestControls();
    context->Shutdown();
    context->DestroyControl();

    struct Case
    {
        const char* language;
        int32_t option;
        bool needed;
    };
    // The two spellings of pt_BR check that letter case is ignored; the two en_US rows differ only
    // in the option, which turns the answer from false to true.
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

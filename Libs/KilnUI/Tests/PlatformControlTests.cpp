// "Platform" elements: their attributes and children exist only for the running family.
#include "KilnUI/Controls/PlatformControl.h"
#include "LayoutTestSupport.h"

#include <gtest/gtest.h>

namespace
{
class PlatformControlTest : public KilnUITest::LayoutTest
{
};

TEST_F(PlatformControlTest, TypesBuildOnlyForTheRunningFamily)
{
    struct Case
    {
        const char* type; // null: no Type attribute
        bool built;
        uint32_t mask;
    };
    // A row is built when its mask holds the 4 that WIN64 gives: windows is 2 + 4 = 6 and passes,
    // win32 is 2 and fails, apple is 8 + 16 = 24 and fails. An unknown name gives 1, as does a
    // missing Type. In the row with two names the second adds nothing: the mask stays 6, not 30.
    const Case cases[] = {
        {"windows", true, 6}, {"WIN64", true, 4},   {"Windows, apple", true, 6},
        {"win32", false, 2},  {"apple", false, 24}, {"osx", false, 8},
        {"ios", false, 16},   {"linux", false, 32}, {nullptr, false, 1},
        {"amiga", false, 1},  {"", false, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type ? c.type : "(no Type)");
        const std::string type = c.type ? std::string(" Type=\"") + c.type + "\"" : std::string();
        KilnUI::ControlBase* control =
            Build("<Platform ID=\"Part\" Size=\"30,40\"" + type + "><Container ID=\"Inner\"/></Platform>");
        // A mismatch still yields a control; the difference shows in its children and attributes.
        ASSERT_NE(control, nullptr);
        ASSERT_EQ(control->GetType(), KilnUI::ControlBase::TYPE_CONTROL);
        // GetType reports the plain control type, so this cast relies on the Platform tag in the
        // layout.
        auto* platform = static_cast<KilnUI::PlatformControl*>(control);
        EXPECT_EQ(platform->GetPlatformMask(), c.mask);
        EXPECT_EQ(control->GetNumChildren(), c.built ? 1 : 0);
        EXPECT_EQ(control->GetSize().x, c.built ? 30.0f : 0.0f);
        // EXPECT_STREQ tells null from an empty string, so a missing ID is mapped first.
        EXPECT_STREQ(control->GetID() ? control->GetID() : "", c.built ? "Part" : "");
    }
}

TEST_F(PlatformControlTest, NestedElementsBuildOnlyWhenBothMatch)
{
    KilnUI::ControlBase* outer = Build(R"(<Platform Type="windows">
        <Platform ID="Win" Type="win64"><Container ID="A"/></Platform>
        <Platform ID="Mac" Type="osx"><Container ID="B"/></Platform>
      </Platform>)");
    ASSERT_NE(outer, nullptr);
    // The osx element counts as a child too, but it stays empty.
    ASSERT_EQ(outer->GetNumChildren(), 2);
    EXPECT_EQ(outer->GetChildAt(0)->GetNumChildren(), 1);
    EXPECT_EQ(outer->GetChildAt(1)->GetNumChildren(), 0);

    KilnUI::ControlBase* closed =
        Build(R"(<Platform Type="linux"><Platform Type="windows"><Container/></Platform></Platform>)");
    ASSERT_NE(closed, nullptr);
    EXPECT_EQ(closed->GetNumChildren(), 0);
}
} // namespace

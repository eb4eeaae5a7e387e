// The tab control: finding the page and button containers, binding "SelectTab_" buttons,
// the first page shown, and switching by button click, page, index and ID.
#include "KilnUI/Contexts/ContextBase.h"
#include "KilnUI/Controls/Button/ButtonControlBase.h"
#include "KilnUI/Controls/Tab/TabControl.h"
#include "KilnUI/Tests/LayoutTestSupport.h"

#include <string>

namespace
{
using KilnUI::ButtonControlBase;
using KilnUI::ControlBase;
using KilnUI::TabControl;

// Fixture that builds a tab control from XML and reduces its visible state to a short string, so
// that one comparison covers both the pages and their buttons.
class TabTest : public KilnUITest::LayoutTest
{
protected:
    void TearDown() override
    {
        LayoutTest::TearDown();
        // The event system is shared beyond one test, so it is reset here, after the base has
        // finished its own teardown.
        KilnUI::UIEventSystem::ResetForTests();
    }
    TabControl* Tabs(const std::string& xml)
    {
        ControlBase* control = Build(xml);
        // The type code is compared first because static_cast checks nothing at run time. A failed
        // build or another root type gives null, which callers must assert on before use.
        return control && control->GetType() == TabControl::kTypeCode ? static_cast<TabControl*>(control) : nullptr;
    }
    // The shown pages' IDs, "-" for a page without one, and "*" after a selected button's page.
    static std::string Shown(const TabControl& tabs)
    {
        // Every visible page is appended, so two pages shown at once would read "AB" and fail a
        // comparison with "A". That makes each check also prove that the other pages are hidden.
        std::string text;
        for (int32_t i = 0; i < tabs.GetNumTabs(); ++i)
        {
            const ControlBase* page = tabs.GetTab(i);
            // A page destroyed after the binding comes back as null and counts as not shown.
            if (!page || page->IsHidden())
                continue;
            text += page->GetID() ? page->GetID() : "-";
            if (ButtonControlBase* button = tabs.GetTabButton(i); button && button->IsSelected())
                text += "*";
        }
        return text;
    }
    // Searches depth first below the root; the root's own ID is not compared. The first child with
    // the ID ends the search at its level, and the result is whatever the cast to a button gives.
    static ButtonControlBase* FindButton(ControlBase* root, const char* id)
    {
        for (int32_t i = 0; i < root->GetNumChildren(); ++i)
        {
            ControlBase* child = root->GetChildAt(i);
            if (child->GetID() && std::string(child->GetID()) == id)
                return ButtonControlBase::Cast(child);
            if (ButtonControlBase* found = FindButton(child, id))
                return found;
        }
        return nullptr;
    }
};

// Pages A, B and C in a container, their buttons one level down in the button container.
constexpr const char* kTabsXml = "<TabControl SelectedTab='B'>"
                                 "<Container ID='TabButtons'><Container>"
                                 "<Button ID='SelectTab_A'/><Button ID='SelectTab_B'/><Button ID='SelectTab_C'/>"
                                 "</Container></Container>"
                                 "<Container><Container ID='TabContainer'>"
                                 "<Container ID='A'/><Container ID='B'/><Container ID='C'/>"
                                 "</Container></Container></TabControl>";

TEST_F(TabTest, BindingAndFirstPageTable)
{
    struct Case
    {
        const char* name;
        std::string xml;
        int32_t pages;
        const char* shown;
        // Counts pages that have a button, not buttons in the XML: the "unknown suffix" case holds
        // four buttons but binds one, the button for "B".
        int32_t boundButtons;
    };
    // The checks after the loop pick rows 3 and 5 by position, so new cases belong at the end.
    const Case cases[] = {
        {"SelectedTab names B", kTabsXml, 3, "B*", 3},
        {"no SelectedTab: every page has an ID, page 0",
         "<TabControl><Container ID='TabContainer'>"
         "<Container ID='A'/><Container ID='B'/></Container></TabControl>",
         2, "A", 0},
        {"no SelectedTab: the last page without an ID",
         "<TabControl><Container ID='TabContainer'>"
         "<Container/><Container ID='B'/><Container/><Container ID='D'/>"
         "</Container></TabControl>",
         4, "-", 0},
        {"duplicate IDs: the later one is selected first",
         "<TabControl SelectedTab='B'><Container ID='TabContainer'>"
         "<Container ID='B' Tag='1'/><Container ID='B' Tag='2'/>"
         "</Container></TabControl>",
         2, "B", 0},
        {"renamed containers",
         "<TabControl SelectedTab='C' TabContainer='Pages' TabButtons='Strip'>"
         "<Container ID='Strip'><Button ID='SelectTab_C'/></Container>"
         "<Container ID='Pages'><Container ID='A'/><Container ID='C'/></Container></TabControl>",
         2, "C*", 1},
        {"unknown suffix, plain controls with the prefix and other buttons",
         "<TabControl><Container ID='TabButtons'>"
         "<Button ID='SelectTab_Z'><Button ID='SelectTab_A'/></Button>"
         "<Container ID='SelectTab_Q'><Button ID='SelectTab_B'/></Container><Button ID='Other'/></Container>"
         "<Container ID='TabContainer'><Container ID='A'/><Container ID='B'/></Container></TabControl>",
         2, "A", 1},
        {"a nested tab control's containers are not taken",
         "<TabControl><TabControl><Container ID='TabContainer'><Container ID='X'/></Container></TabControl>"
         "</TabControl>",
         0, "", 0},
        {"an empty page container", "<TabControl><Container ID='TabContainer'/></TabControl>", 0, "", 0},
        {"no children", "<TabControl/>", 0, "", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TabControl* tabs = Tabs(c.xml);
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(tabs->GetNumTabs(), c.pages);
        EXPECT_EQ(Shown(*tabs), c.shown);
        int32_t bound = 0;
        for (int32_t i = 0; i < tabs->GetNumTabs(); ++i)
            bound += tabs->GetTabButton(i) ? 1 : 0;
        EXPECT_EQ(bound, c.boundButtons);
        if (c.pages == 0)
        {
            // Without pages both getters give null; the ID is not an empty string.
            EXPECT_EQ(tabs->GetSelectedTab(), nullptr);
            EXPECT_EQ(tabs->GetSelectedTabID(), nullptr);
        }
    }

    // Duplicates: FindTab gives the earlier page, the later one is selected.
    TabControl* twins = Tabs(cases[3].xml);
    ASSERT_NE(twins, nullptr);
    EXPECT_EQ(twins->FindTab("B"), 0);
    // Both pages would print as "B" in the shown string, so only the index tells which twin was
    // selected.
    EXPECT_EQ(twins->GetSelectedIndex(), 1);
    EXPECT_EQ(twins->FindTab("nothing"), -1);
    EXPECT_EQ(twins->FindTab(nullptr), -1);

    // The unknown suffix button is neither bound nor searched into; the one inside a plain
    // control with the prefix is.
    TabControl* strip = Tabs(cases[5].xml);
    ASSERT_NE(strip, nullptr);
    // Page "A" is index 0, and its only button sits inside the "SelectTab_Z" button, where the
    // search does not go.
    EXPECT_EQ(strip->GetTabButton(0), nullptr);
    ASSERT_NE(strip->GetTabButton(1), nullptr);
    EXPECT_STREQ(strip->GetTabButton(1)->GetID(), "SelectTab_B");
}

TEST_F(TabTest, SwitchingByButtonPageIndexAndID)
{
    TabControl* tabs = Tabs(kTabsXml);
    ASSERT_NE(tabs, nullptr);
    ButtonControlBase* buttonA = FindButton(tabs, "SelectTab_A");
    ButtonControlBase* buttonC = FindButton(tabs, "SelectTab_C");
    ASSERT_TRUE(buttonA && buttonC);
    // Binding stores the page's index in the button's Void1: 0 for "A" and 1 for "B". A click
    // later reads it to choose the page.
    EXPECT_EQ(buttonA->GetVoid1(), 0);
    EXPECT_EQ(tabs->GetTabButton(1)->GetVoid1(), 1);
    EXPECT_STREQ(tabs->GetSelectedTabID(), "B");

    buttonC->DoCallback(KilnUI::BUTTON_eLClick);
    EXPECT_EQ(Shown(*tabs), "C*");
    // The shown string skips hidden pages, so the button of the page just left has to be checked
    // directly.
    EXPECT_FALSE(tabs->GetTabButton(1)->IsSelected());
    tabs->SelectTab(tabs->GetTab(0));
    EXPECT_EQ(Shown(*tabs), "A*");
    tabs->SelectTabByID("B");
    EXPECT_EQ(Shown(*tabs), "B*");
    // With three pages the valid indices are 0 to 2: these are one below, one past the end and one
    // far beyond.
    for (int32_t index : {-1, 3, 1000})
        tabs->SelectTabByIndex(index);
    // The tab control is a live control but not one of its own pages, so it is refused just like
    // null.
    tabs->SelectTab(tabs);
    tabs->SelectTab(nullptr);
    tabs->SelectTabByID("Z");
    EXPECT_EQ(Shown(*tabs), "B*") << "nothing else switches";
    // A script changed the button's Void1 to no page: the click switches nothing.
    buttonA->SetVoid1(99);
    // The index is read at the click, not fixed at binding, so the changed value 99 matches no
    // page and "B" stays selected.
    buttonA->DoCallback(KilnUI::BUTTON_eLClick);
    EXPECT_EQ(Shown(*tabs), "B*");

    // A page destroyed after the binding is skipped, not touched.
    ControlBase* pageC = tabs->GetTab(2);
    // The page is destroyed through its direct parent, the page container, not through the tab
    // control. The local pointer dangles from here on, so the checks below ask the tab control by
    // index instead.
    pageC->GetParent()->DestroyChild(pageC);
    EXPECT_EQ(tabs->GetTab(2), nullptr);
    EXPECT_EQ(tabs->FindTab("C"), -1);
    buttonC->DoCallback(KilnUI::BUTTON_eLClick);
    // The destroyed page keeps its slot: the click still moves the selection to index 2, unlike
    // index 3, which was refused above. The index is then valid while the selected page is null,
    // so code using the selection has to check the page as well.
    EXPECT_EQ(tabs->GetSelectedIndex(), 2);
    EXPECT_EQ(tabs->GetSelectedTab(), nullptr);
    // Leaving the empty slot must work too, although there is no old page left to hide.
    tabs->SelectTabByID("A");
    EXPECT_EQ(Shown(*tabs), "A*");
}
} // namespace

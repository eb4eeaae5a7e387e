// The UI manager's small services over the control tree: walks and their visitors (paths,
// statistics, screen positions, visibility) and keys translated into actions.
#include "Events/Core/EventTemplate.h"
#include "KilnUI/Context.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/ControlBase.h"
#include "KilnUI/Events/UIEventPayloads.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Manager/InputStruct.h"
#include "KilnUI/Manager/KeyActions.h"
#include "KilnUI/Manager/TreeWalks.h"
#include "Types/String/StringPalette.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace TreeWalkTests
{
// Root context "Root" > Panel (hidden) > OK, and an unnamed control beside OK.
class TreeWalkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clears the class caches before the first control is created, and TearDown does it again
        // after the last one is gone, so no test sees another's cached state.
        KilnUI::ResetClassCachesForTests();
        m_Root = KilnUI::ContextBase::Create();
        ASSERT_NE(m_Root, nullptr);
        m_Root->SetID("Root");
        m_Panel = Add(m_Root, "Panel");
        m_OK = Add(m_Panel, "OK");
        m_Unnamed = Add(m_Panel, nullptr);
    }
    void TearDown() override
    {
        // Destroying the root is enough, since the controls made by Add are flagged as owned by
        // their parent.
        m_Root->DestroyControl();
        KilnUI::ResetClassCachesForTests();
    }
    // Every control added here gets m_Root as its context, whatever its parent is. The root itself
    // gets none, which the statistics below rely on. A null id makes an unnamed control.
    KilnUI::ControlBase* Add(KilnUI::ControlBase* parent, const char* id)
    {
        KilnUI::ControlBase* control = KilnUI::ControlBase::Create();
        control->SetID(id);
        control->SetContext(m_Root);
        control->SetFlags(KilnUI::ControlBase::OWNED_BY_PARENT);
        parent->AddChild(control);
        return control;
    }

    KilnUI::ContextBase* m_Root = nullptr;
    KilnUI::ControlBase* m_Panel = nullptr;
    KilnUI::ControlBase* m_OK = nullptr;
    KilnUI::ControlBase* m_Unnamed = nullptr;
};

TEST_F(TreeWalkTest, PathsStatisticsPositionsAndVisibility)
{
    // The path names the context and the control but not the parents between them, so Panel is
    // missing. An unnamed control appears as [], and a null control gives an empty path.
    EXPECT_EQ(KilnUI::TreeWalks::GetControlPath(m_OK), "$/Root/OK/");
    EXPECT_EQ(KilnUI::TreeWalks::GetControlPath(m_Unnamed), "$/Root/[]/");
    EXPECT_EQ(KilnUI::TreeWalks::GetControlPath(nullptr), "");

    // Depth first, the visitor able to end the walk.
    struct Order : KilnUI::ControlVisitor
    {
        bool Visit(const KilnUI::ControlBase* control) override
        {
            seen.push_back(control);
            // The control that reaches the limit is still recorded. With a limit of 2 the second
            // visit makes 2 < 2 false, so the walk stops with two entries and returns false.
            return seen.size() < limit;
        }
        std::vector<const KilnUI::ControlBase*> seen;
        size_t limit = 100;
    } order;
    const KilnUI::ControlBase* roots[] = {m_Root};
    EXPECT_TRUE(KilnUI::TreeWalks::WalkList(roots, 1, order));
    EXPECT_EQ(order.seen, (std::vector<const KilnUI::ControlBase*>{m_Root, m_Panel, m_OK, m_Unnamed}));
    order.seen.clear();
    order.limit = 2;
    EXPECT_FALSE(KilnUI::TreeWalks::WalkTree(m_Root, order));
    EXPECT_EQ(order.seen.size(), 2u);

    KilnUI::StatisticsVisitor statistics;
    KilnUI::TreeWalks::WalkTree(m_Root, statistics);
    EXPECT_EQ(statistics.controls, 4u);
    // The lengths belong to the unnamed control (0), OK (2), Root (4) and Panel (5).
    EXPECT_EQ(statistics.byIdLength, (std::map<uint32_t, uint32_t>{{0, 1}, {2, 1}, {4, 1}, {5, 1}}));
    // OK and the unnamed control have no children, Root has one and Panel has two.
    EXPECT_EQ(statistics.byChildCount, (std::map<uint32_t, uint32_t>{{0, 2}, {1, 1}, {2, 1}}));
    EXPECT_EQ(statistics.byContext, (std::map<std::string, uint32_t>{{"Root", 3}, {"[NO CONTEXT]", 1}}));
    // Numbers are padded to five characters. The context lines are not in the plain byte order of
    // the map, where "Root" comes before "[NO CONTEXT]", so a change to how they are listed shows
    // up here.
    EXPECT_EQ(statistics.Report(), "\nNum Child Nodes: 4\n"
                                   "\nChild Node distribution\n"
                                   "    2 nodes have     0 children\n"
                                   "    1 nodes have     1 children\n"
                                   "    1 nodes have     2 children\n"
                                   "\nControls ID distribution\n"
                                   "    1 nodes have control IDs with     0 characters\n"
                                   "    1 nodes have control IDs with     2 characters\n"
                                   "    1 nodes have control IDs with     4 characters\n"
                                   "    1 nodes have control IDs with     5 characters\n"
                                   "\nContexts containing controls:\n"
                                   "    1 controls in context \"[NO CONTEXT]\"\n"
                                   "    3 controls in context \"Root\"\n");

    // Only contexts hear the application's focus.
    KilnUI::AppFocusVisitor focus(true);
    KilnUI::TreeWalks::WalkList(roots, 1, focus);
    EXPECT_EQ(focus.GetContexts(), (std::vector<KilnUI::ContextBase*>{m_Root}));

    m_Panel->SetOffsetVal(10, 20);
    m_OK->SetOffsetVal(3, 4);
    KilnUI::ScreenPositionVisitor position;
    // The walk goes from OK up to the root and adds each offset: 10 + 3 = 13 and 20 + 4 = 24, with
    // nothing added by the root.
    KilnUI::TreeWalks::WalkParents(m_OK, position);
    EXPECT_EQ(position.position, ZhqVector2(13, 24));

    // A shown control inside a hidden panel is not in the visible hierarchy.
    m_Panel->SetHide(true);
    KilnUI::VisibilityVisitor visibility;
    KilnUI::TreeWalks::WalkParents(m_OK, visibility);
    EXPECT_FALSE(visibility.visible);
    KilnUI::VisibilityVisitor shown;
    // Starts at the root, above the hidden panel, so the panel is not on this walk. A hidden
    // control affects what is below it and not its parents.
    KilnUI::TreeWalks::WalkParents(m_Panel->GetParent(), shown);
    EXPECT_TRUE(shown.visible);
}

struct SeenText
{
    std::vector<std::string> texts;
};

// The payload arrives untyped, so this listener must be subscribed only to DebugConsoleInput. The
// text is copied into a string and stays valid after the event is gone.
void RecordText(void* object, const void* payload)
{
    static_cast<SeenText*>(object)->texts.push_back(
        static_cast<const UIEvent::UIE_DebugConsoleInputData*>(payload)->m_szText);
}

TEST(KeyActionTest, ModifiersRememberedActionsAndActionStrings)
{
    constexpr uint32_t kShift = 50, kControl = 51, kKey = 10, kOther = 11, kNamed = 12;
    KilnUI::KeyActionTable table;
    // The order of the AddModifier calls matters: Shift becomes modifier 0 and Control modifier 1,
    // and SetAction uses those indices. An index of -1 sets the action without a modifier.
    ASSERT_TRUE(table.AddModifier(kShift, 0x1));
    ASSERT_TRUE(table.AddModifier(kControl, 0x2));
    table.SetAction(kKey, -1, 5);
    table.SetAction(kKey, 0, 0); // nothing with Shift: the next held modifier decides
    table.SetAction(kKey, 1, 7);
    table.SetAction(kOther, -1, 9);
    table.SetAction(kOther, 0, 8);

    // Builds a new record for each press, so anything remembered between presses is in the table
    // and not in the input.
    const auto press = [&](uint8_t kind, uint32_t key) {
        KilnUI::InputStruct input = KilnUI::InputStruct::Key(kind, key);
        table.Translate(input);
        return input.m_uAction;
    };
    struct Step
    {
        uint8_t kind;
        uint32_t key;
        uint8_t action;
        const char* what;
    };
    // The steps share one table and must run in this order. With Shift and Control held, kKey has
    // action 0 for Shift, so Control's 7 is used. Its release still gives 7 after Control is up,
    // because the table remembers it. A second release gives 0: a release uses the remembered
    // action and does no new lookup.
    const Step steps[] = {
        {0, kKey, 5, "plain"},
        {1, kKey, 5, "its up"},
        {0, kShift, 0, "shift down"},
        {4, kControl, 0, "control down (system kind)"},
        {0, kKey, 7, "two modifiers: the first with an action"},
        {0, kOther, 8, "shift's action comes first"},
        {1, kControl, 0, "control up first"},
        {1, kKey, 7, "released after its modifier: the action it went down with"},
        {5, kOther, 8, "system up"},
        {1, kKey, 0, "nothing remembered any more"},
        {1, kShift, 0, "shift up"},
        {0, kOther, 9, "plain again"},
        {12, kKey, 0, "other kinds pass unchanged"},
        {0, 4000, 0, "a key beyond the table"},
    };
    for (const Step& step : steps)
        EXPECT_EQ(press(step.kind, step.key), step.action) << step.what;
    // Control went down with the system kind 4 and up with the plain kind 1, and its bit is
    // cleared all the same.
    EXPECT_EQ(table.GetModifierState(), 0);

    // 0x8F and 0xFF both name the sixteenth string; it is queued as console input.
    EXPECT_EQ(KilnUI::KeyActionTable::ActionStringIndex(0x8F), 15u);
    EXPECT_EQ(KilnUI::KeyActionTable::ActionStringIndex(0xFF), 15u);
    // The three results match the low four bits of the action: 0x83 gives 3, and both 0x8F and
    // 0xFF give 15.
    EXPECT_EQ(KilnUI::KeyActionTable::ActionStringIndex(0x83), 3u);
    // Starts with no listeners or queued events from other tests. The reset at the end matters as
    // well, because the subscription points at the local variable seen.
    KilnUI::UIEventSystem::ResetForTests();
    SeenText seen;
    Events::Subscribe<UIEvent::DebugConsoleInput>(Events::ListenerDelegate(&seen, &RecordText));
    const std::string text = "ui reload";
    const String::PaletteEntry* entry = String::StringPalette::Get()->FindOrAdd(text.c_str(), text.size());
    // The table is given the palette id of the text, not the text itself.
    table.SetActionString(15, entry->id);
    table.SetAction(kNamed, -1, 0xFF);
    // The input keeps the action value 0xFF; the console text is queued in addition to it.
    EXPECT_EQ(press(0, kNamed), 0xFF);
    table.SetAction(kNamed, -1, 0x8F);
    EXPECT_EQ(press(0, kNamed), 0x8F);
    // Queued events reach the listener only here, so both presses arrive together and the text is
    // expected twice.
    KilnUI::UIEventSystem::Publish();
    EXPECT_EQ(seen.texts, (std::vector<std::string>{"ui reload", "ui reload"}));
    KilnUI::UIEventSystem::ResetForTests();
}
} // namespace TreeWalkTests

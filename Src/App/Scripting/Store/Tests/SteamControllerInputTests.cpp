// Store controller bindings over the offline store client: which input actions get bindings,
// when presses reach the input bindings, and how bindings describe themselves.
#include "App/Input/InputBindings.h"
#include "App/Scripting/Store/SteamControllerInput.h"
#include "Store/Controller.h"
#include "Store/Steam.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace SteamControllerInputTests
{
using App::InputBindings;
using App::SteamControllerBinding;
using App::SteamControllerInput;

class TriggerLog final : public InputBindings::Listener
{
public:
    explicit TriggerLog(std::vector<int32_t>& triggered) : m_Triggered(triggered) {}
    void OnActionTriggered(int32_t actionId) override { m_Triggered.push_back(actionId); }

private:
    std::vector<int32_t>& m_Triggered;
};

class SteamControllerInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Store::Test::Reset();
        ASSERT_TRUE(SteamAPI_Init());
        m_uGameSet = Store::Test::AddActionSet(SteamControllerInput::kActionSet);
        m_uMenuSet = Store::Test::AddActionSet("MenuControls");
        m_uSave = Store::Test::AddDigitalAction(m_uGameSet, "QuickSave");
        m_uEndTurn = Store::Test::AddDigitalAction(m_uGameSet, "EndTurn");
        m_uMenu = Store::Test::AddDigitalAction(m_uMenuSet, "OpenMenu");
        m_iSave = m_Bindings.RegisterAction("QuickSave", "LOC_SAVE", "LOC_SAVE_HELP", "LOC_CAT", 0);
        m_iEndTurn = m_Bindings.RegisterAction("EndTurn", "LOC_END", "LOC_END_HELP", "LOC_CAT", 0);
        m_iMenu = m_Bindings.RegisterAction("OpenMenu", "LOC_MENU", "LOC_MENU_HELP", "LOC_CAT", 0);
        m_iUnmapped = m_Bindings.RegisterAction("ZoomIn", "LOC_ZOOM", "LOC_ZOOM_HELP", "LOC_CAT", 0);
        m_Bindings.SetListener(std::make_unique<TriggerLog>(m_Triggered));
    }
    void TearDown() override
    {
        SteamAPI_Shutdown();
        Store::Test::Reset();
    }

    // The controller bindings an action holds, in order.
    std::vector<SteamControllerBinding*> BindingsOf(int32_t actionId)
    {
        std::vector<SteamControllerBinding*> found;
        for (const auto& held : m_Bindings.FindActionById(actionId)->slots)
        {
            if (held && held->GetKind() == SteamControllerBinding::kKind)
                found.push_back(static_cast<SteamControllerBinding*>(held.get()));
        }
        return found;
    }

    InputBindings m_Bindings;
    std::vector<int32_t> m_Triggered;
    uint64_t m_uGameSet = 0, m_uMenuSet = 0, m_uSave = 0, m_uEndTurn = 0, m_uMenu = 0;
    int32_t m_iSave = 0, m_iEndTurn = 0, m_iMenu = 0, m_iUnmapped = 0;
};

TEST_F(SteamControllerInputTest, PressesDispatchOncePerPress)
{
    Store::Test::ConnectController(11);
    SteamControllerInput input(m_Bindings);
    EXPECT_EQ(Store::Test::GetControllerInitCount(), 1);
    // Every action Steam knows by name gets one binding; an unknown name gets none.
    EXPECT_EQ(input.GetPollEntryCount(), 3u);
    EXPECT_EQ(BindingsOf(m_iSave).size(), 1u);
    EXPECT_EQ(BindingsOf(m_iMenu).size(), 1u);
    EXPECT_TRUE(BindingsOf(m_iUnmapped).empty());

    // {action to change or 0, pressed, Update's result, actions triggered so far}
    const struct
    {
        uint64_t action;
        bool pressed;
        bool handled;
        std::vector<int32_t> triggered;
    } steps[] = {
        {0, false, false, {}},
        {m_uSave, true, true, {m_iSave}},
        {0, false, false, {m_iSave}},       // held
        {m_uSave, false, false, {m_iSave}}, // released: remembered only
        {m_uSave, true, true, {m_iSave, m_iSave}},
        {m_uEndTurn, true, true, {m_iSave, m_iSave, m_iEndTurn}},
        {m_uMenu, true, false, {m_iSave, m_iSave, m_iEndTurn}}, // not in the current set
        {0, false, false, {m_iSave, m_iSave, m_iEndTurn}},
    };
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        SCOPED_TRACE(i);
        if (steps[i].action != 0)
            Store::Test::SetDigitalActionState(11, steps[i].action, steps[i].pressed);
        EXPECT_EQ(input.Update(), steps[i].handled);
        EXPECT_EQ(m_Triggered, steps[i].triggered);
    }

    // The inactive action's last state stayed "released": once its set is current, the held
    // press is new.
    SteamController()->ActivateActionSet(11, m_uMenuSet);
    EXPECT_TRUE(input.Update());
    EXPECT_EQ(m_Triggered.back(), m_iMenu);

    // Suspended input is not polled; the press waits.
    SteamController()->ActivateActionSet(11, m_uGameSet);
    Store::Test::SetDigitalActionState(11, m_uSave, false);
    input.Update();
    Store::Test::SetDigitalActionState(11, m_uSave, true);
    m_Bindings.SetSuspended(true);
    const size_t before = m_Triggered.size();
    EXPECT_FALSE(input.Update());
    EXPECT_EQ(m_Triggered.size(), before);
    m_Bindings.SetSuspended(false);
    EXPECT_TRUE(input.Update());
    EXPECT_EQ(m_Triggered.back(), m_iSave);
}

TEST_F(SteamControllerInputTest, EachControllerHasItsOwnSourceAndEntries)
{
    Store::Test::ConnectController(11);
    Store::Test::ConnectController(12);
    SteamControllerInput input(m_Bindings);
    EXPECT_EQ(input.GetPollEntryCount(), 6u);
    std::vector<SteamControllerBinding*> save = BindingsOf(m_iSave);
    ASSERT_EQ(save.size(), 2u);
    EXPECT_EQ(save[0]->GetController(), 11u);
    EXPECT_EQ(save[1]->GetController(), 12u);
    EXPECT_NE(save[0]->GetDeviceId(), save[1]->GetDeviceId());
    EXPECT_EQ(BindingsOf(m_iEndTurn)[0]->GetDeviceId(), save[0]->GetDeviceId()); // one id per controller

    // Only the pressing controller's entry fires; the other is still released.
    Store::Test::SetDigitalActionState(12, m_uSave, true);
    EXPECT_TRUE(input.Update());
    EXPECT_EQ(m_Triggered, std::vector<int32_t>{m_iSave});

    // A controller plugged in later is bound by the next update, and its presses count.
    Store::Test::ConnectController(13);
    Store::Test::SetDigitalActionState(13, m_uEndTurn, true);
    EXPECT_TRUE(input.Update());
    EXPECT_EQ(input.GetPollEntryCount(), 9u);
    EXPECT_EQ(BindingsOf(m_iSave).size(), 3u);
    EXPECT_EQ(m_Triggered, (std::vector<int32_t>{m_iSave, m_iEndTurn}));

    // Refresh rebuilds the poll list without doubling bindings.
    input.Refresh();
    EXPECT_EQ(input.GetPollEntryCount(), 9u);
    EXPECT_EQ(BindingsOf(m_iSave).size(), 3u);
}

// Clearing an action or loading the settings file rebuilds its slots; the controller bindings
// stay (after the stored slots, so a rebind cannot replace them) and keep dispatching.
TEST_F(SteamControllerInputTest, BindingsSurviveClearingAndLoading)
{
    Store::Test::ConnectController(11);
    SteamControllerInput input(m_Bindings);
    ASSERT_EQ(BindingsOf(m_iSave).size(), 1u);

    char pattern[] = "/tmp/aurevant6-controller-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path folder(pattern);
    const std::filesystem::path file = folder / "InputSettings.json";
    // A one-slot entry for QuickSave, an empty one for EndTurn.
    std::ofstream(file) << R"({"QuickSave": [{}], "EndTurn": []})";
    ASSERT_TRUE(m_Bindings.SetSettingsPath(file.u16string().c_str()));

    const struct
    {
        const char* what;
        int32_t action;
        uint64_t storeAction;
    } cases[] = {
        {"clear", m_iSave, m_uSave},
        {"load", m_iSave, m_uSave},
        {"load empty", m_iEndTurn, m_uEndTurn},
        {"clear again", m_iEndTurn, m_uEndTurn},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.what[0] == 'c')
            m_Bindings.ClearGestures(c.action);
        else
            ASSERT_EQ(m_Bindings.Load(), InputBindings::LoadResult::Loaded);
        ASSERT_EQ(BindingsOf(c.action).size(), 1u);
        const auto& slots = m_Bindings.FindActionById(c.action)->slots;
        for (uint32_t slot = 0; slot < InputBindings::kFileSlots; ++slot)
            EXPECT_EQ(slots[slot], nullptr) << slot;

        // Refresh finds the binding in place and adds no second one.
        input.Refresh();
        EXPECT_EQ(BindingsOf(c.action).size(), 1u);

        m_Triggered.clear();
        Store::Test::SetDigitalActionState(11, c.storeAction, true);
        EXPECT_TRUE(input.Update());
        Store::Test::SetDigitalActionState(11, c.storeAction, false);
        input.Update();
        EXPECT_EQ(m_Triggered, std::vector<int32_t>{c.action});
    }
    // The unmapped action never had one and gets none from a clear.
    m_Bindings.ClearGestures(m_iUnmapped);
    EXPECT_TRUE(BindingsOf(m_iUnmapped).empty());

    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

TEST_F(SteamControllerInputTest, BindingsNameTheirControllerInputs)
{
    const struct
    {
        int32_t origin;
        const char* name;
    } names[] = {{0, ""},
                 {1, "A"},
                 {5, "Left Bumper"},
                 {20, "Right Pad Click"},
                 {34, "Left Stick DPad East"},
                 {38, "Gyro Roll"},
                 {39, ""},
                 {-1, ""}};
    for (const auto& entry : names)
        EXPECT_STREQ(SteamControllerInput::GetOriginName(entry.origin), entry.name) << entry.origin;

    Store::Test::ConnectController(11);
    SteamControllerInput input(m_Bindings);
    SteamControllerBinding* save = BindingsOf(m_iSave).at(0);
    // Nothing mapped yet: empty, and not kept.
    EXPECT_STREQ(save->GetDisplayString(), "");
    const EControllerActionOrigin origins[] = {k_EControllerActionOrigin_LeftBumper, k_EControllerActionOrigin_A};
    Store::Test::SetDigitalActionOrigins(m_uGameSet, m_uSave, origins, 2);
    EXPECT_STREQ(save->GetDisplayString(), "Left Bumper+A");
    // Kept once built.
    Store::Test::SetDigitalActionOrigins(m_uGameSet, m_uSave, origins + 1, 1);
    EXPECT_STREQ(save->GetDisplayString(), "Left Bumper+A");
    EXPECT_STREQ(BindingsOf(m_iEndTurn).at(0)->GetDisplayString(), "");

    // Equality: same controller and digital action, whatever the source id.
    const SteamControllerBinding same(99, 11, m_uSave), otherAction(1, 11, m_uEndTurn), otherPad(1, 12, m_uSave);
    const App::KeyboardGesture key(65, false, false, false);
    EXPECT_TRUE(save->Equals(&same));
    EXPECT_FALSE(save->Equals(&otherAction));
    EXPECT_FALSE(save->Equals(&otherPad));
    EXPECT_FALSE(save->Equals(&key));
    EXPECT_FALSE(save->Equals(nullptr));
}

TEST_F(SteamControllerInputTest, WithoutTheStoreNothingHappens)
{
    Store::Test::ConnectController(11);
    Store::Test::SetDigitalActionState(11, m_uSave, true);
    SteamAPI_Shutdown();
    {
        SteamControllerInput input(m_Bindings);
        EXPECT_EQ(input.GetPollEntryCount(), 0u);
        EXPECT_FALSE(input.Update());
        input.Refresh();
        EXPECT_EQ(Store::Test::GetControllerInitCount(), 0);
    }
    EXPECT_TRUE(BindingsOf(m_iSave).empty());
    EXPECT_TRUE(m_Triggered.empty());
    // With the store, the interface is shut down with the object.
    ASSERT_TRUE(SteamAPI_Init());
    {
        SteamControllerInput input(m_Bindings);
        EXPECT_EQ(Store::Test::GetControllerInitCount(), 1);
    }
    EXPECT_EQ(Store::Test::GetControllerInitCount(), 0);
}
} // namespace SteamControllerInputTests

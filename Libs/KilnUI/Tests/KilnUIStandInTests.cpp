#include "KilnUI/DebugConsole.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Manager/UIManager.h"

#include "AppHost/HostEvent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct Received
{
    std::vector<std::string> lines;
    std::vector<uint32_t> counts;
};

void OnInput(void* object, const void* payload)
{
    auto* received = static_cast<Received*>(object);
    auto* input = static_cast<const UIEvent::UIE_DebugConsoleInputData*>(payload);
    received->lines.emplace_back(input->m_szText);
    received->counts.push_back(input->m_uWordCount);
}

TEST(KilnUIStandInTest, ConsoleLinesArriveAtTheManagersUpdate)
{
    KilnUI::UIEventSystem::ResetForTests();
    KilnUI::DebugConsole::ResetForTests();
    Received received;
    Events::Subscribe<UIEvent::DebugConsoleInput>(Events::ListenerDelegate(&received, &OnInput));
    KilnUI::KilnUI_UIManager manager;
    KilnUI::StartupDesc parameters;
    parameters.screenWidth = 1280;
    parameters.screenHeight = 1024;
    parameters.layers[0].name = "Default";
    parameters.layers[1].name = "Modal";
    ASSERT_TRUE(manager.Initialize(parameters));
    EXPECT_EQ(manager.GetLayerCount(), 2u);

    EXPECT_TRUE(KilnUI::DebugConsole::QueueCommand("ui logtextures"));
    EXPECT_TRUE(KilnUI::DebugConsole::QueueCommand(""));
    EXPECT_FALSE(KilnUI::DebugConsole::QueueCommand(std::string(255, 'x').c_str()));
    EXPECT_TRUE(received.lines.empty());
    manager.Update(0.016f);
    EXPECT_EQ(received.lines, (std::vector<std::string>{"ui logtextures", ""}));
    EXPECT_EQ(received.counts, (std::vector<uint32_t>{2, 0}));
    EXPECT_STREQ(KilnUI::DebugConsole::GetToken(1), "logtextures");

    KilnUI::UILogF(nullptr, "%s %d", "value", 7);
    KilnUI::UILogF(nullptr, "%s", std::string(400, 'y').c_str());
    std::vector<std::string> log = KilnUI::DebugConsole::TakeLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "value 7");
    EXPECT_EQ(log[1].size(), 255u);
    Events::Unsubscribe<UIEvent::DebugConsoleInput>(Events::ListenerDelegate(&received, &OnInput));
}

TEST(KilnUIStandInTest, GlobalManagerGlyphLockAndPixelScale)
{
    KilnUI::KilnUI_UIManager manager;
    KilnUI::KilnUI_UIManager::SetGlobal(&manager);
    EXPECT_EQ(KilnUI::KilnUI_UIManager::GetGlobal(), &manager);
    KilnUI::KilnUI_UIManager::LockGlyphCache();
    KilnUI::KilnUI_UIManager::MarkGlyphsForReraster();
    KilnUI::KilnUI_UIManager::UnlockGlyphCache();
    manager.SetPixelScale(2.0f);
    EXPECT_EQ(manager.GetPixelScale(), 2.0f);
}
} // namespace

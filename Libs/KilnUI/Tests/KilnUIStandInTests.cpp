/*
 * Checks that a UI manager can be set as the global one and returns the pixel scale it was given.
 */
#include "KilnUI/Manager/UIManager.h"

#include "AppHost/HostEvent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
TEST(KilnUIStandInTest, GlobalManagerGlyphLockAndPixelScale)
{
    KilnUI::KilnUI_UIManager manager;
    KilnUI::KilnUI_UIManager::SetGlobal(&manager);
    EXPECT_EQ(KilnUI::KilnUI_UIManager::GetGlobal(), &manager);
    manager.SetPixelScale(2.0f);
    EXPECT_EQ(manager.GetPixelScale(), 2.0f);
}
} // namespace

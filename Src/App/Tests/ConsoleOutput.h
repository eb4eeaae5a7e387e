#pragma once
// Reads what the console print (KilnUI::UILogF) sent: the lines are UI events, so taking them
// publishes the UI events queued so far.
#include "KilnUI/Events/UIEventSystem.h"

#include <cstring>
#include <string>
#include <vector>

namespace AppTest
{
inline void CollectConsoleOutputLine(void* object, const void* payload)
{
    const auto* output = static_cast<const UIEvent::UIE_DebugConsoleOutputData*>(payload);
    static_cast<std::vector<std::string>*>(object)->emplace_back(output->m_szText,
                                                                 strnlen(output->m_szText, sizeof output->m_szText));
}

// Publishes the queued UI events and returns the console lines among them, oldest first.
inline std::vector<std::string> TakeConsoleOutput()
{
    std::vector<std::string> lines;
    const Events::ListenerDelegate listener(&lines, &CollectConsoleOutputLine);
    Events::Subscribe<UIEvent::DebugConsoleOutput>(listener);
    KilnUI::UIEventSystem::Publish();
    Events::Unsubscribe<UIEvent::DebugConsoleOutput>(listener);
    return lines;
}
} // namespace AppTest

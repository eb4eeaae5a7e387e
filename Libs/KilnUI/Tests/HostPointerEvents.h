#pragma once
// Host pointer events sent through the UI's translation, as the application's window sends them.
#include "AppHost/HostEvent.h"
#include "KilnUI/Input/TranslateAppInput.h"

#include <cstdint>

namespace KilnUITest
{
inline void SendHostPointer(AppHost::HostEventType type, int32_t id, int32_t x, int32_t y)
{
    AppHost::HostEventPointer event{};
    event.type = type;
    event.size = sizeof event;
    event.pointerId = id;
    event.x = x;
    event.y = y;
    KilnUI::TranslateAppInput(event);
}

inline void SendHostPointerUp(int32_t id)
{
    AppHost::HostEventPointerUp event{};
    event.type = AppHost::HostEventType::PointerUp;
    event.size = sizeof event;
    event.pointerId = id;
    KilnUI::TranslateAppInput(event);
}
} // namespace KilnUITest

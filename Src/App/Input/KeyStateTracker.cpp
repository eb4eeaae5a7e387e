/*
 * Keeps one down flag per key code and turns releases into gestures for the input bindings.
 * HandleEvent sets the flag on a press and clears it on a release; Release then reads the modifier
 * flags, builds the gesture and hands it to m_Bindings. Key events have to arrive here in order,
 * or a held modifier is missed or sticks. The bindings are held by reference and must stay alive
 * while events are handled.
 */
#include "App/Input/KeyStateTracker.h"

#include "App/Input/InputBindings.h"
#include "App/Input/InputGesture.h"
#include "AppHost/HostEvent.h"

#include <cstring>
#include <memory>

namespace App
{
KeyStateTracker::KeyStateTracker(InputBindings& bindings) : m_Bindings(bindings)
{
}

void KeyStateTracker::SetIgnored(int32_t keyCode, bool ignored)
{
    if (keyCode >= 0 && keyCode < kKeyCount)
        m_Ignored[keyCode] = ignored ? 1 : 0;
}

bool KeyStateTracker::IsIgnored(int32_t keyCode) const
{
    return keyCode >= 0 && keyCode < kKeyCount && m_Ignored[keyCode] != 0;
}

bool KeyStateTracker::IsDown(int32_t keyCode) const
{
    return keyCode >= 0 && keyCode < kKeyCount && m_Down[keyCode] != 0;
}

void KeyStateTracker::ClearDown()
{
    // The ignored flags stay; just the held state is dropped.
    std::memset(m_Down, 0, sizeof m_Down);
}

bool KeyStateTracker::HandleEvent(const AppHost::HostEvent& event)
{
    using AppHost::HostEventType;
    switch (event.type)
    {
    case HostEventType::KeyDown:
    {
        const int32_t code = static_cast<const AppHost::HostEventKeyDown&>(event).keyCode;
        if (code >= 0 && code < kKeyCount)
            m_Down[code] = 1;
        return false;
    }
    case HostEventType::KeyUp:
    {
        const int32_t code = static_cast<const AppHost::HostEventKeyUp&>(event).keyCode;
        if (code < 0 || code >= kKeyCount)
            return false;
        m_Down[code] = 0;
        // Checked after the flag is cleared: ignored modifiers must still be tracked, or CONTROL
        // would count as down after its release.
        if (m_Ignored[code])
            return false;
        return Release(code, -1);
    }
    case HostEventType::MouseButton:
    {
        // Only the releases: left, right, middle, first and second extra button.
        switch (static_cast<const AppHost::HostEventMouseButton&>(event).action)
        {
        case 2:
            return Release(-1, 1);
        case 5:
            return Release(-1, 2);
        case 8:
            return Release(-1, 3);
        case 11:
            return Release(-1, 4);
        case 14:
            return Release(-1, 5);
        default:
            return false;
        }
    }
    default:
        return false;
    }
}

bool KeyStateTracker::Release(int32_t keyCode, int32_t mouseButton)
{
    // Read at release time, so letting go of CONTROL before T gives plain T.
    const bool control = m_Down[AppHost::KEY_CONTROL] != 0;
    const bool shift = m_Down[AppHost::KEY_SHIFT] != 0;
    const bool alt = m_Down[AppHost::KEY_ALT] != 0;
    std::shared_ptr<InputGesture> gesture;
    if (mouseButton >= 0)
        gesture = std::make_shared<MouseGesture>(static_cast<uint8_t>(mouseButton), control, shift, alt);
    else
        gesture = std::make_shared<KeyboardGesture>(keyCode, control, shift, alt);
    // Recording comes first and takes the gesture over, so a release made while recording triggers
    // nothing, even when RecordGesture refuses it.
    if (m_Bindings.IsRecordingGestures())
        return m_Bindings.RecordGesture(std::move(gesture));
    return m_Bindings.TriggerGesture(*gesture);
}
} // namespace App

#pragma once
// Follows which keys are down and turns each key or mouse-button release into a gesture for
// the input bindings: triggered, or recorded while the bindings record. Presses and
// auto-repeat never act.
#include <cstdint>

namespace AppHost
{
struct HostEvent;
}

namespace App
{
class InputBindings;

class KeyStateTracker
{
public:
    static constexpr int32_t kKeyCount = 165;

    explicit KeyStateTracker(InputBindings& bindings);
    virtual ~KeyStateTracker() = default;
    KeyStateTracker(const KeyStateTracker&) = delete;
    KeyStateTracker& operator=(const KeyStateTracker&) = delete;

    // Codes outside 0..164 change nothing.
    void SetIgnored(int32_t keyCode, bool ignored);
    bool IsIgnored(int32_t keyCode) const;
    bool IsDown(int32_t keyCode) const;
    // Window activation and deactivation: every key counts as up.
    void ClearDown();
    // True when the release triggered an action or was recorded.
    bool HandleEvent(const AppHost::HostEvent& event);

private:
    bool Release(int32_t keyCode, int32_t mouseButton);

    InputBindings& m_Bindings;
    uint8_t m_Down[kKeyCount] = {};
    uint8_t m_Ignored[kKeyCount] = {};
};
} // namespace App

#pragma once
// Stand-in for the input bindings and their key-state tracker, replaced by the input
// bindings: no actions are bound, no key is tracked, and no event is taken.
namespace AppHost
{
struct HostEvent;
}

namespace App
{
class KeyStateTracker
{
public:
    bool HandleEvent(const AppHost::HostEvent& event);
    void ClearDown();
};

class InputBindings
{
public:
    KeyStateTracker& GetKeyStateTracker() { return m_Tracker; }

private:
    KeyStateTracker m_Tracker;
};
} // namespace App

#pragma once
// Turns the application's host events into UI input records, keeps the key state and the
// pointer, offers keys to the keyboard focus and the pointer to the drag focus, and routes
// the rest through the global UI manager. Input that nothing takes is posted as
// UIEvent::OrphanUserInput. Main thread only.
#include <cstdint>

namespace AppHost
{
struct HostEvent;
}

namespace KilnUI
{
// True when the UI consumed the event (false too without a global UI manager).
bool TranslateAppInput(const AppHost::HostEvent& event);
} // namespace KilnUI

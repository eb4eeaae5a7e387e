#pragma once
// Column words of the event tables.
namespace Events
{
constexpr bool kExposed = true;
constexpr bool kHidden = false;
constexpr bool kQueued = false;
constexpr bool kImmediate = true;
} // namespace Events

#define EVENTS_EXPORT extern "C" __attribute__((visibility("default")))

#pragma once
// A few questions about the machine and the ways a thread gives up its time.
#include <cstdint>

namespace Platform
{

// A tracer (debugger) is attached: non-zero "TracerPid:" in /proc/self/status.
bool IsDebuggerPresent();
// The tracer's pid from the text of a /proc/<pid>/status file; 0 when none or unreadable.
int ParseTracerPid(const char* statusText);

// A system battery is present: a power supply of type "Battery", present, and not the
// battery of a device such as a mouse (scope "Device").
bool HasSystemBattery();
// Tests only: the folder that stands for /sys/class/power_supply; null restores it.
void SetPowerSupplyRoot(const char* folder);

// gettid(); defined with the thread code (Thread.cpp), declared here too for callers of the
// system queries.
uint32_t GetCurrentThreadId();

// Sleeps the full time, resuming after signals.
void SleepPlain(uint32_t milliseconds);

// The alertable wait: runs the calling thread's queued file completions first and returns
// kWaitIoCompletion at once when any ran; otherwise sleeps the full time and returns 0.
constexpr uint32_t kWaitIoCompletion = 192;
uint32_t Sleep(uint32_t milliseconds);

// Yields the processor; always true (Linux cannot tell whether another thread ran).
bool SwitchToThread();

} // namespace Platform

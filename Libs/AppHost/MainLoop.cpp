// The main loop: drain the messages, tick, sleep up to the tick interval, update.
#include "AppHost/AppHost.h"
#include "AppHost/Devices.h"
#include "AppHost/HostState.h"

#include "Platform/Telemetry/Telemetry.h"
#include "Window/Display.h"
#include "Window/HostScript.h"

#include <cfloat>
#include <cstdio>
#include <cstdlib>

namespace AppHost
{
namespace
{
constexpr uint64_t kTimingsPeriod = 65536;

struct TickStatistics
{
    double timerStart;
    double smallest;
    double largest;
};

double NowSeconds(ITimeSource& clock)
{
    return static_cast<double>(clock.GetCounter()) / static_cast<double>(clock.GetFrequency());
}

// A tick length in milliseconds from the environment variable `name`, in seconds: a setting of
// the headless run only (a person at a window sees the real clock); 0 when unset, in a window
// or not a whole number of 0 to 10000 (with a line on stderr).
double TickSettingSeconds(const char* name)
{
    const char* text = std::getenv(name);
    if (!text || !*text)
        return 0.0;
    if (Window::GetDisplayKind() != Window::DisplayKind::Headless)
    {
        std::fprintf(stderr, "%s=%s is for headless runs: in a window ticks follow the clock\n", name, text);
        return 0.0;
    }
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*end != '\0' || value < 0 || value > 10000)
    {
        std::fprintf(stderr,
                     "%s=%s is not a tick length in milliseconds (0 to 10000): "
                     "ticks follow the clock\n",
                     name, text);
        return 0.0;
    }
    return static_cast<double>(value) / 1000.0;
}

// AUREVANT_FIXED_TICK_MS: every tick counts that many milliseconds whatever the clock measured
// (the pacing still sleeps), so that two headless runs animate alike frame by frame. Read at
// the loop's start.
double FixedTickSeconds()
{
    return TickSettingSeconds("AUREVANT_FIXED_TICK_MS");
}

// AUREVANT_MAX_TICK_MS: a tick counts at most that many milliseconds, the clock's time below it.
// A sanitizer's game whose frames take seconds then steps its animations as the combat steps
// its own clock (at most a fifth of a second), rather than a whole attack in one frame.
double MaxTickSeconds()
{
    return TickSettingSeconds("AUREVANT_MAX_TICK_MS");
}

void RecordTick(TickStatistics& stats, const TickInfo& tick, ITimeSource& clock)
{
    if (tick.tickNumber == 1)
    {
        stats.timerStart = NowSeconds(clock);
        stats.largest = 0.0;
        stats.smallest = DBL_MAX;
        return;
    }
    if (tick.seconds > stats.largest)
        stats.largest = tick.seconds;
    if (tick.seconds < stats.smallest)
        stats.smallest = tick.seconds;
    if (tick.seconds > 1.0)
    {
        Telemetry::EventRecord record;
        Telemetry::EventRecord::Init(record, 4);
        Telemetry::EventRecord::SetCategory(record, "AppHost");
        Telemetry::EventRecord::SetName(record, "SlowTick");
        Telemetry::EventRecord::AddUInt64(record, "Session", EXP_GetTelemetrySessionHash());
        Telemetry::EventRecord::AddFloat(record, "TickTime", static_cast<float>(tick.seconds));
        Telemetry::EventRecord::AddInt64(record, "TickNumber", static_cast<int64_t>(tick.tickNumber));
        Telemetry::QueueEvent(record);
    }
    if (tick.tickNumber % kTimingsPeriod == 0)
    {
        const double elapsed = NowSeconds(clock) - stats.timerStart;
        Telemetry::EventRecord record;
        Telemetry::EventRecord::Init(record, 4);
        Telemetry::EventRecord::SetCategory(record, "AppHost");
        Telemetry::EventRecord::SetName(record, "TickTimings2");
        Telemetry::EventRecord::AddUInt64(record, "Session", EXP_GetTelemetrySessionHash());
        Telemetry::EventRecord::AddFloat(record, "AverageTick", static_cast<float>(elapsed / kTimingsPeriod));
        Telemetry::EventRecord::AddFloat(record, "MinTick", static_cast<float>(stats.smallest));
        Telemetry::EventRecord::AddFloat(record, "MaxTick", static_cast<float>(stats.largest));
        Telemetry::EventRecord::AddInt64(record, "TickNumber", static_cast<int64_t>(tick.tickNumber));
        Telemetry::QueueEvent(record);
        stats.largest = 0.0;
        stats.smallest = DBL_MAX;
        stats.timerStart = NowSeconds(clock);
    }
}

void Dispatch(const Window::Message& message)
{
    // No accelerator table and no key translation: WM_CHAR arrives as posted.
    Window::DispatchMessage(message);
}

// False when WM_QUIT was taken.
bool Drain(Window::Handle mainWindow, uint64_t upcomingTick)
{
    HostState& state = GetHostState();
    if (GetEndSessionFlag().exchange(false, std::memory_order_relaxed))
        Window::PostMessage(mainWindow, Window::WM_ENDSESSION, 1, 0);
    if (Window::HostScript* script = GetHostScript())
        script->PostTick(upcomingTick, mainWindow);

    Window::Message message{};
    while (Window::PeekMessage(message, true))
    {
        switch (message.message)
        {
        case Window::WM_QUIT:
            return false;
        case Window::WM_MOUSEMOVE:
        {
            Window::Message next{};
            if (Window::PeekMessage(next, false) && next.message == Window::WM_MOUSEMOVE)
                break;
            if (state.pointerInput)
                break;
            Dispatch(message);
            break;
        }
        case Window::WM_POINTERUPDATE:
        {
            Window::Message next{};
            if (Window::PeekMessage(next, false) && next.message == Window::WM_POINTERUPDATE &&
                (next.wParam & 0xFFFF) == (message.wParam & 0xFFFF))
                break;
            Dispatch(message);
            break;
        }
        default:
            Dispatch(message);
            break;
        }
    }
    return true;
}
} // namespace

void MainLoop()
{
    HostState& state = GetHostState();
    ITimeSource& clock = GetTimeSource();
    const double frequency = static_cast<double>(clock.GetFrequency());
    int64_t previous = clock.GetCounter();
    int64_t current = clock.GetCounter();
    TickStatistics stats{NowSeconds(clock), DBL_MAX, 0.0};
    TickInfo tick{0.0, 0};
    const double fixedTick = FixedTickSeconds();
    state.fixedTick = fixedTick;
    const double maxTick = MaxTickSeconds();
    const Window::Handle mainWindow = state.application ? state.application->m_machine.mainWindow : 0;

    for (;;)
    {
        if (!Drain(mainWindow, tick.tickNumber + 1))
            return;

        previous = current;
        current = clock.GetCounter();
        tick.tickNumber += 1;
        tick.seconds = static_cast<double>(current - previous) / frequency;
        state.runningTime += static_cast<float>(tick.seconds);

        PollController(state.runningTime);

        if (state.quit)
        {
            Window::PostQuitMessage(0);
            continue;
        }

        if (state.tickInterval != 0)
        {
            const int64_t elapsed = static_cast<int64_t>(tick.seconds * 1000.0);
            if (elapsed < state.tickInterval)
            {
                clock.Sleep(static_cast<uint32_t>(state.tickInterval - elapsed));
                current = clock.GetCounter();
                tick.seconds = static_cast<double>(current - previous) / frequency;
            }
        }
        if (fixedTick > 0.0)
            tick.seconds = fixedTick;
        else if (maxTick > 0.0 && tick.seconds > maxTick)
            tick.seconds = maxTick;

        RecordTick(stats, tick, clock);
        if (state.application)
            state.application->Update(tick);

        if (state.quit)
            Window::PostQuitMessage(0);
    }
}
} // namespace AppHost

/*
 * Lets a test run the host against a throwaway home folder, a hand-driven clock and an application
 * that records what the host does to it. The host calls into FakeApp, which notes start-up and
 * shut-down steps by name, copies events and ticks, and then runs the hooks a test has set, so a
 * test sets answers before the run and reads the records after it. The clock, the bug collector
 * and the log callback are process-wide settings of the host and its libraries. ResetAll therefore
 * comes first and a test's own clock after it, since the reset also takes the time source away.
 */
#pragma once
// Shared pieces of the host tests: a temporary home folder, a fake clock, a recording
// application and a capture of log lines.
#include "AppHost/AppHost.h"
#include "AppHost/BugCollector.h"
#include "AppHost/HostEvent.h"
#include "AppHost/HostState.h"

#include "Platform/Log.h"
#include "Events/Tests/TelemetryCapture.h"
#include "Platform/TextHash.h"
#include "Platform/Utf.h"
#include "Window/Window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace HostTest
{
// Points HOME at a fresh temporary folder (XDG_DOCUMENTS_DIR unset) for the test's life.
class TempHome
{
public:
    TempHome()
    {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array.
        char pattern[] = "/tmp/apphost-test-XXXXXX";
        const char* made = mkdtemp(pattern);
        m_path = made ? made : "/tmp";
        Save("HOME", m_oldHome, m_hadHome);
        Save("XDG_DOCUMENTS_DIR", m_oldXdg, m_hadXdg);
        setenv("HOME", m_path.c_str(), 1);
        unsetenv("XDG_DOCUMENTS_DIR");
        // Kept because a test or the host may change the working folder while the object lives.
        m_oldCwd = std::filesystem::current_path().string();
    }
    ~TempHome()
    {
        Restore("HOME", m_oldHome, m_hadHome);
        Restore("XDG_DOCUMENTS_DIR", m_oldXdg, m_hadXdg);
        // The error_code overloads report failure without throwing, which a destructor must not
        // do.
        std::error_code ignored;
        // The process leaves the temporary folder before the folder is deleted, so it does not
        // stay in a working folder that is gone.
        std::filesystem::current_path(m_oldCwd, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::string& Path() const { return m_path; }
    // Only builds the name; the folder is not created here.
    std::string Documents() const { return m_path + "/Documents"; }

private:
    // The flag tells an unset variable from an empty one, so that Restore can unset it again
    // instead of leaving it empty. The value is copied because a later setenv may invalidate the
    // pointer from getenv.
    static void Save(const char* name, std::string& value, bool& had)
    {
        const char* old = std::getenv(name);
        had = old != nullptr;
        value = old ? old : "";
    }
    static void Restore(const char* name, const std::string& value, bool had)
    {
        if (had)
            setenv(name, value.c_str(), 1);
        else
            unsetenv(name);
    }
    std::string m_path, m_oldHome, m_oldXdg, m_oldCwd;
    bool m_hadHome = false, m_hadXdg = false;
};

// A clock that moves only when told to (or when the host sleeps on it).
class FakeClock final : public AppHost::ITimeSource
{
public:
    int64_t GetCounter() override { return m_now; }
    // One count is one nanosecond, so a millisecond is 1000000 counts.
    int64_t GetFrequency() override { return 1000000000; }
    // Returns at once and moves the clock by exactly the time asked for: Sleep(16) adds 16000000
    // counts. The list keeps the requests in order, which lets a test check the pacing tick by
    // tick.
    void Sleep(uint32_t milliseconds) override
    {
        sleeps.push_back(milliseconds);
        m_now += static_cast<int64_t>(milliseconds) * 1000000;
    }
    // Stands for time spent working, so it is not added to sleeps. Fractions of a millisecond
    // count: 0.5 adds 500000.
    void AdvanceMs(double milliseconds) { m_now += static_cast<int64_t>(milliseconds * 1000000.0); }
    std::vector<uint32_t> sleeps;

private:
    int64_t m_now = 1000000000;
};

// A copy of what HandleEvent saw.
struct SeenEvent
{
    AppHost::HostEventType type = AppHost::HostEventType::Close;
    // Copied from the event for all types, also for those without a case in HandleEvent.
    int32_t size = 0;
    int32_t a = 0; // key code, action, x, stick, monitor width, cursor, count...
    int32_t b = 0; // y, monitor height, pointer id...
    // The meaning depends on the type: repeat, double press, unchanged stick, primary monitor or
    // device arrival.
    bool flag = false;
    float x = 0, y = 0;
    // Owned copies, so they can be read after the run, when the host's event is gone.
    std::vector<std::string> files;
    std::u16string text;
};

// Only start-up and shut-down steps go into calls. Events and ticks have their own lists, so the
// order of the steps can be compared as a whole however many ticks ran.
class FakeApp : public AppHost::IApplication
{
public:
    int32_t preInitResult = 0, initialInitResult = 0, guiInitResult = 0;
    bool handleResult = false;
    bool keepRunningOnClose = false;
    std::vector<std::string> calls;
    std::vector<SeenEvent> events;
    std::vector<AppHost::TickInfo> ticks;
    // The hooks get the application itself, so a lambda without captures can reach m_machine and
    // m_settings.
    std::function<void(FakeApp&, const AppHost::TickInfo&)> onUpdate;
    std::function<void(FakeApp&)> onPreInit;
    std::vector<int32_t> reportedKinds;

    int32_t PreInit() override
    {
        calls.push_back("PreInit");
        // These values are set before the hook runs, so onPreInit can override them. Setting them
        // after it would undo what a test asked for. With zero sizes a run starts neither the temp
        // heap nor job threads.
        m_settings.tempHeapSize = 0;
        m_settings.jobThreadCount = 0;
        m_settings.clearLogFolderAtStart = false;
        if (onPreInit)
            onPreInit(*this);
        return preInitResult;
    }
    int32_t InitialInit() override
    {
        calls.push_back("InitialInit");
        return initialInitResult;
    }
    int32_t GUIInit() override
    {
        calls.push_back("GUIInit");
        return guiInitResult;
    }
    bool HandleEvent(AppHost::HostEvent& event) override;
    void Update(const AppHost::TickInfo& tick) override
    {
        // Recorded before the hook, so the current tick is already the last entry when the hook
        // looks.
        ticks.push_back(tick);
        if (onUpdate)
            onUpdate(*this, tick);
    }
    int32_t GUIShutdown() override
    {
        calls.push_back("GUIShutdown");
        return 0;
    }
    // The reason becomes part of the text, so one comparison of calls checks both the order and
    // the way out.
    void FinalShutdown(int32_t reason) override { calls.push_back("FinalShutdown(" + std::to_string(reason) + ")"); }
    void ReportError(const char16_t*, const AppHost::ErrorInfo& error) override { reportedKinds.push_back(error.kind); }
    std::vector<AppHost::HostEventType> Types() const
    {
        std::vector<AppHost::HostEventType> types;
        for (const SeenEvent& e : events)
            types.push_back(e.type);
        return types;
    }
};

inline bool FakeApp::HandleEvent(AppHost::HostEvent& event)
{
    using T = AppHost::HostEventType;
    // The type tag decides which derived class the event is cast to, so a case must name the class
    // that belongs to its tag; static_cast checks nothing at run time.
    SeenEvent seen;
    seen.type = event.type;
    seen.size = event.size;
    switch (event.type)
    {
    case T::Close:
        // The one case that writes to the event: the wish to go on is given through keepRunning,
        // not through the return value.
        if (keepRunningOnClose)
            static_cast<AppHost::HostEventClose&>(event).keepRunning = true;
        break;
    case T::KeyDown:
        seen.a = static_cast<const AppHost::HostEventKeyDown&>(event).keyCode;
        seen.flag = static_cast<const AppHost::HostEventKeyDown&>(event).repeat;
        break;
    case T::KeyUp:
        seen.a = static_cast<const AppHost::HostEventKeyUp&>(event).keyCode;
        break;
    case T::PadButtonDown:
        seen.a = static_cast<const AppHost::HostEventPadButtonDown&>(event).keyCode;
        seen.flag = static_cast<const AppHost::HostEventPadButtonDown&>(event).doublePress;
        break;
    case T::PadButtonUp:
        seen.a = static_cast<const AppHost::HostEventPadButtonUp&>(event).keyCode;
        break;
    case T::PadStick:
    {
        const auto& e = static_cast<const AppHost::HostEventPadStick&>(event);
        seen.a = e.stick;
        seen.x = e.x;
        seen.y = e.y;
        seen.flag = e.unchanged;
        break;
    }
    case T::MouseMove:
        seen.a = static_cast<const AppHost::HostEventMouseMove&>(event).x;
        seen.b = static_cast<const AppHost::HostEventMouseMove&>(event).y;
        break;
    case T::MouseButton:
        seen.a = static_cast<const AppHost::HostEventMouseButton&>(event).action;
        break;
    case T::PointerDown:
    case T::PointerMove:
        seen.a = static_cast<const AppHost::HostEventPointer&>(event).x;
        seen.b = static_cast<const AppHost::HostEventPointer&>(event).pointerId;
        break;
    case T::MonitorChanged:
    {
        const auto& e = static_cast<const AppHost::HostEventMonitorChanged&>(event);
        seen.a = e.monitorWidth;
        seen.b = e.monitorHeight;
        seen.flag = e.primary;
        break;
    }
    case T::ImeComposition:
    {
        const auto& e = static_cast<const AppHost::HostEventImeComposition&>(event);
        seen.a = e.cursor;
        seen.text = e.text;
        break;
    }
    case T::DropFiles:
    {
        const auto& e = static_cast<const AppHost::HostEventDropFiles&>(event);
        // The count bounds the loop below. Of the drop position only y is kept.
        seen.a = e.count;
        for (int32_t i = 0; i < e.count; ++i)
            seen.files.emplace_back(e.files[i]);
        seen.b = e.y;
        break;
    }
    case T::ArxTagTap:
        seen.text = static_cast<const AppHost::HostEventArxTagTap&>(event).text;
        break;
    case T::ArxDevice:
        seen.flag = static_cast<const AppHost::HostEventArxDevice&>(event).arrived;
        seen.a = static_cast<const AppHost::HostEventArxDevice&>(event).value;
        break;
    case T::SessionEnd:
        seen.a = static_cast<const AppHost::HostEventSessionEnd&>(event).value;
        break;
    default:
        break;
    }
    // Recorded whatever handleResult says, so events shows all that arrived and not only what was
    // handled.
    events.push_back(seen);
    return handleResult;
}

// Collects the text sent to one log file while alive.
class LogCapture
{
public:
    explicit LogCapture(const char16_t* file) : m_file(file)
    {
        // Set before the callback is installed, so that the first line already finds its object;
        // the destructor goes the other way round. There is one such pointer, so only one capture
        // may be alive at a time. Sink does not pass lines on to the previous callback.
        Current() = this;
        m_previous = EXP_GetLogEventCallback();
        EXP_SetLogEventCallback(&LogCapture::Sink);
    }
    ~LogCapture()
    {
        EXP_SetLogEventCallback(m_previous);
        Current() = nullptr;
    }
    std::vector<std::string> Lines()
    {
        // Returns a copy made under the lock, because lines may arrive from other threads. Count
        // must not take the lock itself: it calls this method, and the mutex is not recursive.
        std::lock_guard<std::mutex> guard(m_lock);
        return m_lines;
    }
    // Counts lines, not occurrences: a line that holds the text twice adds 1.
    size_t Count(const std::string& part)
    {
        size_t n = 0;
        for (const std::string& line : Lines())
            n += line.find(part) != std::string::npos ? 1 : 0;
        return n;
    }

private:
    // The callback is a plain function without an object, so this is how Sink finds the capture.
    static LogCapture*& Current()
    {
        static LogCapture* current = nullptr;
        return current;
    }
    static void Sink(const char16_t* name, const void* text, uint32_t length, uint32_t)
    {
        LogCapture* self = Current();
        if (!self || !name || std::u16string(name) != self->m_file)
            return;
        std::lock_guard<std::mutex> guard(self->m_lock);
        // The length sets the end of the text; no terminating zero is relied on.
        self->m_lines.emplace_back(static_cast<const char*>(text), length);
    }
    std::u16string m_file;
    Platform::LogEventCallback m_previous = nullptr;
    std::mutex m_lock;
    std::vector<std::string> m_lines;
};

// Telemetry records of a category and name queued since the last clear.
inline std::vector<Telemetry::EventRecord> EventsNamed(const char* category, const char* name)
{
    return TelemetryTest::Named(category, name);
}

// Host, window layer and telemetry back to a clean start.
inline void ResetAll()
{
    Window::ResetForTests();
    AppHost::ResetHostState();
    AppHost::SetDisplayHooks(nullptr);
    // Drops a clock that may live on a test's stack. A test that wants one must install it after
    // this call.
    AppHost::SetTimeSource(nullptr);
    TelemetryTest::Clear();
    // A run leaves its collector in place (as a process would until it ends).
    AppHost::SetBugCollector(nullptr);
}
} // namespace HostTest

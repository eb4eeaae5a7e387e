/*
 * Gives the event tests one-time registration, capture of log lines and draining of queued events.
 * The log handler is a plain function, so the wanted file name and the captured lines sit in
 * variables shared by the whole process under one mutex, which leaves room for one capture at a
 * time. Registration also hands gtest an environment whose teardown destroys the systems after the
 * last test.
 */
#include "EventsTestSupport.h"

#include "Platform/Log.h"

#include <mutex>

namespace EventsTest
{

namespace
{

std::mutex s_Mutex;
std::u16string s_File;
std::vector<std::string> s_Lines;
Platform::LogEventCallback s_Previous = nullptr;

void Capture(const char16_t* name, const void* text, uint32_t length, uint32_t)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    if (name && s_File == name)
        s_Lines.emplace_back(static_cast<const char*>(text), length);
}

class Environment : public ::testing::Environment
{
public:
    void TearDown() override { Events::DestroySystems(); }
};

} // namespace

void EnsureRegistered()
{
    // The initializer of a function-local static runs once, even if several threads arrive
    // together, so later calls cost nothing.
    static const bool s_bDone = [] {
        SequenceEventSystem::RegisterEvents();
        SerialEventSystem::RegisterEvents();
        LocalMachineEventSystem::RegisterEvents();
        GameCoreEventSystem::RegisterEvents();
        g_EventSystemSerial.m_uSystemId = 22;
        g_EventSystemLocalMachine.m_uSystemId = 23;
        g_EventSystemGameCore.m_uSystemId = 24;
        ::testing::AddGlobalTestEnvironment(new Environment);
        return true;
    }();
    (void)s_bDone;
}

LogCapture::LogCapture(const char16_t* file)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    s_File = file;
    s_Lines.clear();
    s_Previous = EXP_GetLogEventCallback();
    EXP_SetLogEventCallback(&Capture);
}

LogCapture::~LogCapture()
{
    EXP_SetLogEventCallback(nullptr);
    std::lock_guard<std::mutex> lock(s_Mutex);
    s_File.clear();
}

std::vector<std::string> LogCapture::Lines() const
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    return s_Lines;
}

size_t LogCapture::CountContaining(const std::string& text) const
{
    size_t count = 0;
    // Lines() copies under the lock, so the search runs without it. A line holding the text twice
    // counts once.
    for (const std::string& line : Lines())
        count += line.find(text) != std::string::npos;
    return count;
}

void DrainAll()
{
    // Several rounds, because a record posted by a listener during one publish is dispatched by a
    // later one.
    for (int i = 0; i < 3; ++i)
    {
        EventSystem_Sequence::Publish();
        EventSystem_GameCore::Publish();
        EventSystem_NonSerial::Publish();
        EventSystem_Serial::Publish();
        EventSystem_LocalMachine::Publish();
    }
}

} // namespace EventsTest

#pragma once
// Shared by the gameplay-host tests: a temporary home with its Logs folder, the application
// object (main thread and documents folder), the event systems registered for the test, the
// sample gameplay library and its trace, and a capture of one log file's sink lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "App/GameCoreSupport/Context/Tests/PythonOracle.h"
#include "GameCore/GameContext.h"
#include "GameCore/Sample/SampleStats.h"

namespace App
{
class Vlq6App;
}

namespace GameCoreTest
{
extern const char16_t* const kSamplePath;
extern const char16_t* const kNoDestroyPath;
extern const char16_t* const kNullCreatePath;

class GameCoreFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The loading sequence of the content side: clear, unload, load, create, host
    // services, set on the controller, release. Null when any step fails.
    GameCore::GameContext* LoadSample(const char16_t* path = kSamplePath);
    // The sample's counters (the context answers a sample-only identity).
    static GameCoreSample::SampleStats* Stats(GameCore::GameContext* context);
    // The trace lines, without the thread names.
    std::vector<std::string> Trace() const;
    // The trace lines with "<what>\t<thread>".
    std::vector<std::string> TraceWithThreads() const;
    void ClearTrace() const;
    std::string ReadLog(const std::string& name) const;
    // The user's documents folder as the host records it for the application.
    void SetDocumentsFolder(const std::string& folder);

    std::string m_Home;
    std::string m_TracePath;
    App::Vlq6App* m_pApp = nullptr;
};

// Lines sent to one log file through the log sink while alive.
class SinkCapture
{
public:
    explicit SinkCapture(const char16_t* file);
    ~SinkCapture();
    std::vector<std::string> Lines() const;
};

// The whole records of one event type waiting in the local-machine queue, header included.
std::vector<std::vector<uint8_t>> LocalMachineRecords(uint32_t type);
} // namespace GameCoreTest

#pragma once
// The graphics and AI benchmarks: a run warms up, measures every frame (graphics) or turn
// (AI) until a budget is spent, writes the raw times as CSV into the Logs folder and reports
// its result. Runs start from the command line ("-benchmark"), from scripts (the "Benchmark"
// table) or from the game view's console. All state is process-wide; main thread only,
// except the command-line start, which runs under the UI-context lock.
#include <cstdint>
#include <string>
#include <vector>

struct lua_State;
namespace KilnUI
{
class ContextBase;
}

class BenchmarkSystem
{
public:
    enum Mode : int32_t
    {
        kGraphics = 0,
        kAI = 1,
    };
    enum State : int32_t
    {
        kIdle = 0,
        kWarmingUp = 1,
        kMeasuring = 2,
        kResults = 3,
    };
    static constexpr int32_t kNoLimit = -1;

    // What "-benchmark" and its options ask for (every argument after the first
    // "-benchmark" is an option).
    struct CommandLine
    {
        bool present = false;
        int32_t mode = kGraphics;
        std::string name; // the dated default when "file=" is missing
        int32_t frames = kNoLimit;
        int32_t turns = kNoLimit;
        float seconds = 0.0f; // 0 with hasTime false: no time budget
        bool hasTime = false;
    };
    static CommandLine ReadCommandLine(int32_t argumentCount, char** arguments);
    // Reads the command line and, with "-benchmark", prepares automation and starts the run.
    static void ParseCommandLine(int32_t argumentCount, char** arguments);

    // Starts a run, stopping any active one. seconds < 0 means no time budget.
    static void Start(int32_t mode, int32_t warmUpFrames, int32_t frames, int32_t turns, float seconds,
                      const char* name);
    static void StartForFrames(int32_t mode, int32_t warmUpFrames, int32_t frames, const char* name);
    // Sets up the harness's parameter and script sets for a benchmark game and queues
    // RunBenchmark; an empty or missing save makes it a new game.
    static void SetupAutomation(const char* saveName, int32_t saveDirectory);
    static void Update(float seconds, bool stillLoading);
    static void Stop();
    // Program exit: ends a run still going while the UI its panels live in still exists,
    // writing nothing and queueing nothing.
    static void Shutdown();
    static bool IsRunning();
    static bool IsMeasuring();
    static int32_t GetState();
    static int32_t GetMode();
    static bool IsAutomationDriven();
    // The CSV's name without ".csv".
    static std::string GetResultName();
    static float GetPercentile99();
    // The measured frame times (ms) of the current or finished run, until it is stopped.
    static std::vector<float> GetFrameTimesMs();
    // The run's panels, made from "Vlq6_BenchmarkContext" while a UI manager exists; null
    // without a run or without a manager.
    static KilnUI::ContextBase* GetContext();
    // Stops any run and clears the started-from-command-line flag, which a run never clears
    // (tests run many cases in one process).
    static void ResetForTests();
    // Counts a turn of the local observer (flag set): turn budget, AI turn time.
    static void OnPlayerTurnActivated(const void* payload);

    // Gives the thread a read-only view of the "Benchmark" library.
    static void RegisterLua(lua_State* mainState, lua_State* thread);

    // "Benchmark-YYYYMMDD-hhmmss" from the local date and time.
    static std::string DefaultResultName();
    // A plain file name: not empty, at most 200 characters, no '/', '\', "..", control
    // characters or leading '.'.
    static bool IsPlainResultName(const char* name);
};

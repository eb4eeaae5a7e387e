// The GC lock and the shared log files against what they are built from. Run by hand in a
// Release build: App_Bench --benchmark_filter=GameCore
//   an uncontended GC-lock pair should cost at most 1.5x a recursive mutex pair plus two
//   monotonic clock reads; a 60-byte LogFile::Printf at most 1.3x snprintf plus pwrite.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include "App/GameCoreSupport/Configuration/LogFile.h"
#include "App/GameCoreSupport/Configuration/LogFileSet.h"
#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "App/Vlq6App.h"
#include "Platform/Utf.h"

namespace
{
// 59 characters; the file adds the newline: 60 bytes a line.
constexpr const char* kLine = "a bench line of the shared log files: sixty bytes, its end.";
static_assert(std::char_traits<char>::length(kLine) == 59);

void GameCore_LockPair(benchmark::State& state)
{
    GameCoreController* controller = GameCoreController::Get();
    for (auto _ : state)
    {
        controller->LockGameCore();
        controller->UnlockGameCore();
    }
}
BENCHMARK(GameCore_LockPair);

void GameCore_LockPairReference(benchmark::State& state)
{
    std::recursive_mutex mutex;
    timespec now{};
    for (auto _ : state)
    {
        clock_gettime(CLOCK_MONOTONIC, &now);
        mutex.lock();
        clock_gettime(CLOCK_MONOTONIC, &now);
        benchmark::DoNotOptimize(now);
        mutex.unlock();
    }
}
BENCHMARK(GameCore_LockPairReference);

// A temporary documents folder for the log files of one benchmark.
struct TemporaryLogs
{
    TemporaryLogs()
    {
        char pattern[] = "/tmp/aurevant6-bench-XXXXXX";
        folder = mkdtemp(pattern);
        const std::u16string documents = Platform::Utf8ToUtf16(folder);
        documents.copy(app.m_machine.documentsFolder, documents.size());
        app.m_machine.documentsFolder[documents.size()] = u'\0';
    }
    ~TemporaryLogs()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    App::Vlq6App app;
    std::string folder;
};

void GameCore_LogFilePrintf(benchmark::State& state)
{
    TemporaryLogs logs;
    LogFileSet* set = LogFileSet::Create();
    LogFile* file = set->OpenFile(u"Bench.log", 0, nullptr);
    for (auto _ : state)
        file->Printf("%s", kLine);
    state.SetBytesProcessed(state.iterations() * 60);
    set->Release();
}
BENCHMARK(GameCore_LogFilePrintf);

void GameCore_LogFilePrintfReference(benchmark::State& state)
{
    TemporaryLogs logs;
    const std::string path = logs.folder + "/Reference.log";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    char buffer[4096];
    off_t position = 0;
    for (auto _ : state)
    {
        const int n = std::snprintf(buffer, sizeof buffer, "%s", kLine);
        buffer[n] = '\n';
        position += ::pwrite(fd, buffer, static_cast<size_t>(n) + 1, position);
    }
    state.SetBytesProcessed(state.iterations() * 60);
    ::close(fd);
}
BENCHMARK(GameCore_LogFilePrintfReference);
} // namespace

// A whole run over a generated 4 MiB source (macros, #ifdef blocks, includes of small
// headers) against GNU cpp on the same files, both timed with the same clock in the same
// run. The goal: at most 1.5 times cpp's time. Without cpp the benchmark says so and skips.
#include "CPreprocessor/CPreprocessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

// POSIX leaves the declaration of environ to the program. RunCpp hands it to posix_spawnp so that
// the child gets this process's environment.
extern char** environ;

namespace
{
using Clock = std::chrono::steady_clock;

// The generated files; they go when the program ends.
struct Sources
{
    // The error_code overload reports a failed removal through its argument, so a folder that
    // cannot be deleted does not throw out of a destructor.
    ~Sources()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
    std::string mainPath;
    // The bytes of the file at mainPath, kept in memory so that our run needs no read of the main
    // file.
    std::string main;
};

// Built on the first call and shared by later ones, so writing the files stays out of the timed
// parts.
const Sources& GeneratedSources()
{
    static const Sources sources = [] {
        Sources s;
        // mkdtemp overwrites the six X characters in place, which is why the pattern is a writable
        // string.
        std::string pattern = (std::filesystem::temp_directory_path() / "cpp-bench-XXXXXX").string();
        s.folder = mkdtemp(pattern.data());
        for (int h = 0; h < 8; ++h)
        {
            std::ofstream header(s.folder / ("h" + std::to_string(h) + ".vyh"));
            // For h = 2 this defines MIX2 and SCALE2 as 3.0. The guard makes a repeated #include
            // of the same header add no tokens.
            header << "#ifndef H" << h << "_VYH\n#define H" << h << "_VYH\n"
                   << "#define MIX" << h << "(a, b, t) ((a) + ((b) - (a)) * (t))\n"
                   << "#define SCALE" << h << " " << h + 1 << ".0\n"
                   << "static const float header" << h << " = SCALE" << h << "; // shared\n#endif\n";
        }
        std::string& text = s.main;
        text = "#define FEATURE_0\n#define FEATURE_2\n#define OFFSET 0.5\n#define BASE float4(0, 0, 0, 1)\n"
               "#define MAX(a, b) ((a) > (b) ? (a) : (b))\n";
        for (int i = 0; text.size() < (4u << 20); ++i)
        {
            const std::string n = std::to_string(i);
            const std::string h = std::to_string(i % 8);
            if (i % 16 == 0)
                text += "#include \"h" + h + ".vyh\"\n";
            // Only FEATURE_0 and FEATURE_2 are defined, so rounds alternate between the branches:
            // round 4 keeps value4, round 5 tests FEATURE_1 and keeps other5.
            text += "#ifdef FEATURE_" + std::to_string(i % 4) + "\n";
            text += "float4 value" + n + " = MIX" + h + "(input.a" + n + ", input.b, SCALE" + h + ") + OFFSET;\n";
            text += "#else\nfloat4 other" + n + " = BASE; /* unused */\n#endif\n";
            // A new macro each round keeps the macro table growing. In round 7, MAX uses its first
            // argument twice, so LOCAL_7 appears as (0.5 * 7) on both sides of the '?'.
            text += "#define LOCAL_" + n + " (OFFSET * " + n + ")\n";
            text += "int k" + n + " = MAX(LOCAL_" + n + ", 3) + \"text " + n + "\"[0];\n";
        }
        s.mainPath = (s.folder / "main.vyk").string();
        // The temporary stream closes at the end of this statement, so the text is flushed before
        // cpp opens the file.
        std::ofstream(s.mainPath) << text;
        return s;
    }();
    return sources;
}

bool HaveCpp()
{
    return std::system("cpp --version > /dev/null 2>&1") == 0;
}

// Wall time in milliseconds from before the spawn until the child has ended, process start and
// file reading included; -1 when the spawn fails.
double RunCpp(const Sources& sources)
{
    const std::string include = sources.folder.string();
    std::vector<std::string> arguments = {"cpp", "-P",       "-undef", "-nostdinc", "-I", include, sources.mainPath,
                                          "-o",  "/dev/null"};
    // These pointers lead into the strings of arguments, which must stay unchanged until the
    // spawn. The null at the end marks where the list stops.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const Clock::time_point start = Clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, "cpp", nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(child, &status, 0);
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_PreprocessAgainstCpp(benchmark::State& state)
{
    if (!HaveCpp())
    {
        state.SkipWithError("cpp is not installed: nothing to compare with");
        return;
    }
    const Sources& sources = GeneratedSources();
    const std::string folder = sources.folder.string();
    const char* folders[] = {folder.c_str()};
    std::vector<char> text(sources.main.size() + 1);
    double ours = 0;
    double theirs = 0;
    size_t tokens = 0;
    for (auto _ : state)
    {
        // Each round starts from the same text and terminator, and the copy is made before the
        // clock starts.
        std::copy(sources.main.begin(), sources.main.end(), text.begin());
        text.back() = 0;
        CPreprocessor::DefaultIncludeHandler handler;
        handler.Init(folders, 1, true);
        CPreprocessor::TokenPool pool;
        pool.Init(nullptr);
        CPreprocessor::TokenList output;
        output.Init(&pool);
        CPreprocessor::MemoryPool strings;
        strings.Init(nullptr);

        const Clock::time_point start = Clock::now();
        const bool ok = CPreprocessor::Preprocess(text.data(), sources.mainPath.c_str(), &output, &strings, nullptr,
                                                  nullptr, &handler, &handler, nullptr, 0);
        ours += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (!ok)
        {
            state.SkipWithError("the generated source failed to preprocess");
            break;
        }
        // The count is read before the pool that holds the list's nodes is released.
        tokens = output.m_nCount;
        strings.Release();
        pool.Release();

        // cpp runs in the same iteration as our run, so a change in machine load tends to touch
        // both sums.
        theirs += RunCpp(sources);
    }
    const double iterations = static_cast<double>(state.iterations());
    // The framework's own time also covers set-up and cpp, so the comparison is in these counters.
    // Sums of 300 ms and 250 ms over 10 rounds give 30, 25 and a ratio of 1.2.
    state.counters["ours_ms"] = ours / iterations;
    state.counters["cpp_ms"] = theirs / iterations;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
    state.counters["tokens"] = static_cast<double>(tokens);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sources.main.size()));
}
BENCHMARK(BM_PreprocessAgainstCpp)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

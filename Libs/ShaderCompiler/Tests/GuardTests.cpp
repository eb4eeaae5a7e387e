// One compile at a time: a compile started while another runs fails at once with its line
// and leaves the running one alone.
#include "ShaderCompiler/Driver/CompileGuard.h"
#include "ShaderCompiler/ShaderCompiler.h"
#include "ShaderCompiler/Tests/CompilerTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace GuardTests
{
using ShaderCompilerTest::OutputCapture;

constexpr const char* kBusyLine = "Shader compile already running.\n";

size_t CountLines(const std::string& text, const std::string& line)
{
    size_t count = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size()))
        ++count;
    return count;
}

TEST(ShaderCompilerGuard, CompileWhileOneRunsFailsWithItsLine)
{
    VYK::CompileParameters params;
    params.target = VYK::TARGET_GLES2;

    // Another thread holds a compile open.
    ASSERT_TRUE(VYK::TryBeginCompile());
    bool failed = false;
    OutputCapture capture;
    std::thread second([&] { failed = VYK::RunShaderCompiler(params); });
    second.join();
    EXPECT_TRUE(failed);
    EXPECT_EQ(capture.Stderr(), kBusyLine);
    VYK::EndCompile();

    // Once it ended, the next compile runs.
    EXPECT_FALSE(VYK::RunShaderCompiler(params));
}

TEST(ShaderCompilerGuard, TwoThreadsAtOnceNeverCompileTogether)
{
    VYK::CompileParameters params;
    params.target = VYK::TARGET_GLES2;
    int refused = 0;
    OutputCapture capture;
    for (int round = 0; round < 50; ++round)
    {
        std::atomic<int> ready{0};
        bool results[2] = {};
        auto run = [&](int index) {
            ready.fetch_add(1);
            while (ready.load() < 2)
            {
            }
            results[index] = VYK::RunShaderCompiler(params);
        };
        std::thread first(run, 0);
        std::thread second(run, 1);
        first.join();
        second.join();
        // At least one ran; a refused one is the only way to fail here.
        EXPECT_FALSE(results[0] && results[1]);
        refused += results[0] + results[1];
    }
    EXPECT_EQ(CountLines(capture.Stderr(), kBusyLine), static_cast<size_t>(refused));
    RecordProperty("refused", refused);
}

} // namespace GuardTests

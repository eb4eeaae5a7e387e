// The command-line program as the build and developers run it.
#include "ShaderCompiler/Tests/CompilerTestSupport.h"

#include "CPreprocessor/TokenList.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace ToolTests
{
using ShaderCompilerTest::TemporaryWorkingFolder;

// Runs the command-line program as a child process and checks its exit status, its console text
// and the files it leaves behind. RunTool quotes the program path and merges the two output
// streams, and RunCommand starts the shell and collects the result. The tests that compile
// something hold a TemporaryWorkingFolder first, because they use relative paths such as
// "intermediates/". Tokens and ReadText turn the written files into something that can be compared
// with the output of cpp.
struct ToolRun
{
    int status;
    std::string output; // stdout and stderr together
};

// A status of -1 means that no exit code exists: either the pipe could not be opened or the
// process did not exit normally. A shell that cannot find the program still exits normally, with
// 127.
ToolRun RunCommand(const std::string& command)
{
    ToolRun run{-1, {}};
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[1024];
    size_t count = 0;
    // Reads to the end before pclose, since a child with much output would otherwise block on a
    // full pipe or be cut off. Appending by count keeps zero bytes in the output.
    while ((count = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        run.output.append(buffer, count);
    const int status = pclose(pipe);
    // pclose returns a wait status, not an exit code, and WEXITSTATUS has a meaning only when
    // WIFEXITED holds.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

ToolRun RunTool(const std::string& arguments)
{
    // popen reads just stdout, so 2>&1 is needed to see error messages. The arguments go to the
    // shell as they are, so callers must quote paths in them themselves.
    return RunCommand(std::string("'") + SHADER_COMPILER_TOOL_PATH + "' " + arguments + " 2>&1");
}

// The tokens of a text; with markers dropped, the ".i" files compare with plain cpp output.
std::vector<std::string> Tokens(const std::string& text, bool dropMarkers)
{
    // The text is rebuilt line by line, and getline removes the line end, so it is added back.
    // Without it the last token of one line would join the first of the next.
    std::string kept;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (!dropMarkers || line.rfind("#line ", 0) != 0)
            kept += line + "\n";
    CPreprocessor::TokenPool pool;
    pool.Init(nullptr);
    CPreprocessor::TokenList list;
    list.Init(&pool);
    list.AppendFromText(kept.c_str());
    std::vector<std::string> tokens;
    // Copies the characters into strings before the pool is released, so the result does not
    // depend on the pool's lifetime.
    for (CPreprocessor::TokenIterator it = list.Begin(); it != list.End(); ++it)
        tokens.emplace_back(it->m_pBegin, it->m_pEnd);
    pool.Release();
    return tokens;
}

// A file that cannot be opened gives an empty string, so a missing output file shows up as a
// failed comparison in the caller.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ShaderCompilerTool, HelpListsTheOptions)
{
    const ToolRun run = RunTool("--help");
    EXPECT_EQ(run.status, 0);
    for (const char* option : {"--include", "--define", "--target", "--flags", "--intermediates", "--no-cpp",
                               "--package", "--package-folder", "--output", "--verbose"})
        EXPECT_NE(run.output.find(option), std::string::npos) << option;
}

TEST(ShaderCompilerTool, ExitStatusFollowsTheCompile)
{
    struct Case
    {
        const char* arguments;
        int status;
        const char* expectedOutput; // null: only the status is checked
    };
    // Status 0 is a finished compile, 1 a compile that failed, and 2 a command line that was
    // refused: an unknown target, an unknown option, a malformed number or an option without its
    // value. "DX12" and "dx12" are both accepted. Where output is given it is compared whole, so
    // the order of the messages counts too.
    const Case cases[] = {
        {"--target DX12", 0, "Forced loading from binary shaderdef enabled.\n"},
        {"--target dx12 --flags 13 -I include -D _WINDOWS=1", 0,
         "DirectX 9 shader syntax compatibility enabled.\nForced loading from binary shaderdef enabled.\n"},
        {"--target Metal", 1,
         "Forced loading from binary shaderdef enabled.\nMetal compilation target is not supported in this "
         "build!\n"},
        {"--target Vulkan", 2, nullptr},
        {"--bogus", 2, nullptr},
        {"--flags x12", 2, nullptr},
        {"--package", 2, nullptr},
    };
    TemporaryWorkingFolder folder;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arguments);
        const ToolRun run = RunTool(c.arguments);
        EXPECT_EQ(run.status, c.status);
        if (c.expectedOutput)
        {
            EXPECT_EQ(run.output, c.expectedOutput);
        }
    }
}

TEST(ShaderCompilerTool, FixtureSourcesGiveIntermediatesThatMatchGnuCpp)
{
    // The shell returns a nonzero status when cpp is missing, and the test is then skipped instead
    // of failing.
    if (std::system("cpp --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "cpp is not installed";
    const std::string fixtures = std::string(SHADER_COMPILER_FIXTURES) + "/Preprocess";
    TemporaryWorkingFolder folder;
    // The folder stands for its sources.
    const ToolRun run = RunTool("--target DX12 --flags 0x2 -I '" + fixtures + "/include' '" + fixtures + "'");
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char* name : {"sky", "ground"})
    {
        SCOPED_TRACE(name);
        const std::string source = fixtures + "/" + name + ".vyk";
        // -undef and -nostdinc keep the host's own macros and headers out of the result. _DX and
        // _DX12 are defined by hand here, while the tool's command gets by with just the DX12
        // target. -P leaves out line markers, so this output needs no filtering, and dropping
        // stderr keeps warnings out of the tokens.
        const ToolRun cpp = RunCommand("cpp -P -undef -nostdinc -D_DX=1 -D_DX12=1 -I '" + fixtures + "/include' '" +
                                       source + "' 2>/dev/null");
        ASSERT_EQ(cpp.status, 0);
        const std::string intermediate = ReadText("intermediates/" + std::string(name) + ".i");
        EXPECT_NE(intermediate.find(" \"" + source + "\"\n"), std::string::npos) << "markers name the source";
        const std::vector<std::string> expected = Tokens(cpp.output, false);
        // Guards against two empty token lists comparing as equal.
        EXPECT_GT(expected.size(), 10u);
        EXPECT_EQ(Tokens(intermediate, true), expected);
    }
    // One file each for sky and ground. The broken source lies in a subfolder of the same
    // fixtures, so this count and the zero status also show that subfolders are not compiled
    // along.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator("intermediates"), std::filesystem::directory_iterator()), 2);
}

TEST(ShaderCompilerTool, PreprocessorMessagesCarryFileAndLine)
{
    const std::string source = std::string(SHADER_COMPILER_FIXTURES) + "/Preprocess/broken/broken.vyk";
    TemporaryWorkingFolder folder;
    const ToolRun run = RunTool("--target DX12 '" + std::string(SHADER_COMPILER_FIXTURES) + "/Preprocess/broken'");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "Forced loading from binary shaderdef enabled.\n" + source +
                              "(2): WARNING: WARNING: Generic #if directive not implemented!  Will evaluate as "
                              "'true'\n" +
                              source + "(3): ERROR: ERROR: Malformed hex literal\nError preprocessing: " + source +
                              "\n");
}

// Sources built to take the machine: each fails the compile with the file and line.
TEST(ShaderCompilerTool, HostileSourcesFailTheCompileCleanly)
{
    TemporaryWorkingFolder folder;
    std::string chain;
    for (int i = 1; i <= 30; ++i)
        chain += "#define D" + std::to_string(i) + " D" + std::to_string(i - 1) + " D" + std::to_string(i - 1) + "\n";
    std::ofstream("chain.vyk", std::ios::binary) << chain << "state s;\nD30\n";
    std::ofstream("nul.vyk", std::ios::binary) << std::string("int a;\nb\0c\n#include \"missing.h\"\n", 32);
    struct Case
    {
        const char* source;
        const char* message;
    };
    const Case cases[] = {
        {"chain.vyk", "chain.vyk(32): ERROR: ERROR: Expansion of macro 'D30' passes 4194304 tokens.\n"},
        {"nul.vyk", "nul.vyk(2): ERROR: ERROR: Invalid character.\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source);
        const ToolRun run = RunTool(std::string("--target DX12 --no-cpp ") + c.source);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, std::string("Forced loading from binary shaderdef enabled.\n") + c.message +
                                  "Error preprocessing: " + c.source + "\n");
    }
}

TEST(ShaderCompilerTool, VerbosePrintsTreesAndParseErrorsFailTheRun)
{
    TemporaryWorkingFolder folder;
    std::filesystem::create_directory("good");
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the tool reads it.
    std::ofstream("good/sets.vyk") << "samplerset S { ZhqSampler s; };\n";
    const ToolRun verbose = RunTool("--target DX12 -v good");
    EXPECT_EQ(verbose.status, 0) << verbose.output;
    EXPECT_NE(verbose.output.find("samplerset S[\n  variables[ \n  SamplerState0x0 variabledim[ s ],  ],  ]"),
              std::string::npos)
        << verbose.output;
    // The same source without -v must not print the tree.
    const ToolRun quiet = RunTool("--target DX12 good");
    EXPECT_EQ(quiet.output.find("samplerset"), std::string::npos) << quiet.output;

    std::filesystem::create_directory("bad");
    // The semicolon after "s" is missing, so the parser meets the closing brace where it expects
    // ";" or ",".
    std::ofstream("bad/broken.vyk") << "samplerset S { ZhqSampler s };\n";
    const ToolRun failed = RunTool("--target DX12 bad");
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.output.find("broken.vyk(1) : syntax error, unexpected }, expecting ; or ,\n"), std::string::npos)
        << failed.output;
    EXPECT_NE(failed.output.find("broken.vyk: parse error\n"), std::string::npos) << failed.output;
}

// Every good definition fixture compiles through extraction and linking; each bad one fails
// with the extraction message and nothing else does.
TEST(ShaderCompilerTool, DefinitionFixturesReportExtractionErrorsOnlyForTheBadOnes)
{
    const std::string fixtures = std::string(SHADER_COMPILER_FIXTURES) + "/Extract";
    TemporaryWorkingFolder folder;
    for (const char* good : {"lit_surface.vyk", "surface_package.vyk"})
    {
        SCOPED_TRACE(good);
        const ToolRun run = RunTool("--target DX12 '" + fixtures + "/" + good + "'");
        EXPECT_EQ(run.status, 0) << run.output;
        // The search is case-sensitive, so the "/Extract/" folder in a printed path does not
        // match.
        EXPECT_EQ(run.output.find("extraction"), std::string::npos) << run.output;
    }
    for (const char* bad : {"glsl_only_method.vyk", "include_cycle.vyk"})
    {
        SCOPED_TRACE(bad);
        const std::string source = fixtures + "/bad/" + bad;
        const ToolRun run = RunTool("--target DX12 '" + source + "'");
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.output.find(source + ": extraction compile error\n"), std::string::npos) << run.output;
    }
}

} // namespace ToolTests

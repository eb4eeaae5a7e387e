// Step 8: the sources of a compile through the preprocessor, with the target's defines,
// the caller's, the compiler's printers and the ".i" intermediates.
#include "CPreprocessor/TokenList.h"
#include "ShaderCompiler/Preprocess/ShaderPreprocess.h"
#include "ShaderCompiler/ShaderCompiler.h"
#include "ShaderCompiler/Tests/CompilerTestSupport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace ShaderPreprocessTests
{
using ShaderCompilerTest::OutputCapture;
using ShaderCompilerTest::TemporaryWorkingFolder;
using Strings = std::vector<std::string>;

// Runs small source files, written into a temporary folder, through the preprocessing step and
// compares the resulting tokens and the exact text printed to stdout and stderr. Most tests go
// through one helper that calls the step directly and copies everything it produced into plain
// strings; one goes through the whole driver instead. Failure is reported per file, so several
// tests add a good file after a bad one and check that it still comes out right. The last test
// reads the fixture sources themselves and checks the spelling of their includes.
void WriteFile(const std::string& path, const std::string& text)
{
    const std::filesystem::path file(path);
    // A bare file name has an empty parent path, which must not be passed to create_directories.
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Copies each token's character range into its own string, so the result outlives the token list
// and the pool behind it.
Strings Texts(const CPreprocessor::TokenList& list)
{
    Strings texts;
    for (CPreprocessor::TokenIterator it = list.Begin(); it != list.End(); ++it)
        texts.emplace_back(it->m_pBegin, it->m_pEnd);
    return texts;
}

// Each define the targets may set emits its own name when it is defined.
std::string DefineProbe()
{
    // The "has" prefix keeps the emitted token from being the macro name itself, which would be
    // replaced by its value. Tokens come out in the order of this list, and the expected lists
    // must follow it.
    std::string text;
    for (const char* name :
         {"_DX", "_DX9", "_DX11", "_DX12", "_OPENGL", "_GLES", "_GLES2", "_MANTLE", "_METAL", "_WINDOWS"})
        text += std::string("#ifdef ") + name + "\nhas" + name + "\n#endif\n";
    return text;
}

// What one call produced. tokens[i] belongs to the i-th file passed in, and is empty for a file
// that could not be opened.
struct StepRun
{
    int result;
    std::vector<Strings> tokens;
    std::string out;
    std::string err;
};

// Calls the step with plain C arrays built from the arguments. The pointer arrays refer to the
// caller's strings, which live until the call returns. Without an intermediates argument a null
// pointer is passed.
StepRun Preprocess(const std::vector<std::string>& files, VYK::Target target,
                   const std::vector<VYK::PoundDefine>& defines, const std::vector<std::string>& includeFolders = {},
                   const char* intermediates = nullptr)
{
    std::vector<const char*> names;
    for (const std::string& file : files)
        names.push_back(file.c_str());
    std::vector<const char*> folders;
    for (const std::string& folder : includeFolders)
        folders.push_back(folder.c_str());
    CPreprocessor::MemoryPool strings;
    strings.Init(nullptr);
    std::vector<VYK::SourceTokens> lists(files.size());
    StepRun run;
    {
        // The capture covers only this block, and its text must be fetched before the block ends.
        OutputCapture capture;
        run.result = VYK::PreprocessShaderFiles(
            names.data(), static_cast<uint32_t>(names.size()), folders.data(), static_cast<uint32_t>(folders.size()),
            defines.data(), static_cast<uint32_t>(defines.size()), target, lists.data(), strings, intermediates);
        run.out = capture.Stdout();
        run.err = capture.Stderr();
    }
    for (const VYK::SourceTokens& list : lists)
        run.tokens.push_back(Texts(list.list));
    // Order matters: the texts are already copied, then the lists go before the pool they were
    // given for their strings.
    lists.clear();
    strings.Release();
    return run;
}

TEST(ShaderPreprocess, TargetDefinesAndTheCallersDefines)
{
    TemporaryWorkingFolder folder;
    WriteFile("probe.vyk", DefineProbe());
    // Each case gives the full set of names that must be defined, so a define leaking from another
    // target fails as well. GLES2, for example, also counts as GLES and OPENGL, but not as DX. A
    // value outside the enumeration, such as 42, gets no defines and is no error.
    struct Case
    {
        VYK::Target target;
        std::vector<VYK::PoundDefine> defines;
        Strings expected;
    };
    const Case cases[] = {
        {VYK::TARGET_DX12, {{"_WINDOWS", "1"}}, {"has_DX", "has_DX12", "has_WINDOWS"}},
        {VYK::TARGET_DX11, {}, {"has_DX", "has_DX11"}},
        {VYK::TARGET_DX9, {}, {"has_DX", "has_DX9"}},
        {VYK::TARGET_GLES2, {}, {"has_OPENGL", "has_GLES", "has_GLES2"}},
        {VYK::TARGET_OPENGL, {}, {"has_OPENGL"}},
        {VYK::TARGET_MANTLE, {}, {"has_MANTLE"}},
        {VYK::TARGET_METAL, {}, {"has_METAL"}},
        {VYK::TARGET_XBOX, {}, {}},
        {VYK::TARGET_PS3, {}, {}},
        {static_cast<VYK::Target>(42), {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.target));
        const StepRun run = Preprocess({"probe.vyk"}, c.target, c.defines);
        EXPECT_EQ(run.result, 0);
        EXPECT_EQ(run.tokens[0], c.expected);
        EXPECT_EQ(run.out + run.err, "");
    }

    // A caller's define of a target's name wins; its value is the caller's text.
    WriteFile("value.vyk", "_DX12 _DX");
    // The caller's value is split into three tokens, while _DX, which the caller left alone, still
    // expands to the target's 1.
    const StepRun run = Preprocess({"value.vyk"}, VYK::TARGET_DX12, {{"_DX12", "caller + 2"}});
    EXPECT_EQ(run.tokens[0], (Strings{"caller", "+", "2", "1"}));
}

TEST(ShaderPreprocess, MissingFileDoesNotStopTheOthers)
{
    TemporaryWorkingFolder folder;
    WriteFile("a.vyk", "alpha");
    WriteFile("c.vyk", "gamma");
    const StepRun run = Preprocess({"a.vyk", "missing.vyk", "c.vyk"}, VYK::TARGET_DX12, {});
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.out, "Error opening: missing.vyk\n");
    // The failed file keeps its slot with an empty list, so the later results do not move up.
    EXPECT_EQ(run.tokens, (std::vector<Strings>{{"alpha"}, {}, {"gamma"}}));
}

TEST(ShaderPreprocess, MessagesNameTheIncludedFileWithErrorTwice)
{
    TemporaryWorkingFolder folder;
    WriteFile("inc/h.vyk", "fine\n#define Q\n0x\n");
    WriteFile("main.vyk", "#include \"h.vyk\"\n#if 1\n#endif\n");
    WriteFile("ok.vyk", "#ifdef _DX12\nok\n#endif\n");
    const StepRun run = Preprocess({"main.vyk", "ok.vyk"}, VYK::TARGET_DX12, {}, {"inc"});
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.err, "inc/h.vyk(3): ERROR: ERROR: Malformed hex literal\n");
    EXPECT_EQ(run.out, "Error preprocessing: main.vyk\n");
    EXPECT_EQ(run.tokens[1], (Strings{"ok"}));

    // With the header mended, the same main.vyk gets as far as its #if. A warning goes to stderr
    // but leaves the result at 0.
    WriteFile("inc/h.vyk", "fine\n");
    const StepRun warned = Preprocess({"main.vyk"}, VYK::TARGET_DX12, {}, {"inc"});
    EXPECT_EQ(warned.result, 0);
    EXPECT_EQ(warned.err, "main.vyk(2): WARNING: WARNING: Generic #if directive not implemented!  Will evaluate as "
                          "'true'\n");
    EXPECT_EQ(warned.tokens[0], (Strings{"fine"}));
}

TEST(ShaderPreprocess, ZeroByteFailsTheFileAtItsLine)
{
    TemporaryWorkingFolder folder;
    // The explicit length is needed because a plain literal would end at the zero byte. It is 7 +
    // 4 + 21 = 32 for the three lines and must be changed together with the text.
    WriteFile("nul.vyk", std::string("int a;\nb\0c\n#include \"missing.h\"\n", 32));
    WriteFile("ok.vyk", "ok\n");
    const StepRun run = Preprocess({"nul.vyk", "ok.vyk"}, VYK::TARGET_DX12, {});
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.err, "nul.vyk(2): ERROR: ERROR: Invalid character.\n");
    EXPECT_EQ(run.out, "Error preprocessing: nul.vyk\n");
    EXPECT_EQ(run.tokens[1], (Strings{"ok"}));
}

TEST(ShaderPreprocess, IntermediatesAreNamedAfterTheBaseName)
{
    TemporaryWorkingFolder folder;
    WriteFile("shaders/my_file.vyk", "#define N 4\nfloat x = N;\n\nint y;\n");
    // The folder is made here, before the step writes into it. The argument below carries its
    // trailing slash.
    std::filesystem::create_directory("out");
    const StepRun run = Preprocess({"shaders/my_file.vyk"}, VYK::TARGET_DX12, {}, {}, "out/");
    EXPECT_EQ(run.result, 0);
    std::ifstream in("out/my_file.i");
    ASSERT_TRUE(in.good());
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(),
              "\n#line 2 \"shaders/my_file.vyk\"\nfloat x = 4 ; \n#line 4 \"shaders/my_file.vyk\"\nint y ; ");
    // Exactly one file may be written for one source.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("out"), std::filesystem::directory_iterator()), 1);
}

TEST(ShaderPreprocess, DriverRunsTheStepAndFailsOnAFailedFile)
{
    TemporaryWorkingFolder folder;
    WriteFile("good.vyk", "#ifdef _WINDOWS\nstate s;\n#endif\n");
    WriteFile("bad.vyk", "#bogus\n");
    const char* sources[] = {"good.vyk"};
    const VYK::PoundDefine defines[] = {{"_WINDOWS", "1"}};
    VYK::CompileParameters params;
    params.target = VYK::TARGET_GLES2;
    params.Flags = VYK::FLAG_PRINT_INTERMEDIATES;
    params.asz_shader_list = sources;
    params.n_shader_files = 1;
    params.p_defines = defines;
    params.n_defines = 1;
    {
        OutputCapture capture;
        // The driver returns true on failure, so false here means success.
        EXPECT_FALSE(VYK::RunShaderCompiler(params));
        EXPECT_EQ(capture.Stderr(), "");
    }
    EXPECT_TRUE(std::filesystem::exists("intermediates/good.i"));

    const char* failing[] = {"good.vyk", "bad.vyk"};
    // The same params are used again with the target and defines unchanged. The list and its count
    // must be changed together, and good.vyk comes first to show that one failed file is enough to
    // fail the run.
    params.asz_shader_list = failing;
    params.n_shader_files = 2;
    params.Flags = 0;
    OutputCapture capture;
    EXPECT_TRUE(VYK::RunShaderCompiler(params));
    EXPECT_EQ(capture.Stderr(), "bad.vyk(1): ERROR: ERROR: Unrecognized preprocessor directive.\n");
    EXPECT_EQ(capture.Stdout(), "Error preprocessing: bad.vyk\n");
}

TEST(ShaderPreprocess, OurSourcesNameIncludesInTheirExactCase)
{
    // Names are matched as written on Linux, so a name that only matches in another letter
    // case would work elsewhere and fail here.
    const std::filesystem::path root = SHADER_COMPILER_FIXTURES;
    // Captures the name between quotes or angle brackets, with spaces allowed around the # and
    // before the name.
    const std::regex include(R"(^\s*#\s*include\s*["<]([^">]+)[">])");
    int checked = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    {
        const std::string extension = entry.path().extension().string();
        if (extension != ".vyk" && extension != ".vyh")
            continue;
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);)
        {
            std::smatch match;
            if (!std::regex_search(line, match, include))
                continue;
            const std::string name = match[1];
            bool found = false;
            // Lists the folders and compares names instead of asking whether the path exists,
            // because a file system that ignores case would accept the wrong spelling. An include
            // of "Common.vyh" is thus not satisfied by a file called common.vyh. Only the
            // including file's own folder and the shared include folder are searched, and a name
            // with a folder part never matches.
            for (const std::filesystem::path& folder : {entry.path().parent_path(), root / "Preprocess/include"})
                for (const auto& candidate : std::filesystem::directory_iterator(folder))
                    found |= candidate.path().filename() == name;
            EXPECT_TRUE(found) << entry.path() << " includes " << name;
            ++checked;
        }
    }
    // Without this, a root with no includes in it would pass without checking anything.
    EXPECT_GT(checked, 0);
}

} // namespace ShaderPreprocessTests

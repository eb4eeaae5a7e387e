// Step 9 of the driver: every file parsed in order, the first parse error ending the
// compile, empty files skipped and trees printed when asked.
#include "ShaderCompiler/ShaderCompiler.h"
#include "ShaderCompiler/Tests/CompilerTestSupport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace ParseStepTests
{
using ShaderCompilerTest::OutputCapture;
using ShaderCompilerTest::TemporaryWorkingFolder;

void WriteSource(const char* name, const std::string& text)
{
    std::ofstream(name, std::ios::binary) << text;
}

struct CompileRun
{
    bool failed;
    std::string out;
    std::string err;
};

CompileRun Compile(const char* const* files, uint32_t count, int32_t verbosity)
{
    VYK::CompileParameters params;
    params.target = VYK::TARGET_GLES2;
    params.asz_shader_list = files;
    params.n_shader_files = count;
    params.verbosity = verbosity;
    OutputCapture capture;
    CompileRun run;
    run.failed = VYK::RunShaderCompiler(params);
    run.out = capture.Stdout();
    run.err = capture.Stderr();
    return run;
}

TEST(ParseStep, ParseErrorInTheSecondOfThreeFiles)
{
    TemporaryWorkingFolder folder;
    WriteSource("a.vyk", "samplerset SA { ZhqSampler s; };\n");
    WriteSource("b.vyk", "samplerset SB {\n float x\n};\n");
    WriteSource("c.vyk", "samplerset SC { ZhqSampler c; };\n");
    const char* files[] = {"a.vyk", "b.vyk", "c.vyk"};
    const CompileRun run = Compile(files, 3, 1);
    EXPECT_TRUE(run.failed);
    // a's tree is printed; c is never parsed, so its tree never is.
    EXPECT_EQ(run.out, "decl[ \n samplerset SA[\n  variables[ \n  SamplerState0x0 variabledim[ s ],  ],  ]\n  ], "
                       "b.vyk(3) : syntax error, unexpected }, expecting ; or ,\nb.vyk: parse error\n");
    EXPECT_EQ(run.err, "");
    // Only the sources and the shader cache every run writes.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
    {
        if (entry.path().filename() != "VYK_SHADER_CACHE")
        {
            EXPECT_EQ(entry.path().extension(), ".vyk") << entry.path();
        }
    }
}

TEST(ParseStep, EmptyFilesAreSkippedAndTreesPrintedOnlyWhenAsked)
{
    TemporaryWorkingFolder folder;
    // The pragma's text keeps its blanks and line end, as the preprocessor hands it on.
    WriteSource("empty.vyk", "#pragma once\n");
    WriteSource("full.vyk", "samplerset SP { ZhqSampler s; };\n");
    const char* files[] = {"empty.vyk", "full.vyk"};
    const CompileRun quiet = Compile(files, 2, 0);
    EXPECT_FALSE(quiet.failed);
    EXPECT_EQ(quiet.out, "Generating glsl for full.vyk \n");
    EXPECT_EQ(quiet.err, "empty.vyk(1): WARNING: Can't understand pragma directive.  Text follows:\n  ' once\n' \n"
                         "empty.vyk(0): WARNING: VYK file contains no code\n");
    const CompileRun verbose = Compile(files, 2, 1);
    EXPECT_FALSE(verbose.failed);
    EXPECT_EQ(verbose.out, "decl[ \n samplerset SP[\n  variables[ \n  SamplerState0x0 variabledim[ s ],  ],  ]\n  ], "
                           "Generating glsl for full.vyk \n");
}

} // namespace ParseStepTests

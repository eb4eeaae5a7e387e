// The generated header compiles as C++ (against small stand-ins for the engine's support
// headers), and its enum lookups map every name's hash to its value and back, for our own
// shader sources and for a model of very long names.
#include "ShaderCompiler/Driver/CompileState.h"
#include "ShaderCompiler/Tests/CompilerTestSupport.h"
#include "ShaderCompiler/Tests/CppTestModel.h"
#include "ShaderCompiler/Tests/OurShaderSources.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace CppCompileTests
{
using CppTestModel::AddVariables;
using CppTestModel::Model;
using CppTestModel::Variable;
using ShaderCompilerTest::OutputCapture;
using ShaderCompilerTest::TemporaryWorkingFolder;

// Exit status and the merged output of a shell command.
std::pair<int, std::string> RunCommand(const std::string& command)
{
    std::string output;
    // Stays at -1 if the pipe cannot be opened, so callers that expect 0 see a failure.
    int status = -1;
    if (std::FILE* pipe = popen((command + " 2>&1").c_str(), "r"))
    {
        char chunk[4096];
        size_t count = 0;
        while ((count = std::fread(chunk, 1, sizeof(chunk), pipe)) > 0)
            output.append(chunk, count);
        // This is the wait status, not the bare exit code; zero still means that the command
        // exited with 0.
        status = pclose(pipe);
    }
    return {status, output};
}

std::string Compiler()
{
    return "g++ -std=c++20 -w -I" SHADER_COMPILER_FIXTURES "/Cpp/stubs -I" SHADER_COMPILER_FIXTURES "/../../..";
}

// A program that checks every lookup: the hash of each name gives its value, and the value of
// each name of a lookup without overlapping ordinals gives that name back.
std::string RoundTripProgram(const VYK::CppOutputContext& context, const std::string& headerName)
{
    VYK::CppPrinter out;
    // The lookups are printed inside the namespace that is opened here and closed before main.
    out.Print("#include \"%s\"\n#include <cstdio>\nnamespace Graphics {\n", headerName.c_str());
    for (const VYK::CppEnum& e : context.enums)
        out.PrintEnumLookups(e);
    out.PrintPackageSlotLookups(context.packageSlotEnums);
    // This text passes through a format string, so "%%s" reaches the program as "%s".
    out.Print(
        "\n}\nusing namespace Graphics;\nstatic int failures = 0;\n"
        "static void Check(bool ok, const char* what) { if (!ok) { std::printf(\"%%s\\n\", what); ++failures; } }\n"
        "int main() {\n");
    // Counted while the program is written and printed into its last line, so a program that
    // checks nothing can be told from one that passes.
    uint32_t checks = 0;
    for (const VYK::CppEnum& e : context.enums)
    {
        const std::string q = e.Qualifier();
        for (const VYK::CppEnumEntry& entry : e.entries)
        {
            // The enumerator as C++ code spells it: qualifier, prefix and short name.
            const std::string value = q + e.prefix + entry.shortName;
            // The hash is taken from the full name, while the name lookup below gives back prefix
            // and short name.
            out.Print("    Check(getEnumByHash_%s(0x%xu) == %s, \"hash of %s\");\n", e.name.c_str(),
                      VYK::HashName(entry.fullName), value.c_str(), entry.fullName.c_str());
            // Only enums marked consecutive are also checked from value to name.
            if (e.consecutive)
                out.Print("    Check(std::strcmp(getEnumName_%s(%s), \"%s%s\") == 0, \"name of %s\");\n",
                          e.name.c_str(), value.c_str(), e.prefix.c_str(), entry.shortName.c_str(), value.c_str());
            // Counts entries, not calls: an entry checked in both directions still adds one.
            ++checks;
        }
    }
    // Pointers to members let one loop serve the three slot enums of a package.
    struct Kind
    {
        const VYK::CppEnum VYK::PackageSlotEnums::*member;
        bool VYK::PackageSlotEnums::*present;
        const char* lookup;
        // Whether the last entry of the enum is looked up too.
        bool withCount;
    };
    const Kind kinds[] = {
        {&VYK::PackageSlotEnums::samplerSlots, &VYK::PackageSlotEnums::hasSamplerSlots, "SAMPLER_SLOT", true},
        {&VYK::PackageSlotEnums::textureSlots, &VYK::PackageSlotEnums::hasTextureSlots, "TEXTURE_SLOT", false},
        {&VYK::PackageSlotEnums::shaderMethods, &VYK::PackageSlotEnums::hasShaderMethods, "SHADER_METHOD", true}};
    for (const VYK::PackageSlotEnums& package : context.packageSlotEnums)
        for (const Kind& kind : kinds)
        {
            // A package need not have all three kinds; those it lacks are skipped.
            if (!(package.*kind.present))
                continue;
            const VYK::CppEnum& e = package.*kind.member;
            // Without the last entry, a texture enum of four entries gets three checks.
            const size_t count = kind.withCount ? e.entries.size() : e.entries.size() - 1;
            for (size_t i = 0; i < count; ++i)
            {
                const char* name = e.entries[i].shortName.c_str();
                // Here the short name is hashed, unlike the full name used for the enums above.
                // The SP_ argument selects the package, so equal slot names in two packages are
                // looked up separately.
                out.Print("    Check(getEnumByHash_SP_%s(SP_%s, 0x%xu) == uint(%s::%s::%s), \"%s slot %s\");\n",
                          kind.lookup, package.packageName.c_str(), VYK::HashName(name), package.packageName.c_str(),
                          e.name.c_str(), name, package.packageName.c_str(), name);
                ++checks;
            }
        }
    // The exit code is 0 or 1 rather than the number of failures, because a shell status keeps
    // only eight bits and 256 failures would read as success.
    out.Print("    std::printf(\"%%d failures of %u\\n\", failures);\n    return failures != 0;\n}\n", checks);
    return out.Text();
}

// Writes the header and the round-trip program, builds and runs it; the program's output.
std::string BuildAndRun(VYK::CppOutputContext& context, const std::string& header)
{
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before the compiler reads it. The names are relative, so the caller must already be inside
    // its temporary folder.
    std::ofstream("Generated.h", std::ios::binary) << header;
    // The header is first compiled by itself, which shows that it does not depend on anything
    // included before it.
    const auto syntax = RunCommand(Compiler() + " -fsyntax-only -x c++ Generated.h");
    EXPECT_EQ(syntax.first, 0) << syntax.second;
    std::ofstream("RoundTrip.cpp", std::ios::binary) << RoundTripProgram(context, "Generated.h");
    const auto build = RunCommand(Compiler() + " -O0 -o RoundTrip RoundTrip.cpp");
    EXPECT_EQ(build.first, 0) << build.second;
    // With no program to run, the empty result also fails the caller's check for "0 failures of ".
    if (build.first != 0)
        return {};
    const auto run = RunCommand("./RoundTrip");
    EXPECT_EQ(run.first, 0) << run.second;
    return run.second;
}

TEST(CppGeneratedCode, OurShaderHeaderCompilesAndItsLookupsRoundTrip)
{
    TemporaryWorkingFolder folder;
    ShaderCompilerTest::OurShaderSources sources(VYK::FLAG_ENABLE_RELOAD | VYK::FLAG_DX9_SYNTAX);
    // Set before the compile state is built from these parameters.
    sources.params.sz_output_file = "Generated";
    VYK::CompileState state(sources.params);
    {
        // The inner scope gives the streams back before the header is built and run.
        OutputCapture capture;
        // True means failure. On that path Stderr() also stops the capture, so the text can be
        // shown.
        ASSERT_FALSE(VYK::RunStepsThrough(state, 24)) << capture.Stderr();
    }
    CppTestModel::HeaderRun run(state.definitions, "Generated");
    ASSERT_TRUE(run.written);
    VYK::CppOutputContext& context = run.context;
    const std::string& header = run.header;
    EXPECT_FALSE(context.packageSlotEnums.empty());
    const std::string result = BuildAndRun(context, header);
    EXPECT_TRUE(result.starts_with("0 failures of ")) << result;
    // A program without checks would print "0 failures of 0" and pass the line above.
    EXPECT_NE(result, "0 failures of 0\n") << "nothing was checked";
}

TEST(CppGeneratedCode, TheCompileWritesTheHeaderBesideTheOutputPath)
{
    TemporaryWorkingFolder folder;
    ShaderCompilerTest::OurShaderSources sources(VYK::FLAG_DX9_SYNTAX);
    VYK::CompileParameters& params = sources.params;
    params.sz_output_file = "ShaderAutoGen";
    OutputCapture capture;
    ASSERT_FALSE(VYK::RunShaderCompiler(params));
    // Reading Stdout() ends the first capture, so the second one below starts from the real
    // streams.
    EXPECT_NE(capture.Stdout().find("writing ShaderAutoGen.h\n"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists("ShaderAutoGen.h"));
    params.Flags |= VYK::FLAG_NO_CPP;
    // The first run's header has to go, or its presence would look like output of the second run.
    std::filesystem::remove("ShaderAutoGen.h");
    OutputCapture quiet;
    ASSERT_FALSE(VYK::RunShaderCompiler(params));
    EXPECT_FALSE(std::filesystem::exists("ShaderAutoGen.h")) << "no C++ was asked for";
}

TEST(CppGeneratedCode, VeryLongNamesAreWrittenWhole)
{
    TemporaryWorkingFolder folder;
    Model model;
    // Kind and index come first, so names stay distinct although each ends in the same 400
    // letters, as in "Pipe3_qqq...".
    auto longName = [&](const char* kind, int i) {
        return model.Keep(std::string(kind) + std::to_string(i) + "_" + std::string(400, 'q'));
    };
    std::vector<VYK::ConstantSet*> mutableSets;
    // Each round adds a global set with one float variable and an empty mutable set; the mutable
    // ones are kept so that package i can link set i below.
    for (int i = 0; i < 20; ++i)
    {
        VYK::ConstantSet* set = model.AddConstantSet(longName("Globals", i), VYK::kConstantSetGlobal);
        AddVariables(set, {Variable(longName("value", i), VYK::kTypeFloat, 1, 4)});
        mutableSets.push_back(model.AddConstantSet(longName("Material", i), VYK::kConstantSetMutable));
    }
    for (int i = 0; i < 20; ++i)
        model.AddPipeline(longName("Pipe", i));
    for (int i = 0; i < 20; ++i)
        model.AddAlphaState(model.Keep("AS_" + std::string(longName("Blend", i))));
    for (int i = 0; i < 20; ++i)
    {
        VYK::ShaderPackage* package = model.AddShaderPackage(longName("Package", i));
        package->linkedSets.constantSets.Append(mutableSets[size_t(i)]);
        model.AddMethod(package->methods, longName("Method", i));
    }
    CppTestModel::HeaderRun run(model.set, "Generated");
    ASSERT_TRUE(run.written);
    VYK::CppOutputContext& context = run.context;
    const std::string& header = run.header;
    const std::string result = BuildAndRun(context, header);
    EXPECT_TRUE(result.starts_with("0 failures of ")) << result;
    // The output is longer than it would be with a two-digit total, so at least 100 entries were
    // checked.
    EXPECT_GT(result.size(), std::string("0 failures of 99\n").size()) << "every name is checked";
}

} // namespace CppCompileTests

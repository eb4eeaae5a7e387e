// Every vertex, pixel and compute shader of our own sources (Data/Shaders), as the HLSL back
// end hands it to the compile, is also accepted by the CISL compiler: the later CISL check of
// the generated sources can then pass on them.
#include "ShaderCompiler/Cisl/Tests/CislCompileSupport.h"
#include "ShaderCompiler/Tests/CompilerTestSupport.h"
#include "ShaderCompiler/Tests/OurShaderSources.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <strings.h>
#include <string>
#include <vector>

namespace ShaderSourcesCislTests
{
using ShaderCompilerTest::TemporaryWorkingFolder;

// The stage a code block's name ends with (our sources name them ...VS, ...PS, ...CS).
bool StageOfBlock(const std::string& block, CISL::Stage& stage)
{
    if (block.size() < 2)
        return false;
    const std::string suffix = block.substr(block.size() - 2);
    if (suffix == "VS")
        stage = CISL::Stage::Vertex;
    else if (suffix == "PS")
        stage = CISL::Stage::Pixel;
    else if (suffix == "CS")
        stage = CISL::Stage::Compute;
    else
        return false;
    return true;
}

// Vertex inputs are the semantics some vertex format of our sources declares ("... : NAME;");
// the rest of the host is the test host's.
class VertexFormatHost : public CislCompileTest::TableHost
{
public:
    VertexFormatHost()
    {
        std::ifstream in(std::string(SHADER_SOURCES_DIR) + "/00_VertexFormats.vyk");
        std::string line;
        while (std::getline(in, line))
        {
            const size_t colon = line.find(':'), end = line.find(';');
            if (colon == std::string::npos || end == std::string::npos || end < colon)
                continue;
            std::string semantic = line.substr(colon + 1, end - colon - 1);
            semantic.erase(0, semantic.find_first_not_of(' '));
            semantic.erase(semantic.find_last_not_of(' ') + 1);
            m_semantics.push_back(semantic);
        }
    }
    bool IsInputSemanticAllowed(const char* semantic, CISL::Stage stage) const override
    {
        if (stage != CISL::Stage::Vertex)
            return true;
        for (const std::string& known : m_semantics)
            if (strcasecmp(known.c_str(), semantic) == 0)
                return true;
        return false;
    }
    size_t Count() const { return m_semantics.size(); }

private:
    std::vector<std::string> m_semantics;
};

TEST(ShaderSourcesCisl, EveryShaderOfOurSourcesCompilesWithCisl)
{
    const VertexFormatHost host;
    ASSERT_GT(host.Count(), 38u) << "the vertex formats' elements";
    TemporaryWorkingFolder folder;
    {
        // The renderer's flags, with the intermediate texts written.
        const ShaderCompilerTest::OurShaderSources sources(13 | 0x2);
        ShaderCompilerTest::OutputCapture capture;
        ASSERT_FALSE(VYK::RunShaderCompiler(sources.params)) << capture.Stderr();
    }

    CislCompileTest::Session session;
    int compiled = 0;
    for (const auto& entry : std::filesystem::directory_iterator("intermediates"))
    {
        const std::string name = entry.path().filename().string();
        const std::string tail = "_compile.txt";
        if (name.size() <= tail.size() || name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
            continue;
        const std::string block =
            name.substr(name.rfind('_', name.size() - tail.size() - 1) + 1,
                        name.size() - tail.size() - name.rfind('_', name.size() - tail.size() - 1) - 1);
        CISL::Stage stage;
        ASSERT_TRUE(StageOfBlock(block, stage)) << name;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        session.sink.messages.clear();
        const std::string source = text.str();
        std::vector<char> copy(source.begin(), source.end());
        copy.push_back('\0');
        const CislCompileTest::ProgramPtr program(session.compiler->Compile(copy.data(), "main", stage, host));
        EXPECT_TRUE(program) << name << ": " << session.sink.First();
        ++compiled;
    }
    EXPECT_GE(compiled, 14) << "the sources' vertex, pixel and compute shaders";
}
} // namespace ShaderSourcesCislTests

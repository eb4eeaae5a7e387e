#pragma once
// Compiles our own shader sources (Data/Shaders) for DX12 into the current folder, as the build
// does: the .vyk files in name order, the Include folder, `_WINDOWS=1`, package
// "ShaderAutoGen_Win64". True when the compile succeeded; `errors` gets what it printed.
#include "ShaderCompiler/ShaderCompiler.h"
#include "ShaderCompiler/Tests/CompilerTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace ShaderSourcesSupport
{
inline std::vector<std::string> SourceFiles()
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(SHADER_SOURCES_DIR))
        if (entry.path().extension() == ".vyk")
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

inline bool CompileOurShaderSources(uint32_t flags, std::string& errors)
{
    const std::vector<std::string> files = SourceFiles();
    std::vector<const char*> names;
    for (const std::string& file : files)
        names.push_back(file.c_str());
    const std::string include = std::string(SHADER_SOURCES_DIR) + "/Include";
    const char* includes[] = {include.c_str()};
    const VYK::PoundDefine defines[] = {{"_WINDOWS", "1"}};
    VYK::CompileParameters params;
    params.Flags = flags;
    params.target = VYK::TARGET_DX12;
    params.sz_bs_name = "ShaderAutoGen_Win64";
    params.sz_binary_root = ".";
    params.asz_shader_list = names.data();
    params.n_shader_files = uint32_t(names.size());
    params.asz_include_paths = includes;
    params.n_include_paths = 1;
    params.p_defines = defines;
    params.n_defines = 1;
    ShaderCompilerTest::OutputCapture capture;
    const bool failed = VYK::RunShaderCompiler(params);
    errors = capture.Stderr();
    return !failed;
}
} // namespace ShaderSourcesSupport

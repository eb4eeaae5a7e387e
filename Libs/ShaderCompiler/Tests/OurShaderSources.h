#pragma once
// The compile of our own shader sources (Data/Shaders) as the renderer's reload asks for it:
// DX12, _WINDOWS=1, the sources in name order. Tests change the flags and outputs they need.
#include "ShaderCompiler/ShaderCompiler.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace ShaderCompilerTest
{

class OurShaderSources
{
public:
    explicit OurShaderSources(uint32_t flags = 13)
    {
        for (const auto& entry : std::filesystem::directory_iterator(SHADER_SOURCES_DIR))
            if (entry.path().extension() == ".vyk")
                m_files.push_back(entry.path().string());
        std::sort(m_files.begin(), m_files.end());
        for (const std::string& file : m_files)
            m_names.push_back(file.c_str());
        params.Flags = flags;
        params.target = VYK::TARGET_DX12;
        params.sz_bs_name = "ShaderAutoGen_Win64";
        params.sz_binary_root = ".";
        params.asz_shader_list = m_names.data();
        params.n_shader_files = uint32_t(m_names.size());
        params.asz_include_paths = m_includes;
        params.n_include_paths = 1;
        params.p_defines = m_defines;
        params.n_defines = 1;
    }
    OurShaderSources(const OurShaderSources&) = delete;
    OurShaderSources& operator=(const OurShaderSources&) = delete;

    VYK::CompileParameters params;

private:
    std::vector<std::string> m_files;
    std::vector<const char*> m_names;
    std::string m_include = std::string(SHADER_SOURCES_DIR) + "/Include";
    const char* m_includes[1] = {m_include.c_str()};
    const VYK::PoundDefine m_defines[1] = {{"_WINDOWS", "1"}};
};

} // namespace ShaderCompilerTest

#pragma once
// Runs a compile's steps up to and including extraction over files written into the
// working folder, and keeps the model for the test to read.
#include "ShaderCompiler/Driver/CompileState.h"
#include "ShaderCompiler/Tests/CompilerTestSupport.h"

#include <cstring>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ShaderCompilerTest
{

class ExtractionRun
{
public:
    // The first compiledCount files are compiled (all of them when 0); the rest are only
    // there to be included.
    explicit ExtractionRun(std::initializer_list<std::pair<const char*, std::string>> files, uint32_t compiledCount = 0,
                           VYK::Target target = VYK::TARGET_DX11)
    {
        for (const auto& [name, text] : files)
        {
            std::ofstream(name, std::ios::binary) << text;
            m_names.push_back(name);
        }
        m_params.target = target;
        m_params.asz_shader_list = m_names.data();
        m_params.n_shader_files = compiledCount ? compiledCount : static_cast<uint32_t>(m_names.size());
        m_state = std::make_unique<VYK::CompileState>(m_params);
        OutputCapture capture;
        failed = VYK::CreateWorkingState(*m_state) || VYK::TakeWorkingDirectory(*m_state) ||
                 VYK::PreprocessSources(*m_state) || VYK::ParseSources(*m_state);
        out = capture.Stdout();
        err = capture.Stderr();
    }

    VYK::DefinitionSet& Model() { return m_state->definitions; }

    bool failed = false;
    std::string out;
    std::string err;

private:
    std::vector<const char*> m_names;
    VYK::CompileParameters m_params;
    std::unique_ptr<VYK::CompileState> m_state;
};

// The record of that exact name in a model list, or null.
template <typename Record> Record* FindByName(VYK::resizable_array<Record*>& list, const char* name)
{
    for (uint32_t i = 0; i < list.Count(); ++i)
        if (std::strcmp(list[i]->name, name) == 0)
            return list[i];
    return nullptr;
}

} // namespace ShaderCompilerTest

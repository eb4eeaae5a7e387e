#pragma once
// Command line of the shader compiler program, read into the compile record. The record's
// texts point into the argument vector and the parsed lists, which outlive the compile.
#include "ShaderCompiler/ShaderCompiler.h"

#include <deque>
#include <string>
#include <vector>

namespace ShaderCompilerTool
{

struct ToolArguments
{
    std::vector<const char*> sources;
    std::deque<std::string> folderSources; // the ".vyk" files of folders named as sources
    std::vector<const char*> includeFolders;
    std::vector<std::string> defineTexts; // "NAME" or "NAME=VALUE", split below
    std::vector<VYK::PoundDefine> defines;
    VYK::CompileParameters params;
    bool help = false;
};

// False with a message in error when the command line cannot be read.
bool ParseArguments(int argc, const char* const* argv, ToolArguments& arguments, std::string& error);

// The option list --help prints.
const char* UsageText();

} // namespace ShaderCompilerTool

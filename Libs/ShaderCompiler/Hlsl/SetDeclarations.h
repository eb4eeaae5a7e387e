#pragma once
// The complete HLSL text of one stage shader: the declarations of the sampler states, structs
// and sets of its file, then the bound block's code with its includes. The reflection compile
// leaves registers implicit; the final compile and the readable dump give them.
#include "CPreprocessor/TextOutput.h"
#include "ShaderCompiler/Model/ShaderFile.h"
#include "ShaderCompiler/ShaderCompiler.h"

namespace VYK
{

struct DeclarationOptions
{
    bool explicitRegisters = false;
    bool readable = false; // no line markers in the code
    Target target = TARGET_DX12;
};

// False when the output could not grow.
bool PrintSetDeclarations(const CodeBlock& block, const ShaderFile& file, const StageShader& shader,
                          CPreprocessor::TextOutput& out, const DeclarationOptions& options);

// The per-kind printers.
bool PrintConstantSetDecl(CPreprocessor::TextOutput& out, const ConstantSet& set, bool explicitRegisters,
                          Target target);
bool PrintSetVariables(CPreprocessor::TextOutput& out, const resizable_array<SetVariable>& variables, bool offsets,
                       Target target);
bool PrintStructDecl(CPreprocessor::TextOutput& out, const StructDef& def);
bool PrintTextureSetVariables(CPreprocessor::TextOutput& out, const resizable_array<SetVariable>& variables,
                              bool explicitRegisters, uint64_t baseRegister, Target target);
bool PrintSamplerSetVariables(CPreprocessor::TextOutput& out, const resizable_array<SetVariable>& variables,
                              bool explicitRegisters, uint64_t baseRegister);
bool PrintUAVSetDecl(CPreprocessor::TextOutput& out, const UAVSet& set, bool explicitRegisters,
                     const StageShader& shader);

} // namespace VYK

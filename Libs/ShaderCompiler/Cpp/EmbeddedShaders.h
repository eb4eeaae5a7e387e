#pragma once
// The embedded variant's shader sections: the GLSL object arrays, the shader handles, the
// shader creation, the package templates and the shader re-creation of the reload. The
// embedded source writer calls them at their places in its file order.
#include "ShaderCompiler/Cpp/CppPrinter.h"
#include "ShaderCompiler/ShaderCompiler.h"

namespace VYK
{
struct DefinitionSet;

void PrintCompiledShaders(CppPrinter& out, const DefinitionSet& definitions);
void PrintShaderHandles(CppPrinter& out, const DefinitionSet& definitions);
void PrintShaderInit(CppPrinter& out, const DefinitionSet& definitions);
void PrintShaderPackageInit(CppPrinter& out, const DefinitionSet& definitions);
void PrintComputePackageInit(CppPrinter& out, const DefinitionSet& definitions, Target target);
void PrintShaderReloads(CppPrinter& out, const DefinitionSet& definitions);
} // namespace VYK

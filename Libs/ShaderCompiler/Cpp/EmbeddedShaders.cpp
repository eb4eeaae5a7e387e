// The GL targets' shader objects are not written yet: the embedded source carries no shader
// and creates none, so its init makes the states and templates of the definitions only.
#include "ShaderCompiler/Cpp/EmbeddedShaders.h"

namespace VYK
{
void PrintCompiledShaders(CppPrinter&, const DefinitionSet&) {}
void PrintShaderHandles(CppPrinter&, const DefinitionSet&) {}
void PrintShaderInit(CppPrinter&, const DefinitionSet&) {}
void PrintShaderPackageInit(CppPrinter&, const DefinitionSet&) {}
void PrintComputePackageInit(CppPrinter&, const DefinitionSet&) {}
void PrintShaderReloads(CppPrinter&, const DefinitionSet&) {}
} // namespace VYK

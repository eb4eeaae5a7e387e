#pragma once
// The generated C++ source "<output>.cpp": the package variant (the init function loads the
// binary package at run time) and the embedded variant (the source creates every state and
// shader itself). Both define what the header declares; the text builders are apart from the
// file writers so tests can read the text.
#include "ShaderCompiler/Cpp/CppOutputContext.h"

#include <string>

namespace VYK
{
struct DefinitionSet;

// The package variant's text; packageFileName is "<name>_<target>.bs".
std::string BuildPackageSourceText(const CompileParameters& params, const char* packageFileName,
                                   CppOutputContext& context, const DefinitionSet& definitions);
// The embedded variant's text (GL targets).
std::string BuildEmbeddedSourceText(const CompileParameters& params, CppOutputContext& context,
                                    const DefinitionSet& definitions);
} // namespace VYK

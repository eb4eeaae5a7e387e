#pragma once
// Extraction of one parsed file into its ShaderFile record and the compile's DefinitionSet:
// the passes run in their fixed order and the first that fails ends the file's extraction.
#include "ShaderCompiler/Model/DefinitionSet.h"
#include "ShaderCompiler/ShaderCompiler.h"

namespace VYK
{

// True when a pass failed; the passes have reported why.
bool ExtractShaderFile(DefinitionSet& definitions, ShaderFile& file, Target target);

} // namespace VYK

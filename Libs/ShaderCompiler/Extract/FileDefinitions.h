#pragma once
// The last two passes of a file: its struct definitions and its option statements.
#include "ShaderCompiler/Model/ShaderFile.h"
#include "ShaderCompiler/Parser/ParseNode.h"

namespace VYK
{

// Every struct of the tree into the file's own list; never fails.
bool ExtractStructs(resizable_array<StructDef*>& structs, const ParseNode* tree);
// "dx9compat" and "no_cisl" in any case set the file's bytes; any other name fails at once.
bool ExtractOptions(ShaderFile& file, const ParseNode* tree);

} // namespace VYK

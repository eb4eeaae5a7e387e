#pragma once
// The CISL parser's LALR(1) tables, written at build time from Cisl.grammar in the table
// format of the project's generator. The kept conflicts are listed for the generalised
// parser, which takes both actions of such a cell.
#include "ShaderCompiler/Parser/LalrTables.h"

namespace VYK
{
extern const LalrTables kCislTables;
}

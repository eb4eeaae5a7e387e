#pragma once
// Typed name = value pairs of set variables and code blocks, read into an AnnotationBlock.
#include "ShaderCompiler/Model/Definitions.h"
#include "ShaderCompiler/Parser/ParseNode.h"

namespace VYK
{

// The caller passes an empty block. True when the list holds more than kMaxAnnotations
// (reported at the first one over); values that cannot be read are reported and skipped.
bool ReadAnnotations(const ParseList* annotations, AnnotationBlock& block);

} // namespace VYK

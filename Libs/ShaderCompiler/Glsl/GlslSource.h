#pragma once
// The complete GLSL text of one stage shader for the GL targets: a prologue for the target's
// dialect and default precisions, then the block's code with its includes and line markers
// whose source-string numbers are positions in the segment list.
#include "ShaderCompiler/CodeBlocks/CodeBlockIncludes.h"
#include "ShaderCompiler/ShaderCompiler.h"

namespace VYK
{

// Replaces text with the shader's text and its terminator (the text grows as needed) and
// appends the printed segments to segments. True when the text could not be printed.
bool BuildGlslSource(resizable_array<char>& text, resizable_array<CodeBlockSegment>& segments,
                     const resizable_array<CodeBlock*>& fileBlocks, const CodeBlock& block, Target target,
                     int32_t stage);

} // namespace VYK

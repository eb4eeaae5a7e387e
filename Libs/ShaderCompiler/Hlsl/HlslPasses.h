#pragma once
// The two HLSL passes of a compile: the reflection pass (every stage shader at shader model
// 5.0, for the reflection checks) and the final compile (every level the target needs, with
// the registers the allocation gave). Both compile on the job manager through the cache.
#include "ShaderCompiler/Containers/ResizableArray.h"
#include "ShaderCompiler/Model/ShaderFile.h"
#include "ShaderCompiler/ShaderCompiler.h"

namespace VYK
{
class ShaderCache;

// Target profiles by shader-model level (rows 0..10) and stage (VS, PS, GS, HS, DS, CS).
// The "UNSUPPORTED" names go to the compiler as they are and fail there.
extern const char* const HlslProfileTable[11][6];

// The levels the final compile builds for a shader of minimum level minimum, as a bit mask.
uint32_t LevelsToCompile(Target target, int32_t minimumLevel);

// 0 on success, 1 on failure; folder null or empty: no intermediates.
int PrecompileHlsl(Target target, resizable_array<ShaderFile*>& files, const char* folder);
int CompileHlsl(Target target, resizable_array<ShaderFile*>& files, const char* folder);

// Either pass over one file. The cache keeps the code the shaders point at, until it shuts down.
int CompileFileHlsl(ShaderFile& file, ShaderCache* cache, bool finalCompile, Target target, const char* folder);
} // namespace VYK

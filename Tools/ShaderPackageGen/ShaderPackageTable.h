#pragma once
// Stand-in for the shader compiler's package output: a small shader package of our own (a few
// shader sets, methods, a template, states, samplers and a compute kernel) whose programs are
// stand-in bytecode blobs the software device understands. Replaced by the shader compiler and
// the program's own shader sources.
#include <cstdint>

namespace Platform
{
class MemoryBuffer;
}

namespace ShaderPackageGen
{
// The packages the table holds (the code finds some sets by number).
inline constexpr uint32_t kQuadPackage = 0;
inline constexpr uint32_t kFontPackage = 69;
inline constexpr uint32_t kGridPackage = 72;
inline constexpr uint32_t kMenuPackage = 73;
inline constexpr uint32_t kLinePackage = 74;

// Writes the package into buffer; its size, 0 when the writer refuses.
uint64_t BuildShaderPackage(Platform::MemoryBuffer& buffer);
} // namespace ShaderPackageGen

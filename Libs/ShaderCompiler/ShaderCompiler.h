#pragma once
// The shader compiler's one entry: compiles a list of Vyk source files for one target.
// Like every pass of the compiler, the entry returns true when the compile failed.
#include <cstdint>

namespace Platform
{
class MemoryBuffer;
class TempHeapAllocator;
} // namespace Platform

namespace VYK
{

// One preprocessor define handed to every source file.
struct PoundDefine
{
    const char* pSymbol;
    const char* pDefinition;
};

enum CompileFlags : uint32_t
{
    FLAG_ENABLE_RELOAD = 0x1,           // generated source can rerun the compiler at run time
    FLAG_PRINT_INTERMEDIATES = 0x2,     // write intermediate files into "<cwd>/intermediates/"
    FLAG_NO_CPP = 0x4,                  // stop after the package: no generated C++
    FLAG_DX9_SYNTAX = 0x8,              // every source file uses DirectX 9 syntax
    FLAG_FORCE_BINARY_SHADERDEF = 0x10, // generated source loads definitions from the package
    FLAG_METAL_INJECT_STDVYK = 0x20,    // set by generated reload code for Metal; unused here
};

enum Target : int32_t
{
    TARGET_DX9 = 0,
    TARGET_XBOX = 1,
    TARGET_PS3 = 2,
    TARGET_DX11 = 3,
    TARGET_DX12 = 4,
    TARGET_GLES2 = 5,
    TARGET_MANTLE = 6,
    TARGET_OPENGL = 7,
    TARGET_METAL = 8,
};

// The list the embedded-source writer appends compiled stage shaders to; it gets its
// definition with that writer.
struct ShaderCodeOutput;

// Read, never written, by the compile. Every text stays the caller's and must live for
// the whole call. Field order is the record's published layout.
struct CompileParameters
{
    uint32_t Flags = 0;
    const char* sz_bs_name = nullptr;     // package base name: "<name>_<target>.bs"; none: no package
    const char* sz_binary_root = nullptr; // folder the package is written to; none: no package
    void* pReserved = nullptr;            // not read; callers leave it empty
    const char* const* asz_shader_list = nullptr;
    uint32_t n_shader_files = 0;
    const char* const* asz_include_paths = nullptr;
    uint32_t n_include_paths = 0;
    const char* sz_output_file = nullptr; // base path of the generated ".h" and ".cpp"
    int32_t verbosity = 0;                // nonzero: print every parse tree
    const PoundDefine* p_defines = nullptr;
    uint32_t n_defines = 0;
    Target target = TARGET_DX12;
    ShaderCodeOutput* pShaderCodeOutput = nullptr;
    Platform::TempHeapAllocator* pShaderCodeOutputAllocator = nullptr;
    Platform::MemoryBuffer* pMetalOutput = nullptr;
};

// True when the compile failed. One compile runs at a time in a process: a call made while
// another runs fails at once with "Shader compile already running.".
bool RunShaderCompiler(const CompileParameters& params);

// "DX9" ... "Metal"; any other value prints "UNIMPLEMENTED TARGET!" and gives "Unknown".
const char* TargetName(Target target);

// Which passes run for a target. A target a predicate does not know (Xbox, PS3, values out
// of range, and DX9 for Mantle) prints "UNIMPLEMENTED TARGET!" and gives false.
bool IsHlslTarget(Target target);
bool IsGlslTarget(Target target);
bool IsGles2Target(Target target);
bool IsMantleTarget(Target target);
bool IsMetalTarget(Target target);

} // namespace VYK

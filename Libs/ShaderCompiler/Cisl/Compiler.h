#pragma once
// The CISL compiler: one shader text for one stage and entry point is preprocessed, parsed,
// analysed and lowered to IR. One compiler per worker thread; it keeps its memory between
// compiles. A successful compile gives a Program that answers what the shader references.
#include "ShaderCompiler/Cisl/IRFactory.h"
#include "ShaderCompiler/Cisl/MessageSink.h"

#include <cstdint>

namespace Platform
{
class Allocator;
}

namespace CPreprocessor
{
class TextOutput;
}

namespace CISL
{

class HostQueries;
class MetalBindingProvider;

struct ProgramInfo
{
    int32_t stage;
    uint32_t threadGroupSize[3]; // 0 outside compute shaders
    uint32_t entryFlags;         // bit 0: early depth-stencil
    int32_t groupSharedCount;
};

// Owns its module (lists, arenas, type table); independent of the compiler that made it.
class Program
{
public:
    Program(Stage stage, Platform::Allocator* allocator) : m_module(stage), m_pAllocator(allocator) {}

    // Appends the program's Metal text to output; false when a binding query answered false
    // (reported to the provider; the text printed up to there stays in the output).
    virtual bool PrintMetal(CPreprocessor::TextOutput& output, MetalBindingProvider& provider) const;

    virtual void GetInfo(ProgramInfo* info) const;
    // Whether the shader references a resource, read-write resource, constant set or
    // sampler of exactly that name (unreferenced ones were pruned).
    virtual bool UsesResource(const char* name) const;
    virtual bool UsesRWResource(const char* name) const;
    virtual bool UsesConstantBuffer(const char* name) const;
    virtual bool UsesSampler(const char* name) const;
    // A stage input other than a system value with that semantic.
    virtual bool HasInput(const char* name, bool ignoreCase) const;
    // 1 for a scalar input, the count for a vector, 0 for anything else or no such input.
    virtual uint32_t GetInputComponentCount(const char* name) const;
    // The number of groupshared variables; with an array, their byte sizes in list order.
    virtual uint32_t GetGroupSharedSizes(uint32_t* sizes) const;
    // Destroys and frees the program.
    virtual void Release();
    virtual Stage GetStage() const { return m_module.m_eStage; }

    IRModule& Module() { return m_module; }
    const IRModule& Module() const { return m_module; }

protected:
    // Programs go with Release, back to the allocator they came from.
    virtual ~Program() = default;

private:
    IRModule m_module;
    Platform::Allocator* m_pAllocator;
};

class Compiler
{
public:
    // The source is zero-terminated and changed in place. A new program owned by the caller,
    // or null once the failure's messages went to the sink. Never throws.
    virtual Program* Compile(char* source, const char* entry, Stage stage, const HostQueries& host) = 0;
    // Destroys and frees the compiler.
    virtual void Release() = 0;

protected:
    virtual ~Compiler() = default;
};

// A compiler reporting to sink; its pools and programs take memory from allocator (null: the
// platform's aligned heap), and a refused block fails the compile.
Compiler* CreateCompiler(MessageSink& sink, Platform::Allocator* allocator = nullptr);

} // namespace CISL

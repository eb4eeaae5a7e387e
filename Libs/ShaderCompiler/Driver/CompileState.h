#pragma once
// The working state of one compile, owned by the driver and released whole when the entry
// returns, whichever step ended it.
#include "Platform/Hash/MD5.h"
#include "ShaderCompiler/Containers/ChunkedAllocator.h"
#include "ShaderCompiler/Containers/ResizableArray.h"
#include "ShaderCompiler/Containers/TokenListArray.h"
#include "ShaderCompiler/Model/DefinitionSet.h"
#include "ShaderCompiler/Preprocess/ShaderPreprocess.h"
#include "ShaderCompiler/ShaderCompiler.h"

namespace VYK
{

inline constexpr size_t kCompilePathSize = 260;

struct CompileState
{
    explicit CompileState(const CompileParameters& compileParams) : params(compileParams) {}
    ~CompileState() { Release(); }
    CompileState(const CompileState&) = delete;
    CompileState& operator=(const CompileState&) = delete;

    // Frees what Create made, then the CISL workers; a second call finds nothing left.
    void Release();
    void ReleaseWorkingState();

    const CompileParameters& params;
    bool forcedBinary = false; // the generated source loads definitions from the package
    bool cislWorkers = false;  // the per-worker CISL compilers exist

    // Created together by the working-state step, in this order.
    bool created = false;
    DefinitionSet definitions;
    Hash::MD5 md5; // hashes the generated C++
    char intermediatesFolder[kCompilePathSize] = {};
    bool hasIntermediates = false;
    CPreprocessor::MemoryPool preprocessorStrings; // file names and token texts of every source
    token_list_array<SourceTokens> sourceTokens;   // one preprocessed list per source file
    chunked_allocator nodeArena;                   // parse nodes and ShaderFile records
    resizable_array<ParseNode*> nodeStack;

    char workingDirectory[kCompilePathSize] = {};
};

// Runs the compile's steps in their order up to the given position (24: the package); true
// when one failed. Tests use it to keep the model of a compile.
bool RunStepsThrough(CompileState& state, int lastPosition);

// The steps that exist so far, in their fixed order. Each returns true when the compile
// must stop with a failure.
bool CreateCislWorkers(CompileState& state);
bool ReportCompileModes(CompileState& state);
bool CreateWorkingState(CompileState& state);
bool RefuseMetalTarget(CompileState& state);
bool OpenShaderCache(CompileState& state);
bool TakeWorkingDirectory(CompileState& state);
bool PrepareIntermediatesFolder(CompileState& state);
bool PreprocessSources(CompileState& state);
bool ParseSources(CompileState& state);
bool PrecompileAllHlsl(CompileState& state);
bool CheckAllWithCisl(CompileState& state);
bool CompileAllHlsl(CompileState& state);
bool GenerateAllGlsl(CompileState& state);
bool LinkSources(CompileState& state);
bool AssociateAllMethods(CompileState& state);
bool CheckAllStateReferences(CompileState& state);
bool WarnUnusedPipelines(CompileState& state);
bool CheckAllInstanceSets(CompileState& state);
bool ResolveGlSamplers(CompileState& state);
bool BuildNeighbourLists(CompileState& state);
bool AllocateRegisters(CompileState& state);
bool CheckVertexFormatsAndTables(CompileState& state);
bool NumberAllDefinitions(CompileState& state);
bool WriteThePackage(CompileState& state);
bool WriteGeneratedCpp(CompileState& state);

} // namespace VYK

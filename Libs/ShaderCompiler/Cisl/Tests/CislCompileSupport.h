#pragma once
// Shared by the compile tests: a recording sink, a table-driven host, a compile helper and a
// one-line text of the IR a compile built.
#include "ShaderCompiler/Cisl/Compiler.h"
#include "ShaderCompiler/Cisl/IR.h"
#include "ShaderCompiler/Cisl/SemanticAnalyzer.h"

#include <memory>
#include <utility>
#include <string>
#include <strings.h>
#include <vector>

namespace CislCompileTest
{

class RecordingSink : public CISL::MessageSink
{
public:
    void InternalError(const char*, int, const char* text) override
    {
        messages.push_back(std::string("internal: ") + text);
    }
    void Error(const char*, int, const char* text) override { messages.push_back(text); }
    void Warning(const char*, int, const char* text) override { warnings.push_back(text); }
    std::string First() const { return messages.empty() ? "" : messages[0]; }

    std::vector<std::string> messages;
    std::vector<std::string> warnings;
};

// Vertex inputs from a short list of element names; read-write resources everywhere but in
// vertex shaders; "STREAMED" names a streaming constant set.
class TableHost : public CISL::HostQueries
{
public:
    bool IsStreamingSet(const char* semantic) const override { return std::string(semantic) == "STREAMED"; }
    bool IsInputSemanticAllowed(const char* semantic, CISL::Stage stage) const override
    {
        if (stage != CISL::Stage::Vertex)
            return true;
        for (const char* name : {"POSITION", "NORMAL", "COLOR", "TEXCOORD0", "TEXCOORD1", "WEIGHTS"})
            if (strcasecmp(name, semantic) == 0)
                return true;
        return false;
    }
    bool IsHlslTarget() const override { return true; }
    bool AllowsBufferUav(CISL::Stage stage) const override { return stage != CISL::Stage::Vertex; }
    bool AllowsTextureUav(CISL::Stage stage) const override { return stage != CISL::Stage::Vertex; }
};

struct ProgramRelease
{
    void operator()(CISL::Program* program) const
    {
        if (program)
            program->Release();
    }
};
using ProgramPtr = std::unique_ptr<CISL::Program, ProgramRelease>;

struct CompilerRelease
{
    void operator()(CISL::Compiler* compiler) const
    {
        if (compiler)
            compiler->Release();
    }
};
using CompilerPtr = std::unique_ptr<CISL::Compiler, CompilerRelease>;

// One compiler, one sink, one host; each Compile copies the text (the compile changes it).
struct Session
{
    Session() : compiler(CISL::CreateCompiler(sink)) {}
    ProgramPtr Compile(const std::string& source, CISL::Stage stage = CISL::Stage::Pixel, const char* entry = "main")
    {
        sink.messages.clear();
        std::vector<char> text(source.begin(), source.end());
        text.push_back('\0');
        return ProgramPtr(compiler->Compile(text.data(), entry, stage, host));
    }

    RecordingSink sink;
    TableHost host;
    CompilerPtr compiler;
};

// The main block as text: statements joined by "; ", values in a compact prefix form.
std::string MainBlockText(const CISL::IRModule& module);
std::string BlockText(const CISL::StatementBlock* block);
std::string ValueText(const CISL::IRValue* value);

// Three shaders (vertex, pixel, compute) that lower, and 300 mutants of them made by token
// and byte edits with a fixed seed: most still parse, many still compile.
const std::vector<std::pair<const char*, CISL::Stage>>& LoweringFixtures();
std::vector<std::pair<std::string, CISL::Stage>> MutatedShaders();

} // namespace CislCompileTest

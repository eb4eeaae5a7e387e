// The compile pipeline: preprocess, parse, analyse, build IR; and the program's queries.
#include "ShaderCompiler/Cisl/Compiler.h"

#include "CPreprocessor/ErrorReporter.h"
#include "CPreprocessor/MemoryPool.h"
#include "CPreprocessor/Preprocess.h"
#include "CPreprocessor/TokenList.h"
#include "Platform/Allocator.h"
#include "ShaderCompiler/Cisl/Arena.h"
#include "ShaderCompiler/Cisl/CodePrinter.h"
#include "ShaderCompiler/Cisl/IRBuilder.h"
#include "ShaderCompiler/Cisl/Metal/MetalPrinter.h"
#include "ShaderCompiler/Cisl/Parse.h"
#include "ShaderCompiler/Cisl/SemanticAnalyzer.h"

#include <cstring>
#include <exception>
#include <new>
#include <strings.h>

namespace CISL
{
namespace
{

constexpr const char* kSourceName = "no_file";

// Preprocessor messages go to the sink; the count tells a silent refusal (memory) apart.
class PreprocessorMessageAdapter final : public CPreprocessor::ErrorReporter
{
public:
    // Keeps a reference, so the sink must outlive the adapter.
    explicit PreprocessorMessageAdapter(MessageSink& sink) : m_sink(sink) {}
    void Error(const char* file, uint32_t line, const char* message) override
    {
        ++errors;
        m_sink.Error(file, static_cast<int>(line), message);
    }
    void Warning(const char* file, uint32_t line, const char* message) override
    {
        m_sink.Warning(file, static_cast<int>(line), message);
    }

    uint32_t errors = 0;

private:
    MessageSink& m_sink;
};

// Notes whether any error reached the sink, so that no failure passes without one.
class WatchingSink final : public MessageSink
{
public:
    explicit WatchingSink(MessageSink& target) : m_target(target) {}
    void InternalError(const char* file, int line, const char* text) override
    {
        // Set before forwarding, so the failure is remembered even if the target throws.
        failed = true;
        m_target.InternalError(file, line, text);
    }
    void Error(const char* file, int line, const char* text) override
    {
        failed = true;
        m_target.Error(file, line, text);
    }
    void Warning(const char* file, int line, const char* text) override { m_target.Warning(file, line, text); }

    bool failed = false;

private:
    MessageSink& m_target;
};

// Exact, case-sensitive search through a list of variables. A null name matches nothing.
template <class List> bool ListHoldsName(const List& list, const char* name)
{
    if (!name)
        return false;
    for (const IRVariable* variable : list)
        if (std::strcmp(variable->m_pName, name) == 0)
            return true;
    return false;
}

// One object serves any number of compiles, one after another. The builder, arena and pools are
// shared by successive calls, so two calls on the same object must not overlap. The program
// returned is a separate allocation with its own module and is released on its own.
class CislCompiler final : public Compiler
{
public:
    CislCompiler(MessageSink& sink, Platform::Allocator* allocator) : m_sink(sink), m_pAllocator(allocator)
    {
        m_tokens.Init(allocator);
        m_strings.Init(allocator);
    }
    ~CislCompiler() override
    {
        m_parseArena.Destroy();
        m_strings.Release();
        m_tokens.Release();
    }

    Program* Compile(char* source, const char* entry, Stage stage, const HostQueries& host) override
    {
        WatchingSink sink(m_sink);
        Program* program = nullptr;
        // Exceptions from any pass stop here and become messages, so the caller sees a null
        // program and a reported error instead.
        try
        {
            program = Run(sink, source, entry, stage, host);
        }
        catch (const std::exception& failure)
        {
            sink.InternalError(kSourceName, 0, failure.what());
            program = nullptr;
        }
        catch (...)
        {
            sink.InternalError(kSourceName, 0, "Internal compiler failure");
            program = nullptr;
        }
        // No program after an error message, even when a pass went on past it.
        if (program && sink.failed)
        {
            program->Release();
            program = nullptr;
        }
        // Reached when a pass gave up without a message; the caller still gets an error for the
        // missing program.
        if (!program && !sink.failed)
            sink.Error(kSourceName, 0, "Out of memory");
        return program;
    }

    void Release() override
    {
        // Copied out first because the member no longer exists once the destructor has run, yet
        // the block must go back to the same allocator.
        Platform::Allocator* allocator = m_pAllocator;
        this->~CislCompiler();
        allocator->Free(this);
    }

private:
    Program* Run(MessageSink& sink, char* source, const char* entry, Stage stage, const HostQueries& host)
    {
        // Storage of the previous compile is recycled at the start of the next one, which also
        // covers a compile that ended early.
        m_parseArena.Reset();
        m_strings.Reset();
        CPreprocessor::TokenList tokens;
        tokens.Init(&m_tokens);
        // Empties the token list on each way out, exceptions included. It is declared after the
        // list and is therefore destroyed before it.
        struct ClearOnExit
        {
            CPreprocessor::TokenList& list;
            ~ClearOnExit() { list.Clear(); }
        } clear{tokens};

        if (!source || !entry)
        {
            sink.Error(kSourceName, 0, "No source or entry point given");
            return nullptr;
        }
        PreprocessorMessageAdapter adapter(sink);
        if (!CPreprocessor::Preprocess(source, kSourceName, &tokens, &m_strings, m_pAllocator, &adapter, nullptr,
                                       nullptr, nullptr, 0))
            return nullptr;
        ParseNode* tree = Parse(m_parseArena, tokens, sink);
        if (!tree)
            return nullptr;

        // The program is allocated only after parsing has succeeded, so a syntax error never
        // creates one. It takes the compiler's allocator along, which Release later uses to free
        // it.
        void* block = m_pAllocator->Allocate(sizeof(Program), alignof(Program));
        if (!block)
        {
            sink.Error(kSourceName, 0, "Out of memory");
            return nullptr;
        }
        Program* program = new (block) Program(stage, m_pAllocator);
        // Releases the half-built program on each early return or exception below. The analyzer is
        // declared later and so is destroyed first, while the module whose type table it refers to
        // still exists.
        struct ReleaseOnFailure
        {
            Program* program;
            ~ReleaseOnFailure()
            {
                if (program)
                    program->Release();
            }
        } guard{program};

        // Works directly on the type table of the program's module. Analysis has to finish before
        // Build, which starts from the analyzer's root.
        SemanticAnalyzer analyzer(m_parseArena, program->Module().m_types, sink, stage);
        analyzer.host = &host;
        if (!analyzer.Analyze(tree))
            return nullptr;
        if (!m_builder.Build(sink, program->Module(), analyzer.root, entry, host))
            return nullptr;
        // Disarms the guard; from here the caller owns the program.
        guard.program = nullptr;
        return program;
    }

    MessageSink& m_sink;
    Platform::Allocator* m_pAllocator;
    IRBuilder m_builder;
    Arena m_parseArena;
    CPreprocessor::TokenPool m_tokens;
    CPreprocessor::MemoryPool m_strings;
};

} // namespace

// The sink is held by reference and must outlive the compiler. A null allocator selects the
// platform's default, and a failed allocation returns null.
Compiler* CreateCompiler(MessageSink& sink, Platform::Allocator* allocator)
{
    if (!allocator)
        allocator = Platform::GetDefaultAllocator();
    void* block = allocator->Allocate(sizeof(CislCompiler), alignof(CislCompiler));
    return block ? new (block) CislCompiler(sink, allocator) : nullptr;
}

// Ends the program's life, so pointers into its module are invalid afterwards. The allocator is
// read before the destructor runs because the member is gone after it.
void Program::Release()
{
    Platform::Allocator* allocator = m_pAllocator;
    this->~Program();
    allocator->Free(this);
}

bool Program::PrintMetal(CPreprocessor::TextOutput& output, MetalBindingProvider& provider) const
{
    // The printer's items, line buffer and arena go with it.
    CodePrinter printer(output);
    return MetalPrinter::Print(printer, m_module, provider);
}

void Program::GetInfo(ProgramInfo* info) const
{
    info->stage = static_cast<int32_t>(m_module.m_eStage);
    // Stages other than compute report a group size of 0, 0, 0 whatever the module holds.
    for (int i = 0; i < 3; ++i)
        info->threadGroupSize[i] = m_module.m_eStage == Stage::Compute ? m_module.m_aThreadGroupSize[i] : 0;
    info->entryFlags = m_module.m_nEntryFlags;
    info->groupSharedCount = static_cast<int32_t>(m_module.m_groupShared.Count());
}

bool Program::UsesResource(const char* name) const
{
    return ListHoldsName(m_module.m_readOnlyResources, name);
}

bool Program::UsesRWResource(const char* name) const
{
    return ListHoldsName(m_module.m_readWriteResources, name);
}

bool Program::UsesConstantBuffer(const char* name) const
{
    if (!name)
        return false;
    // Constant sets are not variables, so they need a loop of their own; the name compared is that
    // of the set, not of a constant in it.
    for (const IRConstantSet* set : m_module.m_constantSets)
        if (std::strcmp(set->m_pName, name) == 0)
            return true;
    return false;
}

bool Program::UsesSampler(const char* name) const
{
    return ListHoldsName(m_module.m_samplers, name);
}

bool Program::HasInput(const char* name, bool ignoreCase) const
{
    if (!name)
        return false;
    for (const IRInput* input : m_module.m_inputs)
    {
        // The cast below is valid only for inputs that are not system values, so this test must
        // stay ahead of it. As a result, system values are never found by name.
        if (input->IsSystemValue())
            continue;
        const char* semantic = static_cast<const IRInputSemantic*>(input)->m_pSemantic;
        if ((ignoreCase ? strcasecmp(semantic, name) : std::strcmp(semantic, name)) == 0)
            return true;
    }
    return false;
}

// The first input with the semantic decides: a scalar gives 1 and a 3-vector gives 3. A type that
// is neither gives 0, the same answer as for an unknown or null name, and letter case always
// matters here.
uint32_t Program::GetInputComponentCount(const char* name) const
{
    if (!name)
        return 0;
    for (const IRInput* input : m_module.m_inputs)
    {
        if (input->IsSystemValue() || std::strcmp(static_cast<const IRInputSemantic*>(input)->m_pSemantic, name) != 0)
            continue;
        const Type* type = input->m_pType;
        if (type->IsScalar())
            return 1;
        if (type->IsVector())
            return static_cast<uint32_t>(static_cast<const VectorType*>(type)->m_nCount);
        return 0;
    }
    return 0;
}

// Can be called twice: with null to learn the count, then with an array to fill. The array's
// length is not passed, so it must have room for as many entries as the first call returned.
uint32_t Program::GetGroupSharedSizes(uint32_t* sizes) const
{
    uint32_t count = 0;
    for (const IRVariable* variable : m_module.m_groupShared)
    {
        if (sizes)
            sizes[count] = static_cast<uint32_t>(variable->m_pType->GetSize());
        ++count;
    }
    return count;
}

} // namespace CISL

#pragma once
// The last pass of a CISL compile: the entry function's body, with every user call inlined,
// becomes the module's one main block; globals, stage inputs and outputs and constant sets
// become module lists. The state is kept by the compiler so its arrays are reused.
#include "ShaderCompiler/Cisl/Ast.h"
#include "ShaderCompiler/Cisl/IRFactory.h"

#include <cstdarg>
#include <cstdint>
#include <utility>
#include <vector>

namespace CISL
{

class HostQueries;
class MessageSink;
class Scope;
class FunctionSignature;

class IRBuilder
{
public:
    // What a generated statement list met: the return statement and its value.
    struct ReturnSlot
    {
        IRValue* value = nullptr;
        const Statement* statement = nullptr;
    };

    // True on success; every failure has been reported through the sink.
    bool Build(MessageSink& sink, IRModule& module, Scope& root, const char* entry, const HostQueries& host);

    // Statements and control flow.
    bool GenerateStatements(ReturnSlot& slot, StatementBlock* block, Scope* scope);
    bool GenerateLoop(StatementBlock* block, Scope* init, Scope* body, Scope* iteration, Expression* condition,
                      bool doWhile, const TreeLink& at);
    bool EmitLoopContinuation(StatementBlock* block);
    bool InlineCall(IRValue** result, StatementBlock* block, IRValue* object, const CallExpression* call);

    // Values, l-values and calls.
    IRValue* GenerateRValue(StatementBlock* block, const Expression* expression);
    IRLValue* GenerateLValue(StatementBlock* block, const Expression* expression);
    IRValue* LoadValue(StatementBlock* block, IRValue* lvalue);
    bool GenerateCall(IRValue** result, StatementBlock* block, const CallExpression* call);
    bool GenerateIntrinsicCall(IRValue** result, StatementBlock* block, IRLValue* object, const CallExpression* call);
    IRValue* GenerateConstruct(StatementBlock* block, const Expression* construct);
    bool AssignScalarToLeaves(IRLValue* target, StatementBlock* block, IRValue* scalar);
    IRValue* GenerateMatrixInitList(StatementBlock* block, const Type* type, const Expression* list);
    bool GenerateArrayInitList(StatementBlock* block, IRVariable* variable, const Expression* list);

    // Globals, constant sets and the stage signature.
    bool DeclareGlobals(Scope& root);
    bool GenerateGlobalConstant(const VariableDecl* variable);
    IRInitializer* BuildConstantInitializer(const Type* type, const Expression* initializer, const TreeLink& at);
    bool DeclareInputs(const FunctionDecl* function);
    bool BindInputLeaf(const char* name, const Type* type, const char* semantic, const TreeLink& at, IRLValue* target,
                       int32_t flags);
    bool DeclareOutputs(const FunctionDecl* function, IRValue* returnValue);
    bool BindOutputLeaf(const char* name, const Type* type, const char* semantic, const TreeLink& at, IRValue* value,
                        int32_t flags);

    // Frames, bindings and temporaries.
    void PushFrame();
    void PopFrame();
    void Bind(IRValue* value, const char* name);
    IRValue* LookupBinding(const char* name) const;
    IRVariable* NewTemporary(const Type* type);
    IRVariable* DeclareLocal(const Type* type, const char* name);

    // Messages at a node's or scope's location; "unknown_location" for a null link.
    void Error(const TreeLink* at, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void InternalError(const TreeLink* at, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // The temporary names made so far; for checks of reuse.
    uint32_t TemporaryCount() const { return m_nTemporaryCounter; }

private:
    struct Frame
    {
        uint64_t firstBinding;
        uint64_t firstTemporary;
    };
    struct Binding
    {
        const char* name;
        IRValue* value;
    };
    struct LoopContext
    {
        LoopContext* previous;
        Scope* iteration;
        Expression* condition;
        IRVariable* conditionVariable;
    };

    void Report(bool internal, const TreeLink* at, const char* format, va_list arguments);
    IRConstantSet* ExpandedSetOf(const IRValue* value) const;
    IRValue* GenerateOperator(StatementBlock* block, const OperatorExpression* expression);
    bool GenerateDeclaration(StatementBlock* block, const Statement* statement);
    bool GenerateIf(ReturnSlot& slot, StatementBlock* block, const Statement* statement);
    IRConstant* UIntConstant(uint32_t value);
    // False for a missing target or value; a self-assignment adds nothing and succeeds.
    bool Assign(StatementBlock* block, IRLValue* target, IRValue* value)
    {
        if (!target || !value)
            return false;
        m_pModule->AddAssign(block, target, value);
        return true;
    }

    std::vector<Frame> m_frames;
    std::vector<Binding> m_bindings;
    std::vector<IRVariable*> m_activeTemporaries;
    std::vector<IRVariable*> m_freeTemporaries;
    std::vector<Binding> m_pendingArguments;
    std::vector<std::pair<IRVariable*, IRConstantSet*>> m_expandedSets;
    std::vector<char> m_message;
    LoopContext* m_pLoop = nullptr;
    IRModule* m_pModule = nullptr;
    MessageSink* m_pSink = nullptr;
    const HostQueries* m_pHost = nullptr;
    uint32_t m_nTemporaryCounter = 0;
};

} // namespace CISL

// The entry of the IR builder and the lowering of statements and control flow.
#include "ShaderCompiler/Cisl/IRBuilder.h"
#include "ShaderCompiler/Cisl/Scope.h"
#include "ShaderCompiler/Cisl/SemanticAnalyzer.h"

namespace CISL
{
namespace
{

// Turns the entry function into the module's main block. Build binds globals and inputs, generates
// the body, then declares outputs from the returned value. GenerateStatements walks a scope and
// calls itself, directly or through GenerateIf and GenerateLoop, for nested scopes. A return is
// reported through the ReturnSlot, while the bool tells only whether generation succeeded. The
// innermost loop is kept in m_pLoop, which break and continue consult.
constexpr uint32_t kMaxThreadGroupSize = 1024;

template <class Node> const Node* ChildOf(const TreeLink& link, uint32_t index)
{
    return NodeOf<Node>(link.Child(index));
}

// A branch written in braces holds one block statement; the branches of an if open no frame
// of their own, so its statements are generated as the branch's.
Scope* Unbraced(Scope* branch)
{
    // Only a branch with exactly one statement can be a braced one, so missing, empty and longer
    // branches come back as they are.
    if (!branch || !branch->link.firstChild || branch->link.firstChild->next)
        return branch;
    const auto* only = NodeOf<Statement>(branch->link.firstChild);
    return only->Kind() == StmtKind::Block ? NodeOf<Scope>(only->link.firstChild) : branch;
}

} // namespace

bool IRBuilder::Build(MessageSink& sink, IRModule& module, Scope& root, const char* entry, const HostQueries& host)
{
    // All state of an earlier build is dropped here. This matters after a failure, because the
    // early returns below leave their frame on the stack.
    m_frames.clear();
    m_bindings.clear();
    m_activeTemporaries.clear();
    m_freeTemporaries.clear();
    m_pendingArguments.clear();
    m_expandedSets.clear();
    m_nTemporaryCounter = 0;
    m_pLoop = nullptr;
    m_pSink = &sink;
    m_pHost = &host;
    m_pModule = &module;

    const Signature* found = root.FindFunction(entry);
    // A built-in of the same name is refused as well, since the cast below is valid only for a
    // user function's signature.
    if (!found || found->IsBuiltin())
    {
        Error(&root.link, "Entrypoint function: '%s' not found", entry);
        return false;
    }
    const auto* signature = static_cast<const FunctionSignature*>(found);
    const FunctionDecl* function = signature->declaration;

    if (module.m_eStage == Stage::Compute)
    {
        // The unsigned cast lets one range test catch negative sizes: -1 becomes 4294967295, which
        // is above 1024.
        const uint32_t x = static_cast<uint32_t>(signature->threadGroupSize[0]);
        const uint32_t y = static_cast<uint32_t>(signature->threadGroupSize[1]);
        const uint32_t z = static_cast<uint32_t>(signature->threadGroupSize[2]);
        const auto inRange = [](uint32_t size) { return size >= 1 && size <= kMaxThreadGroupSize; };
        if (!inRange(x) || !inRange(y) || !inRange(z))
        {
            // Three zeros are taken as a missing attribute, while a partly wrong one such as 8,0,1
            // is reported with its numbers.
            if (x == 0 && y == 0 && z == 0)
                Error(&function->link, "Compute shader is missing 'numthreads'");
            else
                InternalError(&function->link, "Illegal thread group count: %u,%u,%u\n", x, y, z);
            return false;
        }
        module.m_aThreadGroupSize[0] = x;
        module.m_aThreadGroupSize[1] = y;
        module.m_aThreadGroupSize[2] = z;
    }
    module.m_nEntryFlags = signature->flags;

    // This outermost frame holds the globals and inputs, and it must stay open until the outputs
    // are declared.
    PushFrame();
    if (!DeclareGlobals(root) || !DeclareInputs(function))
        return false;
    ReturnSlot slot;
    if (!GenerateStatements(slot, &module.m_mainBlock, function->scope))
        return false;
    if (!slot.value && !function->returnType->IsVoid())
    {
        Error(&function->link, "Function: '%s' does not return a value", function->name);
        return false;
    }
    if (!DeclareOutputs(function, slot.value))
        return false;
    PopFrame();
    // Pruning comes before the access check, so the loop below judges the resource list as pruning
    // leaves it.
    module.PruneUnused();

    for (IRVariable* resource : module.m_readWriteResources)
    {
        const bool allowed = resource->m_pType->IsBufferResource() ? host.AllowsBufferUav(module.m_eStage)
                                                                   : host.AllowsTextureUav(module.m_eStage);
        if (!allowed)
        {
            Error(&function->link, " '%s' : This type of UAV is not allowed in this shader type on this target",
                  resource->m_pName);
            return false;
        }
    }
    return true;
}

// A non-const local becomes a variable that is then assigned, while a const becomes a name for its
// computed value.
bool IRBuilder::GenerateDeclaration(StatementBlock* block, const Statement* statement)
{
    const auto* variable = ChildOf<VariableDecl>(statement->link, 0);
    if (!variable)
        return false;
    const Type* type = variable->type;
    const Expression* initializer = variable->Initializer();
    const bool isList = initializer && initializer->Kind() == ExprKind::InitializerList;
    if (variable->qualifiers & QUALIFIER_GROUPSHARED)
    {
        Error(&variable->link, "groupshared variables are not supported outside global scope");
        return false;
    }
    if (!(variable->qualifiers & QUALIFIER_CONST))
    {
        IRVariable* local = DeclareLocal(type, variable->name);
        if (!initializer)
            return true;
        if (isList)
        {
            if (type->IsMatrix())
            {
                IRValue* matrix = GenerateMatrixInitList(block, type, initializer);
                return Assign(block, local, matrix);
            }
            if (type->IsArray())
                return GenerateArrayInitList(block, local, initializer);
            InternalError(&variable->link, "Initializer lists for local variables aren't implemented yet!");
            return false;
        }
        IRValue* value = GenerateRValue(block, initializer);
        return Assign(block, local, value);
    }
    if (type->IsArray())
    {
        InternalError(&variable->link, "const array declarations outside global scope are not implemented");
        return false;
    }
    if (!initializer)
    {
        InternalError(&variable->link, "Uninitialized const");
        return false;
    }
    IRValue* value = isList && type->IsMatrix() ? GenerateMatrixInitList(block, type, initializer)
                                                : GenerateRValue(block, initializer);
    if (!value)
        return false;
    // No variable is made: later uses of the name get this value itself, whose statements are
    // already in the block.
    Bind(value, variable->name);
    return true;
}

// A constant condition is decided here: the taken branch goes straight into the current block and
// the other is never generated. Otherwise each branch gets a block and a return slot of its own,
// and a return in either is refused.
bool IRBuilder::GenerateIf(ReturnSlot& slot, StatementBlock* block, const Statement* statement)
{
    const auto* conditionNode = ChildOf<Expression>(statement->link, 0);
    Scope* thenScope = NodeOf<Scope>(statement->link.Child(1));
    Scope* elseScope = NodeOf<Scope>(statement->link.Child(2));
    IRValue* condition = GenerateRValue(block, conditionNode);
    if (!condition)
        return false;
    if (condition->IsNonZeroConstant() || condition->IsZeroConstant())
    {
        Scope* taken = condition->IsNonZeroConstant() ? thenScope : elseScope;
        if (!taken)
            return true;
        PushFrame();
        // The caller's slot is passed on, so a return in the taken branch counts as the function's
        // own. With a constant true condition, the statements after the if are then not generated.
        const bool generated = GenerateStatements(slot, block, taken);
        PopFrame();
        return generated;
    }
    thenScope = Unbraced(thenScope);
    elseScope = Unbraced(elseScope);
    StatementBlock* thenBlock = m_pModule->NewBlock();
    StatementBlock* elseBlock = elseScope ? m_pModule->NewBlock() : nullptr;
    ReturnSlot thenSlot;
    ReturnSlot elseSlot;
    if (!GenerateStatements(thenSlot, thenBlock, thenScope))
        return false;
    if (elseScope && !GenerateStatements(elseSlot, elseBlock, elseScope))
        return false;
    // The statement is tested, not the value, so a bare return without a value is caught too.
    if (thenSlot.statement || elseSlot.statement)
    {
        Error(&statement->link,
              "Asymmetric returns from if statements are not fully supported.  Only one return per function please.");
        return false;
    }
    m_pModule->AddIf(block, condition, thenBlock, elseBlock);
    return true;
}

// Generates a scope's statements in order and stops at the first return. True means no error, so
// callers must look at slot.statement to learn whether a return was met. A null scope, such as a
// missing body, generates nothing and succeeds.
bool IRBuilder::GenerateStatements(ReturnSlot& slot, StatementBlock* block, Scope* scope)
{
    for (TreeLink* child = scope ? scope->link.firstChild : nullptr; child; child = child->next)
    {
        const auto* statement = NodeOf<Statement>(child);
        const TreeLink& link = statement->link;
        switch (statement->Kind())
        {
        case StmtKind::Declaration:
            if (!GenerateDeclaration(block, statement))
                return false;
            break;
        case StmtKind::Assignment:
        {
            // The right side is generated before the target, so its loads and calls come ahead of
            // those in the target's index expressions.
            IRValue* value = GenerateRValue(block, ChildOf<Expression>(link, 1));
            if (!value)
                return false;
            IRLValue* target = GenerateLValue(block, ChildOf<Expression>(link, 0));
            if (!target)
                return false;
            IRLValue* root = target->RootVariable();
            if (root && root->IsReadOnly())
            {
                Error(&link, "Cannot write to a constant set");
                return false;
            }
            // A read-write resource needs a store statement, and AddStore gives null for a target
            // form it can't express. Other targets take a plain assignment.
            if (root && root->IsUAV())
            {
                if (!m_pModule->AddStore(block, target, value))
                {
                    InternalError(&link, "Unsupported store to a read-write resource");
                    return false;
                }
            }
            else
                m_pModule->AddAssign(block, target, value);
            break;
        }
        case StmtKind::Block:
        {
            PushFrame();
            const bool generated = GenerateStatements(slot, block, NodeOf<Scope>(link.firstChild));
            PopFrame();
            if (!generated)
                return false;
            // A return inside the nested block also ends this list, so the statements after the
            // block are dropped.
            if (slot.statement)
                return true;
            break;
        }
        case StmtKind::Call:
        {
            IRValue* ignored = nullptr;
            // Void calls succeed with a null result, so only the returned bool is tested.
            if (!GenerateCall(&ignored, block, ChildOf<CallExpression>(link, 0)))
                return false;
            break;
        }
        case StmtKind::If:
            if (!GenerateIf(slot, block, statement))
                return false;
            if (slot.statement)
                return true;
            break;
        case StmtKind::Break:
            if (!m_pLoop)
            {
                Error(&link, "break found outside of loop");
                return false;
            }
            m_pModule->AddBreak(block);
            break;
        case StmtKind::Continue:
            if (!m_pLoop)
            {
                Error(&link, "continue found outside of loop");
                return false;
            }
            // A continue skips the end of the body, where the iteration and condition normally
            // stand, so both are emitted again in front of it. In a loop with i < 4 and ++i, this
            // adds the increment and the new test of i; without them the loop would go on with old
            // values.
            if (!EmitLoopContinuation(block))
                return false;
            m_pModule->AddContinue(block);
            break;
        case StmtKind::Discard:
            m_pModule->AddDiscard(block, nullptr);
            break;
        case StmtKind::Return:
            // Set before the value is generated, so a bare return is marked as well. Its value
            // stays null, which Build accepts only for a void function.
            slot.statement = statement;
            if (const auto* value = ChildOf<Expression>(link, 0))
            {
                slot.value = GenerateRValue(block, value);
                if (!slot.value)
                    return false;
            }
            return true;
        case StmtKind::For:
            if (!GenerateLoop(block, NodeOf<Scope>(link.Child(0)), NodeOf<Scope>(link.Child(1)), statement->iteration,
                              statement->condition, false, link))
                return false;
            break;
        case StmtKind::While:
        case StmtKind::DoWhile:
            if (!GenerateLoop(block, nullptr, NodeOf<Scope>(link.Child(1)), nullptr, NodeOf<Expression>(link.Child(0)),
                              statement->Kind() == StmtKind::DoWhile, link))
                return false;
            break;
        case StmtKind::Expression:
            // The value is dropped, but the statements its generation put into the block remain.
            if (!GenerateRValue(block, ChildOf<Expression>(link, 0)))
                return false;
            break;
        default:
            return false;
        }
    }
    return true;
}

// Lowers all three loop forms to one body block and a bool variable that holds the condition. For
// i = 0; i < 4; ++i, the block gets i = 0 and c = (i < 4), and the body ends with the increment
// and c = (i < 4) again. The loop statement then tests c.
bool IRBuilder::GenerateLoop(StatementBlock* block, Scope* init, Scope* body, Scope* iteration, Expression* condition,
                             bool doWhile, const TreeLink& at)
{
    // This frame encloses the initializer, so its variables are visible to the condition, body and
    // iteration but not after the loop.
    PushFrame();
    IRVariable* conditionVariable =
        condition ? NewTemporary(m_pModule->m_types.GetScalarType(ScalarKind::Bool)) : nullptr;
    bool ok = true;
    if (init)
    {
        ReturnSlot initSlot;
        ok = GenerateStatements(initSlot, block, init);
    }
    // A for or while loop may run zero times, so its condition is computed ahead of the loop. A
    // do-while first sets it at the end of the body.
    if (ok && condition && !doWhile)
    {
        IRValue* value = GenerateRValue(block, condition);
        ok = Assign(block, conditionVariable, value);
    }
    if (!ok)
    {
        PopFrame();
        return false;
    }
    StatementBlock* bodyBlock = m_pModule->NewBlock();
    // The context lives on this stack frame and links to the enclosing loop, so m_pLoop must be
    // set back before returning, on failure too.
    LoopContext context{m_pLoop, iteration, condition, conditionVariable};
    m_pLoop = &context;
    ReturnSlot bodySlot;
    PushFrame();
    ok = GenerateStatements(bodySlot, bodyBlock, body);
    PopFrame();
    if (ok && bodySlot.statement)
    {
        InternalError(&at, "Return statements in for loops are not implemented.  Sorry");
        ok = false;
    }
    // Must run while m_pLoop still points at this loop, since the continuation takes its iteration
    // and condition from there.
    ok = ok && EmitLoopContinuation(bodyBlock);
    m_pLoop = context.previous;
    if (ok)
    {
        // A loop written without a condition runs on constant true, so it needs a break to end
        // normally.
        IRValue* loopCondition = conditionVariable ? static_cast<IRValue*>(conditionVariable)
                                                   : m_pModule->GetConstant(ConstantValue::Bool(true));
        m_pModule->AddLoop(block, bodyBlock, loopCondition, doWhile);
    }
    PopFrame();
    return ok;
}

// Emits what happens between two passes: first the iteration, then the condition, which must see
// the updated variables. It is called once for the end of the body and once for each continue, so
// the code is repeated at every such place. It needs m_pLoop to be set.
bool IRBuilder::EmitLoopContinuation(StatementBlock* block)
{
    if (m_pLoop->iteration)
    {
        ReturnSlot slot;
        if (!GenerateStatements(slot, block, m_pLoop->iteration))
            return false;
    }
    if (m_pLoop->conditionVariable)
    {
        IRValue* value = GenerateRValue(block, m_pLoop->condition);
        if (!Assign(block, m_pLoop->conditionVariable, value))
            return false;
    }
    return true;
}

} // namespace CISL

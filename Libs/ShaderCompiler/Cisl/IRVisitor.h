#pragma once
// Visitors of IR nodes: Accept calls the operation of the node's kind with the node. A
// visitor descends into operands, blocks and initializer elements itself. The defaults do
// nothing, so a visitor overrides only the kinds it handles.
#include "ShaderCompiler/Cisl/IR.h"

#include <vector>

namespace CISL
{

class IRVisitor
{
public:
    virtual ~IRVisitor() = default;
#define CISL_IR_NODE(position, name)                                                                                   \
    virtual void Visit##name(IR##name*)                                                                                \
    {                                                                                                                  \
    }
#include "ShaderCompiler/Cisl/IRNodes.def"
#undef CISL_IR_NODE
};

class IRInitializerVisitor
{
public:
    virtual ~IRInitializerVisitor() = default;
    virtual void VisitScalarInitializer(IRScalarInitializer*) {}
    virtual void VisitStructInitializer(IRStructInitializer*) {}
    virtual void VisitArrayInitializer(IRArrayInitializer*) {}
};

// Accept with the visitor on every statement of the block, in order (null: none).
void VisitBlock(const StatementBlock* block, IRVisitor& visitor);

// The operands of a value node in field order (null slots left out); none for the leaves
// that count their own reads. For walks that must not recurse on the stack.
void CollectOperands(IRValue* value, std::vector<IRValue*>& operands);

} // namespace CISL

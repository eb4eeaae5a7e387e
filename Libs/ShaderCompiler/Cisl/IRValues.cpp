/*
 * Marks which variables and constant set members an expression reads, so their counters reflect
 * how often it uses them. A collector visitor lists the operands of one node or flags it as a
 * leaf; IRValue::MarkRead drains a list of pending nodes with it and hands each leaf to the leaf's
 * own MarkRead, where the counters grow. Writes go the other way round, from an access node down
 * through its bases to the lvalue at the root, and a written index counts as a read of its index
 * value.
 */
#include "ShaderCompiler/Cisl/IR.h"
#include "ShaderCompiler/Cisl/IRVisitor.h"

#include <vector>

namespace CISL
{

// Each entry of IRNodes.def becomes one Accept here and one empty Visit default in IRVisitor, so a
// new node kind needs its .def entry for both to exist.
#define CISL_IR_NODE(position, name)                                                                                   \
    void IR##name::Accept(IRVisitor& visitor)                                                                          \
    {                                                                                                                  \
        visitor.Visit##name(this);                                                                                     \
    }
#include "ShaderCompiler/Cisl/IRNodes.def"
#undef CISL_IR_NODE

namespace
{
// Lists operands; the leaves (variables, inputs, outputs, constants, set members) set
// m_bLeaf instead, as they count their reads themselves.
class OperandCollector final : public IRVisitor
{
public:
    explicit OperandCollector(std::vector<IRValue*>& out) : m_out(out) {}

    // Set members stop the walk because their own MarkRead must raise the use count of the set as
    // well.
    void VisitConstantSetMember(IRConstantSetMember*) override { m_bLeaf = true; }
    void VisitOutputSystemValue(IROutputSystemValue*) override { m_bLeaf = true; }
    void VisitOutputSemantic(IROutputSemantic*) override { m_bLeaf = true; }
    void VisitMatrixElementLValue(IRMatrixElementLValue* node) override { Add(node->m_pBase); }
    void VisitSwizzleLValue(IRSwizzleLValue* node) override { Add(node->m_pBase); }
    void VisitMember(IRMember* node) override { Add(node->m_pBase); }
    void VisitIndex(IRIndex* node) override { Add(node->m_pBase, node->m_pIndex); }
    void VisitVariable(IRVariable*) override { m_bLeaf = true; }
    void VisitTextureLoadMS(IRTextureLoadMS* n) override
    {
        Add(n->m_pResource, n->m_pCoordinates, n->m_pSampleIndex, n->m_pOffset);
    }
    void VisitBufferLoad(IRBufferLoad* n) override { Add(n->m_pResource, n->m_pIndex); }
    void VisitTextureLoad(IRTextureLoad* n) override
    {
        Add(n->m_pResource, n->m_pCoordinates, n->m_pMipLevel, n->m_pOffset, n->m_pSlice);
    }
    void VisitGetSamplePosition(IRGetSamplePosition* n) override { Add(n->m_pResource, n->m_pSampleIndex); }
    void VisitCalculateLod(IRCalculateLod* n) override { AddSampling(n); }
    void VisitGatherCmp(IRGatherCmp* n) override { AddSampling(n, n->m_pOffset, n->m_pCompare); }
    void VisitGather(IRGather* n) override { AddSampling(n, n->m_pOffset); }
    void VisitSampleGrad(IRSampleGrad* n) override { AddSampling(n, n->m_pOffset, n->m_pGradientX, n->m_pGradientY); }
    void VisitSampleCmp(IRSampleCmp* n) override { AddSampling(n, n->m_pOffset, n->m_pCompare); }
    void VisitSampleLevel(IRSampleLevel* n) override { AddSampling(n, n->m_pOffset, n->m_pLevel); }
    void VisitSampleBias(IRSampleBias* n) override { AddSampling(n, n->m_pOffset, n->m_pBias); }
    void VisitSample(IRSample* n) override { AddSampling(n, n->m_pOffset); }
    void VisitMatrixElement(IRMatrixElement* n) override { Add(n->m_pBase); }
    void VisitMatrixFromElements(IRMatrixFromElements* n) override { AddArray(n->m_aValues, n->m_nCount); }
    void VisitMatrixFromRows(IRMatrixFromRows* n) override { AddArray(n->m_aValues, n->m_nCount); }
    void VisitVectorConstruct(IRVectorConstruct* n) override { AddArray(n->m_aValues, n->m_nCount); }
    void VisitConvert(IRConvert* n) override { Add(n->m_pOperand); }
    void VisitSwizzle(IRSwizzle* n) override { Add(n->m_pBase); }
    void VisitInputSystemValue(IRInputSystemValue*) override { m_bLeaf = true; }
    void VisitInputSemantic(IRInputSemantic*) override { m_bLeaf = true; }
    void VisitSelect(IRSelect* n) override { Add(n->m_pCondition, n->m_pTrue, n->m_pFalse); }
    void VisitBinaryOp(IRBinaryOp* n) override { Add(n->m_pLeft, n->m_pRight); }
    void VisitUnaryOp(IRUnaryOp* n) override { Add(n->m_pOperand); }
    void VisitConstant(IRConstant*) override { m_bLeaf = true; }

    // Set once and never reset, so a collector serves a single node; MarkRead makes a new one for
    // each. Kinds without an override here leave it false and add no operands, which ends the walk
    // at them.
    bool m_bLeaf = false;

private:
    // The cast gives the braced list a single element type, as the arguments may point to
    // different node classes. Null slots, such as an absent offset, are dropped.
    template <class... Values> void Add(Values*... values)
    {
        for (IRValue* value : {static_cast<IRValue*>(values)...})
            if (value)
                m_out.push_back(value);
    }
    // Texture, sampler and coordinates come first for the whole sampling family, then the extras
    // in the order the caller passes them.
    template <class... Values> void AddSampling(IRSampling* node, Values*... rest)
    {
        Add(node->m_pTexture, node->m_pSampler, node->m_pCoordinates, rest...);
    }
    void AddArray(IRValue* const* values, uint64_t count)
    {
        for (uint64_t i = 0; i < count; ++i)
            Add(values[i]);
    }

    std::vector<IRValue*>& m_out;
};
} // namespace

// Appends without clearing, so the caller empties the vector between nodes. The value must not be
// null. A leaf adds nothing and looks the same to the caller as a node without operands.
void CollectOperands(IRValue* value, std::vector<IRValue*>& operands)
{
    OperandCollector collector(operands);
    value->Accept(collector);
}

void IRValue::MarkRead()
{
    // Operation chains can be as deep as the source's expressions: walk them with a list of
    // pending nodes, never on the stack. Operands are taken in field order.
    std::vector<IRValue*> pending{this};
    std::vector<IRValue*> operands;
    while (!pending.empty())
    {
        IRValue* node = pending.back();
        pending.pop_back();
        operands.clear();
        OperandCollector collector(operands);
        node->Accept(collector);
        if (collector.m_bLeaf)
        {
            // Reaches the leaf's override. A kind that sets m_bLeaf but keeps this base version
            // would call itself here without end.
            node->MarkRead();
            continue;
        }
        // Pushed in reverse because the list is taken from the back: for a * b, b goes in first
        // and a comes out first, with its whole subtree counted before b. A node that appears
        // twice is counted twice.
        pending.insert(pending.end(), operands.rbegin(), operands.rend());
    }
}

// Writing part of a value writes the value below it: for s.m.x the mark passes from the swizzle to
// the member and on to s. It stops silently at a null base or one that is not an lvalue.
void IRAccessLValue::MarkWritten()
{
    if (m_pBase && m_pBase->IsLValue())
        static_cast<IRLValue*>(m_pBase)->MarkWritten();
}

IRLValue* IRAccessLValue::RootVariable()
{
    if (m_pBase && m_pBase->IsLValue())
        return static_cast<IRLValue*>(m_pBase)->RootVariable();
    // Without an lvalue below, the access node itself is the root, so the result need not be a
    // variable.
    return this;
}

void IRIndex::MarkWritten()
{
    // The base version is called by name because this override replaces it; the index is then
    // counted as read, since a[i] = v needs the value of i.
    IRAccessLValue::MarkWritten();
    if (m_pIndex)
        m_pIndex->MarkRead();
}

void IRVariable::MarkRead()
{
    ++m_nReadCount;
    // Runs on every read, so three reads of the variable mark its initializer three times.
    if (m_pInitializer)
        m_pInitializer->MarkRead();
}

void IRConstantSetMember::MarkRead()
{
    ++m_nReadCount;
    if (m_pSet)
        ++m_pSet->m_nUseCount;
}

} // namespace CISL

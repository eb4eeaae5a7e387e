// Visitors over values, statements and initializer trees, and the use counts they rest on.
#include "ShaderCompiler/Cisl/IRFactory.h"
#include "ShaderCompiler/Cisl/IRVisitor.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace CislVisitorTests
{

using CISL::ConstantValue;
using CISL::IRModule;
using CISL::Stage;

// Counts node kinds; walks blocks and operands itself, as printers do.
class KindCounter : public CISL::IRVisitor
{
public:
// Expanded once for each entry of IRNodes.def, so every node kind listed there gets an override
// that counts under its position. The macro has to be defined before the include, and a kind added
// to the list is counted without a change here.
#define CISL_IR_NODE(position, name)                                                                                   \
    void Visit##name(CISL::IR##name* node) override                                                                    \
    {                                                                                                                  \
        Count(node, position);                                                                                         \
    }
#include "ShaderCompiler/Cisl/IRNodes.def"
#undef CISL_IR_NODE

    // Visits only the statements directly in this block. The overrides just count, so the body of
    // a loop has to be walked by a separate call.
    void WalkBlock(CISL::StatementBlock* block)
    {
        for (CISL::IRStatement* statement : *block)
            statement->Accept(*this);
    }

    // Keyed by the position given in IRNodes.def.
    std::map<int, int> m_counts;
    std::set<const void*> m_seen;
    // Visits to a node that had been visited before; nodes are told apart by address.
    int m_nRepeats = 0;

private:
    void Count(const void* node, int position)
    {
        ++m_counts[position];
        // insert reports false when the address is already in the set.
        if (!m_seen.insert(node).second)
            ++m_nRepeats;
    }
};

// Builds "b = a + 1; break" as a loop body, with the loop and a discard in the main block, and
// visits each node once.
TEST(CislVisitor, AcceptCallsTheOperationOfTheNodesKind)
{
    IRModule module(Stage::Pixel);
    const CISL::Type* f = module.m_types.FindType("float");
    CISL::IRVariable* a = module.MakeLocal(f, "a");
    CISL::IRVariable* b = module.MakeLocal(f, "b");
    CISL::IRValue* sum = module.MakeBinaryOp(f, static_cast<int32_t>(CISL::BinaryOp::Add), a,
                                             module.GetConstant(ConstantValue::Float(1.0f)));
    CISL::StatementBlock* body = module.NewBlock();
    module.AddAssign(body, b, sum);
    module.AddBreak(body);
    module.AddLoop(&module.m_mainBlock, body, nullptr, false);
    module.AddDiscard(&module.m_mainBlock, nullptr);

    // Statements walked through blocks, values through their operands.
    KindCounter counter;
    counter.WalkBlock(&module.m_mainBlock);
    counter.WalkBlock(body);
    // The operands of the assignment are put in by hand, because the statement walk does not go
    // into values. b is popped first, then sum, which brings in a and the constant.
    std::vector<CISL::IRValue*> pending{sum, b};
    while (!pending.empty())
    {
        CISL::IRValue* value = pending.back();
        // Popped before CollectOperands, which appends to this same vector.
        pending.pop_back();
        value->Accept(counter);
        CISL::CollectOperands(value, pending);
    }
    // Eight visits in all: four statements and four values. The entry with count 2 is the pair of
    // locals.
    const std::map<int, int> expected = {{45, 1}, {47, 1}, {51, 1}, {44, 1}, {29, 1}, {7, 2}, {31, 1}};
    EXPECT_EQ(counter.m_counts, expected);
    EXPECT_EQ(counter.m_nRepeats, 0);
}

// A leaf that records the order in which it is read.
class OrderedLeaf final : public CISL::IRValue
{
public:
    OrderedLeaf(std::string* log, char name) : IRValue(nullptr), m_pLog(log), m_name(name) {}
    // Writes to the log in place of the usual counting, so the log shows both how often and in
    // what order leaves are read.
    void MarkRead() override { *m_pLog += m_name; }
    void Accept(CISL::IRVisitor&) override {}

    std::string* m_pLog;
    char m_name;
};

// Writes one letter per initializer node, before going into its children, so the string shows the
// tree from the top down.
class InitializerRecorder : public CISL::IRInitializerVisitor
{
public:
    void VisitScalarInitializer(CISL::IRScalarInitializer* node) override
    {
        m_order += 'e';
        (void)node;
    }
    // The visitor does the descent itself: Accept on a struct or array node reaches that node
    // only, and the loop passes the visitor on to the entries.
    void VisitStructInitializer(CISL::IRStructInitializer* node) override
    {
        m_order += 's';
        for (uint64_t i = 0; i < node->m_nCount; ++i)
            node->m_pEntries[i].m_pInitializer->Accept(*this);
    }
    void VisitArrayInitializer(CISL::IRArrayInitializer* node) override
    {
        m_order += 'a';
        for (uint64_t i = 0; i < node->m_nCount; ++i)
            node->m_ppElements[i]->Accept(*this);
    }

    std::string m_order;
};

TEST(CislInitializers, StructOfArraysIsReadLeafByLeafInOrder)
{
    IRModule module(Stage::Pixel);
    std::string reads;
    // Captured by reference, so the letters run on from one array to the next: the first gets A
    // and B, the second C, D and E.
    char next = 'A';
    auto array = [&](uint64_t count) {
        CISL::IRArrayInitializer* node = module.MakeArrayInitializer(count);
        for (uint64_t i = 0; i < count; ++i)
            node->m_ppElements[i] = module.MakeScalarInitializer(module.m_nodeArena.New<OrderedLeaf>(&reads, next++));
        return node;
    };
    CISL::IRStructInitializer* root = module.MakeStructInitializer(2);
    // Filled in separate statements, which fixes the order in which the letters are handed out.
    root->m_pEntries[0] = {array(2), module.CopyName("first")};
    root->m_pEntries[1] = {array(3), module.CopyName("second")};

    EXPECT_EQ(root->InitKind(), CISL::IRInitializer::kStruct);
    EXPECT_EQ(root->m_pEntries[1].m_pInitializer->InitKind(), CISL::IRInitializer::kArray);
    root->MarkRead();
    EXPECT_EQ(reads, "ABCDE") << "each leaf once, in member and element order";

    InitializerRecorder recorder;
    root->Accept(recorder);
    // The struct, then an array with two leaves, then an array with three: s, a e e, a e e e.
    EXPECT_EQ(recorder.m_order, "saeeaeee");

    // A constant's reads reach its initializer.
    CISL::IRVariable* table = module.MakeConstant(module.m_types.FindType("float"), "table", root);
    // The log still holds the first pass; without the clear it would read "ABCDEABCDE".
    reads.clear();
    table->MarkRead();
    EXPECT_EQ(reads, "ABCDE");
    // The variable counts one read of itself, however many leaves its initializer has.
    EXPECT_EQ(table->m_nReadCount, 1u);
}

// Twice is written inside an if and read by both operands of one multiplication, so it must end
// with one write and two reads.
TEST(CislUseCounts, ReadsAreCountedPerUseAndPruningKeepsTheUsed)
{
    IRModule module(Stage::Vertex);
    const CISL::Type* f = module.m_types.FindType("float");
    CISL::IRVariable* twice = module.MakeLocal(f, "twice");
    CISL::IRVariable* target = module.MakeLocal(f, "target");
    CISL::IRInput* position = module.MakeInput(f, "POSITION", 0);
    CISL::IRInput* unusedInput = module.MakeInput(f, "NORMAL", 0);
    CISL::StatementBlock* thenBlock = module.NewBlock();
    // Counts as a write of the local and as a read of the input, which is what keeps POSITION in
    // the module.
    module.AddInputAssign(thenBlock, twice, position);
    module.AddIf(&module.m_mainBlock, module.GetConstant(ConstantValue::Bool(true)), thenBlock, module.NewBlock());
    module.AddAssign(&module.m_mainBlock, target,
                     module.MakeBinaryOp(f, static_cast<int32_t>(CISL::BinaryOp::Multiply), twice, twice));
    // The counts are checked after this call, and m_inputs holds only what it kept.
    module.PruneUnused();

    EXPECT_EQ(twice->m_nReadCount, 2u);
    EXPECT_EQ(twice->m_nWriteCount, 1u) << "statements inside an if are counted";
    EXPECT_EQ(position->m_nReadCount, 1u);
    // The input is gone from m_inputs, but the node itself can still be read through the pointer.
    EXPECT_EQ(unusedInput->m_nReadCount, 0u);
    std::vector<const CISL::IRInput*> inputs;
    for (CISL::IRInput* input : module.m_inputs)
        inputs.push_back(input);
    EXPECT_EQ(inputs, std::vector<const CISL::IRInput*>{position});
    // target is written but never read, and it stays: a write is enough to keep a local.
    EXPECT_EQ(module.m_locals.Count(), 2u);
}

} // namespace CislVisitorTests

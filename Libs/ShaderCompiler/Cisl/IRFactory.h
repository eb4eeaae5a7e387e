#pragma once
// The IR module of one shader and the factory operations that make every node of it.
// Nodes, operand arrays and copied names come from the node arena, list chunks from the
// list arena; both go as a whole with the module.
#include "ShaderCompiler/Cisl/IR.h"
#include "ShaderCompiler/Cisl/TypeTable.h"

namespace CISL
{

constexpr int32_t kSampleCountSystemValue = 15;

class IRModule
{
public:
    explicit IRModule(Stage stage);
    IRModule(const IRModule&) = delete;
    IRModule& operator=(const IRModule&) = delete;

    // Blocks and statements.
    StatementBlock* NewBlock();
    void AddStatement(StatementBlock* block, IRStatement* statement);

    // Variables, each also in the all-variables list.
    IRVariable* MakeVariable(const Type* type, const char* name, VariableKind kind);
    IRVariable* MakeResource(const Type* type, const char* name);
    IRVariable* MakeRWResource(const Type* type, const char* name);
    IRVariable* MakeSampler(const Type* type, const char* name);
    IRVariable* MakeGroupShared(const Type* type, const char* name);
    IRVariable* MakeLocal(const Type* type, const char* name);
    IRVariable* MakeConstant(const Type* type, const char* name, IRInitializer* initializer);
    IRVariable* FindLocal(const char* name) const;

    // Constant sets.
    IRConstantSet* MakeConstantSet(const char* name);
    ConstantSetMemberEntry* AddConstantSetMember(IRConstantSet* set, const char* name, const Type* type, bool rowMajor);
    IRConstantSetMember* MakeConstantSetMember(IRConstantSet* set, ConstantSetMemberEntry* entry);
    IRConstantSetMember* FindConstantSetMember(const char* setName, const char* memberName);

    // Values. Scalar constants are interned per kind: equal values share one node.
    IRConstant* GetConstant(const ConstantValue& value);
    IRValue* MakeZero(const Type* type);
    IRValue* MakeUnaryOp(const Type* type, int32_t op, IRValue* operand);
    IRValue* MakeBinaryOp(const Type* type, int32_t op, IRValue* left, IRValue* right);
    IRValue* MakeSelect(const Type* type, IRValue* condition, IRValue* ifTrue, IRValue* ifFalse);
    // A three-operand operation of an intrinsic (code 1 multiply-add ... 6 refract; 0 is the
    // conditional select above).
    IRValue* MakeSelect(const Type* type, int32_t op, IRValue* first, IRValue* second, IRValue* third);
    IRValue* MakeSwizzle(const Type* type, IRValue* base, Swizzle swizzle);
    IRValue* MakeMatrixElement(const Type* type, IRValue* base, uint8_t row, uint8_t column);
    // Null when count exceeds what the node holds (4 values; 16 for elements).
    IRValue* MakeVectorConstruct(const Type* type, IRValue* const* values, uint64_t count);
    IRValue* MakeMatrixFromRows(const Type* type, IRValue* const* values, uint64_t count);
    IRValue* MakeMatrixFromElements(const Type* type, IRValue* const* values, uint64_t count);
    IRValue* MakeConvert(const Type* type, IRValue* operand);

    // L-values. MakeMember is null unless the base is a struct with that member; MakeIndex
    // is null when the base's type has no element type.
    IRMember* MakeMember(IRValue* base, const char* name);
    IRIndex* MakeIndex(IRValue* base, IRValue* index);
    IRSwizzleLValue* MakeSwizzleLValue(IRValue* base, Swizzle swizzle);
    IRMatrixElementLValue* MakeMatrixElementLValue(IRValue* base, uint8_t row, uint8_t column);

    // Stage inputs and outputs: null (nothing added but the name) when the stage does not
    // allow the semantic.
    IRInput* MakeInput(const Type* type, const char* semantic, int32_t interpolation);
    IROutput* MakeOutput(const Type* type, const char* semantic, int32_t interpolation);
    bool HasInputName(const char* semantic) const;
    bool HasOutputName(const char* semantic) const;
    IRInput* GetSampleCountInput();
    IRValue* MakeSamplePosition(IRValue* sampleIndex);

    // Statements appended to a block; the result is the statement or null when none is added.
    IRAssign* AddAssign(StatementBlock* block, IRLValue* target, IRValue* value);
    IRInputAssign* AddInputAssign(StatementBlock* block, IRLValue* variable, IRValue* input);
    IROutputAssign* AddOutputAssign(StatementBlock* block, IRLValue* output, IRValue* value);
    IRIf* AddIf(StatementBlock* block, IRValue* condition, StatementBlock* thenBlock, StatementBlock* elseBlock);
    IRLoop* AddLoop(StatementBlock* block, StatementBlock* body, IRValue* condition, bool doWhile);
    IRBreak* AddBreak(StatementBlock* block);
    IRContinue* AddContinue(StatementBlock* block);
    IRDiscard* AddDiscard(StatementBlock* block, IRValue* condition);
    IRBarrier* AddBarrier(StatementBlock* block, int32_t scope, bool groupSync);
    IRAtomic* AddAtomic(StatementBlock* block, int32_t op, IRLValue* destination, IRValue* value, IRValue* compare);
    IRAtomicFetch* AddAtomicFetch(StatementBlock* block, int32_t op, IRLValue* destination, IRLValue* previous,
                                  IRValue* value);
    IRSinCos* AddSinCos(StatementBlock* block, IRValue* angle, IRLValue* sine, IRLValue* cosine);
    // arguments[0] is the texture; null for object kinds and forms without a lowering
    // (among them the mip-level form on 3D textures).
    IRGetDimensions* AddGetDimensions(StatementBlock* block, IRValue* const* arguments, uint32_t count);
    // An element store to a read-write resource; null for any other target.
    IRStatement* AddStore(StatementBlock* block, IRLValue* target, IRValue* value);

    // Resource reads and texture operations; arguments[0] is the object. Null for unsuitable
    // resources and for argument counts the method does not have.
    IRValue* MakeResourceLoad(const Type* elementType, IRValue* resource, IRValue* coordinates);
    IRValue* MakeTextureLoadOp(const Type* type, IRValue* const* arguments, uint32_t count);
    IRValue* MakeSample(const Type* type, IRValue* const* arguments, uint32_t count);
    IRValue* MakeSampleLevel(const Type* type, IRValue* const* arguments, uint32_t count);
    IRValue* MakeSampleBias(const Type* type, IRValue* const* arguments, uint32_t count);
    IRValue* MakeSampleCmp(const Type* type, IRValue* const* arguments, uint32_t count, bool levelZero);
    IRValue* MakeSampleGrad(const Type* type, IRValue* const* arguments, uint32_t count);
    IRValue* MakeGather(const Type* type, IRValue* const* arguments, uint32_t count, int32_t channel);
    IRValue* MakeGatherCmp(const Type* type, IRValue* const* arguments, uint32_t count, int32_t channel);
    IRValue* MakeCalculateLod(const Type* type, IRValue* const* arguments, uint32_t count);
    IRValue* MakeGetSamplePosition(const Type* type, IRValue* const* arguments, uint32_t count);

    // Initializer trees; the caller fills the element and entry arrays.
    IRArrayInitializer* MakeArrayInitializer(uint64_t count);
    IRStructInitializer* MakeStructInitializer(uint64_t count);
    IRScalarInitializer* MakeScalarInitializer(IRValue* value);

    // Counts the uses of the main block and drops every variable, input, output and
    // constant set that none of its statements uses from the lists (the nodes stay).
    void PruneUnused();

    const char* CopyName(const char* name) { return m_nodeArena.CopyString(name); }

    Arena m_nodeArena;
    Arena m_listArena;
    ModuleList<const char> m_inputNames;
    ModuleList<const char> m_outputNames;
    ModuleList<IRVariable> m_readOnlyResources;
    ModuleList<IRVariable> m_readWriteResources;
    ModuleList<IRVariable> m_samplers;
    ModuleList<IRVariable> m_locals;
    ModuleList<IRVariable> m_groupShared;
    ModuleList<IRVariable> m_constants;
    ModuleList<IRVariable> m_variables;
    ModuleList<IRInput> m_inputs;
    ModuleList<IROutput> m_outputs;
    ModuleList<IRConstantSet> m_constantSets;
    ChunkedList<IRConstant*, 101> m_constantPools[kScalarKindCount];
    StatementBlock m_mainBlock;
    Stage m_eStage;
    TypeTable m_types;
    int32_t m_nDepthOutputMode = 0;
    uint32_t m_aThreadGroupSize[3] = {0, 0, 0};
    uint32_t m_nEntryFlags = 0; // bit 0: early depth-stencil

private:
    // Hash index over the constant pools, so interning stays constant-time per literal.
    struct ConstantIndex
    {
        IRConstant** m_ppSlots = nullptr;
        uint64_t m_nCapacity = 0; // a power of two, or 0
        uint64_t m_nCount = 0;
    };
    IRConstant** FindConstantSlot(const ConstantValue& value);
    void GrowConstantIndex();

    ConstantIndex m_constantIndex;

    template <class T, class... Args> T* Node(Args&&... args)
    {
        return m_nodeArena.New<T>(std::forward<Args>(args)...);
    }
    template <class T> T* Append(StatementBlock* block, T* statement)
    {
        AddStatement(block, statement);
        return statement;
    }
    IRVariable* MakeListedVariable(ModuleList<IRVariable>& list, const Type* type, const char* name, VariableKind kind);
    IRSwizzle* SwizzleOf(IRValue* value, uint8_t count, uint8_t a, uint8_t b = 0, uint8_t c = 0);
};

} // namespace CISL

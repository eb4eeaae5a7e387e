/*
 * Builds the IR graph of one shader: nodes come from the node arena, and lists chained through the
 * list arena record the variables, inputs, outputs, constant sets and constants made so far. Value
 * operations return a node that takes effect once it is an operand of something else, while the
 * Add operations fill a statement and append it, so call order is statement order within a block.
 * Scalar constants are shared through a hash index; operation nodes are made anew on each call.
 * Inputs and outputs are filtered by a system value table for the module's stage, so the stage
 * must be set before they are made.
 */
#include "ShaderCompiler/Cisl/IRFactory.h"

#include "CPreprocessor/TextOps.h"

#include <cstring>

namespace CISL
{

namespace
{
// Semantic names and their ids, expanded from the .def list. The null entry closes the table,
// because the lookup is given no length. The ids double as bit positions in the stage masks, so
// they must stay below 32.
constexpr CPreprocessor::KeywordEntry kSystemValues[] = {
#define CISL_SYSTEM_VALUE(semantic, id) {semantic, id},
#include "ShaderCompiler/Cisl/SystemValues.def"
#undef CISL_SYSTEM_VALUE
    {nullptr, 0},
};

// What one stage accepts, checked by MakeInput and MakeOutput.
struct StageSystemValues
{
    uint32_t m_nInputs; // bit i: system value i
    uint32_t m_nOutputs;
    // Whether a semantic outside the system value table may be an output. Inputs have no such
    // switch: a user semantic is accepted as input in all three stages.
    bool m_bUserOutputs;
};

// Turns ids into a mask at compile time: Bits({2, 3}) gives 4 | 8 = 12. The unsigned 1 keeps id 31
// usable.
constexpr uint32_t Bits(std::initializer_list<int> ids)
{
    uint32_t bits = 0;
    for (int id : ids)
        bits |= 1u << id;
    return bits;
}

// By stage: vertex, pixel, compute.
constexpr StageSystemValues kStageSystemValues[] = {
    {Bits({2, 3}), Bits({1}), true},
    {Bits({0, 1, 6, kSampleCountSystemValue}), Bits({0, 5, 7, 8, 9, 10}), false},
    {Bits({11, 12, 13, 14}), 0, false},
};

// The row order of the table must follow the numeric values of Stage. A value outside 0 to 2 gets
// row 0, the vertex rules, rather than an index past the table.
const StageSystemValues& AllowedIn(Stage stage)
{
    const int index = static_cast<int>(stage);
    return kStageSystemValues[index >= 0 && index < 3 ? index : 0];
}

// Wraps the name as a one-entry keyword table, so that it is compared with the same case-blind
// match as the system values. The second entry is the terminator that the lookup needs.
bool NameListHolds(const ModuleList<const char>& list, const char* name)
{
    const CPreprocessor::KeywordEntry entry[] = {{name, 0}, {nullptr, 0}};
    for (const char* held : list)
        if (CPreprocessor::FindKeywordNoCase(entry, held))
            return true;
    return false;
}
} // namespace

IRModule::IRModule(Stage stage) : m_eStage(stage)
{
}

// The new block belongs to no statement yet; it takes effect once it is passed to AddIf or
// AddLoop, and it may be filled before or after that.
StatementBlock* IRModule::NewBlock()
{
    return Node<StatementBlock>();
}

// The block must not be null. Its list grows in the list arena, apart from the statement node
// itself.
void IRModule::AddStatement(StatementBlock* block, IRStatement* statement)
{
    block->Push(statement, m_listArena);
}

// The name is copied into the node arena, so the caller's buffer need not outlive the call.
// Duplicate names are not rejected here.
IRVariable* IRModule::MakeVariable(const Type* type, const char* name, VariableKind kind)
{
    IRVariable* variable = Node<IRVariable>(type, kind, CopyName(name));
    m_variables.Push(variable, m_listArena);
    return variable;
}

// Puts one node in two lists, the general one and the one given, so a change made through either
// list is seen through the other. The list and the kind are passed separately and have to agree.
IRVariable* IRModule::MakeListedVariable(ModuleList<IRVariable>& list, const Type* type, const char* name,
                                         VariableKind kind)
{
    IRVariable* variable = MakeVariable(type, name, kind);
    list.Push(variable, m_listArena);
    return variable;
}

IRVariable* IRModule::MakeResource(const Type* type, const char* name)
{
    return MakeListedVariable(m_readOnlyResources, type, name, VariableKind::ReadOnlyResource);
}
IRVariable* IRModule::MakeRWResource(const Type* type, const char* name)
{
    return MakeListedVariable(m_readWriteResources, type, name, VariableKind::ReadWriteResource);
}
// Samplers and group-shared variables carry the same kind, so the kind alone cannot tell them
// apart; the list that holds the variable does.
IRVariable* IRModule::MakeSampler(const Type* type, const char* name)
{
    return MakeListedVariable(m_samplers, type, name, VariableKind::SamplerOrGroupShared);
}
IRVariable* IRModule::MakeGroupShared(const Type* type, const char* name)
{
    return MakeListedVariable(m_groupShared, type, name, VariableKind::SamplerOrGroupShared);
}
IRVariable* IRModule::MakeLocal(const Type* type, const char* name)
{
    return MakeListedVariable(m_locals, type, name, VariableKind::Local);
}

// The initializer is attached by pointer after the variable is already listed. Its tree is not
// copied, so later changes to it show in the constant.
IRVariable* IRModule::MakeConstant(const Type* type, const char* name, IRInitializer* initializer)
{
    IRVariable* variable = MakeListedVariable(m_constants, type, name, VariableKind::Constant);
    variable->m_pInitializer = initializer;
    return variable;
}

// Compares with case and returns the first match in list order, so of two locals with one name the
// later is not found by name. The scan is linear in the number of locals.
IRVariable* IRModule::FindLocal(const char* name) const
{
    for (IRVariable* local : m_locals)
        if (std::strcmp(local->m_pName, name) == 0)
            return local;
    return nullptr;
}

IRConstantSet* IRModule::MakeConstantSet(const char* name)
{
    IRConstantSet* set = Node<IRConstantSet>();
    set->m_pName = CopyName(name);
    m_constantSets.Push(set, m_listArena);
    return set;
}

// Returns the address of the entry inside the set's list. Member nodes keep that address, so
// entries must stay where they are once added.
ConstantSetMemberEntry* IRModule::AddConstantSetMember(IRConstantSet* set, const char* name, const Type* type,
                                                       bool rowMajor)
{
    return set->m_members.Push(ConstantSetMemberEntry{type, CopyName(name), static_cast<uint8_t>(rowMajor)},
                               m_listArena);
}

// Makes a new node per call: two references to one member are two nodes that share one entry. Each
// is also recorded in the set, which gives a way from the set to its references.
IRConstantSetMember* IRModule::MakeConstantSetMember(IRConstantSet* set, ConstantSetMemberEntry* entry)
{
    IRConstantSetMember* member = Node<IRConstantSetMember>(entry->m_pType, set, entry);
    set->m_memberNodes.Push(member, m_listArena);
    return member;
}

// A hit creates a member node and records it in the set, so this is not a pure lookup and calling
// it twice adds two nodes. Without a match nothing is made.
IRConstantSetMember* IRModule::FindConstantSetMember(const char* setName, const char* memberName)
{
    for (IRConstantSet* set : m_constantSets)
    {
        // The search goes on after a set with the right name that lacks the member, so sets that
        // share a name are searched in turn.
        if (std::strcmp(set->m_pName, setName) != 0)
            continue;
        for (ConstantSetMemberEntry& entry : set->m_members)
            if (std::strcmp(entry.m_pName, memberName) == 0)
                return MakeConstantSetMember(set, &entry);
    }
    return nullptr;
}

// Returns the node already held for an equal value or makes, pools and indexes a new one. Callers
// may get a node that is in use elsewhere, so a constant must not be changed through the result.
IRConstant* IRModule::GetConstant(const ConstantValue& value)
{
    // The kind indexes the pool array below, so it is checked first; a value of no valid scalar
    // kind gives null.
    const int kind = static_cast<int>(value.m_eKind);
    if (kind < 0 || kind >= kScalarKindCount)
        return nullptr;
    // The slot points into the current slot array and has to be filled before any growth, which
    // replaces that array.
    IRConstant** slot = FindConstantSlot(value);
    if (*slot)
        return *slot;
    IRConstant* constant = Node<IRConstant>(m_types.GetScalarType(value.m_eKind), value);
    m_constantPools[kind].Push(constant, m_listArena);
    *slot = constant;
    // Keeps the index at most half full. With 64 slots the 32nd constant gives 64 > 64, which is
    // false, and the 33rd gives 66 > 64, so the index grows to 128. The new constant is already in
    // its slot and moves along with the others.
    if (++m_constantIndex.m_nCount * 2 > m_constantIndex.m_nCapacity)
        GrowConstantIndex();
    return constant;
}

// Returns the slot holding an equal value or, failing that, the free slot where it belongs. The
// loop has no end test: it relies on the index never being full, which the growth rule in
// GetConstant ensures.
IRConstant** IRModule::FindConstantSlot(const ConstantValue& value)
{
    // The first use allocates the slots; with a capacity of 0 the mask would have all bits set and
    // there would be no array to probe.
    if (m_constantIndex.m_nCapacity == 0)
        GrowConstantIndex();
    // Works as a remainder because the capacity is a power of two. With 64 slots the mask is 63,
    // and a probe that finds slot 63 taken goes on at (63 + 1) & 63 = 0.
    const uint64_t mask = m_constantIndex.m_nCapacity - 1;
    for (uint64_t at = value.Hash() & mask;; at = (at + 1) & mask)
    {
        IRConstant** slot = &m_constantIndex.m_ppSlots[at];
        if (!*slot || ConstantValue::Equals((*slot)->m_value, value))
            return slot;
    }
}

// Doubles the slots, or starts with 64, and places the constants again, since the mask decides
// where each belongs: hash 70 starts at slot 6 of 64 but at slot 70 of 128. The count stays as it
// is, because no constant is added.
void IRModule::GrowConstantIndex()
{
    // The old slot array stays behind in the arena: it is at most as large as the new one.
    const ConstantIndex old = m_constantIndex;
    // Capacity and slots are replaced before the loop because FindConstantSlot works on the
    // members. It also finds a nonzero capacity there and so does not call back into this method.
    // The new slots have to start out null, the mark of a free slot.
    m_constantIndex.m_nCapacity = old.m_nCapacity ? old.m_nCapacity * 2 : 64;
    m_constantIndex.m_ppSlots = m_listArena.NewArray<IRConstant*>(m_constantIndex.m_nCapacity);
    for (uint64_t i = 0; i < old.m_nCapacity; ++i)
        if (IRConstant* constant = old.m_ppSlots[i])
            *FindConstantSlot(constant->m_value) = constant;
}

// Handles scalars and vectors; matrices, structs and other types give null, so callers must be
// ready for that.
IRValue* IRModule::MakeZero(const Type* type)
{
    if (!type)
        return nullptr;
    if (type->IsScalar())
        return GetConstant(ConstantValue::Zero(static_cast<const ScalarType*>(type)->m_eKind));
    if (!type->IsVector())
        return nullptr;
    const auto* vector = static_cast<const VectorType*>(type);
    if (!vector->m_pElement)
        return nullptr;
    // A float3 gets the same interned zero node three times. The array can be local because the
    // construct node copies the pointers.
    IRValue* zeros[4];
    for (int64_t i = 0; i < vector->m_nCount; ++i)
        zeros[i] = GetConstant(ConstantValue::Zero(vector->m_pElement->m_eKind));
    return MakeVectorConstruct(type, zeros, static_cast<uint64_t>(vector->m_nCount));
}

// The operation code and the operands are stored as given, and the result type is the caller's
// choice; nothing is folded or checked here.
IRValue* IRModule::MakeUnaryOp(const Type* type, int32_t op, IRValue* operand)
{
    return Node<IRUnaryOp>(type, op, operand);
}
IRValue* IRModule::MakeBinaryOp(const Type* type, int32_t op, IRValue* left, IRValue* right)
{
    return Node<IRBinaryOp>(type, op, left, right);
}
IRValue* IRModule::MakeSelect(const Type* type, IRValue* condition, IRValue* ifTrue, IRValue* ifFalse)
{
    return Node<IRSelect>(type, 0, condition, ifTrue, ifFalse);
}
IRValue* IRModule::MakeSelect(const Type* type, int32_t op, IRValue* first, IRValue* second, IRValue* third)
{
    return Node<IRSelect>(type, op, first, second, third);
}
// The caller supplies the result type, unlike in MakeSwizzleLValue, which derives it from the
// base.
IRValue* IRModule::MakeSwizzle(const Type* type, IRValue* base, Swizzle swizzle)
{
    return Node<IRSwizzle>(type, base, swizzle);
}
IRValue* IRModule::MakeMatrixElement(const Type* type, IRValue* base, uint8_t row, uint8_t column)
{
    return Node<IRMatrixElement>(type, base, row, column);
}

namespace
{
// Copies the operand pointers into the node's own array, so the caller's array may be temporary.
// There is no bounds check here: callers compare count with the capacity of the node first.
template <class Construct> Construct* FillConstruct(Construct* node, IRValue* const* values, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i)
        node->m_aValues[i] = values[i];
    node->m_nCount = count;
    return node;
}
} // namespace

// The limit is tested before the node is made, so a refused call allocates nothing. Whether count
// suits the given type is left to the caller.
IRValue* IRModule::MakeVectorConstruct(const Type* type, IRValue* const* values, uint64_t count)
{
    return count <= 4 ? FillConstruct(Node<IRVectorConstruct>(type), values, count) : nullptr;
}
IRValue* IRModule::MakeMatrixFromRows(const Type* type, IRValue* const* values, uint64_t count)
{
    return count <= 4 ? FillConstruct(Node<IRMatrixFromRows>(type), values, count) : nullptr;
}
IRValue* IRModule::MakeMatrixFromElements(const Type* type, IRValue* const* values, uint64_t count)
{
    return count <= 16 ? FillConstruct(Node<IRMatrixFromElements>(type), values, count) : nullptr;
}
// Makes a node even when the operand already has the target type.
IRValue* IRModule::MakeConvert(const Type* type, IRValue* operand)
{
    return Node<IRConvert>(type, operand);
}

// Derives the result type from the value's own type, so value and its type must not be null. A
// count of 2 with 0, 1 selects .xy, and a count of 1 with 2 selects .z.
IRSwizzle* IRModule::SwizzleOf(IRValue* value, uint8_t count, uint8_t a, uint8_t b, uint8_t c)
{
    // The qualification is needed: inside the class the plain name finds the member MakeSwizzle
    // and hides the free function.
    const Swizzle swizzle = CISL::MakeSwizzle(count, a, b, c);
    return Node<IRSwizzle>(value->m_pType->GetSwizzleType(m_types, swizzle), value, swizzle);
}

// The struct test has to come before the cast to StructType. The name is copied once the member is
// known to exist, so failed lookups leave nothing in the arena.
IRMember* IRModule::MakeMember(IRValue* base, const char* name)
{
    if (!base || !base->m_pType || !base->m_pType->IsStruct())
        return nullptr;
    const Type* member = static_cast<const StructType*>(base->m_pType)->FindMemberType(name);
    return member ? Node<IRMember>(member, base, CopyName(name)) : nullptr;
}

// The result type is the base's element type. A null base or a base without a type gives null as
// well, but the index itself is not checked.
IRIndex* IRModule::MakeIndex(IRValue* base, IRValue* index)
{
    const Type* element = base && base->m_pType ? base->m_pType->GetElementType() : nullptr;
    return element ? Node<IRIndex>(element, base, index) : nullptr;
}

// The base and its type must not be null, as the type is used to find the swizzle's type.
IRSwizzleLValue* IRModule::MakeSwizzleLValue(IRValue* base, Swizzle swizzle)
{
    return Node<IRSwizzleLValue>(base->m_pType->GetSwizzleType(m_types, swizzle), base, swizzle);
}

// The base must not be null. If it is not a matrix, the result is still a node, but one whose type
// is null.
IRMatrixElementLValue* IRModule::MakeMatrixElementLValue(IRValue* base, uint8_t row, uint8_t column)
{
    const Type* type = base->m_pType;
    const Type* element = type && type->IsMatrix() ? static_cast<const MatrixType*>(type)->m_pElement : nullptr;
    return Node<IRMatrixElementLValue>(element, base, row, column);
}

// A name found in the system value table becomes a system value node, for which interpolation is
// not used; other names become user semantics. For example, id 2 passes in the vertex stage, whose
// mask has bits 2 and 3, but gives null in the pixel stage.
IRInput* IRModule::MakeInput(const Type* type, const char* semantic, int32_t interpolation)
{
    if (!semantic)
        return nullptr;
    const char* copy = CopyName(semantic);
    // The name is recorded before the stage check, so HasInputName also reports semantics that
    // were then refused.
    m_inputNames.Push(copy, m_listArena);
    IRInput* input = nullptr;
    if (const CPreprocessor::KeywordEntry* systemValue = CPreprocessor::FindKeywordNoCase(kSystemValues, copy))
    {
        const auto id = static_cast<int32_t>(systemValue->m_nValue);
        if (!(AllowedIn(m_eStage).m_nInputs & (1u << id)))
            return nullptr;
        input = Node<IRInputSystemValue>(type, id);
    }
    else
        input = Node<IRInputSemantic>(type, copy, interpolation);
    m_inputs.Push(input, m_listArena);
    return input;
}

// Works like MakeInput, but user semantics depend on the stage too: vertex accepts them, pixel
// takes nothing beyond its system values, and compute, with an empty mask and no user outputs,
// gets null for every semantic.
IROutput* IRModule::MakeOutput(const Type* type, const char* semantic, int32_t interpolation)
{
    if (!semantic)
        return nullptr;
    const char* copy = CopyName(semantic);
    m_outputNames.Push(copy, m_listArena);
    IROutput* output = nullptr;
    const StageSystemValues& allowed = AllowedIn(m_eStage);
    if (const CPreprocessor::KeywordEntry* systemValue = CPreprocessor::FindKeywordNoCase(kSystemValues, copy))
    {
        const auto id = static_cast<int32_t>(systemValue->m_nValue);
        if (!(allowed.m_nOutputs & (1u << id)))
            return nullptr;
        output = Node<IROutputSystemValue>(type, id);
    }
    else if (allowed.m_bUserOutputs)
        output = Node<IROutputSemantic>(type, copy, interpolation);
    else
        return nullptr;
    m_outputs.Push(output, m_listArena);
    return output;
}

// Ignores case and covers every non-null semantic passed to MakeInput, accepted or not.
bool IRModule::HasInputName(const char* semantic) const
{
    return NameListHolds(m_inputNames, semantic);
}

bool IRModule::HasOutputName(const char* semantic) const
{
    return NameListHolds(m_outputNames, semantic);
}

// Reuses a listed sample count input if the shader declared one.
IRInput* IRModule::GetSampleCountInput()
{
    for (IRInput* input : m_inputs)
        if (input->IsSystemValue() && static_cast<IRInputSystemValue*>(input)->m_nId == kSampleCountSystemValue)
            return input;
    // This node does not enter m_inputs, so without a declared input a second call makes another
    // node.
    return Node<IRInputSystemValue>(m_types.GetScalarType(ScalarKind::UInt), kSampleCountSystemValue);
}

// Expressed as a unary operation on the index alone; no texture is involved, in contrast to
// MakeGetSamplePosition.
IRValue* IRModule::MakeSamplePosition(IRValue* sampleIndex)
{
    return MakeUnaryOp(m_types.FindType("float2"), static_cast<int32_t>(UnaryOp::SamplePosition), sampleIndex);
}

// Self-assignment is recognised by node identity, so two separate nodes for the same swizzle still
// give a statement. Callers must expect null here even though both operands are valid.
IRAssign* IRModule::AddAssign(StatementBlock* block, IRLValue* target, IRValue* value)
{
    if (value && value->IsLValue() && static_cast<IRValue*>(target) == value)
        return nullptr; // a self-assignment changes nothing
    IRAssign* statement = Node<IRAssign>();
    statement->m_pTarget = target;
    statement->m_pValue = value;
    return Append(block, statement);
}

IRInputAssign* IRModule::AddInputAssign(StatementBlock* block, IRLValue* variable, IRValue* input)
{
    IRInputAssign* statement = Node<IRInputAssign>();
    statement->m_pVariable = variable;
    statement->m_pInput = input;
    return Append(block, statement);
}

IROutputAssign* IRModule::AddOutputAssign(StatementBlock* block, IRLValue* output, IRValue* value)
{
    IROutputAssign* statement = Node<IROutputAssign>();
    statement->m_pOutput = output;
    statement->m_pValue = value;
    return Append(block, statement);
}

// Both blocks are kept by pointer. The else block may be null, since the walks over blocks skip
// null.
IRIf* IRModule::AddIf(StatementBlock* block, IRValue* condition, StatementBlock* thenBlock, StatementBlock* elseBlock)
{
    IRIf* statement = Node<IRIf>();
    statement->m_pThen = thenBlock;
    statement->m_pElse = elseBlock;
    statement->m_pCondition = condition;
    return Append(block, statement);
}

IRLoop* IRModule::AddLoop(StatementBlock* block, StatementBlock* body, IRValue* condition, bool doWhile)
{
    IRLoop* statement = Node<IRLoop>();
    // A loop without a condition gets the shared constant true, so it runs until something in its
    // body leaves it.
    statement->m_pCondition = condition ? condition : GetConstant(ConstantValue::Bool(true));
    statement->m_pBody = body;
    statement->m_bDoWhile = doWhile;
    return Append(block, statement);
}

IRBreak* IRModule::AddBreak(StatementBlock* block)
{
    return Append(block, Node<IRBreak>());
}

IRContinue* IRModule::AddContinue(StatementBlock* block)
{
    return Append(block, Node<IRContinue>());
}

// A null condition is stored as it is, not replaced by a constant as in AddLoop.
IRDiscard* IRModule::AddDiscard(StatementBlock* block, IRValue* condition)
{
    IRDiscard* statement = Node<IRDiscard>();
    statement->m_pCondition = condition;
    return Append(block, statement);
}

IRBarrier* IRModule::AddBarrier(StatementBlock* block, int32_t scope, bool groupSync)
{
    IRBarrier* statement = Node<IRBarrier>();
    statement->m_nScope = scope;
    statement->m_bGroupSync = groupSync;
    return Append(block, statement);
}

// Has no place for the earlier value; AddAtomicFetch is the form that stores it. The compare
// operand may be null for operations without one.
IRAtomic* IRModule::AddAtomic(StatementBlock* block, int32_t op, IRLValue* destination, IRValue* value,
                              IRValue* compare)
{
    IRAtomic* statement = Node<IRAtomic>();
    statement->m_nOperation = op;
    statement->m_pDestination = destination;
    statement->m_pValue = value;
    statement->m_pCompare = compare;
    return Append(block, statement);
}

IRAtomicFetch* IRModule::AddAtomicFetch(StatementBlock* block, int32_t op, IRLValue* destination, IRLValue* previous,
                                        IRValue* value)
{
    IRAtomicFetch* statement = Node<IRAtomicFetch>();
    statement->m_nOperation = op;
    statement->m_pDestination = destination;
    statement->m_pPrevious = previous;
    statement->m_pValue = value;
    return Append(block, statement);
}

// One statement with two targets, so sine and cosine share a single use of the angle.
IRSinCos* IRModule::AddSinCos(StatementBlock* block, IRValue* angle, IRLValue* sine, IRLValue* cosine)
{
    IRSinCos* statement = Node<IRSinCos>();
    statement->m_pAngle = angle;
    statement->m_pSine = sine;
    statement->m_pCosine = cosine;
    return Append(block, statement);
}

// The array is allocated at its final size, as there is no operation to extend it. Marking uses
// skips elements that are null.
IRArrayInitializer* IRModule::MakeArrayInitializer(uint64_t count)
{
    IRArrayInitializer* node = Node<IRArrayInitializer>();
    node->m_ppElements = m_nodeArena.NewArray<IRInitializer*>(count);
    node->m_nCount = count;
    return node;
}

IRStructInitializer* IRModule::MakeStructInitializer(uint64_t count)
{
    IRStructInitializer* node = Node<IRStructInitializer>();
    node->m_pEntries = m_nodeArena.NewArray<IRStructInitializerEntry>(count);
    node->m_nCount = count;
    return node;
}

IRScalarInitializer* IRModule::MakeScalarInitializer(IRValue* value)
{
    return Node<IRScalarInitializer>(value);
}

} // namespace CISL

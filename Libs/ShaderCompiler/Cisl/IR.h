/*
 * Models a shader as two linked families of node: statements, which carry effects and nested
 * blocks, and values, which they hold as operands. A pass reaches a node's concrete class through
 * Accept and a visitor. Use counting enters at a statement's MarkUses, goes down its operands
 * through MarkRead and MarkWritten, and ends in counters on variables, inputs, outputs, constants
 * and constant-set members. Those counters are only incremented here, so counting the same
 * statement twice doubles its uses. Initializer trees hang off constant variables, have a visitor
 * of their own, and join the value nodes at their scalar leaves.
 */
#pragma once
// The IR of one CISL shader: values, l-values, statements and initializer trees. Nodes live in
// the module's arena, are made only by the module's factory (IRFactory.h), change after
// creation only in their use counters and flags, and are never destroyed one by one.
#include "ShaderCompiler/Cisl/ConstantValue.h"
#include "ShaderCompiler/Cisl/Lists.h"
#include "ShaderCompiler/Cisl/Swizzle.h"
#include "ShaderCompiler/Cisl/Types.h"

#include <cstdint>

namespace CISL
{

class IRVisitor;
class IRInitializerVisitor;
class IRInitializer;
class IRConstantSet;
struct ConstantSetMemberEntry;

// The number comes from the list entry and not from its place in the list, so moving an entry
// leaves its value alone. A node class whose body macro names a kind absent from the list does not
// compile.
enum class IRNodeKind : int32_t
{
#define CISL_IR_NODE(position, name) name = position,
#include "ShaderCompiler/Cisl/IRNodes.def"
#undef CISL_IR_NODE
};

// OperationCodes.def is read here for the binary operators and again below for the unary ones. One
// of the two macros is defined each time, so the list has to cope with the other being undefined.
enum class BinaryOp : int32_t
{
#define CISL_BINARY_OP(code, name) name = code,
#include "ShaderCompiler/Cisl/OperationCodes.def"
#undef CISL_BINARY_OP
};

enum class UnaryOp : int32_t
{
#define CISL_UNARY_OP(code, name) name = code,
#include "ShaderCompiler/Cisl/OperationCodes.def"
#undef CISL_UNARY_OP
};

// Numbering starts at 1, so a zeroed kind matches no enumerator. SamplerOrGroupShared covers two
// sorts of variable, which the kind alone cannot tell apart.
enum class VariableKind : int32_t
{
    ReadOnlyResource = 1,
    SamplerOrGroupShared = 2,
    Local = 3,
    ReadWriteResource = 4,
    Constant = 5,
};

enum class Stage : int32_t
{
    Vertex = 0,
    Pixel = 1,
    Compute = 2,
};

// Declares Accept and the node's kind for one concrete class.
#define CISL_IR_NODE_BODY(name)                                                                                        \
    void Accept(IRVisitor& visitor) override;                                                                          \
    static constexpr IRNodeKind kKind = IRNodeKind::name;

// No virtual method returns kKind, so from a bare IRValue pointer the concrete class is found
// through Accept. A node without its own MarkRead uses the one defined for this base, which
// therefore has to know about the operands of such nodes. There is no virtual destructor: deleting
// a node through this pointer would be undefined.
class IRValue
{
public:
    explicit IRValue(const Type* type) : m_pType(type) {}
    // Answers for this node alone. IRIndex and the other access nodes do not override it, so an
    // element of a read-write resource says false; the variable at the root of the path is the one
    // that says true.
    virtual bool IsUAV() const { return false; }
    // Both constant tests are false for a value that is not an IRConstant. False from
    // IsZeroConstant therefore does not mean non-zero, just that zero is not known at compile
    // time.
    virtual bool IsNonZeroConstant() const { return false; }
    virtual bool IsZeroConstant() const { return false; }
    virtual bool IsLValue() const { return false; }
    // Counts one read of every variable, input, constant and constant-set member below.
    virtual void MarkRead();
    virtual void Accept(IRVisitor& visitor) = 0;

    // Type of the node's result. For a node that changes type, such as IRConvert, the source type
    // is found on the operand instead.
    const Type* m_pType;
};

class IRLValue : public IRValue
{
public:
    using IRValue::IRValue;
    bool IsLValue() const override { return true; }
    virtual bool IsMember() const { return false; }
    virtual bool IsIndex() const { return false; }
    virtual bool IsReadOnly() const { return false; }
    // Pure, so a class that cannot be written still has to supply a body; IRConstantSetMember does
    // so with an empty one.
    virtual void MarkWritten() = 0;
    // A plain l-value is its own root. Access nodes override this to follow their base, so that a
    // write to one part can be charged to the whole variable.
    virtual IRLValue* RootVariable() { return this; }
};

// A value the node reaches through an access path (member, index, swizzle, element).
class IRAccessLValue : public IRLValue
{
public:
    IRAccessLValue(const Type* type, IRValue* base) : IRLValue(type), m_pBase(base) {}
    void MarkWritten() override;
    IRLValue* RootVariable() override;

    // Typed as a plain value, not an l-value, so check IsLValue before treating the base as
    // something that can be written.
    IRValue* m_pBase;
};

class IROutput : public IRLValue
{
public:
    using IRLValue::IRLValue;
    virtual bool IsSystemValue() const = 0;
    // Outputs keep no read count, so reading one back leaves no trace in the counters.
    void MarkRead() override {}
    void MarkWritten() override { ++m_nWriteCount; }

    uint64_t m_nWriteCount = 0;
};

class IRInput : public IRValue
{
public:
    using IRValue::IRValue;
    virtual bool IsSystemValue() const = 0;
    void MarkRead() override { ++m_nReadCount; }

    uint64_t m_nReadCount = 0;
};

class IRConstantSetMember final : public IRLValue
{
public:
    IRConstantSetMember(const Type* type, IRConstantSet* set, ConstantSetMemberEntry* entry)
        : IRLValue(type), m_pSet(set), m_pEntry(entry)
    {
    }
    // IRConstantSet and ConstantSetMemberEntry are only forward-declared at this point, so a body
    // that touches either has to be defined outside the class.
    void MarkRead() override;
    CISL_IR_NODE_BODY(ConstantSetMember)
    bool IsReadOnly() const override { return true; }
    // Does nothing because the member is read-only and has no write counter to raise.
    void MarkWritten() override {}

    IRConstantSet* m_pSet;
    // Points to an entry rather than holding a copy, so the entry must stay at the same address
    // for as long as this node is in use.
    ConstantSetMemberEntry* m_pEntry;
    uint64_t m_nReadCount = 0;
};

class IROutputSystemValue final : public IROutput
{
public:
    IROutputSystemValue(const Type* type, int32_t id) : IROutput(type), m_nId(id) {}
    CISL_IR_NODE_BODY(OutputSystemValue)
    bool IsSystemValue() const override { return true; }

    int32_t m_nId;
};

class IROutputSemantic final : public IROutput
{
public:
    // Keeps the semantic's pointer, not a copy of its text, so the string must live as long as the
    // node. The same holds for the names in IRMember and IRVariable and the semantic in
    // IRInputSemantic.
    IROutputSemantic(const Type* type, const char* semantic, int32_t mode)
        : IROutput(type), m_pSemantic(semantic), m_nInterpolation(mode)
    {
    }
    CISL_IR_NODE_BODY(OutputSemantic)
    bool IsSystemValue() const override { return false; }

    const char* m_pSemantic;
    int32_t m_nInterpolation;
};

// The writable twin of IRMatrixElement. This one takes part in MarkWritten and RootVariable; the
// other is a pure value that can only be read.
class IRMatrixElementLValue final : public IRAccessLValue
{
public:
    IRMatrixElementLValue(const Type* type, IRValue* base, uint8_t row, uint8_t column)
        : IRAccessLValue(type, base), m_nRow(row), m_nColumn(column)
    {
    }
    CISL_IR_NODE_BODY(MatrixElementLValue)

    uint8_t m_nRow;
    uint8_t m_nColumn;
};

class IRSwizzleLValue final : public IRAccessLValue
{
public:
    IRSwizzleLValue(const Type* type, IRValue* base, Swizzle swizzle) : IRAccessLValue(type, base), m_swizzle(swizzle)
    {
    }
    CISL_IR_NODE_BODY(SwizzleLValue)

    Swizzle m_swizzle;
};

class IRMember final : public IRAccessLValue
{
public:
    IRMember(const Type* type, IRValue* base, const char* name) : IRAccessLValue(type, base), m_pName(name) {}
    CISL_IR_NODE_BODY(Member)
    bool IsMember() const override { return true; }

    const char* m_pName;
};

class IRIndex final : public IRAccessLValue
{
public:
    IRIndex(const Type* type, IRValue* base, IRValue* index) : IRAccessLValue(type, base), m_pIndex(index) {}
    CISL_IR_NODE_BODY(Index)
    bool IsIndex() const override { return true; }
    // Replaces the inherited version because an index is a second operand that the base class
    // knows nothing about: in a[i] = x the write lands on a, while i is read.
    void MarkWritten() override;

    IRValue* m_pIndex;
};

class IRVariable final : public IRLValue
{
public:
    IRVariable(const Type* type, VariableKind kind, const char* name) : IRLValue(type), m_eKind(kind), m_pName(name) {}
    bool IsUAV() const override { return m_eKind == VariableKind::ReadWriteResource; }
    void MarkRead() override;
    CISL_IR_NODE_BODY(Variable)
    void MarkWritten() override { ++m_nWriteCount; }

    // A bit mask for m_nFlags, so test it with & and set it with |; comparing for equality would
    // fail once another flag is added.
    static constexpr uint32_t kFlagComparisonSampled = 1;

    VariableKind m_eKind;
    const char* m_pName;
    uint64_t m_nWriteCount = 0;
    uint64_t m_nReadCount = 0;
    // Null for a variable without an initializer tree, so test it before walking the tree.
    IRInitializer* m_pInitializer = nullptr; // constants only
    uint32_t m_nFlags = 0;
};

// The constructor sets just the result type and the operand slots start null. They must be filled
// in before the node is visited or counted. The other load and sampling nodes below are built the
// same way.
class IRTextureLoadMS final : public IRValue
{
public:
    using IRValue::IRValue;
    CISL_IR_NODE_BODY(TextureLoadMS)

    IRValue* m_pResource = nullptr;
    IRValue* m_pCoordinates = nullptr;
    IRValue* m_pSampleIndex = nullptr;
    IRValue* m_pOffset = nullptr;
    IRValue* m_pUnused = nullptr; // always null
};

class IRBufferLoad final : public IRValue
{
public:
    using IRValue::IRValue;
    CISL_IR_NODE_BODY(BufferLoad)

    IRValue* m_pResource = nullptr;
    IRValue* m_pIndex = nullptr;
};

class IRTextureLoad final : public IRValue
{
public:
    using IRValue::IRValue;
    CISL_IR_NODE_BODY(TextureLoad)

    IRValue* m_pResource = nullptr;
    IRValue* m_pCoordinates = nullptr;
    IRValue* m_pMipLevel = nullptr;
    IRValue* m_pOffset = nullptr;
    IRValue* m_pSlice = nullptr;
};

class IRGetSamplePosition final : public IRValue
{
public:
    using IRValue::IRValue;
    CISL_IR_NODE_BODY(GetSamplePosition)

    IRValue* m_pResource = nullptr;
    IRValue* m_pSampleIndex = nullptr;
};

// The operands every sampling operation starts with.
class IRSampling : public IRValue
{
public:
    using IRValue::IRValue;

    // The offset is not among these shared operands because IRCalculateLod has none; the other
    // sampling classes each declare their own.
    IRValue* m_pTexture = nullptr;
    IRValue* m_pSampler = nullptr;
    IRValue* m_pCoordinates = nullptr;
};

class IRCalculateLod final : public IRSampling
{
public:
    using IRSampling::IRSampling;
    CISL_IR_NODE_BODY(CalculateLod)
};

class IRGatherCmp final : public IRSampling
{
public:
    using IRSampling::IRSampling;
    CISL_IR_NODE_BODY(GatherCmp)

    IRValue* m_pOffset = nullptr;
    // Starts at 4 where IRGather starts at 0, so code shared by the two gathers cannot assume one
    // default.
    int32_t m_nChannel = 4;
    IRValue* m_pCompare = nullptr;
};

class IRGather final : public IRSampling
{
public:
    using IRSampling::IRSampling;
    CISL_IR_NODE_BODY(Gather)

    IRValue* m_pOffset = nullptr;
    int32_t m_nChannel = 0;
};

class IRSampleGrad final : public IRSampling
{
public:
    using IRSampling::IRSampling;
    CISL_IR_NODE_BODY(SampleGrad)

    IRValue* m_pOffset = nullptr;
    IRValue* m_pGradientX = nullptr;
    IRValue* m_pGradientY = nullptr;
};

class IRSampleCmp final : public IRSampling
{
public:
    using IRSampling::IRSampling;
    CISL_IR_NODE_BODY(SampleCmp)

    IRValue* m_pOffset = nullptr;
    IRValue* m_pCompare = nullptr;
    // Both forms of comparison sampling arrive at the visitor as SampleCmp, so this flag has to be
    // read to tell them apart.
    uint8_t m_bLevelZero = 0;
};

class IRSampleLevel final : public IRSampling
{
public:
    using IRSampling::IRSampling;
    CISL_IR_NODE_BODY(SampleLevel)

    IRValue* m_pOffset = nullptr;
    IRValue* m_pLevel = nullptr;
};

class IRSampleBias final : public IRSampling
{
public:
    using IRSampling::IRSampling;
    CISL_IR_NODE_BODY(SampleBias)

    IRValue* m_pOffset = nullptr;
    IRValue* m_pBias = nullptr;
};

class IRSample final : public IRSampling
{
public:
    using IRSampling::IRSampling;
    CISL_IR_NODE_BODY(Sample)

    IRValue* m_pOffset = nullptr;
};

class IRMatrixElement final : public IRValue
{
public:
    IRMatrixElement(const Type* type, IRValue* base, uint8_t row, uint8_t column)
        : IRValue(type), m_pBase(base), m_nRow(row), m_nColumn(column)
    {
    }
    CISL_IR_NODE_BODY(MatrixElement)

    IRValue* m_pBase;
    uint8_t m_nRow;
    uint8_t m_nColumn;
};

// Constructors of vectors and matrices from up to Capacity values.
template <uint32_t Capacity> class IRConstruct : public IRValue
{
public:
    using IRValue::IRValue;

    // Slots are filled from the front and m_nCount tells how many are in use. With a count of 9 in
    // a capacity of 16, indexes 0 to 8 hold values and 9 to 15 stay null. Nothing here checks the
    // count against Capacity, so whoever fills the array must keep within it.
    IRValue* m_aValues[Capacity] = {};
    uint64_t m_nCount = 0;
};

class IRMatrixFromElements final : public IRConstruct<16>
{
public:
    using IRConstruct::IRConstruct;
    CISL_IR_NODE_BODY(MatrixFromElements)
};

class IRMatrixFromRows final : public IRConstruct<4>
{
public:
    using IRConstruct::IRConstruct;
    CISL_IR_NODE_BODY(MatrixFromRows)
};

class IRVectorConstruct final : public IRConstruct<4>
{
public:
    using IRConstruct::IRConstruct;
    CISL_IR_NODE_BODY(VectorConstruct)
};

class IRConvert final : public IRValue
{
public:
    IRConvert(const Type* type, IRValue* operand) : IRValue(type), m_pOperand(operand) {}
    CISL_IR_NODE_BODY(Convert)

    IRValue* m_pOperand;
};

class IRSwizzle final : public IRValue
{
public:
    IRSwizzle(const Type* type, IRValue* base, Swizzle swizzle) : IRValue(type), m_pBase(base), m_swizzle(swizzle) {}
    CISL_IR_NODE_BODY(Swizzle)

    IRValue* m_pBase;
    Swizzle m_swizzle;
};

// Inputs derive from IRValue and not IRLValue, so they cannot be the target of an assignment. Code
// that needs a writable copy goes through a variable filled by IRInputAssign.
class IRInputSystemValue final : public IRInput
{
public:
    IRInputSystemValue(const Type* type, int32_t id) : IRInput(type), m_nId(id) {}
    CISL_IR_NODE_BODY(InputSystemValue)
    bool IsSystemValue() const override { return true; }

    int32_t m_nId;
};

class IRInputSemantic final : public IRInput
{
public:
    IRInputSemantic(const Type* type, const char* semantic, int32_t mode)
        : IRInput(type), m_pSemantic(semantic), m_nInterpolation(mode)
    {
    }
    CISL_IR_NODE_BODY(InputSemantic)
    bool IsSystemValue() const override { return false; }

    const char* m_pSemantic;
    int32_t m_nInterpolation;
};

class IRSelect final : public IRValue
{
public:
    IRSelect(const Type* type, int32_t op, IRValue* condition, IRValue* ifTrue, IRValue* ifFalse)
        : IRValue(type), m_nOperation(op), m_pCondition(condition), m_pTrue(ifTrue), m_pFalse(ifFalse)
    {
    }
    CISL_IR_NODE_BODY(Select)

    int32_t m_nOperation;
    IRValue* m_pCondition;
    IRValue* m_pTrue;
    IRValue* m_pFalse;
};

class IRBinaryOp final : public IRValue
{
public:
    IRBinaryOp(const Type* type, int32_t op, IRValue* left, IRValue* right)
        : IRValue(type), m_nOperation(op), m_pLeft(left), m_pRight(right)
    {
    }
    CISL_IR_NODE_BODY(BinaryOp)

    int32_t m_nOperation;
    // Operand order matters for operators such as subtraction, so a pass that swaps the two must
    // first know that the operator allows it.
    IRValue* m_pLeft;
    IRValue* m_pRight;
};

class IRUnaryOp final : public IRValue
{
public:
    IRUnaryOp(const Type* type, int32_t op, IRValue* operand) : IRValue(type), m_nOperation(op), m_pOperand(operand) {}
    CISL_IR_NODE_BODY(UnaryOp)

    int32_t m_nOperation;
    IRValue* m_pOperand;
};

class IRConstant final : public IRValue
{
public:
    IRConstant(const Type* type, ConstantValue value) : IRValue(type), m_value(value) {}
    bool IsNonZeroConstant() const override { return m_value.IsNonZero(); }
    bool IsZeroConstant() const override { return m_value.IsZero(); }
    // A constant has no operands, so counting stops here instead of going further down.
    void MarkRead() override { ++m_nReadCount; }
    CISL_IR_NODE_BODY(Constant)

    ConstantValue m_value;
    uint64_t m_nReadCount = 0;
};

// Statements.

class IRStatement
{
public:
    // Counts the reads and writes the statement makes.
    virtual void MarkUses() = 0;
    // Statements have no type and are not values, so they cannot be used as operands; a result
    // leaves a statement through an l-value it writes.
    virtual void Accept(IRVisitor& visitor) = 0;
};

// 508 statement pointers fill a 4096-byte chunk.
using StatementBlock = ChunkedList<IRStatement*, 508>;
// With 8-byte pointers the entries take 508 * 8 = 4064 bytes, which leaves 32 for the chunk's own
// fields. A capacity of 512 would use the full 4096 and fail this check.
static_assert(sizeof(StatementBlock::Chunk) <= 4096);

// Differs from CISL_IR_NODE_BODY by also declaring MarkUses, which is pure in IRStatement. Each
// class using it therefore needs both functions defined elsewhere.
#define CISL_IR_STATEMENT_BODY(name)                                                                                   \
    void MarkUses() override;                                                                                          \
    void Accept(IRVisitor& visitor) override;                                                                          \
    static constexpr IRNodeKind kKind = IRNodeKind::name;

class IRStoreTextureArray final : public IRStatement
{
public:
    CISL_IR_STATEMENT_BODY(StoreTextureArray)
    IRLValue* m_pResource = nullptr;
    // The coordinates are read even though the statement as a whole is a write, so they count as a
    // use of whatever variables they contain.
    IRValue* m_pCoordinates = nullptr;
    IRValue* m_pValue = nullptr;
    IRValue* m_pSlice = nullptr;
};

class IRStoreTexture final : public IRStatement
{
public:
    CISL_IR_STATEMENT_BODY(StoreTexture)
    IRLValue* m_pResource = nullptr;
    IRValue* m_pCoordinates = nullptr;
    IRValue* m_pValue = nullptr;
};

class IRStoreBuffer final : public IRStatement
{
public:
    CISL_IR_STATEMENT_BODY(StoreBuffer)
    IRLValue* m_pResource = nullptr;
    IRValue* m_pIndex = nullptr;
    IRValue* m_pValue = nullptr;
};

// A statement rather than a value because it yields two results, and an IRValue has a single type.
// Both are written through l-values.
class IRSinCos final : public IRStatement
{
public:
    CISL_IR_STATEMENT_BODY(SinCos)
    IRValue* m_pAngle = nullptr;
    IRLValue* m_pSine = nullptr;
    IRLValue* m_pCosine = nullptr;
};

class IRAtomicFetch final : public IRStatement
{
public:
    CISL_IR_STATEMENT_BODY(AtomicFetch)
    int32_t m_nOperation = 0;
    IRLValue* m_pDestination = nullptr;
    // Receives the value the destination held before the operation. IRAtomic has no such slot, and
    // in turn holds the compare operand that this class lacks.
    IRLValue* m_pPrevious = nullptr;
    IRValue* m_pValue = nullptr;
};

class IRAtomic final : public IRStatement
{
public:
    CISL_IR_STATEMENT_BODY(Atomic)
    int32_t m_nOperation = 0;
    IRLValue* m_pDestination = nullptr;
    IRValue* m_pValue = nullptr;
    IRValue* m_pCompare = nullptr;
};

// The outputs of the GetDimensions forms; a slot the form lacks stays null.
class IRGetDimensions : public IRStatement
{
public:
    // Defined once for the whole family, which is why the slots sit in this base. It has to skip
    // null slots, since a 2D query, for example, has no depth to write.
    void MarkUses() override;

    // An operand that is read, as is m_pResource; the l-values between them are the results.
    IRValue* m_pMipLevel = nullptr;
    IRLValue* m_pWidth = nullptr;
    IRLValue* m_pHeight = nullptr;
    IRLValue* m_pDepth = nullptr;
    IRLValue* m_pSamples = nullptr;
    IRLValue* m_pElements = nullptr;
    IRLValue* m_pLevels = nullptr;
    IRValue* m_pResource = nullptr;
};

// Leaves out MarkUses so that the derived classes inherit the shared one. Using
// CISL_IR_STATEMENT_BODY here would declare an override in each class that then needs its own
// definition.
#define CISL_IR_DIMENSIONS_BODY(name)                                                                                  \
    void Accept(IRVisitor& visitor) override;                                                                          \
    static constexpr IRNodeKind kKind = IRNodeKind::name;

class IRGetDimensionsMSArray final : public IRGetDimensions
{
public:
    CISL_IR_DIMENSIONS_BODY(GetDimensionsMSArray)
};
class IRGetDimensionsMS final : public IRGetDimensions
{
public:
    CISL_IR_DIMENSIONS_BODY(GetDimensionsMS)
};
class IRGetDimensions3D final : public IRGetDimensions
{
public:
    CISL_IR_DIMENSIONS_BODY(GetDimensions3D)
};
class IRGetDimensionsArray final : public IRGetDimensions
{
public:
    CISL_IR_DIMENSIONS_BODY(GetDimensionsArray)
};
class IRGetDimensions2D final : public IRGetDimensions
{
public:
    CISL_IR_DIMENSIONS_BODY(GetDimensions2D)
};

class IRContinue final : public IRStatement
{
public:
    CISL_IR_STATEMENT_BODY(Continue)
};

class IRBreak final : public IRStatement
{
public:
    CISL_IR_STATEMENT_BODY(Break)
};

class IRLoop final : public IRStatement
{
public:
    CISL_IR_STATEMENT_BODY(Loop)
    IRValue* m_pCondition = nullptr;
    StatementBlock* m_pBody = nullptr;
    // Chooses when the condition is tested. If it is false from the start, the body runs zero
    // times with 0 here and once with a non-zero value.
    uint8_t m_bDoWhile = 0;
};

class IRIf final : public IRStatement
{
public:
    CISL_IR_STATEMENT_BODY(If)
    StatementBlock* m_pThen = nullptr;
    // Starts null, as does m_pThen, so a pass has to test the pointer before walking the block.
    StatementBlock* m_pElse = nullptr;
    IRValue* m_pCondition = nullptr;
};

class IRDiscard final : public IRStatement
{
public:
    CISL_IR_STATEMENT_BODY(Discard)
    IRValue* m_pCondition = nullptr;
};

class IRBarrier final : public IRStatement
{
public:
    CISL_IR_STATEMENT_BODY(Barrier)
    uint8_t m_bGroupSync = 0;
    int32_t m_nScope = 0;
};

// Has the same target and value shape as IRAssign but a kind of its own, so a visitor can tell a
// write to a stage output from an ordinary assignment without examining the target.
class IROutputAssign final : public IRStatement
{
public:
    CISL_IR_STATEMENT_BODY(OutputAssign)
    IRLValue* m_pOutput = nullptr;
    IRValue* m_pValue = nullptr;
};

class IRInputAssign final : public IRStatement
{
public:
    CISL_IR_STATEMENT_BODY(InputAssign)
    IRLValue* m_pVariable = nullptr;
    // Typed as a plain value, so reaching the members of IRInput takes a cast.
    IRValue* m_pInput = nullptr;
};

class IRAssign final : public IRStatement
{
public:
    CISL_IR_STATEMENT_BODY(Assign)
    IRLValue* m_pTarget = nullptr;
    IRValue* m_pValue = nullptr;
};

// Initializer trees of constants.

class IRInitializer
{
public:
    enum Kind : int32_t
    {
        kArray = 0,
        kStruct = 1,
        kScalar = 2,
    };
    // Initializers report their kind through a virtual call, unlike values and statements, so code
    // can switch on it and downcast without a visitor.
    virtual int32_t InitKind() const = 0;
    // Counts a read of every value below, in element and member order.
    virtual void MarkRead() = 0;
    virtual void Accept(IRInitializerVisitor& visitor) = 0;
};

class IRArrayInitializer final : public IRInitializer
{
public:
    int32_t InitKind() const override { return kArray; }
    void MarkRead() override;
    void Accept(IRInitializerVisitor& visitor) override;

    // An array of pointers, so elements may themselves be arrays or structs. An outer count of 2
    // whose elements are arrays of 3 scalars leads to 6 leaves.
    IRInitializer** m_ppElements = nullptr;
    uint64_t m_nCount = 0;
};

// The fields have no default values, so both must be set for each entry before the tree is walked.
struct IRStructInitializerEntry
{
    IRInitializer* m_pInitializer;
    const char* m_pMemberName;
};

class IRStructInitializer final : public IRInitializer
{
public:
    int32_t InitKind() const override { return kStruct; }
    void MarkRead() override;
    void Accept(IRInitializerVisitor& visitor) override;

    IRStructInitializerEntry* m_pEntries = nullptr;
    uint64_t m_nCount = 0;
};

class IRScalarInitializer final : public IRInitializer
{
public:
    explicit IRScalarInitializer(IRValue* value) : m_pValue(value) {}
    int32_t InitKind() const override { return kScalar; }
    void MarkRead() override;
    void Accept(IRInitializerVisitor& visitor) override;

    // The point where the initializer tree meets the value nodes: a read counted on the tree is
    // passed on to this value.
    IRValue* m_pValue;
};

// Constant sets (constant buffers) and their members.

struct ConstantSetMemberEntry
{
    const Type* m_pType;
    const char* m_pName;
    // Matrix layout is recorded per member and not in m_pType, so two members of the same type can
    // be laid out differently.
    uint8_t m_bRowMajor;
};

// Not an IRValue, so an expression cannot refer to a set as a whole, only to its
// IRConstantSetMember nodes. Those nodes point back to the set and to a ConstantSetMemberEntry, so
// neither may move or go away while the nodes are in use.
class IRConstantSet
{
public:
    const char* m_pName = nullptr;
    ModuleList<IRConstantSetMember> m_memberNodes;
    ChunkedList<ConstantSetMemberEntry, 1> m_members;
    uint64_t m_nUseCount = 0;
};

} // namespace CISL

// Metal text of the IR's values: access paths, resource reads and samples, constructors,
// operators and constants. Operators without a Metal form print a marker, so the text is
// refused by the Metal compiler instead of silently meaning something else.
#include "ShaderCompiler/Cisl/CodePrinter.h"
#include "ShaderCompiler/Cisl/Metal/MetalPrinter.h"

#include <iterator>

namespace CISL
{
namespace
{

// Printed where an operation code lies outside the tables below; the operands are then left out,
// so the marker stands for the whole expression.
constexpr const char* kUnimplemented = "$ERROR!  UNIMPLEMENETED OPERATOR$";
// Printed for a texture kind with no known coordinate form and for the node types that have no
// text here.
constexpr const char* kBadCode = "?BADCODE?";
// Indexed by component number 0 to 3, both for swizzle letters and for the component name of a
// gather.
constexpr char kComponents[] = "xyzw";

// Binary operators by IR code: an infix form "(" left op right ")", a call form
// name left " , " right " )", or fmod / % by the result type (code 4).
enum class BinaryForm : uint8_t
{
    Infix,
    // The table entry has no text for this form, so VisitBinaryOp must choose the operator itself
    // and never read the text field.
    Modulo,
    // The text already holds the opening parenthesis, and VisitBinaryOp writes the closing one
    // itself, so the close field is not read for this form.
    Call,
};
struct BinaryText
{
    BinaryForm form;
    const char* text;
    // Read for infix entries only. The default suits all of them but the matrix product, which
    // overrides it with a spaced parenthesis.
    const char* close = ")";
};
// The position in the table is the operation code, so entries cannot be reordered or dropped: code
// 4 is the modulo, 18 the matrix product and 19 the start of the calls.
constexpr BinaryText kBinaryOps[] = {
    {BinaryForm::Infix, " + "},       {BinaryForm::Infix, " - "},    {BinaryForm::Infix, " * "},
    {BinaryForm::Infix, " / "},       {BinaryForm::Modulo, nullptr}, {BinaryForm::Infix, " & "},
    {BinaryForm::Infix, " | "},       {BinaryForm::Infix, " < "},    {BinaryForm::Infix, " > "},
    {BinaryForm::Infix, " ^ "},       {BinaryForm::Infix, " <= "},   {BinaryForm::Infix, " >= "},
    {BinaryForm::Infix, " == "},      {BinaryForm::Infix, " != "},   {BinaryForm::Infix, " && "},
    {BinaryForm::Infix, " || "},      {BinaryForm::Infix, " << "},   {BinaryForm::Infix, " >> "},
    {BinaryForm::Infix, " * ", " )"}, // matrix product
    {BinaryForm::Call, "atan2("},     {BinaryForm::Call, "pow("},    {BinaryForm::Call, "step("},
    {BinaryForm::Call, "max("},       {BinaryForm::Call, "min("},    {BinaryForm::Call, "cross("},
    {BinaryForm::Call, "reflect("},   {BinaryForm::Call, "dot("},    {BinaryForm::Call, "distance("},
};
// Catches an added or missing entry, but not two entries that have changed places.
static_assert(std::size(kBinaryOps) == 28, "binary codes 0 to 27");

// Unary operators by IR code: prefix, wrapped (text x suffix) and call forms.
enum class UnaryForm : uint8_t
{
    Prefix,   // text x
    Wrapped,  // text x suffix
    Function, // "name( " x ")"
    Reduce,   // "name(" x [" != 0 "] ")"
};
struct UnaryText
{
    UnaryForm form;
    const char* text;
    // Needed by wrapped entries only; the other forms leave it null and never print it.
    const char* suffix;
};
// Indexed by operation code like the binary table. The three dfdx and three dfdy rows, codes 11 to
// 16, print the same text but must all stay, as every later code counts on them.
constexpr UnaryText kUnaryOps[] = {
    {UnaryForm::Prefix, "~", nullptr},
    {UnaryForm::Prefix, "!", nullptr},
    {UnaryForm::Prefix, "-", nullptr},
    {UnaryForm::Wrapped, "(", " + 1)"},
    {UnaryForm::Wrapped, "(", " - 1)"},
    {UnaryForm::Function, "acos", nullptr},
    {UnaryForm::Function, "asin", nullptr},
    {UnaryForm::Function, "atan", nullptr},
    {UnaryForm::Function, "ceil", nullptr},
    {UnaryForm::Function, "cos", nullptr},
    {UnaryForm::Function, "cosh", nullptr},
    {UnaryForm::Function, "dfdx", nullptr}, // ddx and its coarse and fine forms
    {UnaryForm::Function, "dfdx", nullptr},
    {UnaryForm::Function, "dfdx", nullptr},
    {UnaryForm::Function, "dfdy", nullptr},
    {UnaryForm::Function, "dfdy", nullptr},
    {UnaryForm::Function, "dfdy", nullptr},
    {UnaryForm::Function, "exp", nullptr},
    {UnaryForm::Function, "exp2", nullptr},
    {UnaryForm::Function, "floor", nullptr},
    {UnaryForm::Function, "fract", nullptr},
    {UnaryForm::Function, "fwidth", nullptr},
    {UnaryForm::Function, "isfinite", nullptr},
    {UnaryForm::Function, "isinf", nullptr},
    {UnaryForm::Function, "isnan", nullptr},
    {UnaryForm::Function, "log", nullptr},
    {UnaryForm::Function, "log10", nullptr},
    {UnaryForm::Function, "log2", nullptr},
    {UnaryForm::Wrapped, "( 1 / (", "))"}, // rcp
    {UnaryForm::Function, "round", nullptr},
    {UnaryForm::Function, "rsqrt", nullptr},
    {UnaryForm::Function, "saturate", nullptr},
    {UnaryForm::Function, "sin", nullptr},
    {UnaryForm::Function, "sinh", nullptr},
    {UnaryForm::Function, "sqrt", nullptr},
    {UnaryForm::Function, "tan", nullptr},
    {UnaryForm::Function, "tanh", nullptr},
    {UnaryForm::Function, "trunc", nullptr},
    {UnaryForm::Function, "abs", nullptr},
    {UnaryForm::Function, "sign", nullptr},
    {UnaryForm::Function, "popcount", nullptr},
    {UnaryForm::Function, "clz", nullptr},
    {UnaryForm::Function, "ctz", nullptr},
    {UnaryForm::Function, "reversebits", nullptr},
    {UnaryForm::Function, "normalize", nullptr},
    {UnaryForm::Function, "transpose", nullptr},
    {UnaryForm::Function, "determinant", nullptr},
    {UnaryForm::Function, "length", nullptr},
    {UnaryForm::Reduce, "any(", nullptr},
    {UnaryForm::Reduce, "all(", nullptr},
    {UnaryForm::Wrapped, "_CISL_fp16to32( ", ")"},
    {UnaryForm::Wrapped, "_CISL_fp32to16( ", ")"},
    {UnaryForm::Wrapped, "_CISL_AsFloat(", ")"},
    {UnaryForm::Wrapped, "_CISL_AsInt(", ")"},
    {UnaryForm::Wrapped, "_CISL_AsUInt(", ")"},
    {UnaryForm::Wrapped, "get_sample_position(", ")"},
};
// VisitUnaryOp takes its upper bound from the table size, so a lost row would turn the last code
// into the unimplemented marker and shift the meaning of the codes after the gap.
static_assert(std::size(kUnaryOps) == 56, "unary codes 0 to 55");

// Three-operand operations by IR code; 0 is the conditional select and 1 multiply-add.
constexpr const char* kTernaryFunctions[] = {nullptr, nullptr, "clamp", "smoothstep", "mix", "faceforward", "refract"};

// System values that are parameters of the stage function rather than members of "_in".
bool IsParameterSystemValue(int32_t id)
{
    // Ids 2, 3 and 11 to 14 are printed by bare name; id 10, for example, is not in the set and
    // gets the "_in." prefix.
    return id == 2 || id == 3 || (id >= 11 && id <= 14);
}

// Gives the object type behind a resource value, or null when the value or its type is missing or
// the type is no resource. Callers must handle null, which they do by taking a default form.
const ObjectType* ObjectOf(const IRValue* value)
{
    // The resource test comes before the cast because static_cast does not check that the type
    // really is an ObjectType.
    const Type* type = value ? value->m_pType : nullptr;
    return type && (type->IsReadOnlyResource() || type->IsReadWriteResource()) ? static_cast<const ObjectType*>(type)
                                                                               : nullptr;
}

// Whether the value is reached from a constant-buffer member through members and indices.
bool RootedInConstantBuffer(const IRValue* value)
{
    // Walks from the outermost access towards its root. For a path such as set member, then index,
    // then field, it starts at the field, steps to the index and ends with true at the set member.
    // A null base ends the loop with false.
    while (value && value->IsLValue())
    {
        if (dynamic_cast<const IRConstantSetMember*>(value))
            return true;
        const auto* lvalue = static_cast<const IRLValue*>(value);
        // Only members and indices may be cast to IRAccessLValue below. Any other access, such as
        // a swizzle, stops the walk, as does a plain variable.
        if (!lvalue->IsMember() && !lvalue->IsIndex())
            return false;
        value = static_cast<const IRAccessLValue*>(lvalue)->m_pBase;
    }
    return false;
}

void PrintSwizzleLetters(CodePrinter& printer, const Swizzle& swizzle)
{
    // Five zeroed characters leave room for four letters and the terminator, so the text is ended
    // whatever the count is.
    char letters[5] = {};
    // The count is capped at 4 to stay inside the buffer, and the mask keeps each component within
    // the four letters: components 2, 0 print "zx".
    for (uint8_t i = 0; i < swizzle.m_nCount && i < 4; ++i)
        letters[i] = kComponents[swizzle.m_aComponents[i] & 3];
    printer.Write(letters);
}

} // namespace

void MetalPrinter::Value(IRValue* value)
{
    // A null value prints nothing, so callers can pass optional operands without a test. Otherwise
    // Accept leads back to the Visit method for the node's type, which is how nested expressions
    // are printed.
    if (value)
        value->Accept(*this);
}

void MetalPrinter::Emit(std::initializer_list<Piece> pieces)
{
    // Pieces are written strictly in order, straight to the printer. A value piece may re-enter
    // Emit through its Visit method, and its text still lands between its neighbours.
    for (const Piece& piece : pieces)
    {
        if (piece.m_pText)
            m_printer.Write(piece.m_pText);
        else
            Value(piece.m_pValue);
    }
}

void MetalPrinter::BeginSample(const IRSampling& node, const char* method)
{
    // Writes the texture, method, sampler and coordinates and leaves the call open, as in
    // "t.sample(s,uv". The caller adds its own arguments, then must call EndSample to close it.
    Emit({node.m_pTexture, method, node.m_pSampler, ","});
    TextureLocation(node.m_pTexture, node.m_pCoordinates);
}

void MetalPrinter::EndSample(IRValue* offset, const Type* type, const char* close)
{
    // The offset comes after the arguments the caller has written, since Metal takes it after the
    // level, bias, gradient or compare value.
    if (offset)
        Emit({",", offset});
    m_printer.Write(close);
    // The selection applies to the result of the call, so it has to follow the closing text.
    ResultSelection(type);
}

void MetalPrinter::Construct(const char* before, const Type* type, IRValue* const* values, uint64_t count,
                             uint64_t capacity, const char* after)
{
    m_printer.Write(before);
    PrintType(type, 0);
    m_printer.Write("(");
    // The values sit in a fixed array inside the node, so the count is limited to that array's
    // capacity and nothing past its end is read.
    ValueList(values, count < capacity ? count : capacity);
    // This text must close the constructor's parenthesis and also whatever the leading text
    // opened, hence "))" for the transposed matrices.
    m_printer.Write(after);
}

void MetalPrinter::ValueList(IRValue* const* values, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i)
    {
        // The separator goes before every value but the first, so an empty list prints nothing and
        // there is no trailing comma.
        if (i != 0)
            m_printer.Write(" , ");
        Value(values[i]);
    }
}

void MetalPrinter::TextureLocation(IRValue* texture, IRValue* location)
{
    const ObjectType* object = ObjectOf(texture);
    // A texture without an object type counts as kind None and so ends in the default marker.
    switch (object ? object->m_eKind : ObjectKind::None)
    {
    case ObjectKind::Texture2D:
    case ObjectKind::Texture3D:
    case ObjectKind::TextureCube:
        Value(location);
        break;
    // The array layer travels as the last coordinate in the IR but is a separate unsigned argument
    // in Metal: uvw becomes "(uvw).xy , uint((uvw).z)". The coordinate expression is therefore
    // printed twice.
    case ObjectKind::Texture2DArray:
        m_printer.Write("(");
        Value(location);
        m_printer.Write(").xy , uint((");
        Value(location);
        m_printer.Write(").z)");
        break;
    // A cube direction takes three components, so the layer is in w rather than z.
    case ObjectKind::TextureCubeArray:
        m_printer.Write("(");
        Value(location);
        m_printer.Write(").xyz , uint((");
        Value(location);
        m_printer.Write(").w)");
        break;
    default:
        m_printer.Write(kBadCode);
        break;
    }
}

void MetalPrinter::ResultSelection(const Type* type)
{
    // Metal reads and samples give four components.
    static constexpr const char* kSelections[] = {"", ".x", ".xy", ".xyz"};
    // A scalar result takes the first component, a two-component vector takes ".xy", and a
    // four-component vector needs no selection. With no type, or one that is neither scalar nor
    // vector, the result is left whole.
    if (type && type->IsScalar())
        m_printer.Write(".x");
    else if (type && type->IsVector())
    {
        const int64_t count = static_cast<const VectorType*>(type)->m_nCount;
        // The table covers counts 0 to 3 only, so the bound also keeps the index inside it.
        if (count >= 1 && count <= 3)
            m_printer.Write(kSelections[count]);
    }
}

// Channels 1 to 3 of a gather select Metal's component argument; it follows the offset on
// the kinds that take one, so a missing offset is given as zero.
void MetalPrinter::GatherComponent(IRValue* texture, IRValue* offset, int32_t channel)
{
    // Channel 0 needs no argument because Metal gathers x by default; any other channel outside 1
    // to 3 is treated the same way.
    if (channel < 1 || channel > 3)
    {
        if (offset)
        {
            m_printer.Write(",");
            Value(offset);
        }
        return;
    }
    const ObjectType* object = ObjectOf(texture);
    const bool cube = object && ObjectIsCube(object);
    // Metal's cube gathers have no offset parameter, so the component follows the coordinates
    // directly. For the other kinds the zero offset keeps the component in its proper argument
    // position.
    if (!cube)
    {
        m_printer.Write(",");
        if (offset)
            Value(offset);
        else
            m_printer.Write("int2(0)");
    }
    // Channel 2, for example, prints "::metal::component::z".
    m_printer.Printf(", ::metal::component::%c", kComponents[channel]);
}

void MetalPrinter::VisitConstantSetMember(IRConstantSetMember* node)
{
    // A constant set is reached through a pointer: set A with entry B prints "p_A->B". A missing
    // set or entry leaves its name empty.
    m_printer.Printf("%s%s", "p_", node->m_pSet ? node->m_pSet->m_pName : "");
    m_printer.Printf("%s%s", "->", node->m_pEntry ? node->m_pEntry->m_pName : "");
}

void MetalPrinter::VisitOutputSystemValue(IROutputSystemValue* node)
{
    m_printer.Printf("%s%s ", "_out.", MetalSystemValueName(node->m_nId));
}

void MetalPrinter::VisitOutputSemantic(IROutputSemantic* node)
{
    m_printer.Printf("%s%s ", "_out.", node->m_pSemantic);
}

void MetalPrinter::VisitMatrixElementLValue(IRMatrixElementLValue* node)
{
    Value(node->m_pBase);
    // Metal matrices are indexed by column first, so the element in row 1 and column 2 prints as
    // "[2][1]".
    m_printer.Printf("[%u][%u]", node->m_nColumn, node->m_nRow);
}

void MetalPrinter::VisitSwizzleLValue(IRSwizzleLValue* node)
{
    Value(node->m_pBase);
    m_printer.Write(".");
    PrintSwizzleLetters(m_printer, node->m_swizzle);
}

void MetalPrinter::VisitMember(IRMember* node)
{
    Value(node->m_pBase);
    m_printer.Printf("%s%s", ".", node->m_pName);
}

void MetalPrinter::VisitIndex(IRIndex* node)
{
    // A matrix is indexed by row in the source and by column in Metal.
    if (node->m_pBase && node->m_pBase->m_pType && node->m_pBase->m_pType->IsMatrix())
        Emit({"_CISL_read_row(", node->m_pBase, ",", node->m_pIndex, ")"});
    else
        Emit({node->m_pBase, "[", node->m_pIndex, "]"});
}

void MetalPrinter::VisitVariable(IRVariable* node)
{
    m_printer.Write(node->m_pName);
}

void MetalPrinter::VisitTextureLoadMS(IRTextureLoadMS* node)
{
    Emit({node->m_pResource, ".read(uint2("});
    // An offset can be negative, so it is added to signed coordinates and only the sum is
    // converted: "uint2(int2(p) + o)". Without an offset the coordinates are converted directly.
    if (node->m_pOffset)
        Emit({"int2(", node->m_pCoordinates, ") + ", node->m_pOffset});
    else
        Value(node->m_pCoordinates);
    Emit({"),", node->m_pSampleIndex, ")"});
    ResultSelection(node->m_pType);
}

void MetalPrinter::VisitBufferLoad(IRBufferLoad* node)
{
    Emit({node->m_pResource, "[", node->m_pIndex, "]"});
}

void MetalPrinter::VisitTextureLoad(IRTextureLoad* node)
{
    const ObjectType* object = ObjectOf(node->m_pResource);
    // A 3D read keeps its depth coordinate.
    const bool volume = object && object->Is3DTexture();
    Emit({node->m_pResource, volume ? ".read(uint3(" : ".read(uint2("});
    if (node->m_pOffset)
        Emit({volume ? "int3(" : "int2(", node->m_pCoordinates, ") + ", node->m_pOffset});
    else
        Value(node->m_pCoordinates);
    m_printer.Write(")");
    // The slice comes before the mip level, as in Metal's read for texture arrays. Each is left
    // out when its node is null, which leaves the other in place.
    if (node->m_pSlice)
        Emit({" , ", node->m_pSlice});
    if (node->m_pMipLevel)
        Emit({" , ", node->m_pMipLevel});
    m_printer.Write(")");
    ResultSelection(node->m_pType);
}

void MetalPrinter::VisitGetSamplePosition(IRGetSamplePosition*)
{
    // The marker replaces the whole expression; none of the node's operands are printed.
    m_printer.Write(kBadCode);
}

void MetalPrinter::VisitCalculateLod(IRCalculateLod*)
{
    m_printer.Write(kBadCode);
}

void MetalPrinter::VisitGatherCmp(IRGatherCmp* node)
{
    BeginSample(*node, ".gather_compare(");
    // The compare value belongs between the coordinates and the offset, so it is written before
    // EndSample.
    Emit({",", node->m_pCompare});
    EndSample(node->m_pOffset, node->m_pType, ") ");
}

void MetalPrinter::VisitGather(IRGather* node)
{
    BeginSample(*node, ".gather(");
    GatherComponent(node->m_pTexture, node->m_pOffset, node->m_nChannel);
    // GatherComponent has already written the offset, so null is passed here; passing the node's
    // offset would print it twice.
    EndSample(nullptr, node->m_pType);
}

void MetalPrinter::VisitSampleGrad(IRSampleGrad* node)
{
    const ObjectType* object = ObjectOf(node->m_pTexture);
    // The 2D form is the default and also serves 2D arrays, whose gradients have no layer part.
    // The type must match the texture's shape, so volumes and cubes replace it.
    const char* gradient = ", ::metal::gradient2d(";
    if (object && object->Is3DTexture())
        gradient = ", ::metal::gradient3d(";
    else if (object && ObjectIsCube(object))
        gradient = ", ::metal::gradientCube(";
    BeginSample(*node, ".sample(");
    Emit({gradient, node->m_pGradientX, ",", node->m_pGradientY, ")"});
    EndSample(node->m_pOffset, node->m_pType);
}

void MetalPrinter::VisitSampleCmp(IRSampleCmp* node)
{
    BeginSample(*node, ".sample_compare(");
    // The level option, when the node asks for level zero, has to come after the compare value and
    // before the offset.
    Emit({",", node->m_pCompare, node->m_bLevelZero ? ",::metal::level(0)" : ""});
    EndSample(node->m_pOffset, node->m_pType);
}

void MetalPrinter::VisitSampleLevel(IRSampleLevel* node)
{
    BeginSample(*node, ".sample(");
    Emit({", ::metal::level(", node->m_pLevel, ")"});
    EndSample(node->m_pOffset, node->m_pType);
}

void MetalPrinter::VisitSampleBias(IRSampleBias* node)
{
    BeginSample(*node, ".sample(");
    Emit({", ::metal::bias(", node->m_pBias, ")"});
    EndSample(node->m_pOffset, node->m_pType);
}

void MetalPrinter::VisitSample(IRSample* node)
{
    BeginSample(*node, ".sample(");
    EndSample(node->m_pOffset, node->m_pType);
}

void MetalPrinter::VisitMatrixElement(IRMatrixElement* node)
{
    Value(node->m_pBase);
    // Column before row, as for the assignable matrix element above.
    m_printer.Printf("[%u][%u]", node->m_nColumn, node->m_nRow);
}

void MetalPrinter::VisitMatrixFromElements(IRMatrixFromElements* node)
{
    // The values come row by row; Metal's constructors take columns.
    Construct("transpose(", node->m_pType, node->m_aValues, node->m_nCount, std::size(node->m_aValues), "))");
}

void MetalPrinter::VisitMatrixFromRows(IRMatrixFromRows* node)
{
    // Each value is a whole row here, but the constructor would take it as a column, so the same
    // transpose is needed.
    Construct("transpose(", node->m_pType, node->m_aValues, node->m_nCount, std::size(node->m_aValues), "))");
}

void MetalPrinter::VisitVectorConstruct(IRVectorConstruct* node)
{
    Construct("", node->m_pType, node->m_aValues, node->m_nCount, std::size(node->m_aValues), ")");
}

void MetalPrinter::VisitConvert(IRConvert* node)
{
    PrintType(node->m_pType, 0);
    Emit({"(", node->m_pOperand, ")"});
}

void MetalPrinter::VisitSwizzle(IRSwizzle* node)
{
    // Constant-buffer vectors are packed; a swizzle needs the unpacked vector.
    const Type* baseType = node->m_pBase ? node->m_pBase->m_pType : nullptr;
    // Only a vector reached through members and indices from a constant set is converted. With
    // float elements and three components, base p_A->B and swizzle zx give "float3 (p_A->B).zx".
    if (RootedInConstantBuffer(node->m_pBase) && baseType && baseType->IsVector())
    {
        const auto* vector = static_cast<const VectorType*>(baseType);
        // A vector without an element type prints question marks in place of the scalar name.
        m_printer.Printf("%s%u", vector->m_pElement ? ScalarKindName(vector->m_pElement->m_eKind) : "???",
                         static_cast<uint32_t>(vector->m_nCount));
        Emit({" (", node->m_pBase, ")"});
    }
    else
        Value(node->m_pBase);
    m_printer.Write(".");
    PrintSwizzleLetters(m_printer, node->m_swizzle);
}

void MetalPrinter::VisitInputSystemValue(IRInputSystemValue* node)
{
    // The order of tests matters: bare parameters come first, then the sample count, which Metal
    // offers as a function call, and what remains is read from the stage input.
    if (IsParameterSystemValue(node->m_nId))
        m_printer.Printf("%s ", MetalSystemValueName(node->m_nId));
    else if (node->m_nId == kSampleCountSystemValue)
        m_printer.Printf("%s ", "get_num_samples()");
    else
        m_printer.Printf("%s%s ", "_in.", MetalSystemValueName(node->m_nId));
}

void MetalPrinter::VisitInputSemantic(IRInputSemantic* node)
{
    m_printer.Printf("%s%s ", "_in.", node->m_pSemantic);
}

void MetalPrinter::VisitSelect(IRSelect* node)
{
    const int32_t op = node->m_nOperation;
    if (op == 0) // Metal's select takes the value for false first
        Emit({"select(", node->m_pFalse, ",", node->m_pTrue, ",", node->m_pCondition, ")"});
    else if (op == 1)
        Emit({"(", node->m_pCondition, "*", node->m_pTrue, " + ", node->m_pFalse, ")"});
    else if (op > 1 && op < static_cast<int32_t>(std::size(kTernaryFunctions)))
    {
        m_printer.Printf("%s%s", kTernaryFunctions[op], "( ");
        Emit({node->m_pCondition, " , ", node->m_pTrue, " , ", node->m_pFalse, ")"});
    }
    else
        m_printer.Write(kUnimplemented);
}

void MetalPrinter::VisitBinaryOp(IRBinaryOp* node)
{
    const int32_t op = node->m_nOperation;
    // Checked before the lookup, since the code indexes the table directly.
    if (op < 0 || op >= static_cast<int32_t>(std::size(kBinaryOps)))
    {
        m_printer.Write(kUnimplemented);
        return;
    }
    const BinaryText& text = kBinaryOps[op];
    switch (text.form)
    {
    case BinaryForm::Infix:
        Emit({"(", node->m_pLeft, text.text, node->m_pRight, text.close});
        break;
    case BinaryForm::Modulo:
        // Metal's % works on integers only, so a numeric type that is not integral uses fmod. A
        // missing or non-numeric type takes the % form.
        if (node->m_pType && node->m_pType->IsNumeric() && !node->m_pType->IsIntegral())
            Emit({"fmod(", node->m_pLeft, " , ", node->m_pRight, " )"});
        else
            Emit({"(", node->m_pLeft, " % ", node->m_pRight, " )"});
        break;
    case BinaryForm::Call:
        Emit({text.text, node->m_pLeft, " , ", node->m_pRight, " )"});
        break;
    }
}

void MetalPrinter::VisitUnaryOp(IRUnaryOp* node)
{
    const int32_t op = node->m_nOperation;
    if (op < 0 || op >= static_cast<int32_t>(std::size(kUnaryOps)))
    {
        m_printer.Write(kUnimplemented);
        return;
    }
    const UnaryText& text = kUnaryOps[op];
    switch (text.form)
    {
    case UnaryForm::Prefix:
        Emit({text.text, node->m_pOperand});
        break;
    case UnaryForm::Wrapped:
        Emit({text.text, node->m_pOperand, text.suffix});
        break;
    case UnaryForm::Function:
        // The table holds the bare name for this form, so the parenthesis is added here: "sqrt"
        // with operand x prints "sqrt( x)".
        m_printer.Printf("%s%s ", text.text, "(");
        Emit({node->m_pOperand, ")"});
        break;
    case UnaryForm::Reduce:
    {
        // Metal's any and all take booleans, so a different operand is compared with zero first: v
        // becomes "any(v != 0 )". An operand without a type gets the comparison too.
        const Type* operand = node->m_pOperand ? node->m_pOperand->m_pType : nullptr;
        Emit({text.text, node->m_pOperand, operand && operand->IsBool() ? "" : " != 0 ", ")"});
        break;
    }
    }
}

void MetalPrinter::VisitConstant(IRConstant* node)
{
    char text[64];
    node->m_value.Print(text, sizeof text);
    // The text goes through "%s" and is never used as a format itself; the trailing space keeps it
    // apart from the token that follows.
    m_printer.Printf("%s ", text);
}

void MetalPrinter::VisitScalarInitializer(IRScalarInitializer* node)
{
    Value(node->m_pValue);
}

void MetalPrinter::VisitStructInitializer(IRStructInitializer* node)
{
    m_printer.OpenBlock();
    for (uint64_t i = 0; i < node->m_nCount; ++i)
    {
        // Entries can be initializers of structs or arrays themselves, so nested blocks come from
        // this recursion.
        if (node->m_pEntries[i].m_pInitializer)
            node->m_pEntries[i].m_pInitializer->Accept(*this);
        // A comma follows each entry, the last one included, which a C++ braced list allows.
        m_printer.Printf("%s ", ",");
    }
    m_printer.CloseBlock();
}

void MetalPrinter::VisitArrayInitializer(IRArrayInitializer* node)
{
    m_printer.OpenBlock();
    // Elements are printed in index order, since position alone ties a value to its array slot.
    // With no elements only the opened and closed block is printed.
    for (uint64_t i = 0; i < node->m_nCount; ++i)
    {
        if (node->m_ppElements[i])
            node->m_ppElements[i]->Accept(*this);
        m_printer.Printf("%s ", ",");
    }
    m_printer.CloseBlock();
}

} // namespace CISL

// Registers the intrinsic functions: each row of IntrinsicTable.def expands its overload
// pattern into declarations, in table order, each a record from the compile's arena appended
// to the root scope's function list. Names are the table's static text, never copied.
#include "ShaderCompiler/Cisl/RegisterIntrinsics.h"

#include "ShaderCompiler/Cisl/Arena.h"
#include "ShaderCompiler/Cisl/BuiltinFunction.h"
#include "ShaderCompiler/Cisl/TypeTable.h"

#include <initializer_list>

namespace CISL
{
namespace
{

// Selects the Init function, and with it the class that lowers the call. The parameter lists are
// chosen separately by Overloads, so rows may combine the two as needed.
enum class IntrinsicClass : uint8_t
{
    Unary,
    Binary,
    Ternary,
    Mul,
    SinCos,
    Clip,
    SampleCount,
    SamplePosition,
    BitConversion,
    Atomic,
    AtomicFetch,
    Barrier,
};

// Selects the parameter and result types a row is declared with; Expand has one case for each.
enum class Overloads : uint8_t
{
    UnaryF,
    UnaryFI,
    UnaryU,
    UnaryFIUToScalar,
    Transpose,
    Determinant,
    BinaryF,
    BinaryFIU,
    BinaryFIUToScalar,
    Cross,
    TernaryF,
    TernaryDouble,
    TernaryFIU,
    Refract,
    Mul,
    SinCos,
    Clip,
    NoParameterUInt,
    SamplePosition,
    UIntToFloat,
    FloatToUInt,
    ReinterpretAsFloat,
    ReinterpretAsInt,
    ReinterpretAsUInt,
    AtomicStore,
    AtomicCompareStore,
    AtomicFetch,
    AtomicFetchIntFirst,
    NoParameters,
};

// The id reaches only the classes whose Init function takes one; Mul, SinCos, Clip and the two
// sample classes ignore both the id and the row's name.
struct IntrinsicRow
{
    const char* name;
    IntrinsicClass cls;
    int32_t id;
    Overloads overloads;
};

// Turns a table entry into an IntrinsicRow, with the name as a string literal. The class and
// overload words are looked up in their enums, so a misspelt one fails the build. Each array below
// includes the same table with its own group's macro defined.
#define CISL_INTRINSIC_ROW(name, cls, id, overloads) {#name, IntrinsicClass::cls, id, Overloads::overloads},

constexpr IntrinsicRow kMathRows[] = {
#define CISL_MATH_INTRINSIC CISL_INTRINSIC_ROW
#include "ShaderCompiler/Cisl/IntrinsicTable.def"
};
constexpr IntrinsicRow kPixelRows[] = {
#define CISL_PIXEL_INTRINSIC CISL_INTRINSIC_ROW
#include "ShaderCompiler/Cisl/IntrinsicTable.def"
};
constexpr IntrinsicRow kConversionRows[] = {
#define CISL_CONVERSION_INTRINSIC CISL_INTRINSIC_ROW
#include "ShaderCompiler/Cisl/IntrinsicTable.def"
};
constexpr IntrinsicRow kAtomicRows[] = {
#define CISL_ATOMIC_INTRINSIC CISL_INTRINSIC_ROW
#include "ShaderCompiler/Cisl/IntrinsicTable.def"
};
constexpr IntrinsicRow kBarrierRows[] = {
#define CISL_BARRIER_INTRINSIC CISL_INTRINSIC_ROW
#include "ShaderCompiler/Cisl/IntrinsicTable.def"
};
#undef CISL_INTRINSIC_ROW

// The order of the kinds in these lists is the order in which a row's overloads enter the function
// list.
constexpr ScalarKind kF[] = {ScalarKind::Float, ScalarKind::Half, ScalarKind::Double};
constexpr ScalarKind kFIU[] = {ScalarKind::Float, ScalarKind::Half, ScalarKind::Double, ScalarKind::Int,
                               ScalarKind::UInt};
constexpr ScalarKind kFI[] = {ScalarKind::Float, ScalarKind::Half, ScalarKind::Double, ScalarKind::Int};
constexpr ScalarKind kU[] = {ScalarKind::UInt};
constexpr ScalarKind kDouble[] = {ScalarKind::Double};
constexpr ScalarKind kAllKinds[] = {ScalarKind::Bool, ScalarKind::Int,   ScalarKind::UInt,
                                    ScalarKind::Half, ScalarKind::Float, ScalarKind::Double};

// One parameter of an overload; out marks one the function writes to.
struct Parameter
{
    const Type* type;
    bool out;
};

// Declarations of one row.
class Registrar
{
public:
    // Holds only references, so it must not outlive the row, list, arena or type table it was
    // given. RegisterRows uses a temporary for each row.
    Registrar(FunctionList& functions, Arena& arena, const TypeTable& types, const IntrinsicRow& row)
        : m_functions(functions), m_arena(arena), m_types(types), m_row(row)
    {
    }

    void Expand();

private:
    const Type* Vector(ScalarKind kind, int64_t n) const { return m_types.GetVectorType(kind, n); }
    const Type* Matrix(ScalarKind kind, int64_t rows, int64_t columns) const
    {
        return m_types.GetMatrixType(kind, rows, columns);
    }
    const Type* Named(const char* name) const { return m_types.FindType(name); }
    const Type* Void() const { return m_types.Void(); }

    void Declare(const Type* result, std::initializer_list<Parameter> parameters);
    BuiltinFunction* Init(void* record, const Type* result, const Type* first) const;

    // Every listed kind of 1 to 4 components, arity parameters of that type; the result is
    // the type itself or its scalar.
    template <size_t N> void Uniform(const ScalarKind (&kinds)[N], int arity, bool toScalar)
    {
        // Declares four overloads per kind, so kF gives 12 and kFIU 20. With toScalar a float3 row
        // returns float. Any arity other than 1 or 2 is declared with three parameters.
        for (ScalarKind kind : kinds)
            for (int64_t n = 1; n <= 4; ++n)
            {
                const Type* type = Vector(kind, n);
                const Type* result = toScalar ? Vector(kind, 1) : type;
                if (arity == 1)
                    Declare(result, {{type, false}});
                else if (arity == 2)
                    Declare(result, {{type, false}, {type, false}});
                else
                    Declare(result, {{type, false}, {type, false}, {type, false}});
            }
    }
    // floatN, uintN, intN (or just `from`) to the same count of `to`.
    void Convert(std::initializer_list<ScalarKind> from, ScalarKind to)
    {
        // Also declares the identity case when `to` is among the sources: three sources give 12
        // overloads, float3 to float3 included.
        for (ScalarKind source : from)
            for (int64_t n = 1; n <= 4; ++n)
                Declare(Vector(to, n), {{Vector(source, n), false}});
    }
    void Mul();
    void Atomic(ScalarKind kind, int form);

    FunctionList& m_functions;
    Arena& m_arena;
    const TypeTable& m_types;
    const IntrinsicRow& m_row;
};

// Constructs the record in the given storage. Only SinCos needs the first parameter's type,
// because its result is void and does not tell the operand type. A class without a case gives
// null, and Declare then lists nothing.
BuiltinFunction* Registrar::Init(void* record, const Type* result, const Type* first) const
{
    const char* name = m_row.name;
    const int32_t id = m_row.id;
    switch (m_row.cls)
    {
    case IntrinsicClass::Unary:
        return InitUnaryIntrinsic(record, id, name, result);
    case IntrinsicClass::Binary:
        return InitBinaryIntrinsic(record, id, name, result);
    case IntrinsicClass::Ternary:
        return InitTernaryIntrinsic(record, id, name, result);
    case IntrinsicClass::Mul:
        return InitMulIntrinsic(record, result);
    case IntrinsicClass::SinCos:
        return InitSinCosIntrinsic(record, result, first);
    case IntrinsicClass::Clip:
        return InitClipIntrinsic(record, result);
    case IntrinsicClass::SampleCount:
        return InitRenderTargetSampleCountIntrinsic(record, result);
    case IntrinsicClass::SamplePosition:
        return InitRenderTargetSamplePositionIntrinsic(record, result);
    case IntrinsicClass::BitConversion:
        return InitBitConversionIntrinsic(record, id, name, result);
    case IntrinsicClass::Atomic:
        return InitAtomicIntrinsic(record, id, name, result);
    case IntrinsicClass::AtomicFetch:
        return InitAtomicFetchIntrinsic(record, id, name, result);
    case IntrinsicClass::Barrier:
        return InitBarrierIntrinsic(record, id, name, result);
    }
    return nullptr;
}

// Adds one overload: allocates a record from the arena, constructs it, puts it on the function
// list and then gives it its parameters in order.
void Registrar::Declare(const Type* result, std::initializer_list<Parameter> parameters)
{
    // Null for an empty parameter list, as in the barriers' NoParameters pattern.
    const Type* first = parameters.size() ? parameters.begin()->type : nullptr;
    BuiltinFunction* function = Init(AllocateBuiltinFunctions(m_arena, 1), result, first);
    if (!function)
        return;
    m_functions.Push(function, m_arena);
    if (m_row.cls == IntrinsicClass::SinCos)
        return; // its record takes (T, out T, out T) itself
    for (const Parameter& parameter : parameters)
        function->AddParameter(parameter.type, parameter.out);
}

// Each kind, R rows, inner size K: the R×K matrix times each K×C matrix, times the K vector,
// and the R vector times it. A vector of one component is the scalar.
void Registrar::Mul()
{
    // For two rows and an inner size of 3, a float2x3 times float3x4 gives float2x4, times float3
    // gives float2, and float2 times the matrix gives float3. Each matrix shape has 4 + 2
    // overloads, so the whole is 6 * 16 * 6 = 576 declarations.
    for (ScalarKind kind : kAllKinds)
        for (int64_t rows = 1; rows <= 4; ++rows)
            for (int64_t inner = 1; inner <= 4; ++inner)
            {
                const Type* matrix = Matrix(kind, rows, inner);
                for (int64_t columns = 1; columns <= 4; ++columns)
                    Declare(Matrix(kind, rows, columns), {{matrix, false}, {Matrix(kind, inner, columns), false}});
                Declare(Vector(kind, rows), {{matrix, false}, {Vector(kind, inner), false}});
                Declare(Vector(kind, inner), {{Vector(kind, rows), false}, {matrix, false}});
            }
}

// Form 0: (out d, v); 1: (out d, compare, v); 2: (out d, v, out previous).
void Registrar::Atomic(ScalarKind kind, int form)
{
    // The destination d is passed as an out parameter and nothing is returned. Forms 1 and 2
    // differ only in the third parameter, an input in form 1 and an out in form 2, hence the form
    // == 2 flag.
    const Type* type = Vector(kind, 1);
    if (form == 0)
        Declare(Void(), {{type, true}, {type, false}});
    else
        Declare(Void(), {{type, true}, {type, false}, {type, form == 2}});
}

// Declares every overload of the row. The function list keeps the order of these calls, so
// reordering a loop or a pair of calls reorders the overloads.
void Registrar::Expand()
{
    switch (m_row.overloads)
    {
    case Overloads::UnaryF:
        return Uniform(kF, 1, false);
    case Overloads::UnaryFI:
        return Uniform(kFI, 1, false);
    case Overloads::UnaryU:
        return Uniform(kU, 1, false);
    case Overloads::UnaryFIUToScalar:
        return Uniform(kFIU, 1, true);
    case Overloads::BinaryF:
        return Uniform(kF, 2, false);
    case Overloads::BinaryFIU:
        return Uniform(kFIU, 2, false);
    case Overloads::BinaryFIUToScalar:
        return Uniform(kFIU, 2, true);
    case Overloads::TernaryF:
        return Uniform(kF, 3, false);
    case Overloads::TernaryDouble:
        return Uniform(kDouble, 3, false);
    case Overloads::TernaryFIU:
        return Uniform(kFIU, 3, false);
    case Overloads::Transpose:
        // The result swaps the dimensions: float2x3 gives float3x2. Six kinds and 16 shapes make
        // 96 overloads.
        for (ScalarKind kind : kAllKinds)
            for (int64_t rows = 1; rows <= 4; ++rows)
                for (int64_t columns = 1; columns <= 4; ++columns)
                    Declare(Matrix(kind, columns, rows), {{Matrix(kind, rows, columns), false}});
        return;
    case Overloads::Determinant:
        // Square float matrices only, from 1x1 to 4x4.
        for (int64_t n = 1; n <= 4; ++n)
            Declare(Named("float"), {{Matrix(ScalarKind::Float, n, n), false}});
        return;
    case Overloads::Cross:
        for (ScalarKind kind : kF)
            Declare(Vector(kind, 3), {{Vector(kind, 3), false}, {Vector(kind, 3), false}});
        return;
    case Overloads::Refract:
        // Starts at two components, so there is no scalar overload. The third parameter is a float
        // scalar even when the vectors are half.
        for (ScalarKind kind : {ScalarKind::Float, ScalarKind::Half})
            for (int64_t n = 2; n <= 4; ++n)
                Declare(Vector(kind, n), {{Vector(kind, n), false}, {Vector(kind, n), false}, {Named("float"), false}});
        return;
    case Overloads::Mul:
        return Mul();
    case Overloads::SinCos:
        // The listed parameter serves only to hand its type to Init; Declare returns before adding
        // it.
        for (int64_t n = 1; n <= 4; ++n)
            Declare(Void(), {{Vector(ScalarKind::Float, n), false}});
        return;
    case Overloads::Clip:
        // Every kind is accepted, bool included, which ClipIntrinsic lowers to nothing.
        for (ScalarKind kind : kAllKinds)
            for (int64_t n = 1; n <= 4; ++n)
                Declare(Void(), {{Vector(kind, n), false}});
        return;
    case Overloads::NoParameterUInt:
        return Declare(Named("uint"), {});
    case Overloads::SamplePosition:
        return Declare(Named("float2"), {{Named("uint"), false}});
    case Overloads::UIntToFloat:
        return Convert({ScalarKind::UInt}, ScalarKind::Float);
    case Overloads::FloatToUInt:
        return Convert({ScalarKind::Float}, ScalarKind::UInt);
    case Overloads::ReinterpretAsFloat:
        // The three Reinterpret patterns share their sources and differ only in the result kind.
        return Convert({ScalarKind::Float, ScalarKind::UInt, ScalarKind::Int}, ScalarKind::Float);
    case Overloads::ReinterpretAsInt:
        return Convert({ScalarKind::Float, ScalarKind::UInt, ScalarKind::Int}, ScalarKind::Int);
    case Overloads::ReinterpretAsUInt:
        return Convert({ScalarKind::Float, ScalarKind::UInt, ScalarKind::Int}, ScalarKind::UInt);
    case Overloads::AtomicStore:
        Atomic(ScalarKind::UInt, 0);
        Atomic(ScalarKind::Int, 0);
        return;
    case Overloads::AtomicCompareStore:
        Atomic(ScalarKind::UInt, 1);
        Atomic(ScalarKind::Int, 1);
        return;
    case Overloads::AtomicFetch:
        Atomic(ScalarKind::UInt, 2);
        Atomic(ScalarKind::Int, 2);
        return;
    // Declares the same two overloads as AtomicFetch, but with int ahead of uint.
    case Overloads::AtomicFetchIntFirst:
        Atomic(ScalarKind::Int, 2);
        Atomic(ScalarKind::UInt, 2);
        return;
    case Overloads::NoParameters:
        return Declare(Void(), {});
    }
}

// Expands each row completely before the next. N comes from the array itself, so a new table row
// needs no count changed here.
template <size_t N>
void RegisterRows(const IntrinsicRow (&rows)[N], FunctionList& functions, Arena& arena, const TypeTable& types)
{
    for (const IntrinsicRow& row : rows)
        Registrar(functions, arena, types, row).Expand();
}

} // namespace

void RegisterMathIntrinsics(FunctionList& functions, Arena& arena, TypeTable& types)
{
    RegisterRows(kMathRows, functions, arena, types);
}
void RegisterPixelShaderIntrinsics(FunctionList& functions, Arena& arena, TypeTable& types)
{
    RegisterRows(kPixelRows, functions, arena, types);
}
void RegisterConversionIntrinsics(FunctionList& functions, Arena& arena, TypeTable& types)
{
    RegisterRows(kConversionRows, functions, arena, types);
}
void RegisterAtomicIntrinsics(FunctionList& functions, Arena& arena, TypeTable& types)
{
    RegisterRows(kAtomicRows, functions, arena, types);
}
void RegisterBarrierIntrinsics(FunctionList& functions, Arena& arena, TypeTable& types)
{
    RegisterRows(kBarrierRows, functions, arena, types);
}

// Fills the function list group by group, math first and barriers last; each group keeps its table
// order.
void RegisterIntrinsics(FunctionList& functions, Arena& arena, TypeTable& types)
{
    // One chunk for every record and list block, instead of a new chunk each few records.
    constexpr uint64_t n = kIntrinsicDeclarationCount;
    // Has to precede the first registration to be of use. It reserves a record for each
    // declaration and one list chunk for every four, plus one for the remainder: 10 declarations
    // would get 10 records and 3 chunks. The 64 bytes on top are slack.
    arena.Grow(n * kBuiltinRecordBytes + (n / 4 + 1) * sizeof(PointerList::Chunk) + 64);
    RegisterMathIntrinsics(functions, arena, types);
    RegisterPixelShaderIntrinsics(functions, arena, types);
    RegisterConversionIntrinsics(functions, arena, types);
    RegisterAtomicIntrinsics(functions, arena, types);
    RegisterBarrierIntrinsics(functions, arena, types);
}

} // namespace CISL

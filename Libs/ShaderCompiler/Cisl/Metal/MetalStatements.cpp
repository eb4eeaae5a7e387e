// Metal text of the IR's statements: stores, atomics, dimension queries, control flow,
// barriers and assignments. Each statement ends its own line.
#include "ShaderCompiler/Cisl/CodePrinter.h"
#include "ShaderCompiler/Cisl/Metal/MetalPrinter.h"

#include <iterator>

namespace CISL
{
namespace
{

// Turns IR statement nodes into Metal source text written through m_printer. Visitors hand Emit a
// list of literal pieces and IR operands in output order, and Block sends nested statements back
// to the same visitor. Small helpers pick the text that depends on an operand's type or an IR
// code. Where an atomic, a barrier or an array store has no fitting text, the marker below goes
// into the generated source in its place.
constexpr const char* kBadCode = "?BADCODE?";

// Atomic operations 0 to 5 by IR code; 6 is compare-and-store or exchange.
constexpr const char* kAtomicCalls[] = {
    "atomic_fetch_add_explicit( (", "atomic_fetch_and_explicit( (", "atomic_fetch_max_explicit( (",
    "atomic_fetch_min_explicit( (", "atomic_fetch_or_explicit( (",  "atomic_fetch_xor_explicit( (",
};
// One past the last index of kAtomicCalls, so codes are checked before they index the table.
// VisitAtomicFetch reads 6 as an exchange, VisitAtomic as a compare and store.
constexpr int32_t kAtomicExchange = 6;

// The pointer cast of an atomic's destination; null for kinds Metal has no atomics of.
const char* AtomicCast(const IRValue* destination)
{
    const Type* type = destination ? destination->m_pType : nullptr;
    // The static_cast below holds only for scalars. Vectors, matrices and a missing destination
    // leave with null, which both atomic visitors turn into the marker.
    if (!type || !type->IsScalar())
        return nullptr;
    switch (static_cast<const ScalarType*>(type)->m_eKind)
    {
    case ScalarKind::Int:
        return "(device atomic_int*)&";
    case ScalarKind::UInt:
        return "(device atomic_uint*)&";
    default:
        return nullptr;
    }
}

// Each barrier text starts with a line break and lacks its semicolon; VisitBarrier adds that, also
// after the marker given for an unknown scope.
const char* BarrierText(int32_t scope)
{
    switch (scope)
    {
    case 0:
        return "\nthreadgroup_barrier(::metal::mem_flags::mem_threadgroup)";
    case 1:
        return "\nthreadgroup_barrier(::metal::mem_flags::mem_device)";
    case 2:
        return "\nthreadgroup_barrier(::metal::mem_flags::mem_device_and_threadgroup)";
    default:
        return kBadCode;
    }
}

} // namespace

void MetalPrinter::Block(const StatementBlock* block)
{
    m_printer.OpenBlock();
    VisitBlock(block, *this);
    m_printer.CloseBlock();
}

namespace
{

// Texture writes take four components: the value is widened with zeros.
void WriteWidened(MetalPrinter& metal, CodePrinter& printer, IRValue* value)
{
    const Type* type = value ? value->m_pType : nullptr;
    uint32_t components = 0;
    const ScalarType* scalar = nullptr;
    if (type && type->IsVector())
    {
        const auto* vector = static_cast<const VectorType*>(type);
        components = static_cast<uint32_t>(vector->m_nCount);
        scalar = vector->m_pElement;
    }
    else if (type && type->IsScalar())
    {
        components = 1;
        scalar = static_cast<const ScalarType*>(type);
    }
    // Four components need no padding, and a type that is neither vector nor scalar cannot be
    // widened: both print as they are. A null value prints nothing.
    if (components == 4 || !scalar)
    {
        if (value)
            value->Accept(metal);
        return;
    }
    printer.Printf("%s%s", ScalarKindName(scalar->m_eKind), "4(");
    value->Accept(metal);
    // One zero per absent component: a float2 v gives float4(v,0,0), a float v gives
    // float4(v,0,0,0).
    for (uint32_t i = components; i < 4; ++i)
        printer.Write(",0");
    printer.Write(")");
}

// Name under which a resource's binding is looked up. dynamic_cast accepts null, so a missing
// resource or a root that is no variable gives an empty name, not null.
const char* RootName(IRLValue* resource)
{
    IRLValue* root = resource ? resource->RootVariable() : nullptr;
    const auto* variable = dynamic_cast<const IRVariable*>(root);
    return variable ? variable->m_pName : "";
}

} // namespace

void MetalPrinter::VisitStoreTextureArray(IRStoreTextureArray* node)
{
    // The binding is fetched before any text goes out, since its flags decide how the slice is
    // written; on failure the marker replaces the whole statement.
    MetalTextureBinding binding;
    if (!m_provider.GetRWTextureBinding(&binding, RootName(node->m_pResource)))
    {
        m_provider.ReportError("Error returned trying to get UAV texture description");
        m_printer.Write(kBadCode);
        return;
    }
    Emit({node->m_pResource, ".write("});
    WriteWidened(*this, m_printer, node->m_pValue);
    // Metal takes face and element as separate arguments, so a cube-array slice is printed twice:
    // slice 13 is face 13 % 6 = 1 of element 13 / 6 = 2.
    Emit({",", node->m_pCoordinates, ","});
    // A cube-array view numbers faces within elements: face, then element.
    if (binding.m_nFlags & kMetalCubeArrayView)
        Emit({node->m_pSlice, " % 6u , ", node->m_pSlice, " / 6u "});
    else
        Value(node->m_pSlice);
    m_printer.Write(");\n");
}

void MetalPrinter::VisitStoreTexture(IRStoreTexture* node)
{
    Emit({node->m_pResource, ".write("});
    WriteWidened(*this, m_printer, node->m_pValue);
    Emit({",", node->m_pCoordinates, ");\n"});
}

void MetalPrinter::VisitStoreBuffer(IRStoreBuffer* node)
{
    Emit({node->m_pResource, "[", node->m_pIndex, "] = ", node->m_pValue, ";\n"});
}

void MetalPrinter::VisitSinCos(IRSinCos* node)
{
    // Metal's sincos returns the sine and stores the cosine through its second argument, so the
    // cosine target is passed instead of assigned.
    Emit({node->m_pSine, " = sincos( ", node->m_pAngle, " , ", node->m_pCosine, ");\n"});
}

void MetalPrinter::VisitAtomicFetch(IRAtomicFetch* node)
{
    const char* cast = AtomicCast(node->m_pDestination);
    const int32_t op = node->m_nOperation;
    if (!cast || op < 0 || op > kAtomicExchange)
    {
        m_printer.Write(kBadCode);
        return;
    }
    // The call text opens a second parenthesis around the cast pointer, closed by ") , ". Op 0 on
    // a uint d gives p = atomic_fetch_add_explicit( ((device atomic_uint*)&d) , v,
    // memory_order_relaxed );
    Emit({node->m_pPrevious, " = ", op == kAtomicExchange ? "atomic_exchange_explicit( (" : kAtomicCalls[op], cast,
          node->m_pDestination, ") , ", node->m_pValue, ", memory_order_relaxed );\n"});
}

// The form without a previous value: nothing is assigned from the call. Compare and store passes
// the address of the compare operand, because Metal writes the value it found back there on a
// mismatch, so that operand must be writable.
void MetalPrinter::VisitAtomic(IRAtomic* node)
{
    const char* cast = AtomicCast(node->m_pDestination);
    const int32_t op = node->m_nOperation;
    if (!cast || op < 0 || op > kAtomicExchange)
        m_printer.Write(kBadCode);
    else if (op == kAtomicExchange) // compare and store
        Emit({"atomic_compare_exchange_weak_explicit( ", cast, node->m_pDestination, " , &", node->m_pCompare, " , ",
              node->m_pValue, ", memory_order_relaxed, memory_order_relaxed) ;\n"});
    else
        Emit({kAtomicCalls[op], cast, node->m_pDestination, ") , ", node->m_pValue, ", memory_order_relaxed );\n"});
}

// One output of a dimensions query: output " = " texture query ");\n"; nothing for a form
// that lacks the output.
void MetalPrinter::Dimension(IRLValue* output, IRValue* texture, const char* query, IRValue* mip)
{
    // The query text brings the opening parenthesis and this line the closing one: width w of
    // texture t at level m becomes w = t.get_width(m);
    if (output)
        Emit({output, " = ", texture, query, mip, ");\n"});
}

void MetalPrinter::VisitGetDimensionsMSArray(IRGetDimensionsMSArray* node)
{
    Dimension(node->m_pWidth, node->m_pResource, ".get_width(");
    Dimension(node->m_pHeight, node->m_pResource, ".get_height(");
    Dimension(node->m_pSamples, node->m_pResource, ".get_num_samples(");
    Dimension(node->m_pElements, node->m_pResource, ".get_array_size(");
}

void MetalPrinter::VisitGetDimensionsMS(IRGetDimensionsMS* node)
{
    Dimension(node->m_pWidth, node->m_pResource, ".get_width(");
    Dimension(node->m_pHeight, node->m_pResource, ".get_height(");
    Dimension(node->m_pSamples, node->m_pResource, ".get_num_samples(");
}

void MetalPrinter::VisitGetDimensions3D(IRGetDimensions3D* node)
{
    Dimension(node->m_pWidth, node->m_pResource, ".get_width(");
    Dimension(node->m_pHeight, node->m_pResource, ".get_height(");
    Dimension(node->m_pDepth, node->m_pResource, ".get_depth(");
}

void MetalPrinter::VisitGetDimensionsArray(IRGetDimensionsArray* node)
{
    // Width and height depend on the mip level and take it as an argument; the element and level
    // counts belong to the whole texture.
    Dimension(node->m_pWidth, node->m_pResource, ".get_width(", node->m_pMipLevel);
    Dimension(node->m_pHeight, node->m_pResource, ".get_height(", node->m_pMipLevel);
    Dimension(node->m_pElements, node->m_pResource, ".get_array_size(");
    Dimension(node->m_pLevels, node->m_pResource, ".get_num_mip_levels(");
}

void MetalPrinter::VisitGetDimensions2D(IRGetDimensions2D* node)
{
    Dimension(node->m_pWidth, node->m_pResource, ".get_width(", node->m_pMipLevel);
    Dimension(node->m_pHeight, node->m_pResource, ".get_height(", node->m_pMipLevel);
    Dimension(node->m_pLevels, node->m_pResource, ".get_num_mip_levels(");
}

void MetalPrinter::VisitContinue(IRContinue*)
{
    m_printer.Write("continue;\n");
}

void MetalPrinter::VisitBreak(IRBreak*)
{
    m_printer.Write("break;\n");
}

void MetalPrinter::VisitLoop(IRLoop* node)
{
    if (node->m_bDoWhile)
    {
        m_printer.Write("do\n");
        Block(node->m_pBody);
        Emit({" while(", node->m_pCondition, ");\n\n"});
        return;
    }
    Emit({"while(", node->m_pCondition, ")\n"});
    Block(node->m_pBody);
    m_printer.Write("\n");
}

void MetalPrinter::VisitIf(IRIf* node)
{
    Emit({"\nif( ", node->m_pCondition, " )\n"});
    Block(node->m_pThen);
    // An else block that exists but is empty is dropped; the then block is printed even when
    // empty, because the if needs a body.
    if (node->m_pElse && !node->m_pElse->IsEmpty())
    {
        m_printer.Write("else\n");
        Block(node->m_pElse);
    }
    m_printer.Write("\n");
}

void MetalPrinter::VisitDiscard(IRDiscard* node)
{
    if (node->m_pCondition)
    {
        // The discard goes on a line of its own, one level in.
        Emit({"if( ", node->m_pCondition, ")"});
        // Indent comes before the write that holds the line break, so the new line is the one
        // moved in; Outdent then restores the level for what follows.
        m_printer.Indent();
        m_printer.Write("\ndiscard_fragment()");
        m_printer.Outdent();
    }
    else
        m_printer.Write("discard_fragment()");
    m_printer.Write(";\n");
}

void MetalPrinter::VisitBarrier(IRBarrier* node)
{
    m_printer.Write(BarrierText(node->m_nScope));
    m_printer.Write(";\n\n");
}

void MetalPrinter::VisitOutputAssign(IROutputAssign* node)
{
    Emit({node->m_pOutput, " = ", node->m_pValue, ";\n"});
}

void MetalPrinter::VisitInputAssign(IRInputAssign* node)
{
    Emit({node->m_pVariable, " = ", node->m_pInput, ";\n"});
}

// Only the target's type picks the form; a target that is null or has no type takes the plain
// assignment.
void MetalPrinter::VisitAssign(IRAssign* node)
{
    // Matrix targets may be stored row by row, which a plain assignment cannot write.
    if (node->m_pTarget && node->m_pTarget->m_pType && node->m_pTarget->m_pType->IsMatrix())
        Emit({"_CISL_matrix_assign(", node->m_pTarget, ",", node->m_pValue, ");\n"});
    else
        Emit({node->m_pTarget, " = ", node->m_pValue, ";\n"});
}

} // namespace CISL

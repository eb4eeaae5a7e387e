#include "ShaderCompiler/Cisl/Tests/CislCompileSupport.h"

#include "ShaderCompiler/Cisl/IRFactory.h"

#include <cstdio>

namespace CislCompileTest
{
namespace
{

std::string Constant(const CISL::IRConstant* constant)
{
    const CISL::ConstantValue& value = constant->m_value;
    char text[48];
    switch (value.m_eKind)
    {
    case CISL::ScalarKind::Bool:
        return value.IsNonZero() ? "true" : "false";
    case CISL::ScalarKind::Int:
        std::snprintf(text, sizeof text, "%d", value.AsInt32());
        return text;
    case CISL::ScalarKind::UInt:
        std::snprintf(text, sizeof text, "%uu", value.AsUInt32());
        return text;
    default:
        std::snprintf(text, sizeof text, "%gf", static_cast<double>(value.AsFloat()));
        return text;
    }
}

std::string Swizzled(const CISL::Swizzle& swizzle)
{
    char text[8];
    CISL::PrintSwizzle(swizzle, "xyzw", text);
    return text;
}

template <class Construct> std::string List(const char* name, const Construct* node)
{
    std::string text = std::string(name) + "(";
    for (uint64_t i = 0; i < node->m_nCount; ++i)
        text += (i ? ", " : "") + ValueText(node->m_aValues[i]);
    return text + ")";
}

} // namespace

std::string ValueText(const CISL::IRValue* value)
{
    using namespace CISL;
    if (!value)
        return "null";
    if (auto* v = dynamic_cast<const IRVariable*>(value))
        return v->m_pName;
    if (auto* v = dynamic_cast<const IRConstant*>(value))
        return Constant(v);
    if (auto* v = dynamic_cast<const IRIndex*>(value))
        return ValueText(v->m_pBase) + "[" + ValueText(v->m_pIndex) + "]";
    if (auto* v = dynamic_cast<const IRMember*>(value))
        return ValueText(v->m_pBase) + "." + v->m_pName;
    if (auto* v = dynamic_cast<const IRSwizzleLValue*>(value))
        return ValueText(v->m_pBase) + "." + Swizzled(v->m_swizzle);
    if (auto* v = dynamic_cast<const IRSwizzle*>(value))
        return ValueText(v->m_pBase) + "." + Swizzled(v->m_swizzle);
    if (auto* v = dynamic_cast<const IRConstantSetMember*>(value))
        return std::string(v->m_pSet->m_pName) + "::" + v->m_pEntry->m_pName;
    if (auto* v = dynamic_cast<const IRBinaryOp*>(value))
        return "bin" + std::to_string(v->m_nOperation) + "(" + ValueText(v->m_pLeft) + ", " + ValueText(v->m_pRight) + ")";
    if (auto* v = dynamic_cast<const IRUnaryOp*>(value))
        return "un" + std::to_string(v->m_nOperation) + "(" + ValueText(v->m_pOperand) + ")";
    if (auto* v = dynamic_cast<const IRConvert*>(value))
        return "cvt(" + ValueText(v->m_pOperand) + ")";
    if (auto* v = dynamic_cast<const IRSelect*>(value))
        return "sel(" + ValueText(v->m_pCondition) + ", " + ValueText(v->m_pTrue) + ", " + ValueText(v->m_pFalse) + ")";
    if (auto* v = dynamic_cast<const IRVectorConstruct*>(value))
        return List("vec", v);
    if (auto* v = dynamic_cast<const IRMatrixFromRows*>(value))
        return List("rows", v);
    if (auto* v = dynamic_cast<const IRMatrixFromElements*>(value))
        return List("elements", v);
    if (auto* v = dynamic_cast<const IRInputSystemValue*>(value))
        return "sv" + std::to_string(v->m_nId);
    if (auto* v = dynamic_cast<const IRInputSemantic*>(value))
        return std::string("in:") + v->m_pSemantic;
    if (auto* v = dynamic_cast<const IROutputSystemValue*>(value))
        return "sv" + std::to_string(v->m_nId);
    if (auto* v = dynamic_cast<const IROutputSemantic*>(value))
        return std::string("out:") + v->m_pSemantic;
    if (auto* v = dynamic_cast<const IRTextureLoad*>(value))
        return "load(" + ValueText(v->m_pResource) + ", " + ValueText(v->m_pCoordinates) + ")";
    if (auto* v = dynamic_cast<const IRBufferLoad*>(value))
        return "load(" + ValueText(v->m_pResource) + ", " + ValueText(v->m_pIndex) + ")";
    if (auto* v = dynamic_cast<const IRSample*>(value))
        return "sample(" + ValueText(v->m_pTexture) + ", " + ValueText(v->m_pSampler) + ", " + ValueText(v->m_pCoordinates) + ")";
    return "?";
}

std::string BlockText(const CISL::StatementBlock* block)
{
    using namespace CISL;
    std::string text;
    if (!block)
        return text;
    for (IRStatement* statement : *block)
    {
        if (!text.empty())
            text += "; ";
        if (auto* s = dynamic_cast<const IRAssign*>(statement))
            text += ValueText(s->m_pTarget) + " = " + ValueText(s->m_pValue);
        else if (auto* s = dynamic_cast<const IRInputAssign*>(statement))
            text += ValueText(s->m_pVariable) + " <- " + ValueText(s->m_pInput);
        else if (auto* s = dynamic_cast<const IROutputAssign*>(statement))
            text += ValueText(s->m_pOutput) + " <- " + ValueText(s->m_pValue);
        else if (auto* s = dynamic_cast<const IRIf*>(statement))
            text += "if " + ValueText(s->m_pCondition) + " { " + BlockText(s->m_pThen) + " }" +
                    (s->m_pElse ? " else { " + BlockText(s->m_pElse) + " }" : "");
        else if (auto* s = dynamic_cast<const IRLoop*>(statement))
            text += std::string(s->m_bDoWhile ? "do" : "loop") + " " + ValueText(s->m_pCondition) + " { " +
                    BlockText(s->m_pBody) + " }";
        else if (dynamic_cast<const IRBreak*>(statement))
            text += "break";
        else if (dynamic_cast<const IRContinue*>(statement))
            text += "continue";
        else if (auto* s = dynamic_cast<const IRDiscard*>(statement))
            text += s->m_pCondition ? "discard if " + ValueText(s->m_pCondition) : std::string("discard");
        else if (auto* s = dynamic_cast<const IRAtomic*>(statement))
            text += "atomic" + std::to_string(s->m_nOperation) + "(" + ValueText(s->m_pDestination) + ", " +
                    ValueText(s->m_pValue) + (s->m_pCompare ? ", compare " + ValueText(s->m_pCompare) : "") + ")";
        else if (auto* s = dynamic_cast<const IRAtomicFetch*>(statement))
            text += "fetch" + std::to_string(s->m_nOperation) + "(" + ValueText(s->m_pDestination) + ", " +
                    ValueText(s->m_pValue) + ", previous " + ValueText(s->m_pPrevious) + ")";
        else if (auto* s = dynamic_cast<const IRBarrier*>(statement))
            text += "barrier" + std::to_string(s->m_nScope) + (s->m_bGroupSync ? " sync" : "");
        else if (auto* s = dynamic_cast<const IRSinCos*>(statement))
            text += "sincos(" + ValueText(s->m_pAngle) + ", " + ValueText(s->m_pSine) + ", " + ValueText(s->m_pCosine) + ")";
        else if (auto* s = dynamic_cast<const IRGetDimensions*>(statement))
            text += "dims(" + ValueText(s->m_pResource) + ", " + ValueText(s->m_pWidth) + ", " + ValueText(s->m_pHeight) + ")";
        else if (auto* s = dynamic_cast<const IRStoreTexture*>(statement))
            text += "store(" + ValueText(s->m_pResource) + ", " + ValueText(s->m_pCoordinates) + ", " +
                    ValueText(s->m_pValue) + ")";
        else if (auto* s = dynamic_cast<const IRStoreBuffer*>(statement))
            text += "store(" + ValueText(s->m_pResource) + ", " + ValueText(s->m_pIndex) + ", " + ValueText(s->m_pValue) + ")";
        else
            text += "?";
    }
    return text;
}

std::string MainBlockText(const CISL::IRModule& module)
{
    return BlockText(&module.m_mainBlock);
}

} // namespace CislCompileTest

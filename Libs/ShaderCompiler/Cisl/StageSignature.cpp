// The entry function's parameters become stage inputs (or expanded constant sets), its
// return value and out parameters stage outputs.
#include "ShaderCompiler/Cisl/IRBuilder.h"
#include "ShaderCompiler/Cisl/Scope.h"
#include "ShaderCompiler/Cisl/SemanticAnalyzer.h"

namespace CISL
{
namespace
{

int32_t InterpolationModeOf(int32_t flags)
{
    if (flags & QUALIFIER_NOINTERPOLATION)
        return 6;
    int32_t mode = (flags & QUALIFIER_SAMPLE) ? 4 : (flags & QUALIFIER_CENTROID) ? 2 : 0;
    if (flags & QUALIFIER_NOPERSPECTIVE)
        mode += 1;
    return mode;
}

bool IsRowMajorMember(const StructMember& member)
{
    const Type* type = member.m_pType;
    while (type && type->IsArray())
        type = type->GetElementType();
    return (member.m_nFlags & QUALIFIER_ROW_MAJOR) && type && type->IsMatrix();
}

} // namespace

bool IRBuilder::DeclareInputs(const FunctionDecl* function)
{
    for (TreeLink* child = function->link.firstChild; child; child = child->next)
    {
        const auto* parameter = NodeOf<VariableDecl>(child);
        const Type* type = parameter->type;
        if (type->IsSignatureType())
        {
            IRVariable* local = m_pModule->MakeLocal(type, parameter->name);
            Bind(local, parameter->name);
            const bool isOutOnly =
                (parameter->qualifiers & QUALIFIER_OUT) && !(parameter->qualifiers & QUALIFIER_INOUT);
            if (!isOutOnly && !BindInputLeaf(parameter->name, type, parameter->semantic, parameter->link, local,
                                             parameter->qualifiers))
                return false;
            continue;
        }
        if (!parameter->constantSet || !type->IsStruct() || !parameter->semantic)
        {
            Error(&parameter->link,
                  "Only scalar and vector types, or structs thereof, are allowed in shader signatures.");
            return false;
        }
        const auto* structure = static_cast<const StructType*>(type);
        IRConstantSet* set = m_pModule->MakeConstantSet(parameter->semantic);
        for (int64_t i = 0; i < structure->m_nMemberCount; ++i)
        {
            const StructMember& member = structure->m_pMembers[i];
            m_pModule->AddConstantSetMember(set, member.m_pName, member.m_pType, IsRowMajorMember(member));
        }
        IRVariable* local = m_pModule->MakeLocal(type, parameter->name);
        Bind(local, parameter->name);
        m_expandedSets.emplace_back(local, set);
        for (int64_t i = 0; i < structure->m_nMemberCount; ++i)
        {
            const char* name = structure->m_pMembers[i].m_pName;
            Assign(&m_pModule->m_mainBlock, m_pModule->MakeMember(local, name),
                   m_pModule->FindConstantSetMember(parameter->semantic, name));
        }
    }
    return true;
}

bool IRBuilder::BindInputLeaf(const char* name, const Type* type, const char* semantic, const TreeLink& at,
                              IRLValue* target, int32_t flags)
{
    if (type->IsScalar() || type->IsVector())
    {
        if (!semantic)
        {
            Error(&at, "'%s' is missing semantics", name);
            return false;
        }
        if (m_pModule->HasInputName(semantic))
        {
            Error(&at, "Input semantic: '%s' has been declared twice in the same shader", semantic);
            return false;
        }
        IRInput* input = m_pModule->MakeInput(type, semantic, InterpolationModeOf(flags));
        // A system value the stage refuses makes no input at all, whatever the host says.
        const bool accepted =
            input && (input->IsSystemValue() || m_pHost->IsInputSemanticAllowed(semantic, m_pModule->m_eStage));
        if (!accepted)
        {
            Error(&at, "Input semantic '%s' is not allowed in this shader.", semantic);
            return false;
        }
        m_pModule->AddInputAssign(&m_pModule->m_mainBlock, target, input);
        return true;
    }
    if (type->IsStruct())
    {
        const auto* structure = static_cast<const StructType*>(type);
        for (int64_t i = 0; i < structure->m_nMemberCount; ++i)
        {
            const StructMember& member = structure->m_pMembers[i];
            if (!BindInputLeaf(member.m_pName, member.m_pType, member.m_pSemantic, at,
                               m_pModule->MakeMember(target, member.m_pName), member.m_nFlags))
                return false;
        }
    }
    return true;
}

bool IRBuilder::DeclareOutputs(const FunctionDecl* function, IRValue* returnValue)
{
    const Type* returnType = function->returnType;
    if (returnType->IsScalar() || returnType->IsVector())
    {
        const char* semantic = function->returnSemantic;
        if (!semantic)
        {
            Error(&function->link, "Function '%s' is missing semantics", function->name);
            return false;
        }
        if (!BindOutputLeaf(function->name, returnType, semantic, function->link, returnValue, 0))
            return false;
    }
    else if (returnType->IsStruct())
    {
        if (!returnValue || !returnValue->IsLValue())
        {
            InternalError(&function->link, "Function return value is not an L-Value");
            return false;
        }
        if (!BindOutputLeaf(function->name, returnType, nullptr, function->link, returnValue, 0))
            return false;
    }
    for (TreeLink* child = function->link.firstChild; child; child = child->next)
    {
        const auto* parameter = NodeOf<VariableDecl>(child);
        if (!(parameter->qualifiers & (QUALIFIER_OUT | QUALIFIER_INOUT)))
            continue;
        if (!parameter->type->IsSignatureType())
        {
            Error(&parameter->link,
                  "Only scalar and vector types, or structs thereof, are allowed in shader output signatures.");
            return false;
        }
        if (!BindOutputLeaf(parameter->name, parameter->type, parameter->semantic, parameter->link,
                            LookupBinding(parameter->name), parameter->qualifiers))
            return false;
    }
    return true;
}

bool IRBuilder::BindOutputLeaf(const char* name, const Type* type, const char* semantic, const TreeLink& at,
                               IRValue* value, int32_t flags)
{
    if (type->IsScalar() || type->IsVector())
    {
        if (!semantic)
        {
            Error(&at, "'%s' is missing semantics", name);
            return false;
        }
        if (m_pModule->HasOutputName(semantic))
        {
            Error(&at, "Output semantic: '%s' has been declared twice in the same shader", semantic);
            return false;
        }
        IROutput* output = m_pModule->MakeOutput(type, semantic, InterpolationModeOf(flags));
        if (!output)
        {
            Error(&at, "Output semantic: '%s' is not allowed in this shader", semantic);
            return false;
        }
        if (!value)
        {
            InternalError(&at, "No value for output: '%s'", name);
            return false;
        }
        m_pModule->AddOutputAssign(&m_pModule->m_mainBlock, output, value);
        return true;
    }
    if (type->IsStruct())
    {
        const auto* structure = static_cast<const StructType*>(type);
        for (int64_t i = 0; i < structure->m_nMemberCount; ++i)
        {
            const StructMember& member = structure->m_pMembers[i];
            if (!BindOutputLeaf(member.m_pName, member.m_pType, member.m_pSemantic, at,
                                m_pModule->MakeMember(value, member.m_pName), member.m_nFlags))
                return false;
        }
    }
    return true;
}

} // namespace CISL

// Layout of a printed Metal program: the structs it needs (user structs in an order where
// each follows the structs it contains, constant buffers, stage inputs and outputs), its
// program-scope constants, then one stage function whose parameters carry every binding.
#include "ShaderCompiler/Cisl/Metal/MetalPrinter.h"

#include "ShaderCompiler/Cisl/Ast.h"
#include "ShaderCompiler/Cisl/CodePrinter.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace CISL
{
namespace
{

// The position in this table is the system value id, so entries cannot be reordered or removed
// without shifting the names of those after them. Stage struct members and stage function
// parameters are both declared with these names; id 7 gives SV_TARGET0 and id 10 gives SV_TARGET3.
constexpr const char* kSystemValueNames[] = {
    "SV_COVERAGE",    "SV_POSITION",      "SV_VERTEXID",   "SV_INSTANCEID",    "SV_PRIMITIVEID", "SV_DEPTH",
    "SV_SAMPLEINDEX", "SV_TARGET0",       "SV_TARGET1",    "SV_TARGET2",       "SV_TARGET3",     "SV_DispatchThreadID",
    "SV_GroupID",     "SV_GroupThreadID", "SV_GroupIndex", "SV_RTSampleCount",
};

// Indexed by the interpolation mode stored in semantic inputs and outputs. The first entry doubles
// as the fallback, so it has to stay a sensible default.
constexpr const char* kInterpolationAttributes[] = {
    "[[center_perspective]]",
    "[[center_no_perspective]]",
    "[[centroid_perspective]]",
    "[[centroid_no_perspective]]",
    "[[sample_perspective]]",
    "[[sample_no_perspective]]",
    "[[flat]]",
};

const char* InterpolationAttribute(int32_t mode)
{
    // The table size is cast to a signed type so that a negative mode compares correctly. Mode 6
    // gives [[flat]], while -1 and 7 both give [[center_perspective]].
    return mode >= 0 && mode < static_cast<int32_t>(std::size(kInterpolationAttributes))
               ? kInterpolationAttributes[mode]
               : kInterpolationAttributes[0];
}

// Read-only textures by object kind: the sampled form and the form of a texture read with a
// comparison sampler.
struct TextureTypeNames
{
    const char* sampled;
    const char* depth;
};
// PrintResourceParameter indexes this with the numeric value of the object kind, so the rows must
// follow the order of the read-only kinds in ObjectKind. Kind 3 prints as texture2d_array, or as
// depth2d_array when the resource carries the comparison flag.
constexpr TextureTypeNames kTextureTypes[] = {
    {"texture2d", "depth2d"},
    {"texture3d", "depth3d"},
    {"texturecube", "depthcube"},
    {"texture2d_array", "depth2d_array"},
    {"texturecube_array", "depthcube_array"},
    {"texture2d_ms", "depth2d_ms"},
    {"texture2d_ms_array", "depth2d_ms_array"},
};

// Element types of typed buffers by element format.
constexpr const char* kTypedBufferElements[] = {"int", "uint", "uint2", "float", "float4", "half4"};

const char* TypedBufferElement(uint32_t format)
{
    // A format of 6 or more yields empty text instead of a null pointer, which keeps the result
    // valid for the "%s" it is printed with.
    return format < std::size(kTypedBufferElements) ? kTypedBufferElements[format] : "";
}

// System-value inputs that the stage function takes as parameters, with the Metal attribute.
struct SystemValueParameter
{
    int32_t id;
    // When true, the parameter takes the type the program declared for the input, so a thread id
    // keeps the component count it was written with.
    bool ownType; // false: "unsigned int"
    const char* attribute;
};
// Ids are distinct, so an input matches at most one row. An id that is not listed gets no
// parameter; position (1) and sample index (6), for instance, reach the function as members of the
// input struct.
constexpr SystemValueParameter kSystemValueParameters[] = {
    {2, false, "[[vertex_id]]"},
    {3, false, "[[instance_id]]"},
    {11, true, "[[thread_position_in_grid]]"},
    {12, true, "[[threadgroup_position_in_grid]]"},
    {13, true, "[[thread_position_in_threadgroup]]"},
    {14, false, "[[thread_index_in_threadgroup]]"},
};

// Peels every array level, so an array of arrays of float4 gives float4. A null type, or a null
// element met on the way, comes back as null, and callers have to check for it.
const Type* Innermost(const Type* type)
{
    while (type && type->IsArray())
        type = static_cast<const ArrayType*>(type)->m_pElement;
    return type;
}

// The cast to ObjectType is valid only behind the two resource tests. Anything else, null
// included, gives null, which PrintResourceParameter then handles in its texture branch.
const ObjectType* ObjectOf(const Type* type)
{
    type = Innermost(type);
    return type && (type->IsReadOnlyResource() || type->IsReadWriteResource()) ? static_cast<const ObjectType*>(type)
                                                                               : nullptr;
}

// Whether a member at any depth (arrays unwrapped) is of the struct type.
bool Contains(const StructType* outer, const StructType* inner)
{
    // Searches depth first and stops at the first match. A struct does not count as containing
    // itself, and the recursion ends because struct types cannot nest in a cycle.
    for (int64_t i = 0; i < outer->m_nMemberCount; ++i)
    {
        const Type* member = Innermost(outer->m_pMembers[i].m_pType);
        if (!member || !member->IsStruct())
            continue;
        const auto* structure = static_cast<const StructType*>(member);
        if (structure == inner || Contains(structure, inner))
            return true;
    }
    return false;
}

// Decides both whether _INPUTS is declared and whether the function takes it as [[stage_in]]. A
// vertex program that reads only SV_VERTEXID gets no struct, because that value travels as a
// separate parameter.
bool HasInputStruct(const IRModule& program)
{
    if (program.m_inputs.IsEmpty())
        return false;
    // A pixel program with any input needs the struct even if all its inputs are system values,
    // since position and sample index are printed as struct members.
    if (program.m_eStage == Stage::Pixel)
        return true;
    for (const IRInput* input : program.m_inputs)
        if (!input->IsSystemValue())
            return true;
    return false;
}

const char* StageQualifier(const IRModule& program)
{
    switch (program.m_eStage)
    {
    case Stage::Vertex:
        return "vertex";
    case Stage::Pixel:
        // Bit 0 of the entry flags asks for depth and stencil tests ahead of the fragment
        // function. The attribute is part of the qualifier text, so it lands before the return
        // type.
        return (program.m_nEntryFlags & 1) ? "fragment [[early_fragment_tests]]" : "fragment";
    case Stage::Compute:
        return "kernel";
    }
    return "";
}

} // namespace

const char* MetalSystemValueName(int32_t id)
{
    return id >= 0 && id < static_cast<int32_t>(std::size(kSystemValueNames)) ? kSystemValueNames[id] : "???";
}

// Writes text with a trailing space, so a name can follow directly. Array and resource types match
// no branch and print nothing, which is why PrintDeclaration removes array levels before calling
// this.
void MetalPrinter::PrintType(const Type* type, uint32_t options)
{
    if (!type)
        return;
    const auto scalarName = [options](const ScalarType* scalar) {
        if (!scalar)
            return "???";
        // Only the name of the element changes, so the option works alike for scalars, vectors and
        // matrices: a bool3 printed with the packed and bool-as-uint options becomes "packed_uint3
        // ".
        return scalar->m_eKind == ScalarKind::Bool && (options & kMetalTypeBoolAsUInt)
                   ? "uint"
                   : ScalarKindName(scalar->m_eKind);
    };
    if (type->IsScalar())
        m_printer.Printf("%s ", scalarName(static_cast<const ScalarType*>(type)));
    else if (type->IsVector())
    {
        const auto* vector = static_cast<const VectorType*>(type);
        m_printer.Printf((options & kMetalTypePacked) ? "packed_%s%u " : "%s%u ", scalarName(vector->m_pElement),
                         static_cast<uint32_t>(vector->m_nCount));
    }
    else if (type->IsMatrix())
    {
        const auto* matrix = static_cast<const MatrixType*>(type);
        // Columns come first to match Metal. A float matrix of 3 rows and 4 columns prints as
        // "float4x3 ", or as "float4x3_row " with the row option, a type that the prelude text
        // defines.
        m_printer.Printf("%s%ux%u%s ", scalarName(matrix->m_pElement), static_cast<uint32_t>(matrix->m_nColumns),
                         static_cast<uint32_t>(matrix->m_nRows), (options & kMetalTypeRowMatrix) ? "_row" : "");
    }
    else if (type->IsStruct())
        m_printer.Printf("%s ", static_cast<const StructType*>(type)->m_pName);
}

void MetalPrinter::PrintDeclaration(const Type* type, const char* name, uint32_t options)
{
    // Metal wants the element type before the name and the array sizes after it, so the sizes are
    // set aside while the type is unwrapped. A type that is no array leaves the list empty and
    // prints just type and name.
    std::vector<uint64_t> counts;
    while (type && type->IsArray())
    {
        const auto* array = static_cast<const ArrayType*>(type);
        counts.push_back(array->m_nCount);
        type = array->m_pElement;
    }
    PrintType(type, options);
    m_printer.Write(name ? name : "");
    for (auto count = counts.rbegin(); count != counts.rend(); ++count)
        m_printer.Printf("[%u]", static_cast<uint32_t>(*count));
}

bool MetalPrinter::Print(CodePrinter& printer, const IRModule& program, MetalBindingProvider& provider)
{
    MetalPrinter metal(printer, provider);
    return metal.PrintProgram(program);
}

// Struct declarations come before the function that names them. The two flags are computed once
// and passed on, so that the input struct agrees with the parameter list, and the output struct
// with the return type and the final return statement. A failed parameter ends the print before
// any body is written.
bool MetalPrinter::PrintProgram(const IRModule& program)
{
    m_eStage = program.m_eStage;
    const bool inputStruct = HasInputStruct(program);
    const bool outputs = !program.m_outputs.IsEmpty();
    PrintUserStructs(program);
    PrintConstantBufferStructs(program);
    if (inputStruct)
        PrintStageStruct(program, true);
    if (outputs)
        PrintStageStruct(program, false);
    PrintProgramConstants(program);
    m_printer.Printf("%s %s %s (\n", StageQualifier(program), outputs ? "_OUTPUTS" : "void",
                     m_provider.GetEntryName(program.m_eStage));
    m_printer.FlushLine();
    if (!PrintParameters(program, inputStruct))
        return false;
    PrintBody(program, outputs);
    return true;
}

void MetalPrinter::PrintUserStructs(const IRModule& program)
{
    std::vector<const StructType*> structs;
    for (const IRVariable* variable : program.m_locals)
        variable->m_pType->CollectStructs(structs);
    for (const IRVariable* resource : program.m_readOnlyResources)
        resource->m_pType->CollectStructs(structs);
    for (const IRVariable* resource : program.m_readWriteResources)
        resource->m_pType->CollectStructs(structs);
    for (const IRConstantSet* set : program.m_constantSets)
        for (const ConstantSetMemberEntry& member : set->m_members)
            member.m_pType->CollectStructs(structs);
    // One struct is often reached from several variables. Sorting by address puts equal pointers
    // next to each other, which std::unique needs to drop the repeats; identity counts here, not
    // the name.
    std::sort(structs.begin(), structs.end());
    structs.erase(std::unique(structs.begin(), structs.end()), structs.end());
    while (!structs.empty())
    {
        // The first struct that contains none after it; there is one, as types cannot nest
        // in a cycle (the fallback only keeps a broken table from looping).
        size_t chosen = 0;
        for (size_t i = 0; i < structs.size(); ++i)
        {
            bool containsLater = false;
            // Looking only at later entries is enough because Contains sees every depth. If entry
            // i held an earlier entry k, then k was passed over for holding something after it,
            // which i would hold too; following that chain leads to an entry past i, and i would
            // have been rejected. With {A, B, C}, where A holds B and B holds C, the rounds print
            // C, then B, then A.
            for (size_t j = i + 1; j < structs.size() && !containsLater; ++j)
                containsLater = Contains(structs[i], structs[j]);
            if (!containsLater)
            {
                chosen = i;
                break;
            }
        }
        const StructType* structure = structs[chosen];
        m_printer.Printf("struct %s\n{", structure->m_pName);
        m_printer.Indent();
        m_printer.FlushLine();
        for (int64_t i = 0; i < structure->m_nMemberCount; ++i)
        {
            const StructMember& member = structure->m_pMembers[i];
            // Row-major members need the "_row" type to keep their stored layout; others print as
            // plain Metal matrices.
            const uint32_t rowMajor = (member.m_nFlags & QUALIFIER_ROW_MAJOR) ? kMetalTypeRowMatrix : 0;
            PrintDeclaration(member.m_pType, member.m_pName, kMetalTypeBoolAsUInt | rowMajor);
            m_printer.EndItem();
        }
        m_printer.PrintStructBody();
        // Fills the gap with the last entry to avoid shifting the rest. Losing the sorted order
        // does no harm, as each round scans the whole remaining list again.
        structs[chosen] = structs.back();
        structs.pop_back();
    }
}

// The member types decide the byte layout the shader reads. Packed vectors align to their
// component, so a packed_float3 takes 12 bytes where a float3 takes 16, and a member that must
// start on a wider boundary depends on the alignas from the provider. The "_CS_" prefix has to
// match the one PrintParameters uses.
void MetalPrinter::PrintConstantBufferStructs(const IRModule& program)
{
    for (const IRConstantSet* set : program.m_constantSets)
    {
        m_printer.Printf("struct %s%s\n{", "_CS_", set->m_pName);
        m_printer.Indent();
        m_printer.FlushLine();
        for (const ConstantSetMemberEntry& member : set->m_members)
        {
            if (const uint32_t alignment = m_provider.GetMemberAlignment(set->m_pName, member.m_pName))
                m_printer.Printf("alignas(%u) ", alignment);
            PrintDeclaration(member.m_pType, member.m_pName,
                             kMetalTypePacked | kMetalTypeBoolAsUInt | (member.m_bRowMajor ? kMetalTypeRowMatrix : 0));
            m_printer.EndItem();
        }
        m_printer.PrintStructBody();
    }
}

void MetalPrinter::PrintStageStruct(const IRModule& program, bool inputs)
{
    m_printer.Printf("struct %s\n{", inputs ? "_INPUTS" : "_OUTPUTS");
    m_printer.Indent();
    m_printer.FlushLine();
    // The Metal attribute of a system-value member; null for one the struct cannot hold.
    const auto systemValueAttribute = [&](int32_t id) -> const char* {
        switch (id)
        {
        case 0:
            return "[[sample_mask]]";
        case 1:
            return "[[position]]";
        case 5:
            // Null and empty text differ here: null leaves the member out of the struct, whereas
            // empty text still declares it, only without an attribute.
            return inputs                                                               ? nullptr
                   : program.m_nDepthOutputMode >= 0 && program.m_nDepthOutputMode <= 2 ? "[[depth(any)]]"
                                                                                        : "";
        case 6:
            return inputs ? "[[sample_id]]" : nullptr;
        case 7:
            return "[[color(0)]]";
        case 8:
            return "[[color(1)]]";
        case 9:
            return "[[color(2)]]";
        case 10:
            return "[[color(3)]]";
        default:
            return nullptr;
        }
    };
    const auto member = [&](const Type* type, bool systemValue, int32_t id, const char* name, int32_t mode) {
        if (systemValue)
        {
            // A null attribute means that neither type nor name is written. SV_VERTEXID in a
            // vertex program that also has semantic inputs is skipped here and printed by
            // PrintParameters instead.
            if (const char* attribute = systemValueAttribute(id))
            {
                PrintType(type, 0);
                m_printer.Printf("%s %s", MetalSystemValueName(id), attribute);
            }
        }
        else
        {
            PrintType(type, 0);
            m_printer.Write(name);
            // Outputs of every stage and pixel inputs carry an interpolation attribute, while
            // vertex inputs carry the attribute index the provider gives for their semantic name.
            if (!inputs || program.m_eStage == Stage::Pixel)
                m_printer.Printf(" %s", InterpolationAttribute(mode));
            else if (program.m_eStage == Stage::Vertex)
                m_printer.Printf(" [[attribute(%u)]]", m_provider.GetAttributeIndex(name));
        }
        m_printer.EndItem();
    };
    if (inputs)
        for (IRInput* input : program.m_inputs)
        {
            if (input->IsSystemValue())
                member(input->m_pType, true, static_cast<IRInputSystemValue*>(input)->m_nId, nullptr, 0);
            else
            {
                auto* semantic = static_cast<IRInputSemantic*>(input);
                member(input->m_pType, false, 0, semantic->m_pSemantic, semantic->m_nInterpolation);
            }
        }
    else
        for (IROutput* output : program.m_outputs)
        {
            if (output->IsSystemValue())
                member(output->m_pType, true, static_cast<IROutputSystemValue*>(output)->m_nId, nullptr, 0);
            else
            {
                auto* semantic = static_cast<IROutputSemantic*>(output);
                member(output->m_pType, false, 0, semantic->m_pSemantic, semantic->m_nInterpolation);
            }
        }
    m_printer.PrintStructBody();
}

void MetalPrinter::PrintProgramConstants(const IRModule& program)
{
    for (IRVariable* constant : program.m_constants)
    {
        m_printer.Write("constant ");
        PrintDeclaration(constant->m_pType, constant->m_pName, 0);
        m_printer.Write(" = \n");
        // Accept calls back into this printer's initializer visits, which write the value at the
        // current position, between the equals sign and the semicolon.
        if (constant->m_pInitializer)
            constant->m_pInitializer->Accept(*this);
        m_printer.Write(";\n");
    }
}

bool MetalPrinter::PrintParameters(const IRModule& program, bool inputStruct)
{
    if (inputStruct)
    {
        m_printer.Write("_INPUTS _in [[stage_in]] ");
        m_printer.EndItem();
    }
    for (IRInput* input : program.m_inputs)
    {
        if (!input->IsSystemValue())
            continue;
        const int32_t id = static_cast<IRInputSystemValue*>(input)->m_nId;
        // Runs for every system value, with or without an input struct, so a value can be a
        // parameter next to _in. A value without a table row adds nothing.
        for (const SystemValueParameter& parameter : kSystemValueParameters)
        {
            if (parameter.id != id)
                continue;
            if (parameter.ownType)
                PrintType(input->m_pType, 0);
            else
                m_printer.Write("unsigned int ");
            m_printer.Printf("%s %s ", MetalSystemValueName(id), parameter.attribute);
            m_printer.EndItem();
        }
    }
    for (const IRConstantSet* set : program.m_constantSets)
    {
        MetalConstantBufferBinding binding;
        if (!m_provider.GetConstantBufferBinding(&binding, set->m_pName))
            continue; // declared above, but not bound: left out without an error
        // Other address space values print no qualifier at all. A set named Frame in space 0 with
        // index 2 gives "const constant _CS_Frame* p_Frame [[buffer(2)]] ".
        if (binding.m_nAddressSpace == 0)
            m_printer.Write("const constant ");
        else if (binding.m_nAddressSpace == 1)
            m_printer.Write("const device ");
        m_printer.Printf("%s%s%s ", "_CS_", set->m_pName, "*");
        m_printer.Printf("%s%s ", "p_", set->m_pName);
        m_printer.Printf("[[buffer(%u)]] ", binding.m_nIndex);
        m_printer.EndItem();
    }
    for (const IRVariable* sampler : program.m_samplers)
    {
        m_printer.Printf("sampler %s [[sampler(%u)]] ", sampler->m_pName,
                         m_provider.GetSamplerBinding(sampler->m_pName));
        m_printer.EndItem();
    }
    for (const IRVariable* resource : program.m_readOnlyResources)
        if (!PrintResourceParameter(*resource, false))
            return false;
    for (const IRVariable* resource : program.m_readWriteResources)
        if (!PrintResourceParameter(*resource, true))
            return false;
    // Threadgroup slots are numbered from 0 in list order and are not taken from the provider, so
    // reordering the shared variables changes their slots.
    uint32_t number = 0;
    for (const IRVariable* shared : program.m_groupShared)
    {
        m_printer.Write("threadgroup ");
        PrintType(Innermost(shared->m_pType), kMetalTypePacked | kMetalTypeBoolAsUInt);
        // The parameter is a pointer to the innermost element, which loses the array length. The
        // size in the printed comment comes from the full type, arrays included, and tells the
        // host how much threadgroup memory the slot needs.
        m_printer.Printf("* %s [[threadgroup(%u)]] /* %u bytes */ ", shared->m_pName, number++,
                         static_cast<uint32_t>(shared->m_pType->GetSize()));
        m_printer.EndItem();
    }
    m_printer.PrintParameterList();
    return true;
}

// Picks one of three forms: a buffer of structs, a buffer of plain elements, or a texture for
// everything else. A binding query that answers false is reported and returned as false, which
// PrintParameters and PrintProgram pass up to Print.
bool MetalPrinter::PrintResourceParameter(const IRVariable& resource, bool readWrite)
{
    const ObjectType* object = ObjectOf(resource.m_pType);
    const Type* element = object ? object->m_pElement : nullptr;
    const char* access = readWrite ? "device " : "const device ";
    if (object && object->IsBufferResource() && element && element->IsStruct())
    {
        MetalBufferBinding binding;
        const bool bound = readWrite ? m_provider.GetRWStructuredBufferBinding(&binding, resource.m_pName)
                                     : m_provider.GetStructuredBufferBinding(&binding, resource.m_pName);
        if (!bound)
        {
            m_provider.ReportError("Error generating structured buffer");
            return false;
        }
        m_printer.Write(access);
        m_printer.Printf("%s%s %s [[buffer(%u)]]", static_cast<const StructType*>(element)->m_pName, "*",
                         resource.m_pName, binding.m_nIndex);
    }
    else if (object && object->IsBufferResource())
    {
        MetalTypedBufferBinding binding;
        const bool bound = readWrite ? m_provider.GetRWTypedBufferBinding(&binding, resource.m_pName)
                                     : m_provider.GetTypedBufferBinding(&binding, resource.m_pName);
        if (!bound)
        {
            m_provider.ReportError("Error generating TBuffer");
            return false;
        }
        m_printer.Write(access);
        // The element type comes from the format in the provider's binding, not from the type
        // declared in the program, so format 5 prints "half4*" whatever the declaration says.
        m_printer.Printf("%s%s %s [[buffer(%u)]]", TypedBufferElement(binding.m_nFormat), "*", resource.m_pName,
                         binding.m_nIndex);
    }
    else
    {
        MetalTextureBinding binding;
        const bool bound = readWrite ? m_provider.GetRWTextureBinding(&binding, resource.m_pName)
                                     : m_provider.GetTextureBinding(&binding, resource.m_pName);
        if (!bound)
        {
            m_provider.ReportError("Error generating texture");
            return false;
        }
        const Type* scalar = element && element->IsVector() ? element->GetElementType() : element;
        const char* scalarName =
            scalar && scalar->IsScalar() ? ScalarKindName(static_cast<const ScalarType*>(scalar)->m_eKind) : "???";
        const int kind = object ? static_cast<int>(object->m_eKind) : -1;
        const bool comparison = (resource.m_nFlags & IRVariable::kFlagComparisonSampled) != 0;
        const char* typeName = comparison ? "???" : "BADCODE";
        if (readWrite)
        {
            // Only the 2D array kind looks at the view flags. The cube array bit is tested first,
            // so it wins if both are set: flags 2 or 6 give texturecube_array, 4 gives texturecube
            // and 0 gives texture2d_array.
            if (kind == static_cast<int>(ObjectKind::RWTexture2D))
                typeName = "texture2d";
            else if (kind == static_cast<int>(ObjectKind::RWTexture2DArray))
                typeName = (binding.m_nFlags & kMetalCubeArrayView) ? "texturecube_array"
                           : (binding.m_nFlags & kMetalCubeView)    ? "texturecube"
                                                                    : "texture2d_array";
            else if (kind == static_cast<int>(ObjectKind::RWTexture3D))
                typeName = "texture3d";
            else
                typeName = "???";
            m_printer.Printf("%s<%s, access::write> %s [[texture(%u)]]", typeName, scalarName, resource.m_pName,
                             binding.m_nIndex);
        }
        else
        {
            // The range test also catches the -1 used when there is no object type, in which case
            // the placeholder name chosen above is printed.
            if (kind >= 0 && kind < static_cast<int>(std::size(kTextureTypes)))
                typeName = comparison ? kTextureTypes[kind].depth : kTextureTypes[kind].sampled;
            m_printer.Printf("%s<%s> %s [[texture(%u)]]", typeName, scalarName, resource.m_pName, binding.m_nIndex);
        }
    }
    m_printer.EndItem();
    return true;
}

// Declares _out and the locals at the top of the function, so they are in scope for every
// statement of the main block. The output flag must be the one that chose the return type, or the
// return statement would not fit the signature.
void MetalPrinter::PrintBody(const IRModule& program, bool outputs)
{
    m_printer.OpenBlock();
    if (outputs)
        m_printer.Write("_OUTPUTS _out ;\n");
    for (const IRVariable* variable : program.m_locals)
    {
        PrintDeclaration(variable->m_pType, variable->m_pName, 0);
        m_printer.Write(";\n");
    }
    m_printer.Write("\n");
    // Walks the main block with this printer as the visitor, so each statement and expression
    // prints itself through the Visit methods, in program order.
    VisitBlock(&program.m_mainBlock, *this);
    if (outputs)
        m_printer.Write("\nreturn _out ;\n");
    m_printer.CloseBlock();
    m_printer.FlushLine();
}

} // namespace CISL

// The structs of the generated header: each constant set's packed layout and helper, each
// package's view with its slot and method enums, and the vertex structs.
#include "Graphics/Vocabulary/ShaderNames.h"
#include "ShaderCompiler/Cpp/HeaderParts.h"
#include "ShaderCompiler/Model/DefinitionSet.h"

#include <cstdarg>
#include <cstring>
#include <string>

namespace VYK
{
namespace
{

// Turns the shader definitions into C++ struct text for the generated header and mirrors
// serialized parts into the fingerprint text. Most functions go through PrintFor, which copies
// each piece as it is printed, while shader package views and vertex structs are copied in one
// block once complete. Slot numbers are first gathered as name and number pairs, then become
// either a CppEnum, which PrintShaderPackageView returns for the name lookups, or a directly
// printed enum for compute packages. Member types come from the shape and base type of a constant,
// or from the format name of a vertex attribute.
enum class MemberGroup
{
    Float,
    Int,
    Uint
};

// Name stems that ConstantMemberType completes with dimensions. The integer groups use the same
// stem for vectors and matrices, as in ZhqInt3 and ZhqInt3x2.
struct GroupNames
{
    const char* scalar;
    const char* vector; // followed by the count: ZhqVector3
    const char* matrix; // followed by <a>x<b>: ZhqMatrix3x2
};

// Indexed by the value of MemberGroup, so the rows must stay in the order of its enumerators.
constexpr GroupNames kGroupNames[] = {
    {"float", "ZhqVector", "ZhqMatrix"},
    {"int32", "ZhqInt", "ZhqInt"},
    {"uint32", "ZhqUInt", "ZhqUInt"},
};

// Bools share the unsigned group, so a single bool is declared as uint32. A base type not tested
// here is treated as float.
MemberGroup GroupOf(int32_t baseType)
{
    if (baseType == kTypeInt)
        return MemberGroup::Int;
    if (baseType == kTypeBool || baseType == kTypeUint)
        return MemberGroup::Uint;
    return MemberGroup::Float;
}

// The suffix is separate from the type because a C++ array bound follows the member name: uint8
// color[4].
struct VertexMember
{
    const char* format;
    const char* type;
    const char* suffix;
};

// Searched by format name, so row order carries no meaning. Formats of two or four normalized or
// small integers become plain arrays, while float and 32-bit integer vectors use engine types.
constexpr VertexMember kVertexMembers[] = {
    {"VEF_FLOAT", "float", ""},
    {"VEF_FLOAT2", "ZhqVector2", ""},
    {"VEF_FLOAT3", "ZhqVector3", ""},
    {"VEF_FLOAT4", "ZhqVector4", ""},
    {"VEF_UINT", "uint32", ""},
    {"VEF_UINT2", "ZhqUInt2", ""},
    {"VEF_UINT3", "ZhqUInt3", ""},
    {"VEF_UINT4", "ZhqUInt4", ""},
    {"VEF_SINT", "int32", ""},
    {"VEF_SINT2", "ZhqInt2", ""},
    {"VEF_SINT3", "ZhqInt3", ""},
    {"VEF_SINT4", "ZhqInt4", ""},
    {"VEF_HALF", "int16", ""},
    {"VEF_HALF2", "ZhqVector2_16f", ""},
    {"VEF_HALF4", "ZhqVector4_16f", ""},
    {"VEF_SHORT_UNORM", "uint16", ""},
    {"VEF_SHORT2_UNORM", "uint16", "[2]"},
    {"VEF_SHORT4_UNORM", "uint16", "[4]"},
    {"VEF_SHORT_SNORM", "int16", ""},
    {"VEF_SHORT2_SNORM", "int16", "[2]"},
    {"VEF_SHORT4_SNORM", "int16", "[4]"},
    {"VEF_SHORT_UINT", "uint16", ""},
    {"VEF_SHORT2_UINT", "uint16", "[2]"},
    {"VEF_SHORT4_UINT", "uint16", "[4]"},
    {"VEF_SHORT_SINT", "int16", ""},
    {"VEF_SHORT2_SINT", "int16", "[2]"},
    {"VEF_SHORT4_SINT", "int16", "[4]"},
    {"VEF_BYTE_UNORM", "uint8", ""},
    {"VEF_BYTE2_UNORM", "uint8", "[2]"},
    {"VEF_BYTE4_UNORM", "uint8", "[4]"},
    {"VEF_BYTE_SNORM", "int8", ""},
    {"VEF_BYTE2_SNORM", "int8", "[2]"},
    {"VEF_BYTE4_SNORM", "int8", "[4]"},
    {"VEF_BYTE_UINT", "uint8", ""},
    {"VEF_BYTE2_UINT", "uint8", "[2]"},
    {"VEF_BYTE4_UINT", "uint8", "[4]"},
    {"VEF_BYTE_SINT", "int8", ""},
    {"VEF_BYTE2_SINT", "int8", "[2]"},
    {"VEF_BYTE4_SINT", "int8", "[4]"},
    {"VEF_565_UNORM", "uint16", ""},
};

// Prints into the header, and into the fingerprint too when the definition is serialized.
void PrintFor(HeaderPrinters& out, bool fingerprinted, const char* format, ...) VYK_PRINTF_LIKE(3, 4);
// Formats once into the header and copies the characters just added, so both texts get identical
// bytes and the argument list is walked a single time.
void PrintFor(HeaderPrinters& out, bool fingerprinted, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int added = out.header.PrintV(format, args);
    va_end(args);
    if (fingerprinted)
        CppPrinter::CopyTail(out.header, out.fingerprint, uint32_t(added));
}

// Pads the handles to at least four: one mutable set gives a private dummy array of 3. With four
// or more the dummy is left out, because an array of length zero is not valid C++. The access
// labels are printed either way, so the members that follow are public.
void PrintMutableHandles(HeaderPrinters& out, bool serialized, const resizable_array<ConstantSet*>& sets)
{
    int mutableCount = 0;
    for (const ConstantSet* set : sets)
        if (set->kindBits & kConstantSetMutable)
        {
            PrintFor(out, serialized, "    Primitives::ConstantSetHandle h%s;\n", set->name);
            ++mutableCount;
        }
    PrintFor(out, serialized, "private:\n");
    if (mutableCount < 4)
        PrintFor(out, serialized, "    Primitives::ConstantSetHandle hDummyPointerDoNotAccess[%i];\n",
                 4 - mutableCount);
    PrintFor(out, serialized, "public:\n");
}

// One slot name with its number, in the order the enums list them.
struct SlotEntry
{
    const char* name;
    int32_t slot;
};

// The slot is the set's first register plus the variable's index, minus 12: a set starting at 12
// puts its variable 2 in slot 2. The operands are cast to signed first, so a start below 12 gives
// a negative number instead of a huge one.
std::vector<SlotEntry> SamplerSlots(const resizable_array<SamplerSet*>& sets)
{
    std::vector<SlotEntry> slots;
    for (const SamplerSet* set : sets)
        for (uint32_t v = 0; v < set->variables.Count(); ++v)
            slots.push_back({set->variables[v].name,
                             int32_t(set->registers.start) + int32_t(VariableIndex(set->variables[v], v)) - 12});
    return slots;
}

// Sets from the last to the first, each set's variables from the last to the first.
template <typename Set> std::vector<SlotEntry> ReversedSlots(const resizable_array<Set*>& sets)
{
    std::vector<SlotEntry> slots;
    // The unsigned counters run from Count down to 1 and index with s - 1, since a test for s >= 0
    // would never fail. A set starting at register 4 with variables a and b yields b = 5, then a =
    // 4.
    for (uint32_t s = sets.Count(); s > 0; --s)
    {
        const Set* set = sets[s - 1];
        for (uint32_t v = set->variables.Count(); v > 0; --v)
            slots.push_back({set->variables[v - 1].name,
                             int32_t(set->registers.start) + int32_t(VariableIndex(set->variables[v - 1], v - 1))});
    }
    return slots;
}

// Scans the whole list because reversed lists do not end with their largest slot. Slots 2, 5, 3
// give 6, so the result is an upper bound and not the number of entries; an empty list gives 1.
int32_t NextAfterLargest(const std::vector<SlotEntry>& slots)
{
    int32_t largest = 0;
    for (const SlotEntry& entry : slots)
        largest = entry.slot > largest ? entry.slot : largest;
    return largest + 1;
}

// Automatic COUNT is off because the end entry is added by hand under its own name. It must stay
// last, since the texture lookups drop the final entry. Short and full name are the same, so the
// lookups hash the bare slot name.
CppEnum SlotEnum(const char* name, const char* scope, const std::vector<SlotEntry>& slots, const char* countName)
{
    CppEnum e(name, "", scope, false);
    for (const SlotEntry& entry : slots)
        e.Add(entry.name, entry.slot, entry.name);
    e.Add(countName, NextAfterLargest(slots), countName);
    return e;
}

// Writes the same values as SlotEnum but as plain lines, without building a CppEnum, because
// compute packages hand no enums back to the caller.
void PrintDirectSlotEnum(HeaderPrinters& out, bool serialized, const char* name, const std::vector<SlotEntry>& slots,
                         const char* countName)
{
    PrintFor(out, serialized, "    enum %s {\n", name);
    for (const SlotEntry& entry : slots)
        PrintFor(out, serialized, "        %s = %i,\n", entry.name, entry.slot);
    PrintFor(out, serialized, "        %s = %i\n", countName, NextAfterLargest(slots));
    PrintFor(out, serialized, "    };\n\n");
}

} // namespace

// Returns an empty string when either dimension lies outside 1 to 4. Otherwise the shape is tested
// from special to general, so the order of the tests matters.
std::string ConstantMemberType(const SetVariable& variable)
{
    const uint32_t rows = variable.rows;
    const uint32_t columns = variable.columns;
    if (rows < 1 || rows > 4 || columns < 1 || columns > 4)
        return {};
    const MemberGroup group = GroupOf(variable.baseType);
    const GroupNames& names = kGroupNames[int(group)];
    const bool isFloat = group == MemberGroup::Float;
    // A single row ignores the major flag: 1x1 float is float, and 1x3 float is ZhqVector3.
    if (rows == 1)
        return columns == 1 ? names.scalar : names.vector + std::to_string(columns);
    const bool rowMajor = variable.flags & 1;
    if (columns == 1)
    {
        // A column-major float3x1 has a type of its own; other single-column shapes fall through
        // to the ordinary vector with one component per row.
        if (!rowMajor && isFloat && rows == 3)
            return "ZhqVector1x3Col";
        return names.vector + std::to_string(rows);
    }
    // Only float 4x4 uses these two names; an integer 4x4 continues to the general form, such as
    // ZhqInt4x4 or ZhqInt4x4Col.
    if (isFloat && rows == 4 && columns == 4)
        return rowMajor ? "ZhqMatrixRow" : "ZhqMatrixCol";
    if (rowMajor)
        return names.matrix + std::to_string(rows) + "x" + std::to_string(columns);
    // Column-major names put the columns first: 3 rows by 2 columns is ZhqMatrix2x3Col, where the
    // row-major form is ZhqMatrix3x2.
    return names.matrix + std::to_string(columns) + "x" + std::to_string(rows) + "Col";
}

// Goes from format number to format name to table row. On failure type and suffix keep the
// caller's values, which PrintVertexFormats relies on for its defaults.
bool VertexMemberType(uint32_t dataFormat, const char*& type, const char*& suffix)
{
    const char* format =
        Graphics::Internal::GetShaderName(Graphics::Internal::ShaderNameTable::VertexElementFormat, dataFormat);
    if (!format)
        return false;
    for (const VertexMember& member : kVertexMembers)
        if (std::strcmp(member.format, format) == 0)
        {
            type = member.type;
            suffix = member.suffix;
            return true;
        }
    return false;
}

void PrintConstsStruct(HeaderPrinters& out, const ConstantSet& set)
{
    const bool serialized = set.serialized == 1;
    PrintFor(out, serialized, "struct OMB_ALIGN_BEGIN(%u) %sConsts {\n", 16u, set.name);
    for (const SetVariable& variable : set.variables)
    {
        PrintFor(out, serialized, "    ");
        // Forces the member onto a 16-byte boundary, so the C++ offset follows the register start
        // and not the natural packing after the previous member.
        if (variable.flags & kVariableStartsRegister)
            PrintFor(out, serialized, "OMB_ALIGN(16) ");
        const std::string type = ConstantMemberType(variable);
        if (!type.empty())
            PrintFor(out, serialized, "%s ", type.c_str());
        PrintFor(out, serialized, "%s", variable.name);
        // Brackets appear from two elements up; a count of 1 or less is declared as a single
        // value.
        if (variable.arrayCount > 1)
            PrintFor(out, serialized, "[%i]", int(variable.arrayCount));
        PrintFor(out, serialized, ";\n");
    }
    PrintFor(out, serialized, "} OMB_ALIGN_END(%u);\n", 16u);
    // The doubled percent sign prints as one, giving a compile-time check in the generated header
    // that the struct fills whole 16-byte units.
    PrintFor(out, serialized,
             "static_assert( sizeof(%sConsts) %% %u == 0, \"Constant set %s has misaligned helper struct\");\n",
             set.name, 16u, set.name);
}

// The typedef names the Consts struct without declaring it, so PrintConstsStruct must have run for
// the same set earlier in the header. GlobalHandle is merely declared here and needs a definition
// outside the struct.
void PrintHelperStruct(HeaderPrinters& out, const ConstantSet& set)
{
    const bool serialized = set.serialized == 1;
    PrintFor(out, serialized, "struct %s {\n", set.name);
    if (set.kindBits & kConstantSetGlobal)
        PrintFor(out, serialized, "    static Primitives::ConstantSetHandle GlobalHandle;\n");
    PrintFor(out, serialized, "    typedef %sConsts Consts_T;\n};\n", set.name);
}

PackageSlotEnums PrintShaderPackageView(HeaderPrinters& out, const ShaderPackage& package)
{
    CppPrinter& h = out.header;
    // Marks where the view begins for the copy at the end. In a header that already has text the
    // two subtractions of one cancel: lengths of 101 before and 501 after give 500 - 100 = 400
    // characters.
    const uint32_t start = h.Length() ? h.Length() - 1 : 0;
    const SetUsage& sets = package.linkedSets;
    PackageSlotEnums slots;
    slots.packageName = package.name;
    h.Print("struct %s : public ZhqShaderPackageInstanceView {\n", package.name);
    PrintMutableHandles(out, false, sets.constantSets); // the whole view is copied below
    h.Print("    static TextureEntry pPixelTextureReflection[%i]; // Deprecated: only DX9-style sampler sets "
            "filled it; never use it.\n\n",
            31);
    // Presence depends on linked sets, not on their variables, so sets without variables still
    // yield an enum holding just its NUM_ entry.
    if (sets.samplerSets.Count())
    {
        slots.hasSamplerSlots = true;
        slots.samplerSlots =
            SlotEnum("SAMPLER_SLOT", package.name, SamplerSlots(sets.samplerSets), "NUM_SAMPLER_SLOTS");
        h.PrintEnum(slots.samplerSlots, 4);
    }
    if (sets.textureSets.Count())
    {
        slots.hasTextureSlots = true;
        slots.textureSlots =
            SlotEnum("TEXTURE_SLOT", package.name, ReversedSlots(sets.textureSets), "NUM_TEXTURE_SLOTS");
        h.PrintEnum(slots.textureSlots, 4);
    }
    if (package.methods.Count())
    {
        slots.hasShaderMethods = true;
        slots.shaderMethods = CppEnum("SHADER_METHOD", "", package.name, false);
        int32_t ordinal = 0;
        // Ordinals follow the position in the package's list, so reordering methods renumbers
        // them. Three methods take 0 to 2 and NUM_SHADER_METHODS becomes 3.
        for (const ShaderMethod* method : package.methods)
            slots.shaderMethods.Add(method->name, ordinal++, method->name);
        slots.shaderMethods.Add("NUM_SHADER_METHODS", ordinal, "NUM_SHADER_METHODS");
        h.PrintEnum(slots.shaderMethods, 4);
    }
    h.Print("    %s();\n", package.name);
    h.Print("};\n");
    if (package.serialized == 1)
        CppPrinter::CopyTail(h, out.fingerprint, h.Length() - 1 - start);
    return slots;
}

// Prints through PrintFor throughout, so no block copy is needed at the end. The sampler enum
// depends on linked sampler sets, but the texture and UAV enums are written even without sets,
// with a NUM_ value of 1.
void PrintComputePackageView(HeaderPrinters& out, const ComputePackage& package)
{
    const bool serialized = package.serialized == 1;
    const SetUsage& sets = package.linkedSets;
    PrintFor(out, serialized, "struct %s : public ZhqComputePackageInstanceView {\n", package.name);
    PrintMutableHandles(out, serialized, sets.constantSets);
    if (sets.samplerSets.Count())
        PrintDirectSlotEnum(out, serialized, "SAMPLER_SLOT", SamplerSlots(sets.samplerSets), "NUM_SAMPLER_SLOTS");
    PrintDirectSlotEnum(out, serialized, "TEXTURE_SLOT", ReversedSlots(sets.textureSets), "NUM_TEXTURE_SLOTS");
    PrintDirectSlotEnum(out, serialized, "UAV_SLOT", ReversedSlots(sets.uavSets), "NUM_UAV_SLOTS");
    PrintFor(out, serialized, "    enum SHADER_METHOD {\n");
    // These enumerators carry no values and count up from 0 by language rule, which makes the
    // explicit method count below one past the last of them.
    for (const ShaderMethod* method : package.methods)
        PrintFor(out, serialized, "        %s,\n", method->name);
    PrintFor(out, serialized, "        NUM_SHADER_METHODS = %i\n", int(package.methods.Count()));
    PrintFor(out, serialized, "    };\n");
    PrintFor(out, serialized, "    %s();\n", package.name);
    PrintFor(out, serialized, "};\n\n");
}

void PrintVertexFormats(HeaderPrinters& out, const DefinitionSet& definitions)
{
    out.header.PrintBanner("Vertex Format typedefs");
    // The typedefs may precede the specializations because naming a template instance in a typedef
    // does not instantiate it. Typedefs and structs enter the fingerprint for every format, while
    // the banners go to the header alone.
    for (const VertexFormat* format : definitions.vertexFormats)
        PrintFor(out, true, "typedef VStruct <%s%s> %s%s;\n", "VF_", format->name, "VStruct", format->name);
    out.header.PrintBanner("Vertex Format Struct Definitions");
    for (const VertexFormat* format : definitions.vertexFormats)
    {
        PrintFor(out, true, "\ntemplate<>");
        CppStruct vertex;
        vertex.name = std::string("VStruct< VF_") + format->name + " >";
        for (const VertexAttribute& attribute : format->attributes)
        {
            // These defaults stand when the format is unknown, because the lookup's result is not
            // tested: the attribute is then declared as a single uint8.
            const char* type = "uint8";
            const char* suffix = "";
            VertexMemberType(attribute.dataFormat, type, suffix);
            vertex.members.push_back({type, std::string(attribute.name) + suffix, {}});
        }
        // PrintStruct writes to the header only; its returned length tells CopyTail how much of
        // the end belongs to this struct.
        const int added = out.header.PrintStruct(vertex);
        CppPrinter::CopyTail(out.header, out.fingerprint, uint32_t(added));
    }
}

} // namespace VYK

/*
 * Turns the parameters and return type of a shader's main into the input and output lists of a
 * Reflection. ReadSignature finds main and hands it to a SignatureReader, which walks each
 * parameter's tokens and then the return type. AddTyped flattens structs into their members,
 * resolves the type through NumericType and appends one entry per register to the input or output
 * list. The first failure fills the shared CompileError and travels up the call chain as false,
 * leaving the entries added so far in place.
 */
#include "HlslCompiler/Program.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

namespace HlslCompiler
{
namespace
{
// Maps the start of a type name to a register component type; the size suffix, such as the 3 of
// float3, is not part of the prefix.
struct ScalarType
{
    const char* prefix;
    uint32_t componentType;
};

// Longest prefixes first, so "uint" is not read as "int".
constexpr std::array<ScalarType, 12> kScalarTypes{{
    {"min16float", D3D_REGISTER_COMPONENT_FLOAT32},
    {"min10float", D3D_REGISTER_COMPONENT_FLOAT32},
    {"min16uint", D3D_REGISTER_COMPONENT_UINT32},
    {"min16int", D3D_REGISTER_COMPONENT_SINT32},
    {"min12int", D3D_REGISTER_COMPONENT_SINT32},
    {"double", D3D_REGISTER_COMPONENT_FLOAT32},
    {"float", D3D_REGISTER_COMPONENT_FLOAT32},
    {"dword", D3D_REGISTER_COMPONENT_UINT32},
    {"half", D3D_REGISTER_COMPONENT_FLOAT32},
    {"bool", D3D_REGISTER_COMPONENT_UINT32},
    {"uint", D3D_REGISTER_COMPONENT_UINT32},
    {"int", D3D_REGISTER_COMPONENT_SINT32},
}};

struct SystemValue
{
    const char* name;
    uint32_t value;
};

// Names are stored in upper case and without an index, since AddTyped strips trailing digits and
// upper-cases before it compares: SV_Target2 is looked up as SV_TARGET.
constexpr std::array<SystemValue, 13> kSystemValues{{
    {"SV_POSITION", D3D_NAME_POSITION},
    {"SV_CLIPDISTANCE", D3D_NAME_CLIP_DISTANCE},
    {"SV_CULLDISTANCE", D3D_NAME_CULL_DISTANCE},
    {"SV_RENDERTARGETARRAYINDEX", D3D_NAME_RENDER_TARGET_ARRAY_INDEX},
    {"SV_VIEWPORTARRAYINDEX", D3D_NAME_VIEWPORT_ARRAY_INDEX},
    {"SV_VERTEXID", D3D_NAME_VERTEX_ID},
    {"SV_PRIMITIVEID", D3D_NAME_PRIMITIVE_ID},
    {"SV_INSTANCEID", D3D_NAME_INSTANCE_ID},
    {"SV_ISFRONTFACE", D3D_NAME_IS_FRONT_FACE},
    {"SV_SAMPLEINDEX", D3D_NAME_SAMPLE_INDEX},
    {"SV_TARGET", D3D_NAME_TARGET},
    {"SV_DEPTH", D3D_NAME_DEPTH},
    {"SV_COVERAGE", D3D_NAME_COVERAGE},
}};

std::string Upper(std::string text)
{
    // The cast matters: toupper is undefined for negative values other than EOF, and a plain char
    // above 127 can be negative.
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

constexpr std::array<const char*, 15> kParameterWords{{"in", "out", "inout", "uniform", "const", "nointerpolation",
                                                       "linear", "centroid", "noperspective", "sample", "point", "line",
                                                       "triangle", "lineadj", "triangleadj"}};

bool IsParameterWord(const std::string& text)
{
    return std::find_if(kParameterWords.begin(), kParameterWords.end(), [&](const char* w) { return text == w; }) !=
           kParameterWords.end();
}

class SignatureReader
{
public:
    SignatureReader(const Program& program, Reflection& reflection, CompileError& error)
        : m_program(program), m_reflection(reflection), m_error(error)
    {
    }

    // Parameters go first, so out parameters take lower registers than the return value.
    bool Read(const FunctionDecl& main)
    {
        for (const std::vector<SourceToken>& parameter : main.parameters)
            if (!ReadParameter(parameter))
                return false;
        if (main.returnType != "void")
        {
            // A token built from the function's name gives errors about the return value a
            // position to point at.
            const SourceToken at{0, main.name, main.line, main.column};
            if (!AddTyped(main.returnType, main.returnSemantic, 0, true, at))
                return false;
        }
        return true;
    }

private:
    bool ReadParameter(const std::vector<SourceToken>& tokens)
    {
        bool input = true, output = false, isUniform = false;
        size_t i = 0;
        // Leaves i at the type; interpolation and primitive words are stepped over without effect.
        for (; i < tokens.size() && IsParameterWord(tokens[i].text); ++i)
        {
            const std::string& word = tokens[i].text;
            if (word == "out")
                input = false, output = true;
            else if (word == "inout")
                input = output = true;
            else if (word == "uniform")
                isUniform = true;
        }
        // A uniform parameter adds no entry, and neither does a token list that ends before a
        // type.
        if (isUniform || i >= tokens.size())
            return true;
        const SourceToken& typeToken = tokens[i];
        size_t j = i + 1;
        if (j < tokens.size() && tokens[j].text == "<")
            return true; // geometry streams, patches: not part of this signature
        if (j >= tokens.size())
            return Fail(typeToken, 4502, "parameter name expected");
        const SourceToken& nameToken = tokens[j++];
        uint32_t arraySize = 0;
        // Dimensions are multiplied into one count: [2][3] gives 1 * 2, then 2 * 3 = 6. A size
        // read as 0 counts as 1, and arraySize stays 0 when there are no brackets.
        while (j < tokens.size() && tokens[j].text == "[")
        {
            if (j + 1 < tokens.size())
                arraySize = std::max<uint32_t>(arraySize, 1) *
                            std::max<uint32_t>(uint32_t(std::strtoul(tokens[j + 1].text.c_str(), nullptr, 0)), 1);
            while (j < tokens.size() && tokens[j].text != "]")
                ++j;
            ++j;
        }
        std::string semantic;
        if (j + 1 < tokens.size() && tokens[j].text == ":")
            semantic = tokens[j + 1].text;
        // An inout parameter passes through twice, first into the inputs, then into the outputs.
        for (bool isOutput : {false, true})
            if ((isOutput ? output : input) && !AddTyped(typeToken.text, semantic, arraySize, isOutput, nameToken))
                return false;
        return true;
    }

    // Adds one declared value to a list. A struct recurses into its members in order, each with
    // its own semantic, so nested structs end up as one flat run of registers.
    bool AddTyped(const std::string& type, const std::string& semantic, uint32_t arraySize, bool output,
                  const SourceToken& at)
    {
        for (const StructDecl& decl : m_program.structs)
            if (decl.name == type)
            {
                for (const Member& member : decl.members)
                {
                    const SourceToken memberAt{0, member.name, member.line, member.column};
                    if (!AddTyped(member.type, member.semantic, member.arraySize, output, memberAt))
                        return false;
                }
                return true;
            }
        if (semantic.empty())
            return Fail(at, 4502, "'" + at.text + "': " + (output ? "output" : "input") + " has no semantic");
        uint32_t componentType = 0, columns = 0, rows = 0;
        if (!NumericType(type, componentType, columns, rows))
            return Fail(at, 4502,
                        "'" + at.text + "': type '" + type + "' cannot be a stage " + (output ? "output" : "input"));
        // Splits the name from the index: TEXCOORD12 stops at digits = 8, giving TEXCOORD and 12.
        // Without digits the index is 0.
        size_t digits = semantic.size();
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(semantic[digits - 1])))
            --digits;
        ParameterInfo parameter;
        parameter.semanticName = semantic.substr(0, digits);
        const uint32_t firstIndex =
            digits < semantic.size() ? uint32_t(std::strtoul(semantic.c_str() + digits, nullptr, 10)) : 0;
        // Semantics compare without regard to case, but the entry keeps the spelling of the
        // source.
        const std::string upper = Upper(parameter.semanticName);
        for (const SystemValue& value : kSystemValues)
            if (upper == value.name)
                parameter.systemValue = value.value;
        // Vertex inputs and compute inputs carry no system value but the ids.
        if (!output && (m_reflection.stage == 0 || m_reflection.stage == 5) &&
            parameter.systemValue != D3D_NAME_VERTEX_ID && parameter.systemValue != D3D_NAME_INSTANCE_ID)
            parameter.systemValue = D3D_NAME_UNDEFINED;
        parameter.componentType = componentType;
        // One bit per column: 3 columns give (1 << 3) - 1 = 7, and 4 give 0xF.
        parameter.mask = uint8_t((1u << columns) - 1);
        std::vector<ParameterInfo>& list = output ? m_reflection.outputs : m_reflection.inputs;
        // Each array element takes one register per matrix row: a float4x4 with array size 2
        // yields 2 * 4 = 8 entries with consecutive semantic indices.
        const uint32_t count = (arraySize == 0 ? 1 : arraySize) * rows;
        for (uint32_t k = 0; k < count; ++k)
        {
            // Only the list being filled is searched, so an input and an output may share a
            // semantic.
            for (const ParameterInfo& existing : list)
                if (Upper(existing.semanticName) == upper && existing.semanticIndex == firstIndex + k)
                    return Fail(at, 4502, "semantic '" + semantic + "' used twice");
            parameter.semanticIndex = firstIndex + k;
            // The register is the entry's place in its list, so two small values never share one.
            parameter.reg = uint32_t(list.size());
            list.push_back(parameter);
        }
        return true;
    }

    bool Fail(const SourceToken& at, uint32_t code, const std::string& message)
    {
        m_error.Set(at.line, at.column, code, message);
        return false;
    }

    const Program& m_program;
    Reflection& m_reflection;
    CompileError& m_error;
};
} // namespace

// Matches a scalar prefix, then reads the rest as nothing, a vector size or rows x columns:
// float3x4 gives rows 3 and columns 4, float4 gives rows 1 and columns 4. Sizes outside 1 to 4
// fail. On failure columns and rows are 0, but componentType may already have been written.
bool NumericType(const std::string& type, uint32_t& componentType, uint32_t& columns, uint32_t& rows)
{
    columns = rows = 0;
    for (const ScalarType& scalar : kScalarTypes)
    {
        const size_t length = std::strlen(scalar.prefix);
        if (type.compare(0, length, scalar.prefix) != 0)
            continue;
        const std::string rest = type.substr(length);
        componentType = scalar.componentType;
        if (rest.empty())
            columns = rows = 1;
        else if (rest.size() == 1 && rest[0] >= '1' && rest[0] <= '4')
            columns = uint32_t(rest[0] - '0'), rows = 1;
        else if (rest.size() == 3 && rest[0] >= '1' && rest[0] <= '4' && rest[1] == 'x' && rest[2] >= '1' &&
                 rest[2] <= '4')
            rows = uint32_t(rest[0] - '0'), columns = uint32_t(rest[2] - '0');
        else
            return false;
        return true;
    }
    return false;
}

// The stage is stored before the reader runs, because AddTyped reads it back to decide which
// system values to keep. If several functions are called main, the last one counts.
bool ReadSignature(const Program& program, uint32_t stage, Reflection& reflection, CompileError& error)
{
    reflection.stage = stage;
    const FunctionDecl* main = nullptr;
    for (const FunctionDecl& function : program.functions)
        if (function.name == "main")
            main = &function;
    if (!main)
    {
        error.Set(1, 1, 3501, "'main': entrypoint not found");
        return false;
    }
    // Tested after the search, so a compute shader without main still fails.
    if (stage == 5)
        return true; // compute shaders have no signature
    return SignatureReader(program, reflection, error).Read(*main);
}
} // namespace HlslCompiler

/*
 * Tests the compiler through its public entry points: small HLSL texts are compiled, and the
 * resulting blobs or error texts are compared with tables. Compile and Reflect copy what the COM
 * objects return into plain structs, with reflection written as short text lines, so that a case
 * is one row of strings. Further tests pass bad arguments and truncated blobs, read the blob
 * through D3D12ShaderBlob, and compare register bindings with glslangValidator when that tool is
 * installed. A failed ASSERT ends the whole test, so later rows of its table do not run, while
 * EXPECT lets the loop go on.
 */
#include "HlslCompiler/HlslCompiler.h"

#include "D3D12/ShaderBlob.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace HlslCompileTests
{
// Holds copies of both blobs, so a test has nothing to release. On a failed compile code stays
// empty unless the compiler handed out a blob anyway, which the error tests check for.
struct Compiled
{
    std::vector<uint8_t> code;
    std::string errors;
    bool ok = false;
};

// Compiles with main as the entry point. The length passed is size() + 1, so the terminating null
// is part of the source the compiler sees.
Compiled Compile(const std::string& text, const char* profile, uint32_t flags1 = 0)
{
    // Both start as null because a call may leave either one unset, and the checks below rely on
    // that.
    ID3DBlob* code = nullptr;
    ID3DBlob* errors = nullptr;
    Compiled out;
    out.ok = SUCCEEDED(D3DCompile(text.c_str(), text.size() + 1, nullptr, nullptr, nullptr, "main", profile, flags1, 0,
                                  &code, &errors));
    if (code)
    {
        const auto* bytes = static_cast<const uint8_t*>(code->GetBufferPointer());
        out.code.assign(bytes, bytes + code->GetBufferSize());
        code->Release();
    }
    if (errors)
    {
        // Read as a C string, so the error blob has to end in a null.
        out.errors = static_cast<const char*>(errors->GetBufferPointer());
        errors->Release();
    }
    return out;
}

// Reflection flattened to text. One vector comparison then covers names, numbers, order and count
// at once, and a mismatch prints readable lines.
struct Reflected
{
    std::vector<std::string> bindings; // "name type point"
    std::vector<std::string> inputs;   // "name index sv type mask"
    std::vector<std::string> outputs;
    std::vector<std::string> variables; // "buffer.name offset used"
};

// Formats one signature entry with its mask in hex: a float3 POSITION that carries no system value
// becomes "POSITION 0 0 3 7".
std::string Param(const D3D11_SIGNATURE_PARAMETER_DESC& p)
{
    char line[128];
    std::snprintf(line, sizeof(line), "%s %u %u %u %x", p.SemanticName, p.SemanticIndex, p.SystemValueType,
                  p.ComponentType, p.Mask);
    return line;
}

// Walks the reflection of a compiled blob and copies it into strings, so the result outlives the
// reflection object released at the end.
Reflected Reflect(const std::vector<uint8_t>& code)
{
    Reflected out;
    ID3D11ShaderReflection* reflection = nullptr;
    // EXPECT is used because a fatal gtest assertion needs a function that returns void; the null
    // check below does the early exit instead.
    EXPECT_EQ(D3DReflect(code.data(), code.size(), IID_ID3D11ShaderReflection, reinterpret_cast<void**>(&reflection)),
              S_OK);
    if (!reflection)
        return out;
    D3D11_SHADER_DESC desc{};
    reflection->GetDesc(&desc);
    for (uint32_t i = 0; i < desc.BoundResources; ++i)
    {
        D3D11_SHADER_INPUT_BIND_DESC b{};
        reflection->GetResourceBindingDesc(i, &b);
        out.bindings.push_back(std::string(b.Name) + " " + std::to_string(b.Type) + " " + std::to_string(b.BindPoint));
    }
    for (uint32_t i = 0; i < desc.InputParameters; ++i)
    {
        D3D11_SIGNATURE_PARAMETER_DESC p{};
        reflection->GetInputParameterDesc(i, &p);
        out.inputs.push_back(Param(p));
    }
    for (uint32_t i = 0; i < desc.OutputParameters; ++i)
    {
        D3D11_SIGNATURE_PARAMETER_DESC p{};
        reflection->GetOutputParameterDesc(i, &p);
        out.outputs.push_back(Param(p));
    }
    // Variables are listed buffer by buffer in reflection order, so the expected lines depend on
    // the order of buffers as well as of members.
    for (uint32_t i = 0; i < desc.ConstantBuffers; ++i)
    {
        ID3D11ShaderReflectionConstantBuffer* buffer = reflection->GetConstantBufferByIndex(i);
        D3D11_SHADER_BUFFER_DESC bd{};
        buffer->GetDesc(&bd);
        for (uint32_t v = 0; v < bd.Variables; ++v)
        {
            D3D11_SHADER_VARIABLE_DESC vd{};
            buffer->GetVariableByIndex(v)->GetDesc(&vd);
            out.variables.push_back(std::string(bd.Name) + "." + vd.Name + " " + std::to_string(vd.StartOffset) + " " +
                                    ((vd.uFlags & D3D_SVF_USED) ? "used" : "unused"));
        }
    }
    // Asks for the buffer one past the last. The calls are chained without null checks, so an
    // index out of range has to give an object whose GetDesc fails rather than a null pointer.
    // This runs for each reflected blob, including those without buffers.
    D3D11_SHADER_VARIABLE_DESC past{};
    EXPECT_EQ(reflection->GetConstantBufferByIndex(desc.ConstantBuffers)->GetVariableByIndex(0)->GetDesc(&past),
              E_FAIL);
    reflection->Release();
    return out;
}

using Lines = std::vector<std::string>;

// One text with the exact lines Reflect must produce for it; an empty list means that nothing may
// be reported.
struct ReflectionCase
{
    const char* label;
    const char* profile;
    const char* text;
    Lines bindings, inputs, outputs, variables;
};

// Bindings come out as samplers, then t registers, then u registers, or with the tbuffer ahead of
// the cbuffer. Automatic registers go around explicit ones: b holds t0, so a gets t1 and sb t2,
// while unusedTex gets no entry. In Frame, view fills 64 bytes, eye starts at 64 and time at 64 +
// 12 = 76; packoffset(c7.z) puts pad at 7 * 16 + 2 * 4 = 120. Unused members are still listed as
// long as their buffer is used; the buffer Unused is dropped whole.
const ReflectionCase kReflectionCases[] = {
    {"pass-through vertex",
     "vs_5_0",
     "struct VSIn { float3 pos : POSITION; float4 col : COLOR0; float2 uv : TEXCOORD0; };\n"
     "struct VSOut { float4 pos : SV_Position; float4 col : COLOR0; float2 uv : TEXCOORD0; };\n"
     "VSOut main(VSIn i) { VSOut o; o.pos = float4(i.pos, 1); o.col = i.col; o.uv = i.uv; return o; }\n",
     {},
     {"POSITION 0 0 3 7", "COLOR 0 0 3 f", "TEXCOORD 0 0 3 3"},
     {"SV_Position 0 1 3 f", "COLOR 0 0 3 f", "TEXCOORD 0 0 3 3"},
     {}},
    {"implicit and explicit registers, unused dropped",
     "ps_5_0",
     "Texture2D unusedTex;\nTexture2D a;\nTexture2D b : register(t0);\nSamplerState s : register(s3);\n"
     "StructuredBuffer<float4> sb;\nRWTexture2D<float4> out0;\n"
     "float4 main(float4 p : SV_Position) : SV_Target { out0[uint2(0,0)] = sb[0]; return a.Sample(s, p.xy) + b.Sample(s, p.xy); }\n",
     {"s 3 3", "b 2 0", "a 2 1", "sb 5 2", "out0 4 0"},
     {"SV_Position 0 1 3 f"},
     {"SV_Target 0 64 3 f"},
     {}},
    {"constant buffers with packing and used flags",
     "vs_5_0",
     "cbuffer Frame : register(b2) { float4x4 view; float3 eye; float time; float2 pad : packoffset(c7.z); };\n"
     "cbuffer Unused { float4 never; };\n"
     "tbuffer Instances { float4 inst[4]; };\n"
     "float4 main(float4 p : POSITION, uint id : SV_InstanceID, uint4 bi : BLENDINDICES0) : SV_Position { return mul(view, p) * time + inst[id]; }\n",
     {"Instances 1 0", "Frame 0 2"},
     {"POSITION 0 0 3 f", "SV_InstanceID 0 8 1 1", "BLENDINDICES 0 0 1 f"},
     {"SV_Position 0 1 3 f"},
     {"Instances.inst 0 used", "Frame.view 0 used", "Frame.eye 64 unused", "Frame.time 76 used",
      "Frame.pad 120 unused"}},
    {"three targets and depth, out parameters",
     "ps_5_0",
     "void main(float4 p : SV_Position, out float4 a : SV_Target0, out float4 b : SV_Target1, out float4 c : SV_Target2, out float d : SV_Depth)"
     " { a = p; b = p; c = p; d = 0; }\n",
     {},
     {"SV_Position 0 1 3 f"},
     {"SV_Target 0 64 3 f", "SV_Target 1 64 3 f", "SV_Target 2 64 3 f", "SV_Depth 0 65 3 1"},
     {}},
    {"compute with UAVs and attributes",
     "cs_5_0",
     "RWStructuredBuffer<uint> counts : register(u1);\nAppendStructuredBuffer<uint> list;\nByteAddressBuffer raw;\n"
     "[numthreads(8, 8, 1)]\nvoid main(uint3 id : SV_DispatchThreadID) { counts[id.x] = raw.Load(0); list.Append(id.y); }\n",
     {"raw 7 0", "list 9 0", "counts 6 1"},
     {},
     {},
     {}},
    {"line markers and comments",
     "ps_4_0",
     "#line 40 \"file.vyk\"\n// a comment\n/* another */ float4 main() : SV_Target { return 1; }\n",
     {},
     {},
     {"SV_Target 0 64 3 f"},
     {}},
};

TEST(HlslCompilerReflection, CompiledTextsReflectTheirDeclarations)
{
    for (const ReflectionCase& c : kReflectionCases)
    {
        SCOPED_TRACE(c.label);
        const Compiled compiled = Compile(c.text, c.profile);
        // Fatal, since reflecting the empty code of a failed compile would only add noise to the
        // error text shown here.
        ASSERT_TRUE(compiled.ok) << compiled.errors;
        const Reflected r = Reflect(compiled.code);
        EXPECT_EQ(r.bindings, c.bindings);
        EXPECT_EQ(r.inputs, c.inputs);
        EXPECT_EQ(r.outputs, c.outputs);
        EXPECT_EQ(r.variables, c.variables);
    }
}

// A text or profile that must be refused, with the start of the message it must give.
struct ErrorCase
{
    const char* label;
    const char* profile;
    const char* text;
    const char* error; // the start of the error blob
};

const ErrorCase kErrorCases[] = {
    {"unsupported profile", "UNSUPPORTED_GS", "void main() {}", "error X3501: invalid profile 'UNSUPPORTED_GS'"},
    {"hull profile spelt the odd way", "UN_SUPPORTED_HS", "void main() {}",
     "error X3501: invalid profile 'UN_SUPPORTED_HS'"},
    {"no main", "ps_5_0", "float4 other() : SV_Target { return 0; }",
     "hlsl(1,1): error X3501: 'main': entrypoint not found"},
    {"unbalanced brace", "ps_5_0", "float4 main() : SV_Target {\n return 0;\n", "hlsl(1,27): error X3000:"},
    {"wrong closing bracket", "ps_5_0", "float4 main() : SV_Target { return (0]; }", "hlsl(1,38): error X3000:"},
    {"register clash", "ps_5_0",
     "Texture2D a : register(t1);\nTexture2D b : register(t1);\nfloat4 main() : SV_Target { return a.Load(0) + b.Load(0); }",
     "hlsl(2,11): error X4500: register t1 of 'b' is already bound to 'a'"},
    {"unknown register class", "ps_5_0", "Texture2D a : register(q1);\nfloat4 main() : SV_Target { return a.Load(0); }",
     "hlsl(1,24): error X3530:"},
    {"input without semantic", "vs_5_0", "float4 main(float4 p) : SV_Position { return p; }",
     "hlsl(1,20): error X4502:"},
    {"output without semantic", "ps_5_0", "float4 main() { return 0; }", "hlsl(1,8): error X4502:"},
    {"line marker gives the line", "ps_5_0", "#line 100 \"x\"\nfloat4 main() : SV_Target { return 0; } }",
     "hlsl(100,41): error X3000:"},
    {"unknown device path", "ps_5_0", "[devicepath_UIQaud] float4 main() : SV_Target { return 0; }",
     "hlsl(1,28): error X3094: unknown device path 'devicepath_UIQaud'"},
    {"two device paths", "ps_5_0", "[devicepath_UIText] [devicepath_UILine] float4 main() : SV_Target { return 0; }",
     "hlsl(1,48): error X3094: 'main' names more than one device path"},
};

TEST(HlslCompilerErrors, BadTextsFailWithTheirMessage)
{
    for (const ErrorCase& c : kErrorCases)
    {
        SCOPED_TRACE(c.label);
        const Compiled compiled = Compile(c.text, c.profile);
        EXPECT_FALSE(compiled.ok);
        EXPECT_TRUE(compiled.code.empty());
        // rfind with position 0 can only match at the very start, so this is a prefix test; the
        // rest of the message is free to change.
        EXPECT_EQ(compiled.errors.rfind(c.error, 0), 0u) << compiled.errors;
    }
}

// Calls the entry points with null pointers, broken text and a malformed blob. Each must return a
// failure code, and the output pointers checked here must stay null.
TEST(HlslCompilerErrors, HostileCallsNeverCrash)
{
    ID3DBlob* code = nullptr;
    // The last argument is null as well, so the failure has to be reported without an error blob
    // to write to.
    EXPECT_EQ(D3DCompile(nullptr, 5, nullptr, nullptr, nullptr, "main", "ps_5_0", 0, 0, &code, nullptr), E_INVALIDARG);
    EXPECT_TRUE(FAILED(D3DCompile("x", 1, nullptr, nullptr, nullptr, "main", nullptr, 0, 0, &code, nullptr)));
    EXPECT_EQ(code, nullptr);
    const std::string junk = "float4 main( : SV_Target { ]]] \x01 ";
    // Tries each prefix, from the empty text at cut 0 to the whole string; none of them holds a
    // complete main, so none may compile.
    for (size_t cut = 0; cut <= junk.size(); ++cut)
        EXPECT_FALSE(Compile(junk.substr(0, cut), "ps_5_0").ok);
    void* reflection = nullptr;
    // Four letters followed by 36 zero bytes, since the remaining array elements are
    // zero-initialised.
    const uint8_t garbage[40] = {'S', 'W', 'S', 'H'};
    EXPECT_EQ(D3DReflect(garbage, sizeof(garbage), IID_ID3D11ShaderReflection, &reflection), E_FAIL);
    EXPECT_EQ(reflection, nullptr);
    ID3DBlob* blob = nullptr;
    // One byte over the limit must be refused; the small request after it shows that the function
    // still works and reports the exact size asked for.
    EXPECT_EQ(D3DCreateBlob(HlslCompiler::kMaxBlobBytes + 1, &blob), E_OUTOFMEMORY);
    ASSERT_EQ(D3DCreateBlob(16, &blob), S_OK);
    EXPECT_EQ(blob->GetBufferSize(), 16u);
    blob->Release();
}

// Compiling the same text twice must give identical bytes, and a compile flag must show up in
// them.
TEST(HlslCompilerBlob, BytesAreDeterministicAndCarryFlags)
{
    const std::string text =
        "Texture2D t; SamplerState s; float4 main(float2 uv : TEXCOORD0) : SV_Target { return t.Sample(s, uv); }";
    const Compiled first = Compile(text, "ps_5_0");
    const Compiled second = Compile(text, "ps_5_0");
    const Compiled compat = Compile(text, "ps_5_0", D3DCOMPILE_ENABLE_BACKWARDS_COMPATIBILITY);
    ASSERT_TRUE(first.ok && second.ok && compat.ok);
    EXPECT_EQ(first.code, second.code);
    EXPECT_NE(first.code, compat.code);
    // The device reads it as its own form; the text rides along.
    D3D12ShaderBlob::Shader shader;
    ASSERT_TRUE(D3D12ShaderBlob::Read(first.code.data(), first.code.size(), shader));
    EXPECT_EQ(shader.stage, D3D12ShaderBlob::kPixel);
    // The source comes back without the terminating null that Compile counted in the length.
    EXPECT_EQ(shader.source, text);
    // One texture declared without a register gives one entry, and its table is to be found from
    // the registers, not from a fixed index.
    EXPECT_EQ(shader.textureEntries, 1u);
    EXPECT_EQ(shader.textureTable, D3D12ShaderBlob::kTextureTableFromRegisters);
    // Every cut of a good blob is refused, never misread.
    for (size_t cut = 0; cut < first.code.size(); ++cut)
    {
        void* reflection = nullptr;
        EXPECT_NE(D3DReflect(first.code.data(), cut, IID_ID3D11ShaderReflection, &reflection), S_OK) << cut;
    }
}

// A text and the behaviour number that its blob must carry.
struct BehaviourCase
{
    const char* label;
    const char* profile;
    const char* text;
    uint8_t behaviour;
};

// The first rows have no attribute, so the choice rests on the shader itself: an added normal, a
// second texture or a second target each lead to kNoBehaviour. The later rows use a devicepath
// attribute, which counts only when it stands on main. On a helper function or before a global
// variable it has no effect, and it may stand beside numthreads.
const BehaviourCase kBehaviourCases[] = {
    {"pass-through vertex", "vs_5_0",
     "struct I { float4 p : POSITION; float4 c : COLOR0; float2 t : TEXCOORD0; };"
     "struct O { float4 p : SV_Position; float4 c : COLOR0; float2 t : TEXCOORD0; };"
     "O main(I i) { O o; o.p = i.p; o.c = i.c; o.t = i.t; return o; }",
     D3D12ShaderBlob::kPassThroughVertex},
    {"vertex with a normal", "vs_5_0",
     "float4 main(float4 p : POSITION, float3 n : NORMAL) : SV_Position { return p; }", D3D12ShaderBlob::kNoBehaviour},
    {"colour times texture", "ps_5_0",
     "Texture2D tex : register(t0); SamplerState smp;"
     "float4 main(float4 p : SV_Position, float4 c : COLOR0, float2 t : TEXCOORD0) : SV_Target { return c * tex.Sample(smp, t); }",
     D3D12ShaderBlob::kColorTimesTexturePixel},
    {"two textures", "ps_5_0",
     "Texture2D a; Texture2D b; SamplerState smp;"
     "float4 main(float2 t : TEXCOORD0) : SV_Target { return a.Sample(smp, t) * b.Sample(smp, t); }",
     D3D12ShaderBlob::kNoBehaviour},
    {"two targets", "ps_5_0",
     "Texture2D a; SamplerState smp;"
     "void main(float2 t : TEXCOORD0, out float4 x : SV_Target0, out float4 y : SV_Target1) { x = y = a.Sample(smp, t); }",
     D3D12ShaderBlob::kNoBehaviour},
    // A device path named on main wins over what the reflection would choose.
    {"named UI path", "ps_5_0",
     "Texture2D a; SamplerState smp; [devicepath_UIMaskedQuad] float4 main(float4 p : SV_Position) : SV_Target"
     " { return a.Sample(smp, p.xy); }",
     D3D12ShaderBlob::kUIMaskedQuad},
    {"named path beside another attribute", "cs_5_0",
     "[numthreads(8, 8, 1)] [devicepath_MipCompute] void main(uint3 id : SV_DispatchThreadID) { }",
     D3D12ShaderBlob::kMipCompute},
    {"named none over a reference pair", "vs_5_0",
     "struct O { float4 p : SV_Position; float2 t : TEXCOORD0; };"
     "[devicepath_None] O main(float4 p : POSITION, float2 t : TEXCOORD0) { O o; o.p = p; o.t = t; return o; }",
     D3D12ShaderBlob::kNoBehaviour},
    {"path on a helper is not main's", "ps_5_0",
     "[devicepath_UIText] float4 helper() { return 1; } float4 main() : SV_Target { return helper(); }",
     D3D12ShaderBlob::kNoBehaviour},
    {"path before a declaration is dropped", "ps_5_0",
     "[devicepath_UIText] float4 colour; float4 main() : SV_Target { return colour; }", D3D12ShaderBlob::kNoBehaviour},
};

// Reads the behaviour back out of the finished blob, so both the choice and the writing of it are
// tested.
TEST(HlslCompilerBlob, ReferenceBehaviourFollowsTheReflection)
{
    for (const BehaviourCase& c : kBehaviourCases)
    {
        SCOPED_TRACE(c.label);
        const Compiled compiled = Compile(c.text, c.profile);
        ASSERT_TRUE(compiled.ok) << compiled.errors;
        D3D12ShaderBlob::Shader shader;
        ASSERT_TRUE(D3D12ShaderBlob::Read(compiled.code.data(), compiled.code.size(), shader));
        EXPECT_EQ(shader.behaviour, c.behaviour);
    }
}
} // namespace HlslCompileTests

namespace HlslCompileTests
{
// "name: ... binding N, ..." lines of glslang's uniform and block reflection.
std::map<std::string, int> GlslangBindings(const std::string& report, const char* section)
{
    std::map<std::string, int> bindings;
    // The heading must be followed directly by a colon and a line break; without such a heading
    // the result is an empty map.
    size_t at = report.find(std::string(section) + ":\n");
    if (at == std::string::npos)
        return bindings;
    std::istringstream lines(report.substr(report.find('\n', at) + 1));
    // A blank line ends the section, which keeps entries of the following sections out of the map.
    for (std::string line; std::getline(lines, line) && !line.empty();)
    {
        const size_t colon = line.find(':');
        const size_t binding = line.find("binding ");
        if (colon == std::string::npos || binding == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        // Cuts the six characters of ".@data" so that sb.@data is stored as sb, the name our
        // reflection uses. The size test keeps a name from becoming empty.
        if (name.size() > 6 && name.compare(name.size() - 6, 6, ".@data") == 0)
            name.resize(name.size() - 6);
        // "binding " is 8 characters long, and atoi stops at the comma after the number. A
        // negative number is kept as it is.
        bindings[name] = std::atoi(line.c_str() + binding + 8);
    }
    return bindings;
}

// Runs each reflection case through glslangValidator too and compares names and binding numbers.
// This checks the expectations against a second compiler instead of only against our own table.
TEST(HlslCompilerCrossCheck, GlslangFindsTheSameBindings)
{
    // Without the tool on the path the test is skipped, not failed.
    if (std::system("glslangValidator --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "glslangValidator is not installed (scripts/setup installs glslang-tools)";
    // mkdtemp replaces the six X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/hlslcheck-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/shader.hlsl";
    const std::string spirv = std::string(folder) + "/shader.spv";
    for (const ReflectionCase& c : kReflectionCases)
    {
        SCOPED_TRACE(c.label);
        // The first letter of the profile picks the stage: v is vert, c is comp, and the rest,
        // here the ps profiles, are frag.
        const char* stage = c.profile[0] == 'v' ? "vert" : c.profile[0] == 'c' ? "comp" : "frag";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the command reads it.
        std::ofstream(path, std::ios::binary) << c.text;
        const std::string command =
            std::string("glslangValidator -D -V -q -e main -S ") + stage + " " + path + " -o " + spirv + " 2>&1";
        std::FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string report;
        char chunk[4096];
        // The pipe is read to its end before pclose, so the tool cannot block on a full pipe and
        // the report is complete.
        for (size_t n; (n = std::fread(chunk, 1, sizeof(chunk), pipe)) > 0;)
            report.append(chunk, n);
        ASSERT_EQ(pclose(pipe), 0) << report;
        std::map<std::string, int> theirs = GlslangBindings(report, "Uniform reflection");
        const std::map<std::string, int> blocks = GlslangBindings(report, "Uniform block reflection");
        const Reflected ours = Reflect(Compile(c.text, c.profile).code);
        std::set<std::string> ourNames;
        for (const std::string& binding : ours.bindings)
        {
            std::istringstream fields(binding);
            std::string name;
            int type = 0, point = 0;
            fields >> name >> type >> point;
            ourNames.insert(name);
            // Constant and texture buffers are listed by glslang as blocks; the other kinds are
            // looked up among the uniforms.
            const bool isBlock = type == D3D_SIT_CBUFFER || type == D3D_SIT_TBUFFER;
            const auto& list = isBlock ? blocks : theirs;
            const auto found = list.find(name);
            ASSERT_NE(found, list.end()) << name << "\n" << report;
            // With a negative binding there is no register to compare, so it is enough that the
            // name was found.
            if (found->second >= 0)
            {
                EXPECT_EQ(found->second, point) << name;
            }
        }
        // Blocks glslang makes itself (append counters) have an '@' in their name.
        for (const auto& [name, binding] : blocks)
        {
            if (name.find('@') == std::string::npos)
            {
                // The other direction: a block that glslang keeps but our reflection dropped would
                // pass the loop above unnoticed.
                EXPECT_TRUE(ourNames.count(name)) << name << " bound by glslang only";
            }
        }
    }
    std::filesystem::remove_all(folder);
}
} // namespace HlslCompileTests

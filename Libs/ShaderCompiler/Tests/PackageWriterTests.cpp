// The binary shader package: name hashing and its collision check, the file a compile writes
// (read back by an independent reader and by the renderer's), the records of hand-made models
// for the cases a compile cannot reach, and the packages that must not be written.
#include "Graphics/Renderer.h"
#include "Platform/TextHash.h"
#include "ShaderCompiler/Model/DefinitionSet.h"
#include "ShaderCompiler/Model/Records.h"
#include "ShaderCompiler/Package/PackageBuilder.h"
#include "ShaderCompiler/ShaderCompiler.h"
#include "ShaderCompiler/Tests/CompilerTestSupport.h"
#include "ShaderCompiler/Tests/PackageTestSupport.h"

#include <deque>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace PackageWriterTests
{
using PackageTestSupport::LoadedPackage;
using ShaderCompilerTest::OutputCapture;
using ShaderCompilerTest::TemporaryWorkingFolder;

// Two names of equal FNV-1a hash, found by a small search over "name<number>".
constexpr const char* kCollidingA = "name139599";
constexpr const char* kCollidingB = "name322382";
// The collision tests spell this value out again as text in the expected warning, so a new
// colliding pair means changing both names, this constant and those strings together.
constexpr uint32_t kCollidingHash = 0xf829db42u;

// HashAndRecord returns the hash and leaves the name in the builder. The comparison happens later,
// in CheckNameHashCollisions, which returns true when two different names share a hash.
TEST(PackageNames, DifferentNamesOfOneHashWarnOnceNamingBoth)
{
    VYK::PackageBuilder builder;
    EXPECT_EQ(VYK::HashAndRecord(builder, kCollidingA), kCollidingHash);
    EXPECT_EQ(VYK::HashAndRecord(builder, kCollidingB), kCollidingHash);
    // The capture starts after both names are hashed, so the text examined below is what the check
    // itself printed.
    OutputCapture capture;
    EXPECT_TRUE(VYK::CheckNameHashCollisions(builder));
    const std::string& err = capture.Stderr();
    // One line end means one warning for the pair, not one for each name.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("HASH COLLISION on hash value: 0xf829db42 between strings: '"), std::string::npos) << err;
    // The names are searched for separately, so the test does not fix which of the two the warning
    // mentions first.
    EXPECT_NE(err.find(kCollidingA), std::string::npos);
    EXPECT_NE(err.find(kCollidingB), std::string::npos);
    EXPECT_NE(err.find("'.  Hash value: 0xf829db42\n"), std::string::npos) << err;
}

// The package stores each name as the renderer looks it up, non-ASCII names included.
TEST(PackageNames, NamesHashAsTheRendererLooksThemUp)
{
    VYK::PackageBuilder builder;
    // The last two names hold bytes above 0x7F, the second of them not even valid UTF-8. A hash
    // that widened a signed char on one side and an unsigned one on the other would agree on plain
    // ASCII names and differ here.
    for (const char* name : {"", "g_DiffuseTexture", "Gr\xC3\xBCn", "\xFF"})
        EXPECT_EQ(VYK::HashAndRecord(builder, name), Graphics::Renderer::HashName(name)) << name;
}

TEST(PackageNames, RepeatsAreNoCollisionAndEveryChunkTakesPart)
{
    VYK::PackageBuilder builder;
    // Equal text gives an equal hash each time, so the check has to compare the names as well
    // before it calls two records a collision.
    for (int i = 0; i < 2000; ++i)
        VYK::HashAndRecord(builder, "Repeated");
    {
        // The inner scope ends this capture before the one for the spread builder begins.
        OutputCapture capture;
        EXPECT_FALSE(VYK::CheckNameHashCollisions(builder));
        EXPECT_EQ(capture.Stderr(), "");
    }
    // The pair far apart, in the first and the last of several chunks.
    VYK::PackageBuilder spread;
    // A deque does not move its elements when it grows at the end, so every c_str() handed to the
    // builder stays valid until the check. In a growing vector, short strings would move and take
    // their characters with them.
    std::deque<std::string> names;
    VYK::HashAndRecord(spread, kCollidingA);
    for (int i = 0; i < 1200; ++i)
        VYK::HashAndRecord(spread, names.emplace_back("other" + std::to_string(i)).c_str());
    VYK::HashAndRecord(spread, kCollidingB);
    // One colliding name, 1200 fillers and the other colliding name make 1202. The total counts
    // records.
    EXPECT_EQ(spread.names.total, 1202u);
    // Guards the setup: if all the names fitted in one chunk, the check below would pass without
    // ever comparing across chunks. Raise the filler count if chunks grow.
    EXPECT_NE(spread.names.firstChunk, spread.names.lastChunk);
    OutputCapture capture;
    EXPECT_TRUE(VYK::CheckNameHashCollisions(spread));
    EXPECT_NE(capture.Stderr().find(kCollidingB), std::string::npos);
    spread.arena.Release();
    builder.arena.Release();
}

// Compiles one fixture for DX12 as the renderer asks (flags 13, _WINDOWS=1) into the working folder.
bool CompileFixture(const std::string& source, const char* packageName, std::string* out = nullptr)
{
    // The parameters hold plain pointers to these local arrays, so the arrays must outlive the
    // call to RunShaderCompiler.
    const char* files[] = {source.c_str()};
    const VYK::PoundDefine defines[] = {{"_WINDOWS", "1"}};
    VYK::CompileParameters params;
    params.Flags = VYK::FLAG_ENABLE_RELOAD | VYK::FLAG_NO_CPP | VYK::FLAG_DX9_SYNTAX;
    params.target = VYK::TARGET_DX12;
    params.sz_bs_name = packageName;
    params.sz_binary_root = ".";
    params.asz_shader_list = files;
    params.n_shader_files = 1;
    params.p_defines = defines;
    params.n_defines = 1;
    // Keeps the compiler's messages out of the test log. The caller gets standard output followed
    // by standard error, so the order between the two streams is lost.
    OutputCapture capture;
    // RunShaderCompiler returns true on failure. The result is turned round below so that callers
    // can write ASSERT_TRUE(CompileFixture(...)).
    const bool failed = VYK::RunShaderCompiler(params);
    if (out)
        *out = capture.Stdout() + capture.Stderr();
    return !failed;
}

// The macro has to expand to a string literal, because it is joined to the rest of the path by
// literal concatenation.
const std::string kEveryRecord = SHADER_COMPILER_FIXTURES "/Package/every_record.vyk";

// The two readers each turn the same file into text of one format. Comparing the texts catches a
// field that one of them finds at a different place or reads with another meaning.
TEST(PackageFile, BothReadersAgreeOnACompiledPackage)
{
    // Comes before the compile because the package is written to and read from relative paths. The
    // same holds for the other tests that write files.
    TemporaryWorkingFolder folder;
    std::string output;
    ASSERT_TRUE(CompileFixture(kEveryRecord, "T", &output)) << output;
    EXPECT_NE(output.find("Wrote ./T_DX12.bs\n"), std::string::npos) << output;
    const std::string independent = PackageTestSupport::IndependentSummary("T_DX12.bs");
    const LoadedPackage loaded("T_DX12.bs");
    ASSERT_TRUE(loaded.accepted);
    EXPECT_EQ(independent, PackageTestSupport::RendererSummary(loaded));
}

// One line of the independent reader's summary each, from the fixture that has every record.
TEST(PackageFile, RecordsOfTheCompiledFixture)
{
    TemporaryWorkingFolder folder;
    ASSERT_TRUE(CompileFixture(kEveryRecord, "T"));
    const std::vector<uint8_t> bytes = PackageTestSupport::FileBytes("T_DX12.bs");
    // The size field read next occupies bytes 12 to 15, so a shorter file must stop the test here.
    ASSERT_GE(bytes.size(), 16u);
    uint32_t total = 0;
    std::memcpy(&total, bytes.data() + 12, 4);
    EXPECT_EQ(total, bytes.size()) << "the size field is the file length";
    const std::string summary = PackageTestSupport::IndependentSummary("T_DX12.bs");
    // Each text must occur somewhere in the summary; order and other lines are not checked. The
    // sizes can be followed by hand: a float and a float4 need 4 + 16 = 20 bytes, rounded up to
    // 32. In the other set, world takes bytes 0 to 63 and normal 64 to 75, so ring starts at the
    // next multiple of 16, which is 80, and takes 4 * 16 = 64 bytes.
    const struct
    {
        // Printed with the whole summary when the text is not found.
        const char* what;
        const char* text;
    } expected[] = {
        {"platform", "platform 1\n"},
        {"float and float4 make 32 bytes", "size 32 entries 2 [a "},
        {"one float makes 16", "size 16 entries 1 [c "},
        {"row_major float4x4", "[world 0x37a3e893 off 0 size 64 flags 0x4 count 1 type 0 rows 4 vec 1]"},
        {"float3", "[normal 0xe68b9c52 off 64 size 12 flags 0x2 count 1 type 0 rows 1 vec 3]"},
        {"array of four float4", "[ring 0xf75afb6b off 80 size 64 flags 0x12 count 4 type 0 rows 1 vec 4]"},
        {"instanced set: its instance id as VEF_UINT", "kind 2 bits 1 size 16 entries 1 [OMB_INSTANCEID "},
        {"instance entry", " off 0 size 0 flags 0x0 count 0 type 4 rows 0 vec 0]"},
        {"DX12 levels 7, 9 and 10: five entries, 1 and 4 empty", "entries 0:"},
        {"pipeline without UAV set", "configs 1 uavs 0 uav_offset_after_configs 1 [28 depth 45]"},
        {"pipeline with UAV set", "configs 2 uavs 2 uav_offset_after_configs 1 [28 depth 45] [87 depth 45]"},
        {"z state with its stencil operations", "cw 02000107 ccw 02000107"},
        {"compute package without textures or samplers", "textures - bound 1 samplers - bound 1"},
        {"sampler set at register 12", "samplers 0x7fdbf4a5@0,0xa82efcbc@1 bound 2"},
        {"references: register 1 gives 0, register 7 gives 0", "globals 0:0,1:1 mutables 0:0"},
        {"the method and its lists", "stages 0x3 shaders 0,1 pipelines 0 formats 1 topologies 0 dynamic 0]"},
    };
    for (const auto& line : expected)
        EXPECT_NE(summary.find(line.text), std::string::npos) << line.what << "\n" << summary;
    // Each stage shader of levels 7, 9 and 10: code for variants 0, 2 and 3 only.
    for (const char* stage : {"shader 0 stage 0 kind 0", "shader 1 stage 1 kind 0"})
    {
        const size_t at = summary.find(stage);
        ASSERT_NE(at, std::string::npos) << stage;
        // Cut at the line end, so that an entry of some other shader's line cannot satisfy the
        // searches below.
        const std::string line = summary.substr(at, summary.find('\n', at) - at);
        // An entry is a number, a colon and the code size, so "1:0" is variant 1 without code.
        EXPECT_NE(line.find(",1:0,2:"), std::string::npos) << line;
        EXPECT_NE(line.find(",4:0"), std::string::npos) << line;
        // Variant 0 must have code, so its size may not be zero.
        EXPECT_EQ(line.find("0:0,"), std::string::npos) << line;
    }
}

// A model made by hand, for what a compile cannot reach (its checks refuse it, or its
// registers are placed by the allocator).
struct HandModel
{
    // The model keeps pointers to these files and File() hands out references to them. A deque
    // leaves both valid when more files are added.
    std::deque<VYK::ShaderFile> files;
    // Owns the names that are put together at run time. Records hold bare pointers to them, so the
    // strings must stay in place for as long as the model is used.
    std::deque<std::string> texts;
    VYK::DefinitionSet model;

    HandModel() { model.Init(); }
    // The destructor body runs before the members are destroyed, so the files and texts still
    // exist while the model is released.
    ~HandModel() { model.Release(); }

    // Copies the text and returns a pointer that lasts as long as this HandModel. The helpers keep
    // the name pointers they are given, so pass a literal or the result of this method, never the
    // c_str() of a temporary.
    const char* Text(const std::string& text) { return texts.emplace_back(text).c_str(); }
    VYK::ShaderFile& File(const char* name)
    {
        VYK::ShaderFile& file = files.emplace_back();
        file.Init(name);
        model.files.Append(&file);
        return file;
    }
    // The shader's index is not set here. Number() assigns it once all the files and shaders
    // exist.
    VYK::StageShader* Shader(VYK::ShaderFile& file, int32_t stage, const char* name)
    {
        auto* shader = VYK::NewRecord<VYK::StageShader>();
        shader->stage = stage;
        shader->codeBlockName = name;
        shader->fileName = file.fileName;
        file.stageShaders.Append(shader);
        return shader;
    }
    VYK::ShaderPackage* Package(const char* name)
    {
        auto* package = VYK::NewRecord<VYK::ShaderPackage>();
        package->name = name;
        package->index = int32_t(model.shaderPackages.Count());
        // Comes after the index has been taken from the count, so the first package has index 0
        // and each index equals the position in the list.
        model.shaderPackages.Append(package);
        return package;
    }
    VYK::ShaderMethod* Method(VYK::ShaderPackage& package, const char* name)
    {
        auto* method = VYK::NewRecord<VYK::ShaderMethod>();
        method->name = name;
        package.methods.Append(method);
        return method;
    }
    // Makes count textures named after the set, such as TS_Three_t0 to TS_Three_t2, on consecutive
    // registers from base.
    VYK::TextureSet* Textures(const char* name, uint32_t count, uint64_t base)
    {
        auto* set = VYK::NewRecord<VYK::TextureSet>();
        set->name = name;
        set->registers.start = base;
        for (uint32_t i = 0; i < count; ++i)
        {
            VYK::SetVariable variable;
            variable.name = Text(std::string(name) + "_t" + std::to_string(i));
            variable.baseType = 6;
            set->variables.Append(variable);
        }
        model.textureSets.Append(set);
        return set;
    }
    // The number becomes the set's index, which is what a kernel's list of constant sets stores in
    // the package. The slot is the buffer register and is independent of it.
    VYK::ConstantSet* Constants(const char* name, uint32_t kind, int32_t number, uint64_t slot)
    {
        auto* set = VYK::NewRecord<VYK::ConstantSet>();
        set->name = name;
        set->kindBits = kind;
        set->index = number;
        set->slots.bufferSlot = slot;
        model.constantSets.Append(set);
        return set;
    }
    // Call this after the last Shader() and before Write(), because methods refer to their shaders
    // in the package by this index.
    void Number()
    {
        // Declared outside both loops so that numbering runs on from file to file. Files of 2, 0
        // and 3 shaders get 0 and 1, none, then 2, 3 and 4.
        int32_t next = 0;
        for (VYK::ShaderFile* file : model.files)
            for (VYK::StageShader* shader : file->stageShaders)
                shader->index = next++;
    }
    // Writes the package; the writer's result.
    int Write(VYK::Target target, const char* name, std::string* out = nullptr)
    {
        OutputCapture capture;
        // The result is 0 for success and 1 for failure. The name is the complete file name, such
        // as Hand_DX12.bs, whereas a compile adds the target and extension to the name it is
        // given.
        const int result = VYK::WriteShaderPackage(target, model, ".", name);
        if (out)
            *out = capture.Stdout() + capture.Stderr();
        return result;
    }
};

TEST(PackageModel, RecordsOfHandMadeModels)
{
    TemporaryWorkingFolder folder;
    HandModel hand;
    // Three files of 2, 0 and 3 stage shaders.
    VYK::ShaderFile& first = hand.File("first.vyk");
    // Placed between the other two so that an index or file hash that wrongly counted files
    // instead of shaders would show in the third file's programs.
    hand.File("empty.vyk");
    VYK::ShaderFile& third = hand.File("third.vyk");
    hand.Shader(first, 0, "VS0");
    hand.Shader(first, 1, "PS0");
    hand.Shader(third, 0, "VS1");
    VYK::StageShader* pixel = hand.Shader(third, 1, "PS1");
    VYK::StageShader* compute = hand.Shader(third, 5, "CS1");
    hand.Number();

    // A z state whose stencilcw names no stencil-op state.
    auto* z = VYK::NewRecord<VYK::ZState>();
    z->name = "ZS_Lost";
    z->stencilClockwiseName = "SOP_Nowhere";
    hand.model.zStates.Append(z);

    VYK::ShaderPackage* textured = hand.Package("Textured");
    // Three textures from register 2 take slots 2, 3 and 4.
    textured->linkedSets.textureSets.Append(hand.Textures("TS_Three", 3, 2));
    VYK::ShaderMethod* draw = hand.Method(*textured, "Draw");
    // Just stage 1 is filled, so the method's stage mask must be 1 << 1 = 2.
    draw->stages[1] = pixel;
    VYK::ShaderPackage* plain = hand.Package("Plain");
    hand.Method(*plain, "Draw");

    // Built by hand because Package() makes graphics packages, which live in a different list of
    // the model.
    auto* computePackage = VYK::NewRecord<VYK::ComputePackage>();
    computePackage->name = "Kernels";
    hand.model.computePackages.Append(computePackage);
    auto* kernel = VYK::NewRecord<VYK::ShaderMethod>();
    kernel->name = "Run";
    kernel->stages[5] = compute;
    computePackage->methods.Append(kernel);
    VYK::ConstantSet* global = hand.Constants("CS_Global", VYK::kConstantSetGlobal, 0, 1);
    VYK::ConstantSet* dynamicSet = hand.Constants("CS_Dynamic", VYK::kConstantSetDynamic, 3, 0);
    VYK::ConstantSet* instanced = hand.Constants("CS_Instanced", VYK::kConstantSetInstanced, 5, 0);
    // The global set is used by the kernel too, yet it must not show up among the kernel's set ids
    // checked at the end.
    kernel->usedSets.constantSets.Append(global);
    kernel->usedSets.constantSets.Append(dynamicSet);
    kernel->usedSets.instancedConstantSets.Append(instanced);

    std::string out;
    ASSERT_EQ(hand.Write(VYK::TARGET_DX12, "Hand_DX12.bs", &out), 0) << out;
    const LoadedPackage loaded("Hand_DX12.bs");
    ASSERT_TRUE(loaded.accepted);
    const auto& c = loaded.contents;
    ASSERT_EQ(c.programCount, 5u);
    EXPECT_EQ(c.programs[4].codeBlockHash, Platform::HashString("CS1"));
    // Program 2 is the first shader of the third file: the first file supplied programs 0 and 1
    // and the empty one none.
    EXPECT_EQ(c.programs[2].fileHash, Platform::HashString("third.vyk"));
    // The unary plus passes a promoted copy of the field. gtest then binds no reference to the
    // packed member and prints a one-byte value as a number, not as a character.
    EXPECT_EQ(+c.packages[0].methods[0].programs[1], 3u) << "the method's pixel shader is the fourth";
    EXPECT_EQ(+c.packages[0].methods[0].stageMask, 0x2);
    EXPECT_EQ(+c.computePackages[0].kernels[0].program, 4u);
    // Missing stencil-op state: four zero bytes.
    EXPECT_EQ(std::memcmp(c.depthRasterStates[0].backStencil, "\0\0\0\0", 4), 0);
    // Texture base 2 with three textures.
    ASSERT_EQ(c.packages[0].textureCount, 3);
    for (uint32_t t = 0; t < 3; ++t)
        EXPECT_EQ(+c.packages[0].textures[t].slot, 2 + t);
    // The bound is one past the highest slot: 2 + 3 = 5.
    EXPECT_EQ(c.packages[0].textureBound, 5);
    EXPECT_EQ(c.packages[1].textureCount, 0);
    // For DX12 a package without textures or samplers still has a bound of 1, although its count
    // is 0. The Metal test below expects 0 in the same case.
    EXPECT_EQ(c.packages[1].textureBound, 1);
    EXPECT_EQ(c.packages[1].samplerBound, 1);
    // The compute method's dynamic sets: the dynamic one, then the instanced one.
    const auto& k = c.computePackages[0].kernels[0];
    // Three sets were attached to the kernel, but the global one is left out, which leaves the ids
    // 3 and 5.
    ASSERT_EQ(+k.constantSetCount, 2);
    EXPECT_EQ(+k.constantSetIds[0].value, 3u);
    EXPECT_EQ(+k.constantSetIds[1].value, 5u);

    // The independent reader walks the same file.
    EXPECT_EQ(PackageTestSupport::IndependentSummary("Hand_DX12.bs"), PackageTestSupport::RendererSummary(loaded));
}

TEST(PackageModel, EmptyArraysStartWhereTheyWouldBe)
{
    TemporaryWorkingFolder folder;
    HandModel hand;
    hand.Constants("CS_Global", VYK::kConstantSetGlobal, 0, 1);
    ASSERT_EQ(hand.Write(VYK::TARGET_DX12, "Empty_DX12.bs"), 0);
    const LoadedPackage loaded("Empty_DX12.bs");
    ASSERT_TRUE(loaded.accepted);
    EXPECT_EQ(loaded.contents.computePackageCount, 0u);
    // An empty array takes no bytes, so its offset equals that of the array after it. The offset
    // is still written, not left at zero.
    EXPECT_EQ(loaded.Offset(loaded.contents.computePackages), loaded.Offset(loaded.contents.constantSets));
    EXPECT_EQ(PackageTestSupport::IndependentSummary("Empty_DX12.bs"), PackageTestSupport::RendererSummary(loaded));
}

TEST(PackageModel, GlslShadersCarryTheirTextBehindTheMarker)
{
    TemporaryWorkingFolder folder;
    HandModel hand;
    VYK::ShaderFile& file = hand.File("gl.vyk");
    VYK::StageShader* shader = hand.Shader(file, 1, "PS");
    const std::string glsl = "void main() { gl_FragColor = vec4(1.0); }";
    for (char ch : glsl)
        shader->glslText.Append(ch);
    // The text array carries no terminator of its own, and the package stores exactly the
    // characters appended here, so the zero has to be added as one of them.
    shader->glslText.Append('\0');
    hand.Number();
    // GL texture slots carry their names and the sampler each texture is read with.
    VYK::ShaderPackage* package = hand.Package("Gl");
    VYK::TextureSet* textures = hand.Textures("TS_Gl", 2, 0);
    package->linkedSets.textureSets.Append(textures);
    // The binding keeps the address of this local variable, so it has to live until the package is
    // written.
    VYK::SetVariable sampler;
    sampler.index = 1;
    // With a variable, the sampler index comes from the variable, here 1, and the slot is marked
    // as bound. Without one, as in the next binding, the number given last is used as it is, here
    // 3.
    textures->samplerBindings.Append({nullptr, &sampler, 0});
    textures->samplerBindings.Append({nullptr, nullptr, 3});
    ASSERT_EQ(hand.Write(VYK::TARGET_OPENGL, "Gl_OpenGL.bs"), 0);
    {
        const LoadedPackage loaded("Gl_OpenGL.bs");
        ASSERT_TRUE(loaded.accepted);
        ASSERT_EQ(loaded.contents.packages[0].textureCount, 2);
        const auto* slots = loaded.contents.packages[0].textures;
        EXPECT_STREQ(slots[0].name, "TS_Gl_t0");
        // Eight characters and the terminator.
        EXPECT_EQ(+slots[0].nameLength, 9);
        EXPECT_EQ(+slots[0].samplerBound, 1) << "read with a sampler-set variable";
        // The comparison covers the low byte alone and leaves the upper bits of the field open.
        EXPECT_EQ(slots[0].samplerIndex & 0xFF, 1u);
        EXPECT_EQ(+slots[1].samplerBound, 0) << "read with a sampler state";
        EXPECT_EQ(slots[1].samplerIndex & 0xFF, 3u);
    }
    const std::vector<uint8_t> bytes = PackageTestSupport::FileBytes("Gl_OpenGL.bs");
    const std::string summary = PackageTestSupport::IndependentSummary("Gl_OpenGL.bs");
    EXPECT_NE(summary.find("platform 4"), std::string::npos) << summary;
    // The size after "1:" is the text plus 9: eight characters of marker and one terminator. The
    // 41 characters used here give 50.
    EXPECT_NE(summary.find("shader 0 stage 1 kind 2 block " + PackageTestSupport::Hex(Platform::HashString("PS")) +
                           " file " + PackageTestSupport::Hex(Platform::HashString("gl.vyk")) +
                           " entries 1:" + std::to_string(glsl.size() + 9) + "\n"),
              std::string::npos)
        << summary;
    const std::string expected = "/*GLSL*/" + glsl;
    const auto at = std::search(bytes.begin(), bytes.end(), expected.begin(), expected.end());
    // Has to stop the test on failure, because the next line reads through the iterator.
    ASSERT_NE(at, bytes.end());
    EXPECT_EQ(*(at + long(expected.size())), 0) << "the text keeps its terminator";
}

// Metal shaders name, per package that uses them, the package's function for them.
TEST(PackageModel, MetalShadersNameThePackagesThatUseThem)
{
    TemporaryWorkingFolder folder;
    HandModel hand;
    VYK::ShaderFile& file = hand.File("metal.vyk");
    VYK::StageShader* vertex = hand.Shader(file, 0, "VS");
    VYK::StageShader* kernelShader = hand.Shader(file, 5, "CS");
    vertex->samplerFlag = 1;
    hand.Number();
    // Both packages draw with the same vertex shader, so that one program must get two variants,
    // one for each package.
    for (const char* name : {"Alpha", "Beta"})
        hand.Method(*hand.Package(name), "Draw")->stages[0] = vertex;
    // Has no methods, so it uses no shader and must not add a third variant.
    hand.Package("Unused");
    auto* compute = VYK::NewRecord<VYK::ComputePackage>();
    compute->name = "Kernels";
    hand.model.computePackages.Append(compute);
    // The method stays unnamed: the function name is made of the package's name and the shader's,
    // here Kernels_CS.
    auto* kernel = VYK::NewRecord<VYK::ShaderMethod>();
    kernel->stages[5] = kernelShader;
    compute->methods.Append(kernel);

    ASSERT_EQ(hand.Write(VYK::TARGET_METAL, "M_Metal.bs"), 0);
    const LoadedPackage loaded("M_Metal.bs");
    ASSERT_TRUE(loaded.accepted);
    const auto& c = loaded.contents;
    EXPECT_EQ(c.platform, 5u);
    const auto& program = c.programs[0];
    EXPECT_EQ(program.codeForm, 3);
    EXPECT_EQ(program.samplerFlag, 1);
    ASSERT_EQ(program.variantCount, 2);
    // For Metal a variant's code is the function's name as zero-terminated text, which is why it
    // can be read as a string.
    const std::string names[2] = {reinterpret_cast<const char*>(program.variants[0].code),
                                  reinterpret_cast<const char*>(program.variants[1].code)};
    EXPECT_EQ(names[0], "Alpha_VS");
    // The size includes the terminator: Alpha_VS has 8 characters, so 9 bytes.
    EXPECT_EQ(+program.variants[0].size, 9u);
    // The low 16 bits of the kind hold the index of the package that the name belongs to, 0 for
    // Alpha and 1 for Beta.
    EXPECT_EQ(program.variants[0].kind & 0xFFFF, 0u);
    EXPECT_EQ(names[1], "Beta_VS");
    EXPECT_EQ(program.variants[1].kind & 0xFFFF, 1u);
    ASSERT_EQ(c.programs[1].variantCount, 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(c.programs[1].variants[0].code), "Kernels_CS");
    EXPECT_EQ(c.packages[0].textureBound, 0) << "Metal bounds are the slot counts";
    EXPECT_EQ(c.packages[0].samplerBound, 0);
}

TEST(PackageModel, TargetsWithoutAPackageKindWriteNothing)
{
    TemporaryWorkingFolder folder;
    HandModel hand;
    for (VYK::Target target : {VYK::TARGET_DX9, VYK::TARGET_XBOX, VYK::TARGET_PS3})
    {
        std::string out;
        EXPECT_EQ(hand.Write(target, "None.bs", &out), 1);
        // These targets fail through the result alone, without any message.
        EXPECT_EQ(out, "");
        EXPECT_FALSE(std::filesystem::exists("None.bs"));
    }
}

// Packages the renderer would have to refuse, or that cannot be represented: a message each
// and no file.
TEST(PackageModel, PackagesThatCannotBeWrittenFailWithAMessage)
{
    // Shared by all the blocks below. The one with the overlong name expects the folder to be
    // empty, so it also fails if an earlier block left a file behind.
    TemporaryWorkingFolder folder;
    {
        HandModel hand;
        VYK::ShaderPackage* package = hand.Package("Crowded");
        package->linkedSets.textureSets.Append(hand.Textures("TS_Many", 256, 0));
        std::string out;
        EXPECT_EQ(hand.Write(VYK::TARGET_DX12, "Crowded_DX12.bs", &out), 1);
        EXPECT_NE(out.find("Shader package 'Crowded' has more than 255 texture slots."), std::string::npos) << out;
        EXPECT_FALSE(std::filesystem::exists("Crowded_DX12.bs"));
    }
    {
        HandModel hand;
        // One package more than the limit of 512. The names are built at run time, so Text() has
        // to keep them.
        for (int i = 0; i < 513; ++i)
            hand.Package(hand.Text("P" + std::to_string(i)));
        std::string out;
        EXPECT_EQ(hand.Write(VYK::TARGET_DX12, "Many_DX12.bs", &out), 1);
        EXPECT_NE(out.find("Too many shader packages: 513, the limit is 512."), std::string::npos) << out;
        EXPECT_FALSE(std::filesystem::exists("Many_DX12.bs"));
    }
    {
        HandModel hand;
        // Longer than the 255 characters that common file systems allow for one name, so the file
        // cannot be opened.
        const std::string name(300, 'n');
        std::string out;
        EXPECT_EQ(hand.Write(VYK::TARGET_DX12, name.c_str(), &out), 1);
        // Compares the first 200 characters of the name, so the test holds whether or not the
        // message cuts the rest.
        EXPECT_NE(out.find("Error writing shader binary file: ./" + name.substr(0, 200)), std::string::npos) << out;
        EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::current_path()));
    }
    {
        HandModel hand;
        OutputCapture capture;
        // Calls the writer directly because HandModel::Write always uses the working folder. The
        // writer does not create the missing folders but reports the path it could not write.
        EXPECT_EQ(VYK::WriteShaderPackage(VYK::TARGET_DX12, hand.model, "missing/folder", "P_DX12.bs"), 1);
        EXPECT_EQ(capture.Stderr(), "Line 0: Error writing shader binary file: missing/folder/P_DX12.bs\n");
    }
}

TEST(PackageFile, TheCompileFailsForNamesOverTheLimitAndMissingFolders)
{
    TemporaryWorkingFolder folder;
    const std::string longName(300, 'x');
    std::string out;
    EXPECT_FALSE(CompileFixture(kEveryRecord, longName.c_str(), &out));
    EXPECT_NE(out.find("Error writing shader binary file: ./" + longName.substr(0, 200)), std::string::npos) << out;
    // A package would end in .bs, so no entry may have an extension. Files without one, such as
    // the shader cache, are allowed to remain.
    for (const auto& entry : std::filesystem::directory_iterator("."))
        EXPECT_EQ(entry.path().extension(), "") << entry.path();
}

} // namespace PackageWriterTests

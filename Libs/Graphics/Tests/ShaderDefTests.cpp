/*
 * Builds one sample shader package in memory, serialises it with WriteShaderDef, reads the bytes
 * back with ReadShaderDef and checks the result against the source. Other tests damage the input
 * first, either by editing the sample before it is written or by patching the written bytes, and
 * expect a refusal that leaves the loaded buffer as it was. A last comparison prints the relocated
 * records as text and matches them with the output of a Python reader. Several tests use fixed
 * byte offsets derived from the sample's record counts, so adding or removing a sample record
 * means updating those numbers too.
 */
#include "Graphics/Vocabulary/ShaderDef.h"

#include "GraphicsTestSupport.h"
#include "Platform/Allocator.h"
#include "Platform/MemoryBuffer.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using namespace Graphics::Internal;

// Package records are byte-packed: their fields are compared by value, never by reference.
template <typename T> T ShaderDefCopy(T value)
{
    // The gtest comparison macros bind their operands to const references, which a packed field
    // cannot provide. Taking the argument by value makes an aligned temporary that they can bind
    // to.
    return value;
}

// A small package with every kind of record, some names empty and blobs of odd sizes.
struct SamplePackage
{
    // The sizes cover both padding cases: 13 grows to 16 and 24 needs no padding. The 5-byte blob
    // ends the file with 3 bytes of padding, a number that the prefix test relies on.
    std::vector<uint8_t> blobA = std::vector<uint8_t>(13, 0xA1);
    std::vector<uint8_t> blobB = std::vector<uint8_t>(24, 0xB2);
    std::vector<uint8_t> blobC = std::vector<uint8_t>(5, 0xC3);
    ShaderVariant variants0[2] = {};
    ShaderVariant variants1[1] = {};
    ShaderProgram programs[2] = {};

    UnalignedU32 methodSets[2] = {{7}, {9}};
    // The values name the templates with index 0 and 1 below, and the repeated 1 shows that a
    // method may list the same template twice.
    UnalignedU16 methodTemplates[3] = {{0}, {1}, {1}};
    UnalignedU32 methodFormats[1] = {{3}};
    UnalignedU32 methodTopologies[2] = {{0}, {4}};
    ShaderMethod methods[2] = {};
    // The array has room for the seven letters and the terminator. The entry that uses it states a
    // length of 8, so stored name lengths count the terminator.
    char diffuseName[8] = "Diffuse";
    ShaderTextureEntry textures[2] = {};
    ShaderDefEntry names[1] = {{{0x1234, 0x5678}}};
    ConstantSetReference mutables[1] = {{2, 0}};
    GlobalConstantSetBinding globals[1] = {{0, 3}};
    ShaderPackage packages[2] = {};

    UnalignedU32 kernelSets[1] = {{4}};
    ComputeKernel kernels[1] = {};
    char maskName[5] = "Mask";
    ShaderTextureEntry computeTextures[1] = {};
    ShaderDefEntry entries40[2] = {{{1, 2}}, {{3, 4}}};
    ComputePackage computePackages[1] = {};

    char tintName[5] = "Tint";
    ConstantVariable variables[2] = {};
    ConstantSetRecord constantSets[2] = {};
    PipelineFormatConfig configs[3] = {};
    TemplateOutput outputs[1] = {{0xABCD, 1, 0}};
    PipelineTemplate templates[2] = {};
    BlendStateRecord blends[1] = {};
    DepthRasterStateRecord depthRasters[2] = {};
    SamplerStateRecord samplers[2] = {};
    AuxiliaryEntry auxEntries[2] = {{{1, 0x111, 0, 0}}, {{2, 0x222, 0, 0}}};
    AuxiliaryList auxLists[1] = {};
    // This holds raw pointers into the sibling members, so a copied SamplePackage would still
    // point at the arrays of the object it was copied from. Keep the sample in one place and pass
    // it by reference.
    ShaderDefContents contents = {};

    SamplePackage()
    {
        variants0[0] = {blobA.data(), 13, 3};
        variants0[1] = {blobB.data(), 24, 4};
        variants1[0] = {blobC.data(), 5, 3};
        programs[0].variants = variants0;
        programs[0].variantCount = 2;
        programs[0].textureMask = 0x5;
        programs[1].variants = variants1;
        programs[1].variantCount = 1;
        programs[1].codeForm = 2;

        // The counts follow the source arrays: 2 constant sets, 3 templates, 1 vertex format and 2
        // topologies. Both methods point at the same arrays but with different counts, so the
        // writer also meets lists that have more than one user.
        methods[0] = {methodSets, methodTemplates, methodFormats, methodTopologies, 2, 3, 0xAAAA, {0, 1, 0, 0, 0}, 3, 1,
                      2};
        // The null vertex format list goes with a count of 0, which covers a method that has one
        // empty list among filled ones.
        methods[1] = {methodSets, methodTemplates, nullptr, methodTopologies, 1, 1, 0xBBBB, {1, 0, 0, 0, 0}, 1, 0, 1};
        textures[0] = {diffuseName, 0x1111, 0, 0, 8, 1, 1, 0};
        // A null name with length 0 is the unnamed case. After loading it must still be null
        // instead of becoming the address of the buffer's start.
        textures[1] = {nullptr, 0x2222, 1, 0, 0, 1, 0, 0};
        packages[0].methods = methods;
        packages[0].methodCount = 2;
        packages[0].textures = textures;
        packages[0].textureCount = 2;
        packages[0].names = names;
        packages[0].nameCount = 1;
        packages[0].mutables = mutables;
        packages[0].mutableCount = 1;
        packages[0].globals = globals;
        packages[0].globalCount = 1;
        // Only the index is set, so this package has null lists and zero counts throughout. The
        // shared-methods case later gives it a method list by patching the written bytes.
        packages[1].index = 69;

        kernels[0] = {kernelSets, 0xCCCC, 1, 1};
        computeTextures[0] = {maskName, 0x3333, 2, 1, 5, 2, 0, 0};
        computePackages[0].kernels = kernels;
        computePackages[0].kernelCount = 1;
        computePackages[0].textures = computeTextures;
        computePackages[0].textureCount = 1;
        computePackages[0].entries40 = entries40;
        computePackages[0].entry40Count = 2;
        computePackages[0].index = 5;

        variables[0] = {tintName, 0x4444, 0, 0, 0x2, 1, 0, 1, 4, 5};
        variables[1] = {nullptr, 0x5555, 16, 0, 0, 1, 1, 1, 1, 0};
        constantSets[0] = {variables, 0x6666, 0, 0, 0, 2, 32, 0};
        // A constant set with no variables has a null table and a count of 0, yet still carries
        // its own size of 16.
        constantSets[1] = {nullptr, 0x7777, 1, 2, 1, 0, 16, 0};
        configs[0] = {{28, 0, 0, 0}, 0, 1, 45, 0};
        configs[1] = {{28, 0, 0, 0}, 1, 1, 1000, 0};
        configs[2] = {{10, 28, 0, 0}, 2, 2, 40, 0};
        // The three configurations are split between the templates: this one takes configs[0], and
        // the next starts at configs + 1 and takes two. The second also has no outputs, so its
        // output pointer is null.
        templates[0] = {configs, outputs, 0x8888, 0, 0, 0, 1, 0, 1, 1, 0};
        templates[1] = {configs + 1, nullptr, 0x9999, 1, 0, 0, 0, 0, 2, 0, 0};
        blends[0] = {{0.25f, 0.5f, 0.75f, 1.0f}, 0, 1, 15, 0, 4, 5, 0, 1, 0xA0A0, 0, 0, {}};
        // The two records carry 2.9 and -2.9, so a float rounded or stripped of its sign on the
        // way through the file would fail the byte comparison.
        depthRasters[0] = {0xB0B0, 2.9f, 1, 1, 1, 1, 0, 0, 0xFF, 0xFF, {}, {}};
        depthRasters[1] = {0xB1B1, -2.9f, 0, 0, 0, 7, 2, 1, 0xF0, 0x0F, {0, 1, 2, 3}, {4, 5, 6, 7}};
        samplers[0] = {0.0f, 1000.0f, 0.0f, 0xC0C0, 0, 16, 1, 3, 3, 3, 0, 1, 2, 1, {}};
        samplers[1] = {0.0f, 8.0f, -0.5f, 0xC1C1, 1, 1, 0, 2, 2, 1, 1, 1, 1, 0, {}};
        auxLists[0] = {0xD0D0, 0, 2, {}, auxEntries};

        contents.platform = kShaderDefTargetDX12;
        contents.programs = programs;
        contents.programCount = 2;
        contents.packages = packages;
        contents.packageCount = 2;
        contents.computePackages = computePackages;
        contents.computePackageCount = 1;
        contents.constantSets = constantSets;
        contents.constantSetCount = 2;
        contents.templates = templates;
        contents.templateCount = 2;
        contents.blendStates = blends;
        contents.blendStateCount = 1;
        contents.depthRasterStates = depthRasters;
        contents.depthRasterStateCount = 2;
        contents.samplers = samplers;
        contents.samplerCount = 2;
        contents.auxiliaryLists = auxLists;
        contents.auxiliaryListCount = 1;
    }
};

// Serialises the contents and returns a plain byte vector, which the tests can cut, extend or
// patch before loading it. The writer takes whatever the sample holds, so out-of-range values
// reach the reader.
std::vector<uint8_t> WriteSample(const ShaderDefContents& contents)
{
    Platform::MemoryBuffer buffer;
    const uint64_t size = WriteShaderDef(buffer, contents);
    // This has to be an EXPECT: the ASSERT macros return without a value and so cannot be used in
    // a function that returns a vector.
    EXPECT_EQ(size, buffer.Size());
    return std::vector<uint8_t>(buffer.Data(), buffer.Data() + size);
}

// An 8-aligned buffer holding the bytes, as the loader reads a file.
struct LoadedPackage
{
    // A successful read leaves the contents pointing into this memory, so the LoadedPackage must
    // outlive every ShaderDefContents read from it.
    Platform::MemoryBuffer buffer;
    explicit LoadedPackage(const std::vector<uint8_t>& bytes)
    {
        // The extra byte keeps the requested size above zero even for an empty input, which the
        // prefix test produces at length 0.
        buffer.Reset(Platform::GetDefaultAllocator(), bytes.size() + 1);
        if (!bytes.empty())
            std::memcpy(buffer.Data(), bytes.data(), bytes.size());
        // The reader must see the exact number of input bytes, not the allocation with its extra
        // byte. Otherwise the truncation tests would check the wrong length.
        buffer.SetSize(bytes.size());
    }
    bool Read(ShaderDefContents& contents) { return ReadShaderDef(buffer, contents); }
    // Compares the buffer with the bytes it was filled from. Loading turns stored offsets into
    // pointers within the buffer itself, so a refusal after part of that work would show up here
    // as a difference.
    bool Unchanged(const std::vector<uint8_t>& bytes) const
    {
        return bytes.empty() || std::memcmp(buffer.Data(), bytes.data(), bytes.size()) == 0;
    }
    // True when the whole range of the given length lies in the buffer; a range that ends exactly
    // at the buffer's end still counts. A null pointer fails even for zero bytes, so callers test
    // the count first where a list may be null.
    bool Inside(const void* pointer, uint64_t bytes) const
    {
        const auto* p = static_cast<const uint8_t*>(pointer);
        return p >= buffer.Data() && p + bytes <= buffer.Data() + buffer.Size();
    }
};

// Compares the bytes from offset from up to, but not including, offset to. Callers start after a
// record's pointer fields, because those hold different addresses in the sample and in the loaded
// buffer.
template <typename T> void ExpectBytes(const T& a, const T& b, size_t from, size_t to)
{
    EXPECT_EQ(std::memcmp(reinterpret_cast<const uint8_t*>(&a) + from, reinterpret_cast<const uint8_t*>(&b) + from,
                          to - from),
              0);
}

// Every pointer of a read package lies in the buffer; every list, string and blob is whole.
void ExpectAllInside(const LoadedPackage& loaded, const ShaderDefContents& c)
{
    for (uint32_t i = 0; i < c.programCount; ++i)
    {
        // There is no count test here, so a program must have a variant table inside the buffer
        // even to pass with zero variants.
        EXPECT_TRUE(loaded.Inside(c.programs[i].variants, c.programs[i].variantCount * sizeof(ShaderVariant)));
        for (uint32_t v = 0; v < c.programs[i].variantCount; ++v)
        {
            if (c.programs[i].variants[v].size != 0)
            {
                EXPECT_TRUE(loaded.Inside(c.programs[i].variants[v].code, c.programs[i].variants[v].size));
            }
        }
    }
    for (uint32_t i = 0; i < c.packageCount; ++i)
    {
        const ShaderPackage& p = c.packages[i];
        // An empty list may have a null pointer, which Inside would reject, so pointers are
        // checked only when their count is not zero. The same guard is repeated for the method
        // lists and names below.
        if (p.methodCount)
        {
            EXPECT_TRUE(loaded.Inside(p.methods, p.methodCount * sizeof(ShaderMethod)));
        }
        for (uint32_t m = 0; m < p.methodCount; ++m)
        {
            const ShaderMethod& method = p.methods[m];
            if (method.constantSetCount)
            {
                // The multipliers are the element sizes in the file: 4 bytes for constant set ids,
                // vertex formats and topologies, and 2 bytes for template indices.
                EXPECT_TRUE(loaded.Inside(method.constantSetIds, 4u * method.constantSetCount));
            }
            if (method.templateCount)
            {
                EXPECT_TRUE(loaded.Inside(method.templates, 2u * method.templateCount));
            }
            if (method.vertexFormatCount)
            {
                EXPECT_TRUE(loaded.Inside(method.vertexFormats, 4u * method.vertexFormatCount));
            }
            if (method.topologyCount)
            {
                EXPECT_TRUE(loaded.Inside(method.topologies, 4u * method.topologyCount));
            }
        }
        for (uint32_t t = 0; t < p.textureCount; ++t)
            if (p.textures[t].nameLength)
            {
                EXPECT_TRUE(loaded.Inside(p.textures[t].name, p.textures[t].nameLength));
            }
    }
    for (uint32_t i = 0; i < c.computePackageCount; ++i)
        for (uint32_t k = 0; k < c.computePackages[i].kernelCount; ++k)
            EXPECT_TRUE(loaded.Inside(c.computePackages[i].kernels[k].constantSetIds,
                                      4u * c.computePackages[i].kernels[k].constantSetCount));
    for (uint32_t i = 0; i < c.constantSetCount; ++i)
        for (uint32_t v = 0; v < c.constantSets[i].variableCount; ++v)
            if (c.constantSets[i].variables[v].nameLength)
            {
                EXPECT_TRUE(
                    loaded.Inside(c.constantSets[i].variables[v].name, c.constantSets[i].variables[v].nameLength));
            }
    for (uint32_t i = 0; i < c.templateCount; ++i)
        if (c.templates[i].configCount)
        {
            EXPECT_TRUE(loaded.Inside(c.templates[i].configs, 16u * c.templates[i].configCount));
        }
}

TEST(ShaderDefTest, WriteThenReadGivesEqualRecordsInsideTheBuffer)
{
    SamplePackage sample;
    const std::vector<uint8_t> bytes = WriteSample(sample.contents);
    ASSERT_FALSE(bytes.empty());
    // The first ten bytes are six magic letters, two zero bytes, the contents offset 0x10 (16) and
    // the version 0x0C (12). The length is passed explicitly because the literal contains zero
    // bytes.
    EXPECT_EQ(std::memcmp(bytes.data(), "VLQBSF\0\0\x10\x0C", 10), 0);
    uint32_t sizeField = 0;
    // The size field is at byte 12 and counts the whole file, including the header.
    std::memcpy(&sizeField, bytes.data() + 12, 4);
    EXPECT_EQ(sizeField, bytes.size());

    LoadedPackage loaded(bytes);
    ShaderDefContents c{};
    ASSERT_TRUE(loaded.Read(c));
    const ShaderDefContents& s = sample.contents;
    // Comparing with the literal 1 pins the number stored for the DX12 target, so renumbering the
    // constant would fail here instead of silently changing the format.
    EXPECT_EQ(ShaderDefCopy(c.platform), 1u);
    EXPECT_EQ(ShaderDefCopy(c.programCount), ShaderDefCopy(s.programCount));
    EXPECT_EQ(ShaderDefCopy(c.packageCount), ShaderDefCopy(s.packageCount));
    EXPECT_EQ(ShaderDefCopy(c.auxiliaryListCount), ShaderDefCopy(s.auxiliaryListCount));
    // Fixed arrays follow the table of contents in file order: blend states first.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(c.blendStates), loaded.buffer.Data() + 152);
    // The contents table starts at 16 and takes 136 bytes, which gives 152 for the first array.
    // The single blend state is 32 bytes, so the compute packages begin at 184.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(c.computePackages), loaded.buffer.Data() + 152 + 32);
    ExpectAllInside(loaded, c);

    // Plain records come back byte for byte.
    for (uint32_t i = 0; i < s.blendStateCount; ++i)
        ExpectBytes(c.blendStates[i], s.blendStates[i], 0, sizeof(BlendStateRecord));
    for (uint32_t i = 0; i < s.depthRasterStateCount; ++i)
        ExpectBytes(c.depthRasterStates[i], s.depthRasterStates[i], 0, sizeof(DepthRasterStateRecord));
    for (uint32_t i = 0; i < s.samplerCount; ++i)
        ExpectBytes(c.samplers[i], s.samplers[i], 0, sizeof(SamplerStateRecord));
    // Records with pointers: everything after the pointer fields.
    for (uint32_t i = 0; i < s.packageCount; ++i)
        ExpectBytes(c.packages[i], s.packages[i], 40, sizeof(ShaderPackage));
    for (uint32_t i = 0; i < s.templateCount; ++i)
    {
        // The first 16 bytes are the configuration and output pointers. The configurations hold no
        // pointers, so the loop below compares them whole.
        ExpectBytes(c.templates[i], s.templates[i], 16, sizeof(PipelineTemplate));
        for (uint32_t k = 0; k < s.templates[i].configCount; ++k)
            ExpectBytes(c.templates[i].configs[k], s.templates[i].configs[k], 0, sizeof(PipelineFormatConfig));
    }
    EXPECT_EQ(ShaderDefCopy(c.templates[0].outputs[0].nameHash), 0xABCDu);
    for (uint32_t m = 0; m < s.packages[0].methodCount; ++m)
    {
        const ShaderMethod& rm = c.packages[0].methods[m];
        const ShaderMethod& sm = s.packages[0].methods[m];
        // The comparison skips the four 8-byte list pointers. Their targets are compared element
        // by element below, using the sample's counts, which this check has just shown to be
        // equal.
        ExpectBytes(rm, sm, 32, sizeof(ShaderMethod));
        for (uint32_t k = 0; k < sm.constantSetCount; ++k)
            EXPECT_EQ(ShaderDefCopy(rm.constantSetIds[k].value), ShaderDefCopy(sm.constantSetIds[k].value));
        for (uint32_t k = 0; k < sm.templateCount; ++k)
            EXPECT_EQ(ShaderDefCopy(rm.templates[k].value), ShaderDefCopy(sm.templates[k].value));
        for (uint32_t k = 0; k < sm.vertexFormatCount; ++k)
            EXPECT_EQ(ShaderDefCopy(rm.vertexFormats[k].value), ShaderDefCopy(sm.vertexFormats[k].value));
        for (uint32_t k = 0; k < sm.topologyCount; ++k)
            EXPECT_EQ(ShaderDefCopy(rm.topologies[k].value), ShaderDefCopy(sm.topologies[k].value));
    }
    EXPECT_STREQ(ShaderDefCopy(c.packages[0].textures[0].name), "Diffuse");
    EXPECT_EQ(ShaderDefCopy(c.packages[0].textures[1].name), nullptr); // empty names stay unrelocated
    EXPECT_EQ(ShaderDefCopy(c.packages[0].names[0].words[1]), 0x5678u);
    EXPECT_EQ(ShaderDefCopy(c.packages[0].mutables[0].id), 2u);
    EXPECT_EQ(ShaderDefCopy(c.packages[0].globals[0].slot), 3u);
    EXPECT_EQ(ShaderDefCopy(c.packages[1].index), 69u);

    const ComputePackage& cp = c.computePackages[0];
    // Six 8-byte pointer fields come first in a compute package, so the comparable part begins at
    // 48.
    ExpectBytes(cp, s.computePackages[0], 48, sizeof(ComputePackage));
    EXPECT_EQ(ShaderDefCopy(cp.kernels[0].constantSetIds[0].value), 4u);
    EXPECT_EQ(ShaderDefCopy(cp.kernels[0].program), 1u);
    EXPECT_STREQ(ShaderDefCopy(cp.textures[0].name), "Mask");
    EXPECT_EQ(ShaderDefCopy(cp.entries40[1].words[0]), 3u);

    EXPECT_STREQ(ShaderDefCopy(c.constantSets[0].variables[0].name), "Tint");
    EXPECT_EQ(ShaderDefCopy(c.constantSets[0].variables[1].name), nullptr);
    // Only the name pointer is skipped. For this unnamed variable the length of 0 lies in the
    // compared part.
    ExpectBytes(c.constantSets[0].variables[1], s.constantSets[0].variables[1], 8, sizeof(ConstantVariable));
    ExpectBytes(c.constantSets[1], s.constantSets[1], 8, sizeof(ConstantSetRecord));
    EXPECT_EQ(ShaderDefCopy(c.auxiliaryLists[0].entries[1].words[1]), 0x222u);

    // Blobs: 13 bytes occupy 16, so the next blob starts 16 bytes on.
    const ShaderVariant* variants = c.programs[0].variants;
    // Reading through the relocated code pointers shows that they reach the right blob, not just
    // some place inside the buffer.
    EXPECT_EQ(std::memcmp(variants[0].code, sample.blobA.data(), 13), 0);
    EXPECT_EQ(std::memcmp(variants[1].code, sample.blobB.data(), 24), 0);
    EXPECT_EQ(ShaderDefCopy(variants[1].code - variants[0].code), 16);
    // 24 bytes of blob, then the next program's variant table.
    EXPECT_EQ(ShaderDefCopy(c.programs[1].variants[0].code - variants[1].code), 24 + 16);
    EXPECT_EQ(ShaderDefCopy(c.programs[1].codeForm), 2u);
    EXPECT_EQ(ShaderDefCopy(c.programs[0].textureMask), 0x5u);
    // The blob is last: the file ends at the padded end of the 5-byte blob.
    EXPECT_EQ(ShaderDefCopy(c.programs[1].variants[0].code + 8), loaded.buffer.Data() + bytes.size());
}

TEST(ShaderDefTest, HeaderChecks)
{
    SamplePackage sample;
    const std::vector<uint8_t> good = WriteSample(sample.contents);
    // Each case overwrites one byte of a good file and may append bytes to the read. Writing 'V'
    // at offset 0 changes nothing, which gives the two accepted cases an unmodified header.
    struct Case
    {
        const char* name;
        size_t offset;
        uint8_t value;
        size_t extraBytes; // read size beyond the file size
        bool accepted;
    };
    const Case cases[] = {
        {"as written", 0, 'V', 0, true}, {"read size larger than the size field", 0, 'V', 8, true},
        {"version 11", 9, 11, 0, false}, {"version 13", 9, 13, 0, false},
        {"magic", 2, 'X', 0, false},     {"magic terminator", 6, 'F', 0, false},
        {"byte 7", 7, 1, 0, false},      {"contents offset inside the header", 8, 8, 0, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        std::vector<uint8_t> bytes = good;
        bytes[test.offset] = test.value;
        // The appended bytes are zeros and the size field keeps its old value. A read longer than
        // the stated size is therefore accepted, while the reverse is refused at the end of this
        // test.
        bytes.resize(bytes.size() + test.extraBytes);
        LoadedPackage loaded(bytes);
        ShaderDefContents c{};
        EXPECT_EQ(loaded.Read(c), test.accepted);
        if (!test.accepted)
        {
            EXPECT_TRUE(loaded.Unchanged(bytes));
            // A refusal must also leave the caller's contents alone, so the pointer keeps the null
            // it was initialised with.
            EXPECT_EQ(ShaderDefCopy(c.programs), nullptr);
        }
    }
    // A size field above the bytes read.
    std::vector<uint8_t> shortRead(good.begin(), good.end() - 1);
    // The missing byte is only padding after the last blob, so no record or blob is cut. The
    // refusal therefore comes from the size field, which still states the full length.
    LoadedPackage loaded(shortRead);
    ShaderDefContents c{};
    EXPECT_FALSE(loaded.Read(c));
}

// Every prefix of the file, read as a file of that size (size field adjusted), is refused
// untouched or read whole with every pointer inside.
TEST(ShaderDefTest, EveryPrefixIsRefusedUntouched)
{
    SamplePackage sample;
    const std::vector<uint8_t> good = WriteSample(sample.contents);
    for (size_t length = 0; length < good.size(); ++length)
    {
        std::vector<uint8_t> bytes(good.begin(), good.begin() + length);
        // The size field takes up bytes 12 to 15, so a shorter prefix has no complete field to
        // adjust.
        if (length >= 16)
        {
            const uint32_t size = static_cast<uint32_t>(length);
            std::memcpy(bytes.data() + 12, &size, 4);
        }
        LoadedPackage loaded(bytes);
        ShaderDefContents c{};
        // The last blob's padding is not read, so prefixes that keep all its bytes are whole.
        const bool whole = length >= good.size() - 3;
        // The last blob is 5 bytes padded to 8, so removing up to 3 bytes loses nothing that is
        // read and the file must load. One byte less cuts the blob and must be refused. ASSERT
        // stops at the first wrong length instead of reporting hundreds.
        ASSERT_EQ(loaded.Read(c), whole) << "prefix of " << length;
        if (!whole)
        {
            ASSERT_TRUE(loaded.Unchanged(bytes)) << "prefix of " << length;
        }
    }
}

TEST(ShaderDefTest, HostileOffsetsAndCountsAreRefusedUntouched)
{
    SamplePackage sample;
    const std::vector<uint8_t> good = WriteSample(sample.contents);
    GraphicsTest::RendererLogCapture log;

    // Every offset and count of the table of contents, with values no file can hold.
    const uint32_t hostile[] = {0xFFFFFFFFu, 0x7FFFFFFFu, static_cast<uint32_t>(good.size()),
                                static_cast<uint32_t>(good.size() - 8)};
    // The table has nine 8-byte offsets from its byte 24 and nine 4-byte counts from its byte 96,
    // ending at 132. Steps of 4 patch the low and high half of each offset separately. The file
    // size used as an offset points just past the end, and size minus 8 leaves too little room for
    // an array.
    for (size_t field = 16 + 24; field < 16 + 132; field += 4)
    {
        for (uint32_t value : hostile)
        {
            std::vector<uint8_t> bytes = good;
            std::memcpy(bytes.data() + field, &value, 4);
            LoadedPackage loaded(bytes);
            ShaderDefContents c{};
            const bool isHighHalf = field < 16 + 96 && (field - 16 - 24) % 8 == 4;
            if (isHighHalf && value == 0)
                continue;
            EXPECT_FALSE(loaded.Read(c)) << "field " << field << " value " << value;
            EXPECT_TRUE(loaded.Unchanged(bytes)) << "field " << field;
        }
    }

    // Every 32-bit word of the records: never a crash; refused untouched, or read with every
    // pointer inside the buffer.
    for (size_t word = 16; word + 4 <= good.size(); word += 4)
    {
        for (uint32_t value : hostile)
        {
            std::vector<uint8_t> bytes = good;
            std::memcpy(bytes.data() + word, &value, 4);
            LoadedPackage loaded(bytes);
            ShaderDefContents c{};
            if (loaded.Read(c))
                ExpectAllInside(loaded, c);
            else
                ASSERT_TRUE(loaded.Unchanged(bytes)) << "word " << word;
        }
    }
    // Makes sure that some of the patched words were refused by a check that logs its reason, so
    // the loops above cannot pass without reaching those checks.
    EXPECT_GT(log.CountContaining("Shader package refused: bad "), 0u);
}

TEST(ShaderDefTest, LayoutFaultsAreRefused)
{
    // The edit runs on the bytes after writing, because these faults concern where records lie in
    // the file and not the values they hold. The line is the text that the refusal must log.
    struct Case
    {
        const char* name;
        void (*edit)(SamplePackage&, std::vector<uint8_t>&);
        const char* line;
    };
    // In the first case, byte 64 of the contents table is the low byte of the sixth offset, since
    // (64 - 24) / 8 = 5 counted from zero. That is blendStates, and adding 4 breaks its 8-byte
    // alignment.
    const Case cases[] = {
        {"unaligned top-level array", [](SamplePackage&, std::vector<uint8_t>& bytes) { bytes[16 + 64] += 4; },
         "bad blendStates"},
        {"two packages share their methods",
         [](SamplePackage&, std::vector<uint8_t>& bytes) {
             // packages[1].methods = packages[0].methods, with one method.
             const size_t packages = 152 + 32 + 72 + 2 * 24 + 2 * 32 + 2 * 32;
             // The sum puts the package array at 432, counting the sizes of the arrays before it.
             // A package record is 56 bytes and starts with its methods offset, so this copies the
             // first package's offset into the second.
             std::memcpy(bytes.data() + packages + 56, bytes.data() + packages, 8);
             // The method count is at byte 48 of the record. Without raising it from 0 the second
             // package would not use the copied offset, and nothing would overlap.
             bytes[packages + 56 + 48] = 1;
         },
         "overlapping records"},
        {"name without its terminator",
         [](SamplePackage&, std::vector<uint8_t>& bytes) {
             const std::string text = "Diffuse";
             // The search text has seven characters and no terminator, so at[7] below is the byte
             // that ends the name in the file.
             auto at = std::search(bytes.begin(), bytes.end(), text.begin(), text.end());
             at[7] = 'X';
         },
         "bad texture name"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        SamplePackage sample;
        std::vector<uint8_t> bytes = WriteSample(sample.contents);
        test.edit(sample, bytes);
        GraphicsTest::RendererLogCapture log;
        LoadedPackage loaded(bytes);
        ShaderDefContents c{};
        EXPECT_FALSE(loaded.Read(c));
        EXPECT_TRUE(loaded.Unchanged(bytes));
        // Exactly one matching line is expected, so a refusal for another reason, or the same
        // fault reported twice, fails the test.
        EXPECT_EQ(log.CountContaining(test.line), 1u);
    }
}

TEST(ShaderDefTest, ValuesOutsideTheRendererTablesAreRefusedByName)
{
    // Here the edit changes the sample before it is written, so the file's layout is sound and
    // only a value is wrong. The reader reports these as unusable with the field's name, in
    // contrast to the refused message for layout faults.
    struct Case
    {
        const char* name;
        void (*edit)(SamplePackage&);
        const char* field;
    };
    // Some limits come from the file itself. Template 2 is below 256 but the sample defines only 0
    // and 1, and program 2 is refused because there are two programs, numbered 0 and 1.
    const Case cases[] = {
        {"sampler index 12", [](SamplePackage& s) { s.samplers[1].index = 12; }, "sampler index"},
        {"blend index 64", [](SamplePackage& s) { s.blends[0].index = 64; }, "blend state index"},
        {"depth/raster index 64", [](SamplePackage& s) { s.depthRasters[1].index = 64; }, "depth/raster state index"},
        {"template index 256", [](SamplePackage& s) { s.methodTemplates[2].value = 256; }, "method template index"},
        {"template not in the file", [](SamplePackage& s) { s.methodTemplates[0].value = 2; }, "method template index"},
        {"vertex format 64", [](SamplePackage& s) { s.methodFormats[0].value = 64; }, "method vertex format"},
        {"topology 6", [](SamplePackage& s) { s.methodTopologies[1].value = 6; }, "method topology"},
        {"program index", [](SamplePackage& s) { s.methods[0].programs[1] = 2; }, "method program index"},
        {"seven configurations", [](SamplePackage& s) { s.templates[1].configCount = 7; },
         "template configuration count"},
        {"template blend state", [](SamplePackage& s) { s.templates[0].blendState = 64; }, "template blend state"},
        {"package 512", [](SamplePackage& s) { s.packages[1].index = 512; }, "shader package index"},
        {"65 methods", [](SamplePackage& s) { s.packages[0].methodCount = 65; }, "method count"},
        {"compute package 128", [](SamplePackage& s) { s.computePackages[0].index = 128; }, "compute package index"},
        {"kernel program", [](SamplePackage& s) { s.kernels[0].program = 2; }, "kernel program index"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        SamplePackage sample;
        // Room for the methods the count edit claims.
        std::vector<ShaderMethod> manyMethods(65, sample.methods[1]);
        // The edit only raises the count to 65, while the sample has two methods. Without the
        // longer array the writer would read past the end of the sample's own.
        if (std::string(test.name) == "65 methods")
            sample.packages[0].methods = manyMethods.data();
        std::vector<ShaderTextureEntry> manyTextures;
        if (std::string(test.name) == "seven configurations")
        {
            // The template owns only two configurations, so a count of 7 also needs a longer
            // source array. Static storage makes the entries zero and keeps them alive beyond this
            // block, until the sample is written below.
            static PipelineFormatConfig seven[7] = {};
            sample.templates[1].configs = seven;
        }
        test.edit(sample);
        const std::vector<uint8_t> bytes = WriteSample(sample.contents);
        // The capture starts after the sample has been written, so the count below covers only
        // what the read logs.
        GraphicsTest::RendererLogCapture log;
        LoadedPackage loaded(bytes);
        ShaderDefContents c{};
        EXPECT_FALSE(loaded.Read(c));
        EXPECT_TRUE(loaded.Unchanged(bytes));
        EXPECT_EQ(log.CountContaining(std::string("Shader package unusable: ") + test.field + " out of range"), 1u);
    }
}
} // namespace

namespace ShaderDefScriptTest
{
using namespace Graphics::Internal;

// The attribute lets the compiler check the arguments against the format string, which a plain
// variadic function would not get. Packed fields can be passed directly, because variadic
// arguments are copied.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    // vsnprintf never writes past the 512 bytes and always terminates the text. A line of more
    // than 511 characters would be cut short and then differ from the script's output.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

// Joins the values with commas, so the three sample templates print as 0,1,1. It works for 16-bit
// and 32-bit words alike, since it needs only their value member.
template <typename W> std::string List(const W* words, uint32_t count)
{
    // An empty list prints as a dash and returns before the pointer is used, because that pointer
    // may be null.
    if (count == 0)
        return "-";
    std::string text;
    for (uint32_t i = 0; i < count; ++i)
        text += (i ? "," : "") + std::to_string(words[i].value);
    return text;
}

// The lines the script prints, from the relocated records.
std::string Describe(const ShaderDefContents& c, const uint8_t* base, uint32_t size)
{
    // Subtracting the buffer's start turns a relocated pointer back into a file offset, the form
    // in which the script prints positions.
    auto off = [base](const void* p) { return static_cast<long long>(static_cast<const uint8_t*>(p) - base); };
    // The length decides, not the pointer, so an unnamed entry prints a dash without its null name
    // being read.
    auto name = [](const char* text, uint8_t length) { return length ? std::string(text) : std::string("-"); };
    std::string out = Format("size %u platform %u\n", size, c.platform);
    out += Format("counts %u %u %u %u %u %u %u %u %u\n", c.programCount, c.packageCount, c.computePackageCount,
                  c.constantSetCount, c.templateCount, c.blendStateCount, c.depthRasterStateCount, c.samplerCount,
                  c.auxiliaryListCount);
    out += Format("arrays %lld %lld %lld %lld %lld %lld %lld %lld %lld\n", off(c.programs), off(c.packages),
                  off(c.computePackages), off(c.constantSets), off(c.templates), off(c.blendStates),
                  off(c.depthRasterStates), off(c.samplers), off(c.auxiliaryLists));
    // Shared by shader packages and compute packages, which differ only in the word printed. It
    // appends straight to the output, so the place of each call fixes where the lines appear, and
    // that order must match the script.
    auto textures = [&](const char* kind, uint32_t index, const ShaderTextureEntry* entries, uint32_t count) {
        for (uint32_t t = 0; t < count; ++t)
            out += Format("texture %s %u %u hash=0x%x slot=%u name=%s\n", kind, index, t, entries[t].nameHash,
                          entries[t].slot, name(entries[t].name, entries[t].nameLength).c_str());
    };
    for (uint32_t i = 0; i < c.programCount; ++i)
    {
        const ShaderProgram& p = c.programs[i];
        // The mask is cast because the underlying type of a 64-bit integer differs between
        // platforms, while %llx expects unsigned long long.
        out += Format("program %u variants=%u table=%lld form=%u mask=0x%llx\n", i, p.variantCount, off(p.variants),
                      p.codeForm, static_cast<unsigned long long>(p.textureMask));
        for (uint32_t v = 0; v < p.variantCount; ++v)
            out += Format("variant %u %u code=%lld size=%u kind=%u\n", i, v, off(p.variants[v].code),
                          p.variants[v].size, p.variants[v].kind);
    }
    for (uint32_t i = 0; i < c.packageCount; ++i)
    {
        const ShaderPackage& p = c.packages[i];
        out +=
            Format("package %u index=%u methods=%u at=%lld textures=%u names=%u globals=%u mutables=%u\n", i, p.index,
                   p.methodCount, off(p.methods), p.textureCount, p.nameCount, p.globalCount, p.mutableCount);
        for (uint32_t m = 0; m < p.methodCount; ++m)
        {
            const ShaderMethod& s = p.methods[m];
            out +=
                Format("method %u %u hash=0x%x stages=%u sets=%s templates=%s formats=%s topologies=%s "
                       "vs=%u ps=%u\n",
                       i, m, s.nameHash, s.stageMask, List(s.constantSetIds, s.constantSetCount).c_str(),
                       List(s.templates, s.templateCount).c_str(), List(s.vertexFormats, s.vertexFormatCount).c_str(),
                       List(s.topologies, s.topologyCount).c_str(), s.programs[0], s.programs[1]);
        }
        textures("package", i, p.textures, p.textureCount);
    }
    for (uint32_t i = 0; i < c.computePackageCount; ++i)
    {
        const ComputePackage& p = c.computePackages[i];
        out += Format("compute %u index=%u kernels=%u at=%lld\n", i, p.index, p.kernelCount, off(p.kernels));
        for (uint32_t k = 0; k < p.kernelCount; ++k)
            out +=
                Format("kernel %u %u hash=0x%x sets=%s program=%u\n", i, k, p.kernels[k].nameHash,
                       List(p.kernels[k].constantSetIds, p.kernels[k].constantSetCount).c_str(), p.kernels[k].program);
        textures("compute", i, p.textures, p.textureCount);
    }
    for (uint32_t i = 0; i < c.constantSetCount; ++i)
    {
        const ConstantSetRecord& s = c.constantSets[i];
        out += Format("constantset %u hash=0x%x id=%u kind=%u size=%u variables=%u\n", i, s.nameHash, s.id, s.kind,
                      s.size, s.variableCount);
        for (uint32_t v = 0; v < s.variableCount; ++v)
            out += Format("variable %u %u hash=0x%x offset=%u name=%s\n", i, v, s.variables[v].nameHash,
                          s.variables[v].offset, name(s.variables[v].name, s.variables[v].nameLength).c_str());
    }
    for (uint32_t i = 0; i < c.templateCount; ++i)
    {
        const PipelineTemplate& t = c.templates[i];
        out += Format("template %u index=%u blend=%u depth=%u configs=%u outputs=%u\n", i, t.index, t.blendState,
                      t.depthRasterState, t.configCount, t.outputCount);
        for (uint32_t k = 0; k < t.configCount; ++k)
        {
            const PipelineFormatConfig& f = t.configs[k];
            out += Format("config %u %u formats=%u,%u,%u,%u aa=%u targets=%u depth=%u\n", i, k, f.pColorFormats[0],
                          f.pColorFormats[1], f.pColorFormats[2], f.pColorFormats[3], f.nAAMode, f.nColorTargets,
                          f.nDepthFormat);
        }
    }
    for (uint32_t i = 0; i < c.samplerCount; ++i)
        out += Format("sampler %u index=%u\n", i, c.samplers[i].index);
    for (uint32_t i = 0; i < c.auxiliaryListCount; ++i)
        out += Format("auxiliary %u hash=0x%x entries=%u at=%lld\n", i, c.auxiliaryLists[i].nameHash,
                      c.auxiliaryLists[i].count, off(c.auxiliaryLists[i].entries));
    return out;
}

TEST(ShaderDefScriptTest, IndependentReaderSeesTheSameLayout)
{
    // Without a working interpreter the comparison cannot run, so the test reports itself as
    // skipped instead of failed.
    if (std::system("python3 -c pass >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not available";
    SamplePackage sample;
    const std::vector<uint8_t> bytes = WriteSample(sample.contents);
    // The process id in the name keeps test processes that run at the same time from overwriting
    // each other's file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("shader-package-" + std::to_string(getpid()) + ".bs");
    // The stream is a temporary that is destroyed at the end of this statement. The file is
    // therefore flushed and closed before the script opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const std::string command = std::string("python3 ") + GRAPHICS_TESTS_DIR + "/Fixtures/read_bs.py " + path.string();
    std::string printed;
    // If the pipe cannot be opened, the printed text stays empty and the final comparison fails,
    // so this case does not pass unnoticed.
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char chunk[4096];
        size_t got = 0;
        // Reads until the script closes its output. Stopping early could leave the script writing
        // to a closed pipe and give a bad exit status below.
        while ((got = std::fread(chunk, 1, sizeof(chunk), pipe)) > 0)
            printed.append(chunk, got);
        EXPECT_EQ(pclose(pipe), 0) << command;
    }
    // Removed before the ASSERT that follows, so a failed read does not leave the file behind.
    std::filesystem::remove(path);

    LoadedPackage loaded(bytes);
    ShaderDefContents c{};
    ASSERT_TRUE(loaded.Read(c));
    // Compares the whole text at once, so every value, offset and line order must agree between
    // the two readers. The base passed is the loaded buffer, since the relocated pointers refer to
    // that memory.
    EXPECT_EQ(printed, Describe(c, loaded.buffer.Data(), static_cast<uint32_t>(bytes.size())));
}
} // namespace ShaderDefScriptTest

namespace ShaderDefStateValueTest
{
// This namespace has no using directive of its own. The types are found through the one in the
// unnamed namespace above, so moving this test to another source file would need its own.
TEST(ShaderDefTest, StateValuesOutsideTheirListsAreRefusedByName)
{
    struct Case
    {
        const char* name;
        void (*edit)(SamplePackage&);
        const char* field;
    };
    // These limits are fixed lists of state values and do not depend on the file's counts. The
    // sample's stencil arrays hold 0 to 7 and load, so 8 is the first stencil operation to be
    // refused.
    const Case cases[] = {
        {"blend factor 14", [](SamplePackage& s) { s.blends[0].destBlendAlpha = 14; }, "blend factor"},
        {"blend operation 5", [](SamplePackage& s) { s.blends[0].blendOp = 5; }, "blend operation"},
        {"cull mode 3", [](SamplePackage& s) { s.depthRasters[0].cullMode = 3; }, "cull mode"},
        {"comparison 8", [](SamplePackage& s) { s.depthRasters[1].depthFunc = 8; }, "depth comparison"},
        {"stencil operation 8", [](SamplePackage& s) { s.depthRasters[1].frontStencil[1] = 8; }, "stencil operation"},
        {"filter 4", [](SamplePackage& s) { s.samplers[0].mipFilter = 4; }, "sampler filter"},
        {"address mode 4", [](SamplePackage& s) { s.samplers[1].addressW = 4; }, "sampler address mode"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        SamplePackage sample;
        test.edit(sample);
        const std::vector<uint8_t> bytes = WriteSample(sample.contents);
        GraphicsTest::RendererLogCapture log;
        LoadedPackage loaded(bytes);
        ShaderDefContents c{};
        EXPECT_FALSE(loaded.Read(c));
        EXPECT_TRUE(loaded.Unchanged(bytes));
        // The expected text is built from the case's field name, so a refusal that blames another
        // field does not count.
        EXPECT_EQ(log.CountContaining(std::string("Shader package unusable: ") + test.field + " out of range"), 1u);
    }
}
} // namespace ShaderDefStateValueTest

/*
 * Turns a shader package held in memory into records that are used in place. ReadShaderDef copies
 * the header and the table of contents out of the buffer, then three passes follow: CheckLayout
 * walks the arrays and strings through one LayoutCheck, CheckValues tests counts and indices, and
 * Relocate turns file offsets into addresses. The order is fixed, since CheckValues has no bounds
 * checks of its own and both checking passes read pointer fields as offsets, which holds only
 * until Relocate runs. Neither the buffer nor the caller's contents are written before both checks
 * have passed. On success the contents point into the buffer, so its bytes must outlive them.
 */
#include "Graphics/D3D12/StateTables.h"
#include "Graphics/RendererLog.h"
#include "Graphics/Vocabulary/ShaderDef.h"

#include "Platform/MemoryBuffer.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Graphics::Internal
{
namespace
{
// Until relocation a pointer field holds a byte offset from the start of the file, so its bits are
// read as a number and never followed. Calling this on a relocated field would give an address
// instead.
uint64_t OffsetOf(const void* stored)
{
    return reinterpret_cast<uintptr_t>(stored);
}

// A half-open byte range [begin, end), in offsets from the start of the file, so two regions may
// touch without overlapping.
struct Region
{
    uint64_t begin;
    uint64_t end;
};

// Checks the layout of an unrelocated package. Every array and string must lie inside the
// file, and none may overlap another: relocation rewrites pointer fields in place, so a pointer
// or count that shares bytes with another record would change after it was checked. Blobs are
// plain bytes and may share space.
class LayoutCheck
{
public:
    LayoutCheck(const uint8_t* base, uint64_t size) : m_base(base), m_size(size) {}

    // The address of a checked array, or null (with the first bad field kept) when it does not fit.
    template <typename T> const T* Array(const char* field, const void* stored, uint64_t count, bool aligned = false)
    {
        // An empty array is accepted without looking at its offset and claims no bytes. The caller
        // gets null here as well as on failure, so it has to test the count to tell the two apart.
        if (count == 0)
            return nullptr;
        const uint64_t offset = OffsetOf(stored);
        if (!Span(field, offset, count * sizeof(T), aligned))
            return nullptr;
        // The returned address is for reading during the checks only; the stored field keeps its
        // offset, so nested records can be walked while the buffer stays unchanged.
        return reinterpret_cast<const T*>(m_base + offset);
    }

    // The length counts the closing zero: "abc" is stored with length 4, and the byte at offset +
    // 3 must be 0. Length 0 means no name, and the offset is then ignored.
    bool Name(const char* field, const void* stored, uint8_t length)
    {
        if (length == 0)
            return true;
        const uint64_t offset = OffsetOf(stored);
        if (!Span(field, offset, length, false))
            return false;
        if (m_base[offset + length - 1] != 0)
            return Fail(field);
        return true;
    }

    // Tests the bounds but claims no region, so two variants may point at the same bytes. With
    // size 0 any offset passes.
    bool Blob(const char* field, const void* stored, uint32_t size)
    {
        const uint64_t offset = OffsetOf(stored);
        if (size != 0 && (offset > m_size || size > m_size - offset))
            return Fail(field);
        return true;
    }

    // Keeps the first field reported and ignores later ones. The pointer itself is stored, not a
    // copy of the text, so callers pass string literals. It returns false so that a test can fail
    // and report in one statement.
    bool Fail(const char* field)
    {
        if (!m_failed)
            m_failed = field;
        return false;
    }

    // Needs all regions to be claimed first. Once they are sorted by start, comparing neighbours
    // is enough, because any overlap also shows up between some adjacent pair. [0,16) and [16,40)
    // pass; [16,40) and [32,48) fail, as 32 < 40. Two arrays stored at the same offset fail too,
    // which keeps Relocate from adding the base twice to shared records.
    bool Disjoint()
    {
        std::sort(m_regions.begin(), m_regions.end(),
                  [](const Region& a, const Region& b) { return a.begin < b.begin; });
        for (size_t i = 1; i < m_regions.size(); ++i)
            if (m_regions[i].begin < m_regions[i - 1].end)
                return Fail("overlapping records");
        return true;
    }

    void Reserve(size_t count) { m_regions.reserve(count); }
    // Does no bounds test, so the range must already be known to fit; otherwise begin + bytes
    // could wrap.
    void Claim(uint64_t begin, uint64_t bytes) { m_regions.push_back({begin, begin + bytes}); }
    const char* Failed() const { return m_failed; }

private:
    // The offset is tested first so that m_size - offset cannot go below zero, and subtracting
    // avoids a sum that could wrap. In a file of 64 bytes, 24 bytes at offset 40 just fit (24 <=
    // 24), while at offset 48 only 16 remain and the field is refused.
    bool Span(const char* field, uint64_t offset, uint64_t bytes, bool aligned)
    {
        // Counts are at most 32 bits and records at most 72 bytes, so the product cannot wrap.
        if (offset > m_size || bytes > m_size - offset || (aligned && offset % 8 != 0))
            return Fail(field);
        Claim(offset, bytes);
        return true;
    }

    const uint8_t* m_base;
    // The file size given in the header, which can be less than the size of the buffer; bytes
    // after it are out of bounds for every record.
    uint64_t m_size;
    std::vector<Region> m_regions;
    // Null until the first failure.
    const char* m_failed = nullptr;
};

// Values that index the renderer's fixed tables; the first one out of range names the field.
const char* CheckValues(const ShaderDefContents& c, const uint8_t* base)
{
    // Counts may equal their limit, whereas the indices tested further down must stay below it,
    // because they select an entry in a table of that size.
    if (c.samplerCount > kMaxSamplerStates)
        return "sampler count";
    if (c.blendStateCount > kMaxBlendStates)
        return "blend state count";
    if (c.depthRasterStateCount > kMaxDepthRasterStates)
        return "depth/raster state count";
    if (c.templateCount > kMaxPipelineTemplates)
        return "template count";
    if (c.packageCount > kMaxShaderPackages)
        return "shader package count";
    if (c.computePackageCount > kMaxComputePackages)
        return "compute package count";

    // Resolves a stored offset without any check, which is sound only because CheckLayout has
    // accepted these arrays. For an empty array the result may point anywhere, but its loop then
    // never reads it.
    auto at = [base](const void* stored) { return base + OffsetOf(stored); };
    const auto* samplers = reinterpret_cast<const SamplerStateRecord*>(at(c.samplers));
    for (uint32_t i = 0; i < c.samplerCount; ++i)
        if (samplers[i].index >= kMaxSamplerStates)
            return "sampler index";
    const auto* blends = reinterpret_cast<const BlendStateRecord*>(at(c.blendStates));
    for (uint32_t i = 0; i < c.blendStateCount; ++i)
        if (blends[i].index >= kMaxBlendStates)
            return "blend state index";
    const auto* depthRasters = reinterpret_cast<const DepthRasterStateRecord*>(at(c.depthRasterStates));
    for (uint32_t i = 0; i < c.depthRasterStateCount; ++i)
        if (depthRasters[i].index >= kMaxDepthRasterStates)
            return "depth/raster state index";
    const auto* templates = reinterpret_cast<const PipelineTemplate*>(at(c.templates));
    for (uint32_t i = 0; i < c.templateCount; ++i)
    {
        if (templates[i].blendState >= kMaxBlendStates)
            return "template blend state";
        if (templates[i].depthRasterState >= kMaxDepthRasterStates)
            return "template depth/raster state";
        if (templates[i].configCount > kMaxFormatConfigs)
            return "template configuration count";
    }
    const auto* packages = reinterpret_cast<const ShaderPackage*>(at(c.packages));
    for (uint32_t i = 0; i < c.packageCount; ++i)
    {
        const ShaderPackage& package = packages[i];
        if (package.index >= kMaxShaderPackages)
            return "shader package index";
        if (package.methodCount > kMaxShaderMethods)
            return "method count";
        // The methods and the lists inside them still hold offsets, so each level goes through the
        // same lambda before it is read.
        const auto* methods = reinterpret_cast<const ShaderMethod*>(at(package.methods));
        for (uint32_t m = 0; m < package.methodCount; ++m)
        {
            const ShaderMethod& method = methods[m];
            // Only the stages whose bit is set must name a valid program. With stageMask 0x5
            // programs[0] and programs[2] are tested, and whatever the other three slots hold is
            // ignored.
            for (uint32_t stage = 0; stage < 5; ++stage)
                if ((method.stageMask & (1u << stage)) != 0 && method.programs[stage] >= c.programCount)
                    return "method program index";
            const auto* templateIndices = reinterpret_cast<const UnalignedU16*>(at(method.templates));
            for (uint32_t k = 0; k < method.templateCount; ++k)
                if (templateIndices[k].value >= c.templateCount)
                    return "method template index";
            const auto* formats = reinterpret_cast<const UnalignedU32*>(at(method.vertexFormats));
            for (uint32_t k = 0; k < method.vertexFormatCount; ++k)
                if (formats[k].value >= kMaxVertexFormats)
                    return "method vertex format";
            const auto* topologies = reinterpret_cast<const UnalignedU32*>(at(method.topologies));
            for (uint32_t k = 0; k < method.topologyCount; ++k)
                if (topologies[k].value >= kTopologyCount)
                    return "method topology";
        }
    }
    const auto* computePackages = reinterpret_cast<const ComputePackage*>(at(c.computePackages));
    for (uint32_t i = 0; i < c.computePackageCount; ++i)
    {
        const ComputePackage& package = computePackages[i];
        if (package.index >= kMaxComputePackages)
            return "compute package index";
        if (package.kernelCount > kMaxComputeKernels)
            return "kernel count";
        const auto* kernels = reinterpret_cast<const ComputeKernel*>(at(package.kernels));
        for (uint32_t k = 0; k < package.kernelCount; ++k)
            if (kernels[k].program >= c.programCount)
                return "kernel program index";
    }
    // State values index the tables that map them to their D3D12 values.
    ShaderDefContents states{};
    // CheckStateValues gets a separate table because the pointers in c are still offsets, while it
    // needs real addresses. Only the three state arrays are filled in. The casts are there because
    // the fields are not const, and its result becomes the result of this function.
    states.blendStates = const_cast<BlendStateRecord*>(blends);
    states.blendStateCount = c.blendStateCount;
    states.depthRasterStates = const_cast<DepthRasterStateRecord*>(depthRasters);
    states.depthRasterStateCount = c.depthRasterStateCount;
    states.samplers = const_cast<SamplerStateRecord*>(samplers);
    states.samplerCount = c.samplerCount;
    return CheckStateValues(states);
}

// Shared by compute and shader packages. The entries must be known to fit before their names are
// looked at.
bool CheckTextures(LayoutCheck& check, const void* stored, uint32_t count)
{
    const auto* textures = check.Array<ShaderTextureEntry>("texture entries", stored, count);
    if (count != 0 && !textures)
        return false;
    for (uint32_t t = 0; t < count; ++t)
        if (!check.Name("texture name", textures[t].name, textures[t].nameLength))
            return false;
    return true;
}

bool CheckLayout(LayoutCheck& check, const ShaderDefContents& c)
{
    // Every test below returns at the first failure, so no array is read unchecked.
#define CHECK_TOP(T, field, count)                                                                                     \
    const T* field = check.Array<T>(#field, c.field, c.count, true);                                                   \
    if (c.count != 0 && !field)                                                                                        \
        return false;
    // Each line declares a local pointer named after its field and leaves CheckLayout with false
    // if the array does not fit. The field's own name is what the log reports, such as "packages".
    // These top-level arrays must also start at a multiple of 8: offset 40 passes and 44 does not.
    // The nested arrays below have no such rule.
    CHECK_TOP(ShaderProgram, programs, programCount)
    CHECK_TOP(ShaderPackage, packages, packageCount)
    CHECK_TOP(ComputePackage, computePackages, computePackageCount)
    CHECK_TOP(ConstantSetRecord, constantSets, constantSetCount)
    CHECK_TOP(PipelineTemplate, templates, templateCount)
    CHECK_TOP(BlendStateRecord, blendStates, blendStateCount)
    CHECK_TOP(DepthRasterStateRecord, depthRasterStates, depthRasterStateCount)
    CHECK_TOP(SamplerStateRecord, samplers, samplerCount)
    CHECK_TOP(AuxiliaryList, auxiliaryLists, auxiliaryListCount)
#undef CHECK_TOP
#define CHECK_SUB(T, name, stored, count)                                                                              \
    const T* name = check.Array<T>(#name, stored, count);                                                              \
    if ((count) != 0 && !name)                                                                                         \
        return false;

    for (uint32_t i = 0; i < c.computePackageCount; ++i)
    {
        const ComputePackage& p = computePackages[i];
        CHECK_SUB(ComputeKernel, kernels, p.kernels, p.kernelCount)
        CHECK_SUB(ShaderDefEntry, computeEntries16, p.entries16, p.entry16Count)
        CHECK_SUB(ConstantSetReference, computeMutables, p.mutables, p.mutableCount)
        CHECK_SUB(GlobalConstantSetBinding, computeGlobals, p.globals, p.globalCount)
        CHECK_SUB(ShaderDefEntry, computeEntries40, p.entries40, p.entry40Count)
        if (!CheckTextures(check, p.textures, p.textureCount))
            return false;
        for (uint32_t k = 0; k < p.kernelCount; ++k)
        {
            CHECK_SUB(UnalignedU32, kernelConstantSets, kernels[k].constantSetIds, kernels[k].constantSetCount)
        }
    }
    for (uint32_t i = 0; i < c.packageCount; ++i)
    {
        const ShaderPackage& p = packages[i];
        CHECK_SUB(ShaderMethod, methods, p.methods, p.methodCount)
        CHECK_SUB(ShaderDefEntry, packageNames, p.names, p.nameCount)
        CHECK_SUB(ConstantSetReference, packageMutables, p.mutables, p.mutableCount)
        CHECK_SUB(GlobalConstantSetBinding, packageGlobals, p.globals, p.globalCount)
        if (!CheckTextures(check, p.textures, p.textureCount))
            return false;
        for (uint32_t m = 0; m < p.methodCount; ++m)
        {
            const ShaderMethod& method = methods[m];
            CHECK_SUB(UnalignedU32, methodConstantSets, method.constantSetIds, method.constantSetCount)
            CHECK_SUB(UnalignedU16, methodTemplates, method.templates, method.templateCount)
            CHECK_SUB(UnalignedU32, methodVertexFormats, method.vertexFormats, method.vertexFormatCount)
            CHECK_SUB(UnalignedU32, methodTopologies, method.topologies, method.topologyCount)
        }
    }
    for (uint32_t i = 0; i < c.constantSetCount; ++i)
    {
        CHECK_SUB(ConstantVariable, variables, constantSets[i].variables, constantSets[i].variableCount)
        for (uint32_t v = 0; v < constantSets[i].variableCount; ++v)
            if (!check.Name("variable name", variables[v].name, variables[v].nameLength))
                return false;
    }
    for (uint32_t i = 0; i < c.auxiliaryListCount; ++i)
    {
        CHECK_SUB(AuxiliaryEntry, auxiliaryEntries, auxiliaryLists[i].entries, auxiliaryLists[i].count)
    }
    for (uint32_t i = 0; i < c.templateCount; ++i)
    {
        CHECK_SUB(PipelineFormatConfig, configs, templates[i].configs, templates[i].configCount)
        CHECK_SUB(TemplateOutput, outputs, templates[i].outputs, templates[i].outputCount)
    }
    // Variant records are claimed like any other array, since their code fields get rewritten, but
    // the code bytes are only tested for bounds.
    for (uint32_t i = 0; i < c.programCount; ++i)
    {
        CHECK_SUB(ShaderVariant, variants, programs[i].variants, programs[i].variantCount)
        for (uint32_t v = 0; v < programs[i].variantCount; ++v)
            if (!check.Blob("shader blob", variants[v].code, variants[v].size))
                return false;
    }
#undef CHECK_SUB
    // Has to come last, when every array and name has been claimed. The walk above may read
    // overlapping records, but it writes nothing.
    return check.Disjoint();
}

// Adds the base whatever the offset is, so an empty array stored as 0 ends up pointing at the
// start of the file, not at null. Users of the records must go by the count, not by the pointer.
template <typename T> T* Relocated(uint8_t* base, T* stored)
{
    return reinterpret_cast<T*>(base + OffsetOf(stored));
}

void RelocateTextures(uint8_t* base, ShaderTextureEntry* textures, uint32_t count)
{
    // An entry without a name keeps its stored value, which is not an address, so nameLength has
    // to be tested before name is used.
    for (uint32_t t = 0; t < count; ++t)
        if (textures[t].nameLength != 0)
            textures[t].name = Relocated(base, textures[t].name);
}

// Only after every check has passed: each pointer field is rewritten exactly once.
void Relocate(uint8_t* base, ShaderDefContents& c)
{
    // The top-level pointers live in the caller's copy of the table, the nested ones in the buffer
    // itself. These come first because the loops below reach their records through them.
    c.programs = Relocated(base, c.programs);
    c.packages = Relocated(base, c.packages);
    c.computePackages = Relocated(base, c.computePackages);
    c.constantSets = Relocated(base, c.constantSets);
    c.templates = Relocated(base, c.templates);
    c.blendStates = Relocated(base, c.blendStates);
    c.depthRasterStates = Relocated(base, c.depthRasterStates);
    c.samplers = Relocated(base, c.samplers);
    c.auxiliaryLists = Relocated(base, c.auxiliaryLists);

    for (uint32_t i = 0; i < c.computePackageCount; ++i)
    {
        ComputePackage& p = c.computePackages[i];
        // A parent's pointer is rewritten before the loop over its children, which follows it.
        // Running any of this a second time would add the base again.
        p.kernels = Relocated(base, p.kernels);
        p.textures = Relocated(base, p.textures);
        p.entries16 = Relocated(base, p.entries16);
        p.mutables = Relocated(base, p.mutables);
        p.globals = Relocated(base, p.globals);
        p.entries40 = Relocated(base, p.entries40);
        for (uint32_t k = 0; k < p.kernelCount; ++k)
            p.kernels[k].constantSetIds = Relocated(base, p.kernels[k].constantSetIds);
        RelocateTextures(base, p.textures, p.textureCount);
    }
    for (uint32_t i = 0; i < c.packageCount; ++i)
    {
        ShaderPackage& p = c.packages[i];
        p.methods = Relocated(base, p.methods);
        p.textures = Relocated(base, p.textures);
        p.names = Relocated(base, p.names);
        p.mutables = Relocated(base, p.mutables);
        p.globals = Relocated(base, p.globals);
        for (uint32_t m = 0; m < p.methodCount; ++m)
        {
            ShaderMethod& method = p.methods[m];
            method.constantSetIds = Relocated(base, method.constantSetIds);
            method.templates = Relocated(base, method.templates);
            method.vertexFormats = Relocated(base, method.vertexFormats);
            method.topologies = Relocated(base, method.topologies);
        }
        RelocateTextures(base, p.textures, p.textureCount);
    }
    for (uint32_t i = 0; i < c.constantSetCount; ++i)
    {
        ConstantSetRecord& set = c.constantSets[i];
        set.variables = Relocated(base, set.variables);
        for (uint32_t v = 0; v < set.variableCount; ++v)
            if (set.variables[v].nameLength != 0)
                set.variables[v].name = Relocated(base, set.variables[v].name);
    }
    for (uint32_t i = 0; i < c.auxiliaryListCount; ++i)
        c.auxiliaryLists[i].entries = Relocated(base, c.auxiliaryLists[i].entries);
    for (uint32_t i = 0; i < c.templateCount; ++i)
    {
        c.templates[i].configs = Relocated(base, c.templates[i].configs);
        c.templates[i].outputs = Relocated(base, c.templates[i].outputs);
    }
    for (uint32_t i = 0; i < c.programCount; ++i)
    {
        ShaderProgram& program = c.programs[i];
        program.variants = Relocated(base, program.variants);
        // The code pointer is rewritten even for a variant of size 0, whose offset was never
        // checked, so the size must be tested before the code is read.
        for (uint32_t v = 0; v < program.variantCount; ++v)
            program.variants[v].code = Relocated(base, program.variants[v].code);
    }
}
} // namespace

// Returns false without a log line when the buffer is too small or its header does not match, and
// with one when a later check fails. After success the nested fields in the buffer hold addresses,
// so the same bytes must not be read again as a package.
bool ReadShaderDef(Platform::MemoryBuffer& buffer, ShaderDefContents& contents)
{
    uint8_t* base = buffer.Data();
    const uint64_t readSize = buffer.Size();
    if (!base || readSize < sizeof(ShaderDefHeader))
        return false;
    ShaderDefHeader header;
    // Copied out because the alignment of the buffer has not been tested yet. The file may be
    // shorter than the buffer but not longer.
    std::memcpy(&header, base, sizeof(header));
    if (std::memcmp(header.magic, kShaderDefMagic, sizeof(header.magic)) != 0 || header.zero != 0 ||
        header.version != kShaderDefVersion || header.fileSize > readSize)
        return false;

    // One line per refused load (loads are rare, so these lines need no budget).
    // Beyond the header the file is checked before anything is followed or rewritten.
    const uint64_t fileSize = header.fileSize;
    // Array offsets are tested for multiples of 8 relative to the base, which says something about
    // real addresses only if the base is aligned as well. The table must start after the header
    // and end within the file.
    if (reinterpret_cast<uintptr_t>(base) % 8 != 0 || header.contentsOffset < sizeof(ShaderDefHeader) ||
        header.contentsOffset + uint64_t{sizeof(ShaderDefContents)} > fileSize)
    {
        RendererLog::Info("Shader package refused: bad %s", "table of contents");
        return false;
    }
    ShaderDefContents local;
    // The offset of the table is not required to be aligned, so it is copied rather than read in
    // place. The copy also leaves the table in the buffer unchanged when its pointers are
    // rewritten.
    std::memcpy(&local, base + header.contentsOffset, sizeof(local));

    LayoutCheck check(base, fileSize);
    // Claiming the header and the table makes any record that lies over them count as an overlap.
    // A non-empty array with a stored offset of 0, for example, is refused because it would cover
    // the header.
    check.Claim(0, sizeof(ShaderDefHeader));
    check.Claim(header.contentsOffset, sizeof(ShaderDefContents));
    if (!CheckLayout(check, local))
    {
        RendererLog::Info("Shader package refused: bad %s", check.Failed());
        return false;
    }
    if (const char* field = CheckValues(local, base))
    {
        RendererLog::Info("Shader package unusable: %s out of range", field);
        return false;
    }
    Relocate(base, local);
    // Assigned only at the end, so a refused package leaves the caller's previous contents as they
    // were.
    contents = local;
    return true;
}
} // namespace Graphics::Internal

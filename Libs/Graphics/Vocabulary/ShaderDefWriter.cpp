/*
 * Turns a package described by real pointers into one contiguous file image, in two passes over
 * the same records. The first pass adds up the exact size, which sets the allocation and the
 * header's size field. The second copies the top-level arrays, then walks the records again,
 * appending their nested arrays, names and shader code and overwriting the pointers in the copies
 * with file offsets. The source records are only read. Both passes must count the same pieces,
 * because the copying does not check the buffer's end.
 */
#include "Graphics/Vocabulary/ShaderDef.h"

#include "Platform/Allocator.h"
#include "Platform/MemoryBuffer.h"

#include <cstring>

namespace Graphics::Internal
{
namespace
{
// Rounds up to a multiple of 8: 13 becomes 16, and 16 stays 16. The callers pass 32-bit sizes, so
// adding 7 cannot wrap.
uint64_t RoundUp8(uint64_t value)
{
    return (value + 7) & ~uint64_t{7};
}

// A pointer field of the written file: the target's offset from the start of the file.
template <typename T> T* AsOffset(uint64_t offset)
{
    return reinterpret_cast<T*>(static_cast<uintptr_t>(offset));
}

uint64_t OffsetOf(const void* encoded)
{
    return reinterpret_cast<uintptr_t>(encoded);
}

// Lengths already include the terminator, so nothing is added per name; an entry with length 0
// adds nothing.
uint64_t TextureNameBytes(const ShaderTextureEntry* entries, uint32_t count)
{
    uint64_t bytes = 0;
    for (uint32_t i = 0; i < count; ++i)
        bytes += entries[i].nameLength;
    return bytes;
}

// Must mirror every Put in WriteShaderDef: a new nested array that is not counted here would be
// written past the buffer. An empty package gives 16 + 136 = 152 bytes.
uint64_t ComputeSize(const ShaderDefContents& c)
{
    uint64_t size = sizeof(ShaderDefHeader) + sizeof(ShaderDefContents);
    // Counts are widened before multiplying, so a huge package shows up as a size above 32 bits
    // instead of wrapping to a small one.
    size += uint64_t{c.programCount} * sizeof(ShaderProgram) + uint64_t{c.packageCount} * sizeof(ShaderPackage) +
            uint64_t{c.computePackageCount} * sizeof(ComputePackage) +
            uint64_t{c.constantSetCount} * sizeof(ConstantSetRecord) +
            uint64_t{c.templateCount} * sizeof(PipelineTemplate) +
            uint64_t{c.blendStateCount} * sizeof(BlendStateRecord) +
            uint64_t{c.samplerCount} * sizeof(SamplerStateRecord) +
            uint64_t{c.depthRasterStateCount} * sizeof(DepthRasterStateRecord) +
            uint64_t{c.auxiliaryListCount} * sizeof(AuxiliaryList);
    for (uint32_t i = 0; i < c.constantSetCount; ++i)
    {
        const ConstantSetRecord& set = c.constantSets[i];
        size += uint64_t{set.variableCount} * sizeof(ConstantVariable);
        for (uint32_t v = 0; v < set.variableCount; ++v)
            size += set.variables[v].nameLength;
    }
    for (uint32_t i = 0; i < c.auxiliaryListCount; ++i)
        size += uint64_t{c.auxiliaryLists[i].count} * sizeof(AuxiliaryEntry);
    for (uint32_t i = 0; i < c.programCount; ++i)
    {
        const ShaderProgram& program = c.programs[i];
        size += uint64_t{program.variantCount} * sizeof(ShaderVariant);
        // Shader code is the one piece counted at its rounded size, matching the footprint passed
        // to Put.
        for (uint32_t v = 0; v < program.variantCount; ++v)
            size += RoundUp8(program.variants[v].size);
    }
    for (uint32_t i = 0; i < c.packageCount; ++i)
    {
        const ShaderPackage& package = c.packages[i];
        // Names, mutables and globals are all 8-byte records.
        size += 8 * (uint64_t{package.nameCount} + package.mutableCount + package.globalCount);
        size += uint64_t{package.methodCount} * sizeof(ShaderMethod);
        size += uint64_t{package.textureCount} * sizeof(ShaderTextureEntry) +
                TextureNameBytes(package.textures, package.textureCount);
        for (uint32_t m = 0; m < package.methodCount; ++m)
        {
            const ShaderMethod& method = package.methods[m];
            // The id, vertex format and topology lists hold 4-byte words, the template list 2-byte
            // ones.
            size += 4 * uint64_t{method.constantSetCount} + 2 * uint64_t{method.templateCount} +
                    4 * uint64_t{method.vertexFormatCount} + 4 * uint64_t{method.topologyCount};
        }
    }
    for (uint32_t i = 0; i < c.computePackageCount; ++i)
    {
        const ComputePackage& package = c.computePackages[i];
        size +=
            8 * (uint64_t{package.entry16Count} + package.mutableCount + package.globalCount + package.entry40Count);
        size += uint64_t{package.kernelCount} * sizeof(ComputeKernel);
        size += uint64_t{package.textureCount} * sizeof(ShaderTextureEntry) +
                TextureNameBytes(package.textures, package.textureCount);
        for (uint32_t k = 0; k < package.kernelCount; ++k)
            size += 4 * uint64_t{package.kernels[k].constantSetCount};
    }
    for (uint32_t i = 0; i < c.templateCount; ++i)
        size += uint64_t{c.templates[i].configCount} * sizeof(PipelineFormatConfig) +
                uint64_t{c.templates[i].outputCount} * sizeof(TemplateOutput);
    return size;
}

// Copies pieces to the cursor, one after the other, and hands back their file offsets.
class Layout
{
public:
    explicit Layout(uint8_t* base) : m_base(base) {}

    // Appends count elements and returns the offset where they start. With count 0 nothing is
    // read, so source may be null, and the result is the current cursor, not 0. A footprint larger
    // than the data reserves the rest as padding: 13 bytes with footprint 16 move the cursor by
    // 16.
    template <typename T> T* Put(const T* source, uint64_t count, uint64_t footprint = 0)
    {
        const uint64_t offset = m_cursor;
        const uint64_t bytes = count * sizeof(T);
        if (bytes > 0)
            std::memcpy(m_base + offset, source, bytes);
        m_cursor += footprint > bytes ? footprint : bytes;
        return AsOffset<T>(offset);
    }
    // Gives the writable copy behind an offset returned by Put, so that its pointer fields can be
    // patched.
    template <typename T> T* At(const T* encoded) const { return reinterpret_cast<T*>(m_base + OffsetOf(encoded)); }
    uint64_t Cursor() const { return m_cursor; }
    void Skip(uint64_t bytes) { m_cursor += bytes; }

private:
    uint8_t* m_base;
    // Starts at 152, past the header and the table of contents, which are written separately.
    uint64_t m_cursor = sizeof(ShaderDefHeader) + sizeof(ShaderDefContents);
};

// Each copied entry still holds its source's name pointer; this replaces it with an offset where
// there is a name.
void PutTextureNames(Layout& layout, ShaderTextureEntry* copies, const ShaderTextureEntry* sources, uint32_t count)
{
    for (uint32_t t = 0; t < count; ++t)
        if (sources[t].nameLength != 0)
            copies[t].name = layout.Put(sources[t].name, sources[t].nameLength);
}
} // namespace

uint64_t WriteShaderDef(Platform::MemoryBuffer& buffer, const ShaderDefContents& c)
{
    const uint64_t size = ComputeSize(c);
    // The header's size field is 32 bits; each caller reports the refusal in its own words.
    if (size > UINT32_MAX)
        return 0;
    // The size is at least 152, so a null Data() here means the allocation failed. The size
    // refusal above comes before Reset and leaves the buffer as it was.
    buffer.Reset(Platform::GetDefaultAllocator(), size);
    if (!buffer.Data())
        return 0;
    uint8_t* base = buffer.Data();
    // Put skips over the padding after shader code without writing it, so those bytes get their
    // zeros here.
    std::memset(base, 0, size);
    buffer.SetSize(size);

    ShaderDefHeader header{};
    std::memcpy(header.magic, kShaderDefMagic, sizeof(header.magic));
    header.contentsOffset = kShaderDefContentsOffset;
    header.version = kShaderDefVersion;
    header.fileSize = static_cast<uint32_t>(size);
    std::memcpy(base, &header, sizeof(header));

    // The copy carries over the counts, the platform and the reserved fields; only the nine array
    // pointers are replaced.
    ShaderDefContents toc = c;
    Layout layout(base);
    // These nine arrays go first because the cursor starts at 152 and each record size is a
    // multiple of 8, which keeps them all 8-aligned. One blend state, for example, moves the
    // cursor from 152 to 184. The packed data that follows gives no such alignment.
    toc.blendStates = layout.Put(c.blendStates, c.blendStateCount);
    toc.computePackages = layout.Put(c.computePackages, c.computePackageCount);
    toc.constantSets = layout.Put(c.constantSets, c.constantSetCount);
    toc.templates = layout.Put(c.templates, c.templateCount);
    toc.samplers = layout.Put(c.samplers, c.samplerCount);
    toc.packages = layout.Put(c.packages, c.packageCount);
    toc.programs = layout.Put(c.programs, c.programCount);
    toc.depthRasterStates = layout.Put(c.depthRasterStates, c.depthRasterStateCount);
    toc.auxiliaryLists = layout.Put(c.auxiliaryLists, c.auxiliaryListCount);

    // The copied records still hold the caller's pointers, so the loops read through the source
    // record and store offsets in the copy.
    ComputePackage* computeCopies = layout.At(toc.computePackages);
    for (uint32_t i = 0; i < c.computePackageCount; ++i)
    {
        const ComputePackage& s = c.computePackages[i];
        ComputePackage& d = computeCopies[i];
        d.globals = layout.Put(s.globals, s.globalCount);
        d.mutables = layout.Put(s.mutables, s.mutableCount);
        d.kernels = layout.Put(s.kernels, s.kernelCount);
        d.entries16 = layout.Put(s.entries16, s.entry16Count);
        d.textures = layout.Put(s.textures, s.textureCount);
        d.entries40 = layout.Put(s.entries40, s.entry40Count);
        // The kernels must already be in the file before their id lists can be appended and linked
        // from the copies.
        ComputeKernel* kernels = layout.At(d.kernels);
        for (uint32_t k = 0; k < s.kernelCount; ++k)
            kernels[k].constantSetIds = layout.Put(s.kernels[k].constantSetIds, s.kernels[k].constantSetCount);
        PutTextureNames(layout, layout.At(d.textures), s.textures, s.textureCount);
    }

    ShaderPackage* packageCopies = layout.At(toc.packages);
    for (uint32_t i = 0; i < c.packageCount; ++i)
    {
        const ShaderPackage& s = c.packages[i];
        ShaderPackage& d = packageCopies[i];
        d.globals = layout.Put(s.globals, s.globalCount);
        d.mutables = layout.Put(s.mutables, s.mutableCount);
        d.methods = layout.Put(s.methods, s.methodCount);
        d.names = layout.Put(s.names, s.nameCount);
        d.textures = layout.Put(s.textures, s.textureCount);
        ShaderMethod* methods = layout.At(d.methods);
        for (uint32_t m = 0; m < s.methodCount; ++m)
        {
            const ShaderMethod& sm = s.methods[m];
            methods[m].constantSetIds = layout.Put(sm.constantSetIds, sm.constantSetCount);
            // Three templates take 6 bytes, so the next list may start off a 4-byte boundary; the
            // byte-packed word types allow that.
            methods[m].templates = layout.Put(sm.templates, sm.templateCount);
            methods[m].vertexFormats = layout.Put(sm.vertexFormats, sm.vertexFormatCount);
            methods[m].topologies = layout.Put(sm.topologies, sm.topologyCount);
        }
        PutTextureNames(layout, layout.At(d.textures), s.textures, s.textureCount);
    }

    ConstantSetRecord* setCopies = layout.At(toc.constantSets);
    for (uint32_t i = 0; i < c.constantSetCount; ++i)
    {
        const ConstantSetRecord& s = c.constantSets[i];
        // Each set's variables are followed directly by their names, before the next set's
        // variables.
        setCopies[i].variables = layout.Put(s.variables, s.variableCount);
        ConstantVariable* variables = layout.At(setCopies[i].variables);
        for (uint32_t v = 0; v < s.variableCount; ++v)
            if (s.variables[v].nameLength != 0)
                variables[v].name = layout.Put(s.variables[v].name, s.variables[v].nameLength);
    }

    AuxiliaryList* auxiliaryCopies = layout.At(toc.auxiliaryLists);
    for (uint32_t i = 0; i < c.auxiliaryListCount; ++i)
        auxiliaryCopies[i].entries = layout.Put(c.auxiliaryLists[i].entries, c.auxiliaryLists[i].count);

    PipelineTemplate* templateCopies = layout.At(toc.templates);
    for (uint32_t i = 0; i < c.templateCount; ++i)
    {
        templateCopies[i].configs = layout.Put(c.templates[i].configs, c.templates[i].configCount);
        templateCopies[i].outputs = layout.Put(c.templates[i].outputs, c.templates[i].outputCount);
    }

    ShaderProgram* programCopies = layout.At(toc.programs);
    for (uint32_t i = 0; i < c.programCount; ++i)
    {
        const ShaderProgram& s = c.programs[i];
        programCopies[i].variants = layout.Put(s.variants, s.variantCount);
        ShaderVariant* variants = layout.At(programCopies[i].variants);
        // Only the footprint is rounded: the variant's size field keeps the true code length, and
        // the code's start is not aligned, since packed data of any length may precede it.
        for (uint32_t v = 0; v < s.variantCount; ++v)
            variants[v].code = layout.Put(s.variants[v].code, s.variants[v].size, RoundUp8(s.variants[v].size));
    }

    // Fills the 136 bytes between the header and the first array, now that the table holds offsets
    // instead of the caller's pointers.
    std::memcpy(base + kShaderDefContentsOffset, &toc, sizeof(toc));
    return size;
}
} // namespace Graphics::Internal

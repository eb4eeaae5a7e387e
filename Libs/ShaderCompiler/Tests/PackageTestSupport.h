/*
 * Describes a written package as text by two separate routes, so that a test can compare the
 * strings. IndependentSummary runs a Python script on the path and captures what it prints.
 * LoadedPackage copies the same bytes into a buffer and lets ReadShaderDef fill in the contents,
 * from which RendererSummary prints its lines. The order of lines, the separators and the number
 * formats are therefore part of the comparison and must change together with the script.
 * RendererSummary follows the pointers in the contents without checking them, so look at the
 * accepted flag first and keep the LoadedPackage alive meanwhile.
 */
#pragma once
// Shared by the package writer's tests: the written file, its independent reader
// (Fixtures/Package/read_package.py) and the same summary made from the renderer's reader.
#include "Graphics/Vocabulary/ShaderDef.h"
#include "Platform/Allocator.h"
#include "Platform/MemoryBuffer.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace PackageTestSupport
{
using namespace Graphics::Internal;

// A path that cannot be opened gives an empty vector, the same as an empty file, because the
// iterators of a failed stream are already at the end. Binary mode keeps the bytes untouched, so
// the vector's size is the size of the file.
inline std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What read_package.py prints for the file, or its error text after "FAILED ".
inline std::string IndependentSummary(const std::string& path)
{
    // The script path is joined from adjacent string literals, so SHADER_COMPILER_FIXTURES must be
    // a literal itself. The quotes keep a path with spaces as one argument, and 2>&1 brings the
    // script's error text into the captured output.
    const std::string command =
        std::string(PYTHON3_EXECUTABLE) + " " SHADER_COMPILER_FIXTURES "/Package/read_package.py '" + path + "' 2>&1";
    std::string output;
    // If the pipe cannot be opened, the result is an empty string, without the FAILED prefix.
    if (std::FILE* pipe = popen(command.c_str(), "r"))
    {
        char chunk[4096];
        size_t count = 0;
        // Collects output longer than one chunk piece by piece. The chunk is not null-terminated,
        // so the append needs the count.
        while ((count = std::fread(chunk, 1, sizeof(chunk), pipe)) > 0)
            output.append(chunk, count);
        // pclose waits for the script and returns its status, so the pipe is read to its end
        // first. Any status but zero puts the prefix in front of what was captured, which then
        // includes the error text.
        if (pclose(pipe) != 0)
            output = "FAILED " + output;
    }
    return output;
}

// The file read by the renderer's reader, kept alive for its records.
struct LoadedPackage
{
    // Owns the memory that the pointers in contents refer to; replacing or freeing it leaves them
    // dangling.
    Platform::MemoryBuffer buffer;
    ShaderDefContents contents{};
    uint64_t size = 0;
    bool accepted = false;

    // A refused file is only recorded in accepted and raises no error here, so a test can also
    // expect the refusal.
    explicit LoadedPackage(const std::string& path)
    {
        const std::vector<uint8_t> bytes = FileBytes(path);
        // Kept from the bytes read, because the buffer below is asked for 8 more than the file
        // holds and could not give the file's length.
        size = bytes.size();
        buffer.Reset(Platform::GetDefaultAllocator(), bytes.size() + 8);
        buffer.Append(bytes.data(), bytes.size());
        accepted = ReadShaderDef(buffer, contents);
    }
    // Turns a pointer from contents back into its distance from the start of the file, so a record
    // 64 bytes in gives 64. The pointer must lie in this buffer, otherwise the subtraction means
    // nothing.
    uint64_t Offset(const void* pointer) const
    {
        return uint64_t(static_cast<const uint8_t*>(pointer) - buffer.Data());
    }
};

// Pads to eight digits, so 255 becomes 0x000000ff. That makes ten characters and the terminator,
// which fits the array.
inline std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08x", value);
    return text;
}

// Calls item with 0 to count - 1 and puts commas between the results, so the items 4, 5 and 6 give
// "4,5,6". An empty list gives "-", which keeps a visible word in that place of the line. The item
// must return a std::string, because two plain character pointers cannot be added.
template <typename T> std::string Join(uint32_t count, T item)
{
    std::string text;
    for (uint32_t i = 0; i < count; ++i)
        text += (i ? "," : "") + item(i);
    return text.empty() ? "-" : text;
}

// The lines read_package.py prints, from the relocated records of the renderer's reader.
inline std::string RendererSummary(const LoadedPackage& p)
{
    const ShaderDefContents& c = p.contents;
    std::ostringstream out;
    out << "size " << p.size << " platform " << c.platform << "\n";
    // The order of the rows is the order of the printed lines. The kinds are the script's words
    // and differ from the members' names: templates print as pipelines, programs as shaders and
    // auxiliaryLists as formats.
    const struct
    {
        const char* kind;
        const void* array;
        uint32_t count;
    } arrays[] = {{"alpha", c.blendStates, c.blendStateCount},
                  {"compute", c.computePackages, c.computePackageCount},
                  {"constants", c.constantSets, c.constantSetCount},
                  {"pipelines", c.templates, c.templateCount},
                  {"samplers", c.samplers, c.samplerCount},
                  {"packages", c.packages, c.packageCount},
                  {"shaders", c.programs, c.programCount},
                  {"z", c.depthRasterStates, c.depthRasterStateCount},
                  {"formats", c.auxiliaryLists, c.auxiliaryListCount}};
    for (const auto& a : arrays)
        out << "array " << a.kind << " offset " << p.Offset(a.array) << " count " << a.count << "\n";
    for (uint32_t i = 0; i < c.blendStateCount; ++i)
    {
        // The small fields are cast to int here and below, because a byte-sized integer would be
        // streamed as a character and not as a number.
        const BlendStateRecord& b = c.blendStates[i];
        out << "alpha number " << int(b.index) << " hash " << Hex(b.nameHash) << " enable " << int(b.blendEnable)
            << " mask " << int(b.writeMask) << " src " << int(b.srcBlend) << " dst " << int(b.destBlend) << "\n";
    }
    // Prints four bytes as eight hex digits without separators, so 1, 2, 3, 255 gives 010203ff.
    // The state lines print the back-face bytes as cw and the front-face bytes as ccw.
    auto stencil = [](const uint8_t* bytes) {
        char text[16];
        std::snprintf(text, sizeof(text), "%02x%02x%02x%02x", bytes[0], bytes[1], bytes[2], bytes[3]);
        return std::string(text);
    };
    for (uint32_t i = 0; i < c.depthRasterStateCount; ++i)
    {
        const DepthRasterStateRecord& z = c.depthRasterStates[i];
        out << "z number " << int(z.index) << " hash " << Hex(z.nameHash) << " enable " << int(z.depthEnable)
            << " write " << int(z.depthWrite) << " func " << int(z.depthFunc) << " cull " << int(z.cullMode) << " cw "
            << stencil(z.backStencil) << " ccw " << stencil(z.frontStencil) << "\n";
    }
    for (uint32_t i = 0; i < c.samplerCount; ++i)
    {
        const SamplerStateRecord& s = c.samplers[i];
        out << "sampler number " << s.index << " hash " << Hex(s.nameHash) << " filters " << int(s.magFilter) << " "
            << int(s.minFilter) << " " << int(s.mipFilter) << " address " << int(s.addressU) << " " << int(s.addressV)
            << " " << int(s.addressW) << " srgb " << int(s.flag) << "\n";
    }
    for (uint32_t i = 0; i < c.templateCount; ++i)
    {
        const PipelineTemplate& t = c.templates[i];
        // True when the outputs begin exactly where the configs end, counting 16 bytes for each
        // config: with configs at offset 200 and a count of 3, the outputs must be at 248.
        const bool after = p.Offset(t.outputs) == p.Offset(t.configs) + 16u * t.configCount;
        out << "pipeline number " << t.index << " hash " << Hex(t.nameHash) << " alpha " << int(t.blendState) << " z "
            << int(t.depthRasterState) << " configs " << t.configCount << " uavs " << t.outputCount
            << " uav_offset_after_configs " << (after ? 1 : 0);
        for (uint32_t k = 0; k < t.configCount; ++k)
        {
            const PipelineFormatConfig& config = t.configs[k];
            out << " ["
                << Join(config.nColorTargets, [&](uint32_t f) { return std::to_string(config.pColorFormats[f]); })
                << " depth " << config.nDepthFormat << "]";
        }
        out << "\n";
    }
    for (uint32_t i = 0; i < c.auxiliaryListCount; ++i)
    {
        const AuxiliaryList& f = c.auxiliaryLists[i];
        out << "format number " << f.index << " hash " << Hex(f.nameHash) << " elements";
        // The words are printed in the order 2, 0, 3, so an entry whose words 2, 0 and 3 are 5, 1
        // and 12 reads 5:1@12.
        for (uint32_t e = 0; e < f.count; ++e)
            out << " " << f.entries[e].words[2] << ":" << f.entries[e].words[0] << "@" << f.entries[e].words[3];
        out << "\n";
    }
    for (uint32_t i = 0; i < c.constantSetCount; ++i)
    {
        const ConstantSetRecord& s = c.constantSets[i];
        out << "constants number " << s.id << " hash " << Hex(s.nameHash) << " kind " << int(s.kind) << " bits "
            << int(s.flags) << " size " << s.size << " entries " << s.variableCount;
        for (uint32_t e = 0; e < s.variableCount; ++e)
        {
            const ConstantVariable& v = s.variables[e];
            char flags[16];
            std::snprintf(flags, sizeof(flags), "0x%x", v.flags);
            // The name pointer is used only when the length is not zero; an unnamed variable is
            // told apart by its hash. The flags are printed without padding, unlike the hashes, so
            // they do not go through Hex.
            out << " [" << (v.nameLength ? v.name : "") << " " << Hex(v.nameHash) << " off " << v.offset << " size "
                << v.size << " flags " << flags << " count " << v.arrayCount << " type " << int(v.elementType)
                << " rows " << int(v.rows) << " vec " << int(v.vectorWidth) << "]";
        }
        out << "\n";
    }
    for (uint32_t i = 0; i < c.programCount; ++i)
    {
        // A program is printed with its position in the array, where the other records print a
        // number stored in them.
        const ShaderProgram& s = c.programs[i];
        out << "shader " << i << " stage " << int(s.stage) << " kind " << int(s.codeForm) << " block "
            << Hex(s.codeBlockHash) << " file " << Hex(s.fileHash) << " entries "
            << Join(s.variantCount,
                    [&](uint32_t v) {
                        // Only the low byte of the kind is printed, so 0x0102 shows as 2. The size
                        // follows after the colon.
                        return std::to_string(s.variants[v].kind & 0xFF) + ":" + std::to_string(s.variants[v].size);
                    })
            << "\n";
    }
    // Builds the part that shader and compute packages have in common. The parameter is generic
    // because the two are different types with equally named members; the samplers are passed
    // separately because that list is called names in one and entries16 in the other.
    auto common = [&](const auto& package, const ShaderDefEntry* samplers, uint8_t samplerCount) {
        std::string text =
            " textures " +
            Join(package.textureCount,
                 [&](uint32_t t) {
                     return Hex(package.textures[t].nameHash) + "@" + std::to_string(package.textures[t].slot);
                 }) +
            " bound " + std::to_string(package.textureBound) + " samplers " +
            Join(samplerCount,
                 [&](uint32_t s) { return Hex(samplers[s].words[0]) + "@" + std::to_string(samplers[s].words[1]); }) +
            " bound " + std::to_string(package.samplerBound) + " globals " +
            Join(package.globalCount,
                 [&](uint32_t g) {
                     return std::to_string(package.globals[g].index) + ":" + std::to_string(package.globals[g].slot);
                 }) +
            " mutables " + Join(package.mutableCount, [&](uint32_t m) {
                return std::to_string(package.mutables[m].id) + ":" + std::to_string(package.mutables[m].slot);
            });
        return text;
    };
    auto dynamic = [](const UnalignedU32* list, uint32_t count) {
        return Join(count, [&](uint32_t k) { return std::to_string(list[k].value); });
    };
    for (uint32_t i = 0; i < c.computePackageCount; ++i)
    {
        const ComputePackage& cp = c.computePackages[i];
        out << "compute number " << cp.index << " hash " << Hex(cp.nameHash)
            << common(cp, cp.entries16, cp.entry16Count) << " uavs " << Join(cp.entry40Count, [&](uint32_t u) {
                   // The slot is taken from the upper half of the second word: 0x00030000 prints
                   // as 3.
                   return Hex(cp.entries40[u].words[0]) + "@" + std::to_string(cp.entries40[u].words[1] >> 16);
               });
        for (uint32_t k = 0; k < cp.kernelCount; ++k)
            out << " [" << Hex(cp.kernels[k].nameHash) << " shader " << cp.kernels[k].program << " dynamic "
                << dynamic(cp.kernels[k].constantSetIds, cp.kernels[k].constantSetCount) << "]";
        out << "\n";
    }
    for (uint32_t i = 0; i < c.packageCount; ++i)
    {
        const ShaderPackage& sp = c.packages[i];
        out << "package number " << sp.index << " hash " << Hex(sp.nameHash) << common(sp, sp.names, sp.nameCount);
        for (uint32_t m = 0; m < sp.methodCount; ++m)
        {
            const ShaderMethod& method = sp.methods[m];
            std::string shaders;
            // Walks bits 0 to 4 of the mask and prints the program of each set bit. A mask of 0x11
            // with program 4 in place 0 and 7 in place 4 gives "4,7". Join cannot leave out an
            // index, so the commas and the "-" for an empty mask are made by hand.
            for (uint32_t s = 0; s < 5; ++s)
                if (method.stageMask & (1u << s))
                    shaders += (shaders.empty() ? "" : ",") + std::to_string(method.programs[s]);
            char stages[16];
            std::snprintf(stages, sizeof(stages), "0x%x", method.stageMask);
            out << " [" << Hex(method.nameHash) << " stages " << stages << " shaders "
                << (shaders.empty() ? "-" : shaders) << " pipelines "
                << Join(method.templateCount, [&](uint32_t k) { return std::to_string(method.templates[k].value); })
                << " formats "
                << Join(method.vertexFormatCount,
                        [&](uint32_t k) { return std::to_string(method.vertexFormats[k].value); })
                << " topologies "
                << Join(method.topologyCount, [&](uint32_t k) { return std::to_string(method.topologies[k].value); })
                << " dynamic " << dynamic(method.constantSetIds, method.constantSetCount) << "]";
        }
        out << "\n";
    }
    return out.str();
}

} // namespace PackageTestSupport

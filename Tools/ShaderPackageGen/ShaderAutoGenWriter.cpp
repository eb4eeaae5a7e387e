// Writes ShaderAutoGen.cpp, the registry's compiled-in tables and lookups, from
// ShaderAutoGenTable.h. It links nothing of the renderer, so the Graphics library can compile
// what it writes.
//   ShaderAutoGenWriter <output file>
#include "ShaderAutoGenTable.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace ShaderPackageGen::AutoGen;

uint32_t ElementCount(const FormatRow& row)
{
    uint32_t count = 0;
    while (count < kMaxFormatElements && row[count].semantic != kNoSemantic)
        ++count;
    return count;
}

// A row is its leading elements, none after the first empty one, offsets rising.
bool CheckTable(std::string& error)
{
    for (uint32_t i = 0; i < kVertexFormatCount; ++i)
    {
        const FormatRow& row = kVertexFormats[i];
        const uint32_t count = ElementCount(row);
        bool ok = count > 0;
        for (uint32_t e = count; e < kMaxFormatElements; ++e)
            ok = ok && row[e].semantic == kNoSemantic;
        for (uint32_t e = 1; e < count; ++e)
            ok = ok && row[e].offset > row[e - 1].offset;
        if (!ok)
        {
            error = "vertex format " + std::to_string(i) + " is not a valid element list";
            return false;
        }
    }
    for (const NamedSet& set : kNamedSets)
    {
        if (set.package >= kShaderPackageCount ||
            (set.mutableSet >= kMutableSetTypeCount && set.mutableSet != kNoMutableSet))
        {
            error = std::string("named set ") + set.name + " names no package or mutable type";
            return false;
        }
    }
    // Each package's texture hashes are one run (the lookup hands out a pointer into it).
    for (size_t i = 1; i < kTextureHashes.size(); ++i)
    {
        for (size_t j = 0; j + 1 < i && kTextureHashes[i].package != kTextureHashes[i - 1].package; ++j)
        {
            if (kTextureHashes[j].package == kTextureHashes[i].package)
            {
                error = "texture hashes of package " + std::to_string(kTextureHashes[i].package) +
                        " are not one run";
                return false;
            }
        }
    }
    return true;
}

void Append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& out, const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    out += line;
}

void WriteVertexFormats(std::string& out)
{
    out += "constexpr Internal::VertexElement kElements[] = {\n";
    uint32_t first[kVertexFormatCount] = {};
    uint32_t total = 0;
    for (uint32_t i = 0; i < kVertexFormatCount; ++i)
    {
        first[i] = total;
        Append(out, "    // %u\n", i);
        for (uint32_t e = 0; e < ElementCount(kVertexFormats[i]); ++e, ++total)
        {
            const Element& element = kVertexFormats[i][e];
            Append(out, "    {%u, %u, %u, 0},\n", element.semantic, element.format, element.offset);
        }
    }
    out += "};\n\nstruct FormatRow\n{\n    uint16_t first;\n    uint16_t count;\n};\n\n";
    Append(out, "constexpr FormatRow kFormats[%u] = {\n", kVertexFormatCount);
    for (uint32_t i = 0; i < kVertexFormatCount; ++i)
        Append(out, "    {%u, %u},\n", first[i], ElementCount(kVertexFormats[i]));
    out += "};\n\n";
}

void WriteTables(std::string& out)
{
    Append(out, "constexpr uint32_t kMutableSetBytes[%u] = {", kMutableSetTypeCount);
    for (uint32_t i = 0; i < kMutableSetTypeCount; ++i)
        Append(out, "%s%u", i ? ", " : "", kMutableSetBytes[i]);
    out += "};\n\nconstexpr NamedShaderSet kNamedSets[] = {\n";
    for (const NamedSet& set : kNamedSets)
        Append(out, "    {\"%s\", %u, %u, %s},\n", set.name, set.package, set.mutableSet,
               set.compute ? "true" : "false");
    out += "};\n\n";

    // Package rows: no dynamic set, no globals, the mutables of the named sets that have one.
    out += "constexpr uint32_t G = kGlobalConstantSetCount;\nconstexpr uint32_t M = kNoMutableSet;\n";
    Append(out, "constexpr PackageConstants kPackageRows[%u] = {\n", kShaderPackageCount);
    for (uint32_t package = 0; package < kShaderPackageCount; ++package)
    {
        uint32_t mutables[4] = {kNoMutableSet, kNoMutableSet, kNoMutableSet, kNoMutableSet};
        uint32_t count = 0;
        for (const NamedSet& set : kNamedSets)
        {
            if (!set.compute && set.package == package && set.mutableSet != kNoMutableSet && count < 4)
                mutables[count++] = set.mutableSet;
        }
        std::string list;
        for (uint32_t m : mutables)
            list += (list.empty() ? "" : ", ") + (m == kNoMutableSet ? std::string("M") : std::to_string(m));
        Append(out, "    {kNoDynamicSet, {G, G, G, G, G, G}, {%s}, %u, 0}, // %u\n", list.c_str(), count,
               package);
    }
    out += "};\n\n";

    Append(out, "constexpr uint32_t kTextureHashes[%zu] = {",
           kTextureHashes.size() ? kTextureHashes.size() : size_t(1));
    for (size_t i = 0; i < kTextureHashes.size(); ++i)
        Append(out, "%s0x%08xu", i ? ", " : "", kTextureHashes[i].nameHash);
    out += kTextureHashes.empty() ? "0};\n" : "};\n";
    out += "} // namespace\n\n";
}

template <class Rows, class Value>
void WritePackageSwitch(std::string& out, const char* signature, const Rows& rows, Value value,
                        const char* none)
{
    Append(out, "%s\n{\n    switch (package)\n    {\n", signature);
    std::vector<uint32_t> done;
    for (const auto& row : rows)
    {
        if (std::find(done.begin(), done.end(), row.package) != done.end())
            continue;
        done.push_back(row.package);
        Append(out, "    case %u:\n        switch (nameHash)\n        {\n", row.package);
        for (const auto& other : rows)
        {
            if (other.package == row.package)
                Append(out, "        case 0x%08xu:\n            return %s;\n", other.nameHash,
                       value(other).c_str());
        }
        out += "        default:\n            break;\n        }\n        break;\n";
    }
    Append(out, "    default:\n        (void)nameHash;\n        break;\n    }\n    return %s;\n}\n\n", none);
}

void WriteLookups(std::string& out)
{
    out += "bool InitVertexFormats()\n{\n    bool all = true;\n"
           "    for (uint32_t i = 0; i < kVertexFormatCount; ++i)\n"
           "        all = Internal::RegisterVertexFormat(i, &kElements[kFormats[i].first], "
           "kFormats[i].count) && all;\n"
           "    return all;\n}\n\n";

    out +=
        "int32_t GetSamplerSlotByHash(uint32_t package, uint32_t nameHash)\n{\n    switch (package)\n    {\n";
    uint32_t done[std::size(kSamplerSlots)] = {};
    uint32_t doneCount = 0;
    for (const SamplerSlot& row : kSamplerSlots)
    {
        if (std::find(done, done + doneCount, row.package) != done + doneCount)
            continue;
        done[doneCount++] = row.package;
        Append(out, "    case %u:\n        switch (nameHash)\n        {\n", row.package);
        for (const SamplerSlot& slot : kSamplerSlots)
        {
            if (slot.package == row.package)
                Append(out, "        case 0x%08xu:\n            return %d;\n", slot.nameHash, slot.slot);
        }
        out += "        }\n        break;\n";
    }
    out += "    }\n    return -1;\n}\n\n";

    out += "const uint32_t* GetMutableSetDesc(uint32_t index, const uint32_t** desc, uint32_t* size)\n{\n"
           "    const uint32_t* found = index < kMutableSetTypeCount ? &kMutableSetBytes[index] : nullptr;\n"
           "    if (desc)\n        *desc = found;\n    if (size)\n        *size = found ? *found : 0;\n"
           "    return found;\n}\n\n";

    out += "const NamedShaderSet* FindNamedShaderSet(const char* name)\n{\n    if (!name)\n        return "
           "nullptr;\n"
           "    for (const NamedShaderSet& set : kNamedSets)\n    {\n"
           "        if (std::strcmp(set.name, name) == 0)\n            return &set;\n    }\n    return "
           "nullptr;\n}\n\n";

    out += "const PackageConstants* GetPackageConstants(uint32_t package)\n{\n"
           "    return package < kShaderPackageCount ? &kPackageRows[package] : nullptr;\n}\n\n";

    // Switches on the package, then on the hash: one jump each, whatever the table's size.
    WritePackageSwitch(out, "uint32_t GetMethodByHash(uint32_t package, uint32_t nameHash)", kNamedMethods,
                       [](const NamedMethod& row) { return std::to_string(row.method) + "u"; }, "kUnknownMethod");
    WritePackageSwitch(out, "int32_t GetTextureSlotByHash(uint32_t package, uint32_t nameHash)",
                       kNamedTextureSlots, [](const NamedTextureSlot& row) { return std::to_string(row.slot); },
                       "-1");

    out += "uint32_t GetVertexFormatByHash(uint32_t nameHash)\n{\n    switch (nameHash)\n    {\n";
    for (const NamedVertexFormat& row : kNamedVertexFormats)
        Append(out, "    case 0x%08xu:\n        return %u;\n", row.nameHash, row.format);
    out += "    default:\n        return 0;\n    }\n}\n\n";

    // Each package's hashes are one run of the array.
    out += "uint32_t GetTextureHashes(uint32_t package, const uint32_t** first)\n{\n"
           "    uint32_t start = 0, count = 0;\n    switch (package)\n    {\n";
    for (size_t i = 0; i < kTextureHashes.size();)
    {
        size_t end = i;
        while (end < kTextureHashes.size() && kTextureHashes[end].package == kTextureHashes[i].package)
            ++end;
        Append(out, "    case %u:\n        start = %zu;\n        count = %zu;\n        break;\n",
               kTextureHashes[i].package, i, end - i);
        i = end;
    }
    out +=
        "    default:\n        break;\n    }\n"
        "    if (first)\n        *first = count ? &kTextureHashes[start] : nullptr;\n    return count;\n}\n";
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: ShaderAutoGenWriter <output file>\n");
        return 2;
    }
    std::string error;
    if (!CheckTable(error))
    {
        std::fprintf(stderr, "ShaderAutoGenWriter: %s\n", error.c_str());
        return 1;
    }
    std::string out =
        "// Written at build time by ShaderAutoGenWriter (Tools/ShaderPackageGen) from its table.\n"
        "// Do not edit: change ShaderAutoGenTable.h.\n"
        "#include \"Graphics/ShaderRegistry.h\"\n\n"
        "#include \"Graphics/D3D12/InputLayouts.h\"\n\n#include <cstring>\n\n"
        "namespace Graphics::ShaderRegistry\n{\nnamespace\n{\n";
    Append(out,
           "static_assert(kVertexFormatCount == %u && kShaderPackageCount == %u && kMutableSetTypeCount == "
           "%u &&\n"
           "              kNoMutableSet == %u, \"the registry header and the generated tables differ\");\n\n",
           kVertexFormatCount, kShaderPackageCount, kMutableSetTypeCount, kNoMutableSet);
    WriteVertexFormats(out);
    WriteTables(out);
    WriteLookups(out);
    out += "} // namespace Graphics::ShaderRegistry\n";

    // Written beside, then renamed: a build never sees half a file.
    const std::string temporary = std::string(argv[1]) + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
    {
        std::fprintf(stderr, "ShaderAutoGenWriter: cannot open %s\n", temporary.c_str());
        return 1;
    }
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    if (std::fclose(file) != 0 || !written || std::rename(temporary.c_str(), argv[1]) != 0)
    {
        std::fprintf(stderr, "ShaderAutoGenWriter: cannot write %s\n", argv[1]);
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}

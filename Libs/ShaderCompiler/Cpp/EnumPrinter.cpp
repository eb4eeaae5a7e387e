// Enum declarations and the lookups that map a name's FNV-1a hash to its enumerator and back.
#include "ShaderCompiler/Cpp/CppPrinter.h"

#include <unordered_map>

namespace VYK
{

// Builds the text of C++ enums and of the generated functions that turn a name's hash into an
// enumerator and an enumerator into its name. Add fills a CppEnum and tracks whether its ordinals
// run without gaps or repeats; PrintEnum and PrintEnumLookups later read that flag to decide on
// the COUNT entry and the name switch. PrintEnumPrototypes and PrintEnumLookups have to keep
// matching signatures, since one declares what the other defines. Slot and method enums, whose
// ordinals may run backwards, go through PrintPackageSlotLookups instead, which nests a switch
// over the enumerators inside one over the packages.
CppEnum::CppEnum(std::string enumName, std::string enumPrefix, const char* enumScope, bool withAutoCount)
    : name(std::move(enumName)), scope(enumScope ? enumScope : ""), prefix(std::move(enumPrefix)),
      autoCount(withAutoCount)
{
}

// The flag is cleared here and not set again, so one irregular entry marks the enum for good. With
// base 0, ordinals 0, 1, 3 clear it at the third entry, where 2 was expected.
void CppEnum::Add(std::string shortName, int32_t ordinal, std::string fullName)
{
    const int32_t expected = entries.empty() ? base : entries.back().ordinal + 1;
    if (ordinal != expected)
        consecutive = false;
    entries.push_back({std::move(shortName), ordinal, std::move(fullName)});
}

// Ends in "::" or is empty, so callers can paste it in front of a type or enumerator without
// testing for a scope.
std::string CppEnum::Qualifier() const
{
    return scope.empty() ? std::string() : scope + "::";
}

// Reports the first pair of different full names that share a hash; they would become equal case
// labels in one generated switch, which does not compile. A repeated identical name does not count
// as a collision, and the outputs stay untouched when the result is false.
bool FindHashCollision(const CppEnum& e, std::string& first, std::string& second)
{
    std::unordered_map<uint32_t, const std::string*> seen;
    for (const CppEnumEntry& entry : e.entries)
    {
        // emplace leaves an existing element alone, so on a clash the iterator still leads to the
        // earlier name. The map holds pointers into e.entries, which stay valid because the enum
        // is not changed during the loop.
        const auto [at, added] = seen.emplace(HashName(entry.fullName), &entry.fullName);
        if (!added && *at->second != entry.fullName)
        {
            first = *at->second;
            second = entry.fullName;
            return true;
        }
    }
    return false;
}

// Returns the number of characters appended, which lets a caller copy exactly this enum from the
// end of the text into another printer.
int CppPrinter::PrintEnum(const CppEnum& e, int indent)
{
    const std::string pad(size_t(indent), ' ');
    const char* I = pad.c_str();
    const char* P = e.prefix.c_str();
    const size_t before = m_text.size();
    Print("%senum %s {", I, e.name.c_str());
    // The extra row is reserved for COUNT and stays unfilled when that entry is not wanted.
    TextRows rows(e.entries.size() + 1);
    for (size_t i = 0; i < e.entries.size(); ++i)
        rows.Print(i, "\n%s    %s%s\t = %d,", I, P, e.entries[i].shortName.c_str(), e.entries[i].ordinal);
    // Base plus size is one past the last ordinal only while the ordinals are consecutive: 0, 1, 2
    // give COUNT = 3, but 0, 1, 5 would also give 3, below the last enumerator.
    if (e.consecutive && e.autoCount)
        rows.Print(e.entries.size(), "\n%s    %s%s\t = %d", I, P, "COUNT", e.base + int32_t(e.entries.size()));
    rows.AlignColumns();
    rows.AppendTo(*this);
    Print("\n%s};\n", I);
    return int(m_text.size() - before);
}

// The scope qualifies the types but not the function names, so two enums of the same name in
// different scopes would both declare getEnumByHash_ with that name, differing in return type
// alone, which C++ rejects.
void CppPrinter::PrintEnumPrototypes(const CppEnum& e)
{
    const std::string q = e.Qualifier();
    Print("\n%s%s getEnumByHash_%s( uint32 hash );", q.c_str(), e.name.c_str(), e.name.c_str());
    Print("\nconst char* getEnumName_%s( %s%s eEnum );\n", e.name.c_str(), q.c_str(), e.name.c_str());
}

// The hash switch is keyed on the full name, while the name switch returns prefix plus short name.
// A returned name therefore hashes back to its enumerator only where the two spellings agree.
void CppPrinter::PrintEnumLookups(const CppEnum& e)
{
    const std::string qualifier = e.Qualifier();
    const char* Q = qualifier.c_str();
    const char* N = e.name.c_str();
    const char* P = e.prefix.c_str();
    const size_t count = e.entries.size();
    Print("\n%s%s getEnumByHash_%s( uint32 hash ){", Q, N, N);
    // An enum without entries gets a plain assert in place of a switch.
    if (count)
    {
        Print("\n    switch(hash){");
        TextRows rows(count + 1);
        for (size_t i = 0; i < count; ++i)
        {
            const CppEnumEntry& entry = e.entries[i];
            rows.Print(i, "\n    case 0x%x:\treturn %s%s%s;\t// \"%s\"", HashName(entry.fullName), Q, P,
                       entry.shortName.c_str(), entry.fullName.c_str());
        }
        rows.Print(count, "\n    default:\tPlatform_Assert(false);\t// Unknown hash! Was the string correct?");
        rows.AlignColumns();
        rows.AppendTo(*this);
        Print("\n    }\n");
    }
    else
        Print("\n    Platform_Assert(false);\t// This enum has no known entries.");
    // The generated function still needs a return value after the assert in the default row, hence
    // the cast of 0.
    Print("\n    return static_cast<%s%s>(0);", Q, N);
    Print("\n}\n");

    Print("\nconst char* getEnumName_%s( %s%s eEnum ){", N, Q, N);
    // Repeated ordinals would give duplicate case labels, so no name switch is written for them. A
    // mere gap such as 0, 2 clears the flag too and has the same effect; the hash switch above is
    // unaffected because its labels are hashes.
    if (!e.consecutive)
        Print("\n    Platform_Assert( false ); // Enum has overlapping ordinals");
    else if (count)
    {
        Print("\n\tswitch(eEnum){");
        TextRows rows(count + 1);
        for (size_t i = 0; i < count; ++i)
        {
            const char* S = e.entries[i].shortName.c_str();
            rows.Print(i, "\n    case %s%s%s:\treturn \"%s%s\";", Q, P, S, P, S);
        }
        rows.Print(count, "\n    default:\tPlatform_Assert(false);\t// Unknown enum value!");
        rows.AlignColumns();
        rows.AppendTo(*this);
        Print("\n    }");
    }
    else
        Print("\n    Platform_Assert(false);\t// This enum has no known entries.");
    Print("\n    return NULL;");
    Print("\n}\n");
}

namespace
{

// What differs between the six per-package lookups.
struct SlotLookup
{
    // Pointers to members let one loop pick the enum and its presence flag out of whichever
    // package it is visiting.
    const CppEnum PackageSlotEnums::*member;
    bool PackageSlotEnums::*present;
    bool byHash;
    bool skipLast; // the NUM_ entry gets no case
    // Used as a format string whose single %s receives the package enum's type; the other texts
    // are printed through "%s" and may hold percent signs.
    const char* head;
    const char* defaultRow;
    const char* outerDefault;
    // Stands in for the whole switch when no package has entries; the tail follows in both cases
    // and closes the function.
    const char* emptyText;
    const char* tail;
};

constexpr const char* kPackageIds = "SHADERPACKAGE_IDS";

// The functions are printed in table order, a hash lookup followed by the name lookup for the same
// enum. Only the texture rows set skipLast, so sampler and method lookups also accept the NUM_
// entry.
constexpr SlotLookup kSlotLookups[] = {
    {&PackageSlotEnums::samplerSlots, &PackageSlotEnums::hasSamplerSlots, true, false,
     "\nuint getEnumByHash_SP_SAMPLER_SLOT ( %s shaderpackage, uint32 hash ){",
     "\n        default: \treturn -1; \t// Unknown hash! Was the string correct?",
     "\n    default:\n        Platform_Assert(false); \t// Unknown enum value! Does that ShaderPackage contain this enum?",
     "\n    return MAX_UNSIGNED_INT; \t// No shaderpackages contain sampler slots",
     "\n    return MAX_UNSIGNED_INT;\n}"},
    {&PackageSlotEnums::samplerSlots, &PackageSlotEnums::hasSamplerSlots, false, false,
     "\n const char* getEnumName_SP_SAMPLER_SLOT ( %s shaderpackage, uint eEnumValue ){",
     "\n        default: \treturn 0; \t// Unknown enum value!",
     "\n    default:\n        return 0; \t// Unknown enum value! Does that ShaderPackage contain this enum?",
     "\n    return 0; \t// No shaderpackages contain sampler slots", "\n    return 0;\n}"},
    {&PackageSlotEnums::textureSlots, &PackageSlotEnums::hasTextureSlots, true, true,
     "\nuint getEnumByHash_SP_TEXTURE_SLOT ( %s shaderpackage, uint32 hash ){", "\n        default: \treturn -1;",
     "\n    default:\n        Platform_Assert(false); \t// Unknown enum value! Does that ShaderPackage contain this enum?",
     "\n    return MAX_UNSIGNED_INT; \t// No shaderpackages contain texture slots",
     "\n    return MAX_UNSIGNED_INT;\n}"},
    {&PackageSlotEnums::textureSlots, &PackageSlotEnums::hasTextureSlots, false, true,
     "\n const char* getEnumName_SP_TEXTURE_SLOT ( %s shaderpackage, uint eEnumValue ){",
     "\n        default: \treturn 0; \t// Unknown enum value!",
     "\n    default:\n        return 0; \t// Unknown enum value! Does that ShaderPackage contain this enum?",
     "\n    return 0; \t// No shaderpackages contain texture slots", "\n    return 0;\n}"},
    {&PackageSlotEnums::shaderMethods, &PackageSlotEnums::hasShaderMethods, true, false,
     "\nuint getEnumByHash_SP_SHADER_METHOD ( %s shaderpackage, uint32 hash ){",
     "\n        default: \treturn MAX_UNSIGNED_INT; \t// Unknown hash! Was the string correct?",
     "\n    default:\n        return MAX_UNSIGNED_INT; \t// Unknown enum value! Does that ShaderPackage contain this enum?",
     "\n    return MAX_UNSIGNED_INT; \t// No shaderpackages contain shader methods",
     "\n    return MAX_UNSIGNED_INT;\n}"},
    {&PackageSlotEnums::shaderMethods, &PackageSlotEnums::hasShaderMethods, false, false,
     "\n const char* getEnumName_SP_SHADER_METHOD ( %s shaderpackage, uint eEnumValue ){",
     "\n        default: \treturn 0; \t// Unknown enum value!",
     "\n    default:\n       return 0; \t// Unknown enum value! Does that ShaderPackage contain this enum?",
     "\n    return 0; \t// No shaderpackages contain shader methods", "\n    return 0;\n}"},
};

} // namespace

void CppPrinter::PrintPackageSlotLookups(const std::vector<PackageSlotEnums>& packages)
{
    for (const SlotLookup& lookup : kSlotLookups)
    {
        Print(lookup.head, kPackageIds);
        bool anyEntries = false;
        // A package counts only if the enum is present and holds entries, which avoids printing an
        // outer switch with no cases.
        for (const PackageSlotEnums& package : packages)
            anyEntries |= package.*lookup.present && !(package.*lookup.member).entries.empty();
        if (!anyEntries)
        {
            Print("%s", lookup.emptyText);
            Print("%s", lookup.tail);
            continue;
        }
        Print("\n    switch ( shaderpackage ){");
        for (const PackageSlotEnums& package : packages)
        {
            // A package without this enum gets no case, so at run time its id lands in the outer
            // default.
            if (!(package.*lookup.present))
                continue;
            const CppEnum& e = package.*lookup.member;
            const char* K = package.packageName.c_str();
            const char* kind = e.name.c_str();
            Print("\n    case %s%s:", "SP_", K);
            Print("%s", lookup.byHash ? "\n        switch ( hash ){" : "\n        switch ( eEnumValue ){");
            // For texture enums holding b = 1, a = 0 and NUM_TEXTURE_SLOTS = 2, this leaves two
            // cases. The empty test keeps the unsigned size from wrapping below zero.
            const size_t cases = lookup.skipLast && !e.entries.empty() ? e.entries.size() - 1 : e.entries.size();
            TextRows rows(cases + 1);
            for (size_t i = 0; i < cases; ++i)
            {
                const char* name = e.entries[i].shortName.c_str();
                if (lookup.byHash)
                    rows.Print(i, "\n        case 0x%x: \treturn %s::%s::%s; \t// \"%s\"",
                               HashName(e.entries[i].fullName), K, kind, name, name);
                else
                    rows.Print(i, "\n        case %s::%s::%s: \treturn \"%s\";", K, kind, name, name);
            }
            rows.Print(cases, "%s", lookup.defaultRow);
            rows.AlignColumns();
            rows.AppendTo(*this);
            // No break is written because each inner row, the default included, returns; control
            // cannot run on into the next package's case.
            Print("\n        }");
        }
        Print("%s", lookup.outerDefault);
        Print("\n    }");
        Print("%s", lookup.tail);
    }
}

} // namespace VYK

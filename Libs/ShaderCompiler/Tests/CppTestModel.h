/*
 * Gives tests a definition set to fill record by record and runs the header writer on it. The add
 * functions append a new record to a list and return its pointer, so a test can set further fields
 * before it writes anything. BuildHeader hands back the texts alone, while HeaderRun also keeps
 * the context and its MD5 for tests that look at what the writer left there. The writer reads the
 * set when it is called, so records added later don't show in texts already built.
 */
#pragma once
// Small definition models built by hand for the C++ writers' tests: records are made as the
// extraction makes them and released with the set. Names are literals or texts the model
// keeps alive.
#include "ShaderCompiler/Cpp/CppOutputContext.h"
#include "ShaderCompiler/Model/DefinitionSet.h"
#include "ShaderCompiler/Model/Records.h"

#include <deque>
#include <string>

namespace CppTestModel
{

struct Model
{
    VYK::DefinitionSet set;
    std::deque<std::string> texts; // keeps generated names alive

    // Runs before the constructor body of a derived model, which can therefore add records
    // straight away.
    Model() { set.Init(); }

    // Adding to the end of a deque doesn't move the strings already in it, so earlier pointers
    // stay valid. In a vector, growth could move short strings and leave their names dangling.
    const char* Keep(std::string text)
    {
        texts.push_back(std::move(text));
        return texts.back().c_str();
    }

    // Stores the name pointer as it is, so a generated name has to go through Keep first.
    template <typename T> T* Named(VYK::resizable_array<T*>& list, const char* name)
    {
        T* record = VYK::NewRecord<T>();
        record->name = name;
        // Taken before the append, so the first record of a list gets 0.
        record->index = int32_t(list.Count());
        list.Append(record);
        return record;
    }

    VYK::Pipeline* AddPipeline(const char* name) { return Named(set.pipelines, name); }
    VYK::AlphaState* AddAlphaState(const char* name) { return Named(set.alphaStates, name); }
    VYK::ZState* AddZState(const char* name) { return Named(set.zStates, name); }
    VYK::SamplerState* AddSamplerState(const char* name) { return Named(set.samplerStates, name); }
    VYK::ShaderPackage* AddShaderPackage(const char* name) { return Named(set.shaderPackages, name); }
    VYK::ComputePackage* AddComputePackage(const char* name) { return Named(set.computePackages, name); }
    VYK::VertexFormat* AddVertexFormat(const char* name) { return Named(set.vertexFormats, name); }

    // Numbered per kind as the driver numbers them.
    VYK::ConstantSet* AddConstantSet(const char* name, uint32_t kindBits)
    {
        VYK::ConstantSet* constants = VYK::NewRecord<VYK::ConstantSet>();
        constants->name = name;
        constants->kindBits = kindBits;
        int32_t sameKind = 0;
        // The comparison adds 1 for each earlier set of the same kind. Global, mutable, global
        // thus get the indices 0, 0 and 1.
        for (const VYK::ConstantSet* other : set.constantSets)
            sameKind += KindOf(other->kindBits) == KindOf(kindBits);
        constants->index = sameKind;
        set.constantSets.Append(constants);
        return constants;
    }

    // Global wins if both bits are set, and a set with neither bit falls into a third kind with
    // its own numbering.
    static int KindOf(uint32_t bits)
    {
        return (bits & VYK::kConstantSetGlobal) ? 0 : (bits & VYK::kConstantSetMutable) ? 1 : 2;
    }

    // Puts the set at a fixed first register and marks it as placed. Unlike Named, it assigns no
    // index.
    template <typename Set> Set* AddResourceSet(VYK::resizable_array<Set*>& list, const char* name, uint64_t base)
    {
        Set* resource = VYK::NewRecord<Set>();
        resource->name = name;
        resource->registers.start = base;
        resource->registers.placed = 1;
        list.Append(resource);
        return resource;
    }
    VYK::SamplerSet* AddSamplerSet(const char* name, uint64_t base)
    {
        return AddResourceSet(set.samplerSets, name, base);
    }
    VYK::TextureSet* AddTextureSet(const char* name, uint64_t base)
    {
        return AddResourceSet(set.textureSets, name, base);
    }
    VYK::UAVSet* AddUavSet(const char* name, uint64_t base) { return AddResourceSet(set.uavSets, name, base); }

    // Appends to the list the caller passes in, so the method belongs to whichever record owns
    // that list.
    VYK::ShaderMethod* AddMethod(VYK::resizable_array<VYK::ShaderMethod*>& methods, const char* name)
    {
        VYK::ShaderMethod* method = VYK::NewRecord<VYK::ShaderMethod>();
        method->name = name;
        methods.Append(method);
        return method;
    }
};

// By default a single float that is not an array. The index is left for AddVariables to fill in.
inline VYK::SetVariable Variable(const char* name, int32_t baseType = VYK::kTypeFloat, uint32_t rows = 1,
                                 uint32_t columns = 1, uint32_t arrayCount = 1, uint32_t flags = 0)
{
    VYK::SetVariable variable;
    variable.name = name;
    variable.baseType = baseType;
    variable.rows = rows;
    variable.columns = columns;
    variable.arrayCount = arrayCount;
    variable.flags = flags;
    return variable;
}

template <typename Set> void AddVariables(Set* set, std::initializer_list<VYK::SetVariable> variables)
{
    // The loop variable is a copy because the elements of an initializer list are const and the
    // index must be written. Numbering goes on from the variables already there: after three, the
    // next gets 3.
    for (VYK::SetVariable variable : variables)
    {
        variable.index = int32_t(set->variables.Count());
        set->variables.Append(variable);
    }
}

// The header and fingerprinted text of a model; false when the writer refused it.
struct HeaderResult
{
    bool written = false;
    std::string header;
    std::string fingerprinted;
};

inline HeaderResult BuildHeader(const VYK::DefinitionSet& set, VYK::Target target = VYK::TARGET_DX12,
                                const char* output = "out/ShaderAutoGen")
{
    Hash::MD5 md5;
    VYK::CppOutputContext context(output, md5);
    HeaderResult result;
    result.written = VYK::BuildHeaderText(context, set, target, result.header, result.fingerprinted);
    return result;
}

// The header of a model with the context the writer filled.
struct HeaderRun
{
    // Members are built in the order of their declaration, so md5 has to stay above context, which
    // takes it in its constructor. The texts exist by the time the body runs.
    explicit HeaderRun(const VYK::DefinitionSet& set, const char* output = "ShaderAutoGen") : context(output, md5)
    {
        written = VYK::BuildHeaderText(context, set, VYK::TARGET_DX12, header, fingerprinted);
    }

    Hash::MD5 md5;
    VYK::CppOutputContext context;
    std::string header;
    std::string fingerprinted;
    bool written = false;
};

} // namespace CppTestModel

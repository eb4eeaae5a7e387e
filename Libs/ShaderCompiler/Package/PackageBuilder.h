#pragma once
// The binary shader package writer: builds every record of the finished model in an arena
// of its own, with real pointers, and hands the directory to the renderer's serialiser,
// which lays the file out and turns the pointers into offsets.
#include "Graphics/Vocabulary/ShaderDef.h"
#include "ShaderCompiler/Containers/ResizableArray.h"
#include "ShaderCompiler/Package/NameList.h"
#include "ShaderCompiler/ShaderCompiler.h"
#include "Types/ChunkAllocator.h"

#include <cstdint>
#include <cstring>

namespace VYK
{

struct DefinitionSet;
struct SetUsage;
struct ShaderMethod;

// The longest package file name the driver forms ("%s_%s.bs").
inline constexpr size_t kMaxPackageFileName = 255;

struct PackageBuilder
{
    const DefinitionSet* model = nullptr;
    Graphics::Internal::ShaderDefContents directory{};
    Types::ChunkAllocator arena;
    NameList names;
    Target target = TARGET_DX12;
    // By stage-shader number: the shader's position in the package, -1 for none.
    resizable_array<int32_t> shaderMap;
    bool outOfMemory = false; // the arena refused a block: nothing is written
    bool failed = false;      // a record cannot be represented: reported, nothing is written

    // Arena blocks, left as the arena gives them (Cleared zero-fills). Null after a refusal.
    template <typename T> T* Take(uint64_t count);
    template <typename T> T* Cleared(uint64_t count);
    // A copy of the text in the arena.
    const char* CopyText(const char* text, uint32_t length);

    void BuildAlphaStates();
    void BuildZStates();
    void BuildPipelines();
    void BuildSamplerStates();
    void BuildVertexFormats();
    void BuildConstantSets();
    void BuildShaders();
    void BuildComputePackages();
    void BuildShaderPackages();

    // The package a slot list belongs to, for the messages.
    struct PackagePlace
    {
        const char* name;
        const char* fileName;
        uint32_t line;
    };
    // Shared by both package kinds; each stores the count (and the bound).
    Graphics::Internal::ShaderTextureEntry* BuildTextureSlots(const SetUsage& sets, uint8_t& count, uint8_t& bound,
                                                              const PackagePlace& at);
    Graphics::Internal::ShaderDefEntry* BuildSamplerSlots(const SetUsage& sets, uint8_t& count, uint8_t& bound,
                                                          const PackagePlace& at);
    Graphics::Internal::GlobalConstantSetBinding* BuildGlobalRefs(const SetUsage& sets, uint8_t& count,
                                                                  const PackagePlace& at);
    Graphics::Internal::ConstantSetReference* BuildMutableRefs(const SetUsage& sets, uint8_t& count,
                                                               const PackagePlace& at);
    Graphics::Internal::ShaderDefEntry* BuildUavSlots(const SetUsage& sets, uint8_t& count, const PackagePlace& at);
    Graphics::Internal::UnalignedU32* BuildDynamicSetList(const ShaderMethod& method, uint16_t& count);
    // The fields both package records share: slots, name, number and set references.
    template <typename Record, typename Package>
    void BuildPackageFields(Record& record, const Package& package,
                            Graphics::Internal::ShaderDefEntry* Record::*samplers, uint8_t Record::*samplerCount);

    // Metal: the shader's code entries name the packages that use it. False on a refusal.
    bool BuildMetalFunctionNames(Graphics::Internal::ShaderProgram& program, const struct StageShader& shader);

    // The position of a stage shader in the package's shader array.
    uint32_t ShaderIndex(const struct StageShader* shader) const;
    // Reports a count that does not fit its 8-bit field and fails the package.
    bool FitsInByte(uint32_t count, const char* what, const PackagePlace& at);
};

template <typename T> T* PackageBuilder::Take(uint64_t count)
{
    if (count == 0)
        return nullptr;
    T* block = static_cast<T*>(arena.Allocate(count * sizeof(T)));
    if (!block)
        outOfMemory = true;
    return block;
}

template <typename T> T* PackageBuilder::Cleared(uint64_t count)
{
    T* block = Take<T>(count);
    if (block)
        std::memset(static_cast<void*>(block), 0, count * sizeof(T));
    return block;
}

// The package platform byte of a target; false for the targets without a package kind.
bool PackagePlatformOf(Target target, uint32_t& platform);

// `BsResourceType` of a texture or UAV variable's base type.
uint8_t ResourceTypeOf(int32_t baseType);

// Writes the package of the finished model as "<folder>/<file name>". 0 on success, 1 when
// the target has no package kind, a record cannot be represented or the file cannot be
// written (each but the first with its message).
int WriteShaderPackage(Target target, const DefinitionSet& model, const char* folder, const char* fileName);

// Serialises the builder's directory and writes the file; true when written.
bool WritePackageFile(PackageBuilder& builder, const char* folder, const char* fileName);

} // namespace VYK

#pragma once
// The program's compiled-in knowledge of the shader package: the vertex formats, the shader sets
// application code constructs by name, the mutable constant-set sizes and the name-hash lookups.
// They forward to the module the build generates from our shader sources (Data/Shaders), compiled
// in ShaderAutoGenModule.cpp, which checks the counts here against the module's.
#include <cstdint>

namespace Graphics::ShaderRegistry
{
inline constexpr uint32_t kVertexFormatCount = 38;
inline constexpr uint32_t kShaderPackageCount = 80;
inline constexpr uint32_t kMutableSetTypeCount = 12;
inline constexpr uint32_t kNoMutableSet = 12;
inline constexpr uint32_t kGlobalConstantSetCount = 27;
inline constexpr uint32_t kUnknownMethod = 0xFFFFFFFFu;

// Registers the 38 vertex formats in slots 0-37; false if any was refused.
bool InitVertexFormats();

// Sampler slot of the named sampler in a package; -1 when the package has no such slot.
int32_t GetSamplerSlotByHash(uint32_t package, uint32_t nameHash);

// Byte size of mutable constant-set type index; null / 0 past the last type. Either output may
// be null.
const uint32_t* GetMutableSetDesc(uint32_t index, const uint32_t** desc, uint32_t* size);

// A shader set constructed by name: its package (compute package when compute is set) and the
// mutable constant-set type it creates (kNoMutableSet for none).
struct NamedShaderSet
{
    const char* name;
    uint32_t package;
    uint32_t mutableSet;
    bool compute;
};
// The named set, or null for an unknown or null name.
const NamedShaderSet* FindNamedShaderSet(const char* name);

// Per shader package: its dynamic constant-set type, global and mutable constant-set indices
// (13 words, as the package's constant tables are laid out).
inline constexpr uint32_t kNoDynamicSet = 23;
inline constexpr uint32_t kMaxMutablesPerPackage = 4;
struct PackageConstants
{
    uint32_t dynamics;    // kNoDynamicSet: none
    uint32_t globals[6];  // kGlobalConstantSetCount: none
    uint32_t mutables[4]; // kNoMutableSet: none
    uint32_t mutableCount;
    uint32_t globalCount;
};
static_assert(sizeof(PackageConstants) == 13 * sizeof(uint32_t));
// Null past the last package.
const PackageConstants* GetPackageConstants(uint32_t package);
// kNoDynamicSet past the last package.
uint32_t GetPackageDynamicSet(uint32_t package);
// The package's mutable count; first (may be null) set to its first mutable index, null past the last.
uint32_t GetPackageMutables(uint32_t package, const uint32_t** first);

// Name-hash lookups (the hash of the exact, case-sensitive name). An unknown hash or package
// gives method kUnknownMethod, texture slot -1, vertex format 0, no texture hashes (first set
// to null).
uint32_t GetMethodByHash(uint32_t package, uint32_t nameHash);
int32_t GetTextureSlotByHash(uint32_t package, uint32_t nameHash);
uint32_t GetVertexFormatByHash(uint32_t nameHash);
uint32_t GetTextureHashes(uint32_t package, const uint32_t** first);

// What a constructed shader set holds: its package, instance handle and the mutable constant
// sets it created.
struct ShaderPackageInstanceView
{
    uint32_t package;
    uint16_t instance;
    uint32_t reserved;
    const char* name;
    uint16_t mutables[kMaxMutablesPerPackage];
};
struct ComputePackageInstanceView
{
    uint8_t package;
    uint8_t zero;
    uint16_t instance;
    const char* name;
    uint16_t mutables[kMaxMutablesPerPackage]; // none are made for compute sets
};
// Creates the named set's mutable constant sets, then its instance. False, with nothing left
// created and the view cleared, for an unknown name, a name of the other kind, or a refusal.
bool ConstructShaderSet(const char* name, ShaderPackageInstanceView& view);
bool ConstructComputeSet(const char* name, ComputePackageInstanceView& view);
// Releases what a constructor created; the view is cleared.
void DestroyShaderSet(ShaderPackageInstanceView& view);
void DestroyComputeSet(ComputePackageInstanceView& view);

// Compiles our shader sources again (named from the working directory) into the folder's
// package, then rebuilds the shader programs and pipeline states from it (states, templates and
// constant sets stay). The caller has waited for the GPU. False, with the current shaders kept,
// when the compile fails or the package cannot be read or used.
bool ReloadShaderAutoGen(const char* shaderBinaryDir);
// The reload's second half: rebuilds from package bytes, which are copied and kept until the
// next reload. False, with the current shaders kept, when the renderer refuses them.
bool ReloadPackageBytes(const void* bytes, uint64_t size);

// The folders graphics start-up and shader reload are given: the user folder, then the folder
// holding the package. Paths longer than the buffers are cut.
inline constexpr uint32_t kInitPathLength = 260;
struct VextralInitParams
{
    char16_t pUserDir[kInitPathLength];
    char16_t pShaderBinaryDefDir[kInitPathLength];
};
// Both folders set to folder (may be null: empty).
VextralInitParams MakeInitParams(const char16_t* folder);
// Graphics start-up (the generated init): loads the package from pShaderBinaryDefDir and builds
// what it describes (vertex formats first). False, with nothing left, when it is missing or not
// usable.
bool initVextral_ShaderAutoGen(const VextralInitParams& params);
// ReloadShaderAutoGen with the package folder of params.
bool ReloadShaderAutoGen(const VextralInitParams& params);
} // namespace Graphics::ShaderRegistry

#pragma once
// The program's compiled-in knowledge of the shader package: the vertex formats, the shader sets
// application code constructs by name, the mutable constant-set sizes and the name-hash lookups.
#include <cstdint>

namespace Graphics::ShaderRegistry
{
inline constexpr uint32_t kVertexFormatCount = 38;
inline constexpr uint32_t kShaderPackageCount = 78;
inline constexpr uint32_t kMutableSetTypeCount = 8;
inline constexpr uint32_t kNoMutableSet = 8;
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
} // namespace Graphics::ShaderRegistry

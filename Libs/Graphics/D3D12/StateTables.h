#pragma once
// The renderer's blend, depth/raster and sampler tables, filled from the shader package's state
// records (package values mapped to their D3D12 values), and read by pipeline-state creation.
#include "D3D12/D3D12States.h"

#include <cstdint>

namespace Graphics::Internal
{
struct BlendStateRecord;
struct DepthRasterStateRecord;
struct SamplerStateRecord;
struct ShaderDefContents;

struct BlendStateEntry
{
    D3D12_BLEND_DESC desc;
    float blendFactor[4];
};

struct DepthRasterStateEntry
{
    D3D12_RASTERIZER_DESC raster;
    D3D12_DEPTH_STENCIL_DESC depthStencil;
    uint8_t needsDepthView; // depth or stencil enabled
};

struct SamplerStateEntry
{
    D3D12_SAMPLER_DESC desc;
    uint32_t flag; // the package's flag byte, carried along
};

// Value lists of the package, in index order (the names the compiler prints).
inline constexpr uint8_t kBlendFactorCount = 14;
inline constexpr uint8_t kBlendOpCount = 5;
inline constexpr uint8_t kComparisonCount = 8;
inline constexpr uint8_t kStencilOpCount = 8;
inline constexpr uint8_t kCullModeCount = 3;
inline constexpr uint8_t kAddressModeCount = 4;
inline constexpr uint8_t kFilterCount = 4;
inline constexpr uint8_t kFilterLinear = 2;
inline constexpr uint8_t kFilterAniso = 3;

D3D12_BLEND MapBlendFactor(uint8_t value);
D3D12_BLEND_OP MapBlendOp(uint8_t value);
D3D12_COMPARISON_FUNC MapComparison(uint8_t value);
D3D12_STENCIL_OP MapStencilOp(uint8_t value);
D3D12_CULL_MODE MapCullMode(uint8_t value);
D3D12_TEXTURE_ADDRESS_MODE MapAddressMode(uint8_t value);

// The first state value of the package outside its list, named; null when all are known.
// Values are checked at load (they index the mapping tables above).
const char* CheckStateValues(const ShaderDefContents& contents);

// Fill the entry at the record's index (checked at load).
void CreateBlendStateAtHandle(const BlendStateRecord& record);
void CreateZRastStateAtHandle(const DepthRasterStateRecord& record);
void CreateSamplerStateAtHandle(const SamplerStateRecord& record);
// Every state record of a read package.
void FillStateTables(const ShaderDefContents& contents);
// Renderer start-up: every entry back to zero until a package fills them.
void ClearStateTables();

const BlendStateEntry& GetBlendState(uint32_t index);             // 0-63
const DepthRasterStateEntry& GetDepthRasterState(uint32_t index); // 0-63
const SamplerStateEntry& GetSamplerState(uint32_t index);         // 0-11
} // namespace Graphics::Internal

/*
 * Turns the render-state records of a shader package into D3D12 descriptors and keeps them in
 * three fixed tables shared by the whole process. CheckStateValues looks for values the mapping
 * functions do not know, while FillStateTables sends each record through its create function,
 * which translates the values and overwrites one entry. The getters then hand out references into
 * the same tables by index. Filling does not empty the tables first, so ClearStateTables has to
 * run between packages if entries of the earlier one must not remain.
 */
#include "Graphics/D3D12/StateTables.h"

#include "Graphics/Vocabulary/ShaderDef.h"

#include <cmath>
#include <cstring>

namespace Graphics::Internal
{
namespace
{
// Indexed by the package's value, so the order is part of the data format. It differs from the
// D3D12 enum: 6 is DEST_COLOR here, ahead of DEST_ALPHA at 8, whereas D3D12 numbers DEST_ALPHA
// first.
constexpr D3D12_BLEND kBlendFactors[kBlendFactorCount] = {D3D12_BLEND_ZERO,         D3D12_BLEND_ONE,
                                                          D3D12_BLEND_SRC_COLOR,    D3D12_BLEND_INV_SRC_COLOR,
                                                          D3D12_BLEND_SRC_ALPHA,    D3D12_BLEND_INV_SRC_ALPHA,
                                                          D3D12_BLEND_DEST_COLOR,   D3D12_BLEND_INV_DEST_COLOR,
                                                          D3D12_BLEND_DEST_ALPHA,   D3D12_BLEND_INV_DEST_ALPHA,
                                                          D3D12_BLEND_BLEND_FACTOR, D3D12_BLEND_INV_BLEND_FACTOR,
                                                          D3D12_BLEND_SRC1_COLOR,   D3D12_BLEND_INV_SRC1_COLOR};
// Plain subtract comes last, as value 4; value 1 is the reversed subtract.
constexpr D3D12_BLEND_OP kBlendOps[kBlendOpCount] = {D3D12_BLEND_OP_ADD, D3D12_BLEND_OP_REV_SUBTRACT,
                                                     D3D12_BLEND_OP_MIN, D3D12_BLEND_OP_MAX, D3D12_BLEND_OP_SUBTRACT};
constexpr D3D12_CULL_MODE kCullModes[kCullModeCount] = {D3D12_CULL_MODE_BACK, D3D12_CULL_MODE_FRONT,
                                                        D3D12_CULL_MODE_NONE};
// Clamp is 1 and mirror 2, the other way round from D3D12, so adding one to the value would swap
// them.
constexpr D3D12_TEXTURE_ADDRESS_MODE kAddressModes[kAddressModeCount] = {
    D3D12_TEXTURE_ADDRESS_MODE_WRAP, D3D12_TEXTURE_ADDRESS_MODE_CLAMP, D3D12_TEXTURE_ADDRESS_MODE_MIRROR,
    D3D12_TEXTURE_ADDRESS_MODE_BORDER};

struct Tables
{
    BlendStateEntry blend[kMaxBlendStates];
    DepthRasterStateEntry depthRaster[kMaxDepthRasterStates];
    SamplerStateEntry sampler[kMaxSamplerStates];
};

// The tables are built zeroed on the first call and stay at one address until the process ends, so
// references from the getters never dangle, though their contents change with a refill or a clear.
Tables& GetTables()
{
    static Tables s_tables{};
    return s_tables;
}

// The descriptor wants fail, depth-fail, pass, function, hence the shuffled indices. Bytes {2, 0,
// 0, 1} give REPLACE on pass, KEEP on both failures and the LESS comparison.
D3D12_DEPTH_STENCILOP_DESC MapStencilFace(const uint8_t bytes[4])
{
    // Package order: pass, fail, depth-fail, function.
    return {MapStencilOp(bytes[1]), MapStencilOp(bytes[2]), MapStencilOp(bytes[0]), MapComparison(bytes[3])};
}

bool StencilFaceKnown(const uint8_t bytes[4])
{
    return bytes[0] < kStencilOpCount && bytes[1] < kStencilOpCount && bytes[2] < kStencilOpCount &&
           bytes[3] < kComparisonCount;
}
} // namespace

D3D12_BLEND MapBlendFactor(uint8_t value)
{
    return value < kBlendFactorCount ? kBlendFactors[value] : D3D12_BLEND_ZERO;
}
D3D12_BLEND_OP MapBlendOp(uint8_t value)
{
    return value < kBlendOpCount ? kBlendOps[value] : D3D12_BLEND_OP_ADD;
}
// Package values follow the D3D12 order but start at 0 where D3D12 starts at 1: 3 becomes 4,
// LESS_EQUAL. An unknown value lets everything pass.
D3D12_COMPARISON_FUNC MapComparison(uint8_t value)
{
    return value < kComparisonCount ? static_cast<D3D12_COMPARISON_FUNC>(value + 1) : D3D12_COMPARISON_FUNC_ALWAYS;
}
// Same shift by one as MapComparison: 2 becomes 3, REPLACE. An unknown value leaves the stencil
// buffer unchanged.
D3D12_STENCIL_OP MapStencilOp(uint8_t value)
{
    return value < kStencilOpCount ? static_cast<D3D12_STENCIL_OP>(value + 1) : D3D12_STENCIL_OP_KEEP;
}
D3D12_CULL_MODE MapCullMode(uint8_t value)
{
    return value < kCullModeCount ? kCullModes[value] : D3D12_CULL_MODE_NONE;
}
D3D12_TEXTURE_ADDRESS_MODE MapAddressMode(uint8_t value)
{
    return value < kAddressModeCount ? kAddressModes[value] : D3D12_TEXTURE_ADDRESS_MODE_WRAP;
}

// Returns the name of the first kind of value that is out of range, or null when all are known. It
// changes nothing in the tables. The mapping functions would quietly replace such a value with a
// fallback, so this is where a bad one can be noticed.
const char* CheckStateValues(const ShaderDefContents& c)
{
    for (uint32_t i = 0; i < c.blendStateCount; ++i)
    {
        const BlendStateRecord& b = c.blendStates[i];
        if (b.srcBlend >= kBlendFactorCount || b.destBlend >= kBlendFactorCount ||
            b.srcBlendAlpha >= kBlendFactorCount || b.destBlendAlpha >= kBlendFactorCount)
            return "blend factor";
        if (b.blendOp >= kBlendOpCount || b.blendOpAlpha >= kBlendOpCount)
            return "blend operation";
    }
    for (uint32_t i = 0; i < c.depthRasterStateCount; ++i)
    {
        const DepthRasterStateRecord& d = c.depthRasterStates[i];
        if (d.depthFunc >= kComparisonCount)
            return "depth comparison";
        if (d.cullMode >= kCullModeCount)
            return "cull mode";
        uint8_t back[4];
        uint8_t front[4];
        std::memcpy(back, d.backStencil, 4);
        std::memcpy(front, d.frontStencil, 4);
        if (!StencilFaceKnown(back) || !StencilFaceKnown(front))
            return "stencil operation";
    }
    for (uint32_t i = 0; i < c.samplerCount; ++i)
    {
        const SamplerStateRecord& s = c.samplers[i];
        if (s.magFilter >= kFilterCount || s.minFilter >= kFilterCount || s.mipFilter >= kFilterCount)
            return "sampler filter";
        if (s.addressU >= kAddressModeCount || s.addressV >= kAddressModeCount || s.addressW >= kAddressModeCount)
            return "sampler address mode";
        if (s.comparison >= kComparisonCount)
            return "sampler comparison";
    }
    return nullptr;
}

// The index wraps at the table size, so records whose indices differ by a multiple of it share an
// entry and the last one written wins.
void CreateBlendStateAtHandle(const BlendStateRecord& record)
{
    BlendStateEntry& entry = GetTables().blend[record.index % kMaxBlendStates];
    entry = {};
    entry.desc.AlphaToCoverageEnable = record.alphaToCoverage != 0;
    // With independent blending off, D3D12 applies RenderTarget[0] to every bound target, so only
    // that element is filled.
    entry.desc.IndependentBlendEnable = 0;
    D3D12_RENDER_TARGET_BLEND_DESC& target = entry.desc.RenderTarget[0];
    target.BlendEnable = record.blendEnable != 0;
    target.LogicOpEnable = 0;
    target.SrcBlend = MapBlendFactor(record.srcBlend);
    target.DestBlend = MapBlendFactor(record.destBlend);
    target.BlendOp = MapBlendOp(record.blendOp);
    target.SrcBlendAlpha = MapBlendFactor(record.srcBlendAlpha);
    target.DestBlendAlpha = MapBlendFactor(record.destBlendAlpha);
    target.BlendOpAlpha = MapBlendOp(record.blendOpAlpha);
    target.LogicOp = D3D12_LOGIC_OP_NOOP;
    target.RenderTargetWriteMask = record.writeMask;
    std::memcpy(entry.blendFactor, record.blendFactor, sizeof(entry.blendFactor));
}

void CreateZRastStateAtHandle(const DepthRasterStateRecord& record)
{
    DepthRasterStateEntry& entry = GetTables().depthRaster[record.index % kMaxDepthRasterStates];
    entry = {};
    D3D12_RASTERIZER_DESC& raster = entry.raster;
    raster.FillMode = D3D12_FILL_MODE_SOLID;
    raster.CullMode = MapCullMode(record.cullMode);
    // Counter-clockwise triangles are front faces, which decides what the cull mode removes and
    // which stencil face applies.
    raster.FrontCounterClockwise = 1;
    // Truncated toward zero; a bias outside the int range (or NaN) is taken as 0.
    const float bias = record.depthBias;
    // 2147483520 is the largest float below 2^31. Converting a float outside the int range is
    // undefined, so the test must come before the cast. A bias of -1.9 becomes -1.
    raster.DepthBias = (std::isfinite(bias) && std::fabs(bias) < 2147483520.0f) ? static_cast<int32_t>(bias) : 0;
    raster.DepthClipEnable = 1;
    raster.ConservativeRaster = D3D12_CONSERVATIVE_RASTERIZATION_MODE_OFF;

    D3D12_DEPTH_STENCIL_DESC& ds = entry.depthStencil;
    ds.DepthEnable = record.depthEnable != 0;
    ds.DepthWriteMask = record.depthWrite != 0 ? D3D12_DEPTH_WRITE_MASK_ALL : D3D12_DEPTH_WRITE_MASK_ZERO;
    ds.DepthFunc = MapComparison(record.depthFunc);
    ds.StencilEnable = record.stencilEnable != 0;
    ds.StencilReadMask = record.stencilReadMask;
    ds.StencilWriteMask = record.stencilWriteMask;
    uint8_t back[4];
    uint8_t front[4];
    std::memcpy(back, record.backStencil, 4);
    std::memcpy(front, record.frontStencil, 4);
    ds.FrontFace = MapStencilFace(front);
    ds.BackFace = MapStencilFace(back);
    // Set when either test is on, since stencil alone also needs a depth-stencil view.
    entry.needsDepthView = (record.depthEnable != 0 || record.stencilEnable != 0) ? 1 : 0;
}

void CreateSamplerStateAtHandle(const SamplerStateRecord& record)
{
    SamplerStateEntry& entry = GetTables().sampler[record.index % kMaxSamplerStates];
    entry = {};
    uint32_t filter = 0;
    // One anisotropic stage makes the whole filter anisotropic, and the other stages' settings are
    // dropped. Otherwise each linear stage sets its own bit: linear min and mag with point mip
    // give 0x10 | 0x4 = 0x14.
    if (record.magFilter == kFilterAniso || record.minFilter == kFilterAniso || record.mipFilter == kFilterAniso)
        filter = D3D12_FILTER_ANISOTROPIC;
    else
        filter = (record.minFilter == kFilterLinear ? 0x10u : 0u) | (record.magFilter == kFilterLinear ? 0x4u : 0u) |
                 (record.mipFilter == kFilterLinear ? 0x1u : 0u);
    // 0x80 selects the comparison form of the filter, turning 0x14 into 0x94. Comparison 0 means
    // an ordinary sampler; its ComparisonFunc still maps to NEVER, but a filter without this bit
    // ignores it.
    if (record.comparison != 0)
        filter |= 0x80u;
    entry.desc.Filter = static_cast<D3D12_FILTER>(filter);
    entry.desc.AddressU = MapAddressMode(record.addressU);
    entry.desc.AddressV = MapAddressMode(record.addressV);
    entry.desc.AddressW = MapAddressMode(record.addressW);
    entry.desc.MipLODBias = record.mipLodBias;
    entry.desc.MaxAnisotropy = record.maxAnisotropy;
    entry.desc.ComparisonFunc = MapComparison(record.comparison);
    entry.desc.MinLOD = record.minLod;
    entry.desc.MaxLOD = record.maxLod;
    entry.flag = record.flag;
}

// The three tables are independent, so their order is free. Within one table record order matters:
// a later record with the same index replaces the earlier entry completely.
void FillStateTables(const ShaderDefContents& c)
{
    for (uint32_t i = 0; i < c.depthRasterStateCount; ++i)
        CreateZRastStateAtHandle(c.depthRasterStates[i]);
    for (uint32_t i = 0; i < c.blendStateCount; ++i)
        CreateBlendStateAtHandle(c.blendStates[i]);
    for (uint32_t i = 0; i < c.samplerCount; ++i)
        CreateSamplerStateAtHandle(c.samplers[i]);
}

// The index wraps as it does on writing, so the same number finds the same entry. A slot that was
// never filled yields the zeroed entry, not an error.
const BlendStateEntry& GetBlendState(uint32_t index)
{
    return GetTables().blend[index % kMaxBlendStates];
}
const DepthRasterStateEntry& GetDepthRasterState(uint32_t index)
{
    return GetTables().depthRaster[index % kMaxDepthRasterStates];
}
const SamplerStateEntry& GetSamplerState(uint32_t index)
{
    return GetTables().sampler[index % kMaxSamplerStates];
}

// Overwrites the contents in place, so references already handed out stay valid but now read
// cleared entries.
void ClearStateTables()
{
    GetTables() = Tables{};
}
} // namespace Graphics::Internal

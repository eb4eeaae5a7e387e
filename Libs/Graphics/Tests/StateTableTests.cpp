/*
 * Checks that the engine's small state numbers become the right D3D12 values, and that the name
 * and vertex format lookups agree with them. The state tests fill a record, pass it to a create
 * call and read the same slot back through the matching getter, so the record's index is the link
 * between the two. The slots live in tables behind free functions, not in a fixture, and the
 * looped cases overwrite one slot again and again. The name tests only read their tables, forwards
 * by index and backwards by name.
 */
#include "Graphics/Vocabulary/ShaderNames.h"
#include "Graphics/D3D12/StateTables.h"
#include "Graphics/Vocabulary/ShaderDef.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using namespace Graphics::Internal;

// The expected filter is a sum of D3D12 bits: 0x01 for linear mip, 0x04 for linear mag, 0x10 for
// linear min, 0x40 for anisotropic and 0x80 for comparison. The last case has linear mag and min,
// point mip and a comparison, so 0x04 + 0x10 + 0x80 = 0x94. Anisotropic in a single field, even
// the mip, gives the full 0x55. Comparison 0 leaves the 0x80 bit out and reads back as NEVER.
TEST(StateTableTest, SamplerFilters)
{
    struct Case
    {
        uint8_t mag, min, mip, comparison;
        uint32_t filter;
        D3D12_COMPARISON_FUNC function;
    };
    // Filters: 0 none, 1 point, 2 linear, 3 anisotropic. Comparison 1 = ZhqCMP_LESS.
    const Case cases[] = {
        {1, 1, 1, 0, 0x00, D3D12_COMPARISON_FUNC_NEVER},  {2, 2, 2, 0, 0x15, D3D12_COMPARISON_FUNC_NEVER},
        {2, 1, 1, 0, 0x04, D3D12_COMPARISON_FUNC_NEVER},  {1, 2, 1, 0, 0x10, D3D12_COMPARISON_FUNC_NEVER},
        {1, 1, 2, 0, 0x01, D3D12_COMPARISON_FUNC_NEVER},  {3, 2, 2, 0, 0x55, D3D12_COMPARISON_FUNC_NEVER},
        {1, 1, 3, 0, 0x55, D3D12_COMPARISON_FUNC_NEVER},  {3, 3, 3, 1, 0xD5, D3D12_COMPARISON_FUNC_LESS},
        {2, 2, 1, 7, 0x94, D3D12_COMPARISON_FUNC_ALWAYS},
    };
    for (const Case& test : cases)
    {
        // The four digits name the failing case, for example 2217 for the last one.
        SCOPED_TRACE(testing::Message() << int(test.mag) << int(test.min) << int(test.mip) << int(test.comparison));
        SamplerStateRecord record{};
        // Slot 11 is written anew for each case, so a field that the create call left alone would
        // show the previous case's value.
        record.index = 11;
        record.magFilter = test.mag;
        record.minFilter = test.min;
        record.mipFilter = test.mip;
        record.comparison = test.comparison;
        record.addressU = 0;
        record.addressV = 1;
        // Address mode 3 is border, not the third entry of the D3D12 enum, so the mode needs a
        // real mapping and not just an offset of one.
        record.addressW = 3;
        record.maxAnisotropy = 8;
        record.minLod = 1.0f;
        record.maxLod = 9.0f;
        // Not a D3D12 setting: the byte has to come back unchanged beside the description.
        record.flag = 0xA5;
        CreateSamplerStateAtHandle(record);
        const SamplerStateEntry& entry = GetSamplerState(11);
        EXPECT_EQ(uint32_t(entry.desc.Filter), test.filter);
        EXPECT_EQ(entry.desc.ComparisonFunc, test.function);
        EXPECT_EQ(entry.desc.AddressU, D3D12_TEXTURE_ADDRESS_MODE_WRAP);
        EXPECT_EQ(entry.desc.AddressV, D3D12_TEXTURE_ADDRESS_MODE_CLAMP);
        EXPECT_EQ(entry.desc.AddressW, D3D12_TEXTURE_ADDRESS_MODE_BORDER);
        EXPECT_EQ(entry.desc.MaxAnisotropy, 8u);
        EXPECT_EQ(entry.desc.MaxLOD, 9.0f);
        EXPECT_EQ(entry.flag, 0xA5u);
    }
}

// One record drives both the rasterizer and the depth-stencil half of an entry, so both are
// checked after a single create call.
TEST(StateTableTest, DepthRasterStates)
{
    struct Case
    {
        float bias;
        int32_t expected;
    };
    // The float bias becomes an integer by dropping the fraction: -2.9 gives -2, where rounding
    // down would give -3. 1e20 does not fit in 32 bits, and a bare cast of it would be undefined
    // in C++, so it has to come out as 0.
    const Case cases[] = {{2.9f, 2}, {-2.9f, -2}, {0.0f, 0}, {1e20f, 0}};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.bias);
        DepthRasterStateRecord record{};
        record.index = 63;
        record.depthBias = test.bias;
        record.cullMode = 0; // ZhqCULL_CW
        record.depthFunc = 3;
        record.stencilEnable = 1;
        // The byte order is pass, fail, depth fail, function. Back {2, 1, 0, 7} therefore reads as
        // REPLACE, ZERO, KEEP, ALWAYS. The front face gets different values so that swapped faces
        // are noticed.
        const uint8_t back[4] = {2, 1, 0, 7};
        const uint8_t front[4] = {7, 6, 5, 1};
        std::memcpy(record.backStencil, back, 4);
        std::memcpy(record.frontStencil, front, 4);
        CreateZRastStateAtHandle(record);
        const DepthRasterStateEntry& entry = GetDepthRasterState(63);
        EXPECT_EQ(entry.raster.DepthBias, test.expected);
        EXPECT_EQ(entry.raster.CullMode, D3D12_CULL_MODE_BACK);
        EXPECT_EQ(entry.raster.FillMode, D3D12_FILL_MODE_SOLID);
        // Culling and winding belong together: cull mode 0 maps to BACK only with
        // counter-clockwise triangles as the front.
        EXPECT_EQ(entry.raster.FrontCounterClockwise, 1);
        EXPECT_EQ(entry.raster.DepthClipEnable, 1);
        EXPECT_EQ(entry.depthStencil.DepthFunc, D3D12_COMPARISON_FUNC_LESS_EQUAL);
        EXPECT_EQ(entry.depthStencil.DepthWriteMask, D3D12_DEPTH_WRITE_MASK_ZERO);
        EXPECT_EQ(entry.depthStencil.BackFace.StencilPassOp, D3D12_STENCIL_OP_REPLACE);
        EXPECT_EQ(entry.depthStencil.BackFace.StencilFailOp, D3D12_STENCIL_OP_ZERO);
        EXPECT_EQ(entry.depthStencil.BackFace.StencilDepthFailOp, D3D12_STENCIL_OP_KEEP);
        EXPECT_EQ(entry.depthStencil.BackFace.StencilFunc, D3D12_COMPARISON_FUNC_ALWAYS);
        EXPECT_EQ(entry.depthStencil.FrontFace.StencilPassOp, D3D12_STENCIL_OP_DECR);
        EXPECT_EQ(entry.depthStencil.FrontFace.StencilFunc, D3D12_COMPARISON_FUNC_LESS);
        EXPECT_EQ(entry.needsDepthView, 1); // stencil alone asks for a depth view
    }
    // The engine's order runs backwards through the D3D12 enum, where NONE is 1, FRONT is 2 and
    // BACK is 3.
    const D3D12_CULL_MODE culls[3] = {D3D12_CULL_MODE_BACK, D3D12_CULL_MODE_FRONT, D3D12_CULL_MODE_NONE};
    for (uint8_t i = 0; i < 3; ++i)
        EXPECT_EQ(MapCullMode(i), culls[i]);
}

TEST(StateTableTest, BlendStatesMapFactorsAndOperations)
{
    // The first six factors are the D3D12 value minus one; after that the order differs. Indices 6
    // and 7 are the destination colour pair (9, 10), while 8 and 9 are the destination alpha pair
    // (7, 8).
    const D3D12_BLEND factors[14] = {D3D12_BLEND(1),  D3D12_BLEND(2),  D3D12_BLEND(3),  D3D12_BLEND(4), D3D12_BLEND(5),
                                     D3D12_BLEND(6),  D3D12_BLEND(9),  D3D12_BLEND(10), D3D12_BLEND(7), D3D12_BLEND(8),
                                     D3D12_BLEND(14), D3D12_BLEND(15), D3D12_BLEND(16), D3D12_BLEND(17)};
    for (uint8_t i = 0; i < 14; ++i)
        EXPECT_EQ(MapBlendFactor(i), factors[i]) << int(i);
    // SUBTRACT comes last in the engine's list, so index 4 maps to 2 and indices 1 to 3 map to 3
    // to 5.
    const D3D12_BLEND_OP ops[5] = {D3D12_BLEND_OP(1), D3D12_BLEND_OP(3), D3D12_BLEND_OP(4), D3D12_BLEND_OP(5),
                                   D3D12_BLEND_OP(2)};
    for (uint8_t i = 0; i < 5; ++i)
        EXPECT_EQ(MapBlendOp(i), ops[i]) << int(i);

    // Values are given by position, so reordering the record's fields changes this test silently.
    // 40 is the slot, 7 the write mask, the 4 and 5 the colour factors and the last 4 the alpha
    // operation.
    BlendStateRecord record{{0.25f, 0.5f, 0.75f, 1.0f}, 40, 1, 7, 1, 4, 5, 1, 1, 0, 0, 4, {}};
    CreateBlendStateAtHandle(record);
    const BlendStateEntry& entry = GetBlendState(40);
    EXPECT_EQ(entry.desc.AlphaToCoverageEnable, 1);
    EXPECT_EQ(entry.desc.IndependentBlendEnable, 0);
    EXPECT_EQ(entry.desc.RenderTarget[0].BlendEnable, 1);
    EXPECT_EQ(entry.desc.RenderTarget[0].SrcBlend, D3D12_BLEND_SRC_ALPHA);
    EXPECT_EQ(entry.desc.RenderTarget[0].DestBlend, D3D12_BLEND_INV_SRC_ALPHA);
    EXPECT_EQ(entry.desc.RenderTarget[0].BlendOp, D3D12_BLEND_OP_REV_SUBTRACT);
    EXPECT_EQ(entry.desc.RenderTarget[0].BlendOpAlpha, D3D12_BLEND_OP_SUBTRACT);
    EXPECT_EQ(entry.desc.RenderTarget[0].RenderTargetWriteMask, 7);
    // With independent blending off, D3D12 takes target 0's settings for the other targets, so
    // target 1 stays disabled here.
    EXPECT_EQ(entry.desc.RenderTarget[1].BlendEnable, 0);
    // The blend constants sit beside the description because D3D12 sets them on the command list,
    // not in the pipeline.
    EXPECT_EQ(entry.blendFactor[2], 0.75f);
}
} // namespace

namespace ShaderNameTests
{
using namespace Graphics::Internal;

TEST(ShaderNamesTest, TablesByIndexAndByName)
{
    struct Case
    {
        ShaderNameTable table;
        uint32_t count;
        uint32_t index;
        const char* name;
    };
    const Case cases[] = {
        {ShaderNameTable::UniformType, 11, 10, "Zhq_GL_NUM_UNIFORM_TYPES"},
        {ShaderNameTable::CullMode, 3, 0, "ZhqCULL_CW"},
        {ShaderNameTable::D3DCapability, 12, 10, "Zhq_D3D_DC_SM50"},
        {ShaderNameTable::GLCapability, 4, 3, "Zhq_GL_DC_GL4"},
        {ShaderNameTable::Filter, 4, 3, "ZhqT_ANISO"},
        {ShaderNameTable::AddressMode, 4, 3, "ZhqT_BORDER_ZERO"},
        {ShaderNameTable::StencilOp, 8, 3, "Zhq_STENCIL_INCRSAT"},
        {ShaderNameTable::Comparison, 8, 1, "ZhqCMP_LESS"},
        {ShaderNameTable::BlendOp, 5, 4, "ZhqBLEND_SUBTRACT"},
        {ShaderNameTable::BlendFactor, 14, 13, "Graphics::ZhqBLEND_INVSRCCOLOR1"},
        {ShaderNameTable::VertexElementFormat, 40, 39, "VEF_565_UNORM"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(GetShaderNameCount(test.table), test.count);
        EXPECT_STREQ(GetShaderName(test.table, test.index), test.name);
        // The count is the first index past the end and gives null. The reverse lookup uses the
        // same number as its "not found" answer, so callers compare with the count.
        EXPECT_EQ(GetShaderName(test.table, test.count), nullptr);
        EXPECT_EQ(FindShaderName(test.table, test.name), test.index);
        EXPECT_EQ(FindShaderName(test.table, "zhq"), test.count); // exact comparison
        // The round trip also proves that no name occurs twice in a table, since a repeated name
        // could return only one of its indices.
        for (uint32_t i = 0; i < test.count; ++i)
            EXPECT_EQ(FindShaderName(test.table, GetShaderName(test.table, i)), i);
    }
    // The state lists agree with the mapping tables' sizes.
    EXPECT_EQ(GetShaderNameCount(ShaderNameTable::BlendFactor), kBlendFactorCount);
    EXPECT_EQ(GetShaderNameCount(ShaderNameTable::BlendOp), kBlendOpCount);
    EXPECT_EQ(GetShaderNameCount(ShaderNameTable::Comparison), kComparisonCount);
    EXPECT_EQ(GetShaderNameCount(ShaderNameTable::StencilOp), kStencilOpCount);
    EXPECT_EQ(GetShaderNameCount(ShaderNameTable::CullMode), kCullModeCount);
    EXPECT_EQ(GetShaderNameCount(ShaderNameTable::AddressMode), kAddressModeCount);
    EXPECT_EQ(GetShaderNameCount(ShaderNameTable::Filter), kFilterCount);
}

TEST(ShaderNamesTest, VertexElementFormats)
{
    struct Case
    {
        uint32_t element, format, components, bytes;
    };
    // Element 39 is VEF_565_UNORM: three components in two bytes, so the size cannot be worked out
    // from the component count. Element 40 equals the table's length and is the first to return
    // zeros.
    const Case cases[] = {{0, 41, 1, 4},  {3, 2, 4, 16}, {14, 10, 4, 8}, {29, 28, 4, 4},
                          {39, 85, 3, 2}, {40, 0, 0, 0}, {1000, 0, 0, 0}};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.element);
        EXPECT_EQ(GetVertexElementFormat(test.element), test.format);
        EXPECT_EQ(GetVertexElementComponents(test.element), test.components);
        EXPECT_EQ(GetVertexElementBytes(test.element), test.bytes);
    }
}
} // namespace ShaderNameTests

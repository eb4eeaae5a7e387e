/*
 * Builds root signatures on the software D3D12 device and reads back what the device kept, then
 * feeds the device damaged blobs. The layout must come out the same whether it was serialised as
 * version 1.1 or 1.0; the version is steered by hiding the export that 1.1 needs. Sampler state
 * has to be registered before a root signature is built, since the static samplers are filled from
 * it. Devices, blobs and root signatures are released by hand.
 */
#include "Graphics/D3D12/RootSignature.h"
#include "Graphics/D3D12/StateTables.h"
#include "Graphics/Vocabulary/ShaderDef.h"

#include "GraphicsTestSupport.h"

#include "D3D12/D3D12.h"
#include "D3D12/D3D12RootSignature.h"
#include "D3D12/D3D12Test.h"

#include <gtest/gtest.h>

namespace
{
using namespace Graphics::Internal;

// The caller owns the device and releases it. ASSERT macros need a void function, so a failure is
// only recorded here and callers test the pointer themselves.
ID3D12Device* MakeRootSignatureDevice()
{
    ID3D12Device* device = nullptr;
    EXPECT_EQ(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, &device), S_OK);
    return device;
}

TEST(RootSignatureTest, DeviceKeepsTheSharedLayoutInEitherVersion)
{
    SamplerStateRecord sampler{};
    sampler.index = 1;
    sampler.minFilter = 3; // anisotropic
    sampler.comparison = 1;
    sampler.maxLod = 4.0f;
    CreateSamplerStateAtHandle(sampler);

    ID3D12Device* device = MakeRootSignatureDevice();
    ASSERT_NE(device, nullptr);
    struct Case
    {
        bool hideVersioned;
        bool available;
        D3D_ROOT_SIGNATURE_VERSION version;
    };
    // With the export visible 1.1 is used; with it hidden the builder has to fall back to 1.0.
    const Case cases[] = {{false, true, D3D_ROOT_SIGNATURE_VERSION_1_1}, {true, false, D3D_ROOT_SIGNATURE_VERSION_1_0}};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.hideVersioned);
        D3D12Test::HideExport("D3D12SerializeVersionedRootSignature", test.hideVersioned);
        // Passing false rules out 1.1 even while the export can be found.
        EXPECT_FALSE(IsRootSignature11Available(device, false));
        const bool use11 = IsRootSignature11Available(device, true);
        EXPECT_EQ(use11, test.available);
        ID3D12RootSignature* rootSignature = BuildRootSignature(device, 1, 2, use11);
        ASSERT_NE(rootSignature, nullptr);
        D3D12Test::RootSignatureCopy copy;
        ASSERT_TRUE(D3D12Test::GetRootSignatureCopy(rootSignature, copy));
        EXPECT_EQ(copy.version, test.version);
        EXPECT_EQ(uint32_t(copy.flags), 0x1Du);
        // One root constant buffer at register 0 plus five descriptor tables.
        ASSERT_EQ(copy.parameters.size(), 6u);
        EXPECT_EQ(copy.parameters[0].type, D3D12_ROOT_PARAMETER_TYPE_CBV);
        EXPECT_EQ(copy.parameters[0].shaderRegister, 0u);
        struct Range
        {
            D3D12_DESCRIPTOR_RANGE_TYPE type;
            uint32_t count, base, flags11;
        };
        // Entry i - 1 describes parameter i. The constant buffers do not overlap: the root one
        // holds b0, the table of 6 from base 1 holds b1 to b6, and the table of 4 from base 7
        // holds b7 to b10. The sampler table covers s12 and s13, clear of the static sampler at
        // s1.
        const Range ranges[5] = {{D3D12_DESCRIPTOR_RANGE_TYPE_UAV, 6, 0, 0},
                                 {D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 31, 0, 0},
                                 {D3D12_DESCRIPTOR_RANGE_TYPE_CBV, 4, 7, 8},
                                 {D3D12_DESCRIPTOR_RANGE_TYPE_CBV, 6, 1, 8},
                                 {D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER, 2, 12, 0}};
        for (uint32_t i = 1; i < 6; ++i)
        {
            const D3D12Test::RootParameterCopy& parameter = copy.parameters[i];
            EXPECT_EQ(parameter.type, D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE) << i;
            EXPECT_EQ(parameter.visibility, D3D12_SHADER_VISIBILITY_ALL) << i;
            ASSERT_EQ(parameter.ranges.size(), 1u) << i;
            const D3D12_DESCRIPTOR_RANGE1& range = parameter.ranges[0];
            EXPECT_EQ(range.RangeType, ranges[i - 1].type) << i;
            EXPECT_EQ(range.NumDescriptors, ranges[i - 1].count) << i;
            EXPECT_EQ(range.BaseShaderRegister, ranges[i - 1].base) << i;
            EXPECT_EQ(range.RegisterSpace, 0u) << i;
            EXPECT_EQ(range.OffsetInDescriptorsFromTableStart, D3D12_DESCRIPTOR_RANGE_OFFSET_APPEND) << i;
            // Range flags exist only from version 1.1 on, so a 1.0 layout must report 0 for them.
            EXPECT_EQ(uint32_t(range.Flags), use11 ? ranges[i - 1].flags11 : 0u) << i;
        }
        ASSERT_EQ(copy.staticSamplers.size(), 2u);
        // The record registered under index 1 shows up as static sampler 1, at register 1, with
        // its comparison and its maximum LOD of 4.
        const D3D12_STATIC_SAMPLER_DESC& second = copy.staticSamplers[1];
        EXPECT_EQ(uint32_t(second.Filter), 0xD5u);
        EXPECT_EQ(second.ComparisonFunc, D3D12_COMPARISON_FUNC_LESS);
        EXPECT_EQ(second.ShaderRegister, 1u);
        EXPECT_EQ(second.MaxLOD, 4.0f);
        EXPECT_EQ(second.BorderColor, D3D12_STATIC_BORDER_COLOR_OPAQUE_BLACK);
        rootSignature->Release();
    }
    // The hidden export is a process-wide setting, so it is put back for the tests that follow.
    D3D12Test::HideExport("D3D12SerializeVersionedRootSignature", false);
    device->Release();
}

TEST(RootSignatureTest, DeviceRefusesBlobsItCannotRead)
{
    ID3D12Device* device = MakeRootSignatureDevice();
    ASSERT_NE(device, nullptr);
    // Shows first that the device does take a well-formed blob, so the refusals below are due to
    // the damage.
    ID3D12RootSignature* built = BuildRootSignature(device, 1, 12, false);
    ASSERT_NE(built, nullptr);
    built->Release();

    const D3D12_ROOT_SIGNATURE_DESC empty{};
    ID3DBlob* blob = nullptr;
    ASSERT_EQ(D3D12SerializeRootSignature(&empty, D3D_ROOT_SIGNATURE_VERSION_1_0, &blob, nullptr), S_OK);
    // The bytes are copied out because the blob's buffer goes away with its release.
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(blob->GetBufferPointer()),
                               static_cast<uint8_t*>(blob->GetBufferPointer()) + blob->GetBufferSize());
    blob->Release();
    struct Case
    {
        const char* name;
        size_t at;
        uint8_t value;
        size_t size;
    };
    // The description is empty, so a count of 255 parameters or 1 sampler points at data the blob
    // does not hold. The last case passes a size one byte short.
    const Case cases[] = {
        {"not our magic", 0, 'X', bytes.size()},
        {"unknown version", 4, 9, bytes.size()},
        {"parameter count past the end", 12, 0xFF, bytes.size()},
        {"sampler count past the end", 16, 1, bytes.size()},
        {"cut short", 0, 'S', bytes.size() - 1},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // A new copy per case keeps one case's damage out of the next.
        std::vector<uint8_t> changed = bytes;
        changed[test.at] = test.value;
        ID3D12RootSignature* rootSignature = nullptr;
        EXPECT_EQ(device->CreateRootSignature(0, changed.data(), test.size, &rootSignature), E_INVALIDARG);
        EXPECT_EQ(rootSignature, nullptr);
    }
    device->Release();
}
} // namespace

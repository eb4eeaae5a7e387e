/*
 * Builds the shared root signature from one constant table of descriptor ranges, in either the 1.0
 * or the 1.1 form. The fill templates serve both forms because the two sets of D3D12 structures
 * share their field names, and the 1.1 path then adds the range flags. The description is
 * serialised to a blob, from which the device creates the object. The caller picks the version
 * beforehand: a 1.1 request that cannot be serialised fails and does not fall back to 1.0.
 */
#include "Graphics/D3D12/RootSignature.h"

#include "Graphics/D3D12/StateTables.h"
#include "Graphics/RendererLog.h"
#include "Graphics/Vocabulary/ShaderDef.h"

#include "D3D12/D3D12.h"
#include "D3D12/D3D12RootSignature.h"

#include <algorithm>

namespace Graphics::Internal
{
namespace
{
// One table with a single range: count registers starting at base. The flags reach D3D12 only in
// the 1.1 form.
struct RangeLayout
{
    D3D12_DESCRIPTOR_RANGE_TYPE type;
    uint32_t count;
    uint32_t base;
    D3D12_DESCRIPTOR_RANGE_FLAGS flags;
};

// Tables of parameters 1 to 5.
constexpr RangeLayout kTables[kRootParameterCount - 1] = {
    {D3D12_DESCRIPTOR_RANGE_TYPE_UAV, 6, 0, D3D12_DESCRIPTOR_RANGE_FLAG_NONE},
    {D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 31, 0, D3D12_DESCRIPTOR_RANGE_FLAG_NONE},
    {D3D12_DESCRIPTOR_RANGE_TYPE_CBV, 4, 7, D3D12_DESCRIPTOR_RANGE_FLAG_DATA_STATIC},
    {D3D12_DESCRIPTOR_RANGE_TYPE_CBV, 6, 1, D3D12_DESCRIPTOR_RANGE_FLAG_DATA_STATIC},
    {D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER, 2, 12, D3D12_DESCRIPTOR_RANGE_FLAG_NONE},
};

// Sampler state i becomes static sampler s(i) in space 0. A static sampler can only choose from
// fixed border colours, so opaque black is used whatever the state's own border colour is.
// Registers s12 and s13 belong to the sampler table, so more than 12 static samplers would overlap
// it.
void FillStaticSamplers(D3D12_STATIC_SAMPLER_DESC* samplers, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const D3D12_SAMPLER_DESC& state = GetSamplerState(i).desc;
        samplers[i] = {state.Filter,
                       state.AddressU,
                       state.AddressV,
                       state.AddressW,
                       state.MipLODBias,
                       state.MaxAnisotropy,
                       state.ComparisonFunc,
                       D3D12_STATIC_BORDER_COLOR_OPAQUE_BLACK,
                       state.MinLOD,
                       state.MaxLOD,
                       i,
                       0,
                       D3D12_SHADER_VISIBILITY_ALL};
    }
}

// Fills the fields both range versions have. The Flags field of the 1.1 version stays zero here
// and is set by BuildRootSignature.
template <typename Range> void FillRange(Range& range, const RangeLayout& layout)
{
    range = {};
    range.RangeType = layout.type;
    range.NumDescriptors = layout.count;
    range.BaseShaderRegister = layout.base;
    // Append places a range right after the one before it; with one range per table that is offset
    // 0.
    range.OffsetInDescriptorsFromTableStart = D3D12_DESCRIPTOR_RANGE_OFFSET_APPEND;
}

// The parameters keep pointers into ranges, so both arrays must live until serialisation is done.
template <typename Parameter, typename Range> void FillParameters(Parameter* parameters, Range* ranges)
{
    // Zeroing also sets the register and the space, which makes this the constant buffer at b0.
    parameters[0] = {};
    parameters[0].ParameterType = D3D12_ROOT_PARAMETER_TYPE_CBV;
    parameters[0].ShaderVisibility = D3D12_SHADER_VISIBILITY_ALL;
    // Parameter i takes row i - 1: parameter 3 uses kTables[2], 4 constant buffers from register
    // 7, so b7 to b10.
    for (uint32_t i = 1; i < kRootParameterCount; ++i)
    {
        FillRange(ranges[i - 1], kTables[i - 1]);
        parameters[i] = {};
        parameters[i].ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
        parameters[i].DescriptorTable.NumDescriptorRanges = 1;
        parameters[i].DescriptorTable.pDescriptorRanges = &ranges[i - 1];
        parameters[i].ShaderVisibility = D3D12_SHADER_VISIBILITY_ALL;
    }
}
} // namespace

bool IsRootSignature11Available(ID3D12Device* device, bool allowRootSignature11)
{
    if (!allowRootSignature11 || !device)
        return false;
    // The field is both input and output: it goes in as the highest version the caller knows and
    // comes back as the one supported. A runtime that does not know 1.1 fails the call, which
    // counts as a no.
    D3D12_FEATURE_DATA_ROOT_SIGNATURE data{D3D_ROOT_SIGNATURE_VERSION_1_1};
    if (FAILED(device->CheckFeatureSupport(D3D12_FEATURE_ROOT_SIGNATURE, &data, sizeof(data))) ||
        data.HighestVersion < D3D_ROOT_SIGNATURE_VERSION_1_1)
        return false;
    return D3D12FindExport("D3D12SerializeVersionedRootSignature") != nullptr;
}

bool ChooseRootSignature11(ID3D12Device* device, bool allowRootSignature11)
{
    const bool use11 = IsRootSignature11Available(device, allowRootSignature11);
    if (use11)
        RendererLog::Info("Using RS1.1");
    return use11;
}

// The caller owns the returned reference and must release it.
ID3D12RootSignature* BuildRootSignature(ID3D12Device* device, uint32_t nodeMask, uint32_t samplerCount,
                                        bool useVersion11)
{
    // The clamp keeps the fill within the fixed array below.
    samplerCount = std::min(samplerCount, kMaxSamplerStates);
    D3D12_STATIC_SAMPLER_DESC samplers[kMaxSamplerStates];
    FillStaticSamplers(samplers, samplerCount);

    ID3DBlob* blob = nullptr;
    HRESULT result = E_FAIL;
    if (useVersion11)
    {
        D3D12_DESCRIPTOR_RANGE1 ranges[kRootParameterCount - 1];
        D3D12_ROOT_PARAMETER1 parameters[kRootParameterCount];
        FillParameters(parameters, ranges);
        // DATA_STATIC on the two constant-buffer tables promises the driver that the constants do
        // not change between setting the table and the end of its execution. Code that writes
        // those buffers has to keep that promise.
        for (uint32_t i = 1; i < kRootParameterCount; ++i)
            ranges[i - 1].Flags = kTables[i - 1].flags;
        D3D12_VERSIONED_ROOT_SIGNATURE_DESC desc{};
        desc.Version = D3D_ROOT_SIGNATURE_VERSION_1_1;
        desc.Desc_1_1 = {kRootParameterCount, parameters, samplerCount, samplers,
                         D3D12_ROOT_SIGNATURE_FLAGS(kRootSignatureFlags)};
        // Looked up at the time of use: an older runtime lacks it.
        auto serialise = reinterpret_cast<PFN_D3D12_SERIALIZE_VERSIONED_ROOT_SIGNATURE>(
            D3D12FindExport("D3D12SerializeVersionedRootSignature"));
        result = serialise ? serialise(&desc, &blob, nullptr) : E_FAIL;
    }
    else
    {
        D3D12_DESCRIPTOR_RANGE ranges[kRootParameterCount - 1];
        D3D12_ROOT_PARAMETER parameters[kRootParameterCount];
        FillParameters(parameters, ranges);
        const D3D12_ROOT_SIGNATURE_DESC desc{kRootParameterCount, parameters, samplerCount, samplers,
                                             D3D12_ROOT_SIGNATURE_FLAGS(kRootSignatureFlags)};
        result = D3D12SerializeRootSignature(&desc, D3D_ROOT_SIGNATURE_VERSION_1_0, &blob, nullptr);
    }
    if (FAILED(result) || !blob)
    {
        RendererLog::Info("Root signature serialisation failed (0x%08x): no pipeline states created",
                          static_cast<uint32_t>(result));
        return nullptr;
    }
    ID3D12RootSignature* rootSignature = nullptr;
    result = device->CreateRootSignature(nodeMask, blob->GetBufferPointer(), blob->GetBufferSize(), &rootSignature);
    // Released before the result is looked at, so success and failure both free the blob.
    blob->Release();
    if (FAILED(result))
    {
        RendererLog::Info("Root signature creation failed (0x%08x): no pipeline states created",
                          static_cast<uint32_t>(result));
        return nullptr;
    }
    return rootSignature;
}
} // namespace Graphics::Internal

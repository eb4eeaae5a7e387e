/*
 * Root signatures travel from caller structs to bytes and back to an owning copy. A caller fills a
 * 1.0 or 1.1 description, a tree of plain structs joined by counts and raw pointers, and a
 * serialise function turns it into an ID3DBlob. DecodeRootSignature reads such bytes into a
 * RootSignatureCopy, whose vectors hold the parameters, ranges and static samplers in place of the
 * pointers. The 1.1 structs add flags to ranges and root descriptors, which is why one copy type
 * can hold both versions.
 */
#pragma once
// Root signature descriptions, their serialised blob and the entry-point lookup. The blob is this
// layer's own little-endian form; the device decodes it at creation and keeps the description.
#include "D3D12/D3D12.h"
#include "D3D12/D3D12States.h"

#include <cstdint>
#include <vector>

class ID3D12RootSignature;

enum D3D12_ROOT_PARAMETER_TYPE : uint32_t
{
    D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE = 0,
    D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS = 1,
    D3D12_ROOT_PARAMETER_TYPE_CBV = 2,
    D3D12_ROOT_PARAMETER_TYPE_SRV = 3,
    D3D12_ROOT_PARAMETER_TYPE_UAV = 4,
};

// Numbered differently from D3D12_ROOT_PARAMETER_TYPE: SRV is 0 here but 3 there, and only CBV (2)
// agrees, so a cast between the two picks the wrong kind.
enum D3D12_DESCRIPTOR_RANGE_TYPE : uint32_t
{
    D3D12_DESCRIPTOR_RANGE_TYPE_SRV = 0,
    D3D12_DESCRIPTOR_RANGE_TYPE_UAV = 1,
    D3D12_DESCRIPTOR_RANGE_TYPE_CBV = 2,
    D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER = 3,
};

// One stage or all of them, not a bit mask: 3 is DOMAIN, not VERTEX and HULL together.
enum D3D12_SHADER_VISIBILITY : uint32_t
{
    D3D12_SHADER_VISIBILITY_ALL = 0,
    D3D12_SHADER_VISIBILITY_VERTEX = 1,
    D3D12_SHADER_VISIBILITY_HULL = 2,
    D3D12_SHADER_VISIBILITY_DOMAIN = 3,
    D3D12_SHADER_VISIBILITY_GEOMETRY = 4,
    D3D12_SHADER_VISIBILITY_PIXEL = 5,
};

enum D3D12_ROOT_SIGNATURE_FLAGS : uint32_t
{
    D3D12_ROOT_SIGNATURE_FLAG_NONE = 0,
    D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT = 0x1,
    D3D12_ROOT_SIGNATURE_FLAG_DENY_VERTEX_SHADER_ROOT_ACCESS = 0x2,
    D3D12_ROOT_SIGNATURE_FLAG_DENY_HULL_SHADER_ROOT_ACCESS = 0x4,
    D3D12_ROOT_SIGNATURE_FLAG_DENY_DOMAIN_SHADER_ROOT_ACCESS = 0x8,
    D3D12_ROOT_SIGNATURE_FLAG_DENY_GEOMETRY_SHADER_ROOT_ACCESS = 0x10,
    D3D12_ROOT_SIGNATURE_FLAG_DENY_PIXEL_SHADER_ROOT_ACCESS = 0x20,
};

// Bits that combine, but Direct3D 12 allows at most one of the three DATA_ flags on a range, and
// not DESCRIPTORS_VOLATILE with DATA_STATIC.
enum D3D12_DESCRIPTOR_RANGE_FLAGS : uint32_t
{
    D3D12_DESCRIPTOR_RANGE_FLAG_NONE = 0,
    D3D12_DESCRIPTOR_RANGE_FLAG_DESCRIPTORS_VOLATILE = 0x1,
    D3D12_DESCRIPTOR_RANGE_FLAG_DATA_VOLATILE = 0x2,
    D3D12_DESCRIPTOR_RANGE_FLAG_DATA_STATIC_WHILE_SET_AT_EXECUTE = 0x4,
    D3D12_DESCRIPTOR_RANGE_FLAG_DATA_STATIC = 0x8,
};

enum D3D12_ROOT_DESCRIPTOR_FLAGS : uint32_t
{
    D3D12_ROOT_DESCRIPTOR_FLAG_NONE = 0,
};

enum D3D12_STATIC_BORDER_COLOR : uint32_t
{
    D3D12_STATIC_BORDER_COLOR_TRANSPARENT_BLACK = 0,
    D3D12_STATIC_BORDER_COLOR_OPAQUE_BLACK = 1,
    D3D12_STATIC_BORDER_COLOR_OPAQUE_WHITE = 2,
};

// A marker, not an offset: the range starts where the previous one in its table ends. After a
// range of 3 descriptors at offset 0, an appended one starts at 3. Test for it before adding to an
// offset, as the sum would wrap.
constexpr uint32_t D3D12_DESCRIPTOR_RANGE_OFFSET_APPEND = 0xFFFFFFFFu;

struct D3D12_DESCRIPTOR_RANGE
{
    D3D12_DESCRIPTOR_RANGE_TYPE RangeType;
    uint32_t NumDescriptors;
    uint32_t BaseShaderRegister;
    uint32_t RegisterSpace;
    uint32_t OffsetInDescriptorsFromTableStart;
};

// Flags sits before the offset, so an element is 24 bytes against 20 in the 1.0 form; arrays have
// to be converted element by element, not cast.
struct D3D12_DESCRIPTOR_RANGE1
{
    D3D12_DESCRIPTOR_RANGE_TYPE RangeType;
    uint32_t NumDescriptors;
    uint32_t BaseShaderRegister;
    uint32_t RegisterSpace;
    D3D12_DESCRIPTOR_RANGE_FLAGS Flags;
    uint32_t OffsetInDescriptorsFromTableStart;
};

struct D3D12_ROOT_DESCRIPTOR_TABLE
{
    uint32_t NumDescriptorRanges;
    // Borrowed: the array has to stay alive and unmoved until the serialise call has returned.
    const D3D12_DESCRIPTOR_RANGE* pDescriptorRanges;
};

struct D3D12_ROOT_DESCRIPTOR_TABLE1
{
    uint32_t NumDescriptorRanges;
    const D3D12_DESCRIPTOR_RANGE1* pDescriptorRanges;
};

struct D3D12_ROOT_CONSTANTS
{
    uint32_t ShaderRegister;
    uint32_t RegisterSpace;
    // Counts 4-byte values, so a 4x4 float matrix is 16. Each costs one of the 64 DWORDs a root
    // signature may use; a table costs 1 and a root descriptor 2.
    uint32_t Num32BitValues;
};

struct D3D12_ROOT_DESCRIPTOR
{
    uint32_t ShaderRegister;
    uint32_t RegisterSpace;
};

struct D3D12_ROOT_DESCRIPTOR1
{
    uint32_t ShaderRegister;
    uint32_t RegisterSpace;
    D3D12_ROOT_DESCRIPTOR_FLAGS Flags;
};

struct D3D12_ROOT_PARAMETER
{
    D3D12_ROOT_PARAMETER_TYPE ParameterType;
    // ParameterType picks the member: DescriptorTable for 0, Constants for 1, Descriptor for 2 to
    // 4.
    union
    {
        D3D12_ROOT_DESCRIPTOR_TABLE DescriptorTable;
        D3D12_ROOT_CONSTANTS Constants;
        D3D12_ROOT_DESCRIPTOR Descriptor;
    };
    D3D12_SHADER_VISIBILITY ShaderVisibility;
};

struct D3D12_ROOT_PARAMETER1
{
    D3D12_ROOT_PARAMETER_TYPE ParameterType;
    union
    {
        D3D12_ROOT_DESCRIPTOR_TABLE1 DescriptorTable;
        D3D12_ROOT_CONSTANTS Constants;
        D3D12_ROOT_DESCRIPTOR1 Descriptor;
    };
    D3D12_SHADER_VISIBILITY ShaderVisibility;
};

struct D3D12_STATIC_SAMPLER_DESC
{
    D3D12_FILTER Filter;
    D3D12_TEXTURE_ADDRESS_MODE AddressU;
    D3D12_TEXTURE_ADDRESS_MODE AddressV;
    D3D12_TEXTURE_ADDRESS_MODE AddressW;
    float MipLODBias;
    uint32_t MaxAnisotropy;
    D3D12_COMPARISON_FUNC ComparisonFunc;
    D3D12_STATIC_BORDER_COLOR BorderColor;
    float MinLOD;
    float MaxLOD;
    uint32_t ShaderRegister;
    uint32_t RegisterSpace;
    D3D12_SHADER_VISIBILITY ShaderVisibility;
};

struct D3D12_ROOT_SIGNATURE_DESC
{
    uint32_t NumParameters;
    // Order matters: commands bind a parameter by its index here, so inserting one shifts the
    // index of those after it.
    const D3D12_ROOT_PARAMETER* pParameters;
    uint32_t NumStaticSamplers;
    const D3D12_STATIC_SAMPLER_DESC* pStaticSamplers;
    D3D12_ROOT_SIGNATURE_FLAGS Flags;
};

struct D3D12_ROOT_SIGNATURE_DESC1
{
    uint32_t NumParameters;
    const D3D12_ROOT_PARAMETER1* pParameters;
    uint32_t NumStaticSamplers;
    const D3D12_STATIC_SAMPLER_DESC* pStaticSamplers;
    D3D12_ROOT_SIGNATURE_FLAGS Flags;
};

struct D3D12_VERSIONED_ROOT_SIGNATURE_DESC
{
    // Set this to match the union member filled in. Both members have the same layout at this
    // level, so a mismatch only shows further down, where ranges are read with the wrong stride.
    D3D_ROOT_SIGNATURE_VERSION Version;
    union
    {
        D3D12_ROOT_SIGNATURE_DESC Desc_1_0;
        D3D12_ROOT_SIGNATURE_DESC1 Desc_1_1;
    };
};

// A block of bytes (serialised root signatures, error texts).
class ID3DBlob : public IUnknown
{
public:
    // The bytes belong to the blob, so the pointer is good only while a reference to it is held.
    virtual void* GetBufferPointer() = 0;
    virtual size_t GetBufferSize() = 0;
};

// Takes the 1.0 structs whatever the version argument says, so range and root descriptor flags can
// only be given through the versioned function.
HRESULT D3D12SerializeRootSignature(const D3D12_ROOT_SIGNATURE_DESC* desc, D3D_ROOT_SIGNATURE_VERSION version,
                                    ID3DBlob** blob, ID3DBlob** errorBlob);
HRESULT D3D12SerializeVersionedRootSignature(const D3D12_VERSIONED_ROOT_SIGNATURE_DESC* desc, ID3DBlob** blob,
                                             ID3DBlob** errorBlob);
using PFN_D3D12_SERIALIZE_VERSIONED_ROOT_SIGNATURE = HRESULT (*)(const D3D12_VERSIONED_ROOT_SIGNATURE_DESC*, ID3DBlob**,
                                                                 ID3DBlob**);
// The library's exported entry point of that name, or null.
void* D3D12FindExport(const char* name);

namespace D3D12Test
{
// Hides an export from D3D12FindExport (an older runtime).
void HideExport(const char* name, bool hidden);

// The description a root signature was created from, as the device keeps it (1.0 blobs are
// kept in the 1.1 form with no flags).
struct RootParameterCopy
{
    D3D12_ROOT_PARAMETER_TYPE type;
    D3D12_SHADER_VISIBILITY visibility;
    uint32_t shaderRegister;
    uint32_t registerSpace;
    // Check type before reading this: 4 means four constants for a constants parameter, but a flag
    // value for a root descriptor.
    uint32_t values; // root constants: the count; root descriptors: the flags
    std::vector<D3D12_DESCRIPTOR_RANGE1> ranges;
};
struct RootSignatureCopy
{
    // Needed to interpret range flags: zero in 1.1 promises static descriptors, whereas 1.0 rules
    // treat descriptors and data as volatile.
    D3D_ROOT_SIGNATURE_VERSION version;
    D3D12_ROOT_SIGNATURE_FLAGS flags;
    std::vector<RootParameterCopy> parameters;
    std::vector<D3D12_STATIC_SAMPLER_DESC> staticSamplers;
};
bool GetRootSignatureCopy(ID3D12RootSignature* rootSignature, RootSignatureCopy& copy);
} // namespace D3D12Test

namespace D3D12Internal
{
// Decodes a serialised blob; false when it is not one this layer wrote.
bool DecodeRootSignature(const void* blob, size_t size, D3D12Test::RootSignatureCopy& copy);
} // namespace D3D12Internal

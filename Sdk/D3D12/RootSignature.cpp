/*
 * Turns root signature descriptions into a flat blob of 32-bit words and reads such a blob back
 * into a copy. Both serialisers check the description with ValidDesc, write it with the Serialise
 * template and wrap the bytes through Finish. DecodeRootSignature walks the blob with Reader and
 * must take the fields in exactly the order Serialise puts them, so the two change together.
 * Exports are looked up by name, and a shared flag can hide the versioned serialiser from that
 * lookup.
 */
#include "D3D12/D3D12RootSignature.h"

#include <atomic>
#include <cstring>
#include <string>
#include <type_traits>

namespace
{
constexpr uint32_t kBlobMagic = 0x53525753; // "SWRS"

// Owns the serialised bytes; the pointer it hands out is good for as long as the blob lives. The
// bytes may contain zeros, so the length comes from GetBufferSize.
class Blob final : public ID3DBlob
{
public:
    explicit Blob(std::string bytes) : m_bytes(std::move(bytes)) {}
    void* GetBufferPointer() override { return m_bytes.data(); }
    size_t GetBufferSize() override { return m_bytes.size(); }

private:
    std::string m_bytes;
};

// Enums and flags are converted to 32 bits first, so each value takes four bytes in the machine's
// own order. Reader::Get is the inverse.
void Put(std::string& out, uint32_t value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof(value));
}

// Atomic, so HideExport may flip it while another thread looks an export up.
std::atomic<bool> g_hideVersioned{false};

// Common writer of both versions: ranges and root descriptors of 1.0 carry no flags.
template <typename Desc> std::string Serialise(const Desc& desc, D3D_ROOT_SIGNATURE_VERSION version)
{
    // Expects a description that passed ValidDesc, as the pointers are followed unchecked. The
    // header is five words, 20 bytes; the parameters and then the static samplers follow.
    std::string out;
    Put(out, kBlobMagic);
    Put(out, version);
    Put(out, desc.Flags);
    Put(out, desc.NumParameters);
    Put(out, desc.NumStaticSamplers);
    for (uint32_t i = 0; i < desc.NumParameters; ++i)
    {
        const auto& parameter = desc.pParameters[i];
        Put(out, parameter.ParameterType);
        Put(out, parameter.ShaderVisibility);
        switch (parameter.ParameterType)
        {
        case D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE:
            Put(out, parameter.DescriptorTable.NumDescriptorRanges);
            for (uint32_t r = 0; r < parameter.DescriptorTable.NumDescriptorRanges; ++r)
            {
                const auto& range = parameter.DescriptorTable.pDescriptorRanges[r];
                Put(out, range.RangeType);
                Put(out, range.NumDescriptors);
                Put(out, range.BaseShaderRegister);
                Put(out, range.RegisterSpace);
                // The 1.0 range has no Flags member, so the choice is made at compile time.
                // Writing 0 in its place keeps a range at six words in both versions, which the
                // decoder relies on.
                if constexpr (std::is_same_v<Desc, D3D12_ROOT_SIGNATURE_DESC1>)
                    Put(out, range.Flags);
                else
                    Put(out, 0);
                // Written after the flags to match the member order of D3D12_DESCRIPTOR_RANGE1,
                // because the decoder copies the 24 bytes straight into that structure.
                Put(out, range.OffsetInDescriptorsFromTableStart);
            }
            break;
        // Constants and root descriptors both take three words after type and visibility, so the
        // decoder reads them with one branch.
        case D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS:
            Put(out, parameter.Constants.ShaderRegister);
            Put(out, parameter.Constants.RegisterSpace);
            Put(out, parameter.Constants.Num32BitValues);
            break;
        default:
            // Root CBV, SRV and UAV come here. Their flags take the third word, where constants
            // have their value count, and the decoder puts either into the same field.
            Put(out, parameter.Descriptor.ShaderRegister);
            Put(out, parameter.Descriptor.RegisterSpace);
            if constexpr (std::is_same_v<Desc, D3D12_ROOT_SIGNATURE_DESC1>)
                Put(out, parameter.Descriptor.Flags);
            else
                Put(out, 0);
            break;
        }
    }
    // Samplers go in as raw structures. The test keeps a null pointer, which is allowed when the
    // count is 0, away from append.
    if (desc.NumStaticSamplers != 0)
        out.append(reinterpret_cast<const char*>(desc.pStaticSamplers),
                   sizeof(D3D12_STATIC_SAMPLER_DESC) * desc.NumStaticSamplers);
    return out;
}

// Checks what Serialise depends on: pointers present where counts are not zero, and parameter
// types it has a layout for.
template <typename Desc> bool ValidDesc(const Desc& desc)
{
    if ((desc.NumParameters != 0 && !desc.pParameters) || (desc.NumStaticSamplers != 0 && !desc.pStaticSamplers))
        return false;
    for (uint32_t i = 0; i < desc.NumParameters; ++i)
    {
        const auto& parameter = desc.pParameters[i];
        if (parameter.ParameterType > D3D12_ROOT_PARAMETER_TYPE_UAV ||
            parameter.ShaderVisibility > D3D12_SHADER_VISIBILITY_PIXEL)
            return false;
        // A table needs at least one range; an empty one is refused even if its pointer is set.
        if (parameter.ParameterType == D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE &&
            (parameter.DescriptorTable.NumDescriptorRanges == 0 || !parameter.DescriptorTable.pDescriptorRanges))
            return false;
    }
    return true;
}

HRESULT Finish(std::string bytes, ID3DBlob** blob)
{
    *blob = new Blob(std::move(bytes));
    return S_OK;
}

// A forward cursor over bytes it does not own. The position never passes the size, so the
// remaining length cannot wrap below zero.
class Reader
{
public:
    Reader(const void* data, size_t size) : m_data(static_cast<const uint8_t*>(data)), m_size(size) {}
    bool Get(uint32_t& value)
    {
        // Compares with what is left instead of adding to the position, which could overflow. A
        // failed read changes neither the value nor the position.
        if (m_size - m_at < sizeof(value))
            return false;
        std::memcpy(&value, m_data + m_at, sizeof(value));
        m_at += sizeof(value);
        return true;
    }
    bool GetBytes(void* out, size_t bytes)
    {
        if (m_size - m_at < bytes)
            return false;
        std::memcpy(out, m_data + m_at, bytes);
        m_at += bytes;
        return true;
    }
    bool AtEnd() const { return m_at == m_size; }
    size_t Left() const { return m_size - m_at; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};
} // namespace

HRESULT D3D12SerializeRootSignature(const D3D12_ROOT_SIGNATURE_DESC* desc, D3D_ROOT_SIGNATURE_VERSION version,
                                    ID3DBlob** blob, ID3DBlob** errorBlob)
{
    // Cleared before any check and never filled, so a failure is told by the HRESULT alone.
    if (errorBlob)
        *errorBlob = nullptr;
    if (!blob)
        return E_POINTER;
    *blob = nullptr;
    // This entry point writes version 1.0 and refuses any other; 1.1 goes through the versioned
    // one.
    if (!desc || version != D3D_ROOT_SIGNATURE_VERSION_1_0 || !ValidDesc(*desc))
        return E_INVALIDARG;
    return Finish(Serialise(*desc, D3D_ROOT_SIGNATURE_VERSION_1_0), blob);
}

HRESULT D3D12SerializeVersionedRootSignature(const D3D12_VERSIONED_ROOT_SIGNATURE_DESC* desc, ID3DBlob** blob,
                                             ID3DBlob** errorBlob)
{
    if (errorBlob)
        *errorBlob = nullptr;
    if (!blob)
        return E_POINTER;
    *blob = nullptr;
    if (!desc)
        return E_INVALIDARG;
    // Handing 1.0 to the older entry point means both give the same bytes for the same
    // description.
    if (desc->Version == D3D_ROOT_SIGNATURE_VERSION_1_0)
        return D3D12SerializeRootSignature(&desc->Desc_1_0, D3D_ROOT_SIGNATURE_VERSION_1_0, blob, errorBlob);
    // The version is tested before Desc_1_1 is touched, because the two descriptions share a
    // union.
    if (desc->Version != D3D_ROOT_SIGNATURE_VERSION_1_1 || !ValidDesc(desc->Desc_1_1))
        return E_INVALIDARG;
    return Finish(Serialise(desc->Desc_1_1, D3D_ROOT_SIGNATURE_VERSION_1_1), blob);
}

void* D3D12FindExport(const char* name)
{
    if (!name)
        return nullptr;
    // While hidden, the lookup answers as for an unknown name; the function itself still works
    // when called directly.
    if (std::strcmp(name, "D3D12SerializeVersionedRootSignature") == 0)
        return g_hideVersioned ? nullptr : reinterpret_cast<void*>(&D3D12SerializeVersionedRootSignature);
    if (std::strcmp(name, "D3D12SerializeRootSignature") == 0)
        return reinterpret_cast<void*>(&D3D12SerializeRootSignature);
    return nullptr;
}

void D3D12Test::HideExport(const char* name, bool hidden)
{
    // Other names are ignored, so the 1.0 serialiser can't be hidden.
    if (name && std::strcmp(name, "D3D12SerializeVersionedRootSignature") == 0)
        g_hideVersioned = hidden;
}

// The copy is meaningful when this returns true. A refusal in the header leaves it untouched, but
// a later one leaves it partly filled.
bool D3D12Internal::DecodeRootSignature(const void* blob, size_t size, D3D12Test::RootSignatureCopy& copy)
{
    Reader in(blob, size);
    uint32_t magic = 0, version = 0, flags = 0, parameters = 0, samplers = 0;
    // The null test comes first, so the reader is never asked to copy from a null blob.
    if (!blob || !in.Get(magic) || magic != kBlobMagic || !in.Get(version) || !in.Get(flags) || !in.Get(parameters) ||
        !in.Get(samplers))
        return false;
    if (version != D3D_ROOT_SIGNATURE_VERSION_1_0 && version != D3D_ROOT_SIGNATURE_VERSION_1_1)
        return false;
    // Every parameter takes at least 12 bytes: counts past the blob are refused before reserving.
    if (parameters > in.Left() / 12)
        return false;
    copy = {};
    copy.version = D3D_ROOT_SIGNATURE_VERSION(version);
    copy.flags = D3D12_ROOT_SIGNATURE_FLAGS(flags);
    copy.parameters.resize(parameters);
    for (D3D12Test::RootParameterCopy& parameter : copy.parameters)
    {
        uint32_t type = 0, visibility = 0;
        if (!in.Get(type) || !in.Get(visibility) || type > D3D12_ROOT_PARAMETER_TYPE_UAV)
            return false;
        parameter.type = D3D12_ROOT_PARAMETER_TYPE(type);
        parameter.visibility = D3D12_SHADER_VISIBILITY(visibility);
        if (type == D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE)
        {
            uint32_t ranges = 0;
            // Bounding the count by the bytes left stops a bad blob from causing a huge
            // allocation: with 50 bytes left, at most 2 ranges of 24 bytes pass.
            if (!in.Get(ranges) || ranges > in.Left() / sizeof(D3D12_DESCRIPTOR_RANGE1))
                return false;
            parameter.ranges.resize(ranges);
            for (D3D12_DESCRIPTOR_RANGE1& range : parameter.ranges)
            {
                if (!in.GetBytes(&range, sizeof(range)))
                    return false;
            }
        }
        else if (!in.Get(parameter.shaderRegister) || !in.Get(parameter.registerSpace) || !in.Get(parameter.values))
            return false;
    }
    // Dividing the remainder avoids an overflowing product, and makes the multiplication in the
    // read below fit.
    if (samplers > in.Left() / sizeof(D3D12_STATIC_SAMPLER_DESC))
        return false;
    copy.staticSamplers.resize(samplers);
    if (samplers != 0 && !in.GetBytes(copy.staticSamplers.data(), samplers * sizeof(D3D12_STATIC_SAMPLER_DESC)))
        return false;
    // Bytes left over after the samplers make the blob invalid.
    return in.AtEnd();
}

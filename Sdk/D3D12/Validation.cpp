// Resource states as the debug layer checks them: every subresource has a tracked state,
// barriers move it when a list runs, and commands need states that allow them.
#include "Internal.h"

#include <algorithm>
#include <cstring>

namespace D3D12Internal
{
// Mips times array slices, with an array size of 0 counted as 1: a 2D texture of 4 mips and 6
// slices has 24.
UINT SubresourceCountFor(const D3D12_RESOURCE_DESC& desc)
{
    if (desc.Dimension == D3D12_RESOURCE_DIMENSION_BUFFER)
        return 1;
    UINT mips = MipCountOf(desc);
    // Here DepthOrArraySize is a depth, and one mip holds all its slices: 7 mips of a volume 64
    // deep are 7 subresources, not 448.
    if (desc.Dimension == D3D12_RESOURCE_DIMENSION_TEXTURE3D)
        return mips;
    return mips * std::max<UINT>(1, desc.DepthOrArraySize);
}

// Checks the whole range before it changes anything, so a false return leaves every tracked state
// as it was.
bool ApplyTransition(Resource& resource, UINT subresource, uint32_t before, uint32_t after)
{
    UINT count = resource.GetSubresourceCount();
    UINT first = subresource, last = subresource;
    // Tested before the range check, which this all-ones value would fail.
    if (subresource == D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES)
    {
        first = 0;
        last = count - 1;
    }
    else if (subresource >= count)
    {
        RaiseCheck(D3D12_MESSAGE_ID_BARRIER_BEFORE_STATE_MISMATCH,
                   "ResourceBarrier: subresource %u of resource %llu does not exist (%u subresources)", subresource,
                   (unsigned long long)resource.GetId(), count);
        return false;
    }
    for (UINT i = first; i <= last; ++i)
    {
        // An exact match, not a bit test: a subresource in state 0xC0 refuses a before-state of
        // 0x80.
        if (resource.GetState(i) != before)
        {
            RaiseCheck(D3D12_MESSAGE_ID_BARRIER_BEFORE_STATE_MISMATCH,
                       "ResourceBarrier: before-state 0x%x of resource %llu subresource %u differs from its state 0x%x",
                       before, (unsigned long long)resource.GetId(), i, resource.GetState(i));
            return false;
        }
    }
    for (UINT i = first; i <= last; ++i)
        resource.SetState(i, after);
    return true;
}

// One bit shared with the mask is enough: state 0x80 passes an allowed 0xC0, state 0x4 does not.
// The first failing subresource ends the check.
bool CheckUse(Resource& resource, uint32_t allowed, const char* command)
{
    for (UINT i = 0; i < resource.GetSubresourceCount(); ++i)
    {
        uint32_t state = resource.GetState(i);
        // COMMON is 0 and shares no bit with any mask, so it needs its own exemption.
        if (state != D3D12_RESOURCE_STATE_COMMON && (state & allowed) == 0)
        {
            RaiseCheck(D3D12_MESSAGE_ID_RESOURCE_STATE_DISALLOWS_COMMAND,
                       "%s: resource %llu subresource %u is in state 0x%x, which does not allow it (needs 0x%x)",
                       command, (unsigned long long)resource.GetId(), i, state, allowed);
            return false;
        }
    }
    return true;
}
} // namespace D3D12Internal

bool D3D12Test::ReadResourceBytes(ID3D12Resource* resource, uint64_t offset, void* out, uint64_t size)
{
    auto* own = static_cast<D3D12Internal::Resource*>(resource);
    // The offset is tested first so the subtraction cannot wrap: with 256 bytes stored, offset 200
    // leaves 56 and a size of 100 is refused.
    if (!own || !out || offset > own->GetStorageSize() || size > own->GetStorageSize() - offset)
        return false;
    std::memcpy(out, own->Bytes() + offset, size);
    return true;
}

bool D3D12Test::WriteResourceBytes(ID3D12Resource* resource, uint64_t offset, const void* data, uint64_t size)
{
    auto* own = static_cast<D3D12Internal::Resource*>(resource);
    if (!own || !data || offset > own->GetStorageSize() || size > own->GetStorageSize() - offset)
        return false;
    // Reached only once the range has passed, so a refused write is not noted.
    own->NoteWrite();
    std::memcpy(own->Bytes() + offset, data, size);
    return true;
}

bool D3D12Test::IsViewOf(D3D12_CPU_DESCRIPTOR_HANDLE view, ID3D12Resource* resource)
{
    auto* own = static_cast<D3D12Internal::Resource*>(resource);
    // The handle must lie in a known heap before its descriptor is read.
    if (!own || !D3D12Internal::FindHeapOf(view.ptr))
        return false;
    const D3D12Internal::Descriptor* descriptor = D3D12Internal::DescriptorAt(view.ptr);
    return descriptor->kind != D3D12Internal::Descriptor::Empty && descriptor->resource == own->GetId();
}

uint32_t D3D12Test::GetResourceState(ID3D12Resource* resource, UINT subresource)
{
    auto* own = static_cast<D3D12Internal::Resource*>(resource);
    // UINT32_MAX marks a failed lookup, since 0 is a real state (COMMON).
    if (!own || subresource >= own->GetSubresourceCount())
        return UINT32_MAX;
    return own->GetState(subresource);
}

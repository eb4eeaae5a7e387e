#pragma once
// Shared by the software device's sources.
#include "D3D12/D3D12.h"
#include "D3D12/D3D12Test.h"

#include <cstdint>
#include <string>
#include <vector>

namespace D3D12Internal
{
bool IsFailing(D3D12Test::Failure failure);
void CountRejected();
std::vector<DXGI_ADAPTER_DESC1> GetAdapters();

// Every live resource has a process-unique id; views hold ids, so a view of a released
// resource is found to be stale instead of reaching freed memory.
class Resource;
uint64_t RegisterResource(Resource* resource);
void UnregisterResource(uint64_t id);
// Null when no longer alive. The caller must not keep the pointer past the current call.
Resource* FindResource(uint64_t id);

class Resource final : public ID3D12Resource
{
public:
    Resource(const D3D12_RESOURCE_DESC& desc, D3D12_HEAP_TYPE heap, uint64_t storageSize);
    ~Resource() override;

    D3D12_RESOURCE_DESC GetDesc() override { return m_desc; }
    D3D12_HEAP_TYPE GetHeapType() override { return m_heap; }
    HRESULT Map(UINT subresource, const D3D12_RANGE* readRange, void** data) override;
    void Unmap(UINT, const D3D12_RANGE*) override {}
    void SetName(const char16_t* name) override;
    UINT64 GetStorageSize() override { return m_storageSize; }

    uint64_t GetId() const { return m_id; }
    // Storage is made (zero-filled) on first use.
    uint8_t* Bytes();

private:
    D3D12_RESOURCE_DESC m_desc;
    D3D12_HEAP_TYPE m_heap;
    uint64_t m_storageSize;
    uint64_t m_id;
    std::vector<uint8_t> m_storage;
    std::u16string m_name;
};

// Validates the description and works out the bytes it needs; 0 when it is refused.
uint64_t StorageSizeFor(const D3D12_RESOURCE_DESC& desc);

// Fills the texels inside the rectangles (all of the resource when count is 0).
void ClearColor(Resource& target, const FLOAT color[4], UINT rectCount, const D3D12_RECT* rects);
void ClearDepth(Resource& target, UINT flags, FLOAT depth, uint8_t stencil, UINT rectCount, const D3D12_RECT* rects);

ID3D12Device* GetQueueDevice(ID3D12CommandQueue* queue);
} // namespace D3D12Internal

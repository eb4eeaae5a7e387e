// RequireState + FlushBarriers over 10,000 resource commands, half of which need a transition,
// against a loop that writes the same barrier records into a preallocated array. The
// tracking should cost at most three times the plain writes. The driver's own recording is
// left out: the segment records into a command list that does nothing.
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include "BestOf.h"

#include "D3D12/D3D12.h"
#include "Graphics/D3D12/CmdList.h"
#include "Graphics/D3D12/GPUQueue.h"

namespace
{
using namespace Graphics;

// Runs the real state tracking of a CmdList with a do-nothing list in place of the device's, and
// compares it with building the same transitions directly. Tracking owns the list, the null list
// and the records; PlainWrites borrows the records to name the same resources. Each side turns its
// direction round at the start of every run, because requiring a state that is already held would
// leave nothing to record.
constexpr uint32_t kCommands = 10000;

class NullList final : public ID3D12GraphicsCommandList
{
public:
    D3D12_COMMAND_LIST_TYPE GetType() override { return D3D12_COMMAND_LIST_TYPE_DIRECT; }
    HRESULT Close() override { return S_OK; }
    HRESULT Reset(ID3D12CommandAllocator*, void*) override { return S_OK; }
    void ClearRenderTargetView(D3D12_CPU_DESCRIPTOR_HANDLE, const FLOAT*, UINT, const D3D12_RECT*) override {}
    void ClearDepthStencilView(D3D12_CPU_DESCRIPTOR_HANDLE, UINT, FLOAT, uint8_t, UINT, const D3D12_RECT*) override {}
    void CopyResource(ID3D12Resource*, ID3D12Resource*) override {}
    void CopyBufferRegion(ID3D12Resource*, UINT64, ID3D12Resource*, UINT64, UINT64) override {}
    void CopyTextureRegion(const D3D12_TEXTURE_COPY_LOCATION*, UINT, UINT, UINT, const D3D12_TEXTURE_COPY_LOCATION*,
                           const D3D12_BOX*) override
    {
    }
    void ClearUnorderedAccessViewFloat(D3D12_GPU_DESCRIPTOR_HANDLE, D3D12_CPU_DESCRIPTOR_HANDLE, ID3D12Resource*,
                                       const FLOAT*, UINT, const D3D12_RECT*) override
    {
    }
    void ClearUnorderedAccessViewUint(D3D12_GPU_DESCRIPTOR_HANDLE, D3D12_CPU_DESCRIPTOR_HANDLE, ID3D12Resource*,
                                      const UINT*, UINT, const D3D12_RECT*) override
    {
    }
    void DiscardResource(ID3D12Resource*, const void*) override {}
    void ResolveSubresource(ID3D12Resource*, UINT, ID3D12Resource*, UINT, DXGI_FORMAT) override {}
    void DrawInstanced(UINT, UINT, UINT, UINT) override {}
    void DrawIndexedInstanced(UINT, UINT, UINT, int32_t, UINT) override {}
    void Dispatch(UINT, UINT, UINT) override {}
    // The only recording call with an effect. DoNotOptimize keeps the barrier pointer in use, and
    // the total counts barriers rather than calls.
    void ResourceBarrier(UINT count, const D3D12_RESOURCE_BARRIER* barriers) override
    {
        benchmark::DoNotOptimize(barriers);
        recorded += count;
    }
    void SetGraphicsRootSignature(ID3D12RootSignature*) override {}
    void SetComputeRootSignature(ID3D12RootSignature*) override {}
    void SetDescriptorHeaps(UINT, ID3D12DescriptorHeap* const*) override {}
    void SetGraphicsRootDescriptorTable(UINT, D3D12_GPU_DESCRIPTOR_HANDLE) override {}
    void SetComputeRootDescriptorTable(UINT, D3D12_GPU_DESCRIPTOR_HANDLE) override {}
    void SetPipelineState(ID3D12PipelineState*) override {}
    void IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY) override {}
    void IASetIndexBuffer(const D3D12_INDEX_BUFFER_VIEW*) override {}
    void IASetVertexBuffers(UINT, UINT, const D3D12_VERTEX_BUFFER_VIEW*) override {}
    void RSSetViewports(UINT, const D3D12_VIEWPORT*) override {}
    void RSSetScissorRects(UINT, const D3D12_RECT*) override {}
    void OMSetRenderTargets(UINT, const D3D12_CPU_DESCRIPTOR_HANDLE*, BOOL, const D3D12_CPU_DESCRIPTOR_HANDLE*) override
    {
    }
    void SetGraphicsRootConstantBufferView(UINT, D3D12_GPU_VIRTUAL_ADDRESS) override {}
    void SetComputeRootConstantBufferView(UINT, D3D12_GPU_VIRTUAL_ADDRESS) override {}
    void SetComputeRoot32BitConstant(UINT, UINT, UINT) override {}
    void SetGraphicsRoot32BitConstant(UINT, UINT, UINT) override {}
    uint64_t recorded = 0;
};

// One list with 10,000 resources it has already used once (in COPY_DEST).
struct Tracking
{
    Tracking() : records(kCommands)
    {
        list.node = 0;
        list.Begin(0, nullptr, 16);
        // Set by hand after Begin, so that what FlushBarriers records goes to the null list.
        list.openList = &null;
        // Sized before the loop takes addresses of the elements; growing later would leave the
        // records with stale pointers.
        fakeResources.resize(kCommands);
        for (uint32_t i = 0; i < kCommands; ++i)
        {
            TrackedResource::Init(records[i]);
            // Each record gets a different address, so the tracker sees 10,000 separate resources.
            // The pointer must not be dereferenced, as no resource object lies behind it.
            records[i].resource[0] = reinterpret_cast<ID3D12Resource*>(&fakeResources[i]);
            // Keeps the first use of each resource out of the timing. It also leaves all records
            // in COPY_DEST, so the first Run, which asks for COPY_SOURCE, already changes the even
            // ones.
            list.RequireState(records[i], D3D12_RESOURCE_STATE_COPY_DEST);
        }
        // Room for every record, so up to 10,000 entries fit without an allocation during a timed
        // run.
        list.touched.reserve(kCommands);
    }
    // The null list is only borrowed, so the pointer is cleared before the list's own destructor
    // runs.
    ~Tracking() { list.openList = nullptr; }
    // Even resources flip between COPY_DEST and COPY_SOURCE, odd ones stay.
    void Run()
    {
        // The first run goes to COPY_SOURCE, the second back to COPY_DEST, and so on. Without the
        // flip only one run would have transitions to record.
        flip = !flip;
        const uint32_t even = flip ? D3D12_RESOURCE_STATE_COPY_SOURCE : D3D12_RESOURCE_STATE_COPY_DEST;
        for (uint32_t i = 0; i < kCommands; ++i)
        {
            list.RequireState(records[i], (i & 1) ? D3D12_RESOURCE_STATE_COPY_DEST : even);
            // Flushed after every command, so transitions are not gathered into batches. The 5,000
            // odd commands measure the path where the state already matches.
            list.FlushBarriers();
        }
    }
    // Declared before list: members are destroyed in reverse order, so the null list outlives the
    // list that points to it.
    NullList null;
    CmdList list;
    std::vector<TrackedResource> records;
    std::vector<uint64_t> fakeResources; // addresses only: the null list never looks at them
    bool flip = false;
};

struct PlainWrites
{
    // Sized once here so that no allocation is timed. Run fills the first 5,000 of the 10,000
    // entries.
    explicit PlainWrites(Tracking& tracking) : tracking(tracking), barriers(kCommands) {}
    void Run()
    {
        // This flag belongs to the baseline alone, so its direction does not depend on how often
        // the tracked side has run.
        flip = !flip;
        uint32_t count = 0;
        // Only even records, packed without gaps: i = 6 writes barriers[3]. The two state values
        // trade places with flip, as they do on the tracked side.
        for (uint32_t i = 0; i < kCommands; i += 2)
            barriers[count++] =
                MakeTransition(tracking.records[i].resource[0], flip ? 0x400 : 0x800, flip ? 0x800 : 0x400);
        // Both calls are needed to keep the writes, since nothing reads the array afterwards.
        benchmark::DoNotOptimize(barriers.data());
        benchmark::ClobberMemory();
    }
    Tracking& tracking;
    std::vector<D3D12_RESOURCE_BARRIER> barriers;
    bool flip = false;
};

void BM_RequireStateAndFlush(benchmark::State& state)
{
    Tracking tracking;
    for (auto _ : state)
        tracking.Run();
    // Counts all commands, including the half that needs no transition.
    state.SetItemsProcessed(state.iterations() * kCommands);
}
BENCHMARK(BM_RequireStateAndFlush)->Unit(benchmark::kMicrosecond);

// Both in one run, best of many rounds each; fails over three times the plain writes.
void BM_RequireStateAgainstPlainWrites(benchmark::State& state)
{
    Tracking tracking;
    // Holds a reference to tracking, so it is declared after it and destroyed first.
    PlainWrites baseline(tracking);
    GraphicsBench::CompareBestOf(
        state, [&] { tracking.Run(); }, "tracking_us", [&] { baseline.Run(); }, "plain_us", 50, 3.0,
        "RequireState and FlushBarriers cost more than three times writing the barriers");
}
BENCHMARK(BM_RequireStateAgainstPlainWrites)->Iterations(1)->Unit(benchmark::kMicrosecond);
} // namespace

// Command allocators and lists: what a list records, the checks made while recording, and
// running a list when a queue executes it (states, copies, clears).
#include "Internal.h"

#include "D3D12/D3D12PipelineState.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace D3D12Internal
{
namespace
{
class CommandAllocator final : public ID3D12CommandAllocator
{
public:
    explicit CommandAllocator(D3D12_COMMAND_LIST_TYPE type) : m_type(type) {}
    HRESULT Reset() override
    {
        if (m_inFlight.load() > 0)
        {
            RaiseCheck(D3D12_MESSAGE_ID_ALLOCATOR_IN_FLIGHT,
                       "ID3D12CommandAllocator::Reset: the allocator's lists have not finished executing");
            return E_FAIL;
        }
        return S_OK;
    }
    D3D12_COMMAND_LIST_TYPE GetType() const { return m_type; }
    std::atomic<int32_t> m_inFlight{0};

private:
    D3D12_COMMAND_LIST_TYPE m_type;
};

struct BarrierRecord
{
    D3D12_RESOURCE_BARRIER_TYPE type;
    uint64_t resource;
    UINT subresource;
    uint32_t before;
    uint32_t after;
};

struct Command
{
    enum Kind
    {
        ClearColor,
        ClearDepth,
        Copy,
        CopyBuffer,
        CopyTexture,
        ClearUav,
        Resolve,
        Barrier,
        Discard,
    } kind;
    uint64_t target = 0;
    uint64_t source = 0;
    FLOAT color[4] = {};
    UINT flags = 0;
    FLOAT depth = 0;
    uint8_t stencil = 0;
    uint64_t targetOffset = 0;
    uint64_t sourceOffset = 0;
    uint64_t size = 0;
    UINT x = 0, y = 0, z = 0;
    D3D12_TEXTURE_COPY_LOCATION copyTarget{};
    D3D12_TEXTURE_COPY_LOCATION copySource{};
    bool hasBox = false;
    D3D12_BOX box{};
    uint32_t word = 0;          // unordered-access clear value
    uint32_t uavValues[4] = {}; // all four, as given (float bits when uavFloat)
    bool uavFloat = false;
    std::vector<D3D12_RECT> rects;
    std::vector<BarrierRecord> barriers;
    size_t firstDraw = 0; // draws recorded before this command run before it
};

// What draws and dispatches read of the list's bindings: kept once per change of them, so a
// run of draws between two changes costs one small record each.
struct DrawBindings
{
    D3D12Test::DrawLogEntry draw{}; // the counts unset
    uint64_t targetIds[8] = {};     // ids until the list runs
    uint64_t depthId = 0;
    uint8_t behaviour = 0; // the compute or pixel shader's reference path
    UINT targetMip = 0;    // render target 0's mip, read from its view when it was bound
    DXGI_FORMAT targetFormat = DXGI_FORMAT_UNKNOWN;
};

struct DrawCall
{
    uint32_t bindings; // index of its DrawBindings
    D3D12Test::DrawLogEntry::Kind kind;
    UINT count; // vertices or indices; a dispatch's groups in count, instanceCount and start
    UINT instanceCount;
    UINT start;
    int32_t baseVertex;
    UINT startInstance;
    uint32_t repeat; // equal draws recorded one after another, kept as one
};

struct DrawLog
{
    std::mutex lock;
    std::vector<D3D12Test::DrawLogEntry> entries;
    // Set by the first take: a program that never reads the log (any but a test) keeps none.
    bool read = false;
};

DrawLog& GetDrawLog()
{
    static DrawLog log;
    return log;
}

// Calls recorded by lists already destroyed; live lists count their own (a shared atomic
// counter would cost every recorded call a locked add) and are summed when asked.
std::atomic<uint64_t> s_recordedCalls{0};
std::atomic<uint64_t> s_drawsWithoutReference{0};

class CommandList;
struct LiveLists
{
    std::mutex lock;
    std::vector<CommandList*> lists;
};

LiveLists& GetLiveLists()
{
    static LiveLists lists;
    return lists;
}

// A binding set to the value it holds keeps the draws' bindings record (compared as bytes:
// a viewport's -0 and 0 differ, which only costs a record).
template <class T> bool SameBytes(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Bytes per element of the formats draws read as index buffers; 0 for others.
UINT IndexSize(DXGI_FORMAT format)
{
    return format == DXGI_FORMAT_R16_UINT ? 2 : format == DXGI_FORMAT_R32_UINT ? 4 : 0;
}

// A refused copy: counted, and a device error with the check's id.
void Refuse(D3D12_MESSAGE_ID id, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Refuse(D3D12_MESSAGE_ID id, const char* format, ...)
{
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    CountRejectedAs(id, text);
}

// One side of a texture copy: a texture subresource, or a placed footprint in a buffer.
struct CopySide
{
    uint64_t offset;
    uint64_t rowPitch, slicePitch;
    UINT width, height, depth; // texels (whole blocks)
    UINT blockWidth, blockHeight, blockBytes;
    DXGI_FORMAT format;
};

bool DescribeSide(Resource& resource, const D3D12_TEXTURE_COPY_LOCATION& location, CopySide& side, bool report,
                  const char* call)
{
    D3D12_RESOURCE_DESC desc = resource.GetDesc();
    if (location.Type == D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX)
    {
        SubresourceLayout layout{};
        if (desc.Dimension == D3D12_RESOURCE_DIMENSION_BUFFER || desc.SampleDesc.Count > 1 ||
            !StoredSubresource(desc, location.SubresourceIndex, layout))
        {
            if (report)
                Refuse(D3D12_MESSAGE_ID_COPY_OUT_OF_RANGE, "%s: subresource %u does not exist or cannot be copied",
                       call, location.SubresourceIndex);
            return false;
        }
        uint32_t bytes, bw, bh;
        DXGIFormatElement(desc.Format, bytes, bw, bh);
        side = {layout.offset,
                layout.rowBytes,
                layout.rowBytes * layout.rows,
                UINT((layout.width + bw - 1) / bw * bw),
                layout.rows * bh,
                layout.depth,
                bw,
                bh,
                bytes,
                desc.Format};
        return true;
    }
    const D3D12_PLACED_SUBRESOURCE_FOOTPRINT& placed = location.PlacedFootprint;
    const D3D12_SUBRESOURCE_FOOTPRINT& footprint = placed.Footprint;
    uint32_t bytes, bw, bh;
    if (desc.Dimension != D3D12_RESOURCE_DIMENSION_BUFFER || !DXGIFormatElement(footprint.Format, bytes, bw, bh) ||
        footprint.RowPitch % D3D12_TEXTURE_DATA_PITCH_ALIGNMENT != 0 ||
        placed.Offset % D3D12_TEXTURE_DATA_PLACEMENT_ALIGNMENT != 0 || footprint.Width == 0 || footprint.Height == 0 ||
        footprint.Depth == 0 || footprint.Width % bw != 0 || footprint.Height % bh != 0 ||
        uint64_t(footprint.Width / bw) * bytes > footprint.RowPitch)
    {
        if (report)
            Refuse(D3D12_MESSAGE_ID_COPY_FOOTPRINT_INVALID,
                   "%s: footprint at %llu (row pitch %u, format %u, %ux%ux%u) is not a valid placed footprint", call,
                   (unsigned long long)placed.Offset, footprint.RowPitch, uint32_t(footprint.Format), footprint.Width,
                   footprint.Height, footprint.Depth);
        return false;
    }
    uint64_t rows = footprint.Height / bh;
    side = {placed.Offset,
            footprint.RowPitch,
            footprint.RowPitch * rows,
            footprint.Width,
            footprint.Height,
            footprint.Depth,
            bw,
            bh,
            bytes,
            footprint.Format};
    uint64_t last = side.offset + side.slicePitch * (footprint.Depth - 1) + side.rowPitch * (rows - 1) +
                    uint64_t(footprint.Width / bw) * bytes;
    if (last > resource.GetStorageSize())
    {
        if (report)
            Refuse(D3D12_MESSAGE_ID_COPY_OUT_OF_RANGE, "%s: the footprint ends at %llu, past the buffer's %llu bytes",
                   call, (unsigned long long)last, (unsigned long long)resource.GetStorageSize());
        return false;
    }
    return true;
}

// A copy between a block-compressed format and a plain one of the block's bytes (the blocks a
// compute kernel wrote): a texel of the plain side is a block of the other. The plain side is
// described in the other's texels, so the copy moves whole blocks as any other copy does; its
// box (a source) or point (the destination) is given in its own texels and scaled with it.
void MatchBlocks(CopySide& plain, const CopySide& blocks, bool isSource, D3D12_BOX& box, UINT& x, UINT& y)
{
    plain.width *= blocks.blockWidth;
    plain.height *= blocks.blockHeight;
    plain.blockWidth = blocks.blockWidth;
    plain.blockHeight = blocks.blockHeight;
    if (isSource)
    {
        box.left *= blocks.blockWidth, box.right *= blocks.blockWidth;
        box.top *= blocks.blockHeight, box.bottom *= blocks.blockHeight;
    }
    else
        x *= blocks.blockWidth, y *= blocks.blockHeight;
}

bool IsPlain(const CopySide& side)
{
    return side.blockWidth == 1 && side.blockHeight == 1;
}

// Checks a texture copy and works out both sides, the source box and the destination point;
// false (an error when report is set) when the copy cannot run.
bool PlanTextureCopy(Resource& target, Resource& source, const Command& command, CopySide& to, CopySide& from,
                     D3D12_BOX& box, UINT& x, UINT& y, bool report)
{
    const char* call = "CopyTextureRegion";
    if (!DescribeSide(target, command.copyTarget, to, report, call) ||
        !DescribeSide(source, command.copySource, from, report, call))
        return false;
    box = command.hasBox ? command.box : D3D12_BOX{0, 0, 0, from.width, from.height, from.depth};
    x = command.x, y = command.y;
    if (from.format != to.format && from.blockBytes == to.blockBytes &&
        command.copyTarget.Type == D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX &&
        command.copySource.Type == D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX && IsPlain(from) != IsPlain(to))
    {
        if (IsPlain(from))
            MatchBlocks(from, to, true, box, x, y);
        else
            MatchBlocks(to, from, false, box, x, y);
    }
    if (from.format != to.format && (from.blockBytes != to.blockBytes || from.blockWidth != to.blockWidth ||
                                     command.copyTarget.Type != command.copySource.Type))
    {
        if (report)
            Refuse(D3D12_MESSAGE_ID_COPY_FOOTPRINT_INVALID, "%s: format %u does not match format %u", call,
                   uint32_t(from.format), uint32_t(to.format));
        return false;
    }
    bool inside =
        box.left < box.right && box.top < box.bottom && box.front < box.back && box.right <= from.width &&
        box.bottom <= from.height && box.back <= from.depth && box.left % from.blockWidth == 0 &&
        box.top % from.blockHeight == 0 && box.right % from.blockWidth == 0 && box.bottom % from.blockHeight == 0 &&
        x % to.blockWidth == 0 && y % to.blockHeight == 0 && uint64_t(x) + (box.right - box.left) <= to.width &&
        uint64_t(y) + (box.bottom - box.top) <= to.height && uint64_t(command.z) + (box.back - box.front) <= to.depth;
    if (!inside)
    {
        if (report)
            Refuse(D3D12_MESSAGE_ID_COPY_OUT_OF_RANGE,
                   "%s: box (%u,%u,%u)-(%u,%u,%u) to (%u,%u,%u) lies outside the source (%ux%ux%u) or the "
                   "destination (%ux%ux%u)",
                   call, box.left, box.top, box.front, box.right, box.bottom, box.back, x, y, command.z, from.width,
                   from.height, from.depth, to.width, to.height, to.depth);
        return false;
    }
    return true;
}

const char* TypeName(D3D12_COMMAND_LIST_TYPE type)
{
    switch (type)
    {
    case D3D12_COMMAND_LIST_TYPE_DIRECT:
        return "DIRECT";
    case D3D12_COMMAND_LIST_TYPE_COMPUTE:
        return "COMPUTE";
    case D3D12_COMMAND_LIST_TYPE_COPY:
        return "COPY";
    }
    return "unknown";
}

uint64_t IdOf(ID3D12Resource* resource)
{
    return resource ? static_cast<Resource*>(resource)->GetId() : 0;
}

class CommandList final : public ID3D12GraphicsCommandList
{
public:
    CommandList(D3D12_COMMAND_LIST_TYPE type, CommandAllocator* allocator) : m_type(type), m_allocator(allocator)
    {
        m_allocator->AddRef();
        LiveLists& live = GetLiveLists();
        std::lock_guard<std::mutex> guard(live.lock);
        m_liveIndex = live.lists.size();
        live.lists.push_back(this);
    }
    ~CommandList() override
    {
        m_allocator->Release();
        LiveLists& live = GetLiveLists();
        std::lock_guard<std::mutex> guard(live.lock);
        // The last list takes this one's place: a pool of many lists is released without
        // searching the live lists or moving the rest down for each.
        CommandList* last = live.lists.back();
        live.lists[m_liveIndex] = last;
        last->m_liveIndex = m_liveIndex;
        live.lists.pop_back();
        s_recordedCalls.fetch_add(m_calls.load(std::memory_order_relaxed), std::memory_order_relaxed);
    }
    // Calls recorded since the last call; only the recording thread adds to the count.
    uint64_t TakeCalls() { return m_calls.exchange(0, std::memory_order_relaxed); }

    D3D12_COMMAND_LIST_TYPE GetType() override { return m_type; }
    HRESULT Close() override
    {
        if (m_closed)
        {
            RaiseCheck(D3D12_MESSAGE_ID_RECORDING_INTO_CLOSED_LIST, "Close: the command list is already closed");
            return E_FAIL;
        }
        m_closed = true;
        m_fold = kNoFold;
        return S_OK;
    }
    HRESULT Reset(ID3D12CommandAllocator* allocator, void*) override
    {
        auto* own = static_cast<CommandAllocator*>(allocator);
        if (!own || !m_closed)
        {
            RaiseCheck(D3D12_MESSAGE_ID_RECORDING_INTO_CLOSED_LIST,
                       own ? "Reset: the command list is still open" : "Reset: no allocator");
            return E_FAIL;
        }
        if (own->GetType() != m_type)
        {
            RaiseCheck(D3D12_MESSAGE_ID_LIST_TYPE_MISMATCH, "Reset: a %s allocator for a %s list",
                       TypeName(own->GetType()), TypeName(m_type));
            return E_INVALIDARG;
        }
        if (own->m_inFlight.load() > 0)
        {
            RaiseCheck(D3D12_MESSAGE_ID_ALLOCATOR_IN_FLIGHT,
                       "Reset: the allocator's earlier lists have not finished executing");
            return E_FAIL;
        }
        own->AddRef();
        m_allocator->Release();
        m_allocator = own;
        m_commands.clear();
        m_draws.clear();
        m_bindings.clear();
        m_drawsMerge = false;
        m_fold = kNoFold;
        m_boundHeaps[0] = m_boundHeaps[1] = nullptr;
        ClearBindings();
        m_closed = false;
        return S_OK;
    }
    void ClearRenderTargetView(D3D12_CPU_DESCRIPTOR_HANDLE view, const FLOAT color[4], UINT rectCount,
                               const D3D12_RECT* rects) override
    {
        if (!Open("ClearRenderTargetView"))
            return;
        Command command = Make(Command::ClearColor, rectCount, rects);
        if (!ReadView(view, D3D12_DESCRIPTOR_HEAP_TYPE_RTV, "ClearRenderTargetView", command.target))
            return;
        if (color)
            std::memcpy(command.color, color, sizeof(command.color));
        Push(std::move(command));
    }
    void ClearDepthStencilView(D3D12_CPU_DESCRIPTOR_HANDLE view, UINT flags, FLOAT depth, uint8_t stencil,
                               UINT rectCount, const D3D12_RECT* rects) override
    {
        if (!Open("ClearDepthStencilView"))
            return;
        Command command = Make(Command::ClearDepth, rectCount, rects);
        if (!ReadView(view, D3D12_DESCRIPTOR_HEAP_TYPE_DSV, "ClearDepthStencilView", command.target))
            return;
        command.flags = flags;
        command.depth = depth;
        command.stencil = stencil;
        Push(std::move(command));
    }
    void CopyResource(ID3D12Resource* destination, ID3D12Resource* source) override
    {
        if (!Open("CopyResource"))
            return;
        if (!destination || !source || destination == source)
        {
            CountRejected("CopyResource: null or identical resources");
            return;
        }
        Command command;
        command.kind = Command::Copy;
        command.target = IdOf(destination);
        command.source = IdOf(source);
        Push(std::move(command));
    }
    void CopyBufferRegion(ID3D12Resource* destination, UINT64 destinationOffset, ID3D12Resource* source,
                          UINT64 sourceOffset, UINT64 size) override
    {
        if (!Open("CopyBufferRegion"))
            return;
        if (!destination || !source)
        {
            CountRejected("CopyBufferRegion: null resource");
            return;
        }
        Command command;
        command.kind = Command::CopyBuffer;
        command.target = IdOf(destination);
        command.source = IdOf(source);
        command.targetOffset = destinationOffset;
        command.sourceOffset = sourceOffset;
        command.size = size;
        Push(std::move(command));
    }
    void CopyTextureRegion(const D3D12_TEXTURE_COPY_LOCATION* destination, UINT x, UINT y, UINT z,
                           const D3D12_TEXTURE_COPY_LOCATION* source, const D3D12_BOX* box) override
    {
        if (!Open("CopyTextureRegion"))
            return;
        if (!destination || !source || !destination->pResource || !source->pResource)
        {
            CountRejected("CopyTextureRegion: null location or resource");
            return;
        }
        Command command;
        command.kind = Command::CopyTexture;
        command.target = IdOf(destination->pResource);
        command.source = IdOf(source->pResource);
        command.x = x;
        command.y = y;
        command.z = z;
        command.copyTarget = *destination;
        command.copySource = *source;
        command.copyTarget.pResource = command.copySource.pResource = nullptr; // ids only past this point
        command.hasBox = box != nullptr;
        if (box)
            command.box = *box;
        // The shapes never change, so the checks are made once, here.
        CopySide to{}, from{};
        D3D12_BOX region{};
        UINT toX = 0, toY = 0;
        if (!PlanTextureCopy(*static_cast<Resource*>(destination->pResource),
                             *static_cast<Resource*>(source->pResource), command, to, from, region, toX, toY, true))
            return;
        Push(std::move(command));
    }
    void ClearUnorderedAccessViewFloat(D3D12_GPU_DESCRIPTOR_HANDLE, D3D12_CPU_DESCRIPTOR_HANDLE,
                                       ID3D12Resource* resource, const FLOAT values[4], UINT rectCount,
                                       const D3D12_RECT* rects) override
    {
        uint32_t bits[4] = {};
        if (values)
            std::memcpy(bits, values, sizeof(bits));
        AddUavClear(resource, bits, true, rectCount, rects);
    }
    void ClearUnorderedAccessViewUint(D3D12_GPU_DESCRIPTOR_HANDLE, D3D12_CPU_DESCRIPTOR_HANDLE,
                                      ID3D12Resource* resource, const UINT values[4], UINT rectCount,
                                      const D3D12_RECT* rects) override
    {
        uint32_t bits[4] = {};
        if (values)
            std::memcpy(bits, values, sizeof(bits));
        AddUavClear(resource, bits, false, rectCount, rects);
    }
    // Discarded contents are undefined: the list fills them with a visible pattern.
    void DiscardResource(ID3D12Resource* resource, const void* region) override
    {
        if (!Open("DiscardResource"))
            return;
        if (!resource)
        {
            CountRejected("DiscardResource: null resource");
            return;
        }
        Command command;
        command.kind = Command::Discard;
        command.target = IdOf(resource);
        if (region)
        {
            const auto* subresources = static_cast<const D3D12_DISCARD_REGION*>(region);
            command.x = subresources->FirstSubresource;
            command.y = subresources->NumSubresources;
            command.hasBox = true; // a region: only its subresources
        }
        Push(std::move(command));
    }
    void ResolveSubresource(ID3D12Resource* destination, UINT destinationSubresource, ID3D12Resource* source,
                            UINT sourceSubresource, DXGI_FORMAT format) override
    {
        if (!Open("ResolveSubresource"))
            return;
        if (!destination || !source)
        {
            CountRejected("ResolveSubresource: null resource");
            return;
        }
        Command command;
        command.kind = Command::Resolve;
        command.target = IdOf(destination);
        command.source = IdOf(source);
        command.copyTarget.SubresourceIndex = destinationSubresource;
        command.copySource.SubresourceIndex = sourceSubresource;
        command.word = format;
        Push(std::move(command));
    }
    // Sorted draws come in runs of equal draws under equal bindings: a draw equal to the last one
    // recorded, with nothing bound or pushed since, is one more repeat of it. The last one passed
    // every check on the same bindings, so the checks would pass again; anything they read
    // clears m_fold. Everything else takes the full path.
    void DrawInstanced(UINT vertexCount, UINT instanceCount, UINT startVertex, UINT startInstance) override
    {
        if (m_fold == kFoldDraw)
        {
            DrawCall& last = m_draws.back();
            if (last.count == vertexCount && last.instanceCount == instanceCount && last.start == startVertex &&
                last.startInstance == startInstance)
            {
                CountCall();
                ++last.repeat;
                return;
            }
        }
        RecordDraw({0, D3D12Test::DrawLogEntry::Draw, vertexCount, instanceCount, startVertex, 0, startInstance, 1},
                   "DrawInstanced");
    }
    void DrawIndexedInstanced(UINT indexCount, UINT instanceCount, UINT startIndex, int32_t baseVertex,
                              UINT startInstance) override
    {
        if (m_fold == kFoldDrawIndexed)
        {
            DrawCall& last = m_draws.back();
            if (last.count == indexCount && last.instanceCount == instanceCount && last.start == startIndex &&
                last.baseVertex == baseVertex && last.startInstance == startInstance)
            {
                CountCall();
                ++last.repeat;
                return;
            }
        }
        RecordDraw({0, D3D12Test::DrawLogEntry::DrawIndexed, indexCount, instanceCount, startIndex, baseVertex,
                    startInstance, 1},
                   "DrawIndexedInstanced");
    }
    void Dispatch(UINT x, UINT y, UINT z) override
    {
        RecordDraw({0, D3D12Test::DrawLogEntry::Dispatch, x, y, z, 0, 0, 1}, "Dispatch");
    }
    void ResourceBarrier(UINT count, const D3D12_RESOURCE_BARRIER* barriers) override
    {
        if (!Open("ResourceBarrier"))
            return;
        Command command;
        command.kind = Command::Barrier;
        for (UINT i = 0; i < count && barriers; ++i)
        {
            const D3D12_RESOURCE_BARRIER& barrier = barriers[i];
            if (barrier.Type == D3D12_RESOURCE_BARRIER_TYPE_TRANSITION)
            {
                if (!barrier.Transition.pResource)
                {
                    CountRejected("ResourceBarrier: a transition without a resource");
                    continue;
                }
                command.barriers.push_back({barrier.Type, IdOf(barrier.Transition.pResource),
                                            barrier.Transition.Subresource, barrier.Transition.StateBefore,
                                            barrier.Transition.StateAfter});
            }
            else if (barrier.Type == D3D12_RESOURCE_BARRIER_TYPE_UAV)
                command.barriers.push_back({barrier.Type, IdOf(barrier.UAV.pResource), 0, 0, 0});
            else
                CountRejected("ResourceBarrier: a barrier type the software device does not take");
        }
        if (!command.barriers.empty())
            Push(std::move(command));
    }
    // A new root signature drops the root arguments of its kind, as D3D12 does.
    void SetGraphicsRootSignature(ID3D12RootSignature* rootSignature) override
    {
        if (!Open("SetGraphicsRootSignature"))
            return;
        if (!rootSignature)
        {
            CountRejected("SetGraphicsRootSignature: null root signature");
            return;
        }
        if (rootSignature != m_root[0])
            m_arguments[0] = {};
        m_root[0] = rootSignature;
        BindingsChanged();
    }
    void SetComputeRootSignature(ID3D12RootSignature* rootSignature) override
    {
        if (!Open("SetComputeRootSignature"))
            return;
        if (!rootSignature)
        {
            CountRejected("SetComputeRootSignature: null root signature");
            return;
        }
        if (rootSignature != m_root[1])
            m_arguments[1] = {};
        m_root[1] = rootSignature;
        BindingsChanged();
    }
    void SetDescriptorHeaps(UINT count, ID3D12DescriptorHeap* const* heaps) override
    {
        if (!Open("SetDescriptorHeaps"))
            return;
        ID3D12DescriptorHeap* bound[2] = {};
        for (UINT i = 0; i < count && heaps; ++i)
        {
            ID3D12DescriptorHeap* heap = heaps[i];
            D3D12_DESCRIPTOR_HEAP_DESC desc = heap ? heap->GetDesc() : D3D12_DESCRIPTOR_HEAP_DESC{};
            if (!heap || !(desc.Flags & D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE))
            {
                RaiseCheck(D3D12_MESSAGE_ID_TABLE_IN_CPU_ONLY_HEAP,
                           "SetDescriptorHeaps: heap %u is null or not shader visible", i);
                return;
            }
            if (desc.Type > D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER || bound[desc.Type])
            {
                CountRejected("SetDescriptorHeaps: heaps must be one CBV_SRV_UAV and one SAMPLER heap at most");
                return;
            }
            bound[desc.Type] = heap;
        }
        m_boundHeaps[0] = bound[0];
        m_boundHeaps[1] = bound[1];
    }
    void SetGraphicsRootDescriptorTable(UINT parameter, D3D12_GPU_DESCRIPTOR_HANDLE table) override
    {
        SetTable(0, parameter, table, "SetGraphicsRootDescriptorTable");
    }
    void SetComputeRootDescriptorTable(UINT parameter, D3D12_GPU_DESCRIPTOR_HANDLE table) override
    {
        SetTable(1, parameter, table, "SetComputeRootDescriptorTable");
    }
    void SetPipelineState(ID3D12PipelineState* state) override
    {
        if (!Open("SetPipelineState"))
            return;
        if (!state)
        {
            CountRejected("SetPipelineState: null pipeline state");
            return;
        }
        m_pipeline = state;
        BindingsChanged();
    }
    void IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY topology) override
    {
        if (!Open("IASetPrimitiveTopology"))
            return;
        if (topology == m_topology)
            return;
        m_topology = topology;
        BindingsMoved();
    }
    void IASetIndexBuffer(const D3D12_INDEX_BUFFER_VIEW* view) override
    {
        if (!Open("IASetIndexBuffer"))
            return;
        if (view && view->BufferLocation != 0 && IndexSize(view->Format) == 0)
        {
            CountRejected("IASetIndexBuffer: the format is neither R16_UINT nor R32_UINT");
            return;
        }
        const D3D12_INDEX_BUFFER_VIEW bound = view ? *view : D3D12_INDEX_BUFFER_VIEW{};
        if (SameBytes(bound, m_indexBuffer))
            return;
        m_indexBuffer = bound;
        BindingsMoved();
    }
    void IASetVertexBuffers(UINT startSlot, UINT count, const D3D12_VERTEX_BUFFER_VIEW* views) override
    {
        if (!Open("IASetVertexBuffers"))
            return;
        if (startSlot != 0)
            return;
        const D3D12_VERTEX_BUFFER_VIEW bound = count != 0 && views ? views[0] : D3D12_VERTEX_BUFFER_VIEW{};
        if (SameBytes(bound, m_vertexBuffer))
            return;
        m_vertexBuffer = bound;
        BindingsMoved();
    }
    void RSSetViewports(UINT count, const D3D12_VIEWPORT* viewports) override
    {
        if (!Open("RSSetViewports") || count == 0 || !viewports)
            return;
        if (SameBytes(viewports[0], m_viewport))
            return;
        m_viewport = viewports[0];
        BindingsMoved();
    }
    void RSSetScissorRects(UINT count, const D3D12_RECT* rects) override
    {
        if (!Open("RSSetScissorRects") || count == 0 || !rects)
            return;
        if (SameBytes(rects[0], m_scissor))
            return;
        m_scissor = rects[0];
        BindingsMoved();
    }
    void OMSetRenderTargets(UINT count, const D3D12_CPU_DESCRIPTOR_HANDLE* targets, BOOL rangeOfOne,
                            const D3D12_CPU_DESCRIPTOR_HANDLE* depthStencil) override
    {
        if (!Open("OMSetRenderTargets"))
            return;
        if (count > 8 || (count != 0 && !targets))
        {
            CountRejected("OMSetRenderTargets: more than 8 targets or no handles");
            return;
        }
        if (rangeOfOne && count > 1 &&
            !FindHeapRange(targets[0].ptr, count, D3D12_DESCRIPTOR_HEAP_TYPE_RTV, "OMSetRenderTargets"))
            return;
        uint64_t ids[8] = {};
        uint64_t handles[8] = {};
        for (UINT i = 0; i < count; ++i)
        {
            handles[i] = rangeOfOne ? targets[0].ptr + uint64_t(i) * sizeof(Descriptor) : targets[i].ptr;
            if (!ReadView({handles[i]}, D3D12_DESCRIPTOR_HEAP_TYPE_RTV, "OMSetRenderTargets", ids[i]))
                return;
        }
        uint64_t depth = 0;
        if (depthStencil && !ReadView(*depthStencil, D3D12_DESCRIPTOR_HEAP_TYPE_DSV, "OMSetRenderTargets", depth))
            return;
        m_targetCount = count;
        std::memcpy(m_targets, ids, sizeof(ids));
        BindingsChanged();
        for (UINT i = 0; i < 8; ++i)
            m_targetFormats[i] = i < count ? ViewFormat(handles[i]) : DXGI_FORMAT_UNKNOWN;
        m_targetMip = 0;
        if (count != 0)
        {
            D3D12_RENDER_TARGET_VIEW_DESC view{};
            std::memcpy(&view, DescriptorAt(handles[0])->view, sizeof(view));
            if (view.ViewDimension == D3D12_RTV_DIMENSION_TEXTURE2D)
                m_targetMip = view.Texture2D.MipSlice;
        }
        m_depth = depth;
        BindingsMoved();
    }
    void SetGraphicsRootConstantBufferView(UINT parameter, D3D12_GPU_VIRTUAL_ADDRESS address) override
    {
        SetConstantBuffer(0, parameter, address, "SetGraphicsRootConstantBufferView");
    }
    void SetComputeRootConstantBufferView(UINT parameter, D3D12_GPU_VIRTUAL_ADDRESS address) override
    {
        SetConstantBuffer(1, parameter, address, "SetComputeRootConstantBufferView");
    }
    void SetComputeRoot32BitConstant(UINT parameter, UINT value, UINT offset) override
    {
        SetConstant(1, parameter, value, offset, "SetComputeRoot32BitConstant");
    }
    void SetGraphicsRoot32BitConstant(UINT parameter, UINT value, UINT offset) override
    {
        SetConstant(0, parameter, value, offset, "SetGraphicsRoot32BitConstant");
    }

    bool IsClosed() const { return m_closed; }
    CommandAllocator* GetAllocator() const { return m_allocator; }
    void Run();

private:
    __attribute__((always_inline)) bool Open(const char* call)
    {
        if (!m_closed)
        {
            CountCall();
            return true;
        }
        return RecordingRefused(call);
    }
    // Only the recording thread adds, so a plain add does.
    __attribute__((always_inline)) void CountCall()
    {
        m_calls.store(m_calls.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    __attribute__((noinline)) static bool RecordingRefused(const char* call)
    {
        std::string text = std::string(call) + ": the command list is closed";
        CountRejectedAs(D3D12_MESSAGE_ID_RECORDING_INTO_CLOSED_LIST, text.c_str());
        return false;
    }
    static Command Make(Command::Kind kind, UINT rectCount, const D3D12_RECT* rects)
    {
        Command command;
        command.kind = kind;
        if (rects)
            command.rects.assign(rects, rects + rectCount);
        return command;
    }
    // A handle the caller never wrote names resource 0, found stale when the list runs.
    static bool ReadView(D3D12_CPU_DESCRIPTOR_HANDLE view, D3D12_DESCRIPTOR_HEAP_TYPE type, const char* call,
                         uint64_t& resource)
    {
        if (!FindHeapRange(view.ptr, 1, type, call))
            return false;
        resource = DescriptorAt(view.ptr)->resource;
        return true;
    }
    void AddUavClear(ID3D12Resource* resource, const uint32_t values[4], bool floats, UINT rectCount,
                     const D3D12_RECT* rects)
    {
        if (!Open("ClearUnorderedAccessView"))
            return;
        if (!resource)
        {
            CountRejected("ClearUnorderedAccessView: null resource");
            return;
        }
        Command command = Make(Command::ClearUav, rectCount, rects);
        command.target = IdOf(resource);
        command.word = values[0];
        std::memcpy(command.uavValues, values, sizeof(command.uavValues));
        command.uavFloat = floats;
        Push(std::move(command));
    }
    struct RootArguments
    {
        uint64_t tables[8];
        uint64_t constantBuffers[8];
        UINT constants[8];
    };
    void SetConstant(uint32_t kind, UINT parameter, UINT value, UINT offset, const char* call)
    {
        if (!Open(call))
            return;
        if (parameter >= 8)
        {
            CountRejected("SetRoot32BitConstant: parameter past the root signature");
            return;
        }
        // Only the first constant is kept; setting the value bound keeps the draws' bindings.
        if (offset != 0 || m_arguments[kind].constants[parameter] == value)
            return;
        m_arguments[kind].constants[parameter] = value;
        BindingsMoved();
    }
    void ClearBindings()
    {
        m_root[0] = m_root[1] = nullptr;
        m_arguments[0] = m_arguments[1] = {};
        m_pipeline = nullptr;
        m_topology = D3D_PRIMITIVE_TOPOLOGY_UNDEFINED;
        m_indexBuffer = {};
        m_vertexBuffer = {};
        m_viewport = {};
        m_scissor = {};
        m_targetCount = 0;
        std::memset(m_targets, 0, sizeof(m_targets));
        std::memset(m_targetFormats, 0, sizeof(m_targetFormats));
        m_depth = 0;
        m_targetMip = 0;
        BindingsChanged();
    }
    // The format a render-target view writes: its description's, or its resource's.
    static DXGI_FORMAT ViewFormat(uint64_t handle)
    {
        const Descriptor* descriptor = DescriptorAt(handle);
        DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
        std::memcpy(&format, descriptor->view, sizeof(format));
        if (format != DXGI_FORMAT_UNKNOWN)
            return format;
        Resource* resource = descriptor->resource ? FindResource(descriptor->resource) : nullptr;
        return resource ? resource->GetDesc().Format : DXGI_FORMAT_UNKNOWN;
    }
    void SetTable(uint32_t kind, UINT parameter, D3D12_GPU_DESCRIPTOR_HANDLE table, const char* call)
    {
        if (!CheckTable(table, call))
            return;
        if (parameter >= 8)
        {
            CountRejected("SetRootDescriptorTable: parameter past the root signature");
            return;
        }
        // The table's entries are checked again at the next draw even when the same table is set
        // again (its descriptors may have been written since); the bindings only move on a change.
        m_texturesChecked[kind] = false;
        m_fold = kNoFold;
        if (m_arguments[kind].tables[parameter] == table.ptr)
            return;
        m_arguments[kind].tables[parameter] = table.ptr;
        BindingsMoved();
    }
    void SetConstantBuffer(uint32_t kind, UINT parameter, D3D12_GPU_VIRTUAL_ADDRESS address, const char* call)
    {
        if (!Open(call))
            return;
        if (parameter >= 8)
        {
            CountRejected("SetRootConstantBufferView: parameter past the root signature");
            return;
        }
        if (m_arguments[kind].constantBuffers[parameter] == address)
            return; // a run of draws sets its constants again before each draw
        m_arguments[kind].constantBuffers[parameter] = address;
        BindingsMoved();
    }
    // A draw or dispatch that cannot run as bound is an error and is skipped.
    bool DrawFails(const char* call, const char* format, ...) __attribute__((format(printf, 3, 4)))
    {
        char text[384];
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(text, sizeof(text), format, arguments);
        va_end(arguments);
        RaiseCheck(D3D12_MESSAGE_ID_DRAW_INVALID, "%s: %s", call, text);
        return false;
    }
    bool CheckBindings(bool dispatch, const char* call)
    {
        if (!m_root[dispatch ? 1 : 0])
            return DrawFails(call, "no %s root signature is set", dispatch ? "compute" : "graphics");
        D3D12Test::PipelineStateCopy pipeline{};
        if (!m_pipeline || !D3D12Test::GetPipelineStateCopy(m_pipeline, pipeline))
            return DrawFails(call, "no pipeline state is set");
        if (pipeline.compute != dispatch)
            return DrawFails(call, "the pipeline state is a %s pipeline", pipeline.compute ? "compute" : "graphics");
        m_behaviour[dispatch ? 1 : 0] = pipeline.behaviours[dispatch ? 5 : 1];
        m_textureTable[dispatch ? 1 : 0] = pipeline.textureTable;
        m_textureEntries[dispatch ? 1 : 0] = pipeline.textureEntries;
        if (dispatch)
            return true;
        m_layoutStride = pipeline.vertexStride;
        const D3D12_GRAPHICS_PIPELINE_STATE_DESC& desc = pipeline.graphics;
        if (desc.NumRenderTargets != m_targetCount)
            return DrawFails(call, "the pipeline writes %u targets, %u are bound", desc.NumRenderTargets,
                             m_targetCount);
        for (UINT i = 0; i < m_targetCount; ++i)
        {
            Resource* target = FindResource(m_targets[i]);
            if (!target)
                return DrawFails(call, "render target %u no longer exists", i);
            if (desc.RTVFormats[i] != m_targetFormats[i])
                return DrawFails(call, "target %u is of format %u, the pipeline writes %u", i,
                                 uint32_t(m_targetFormats[i]), uint32_t(desc.RTVFormats[i]));
            if (std::max<UINT>(desc.SampleDesc.Count, 1) != std::max<UINT>(target->GetDesc().SampleDesc.Count, 1))
                return DrawFails(call, "target %u has %u samples, the pipeline %u", i,
                                 target->GetDesc().SampleDesc.Count, desc.SampleDesc.Count);
        }
        return true;
    }
    // Root signature, pipeline or targets changed: the next draw checks them again.
    void BindingsChanged()
    {
        m_bindingsChecked[0] = m_bindingsChecked[1] = false;
        m_texturesChecked[0] = m_texturesChecked[1] = false;
        BindingsMoved();
    }
    // Any binding a draw or dispatch reads changed: the next one keeps a new DrawBindings.
    void BindingsMoved()
    {
        m_current[0] = m_current[1] = kNoBindings;
        m_fold = kNoFold;
    }
    void Push(Command&& command)
    {
        m_drawsMerge = false; // the draws after it run after it
        m_fold = kNoFold;
        command.firstDraw = m_draws.size();
        m_commands.push_back(std::move(command));
    }
    // The common case inline: bindings already checked, a draw reading no buffer.
    __attribute__((always_inline)) bool CheckDraw(const DrawCall& draw, const char* call)
    {
        const uint32_t kind = draw.kind == D3D12Test::DrawLogEntry::Dispatch ? 1 : 0;
        if (m_bindingsChecked[kind] && (m_texturesChecked[kind] || m_textureEntries[kind] == 0) &&
            (kind == 1 || (draw.kind == D3D12Test::DrawLogEntry::Draw && m_vertexBuffer.BufferLocation == 0)))
            return true;
        return CheckDrawFully(draw, call);
    }
    __attribute__((noinline)) bool CheckDrawFully(const DrawCall& draw, const char* call)
    {
        const bool dispatch = draw.kind == D3D12Test::DrawLogEntry::Dispatch;
        // Root signature, pipeline and targets are checked once until one of them changes.
        if (!m_bindingsChecked[dispatch ? 1 : 0])
        {
            if (!CheckBindings(dispatch, call))
                return false;
            m_bindingsChecked[dispatch ? 1 : 0] = true;
        }
        // The texture table likewise, until the pipeline or a table changes.
        if (m_textureEntries[dispatch ? 1 : 0] != 0 && !m_texturesChecked[dispatch ? 1 : 0])
        {
            if (!CheckTextureTable(dispatch ? 1 : 0, call))
                return false;
            m_texturesChecked[dispatch ? 1 : 0] = true;
        }
        if (dispatch)
            return true;
        const uint64_t first = draw.start, count = draw.count;
        if (draw.kind == D3D12Test::DrawLogEntry::DrawIndexed)
        {
            const UINT size = IndexSize(m_indexBuffer.Format);
            if (m_indexBuffer.BufferLocation == 0 || size == 0)
                return DrawFails(call, "no index buffer is bound");
            if ((first + count) * size > m_indexBuffer.SizeInBytes)
                return DrawFails(call, "indices [%llu, %llu) pass the index buffer's %u bytes",
                                 (unsigned long long)first, (unsigned long long)(first + count),
                                 m_indexBuffer.SizeInBytes);
        }
        if (m_vertexBuffer.BufferLocation != 0 && m_layoutStride != 0 && m_vertexBuffer.StrideInBytes != m_layoutStride)
            return DrawFails(call, "the vertex buffer's stride is %u, the input layout's %u",
                             m_vertexBuffer.StrideInBytes, m_layoutStride);
        if (draw.kind != D3D12Test::DrawLogEntry::DrawIndexed && m_vertexBuffer.BufferLocation != 0 &&
            m_vertexBuffer.StrideInBytes != 0 &&
            (first + count) * m_vertexBuffer.StrideInBytes > m_vertexBuffer.SizeInBytes)
            return DrawFails(call, "vertices [%llu, %llu) pass the vertex buffer's %u bytes", (unsigned long long)first,
                             (unsigned long long)(first + count), m_vertexBuffer.SizeInBytes);
        return true;
    }
    // Every entry of the texture table the pipeline's programs read holds a descriptor (a null
    // view counts), read when the draw is recorded.
    bool CheckTextureTable(uint32_t kind, const char* call)
    {
        const uint32_t parameter = m_textureTable[kind];
        const uint64_t table = parameter < 8 ? m_arguments[kind].tables[parameter] : 0;
        if (table == 0)
            return DrawFails(call, "the programs read textures through root parameter %u, no table is set there",
                             parameter);
        DescriptorHeapObject* heap = FindHeapOf(table);
        if (!heap)
            return DrawFails(call, "the texture table's heap no longer exists");
        ID3D12DescriptorHeap* own = AsInterface(heap);
        const uint64_t end = own->GetCPUDescriptorHandleForHeapStart().ptr +
                             uint64_t(own->GetDesc().NumDescriptors) * sizeof(Descriptor);
        for (uint32_t entries = m_textureEntries[kind]; entries != 0; entries &= entries - 1)
        {
            const uint32_t entry = uint32_t(__builtin_ctz(entries));
            const uint64_t handle = table + uint64_t(entry) * sizeof(Descriptor);
            if (handle >= end)
                return DrawFails(call, "texture table entry %u lies past its heap", entry);
            if (DescriptorAt(handle)->kind == Descriptor::Empty)
                return DrawFails(call, "texture table entry %u (root parameter %u) holds no descriptor", entry,
                                 parameter);
        }
        return true;
    }
    // Every draw and dispatch that is not one more repeat of the last draw.
    __attribute__((noinline)) void RecordDraw(DrawCall draw, const char* call)
    {
        if (!Open(call) || !CheckDraw(draw, call))
            return;
        const uint32_t kind = draw.kind == D3D12Test::DrawLogEntry::Dispatch ? 1 : 0;
        if (m_current[kind] == kNoBindings)
            KeepBindings(kind);
        draw.bindings = m_current[kind];
        if (m_drawsMerge)
        {
            DrawCall& last = m_draws.back();
            if (last.bindings == draw.bindings && last.kind == draw.kind && last.count == draw.count &&
                last.instanceCount == draw.instanceCount && last.start == draw.start &&
                last.baseVertex == draw.baseVertex && last.startInstance == draw.startInstance)
            {
                ++last.repeat;
                m_fold = FoldOf(draw.kind);
                return;
            }
        }
        m_draws.push_back(draw);
        m_drawsMerge = true;
        m_fold = FoldOf(draw.kind);
    }
    static uint8_t FoldOf(D3D12Test::DrawLogEntry::Kind kind)
    {
        return kind == D3D12Test::DrawLogEntry::Draw          ? kFoldDraw
               : kind == D3D12Test::DrawLogEntry::DrawIndexed ? kFoldDrawIndexed
                                                              : kNoFold;
    }
    __attribute__((noinline)) void KeepBindings(uint32_t kind)
    {
        m_current[kind] = uint32_t(m_bindings.size());
        DrawBindings& bindings = m_bindings.emplace_back();
        D3D12Test::DrawLogEntry& entry = bindings.draw;
        entry.listType = m_type;
        entry.pipeline = m_pipeline;
        std::memcpy(entry.tables, m_arguments[kind].tables, sizeof(entry.tables));
        std::memcpy(entry.constantBuffers, m_arguments[kind].constantBuffers, sizeof(entry.constantBuffers));
        std::memcpy(entry.constants, m_arguments[kind].constants, sizeof(entry.constants));
        bindings.behaviour = m_behaviour[kind];
        bindings.targetMip = m_targetMip;
        bindings.targetFormat = m_targetFormats[0];
        if (kind == 0)
        {
            entry.topology = m_topology;
            entry.targetCount = m_targetCount;
            std::memcpy(bindings.targetIds, m_targets, sizeof(m_targets));
            bindings.depthId = m_depth;
            entry.indexBuffer = m_indexBuffer;
            entry.vertexBuffer = m_vertexBuffer;
            entry.viewport = m_viewport;
            entry.scissor = m_scissor;
        }
    }
    bool CheckTable(D3D12_GPU_DESCRIPTOR_HANDLE table, const char* call)
    {
        if (!Open(call))
            return false;
        DescriptorHeapObject* heap = FindHeapOf(table.ptr);
        if (!heap)
        {
            RaiseCheck(D3D12_MESSAGE_ID_DESCRIPTOR_OUTSIDE_HEAP, "%s: handle 0x%llx is not inside any heap", call,
                       (unsigned long long)table.ptr);
            return false;
        }
        if (!IsShaderVisible(heap))
        {
            RaiseCheck(D3D12_MESSAGE_ID_TABLE_IN_CPU_ONLY_HEAP,
                       "%s: handle 0x%llx is in a heap that is not shader visible", call,
                       (unsigned long long)table.ptr);
            return false;
        }
        ID3D12DescriptorHeap* own = AsInterface(heap);
        if (own != m_boundHeaps[0] && own != m_boundHeaps[1])
        {
            RaiseCheck(D3D12_MESSAGE_ID_TABLE_HEAP_NOT_BOUND,
                       "%s: the table's heap was not bound by SetDescriptorHeaps", call);
            return false;
        }
        return true;
    }
    void RunCopy(const Command& command, Resource& target, Resource& source);
    // Runs draws [next, end) and leaves next at end. The draw log's lock is held across the
    // run (one lock a list instead of one a draw) and let go around a reference path.
    void RunDraws(size_t& next, size_t end);
    void RunDraw(const DrawCall& call, std::unique_lock<std::mutex>& logGuard);
    void RunDraw(D3D12Test::DrawLogEntry& entry, const DrawBindings& bindings, std::unique_lock<std::mutex>& logGuard);
    static constexpr uint32_t kNoBindings = 0xFFFFFFFFu;

    D3D12_COMMAND_LIST_TYPE m_type;
    CommandAllocator* m_allocator;
    bool m_closed = false;
    std::vector<Command> m_commands;
    std::atomic<uint64_t> m_calls{0};
    size_t m_liveIndex = 0; // in the live lists, under their lock
    std::vector<DrawCall> m_draws;
    bool m_drawsMerge = false; // the next draw may join the last DrawCall
    // The last DrawCall is a draw of this kind that passed its checks on the bindings as they
    // stand, and nothing was pushed since: an equal draw only adds a repeat.
    static constexpr uint8_t kNoFold = 0, kFoldDraw = 1, kFoldDrawIndexed = 2;
    uint8_t m_fold = kNoFold;
    std::vector<DrawBindings> m_bindings;
    uint32_t m_current[2] = {kNoBindings, kNoBindings}; // the DrawBindings of the bindings as they stand
    ID3D12DescriptorHeap* m_boundHeaps[2] = {};
    // What draws and dispatches take, by kind (0 graphics, 1 compute) where D3D12 keeps both.
    ID3D12RootSignature* m_root[2] = {};
    RootArguments m_arguments[2] = {};
    ID3D12PipelineState* m_pipeline = nullptr;
    D3D_PRIMITIVE_TOPOLOGY m_topology = D3D_PRIMITIVE_TOPOLOGY_UNDEFINED;
    D3D12_INDEX_BUFFER_VIEW m_indexBuffer{};
    D3D12_VERTEX_BUFFER_VIEW m_vertexBuffer{};
    D3D12_VIEWPORT m_viewport{};
    D3D12_RECT m_scissor{};
    UINT m_targetCount = 0;
    uint64_t m_targets[8] = {};
    DXGI_FORMAT m_targetFormats[8] = {};
    uint64_t m_depth = 0;
    UINT m_targetMip = 0;
    bool m_bindingsChecked[2] = {};
    uint8_t m_behaviour[2] = {};
    UINT m_layoutStride = 0; // of the pipeline last checked
    uint8_t m_textureTable[2] = {};
    uint32_t m_textureEntries[2] = {};
    bool m_texturesChecked[2] = {};
};

// Copies n bytes that may overlap (a buffer region copied within its own buffer): the sanitizer
// build's memmove is a plain loop, memcpy its fast one, so ranges apart take memcpy.
void CopyBytes(uint8_t* out, const uint8_t* in, size_t n)
{
    const auto to = reinterpret_cast<uintptr_t>(out), from = reinterpret_cast<uintptr_t>(in);
    if (to + n <= from || from + n <= to)
        std::memcpy(out, in, n);
    else
        std::memmove(out, in, n);
}

// The average of the samples of each texel: per byte for 8-bit unsigned-normalised formats
// (rounded to nearest), per float for 32-bit float formats; other formats are refused.
void ResolveSamples(const Command& command, Resource& target, Resource& source)
{
    const D3D12_RESOURCE_DESC to = target.GetDesc(), from = source.GetDesc();
    SubresourceLayout out{}, in{};
    const DXGI_FORMAT format = command.word ? DXGI_FORMAT(command.word) : from.Format;
    if (!StoredSubresource(to, command.copyTarget.SubresourceIndex, out) ||
        !StoredSubresource(from, command.copySource.SubresourceIndex, in) || out.samples != 1 ||
        out.width != in.width || out.height != in.height || out.rowBytes != in.rowBytes ||
        DXGIFormatBytesPerPixel(format) != DXGIFormatBytesPerPixel(from.Format))
    {
        CountRejected("ResolveSubresource: the subresources differ in shape or the destination is multisampled");
        return;
    }
    bool bytes = false, floats = false;
    switch (format)
    {
    case DXGI_FORMAT_R8G8B8A8_UNORM:
    case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB:
    case DXGI_FORMAT_B8G8R8A8_UNORM:
    case DXGI_FORMAT_R8_UNORM:
        bytes = true;
        break;
    case DXGI_FORMAT_R32G32B32A32_FLOAT:
    case DXGI_FORMAT_R32_FLOAT:
        floats = true;
        break;
    default:
        break;
    }
    if (!bytes && !floats)
    {
        CountRejected("ResolveSubresource: the format cannot be resolved by the software device");
        return;
    }
    const uint64_t sampleBytes = in.rowBytes * in.rows * in.depth;
    const uint8_t* samples = source.Bytes() + in.offset;
    uint8_t* resolved = target.Bytes() + out.offset;
    const uint32_t count = in.samples;
    if (bytes)
    {
        for (uint64_t i = 0; i < sampleBytes; ++i)
        {
            uint32_t sum = 0;
            for (uint32_t s = 0; s < count; ++s)
                sum += samples[s * sampleBytes + i];
            resolved[i] = uint8_t((sum + count / 2) / count);
        }
        return;
    }
    for (uint64_t i = 0; i + 4 <= sampleBytes; i += 4)
    {
        float sum = 0.0f;
        for (uint32_t s = 0; s < count; ++s)
        {
            float value;
            std::memcpy(&value, samples + s * sampleBytes + i, 4);
            sum += value;
        }
        sum /= float(count);
        std::memcpy(resolved + i, &sum, 4);
    }
}

void CommandList::RunCopy(const Command& command, Resource& target, Resource& source)
{
    target.NoteWrite();
    switch (command.kind)
    {
    case Command::Copy:
    {
        D3D12_RESOURCE_DESC a = target.GetDesc(), b = source.GetDesc();
        if (a.Dimension != b.Dimension || a.Width != b.Width || a.Height != b.Height ||
            MipCountOf(a) != MipCountOf(b) || DXGIFormatBytesPerPixel(a.Format) != DXGIFormatBytesPerPixel(b.Format) ||
            a.SampleDesc.Count != b.SampleDesc.Count || a.DepthOrArraySize != b.DepthOrArraySize ||
            target.GetStorageSize() != source.GetStorageSize())
        {
            CountRejected("CopyResource: the resources differ in shape");
            return;
        }
        std::memcpy(target.Bytes(), source.Bytes(), target.GetStorageSize());
        if (a.Dimension != D3D12_RESOURCE_DIMENSION_BUFFER)
        {
            DropZeroPages(target.Bytes(), target.GetStorageSize());
            target.ReleaseIfRepeatedOnceWritten();
        }
        return;
    }
    case Command::CopyBuffer:
        if (target.GetDesc().Dimension != D3D12_RESOURCE_DIMENSION_BUFFER ||
            source.GetDesc().Dimension != D3D12_RESOURCE_DIMENSION_BUFFER ||
            command.sourceOffset > source.GetStorageSize() ||
            command.size > source.GetStorageSize() - command.sourceOffset ||
            command.targetOffset > target.GetStorageSize() ||
            command.size > target.GetStorageSize() - command.targetOffset)
        {
            CountRejected("CopyBufferRegion: a range outside the buffers");
            return;
        }
        CopyBytes(target.Bytes() + command.targetOffset, source.Bytes() + command.sourceOffset, command.size);
        return;
    case Command::CopyTexture:
    {
        CopySide to{}, from{};
        D3D12_BOX box{};
        UINT x = 0, y = 0;
        if (!PlanTextureCopy(target, source, command, to, from, box, x, y, false))
            return;
        uint64_t rowBytes = uint64_t(box.right - box.left) / from.blockWidth * from.blockBytes;
        uint64_t fromX = uint64_t(box.left) / from.blockWidth * from.blockBytes;
        uint64_t toX = uint64_t(x) / to.blockWidth * to.blockBytes;
        uint64_t rows = (box.bottom - box.top) / from.blockHeight;
        const uint64_t slices = uint64_t(box.back - box.front);
        // Rows that follow one another (a read-back footprint): storage made for the copy
        // need not be zeroed under them first.
        if (rows != 0 && slices != 0 && rowBytes == to.rowPitch && (slices == 1 || to.slicePitch == rows * to.rowPitch))
        {
            const uint64_t begin = to.offset + command.z * to.slicePitch + (y / to.blockHeight) * to.rowPitch + toX;
            target.PrepareOverwrite(begin, begin + (slices - 1) * to.slicePitch + rows * rowBytes);
        }
        for (uint64_t slice = 0; slice < slices; ++slice)
        {
            for (uint64_t row = 0; row < rows; ++row)
            {
                const uint8_t* in = source.Bytes() + from.offset + (box.front + slice) * from.slicePitch +
                                    (box.top / from.blockHeight + row) * from.rowPitch + fromX;
                uint8_t* out = target.Bytes() + to.offset + (command.z + slice) * to.slicePitch +
                               (y / to.blockHeight + row) * to.rowPitch + toX;
                CopyBytes(out, in, rowBytes);
            }
        }
        // Zero pages of a texture copied into go back to the system (a read-back buffer is
        // read at once).
        if (rows != 0 && slices != 0 && target.GetDesc().Dimension != D3D12_RESOURCE_DIMENSION_BUFFER)
        {
            const uint64_t begin = to.offset + command.z * to.slicePitch + (y / to.blockHeight) * to.rowPitch;
            DropZeroPages(target.Bytes() + begin,
                          (slices - 1) * to.slicePitch + (rows - 1) * to.rowPitch + toX + rowBytes);
            target.ReleaseIfRepeatedOnceWritten();
        }
        return;
    }
    case Command::Resolve:
        ResolveSamples(command, target, source);
        return;
    default:
        return;
    }
}

void CommandList::RunDraws(size_t& next, size_t end)
{
    if (next >= end)
        return;
    std::unique_lock<std::mutex> logGuard(GetDrawLog().lock);
    while (next < end)
        RunDraw(m_draws[next++], logGuard);
    logGuard.unlock();
    // The commands after the draws (and the lists' readers) see every pixel they drew.
    FinishReferenceDraws();
}

void CommandList::RunDraw(const DrawCall& call, std::unique_lock<std::mutex>& logGuard)
{
    const DrawBindings& command = m_bindings[call.bindings];
    D3D12Test::DrawLogEntry entry = command.draw;
    entry.kind = call.kind;
    if (call.kind == D3D12Test::DrawLogEntry::Dispatch)
    {
        entry.groups[0] = call.count;
        entry.groups[1] = call.instanceCount;
        entry.groups[2] = call.start;
    }
    else
    {
        entry.count = call.count;
        entry.instanceCount = call.instanceCount;
        entry.start = call.start;
        entry.baseVertex = call.baseVertex;
        entry.startInstance = call.startInstance;
    }
    for (uint32_t repeat = 0; repeat < call.repeat; ++repeat)
        RunDraw(entry, command, logGuard);
}

void CommandList::RunDraw(D3D12Test::DrawLogEntry& entry, const DrawBindings& command,
                          std::unique_lock<std::mutex>& logGuard)
{
    for (UINT i = 0; i < entry.targetCount; ++i)
    {
        entry.targets[i] = FindResource(command.targetIds[i]);
        if (!entry.targets[i])
        {
            logGuard.unlock();
            CountRejected("ExecuteCommandLists: a draw's render target no longer exists");
            logGuard.lock();
            return;
        }
    }
    entry.depth = command.depthId ? FindResource(command.depthId) : nullptr;
    if (command.depthId && !entry.depth)
    {
        logGuard.unlock();
        CountRejected("ExecuteCommandLists: a draw's depth target no longer exists");
        logGuard.lock();
        return;
    }
    entry.behaviour = command.behaviour;
    if (command.behaviour != 0)
    {
        logGuard.unlock();
        RunReference(command.behaviour, entry, command.targetMip, command.targetFormat);
        logGuard.lock();
    }
    else if (entry.kind != D3D12Test::DrawLogEntry::Dispatch)
    {
        s_drawsWithoutReference.fetch_add(1, std::memory_order_relaxed);
    }
    DrawLog& log = GetDrawLog();
    if (log.read && log.entries.size() < D3D12Test::kDrawLogCapacity)
        log.entries.push_back(entry);
}

void CommandList::Run()
{
    // The records were written on the recording thread: asking for the first lines at once
    // overlaps the transfers that reading them draw by draw would make one at a time. A list
    // of a few draws is too short for the hardware to see a stream; in a longer one it does.
    constexpr size_t kPrefetchBytes = 4096;
    const auto* bindings = reinterpret_cast<const char*>(m_bindings.data());
    const size_t bindingBytes = std::min(m_bindings.size() * sizeof(DrawBindings), kPrefetchBytes);
    for (size_t offset = 0; offset < bindingBytes; offset += 64)
        __builtin_prefetch(bindings + offset);
    const auto* draws = reinterpret_cast<const char*>(m_draws.data());
    const size_t drawBytes = std::min(m_draws.size() * sizeof(DrawCall), kPrefetchBytes);
    for (size_t offset = 0; offset < drawBytes; offset += 64)
        __builtin_prefetch(draws + offset);
    size_t nextDraw = 0;
    for (const Command& command : m_commands)
    {
        RunDraws(nextDraw, command.firstDraw);
        if (command.kind == Command::Barrier)
        {
            for (const BarrierRecord& barrier : command.barriers)
            {
                Resource* resource = barrier.resource ? FindResource(barrier.resource) : nullptr;
                if (barrier.type == D3D12_RESOURCE_BARRIER_TYPE_UAV)
                {
                    if (barrier.resource && !resource)
                        CountRejected("ResourceBarrier: a UAV barrier names a resource that no longer exists");
                    continue;
                }
                if (!resource)
                    CountRejected("ResourceBarrier: a transition names a resource that no longer exists");
                else
                    ApplyTransition(*resource, barrier.subresource, barrier.before, barrier.after);
            }
            continue;
        }
        Resource* target = FindResource(command.target);
        if (!target)
        {
            CountRejected("ExecuteCommandLists: a command names a view or resource that no longer exists");
            continue;
        }
        bool hasSource = command.kind == Command::Copy || command.kind == Command::CopyBuffer ||
                         command.kind == Command::CopyTexture || command.kind == Command::Resolve;
        Resource* source = hasSource ? FindResource(command.source) : nullptr;
        if (hasSource && !source)
        {
            CountRejected("ExecuteCommandLists: a copy source no longer exists");
            continue;
        }
        if (!target->IsResident() || (source && !source->IsResident()))
        {
            CountRejected("ExecuteCommandLists: a command list uses an evicted resource");
            continue;
        }
        const D3D12_RECT* rects = command.rects.empty() ? nullptr : command.rects.data();
        UINT rectCount = UINT(command.rects.size());
        switch (command.kind)
        {
        case Command::ClearColor:
            if (!CheckUse(*target, D3D12_RESOURCE_STATE_RENDER_TARGET, "ClearRenderTargetView"))
                break;
            if (DXGIFormatIsDepth(target->GetDesc().Format))
                CountRejected("ClearRenderTargetView: the view is a depth view");
            else
            {
                if (target->HasClearValue() &&
                    std::memcmp(target->GetClearValue().Color, command.color, sizeof(command.color)) != 0)
                    RaiseMessage(D3D12_MESSAGE_SEVERITY_WARNING,
                                 D3D12_MESSAGE_ID_CLEARRENDERTARGETVIEW_MISMATCHINGCLEARVALUE,
                                 "ClearRenderTargetView: the colour differs from the resource's clear value");
                D3D12Internal::ClearColor(*target, command.color, rectCount, rects);
            }
            break;
        case Command::ClearDepth:
            if (!CheckUse(*target, D3D12_RESOURCE_STATE_DEPTH_WRITE, "ClearDepthStencilView"))
                break;
            if (target->HasClearValue() && (((command.flags & D3D12_CLEAR_FLAG_DEPTH) &&
                                             target->GetClearValue().DepthStencil.Depth != command.depth) ||
                                            ((command.flags & D3D12_CLEAR_FLAG_STENCIL) &&
                                             target->GetClearValue().DepthStencil.Stencil != command.stencil)))
                RaiseMessage(D3D12_MESSAGE_SEVERITY_WARNING,
                             D3D12_MESSAGE_ID_CLEARDEPTHSTENCILVIEW_MISMATCHINGCLEARVALUE,
                             "ClearDepthStencilView: the value differs from the resource's clear value");
            D3D12Internal::ClearDepth(*target, command.flags, command.depth, command.stencil, rectCount, rects);
            break;
        case Command::Discard:
            if (command.hasBox)
                target->Discard(command.x, command.y);
            else
                target->Discard(0, target->GetSubresourceCount());
            break;
        case Command::ClearUav:
            if (!CheckUse(*target, D3D12_RESOURCE_STATE_UNORDERED_ACCESS, "ClearUnorderedAccessView"))
                break;
            if (target->GetDesc().Dimension == D3D12_RESOURCE_DIMENSION_BUFFER)
            {
                target->NoteWrite();
                for (uint64_t i = 0; i + 4 <= target->GetStorageSize(); i += 4)
                    std::memcpy(target->Bytes() + i, &command.word, 4);
            }
            else if (command.uavFloat)
            {
                FLOAT color[4];
                std::memcpy(color, command.uavValues, sizeof(color));
                D3D12Internal::ClearColor(*target, color, rectCount, rects);
            }
            else
                D3D12Internal::ClearBits(*target, command.uavValues, rectCount, rects);
            break;
        case Command::Resolve:
            if (CheckUse(*target, D3D12_RESOURCE_STATE_RESOLVE_DEST, "ResolveSubresource") &&
                CheckUse(*source, D3D12_RESOURCE_STATE_RESOLVE_SOURCE, "ResolveSubresource"))
                RunCopy(command, *target, *source);
            break;
        default:
            if (CheckUse(*target, D3D12_RESOURCE_STATE_COPY_DEST, "copy destination") &&
                CheckUse(*source, D3D12_RESOURCE_STATE_COPY_SOURCE, "copy source"))
                RunCopy(command, *target, *source);
            break;
        }
    }
    RunDraws(nextDraw, m_draws.size());
}
} // namespace

ID3D12CommandAllocator* CreateAllocator(D3D12_COMMAND_LIST_TYPE type)
{
    return new CommandAllocator(type);
}

D3D12_COMMAND_LIST_TYPE AllocatorType(ID3D12CommandAllocator* allocator)
{
    return static_cast<CommandAllocator*>(allocator)->GetType();
}

HRESULT CreateList(D3D12_COMMAND_LIST_TYPE type, ID3D12CommandAllocator* allocator, ID3D12GraphicsCommandList** list)
{
    auto* own = static_cast<CommandAllocator*>(allocator);
    if (own->GetType() != type)
    {
        RaiseCheck(D3D12_MESSAGE_ID_LIST_TYPE_MISMATCH, "CreateCommandList: a %s allocator for a %s list",
                   TypeName(own->GetType()), TypeName(type));
        return E_INVALIDARG;
    }
    if (own->m_inFlight.load() > 0)
    {
        RaiseCheck(D3D12_MESSAGE_ID_ALLOCATOR_IN_FLIGHT, "CreateCommandList: the allocator is in flight");
        return E_FAIL;
    }
    *list = new CommandList(type, own);
    return S_OK;
}

bool ListIsClosed(ID3D12CommandList* list)
{
    return static_cast<CommandList*>(list)->IsClosed();
}

ID3D12CommandAllocator* HoldList(ID3D12CommandList* list)
{
    list->AddRef();
    CommandAllocator* allocator = static_cast<CommandList*>(list)->GetAllocator();
    allocator->AddRef();
    allocator->m_inFlight.fetch_add(1);
    return allocator;
}

void RunList(ID3D12CommandList* list)
{
    static_cast<CommandList*>(list)->Run();
}

void DropHeldList(ID3D12CommandList* list, ID3D12CommandAllocator* allocator)
{
    static_cast<CommandAllocator*>(allocator)->m_inFlight.fetch_sub(1);
    allocator->Release();
    list->Release();
}
} // namespace D3D12Internal

namespace D3D12Test
{
std::vector<DrawLogEntry> TakeDrawLog()
{
    D3D12Internal::DrawLog& log = D3D12Internal::GetDrawLog();
    std::lock_guard<std::mutex> guard(log.lock);
    // Copied out so the log keeps its storage: the queue then appends a frame's draws
    // without growing (and first touching) a new array.
    std::vector<DrawLogEntry> entries(log.entries.begin(), log.entries.end());
    log.entries.clear();
    log.read = true;
    return entries;
}

uint64_t GetDrawsWithoutReferenceCount()
{
    return D3D12Internal::s_drawsWithoutReference.load(std::memory_order_relaxed);
}

uint64_t TakeRecordedCallCount()
{
    D3D12Internal::LiveLists& live = D3D12Internal::GetLiveLists();
    std::lock_guard<std::mutex> guard(live.lock);
    uint64_t calls = D3D12Internal::s_recordedCalls.exchange(0);
    for (D3D12Internal::CommandList* list : live.lists)
        calls += list->TakeCalls();
    return calls;
}
} // namespace D3D12Test

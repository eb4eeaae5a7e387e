// The device and what it creates: resources, descriptor heaps, command queues, allocators,
// lists and fences.
#include "Internal.h"

#include "D3D12/D3D12RootSignature.h"
#include "D3D12/D3D12States.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace D3D12Internal
{
// No storage is made here: Bytes() makes it on first need. There is at least one mip stamp, so
// taking a subresource modulo their count is defined. Stamps start at 0 and discard stamps at
// UINT64_MAX, so a new level does not pass for a discarded one.
Resource::Resource(const D3D12_RESOURCE_DESC& desc, D3D12_HEAP_TYPE heap, uint64_t storageSize, UINT node,
                   const D3D12_CLEAR_VALUE* clearValue, uint32_t initialState)
    : m_desc(desc), m_heap(heap), m_storageSize(storageSize), m_id(RegisterResource(this)), m_node(node),
      m_allocationSize(AllocationInfoFor(desc).SizeInBytes), m_hasClearValue(clearValue != nullptr),
      m_states(SubresourceCountFor(desc), initialState), m_mipStamps(std::max<UINT>(MipCountOf(desc), 1), 0),
      m_mipsMade(m_mipStamps.size()), m_discardStamps(m_mipStamps.size(), UINT64_MAX)
{
    // UINT64_MAX is the answer for a description that has no allocation size; the storage size is
    // counted instead, so the resident total is not thrown off.
    if (m_allocationSize == UINT64_MAX)
        m_allocationSize = storageSize;
    if (clearValue)
        m_clearValue = *clearValue;
    AddResidentBytes(m_node, IsLocal(), int64_t(m_allocationSize));
}

Resource::~Resource()
{
    // Takes back what the constructor added, but only while the resource still counts as resident,
    // so that the bytes are not subtracted twice.
    if (IsResident())
        AddResidentBytes(m_node, IsLocal(), -int64_t(m_allocationSize));
    UnregisterResource(m_id);
    KeepStorage(std::move(m_storage));
}

// Gives out the storage itself, not a copy. The out pointer is cleared before the other checks, so
// a refused call leaves null in it.
HRESULT Resource::Map(UINT subresource, const D3D12_RANGE* readRange, void** data)
{
    if (!data)
        return E_POINTER;
    *data = nullptr;
    if (m_heap == D3D12_HEAP_TYPE_DEFAULT)
    {
        RaiseCheck(D3D12_MESSAGE_ID_MAP_INVALID, "Map: resource %llu is on a default heap", (unsigned long long)m_id);
        return E_INVALIDARG;
    }
    // A range whose end is not above its begin means that nothing will be read, so its bounds are
    // not checked.
    if (readRange && readRange->End > readRange->Begin &&
        (readRange->End > m_storageSize || readRange->Begin > m_storageSize))
    {
        RaiseCheck(D3D12_MESSAGE_ID_MAP_INVALID, "Map: read range %llu..%llu outside resource %llu of %llu bytes",
                   (unsigned long long)readRange->Begin, (unsigned long long)readRange->End, (unsigned long long)m_id,
                   (unsigned long long)m_storageSize);
        return E_INVALIDARG;
    }
    if (subresource != 0)
        return E_INVALIDARG;
    // Writes through the pointer leave no stamp. While this is set, what is remembered by stamp
    // (decoded texels, made mips, fills, discard patterns) is not relied on, and the storage is
    // not released.
    m_mapped.store(true, std::memory_order_relaxed);
    *data = Bytes();
    return S_OK;
}

namespace
{
// Write stamps of every resource from one counter: a stamp never repeats.
uint64_t NextWriteStamp()
{
    static std::atomic<uint64_t> stamps{0};
    // The first stamp is 1, which leaves 0 for a level that was not written yet.
    return stamps.fetch_add(1, std::memory_order_relaxed) + 1;
}
} // namespace

// One new stamp for all levels. Whatever was remembered under the old stamps (a fill, a made mip,
// a discard pattern, decoded texels) stops matching without being visited.
void Resource::NoteWrite()
{
    const uint64_t stamp = NextWriteStamp();
    for (uint64_t& mip : m_mipStamps)
        mip = stamp;
}

// The stamp belongs to the level, so all array slices of that level share it. A level out of range
// marks the whole resource: too much is forgotten rather than too little.
void Resource::NoteMipWrite(UINT mip)
{
    if (mip < m_mipStamps.size())
        m_mipStamps[mip] = NextWriteStamp();
    else
        NoteWrite();
}

// Whether the level still holds what MarkMipMade recorded, so making it again would change
// nothing. If the source level had stamp 7 and the made level got 8, a later write to the source
// gives it 9, and 9 against the recorded 7 answers false. A write to the made level itself fails
// the last comparison.
bool Resource::MipIsMadeFrom(UINT mip, Resource& source, UINT sourceMip, bool linear) const
{
    if (mip >= m_mipsMade.size() || sourceMip >= source.m_mipStamps.size() ||
        m_mapped.load(std::memory_order_relaxed) || source.m_mapped.load(std::memory_order_relaxed))
        return false;
    const MipMade& made = m_mipsMade[mip];
    return made.source == source.GetId() && made.sourceMip == sourceMip && made.linear == linear &&
           made.sourceStamp == source.m_mipStamps[sourceMip] && made.stamp == m_mipStamps[mip];
}

// Overwrites the discarded subresources with a fixed pattern, except in levels that already hold
// the pattern or an unchanged made mip. Where no storage exists yet, the pattern is only noted and
// Bytes() writes it later.
void Resource::Discard(UINT first, UINT count)
{
    if (m_desc.Dimension == D3D12_RESOURCE_DIMENSION_BUFFER)
    {
        // A buffer is one subresource, so first and count play no part.
        NoteWrite();
        std::memset(Bytes(), kDiscardPattern, m_storageSize);
        return;
    }
    const UINT mips = UINT(m_mipStamps.size());
    const bool mapped = m_mapped.load(std::memory_order_relaxed);
    enum Choice : uint8_t
    {
        Undecided,
        Fill,
        Keep
    };
    // Decided once per level, at its first subresource. Filling changes the level's stamp: with
    // two slices, slice 0 would set stamp and discard stamp both to 5, and slice 1, deciding
    // afresh, would take itself for already filled and keep its old contents.
    std::vector<uint8_t> choices(mips, Undecided);
    // Added in 64 bits, so a count of UINT_MAX cannot wrap; the end is then cut to the
    // subresources there are.
    const UINT end = UINT(std::min<uint64_t>(uint64_t(first) + count, GetSubresourceCount()));
    for (UINT subresource = first; subresource < end; ++subresource)
    {
        const UINT mip = subresource % mips;
        if (choices[mip] == Undecided)
        {
            const bool pattern = m_mipStamps[mip] == m_discardStamps[mip];
            // A source id of 0 means that no made mip was ever recorded for the level.
            const bool made = m_mipsMade[mip].source != 0 && m_mipsMade[mip].stamp == m_mipStamps[mip];
            choices[mip] = !mapped && (pattern || made) ? Keep : Fill;
            if (choices[mip] == Fill)
            {
                // Stamp first, then remember that stamp: the two stay equal until the next write
                // to the level, which is how a repeated discard is recognised.
                NoteMipWrite(mip);
                m_discardStamps[mip] = m_mipStamps[mip];
            }
        }
        if (choices[mip] != Fill)
            continue;
        // Looked at without the lock first. Under the lock m_storage is tested again, as another
        // thread may have made the storage in between.
        if (!m_bytes.load(std::memory_order_acquire))
        {
            std::lock_guard<std::mutex> guard(m_storageLock);
            // A waiting fill is older than this pattern: both are written now, in order.
            if (m_storage.empty() && m_pendingFillSize == 0 && !m_repeated.load(std::memory_order_relaxed))
            {
                m_pendingPattern.resize(GetSubresourceCount(), 0);
                m_pendingPattern[subresource] = 1;
                continue;
            }
        }
        // Reached with storage present, or with a fill or repeated rows waiting. Bytes() then
        // writes those first and the pattern lands on top.
        WritePattern(Bytes(), subresource);
    }
}

// Takes the bytes as a parameter instead of calling Bytes(), because WritePendingPatterns runs
// with m_storageLock held and Bytes() would lock it a second time.
void Resource::WritePattern(uint8_t* bytes, UINT subresource) const
{
    SubresourceLayout layout{};
    if (StoredSubresource(m_desc, subresource, layout))
        std::memset(bytes + layout.offset, kDiscardPattern,
                    layout.rowBytes * layout.rows * layout.depth * layout.samples);
}

// Called with m_storageLock held, on storage just made. The list is cleared so the patterns are
// not written again if the storage is released and made once more.
void Resource::WritePendingPatterns()
{
    for (UINT subresource = 0; subresource < m_pendingPattern.size(); ++subresource)
        if (m_pendingPattern[subresource])
            WritePattern(m_storage.data(), subresource);
    m_pendingPattern.clear();
}

// True when reading the subresource would give zeros without any storage: nothing made, and no
// fill, repeated row or discard pattern waiting for it.
bool Resource::ReadsAsUnmadeZero(UINT subresource) const
{
    if (m_bytes.load(std::memory_order_acquire) != nullptr)
        return false;
    std::lock_guard<std::mutex> guard(m_storageLock);
    // A waiting fill concerns level 0 of each array slice; the other levels are not touched by it.
    const bool filled = m_pendingFillSize != 0 && subresource % m_mipStamps.size() == 0;
    return m_storage.empty() && !filled && !m_repeated.load(std::memory_order_relaxed) &&
           (subresource >= m_pendingPattern.size() || !m_pendingPattern[subresource]);
}

// As ReadsAsUnmadeZero, but a waiting discard pattern does not count against it: the subresource
// holds either zeros or that pattern.
bool Resource::UnmadeButForPattern(UINT subresource) const
{
    if (m_bytes.load(std::memory_order_acquire) != nullptr)
        return false;
    std::lock_guard<std::mutex> guard(m_storageLock);
    const bool filled = m_pendingFillSize != 0 && subresource % m_mipStamps.size() == 0;
    return m_storage.empty() && !filled && !m_repeated.load(std::memory_order_relaxed);
}

// Remembers a fill of level 0 instead of making storage for it. False means nothing was remembered
// and the caller has to write the fill itself. The write is not stamped here.
bool Resource::DeferFill(const void* pattern, uint32_t size)
{
    if (size == 0 || size > sizeof(m_pendingFill) || m_desc.Dimension != D3D12_RESOURCE_DIMENSION_TEXTURE2D ||
        m_bytes.load(std::memory_order_acquire) != nullptr)
        return false;
    std::lock_guard<std::mutex> guard(m_storageLock);
    if (!m_storage.empty() || m_repeated.load(std::memory_order_relaxed))
        return false;
    const UINT mips = UINT(m_mipStamps.size());
    // The fill covers level 0 of every slice, so older patterns there are dropped; those of other
    // levels still wait.
    for (UINT subresource = 0; subresource < m_pendingPattern.size(); subresource += mips)
        m_pendingPattern[subresource] = 0;
    // Storage made later is zero already.
    const auto* bytes = static_cast<const uint8_t*>(pattern);
    const bool zero = std::all_of(bytes, bytes + size, [](uint8_t byte) { return byte == 0; });
    std::memcpy(m_pendingFill, pattern, size);
    // Size 0 stands for no waiting fill, so a fill with zeros also cancels an earlier one that was
    // still waiting.
    m_pendingFillSize = zero ? 0 : size;
    return true;
}

namespace
{
// Sweeps without a write before a resource's contents are looked at: a target drawn every few
// frames is not made and given back again each time.
constexpr uint32_t kQuietLooks = 2;
// Smaller storage comes from the C library's heap, whose pages it cannot give back.
constexpr uint64_t kRepeatedFrom = 64 * 1024;

// Whether the n bytes repeat their first `element` bytes, row after row of `rowBytes`.
bool RepeatsOneElement(const uint8_t* bytes, uint64_t n, uint64_t rowBytes, uint32_t element)
{
    // Sizes that do not divide evenly are refused, since the comparisons below step by whole
    // elements and whole rows.
    if (element == 0 || rowBytes < element || rowBytes % element != 0 || n % rowBytes != 0)
        return false;
    // The first row is checked element by element, then each later row against the first. With
    // 4-byte elements and 256-byte rows that is 63 small comparisons and one per further row.
    for (uint64_t at = element; at < rowBytes; at += element)
        if (std::memcmp(bytes, bytes + at, element) != 0)
            return false;
    for (uint64_t row = rowBytes; row < n; row += rowBytes)
        if (std::memcmp(bytes, bytes + row, rowBytes) != 0)
            return false;
    return true;
}
} // namespace

void Resource::ReleaseIfRepeatedOnceWritten()
{
    // Skips the quiet wait only until the first release. After that, a texture whose storage had
    // to be made again goes through the growing wait of the sweeps.
    if (m_releases == 0)
        ReleaseIfRepeated(true);
}

// Gives back the storage of a texture in which each subresource repeats a single element, keeping
// one row of each for SampledBytes. Without now, it first waits for enough calls in a row that see
// no write. Pointers taken from Bytes() earlier are dead after a release, so no reader may still
// hold one.
void Resource::ReleaseIfRepeated(bool now)
{
    uint8_t* bytes = m_bytes.load(std::memory_order_acquire);
    // A mapped resource is left alone because its caller holds a pointer into the storage.
    if (!bytes || m_heap != D3D12_HEAP_TYPE_DEFAULT || m_desc.Dimension != D3D12_RESOURCE_DIMENSION_TEXTURE2D ||
        m_storageSize < kRepeatedFrom || m_mapped.load(std::memory_order_relaxed))
        return;
    // Stamps only grow, so the highest one changes with a write to any level.
    const uint64_t stamp = *std::max_element(m_mipStamps.begin(), m_mipStamps.end());
    if (stamp != m_quietStamp)
    {
        m_quietStamp = stamp;
        m_quietLooks = 0;
        if (!now)
            return;
    }
    // Storage made again after each release waits longer each time (a target drawn now and
    // then is not scanned, given back and made again every few frames).
    const uint32_t quiet = kQuietLooks << std::min<uint32_t>(m_releases, 8);
    // With no release so far the wait is 2: the call that sees a new stamp sets the count to 0,
    // the next makes it 1, and the one after makes it 2 and goes on to the scan. Each release
    // doubles the wait, up to 2 << 8 = 512.
    if (m_quietLooks < quiet && !now)
        ++m_quietLooks;
    // Contents already scanned and found not to repeat are not scanned again until a write brings
    // a new stamp.
    if ((m_quietLooks < quiet && !now) || m_notRepeatedStamp == stamp)
        return;
    uint32_t element = 0, blockWidth = 1, blockHeight = 1;
    if (!DXGIFormatElement(m_desc.Format, element, blockWidth, blockHeight) || element == 0)
        return;
    std::vector<uint8_t> rows;
    std::vector<uint64_t> offsets(GetSubresourceCount());
    bool zero = true;
    for (UINT subresource = 0; subresource < GetSubresourceCount(); ++subresource)
    {
        SubresourceLayout layout{};
        // One subresource that does not repeat keeps the whole storage, as it is released in one
        // piece. The stamp is noted to spare the next scan.
        if (!StoredSubresource(m_desc, subresource, layout) ||
            !RepeatsOneElement(bytes + layout.offset, layout.rowBytes * layout.rows * layout.depth * layout.samples,
                               layout.rowBytes, element))
        {
            m_notRepeatedStamp = stamp;
            return;
        }
        // Levels have rows of different lengths, so the place of each kept row has to be recorded.
        offsets[subresource] = rows.size();
        rows.insert(rows.end(), bytes + layout.offset, bytes + layout.offset + layout.rowBytes);
        // The first element is enough here: the check above showed that the rest equals it.
        zero = zero && std::all_of(bytes + layout.offset, bytes + layout.offset + element,
                                   [](uint8_t byte) { return byte == 0; });
    }
    ++m_releases;
    m_quietLooks = 0;
    std::lock_guard<std::mutex> guard(m_storageLock);
    // The pointer is cleared before the storage goes, so a new call to Bytes() misses its fast
    // path and waits for the lock. Swapping with a temporary frees the memory at the end of that
    // statement, where clearing a container could hold on to it.
    m_bytes.store(nullptr, std::memory_order_release);
    ResourceStorage().swap(m_storage);
    // Zeros need no rows: storage made again is zero already.
    m_repeated.store(!zero, std::memory_order_release);
    if (zero)
        rows.clear();
    m_rows = std::move(rows);
    m_rowOffsets = std::move(offsets);
}

// Called with m_storageLock held, on storage just made. Copies each kept row over all rows of its
// subresource, slices and samples included. The kept rows are not freed, so pointers that
// SampledBytes gave out stay readable.
void Resource::WriteRepeatedRows()
{
    if (!m_repeated.load(std::memory_order_relaxed))
        return;
    for (UINT subresource = 0; subresource < GetSubresourceCount(); ++subresource)
    {
        SubresourceLayout layout{};
        if (!StoredSubresource(m_desc, subresource, layout))
            continue;
        const uint64_t n = layout.rowBytes * layout.rows * layout.depth * layout.samples;
        for (uint64_t row = 0; row < n; row += layout.rowBytes)
            std::memcpy(m_storage.data() + layout.offset + row, m_rows.data() + m_rowOffsets[subresource],
                        layout.rowBytes);
    }
    m_repeated.store(false, std::memory_order_release);
}

// Lets a reader sample a released texture without making its storage again. The caller passes the
// subresource's layout and must step rows by its rowBytes: it is set to 0 for a kept row, so every
// y lands on that one row.
const uint8_t* Resource::SampledBytes(UINT subresource, SubresourceLayout& layout)
{
    if (m_repeated.load(std::memory_order_acquire))
    {
        std::lock_guard<std::mutex> guard(m_storageLock);
        // Tested again under the lock, because another thread may have made the storage since the
        // first look.
        if (m_repeated.load(std::memory_order_relaxed) && subresource < m_rowOffsets.size())
        {
            layout.rowBytes = 0;
            return m_rows.data() + m_rowOffsets[subresource];
        }
    }
    return Bytes() + layout.offset;
}

void Resource::WritePendingFill(uint8_t* bytes) const
{
    if (m_pendingFillSize == 0)
        return;
    const UINT mips = UINT(m_mipStamps.size());
    for (UINT subresource = 0; subresource < GetSubresourceCount(); subresource += mips)
    {
        SubresourceLayout layout{};
        if (!StoredSubresource(m_desc, subresource, layout))
            continue;
        uint8_t* first = bytes + layout.offset;
        const uint64_t total = layout.rowBytes * layout.rows * layout.depth * layout.samples;
        // Cut to the subresource's size, so a pattern longer than a tiny level does not run past
        // it.
        uint64_t filled = std::min<uint64_t>(m_pendingFillSize, total);
        std::memcpy(first, m_pendingFill, filled);
        while (filled < total)
        {
            // Each pass copies what is already filled, doubling it: a 4-byte pattern over 100
            // bytes grows 4, 8, 16, 32, 64, and the last step copies the remaining 36.
            const uint64_t step = std::min(filled, total - filled);
            std::memcpy(first + filled, first, step);
            filled += step;
        }
    }
}

// Once dropped, the pattern is not written into this subresource when the storage is made. With
// storage already made, the list is empty and this does nothing.
void Resource::ForgetPattern(UINT subresource)
{
    std::lock_guard<std::mutex> guard(m_storageLock);
    if (subresource < m_pendingPattern.size())
        m_pendingPattern[subresource] = 0;
}

// Whether level 0 already holds this fill, so that writing it again can be skipped.
bool Resource::HoldsFill(const void* pattern, uint32_t size) const
{
    // Storage not made yet is zero when it is: a clear to zero writes nothing into it, so a
    // target only ever cleared to zero takes no memory (unless a discard's pattern waits in
    // one of the levels the clear writes).
    const auto* bytes = static_cast<const uint8_t*>(pattern);
    const UINT mips = UINT(m_mipStamps.size());
    bool levelZeroReadsZero = true;
    for (UINT subresource = 0; subresource < GetSubresourceCount(); subresource += mips)
        levelZeroReadsZero = levelZeroReadsZero && ReadsAsUnmadeZero(subresource);
    if (levelZeroReadsZero && size <= sizeof(m_fill) &&
        std::all_of(bytes, bytes + size, [](uint8_t byte) { return byte == 0; }))
        return true;
    // The remembered fill counts only while level 0 still has the stamp MarkFilled saw; any
    // stamped write since then voids it.
    return !m_mapped.load(std::memory_order_relaxed) && m_fillStamp == m_mipStamps[0] && size == m_fillSize &&
           size <= sizeof(m_fill) && std::memcmp(m_fill, pattern, size) == 0;
}

// Call it after the fill's own write was stamped. Taken earlier, the stamp would be out of date at
// once and HoldsFill would not recognise the fill. A pattern too long for m_fill is not
// remembered.
void Resource::MarkFilled(const void* pattern, uint32_t size)
{
    if (size > sizeof(m_fill))
        return;
    std::memcpy(m_fill, pattern, size);
    m_fillSize = size;
    m_fillStamp = m_mipStamps[0];
}

void Resource::MarkMipMade(UINT mip, Resource& source, UINT sourceMip, bool linear)
{
    // The new stamp has to be given before the record is made, as the record stores it. If either
    // level is out of range, the write is still stamped but nothing is recorded.
    NoteMipWrite(mip);
    if (mip >= m_mipsMade.size() || sourceMip >= source.m_mipStamps.size())
        return;
    m_mipsMade[mip] = {source.GetId(), sourceMip, linear, source.m_mipStamps[sourceMip], m_mipStamps[mip]};
}

// Returns the storage, making it on first use. The acquire load pairs with the release store
// below: a thread that sees the pointer without taking the lock also sees the finished contents.
uint8_t* Resource::Bytes()
{
    if (uint8_t* bytes = m_bytes.load(std::memory_order_acquire))
        return bytes;
    std::lock_guard<std::mutex> guard(m_storageLock);
    // Another thread may have made the storage while this one waited for the lock.
    if (m_storage.empty())
    {
        MakeZeroedStorage(m_storage, m_storageSize);
        // These three run under the lock and write m_storage directly. The fill comes after the
        // patterns because a pattern still waiting beside it is always the older one: Discard adds
        // none while a fill waits.
        WriteRepeatedRows();
        WritePendingPatterns();
        WritePendingFill(m_storage.data());
    }
    m_bytes.store(m_storage.data(), std::memory_order_release);
    return m_storage.data();
}

// Makes the storage ahead of a write, handing the range begin..end to MakeZeroedStorage. It has an
// effect only if called before Bytes(), since existing storage is left as it is.
void Resource::PrepareOverwrite(uint64_t begin, uint64_t end)
{
    if (m_bytes.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> guard(m_storageLock);
    if (m_storage.empty())
    {
        MakeZeroedStorage(m_storage, m_storageSize, begin, end);
        WriteRepeatedRows();
        WritePendingPatterns();
        WritePendingFill(m_storage.data());
        m_bytes.store(m_storage.data(), std::memory_order_release);
    }
}

namespace
{
// Keeps the decoded form of the blob, which GetRootSignatureCopy hands out again.
class RootSignature final : public ID3D12RootSignature
{
public:
    D3D12Test::RootSignatureCopy copy;
};

// Checks arguments and leaves the making to helpers. Views and samplers become Descriptor records
// written into heap slots; a view refused by a check leaves its slot as it was.
class Device final : public ID3D12Device
{
public:
    Device(const D3D12Test::AdapterSetup& setup, bool debugLayer) : m_setup(setup), m_debugLayer(debugLayer)
    {
        // Kept within 1..4, so the shifts by the node count in ValidMask and CreateRootSignature
        // stay defined.
        if (m_setup.nodeCount < 1)
            m_setup.nodeCount = 1;
        if (m_setup.nodeCount > 4)
            m_setup.nodeCount = 4;
    }
    ~Device() override
    {
        // Gives up the device's own reference only; a caller that asked for the queue holds
        // another and may outlive the device.
        if (m_infoQueue)
            m_infoQueue->Release();
    }

    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (iid == IID_IUnknown || iid == IID_ID3D12Device)
        {
            AddRef();
            *object = static_cast<ID3D12Device*>(this);
            return S_OK;
        }
        // Without the debug layer the two interfaces below are not offered, as with the real
        // runtime.
        if (!m_debugLayer)
            return E_NOINTERFACE;
        if (iid == IID_ID3D12InfoQueue)
        {
            // One queue per device, made on first request.
            if (!m_infoQueue)
                m_infoQueue = CreateInfoQueue();
            // This reference is the caller's; the one from creation stays with the device until
            // its destructor.
            m_infoQueue->AddRef();
            *object = m_infoQueue;
            return S_OK;
        }
        if (iid == IID_ID3D12DebugDevice)
        {
            *object = CreateDebugDevice(GetSerial());
            return S_OK;
        }
        return E_NOINTERFACE;
    }

    UINT GetNodeCount() override { return m_setup.nodeCount; }

    HRESULT CreateCommandQueue(const D3D12_COMMAND_QUEUE_DESC* desc, ID3D12CommandQueue** queue) override
    {
        if (!queue)
            return E_POINTER;
        *queue = nullptr;
        if (!desc || !ValidType(desc->Type) || !ValidMask(desc->NodeMask))
            return E_INVALIDARG;
        // Asked after the argument checks, so a bad description still gives E_INVALIDARG while the
        // failure is switched on. Queues of other types are not affected.
        if (desc->Type == D3D12_COMMAND_LIST_TYPE_COPY && IsFailing(D3D12Test::Failure::CreateCopyQueue))
            return E_OUTOFMEMORY;
        *queue = CreateQueueObject(this, *desc);
        return S_OK;
    }
    HRESULT CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE type, ID3D12CommandAllocator** allocator) override
    {
        if (!allocator || !ValidType(type))
            return E_INVALIDARG;
        *allocator = CreateAllocator(type);
        return S_OK;
    }
    HRESULT CreateCommandList(UINT nodeMask, D3D12_COMMAND_LIST_TYPE type, ID3D12CommandAllocator* allocator, void*,
                              ID3D12GraphicsCommandList** list) override
    {
        // The unnamed parameter, the initial pipeline state, is ignored. The node mask is checked
        // but not passed on to the list.
        if (!allocator || !list || !ValidType(type) || !ValidMask(nodeMask))
            return E_INVALIDARG;
        *list = nullptr;
        if (type == D3D12_COMMAND_LIST_TYPE_COMPUTE && IsFailing(D3D12Test::Failure::CreateComputeList))
            return E_OUTOFMEMORY;
        return CreateList(type, allocator, list);
    }
    HRESULT CreateCommittedResource(const D3D12_HEAP_PROPERTIES* heap, UINT, const D3D12_RESOURCE_DESC* desc,
                                    D3D12_RESOURCE_STATES initialState, const D3D12_CLEAR_VALUE* optimizedClearValue,
                                    ID3D12Resource** resource) override
    {
        if (!resource)
            return E_POINTER;
        *resource = nullptr;
        if (!heap || !desc || heap->Type < D3D12_HEAP_TYPE_DEFAULT || heap->Type > D3D12_HEAP_TYPE_READBACK)
            return E_INVALIDARG;
        // The node is the lowest set bit: mask 4 gives node 2. Mask 0 is handled apart because the
        // builtin is undefined for it.
        UINT node = heap->CreationNodeMask ? UINT(__builtin_ctz(heap->CreationNodeMask)) : 0;
        if (node >= m_setup.nodeCount)
            return E_INVALIDARG;
        uint64_t size = StorageSizeFor(*desc);
        // A size of 0 marks a description that cannot be stored.
        if (size == 0)
            return E_INVALIDARG;
        if (IsFailing(D3D12Test::Failure::CreateResource))
            return E_OUTOFMEMORY;
        *resource = new Resource(*desc, heap->Type, size, node, optimizedClearValue, initialState);
        return S_OK;
    }
    HRESULT CreateDescriptorHeap(const D3D12_DESCRIPTOR_HEAP_DESC* desc, ID3D12DescriptorHeap** heap) override
    {
        if (!desc || !heap || desc->NumDescriptors == 0 || desc->NumDescriptors > 1000000 ||
            desc->Type > D3D12_DESCRIPTOR_HEAP_TYPE_DSV || !ValidMask(desc->NodeMask))
            return E_INVALIDARG;
        // Only view and sampler heaps can be shader visible.
        if ((desc->Flags & D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE) &&
            desc->Type > D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER)
            return E_INVALIDARG;
        *heap = CreateDescriptorHeapObject(*desc);
        // Null here means that the heap's address space could not be mapped.
        return *heap ? S_OK : E_OUTOFMEMORY;
    }
    // Every heap type uses the same Descriptor record, so one step fits all of them.
    UINT GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE) override { return sizeof(Descriptor); }
    void CreateRenderTargetView(ID3D12Resource* resource, const void* desc,
                                D3D12_CPU_DESCRIPTOR_HANDLE destination) override
    {
        WriteView(resource, desc, sizeof(D3D12_RENDER_TARGET_VIEW_DESC), destination, false);
    }
    void CreateDepthStencilView(ID3D12Resource* resource, const void* desc,
                                D3D12_CPU_DESCRIPTOR_HANDLE destination) override
    {
        WriteView(resource, desc, sizeof(D3D12_DEPTH_STENCIL_VIEW_DESC), destination, true);
    }
    void CreateConstantBufferView(const D3D12_CONSTANT_BUFFER_VIEW_DESC* desc,
                                  D3D12_CPU_DESCRIPTOR_HANDLE destination) override
    {
        // A null description or a zero address skips the check and writes an empty view.
        if (desc && desc->BufferLocation && !ConstantViewFits(*desc))
            return;
        // The size is taken from the type, so a null desc is not read here; MakeDescriptor copies
        // only from a view that is there.
        Descriptor descriptor = MakeDescriptor(Descriptor::ConstantBufferView, nullptr, desc, sizeof(*desc));
        WriteDescriptor(destination, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, descriptor, "CreateConstantBufferView");
    }
    void CreateShaderResourceView(ID3D12Resource* resource, const D3D12_SHADER_RESOURCE_VIEW_DESC* desc,
                                  D3D12_CPU_DESCRIPTOR_HANDLE destination) override
    {
        // Only buffer views with a description can run past their resource in a way checked here;
        // a null resource writes a null view.
        if (resource && desc && desc->ViewDimension == D3D12_SRV_DIMENSION_BUFFER &&
            !BufferViewFits(resource, desc->Buffer.FirstElement, desc->Buffer.NumElements,
                            desc->Buffer.StructureByteStride, desc->Format, "CreateShaderResourceView"))
            return;
        Descriptor descriptor = MakeDescriptor(Descriptor::ShaderResourceView, resource, desc, sizeof(*desc));
        WriteDescriptor(destination, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, descriptor, "CreateShaderResourceView");
    }
    void CreateUnorderedAccessView(ID3D12Resource* resource, ID3D12Resource*,
                                   const D3D12_UNORDERED_ACCESS_VIEW_DESC* desc,
                                   D3D12_CPU_DESCRIPTOR_HANDLE destination) override
    {
        // Checked before the slot is touched. A null resource passes, as null views are allowed.
        if (resource && !(resource->GetDesc().Flags & D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS))
        {
            RaiseCheck(D3D12_MESSAGE_ID_VIEW_INVALID,
                       "CreateUnorderedAccessView: the resource was made without ALLOW_UNORDERED_ACCESS");
            return;
        }
        if (resource && desc && desc->ViewDimension == D3D12_UAV_DIMENSION_BUFFER &&
            !BufferViewFits(resource, desc->Buffer.FirstElement, desc->Buffer.NumElements,
                            desc->Buffer.StructureByteStride, desc->Format, "CreateUnorderedAccessView"))
            return;
        Descriptor descriptor = MakeDescriptor(Descriptor::UnorderedAccessView, resource, desc, sizeof(*desc));
        WriteDescriptor(destination, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, descriptor, "CreateUnorderedAccessView");
    }
    void CopyDescriptorsSimple(UINT count, D3D12_CPU_DESCRIPTOR_HANDLE destination, D3D12_CPU_DESCRIPTOR_HANDLE source,
                               D3D12_DESCRIPTOR_HEAP_TYPE type) override
    {
        CopyDescriptors(count, destination, source, type);
    }
    HRESULT CreateRootSignature(UINT nodeMask, const void* blob, size_t size,
                                ID3D12RootSignature** rootSignature) override
    {
        if (!rootSignature)
            return E_POINTER;
        *rootSignature = nullptr;
        // Shared by every node in the mask.
        if (!blob || size == 0 || (nodeMask & ~((1u << m_setup.nodeCount) - 1)) != 0)
            return E_INVALIDARG;
        auto* created = new RootSignature();
        // On failure the half-made object is released and the caller's pointer stays null.
        if (!D3D12Internal::DecodeRootSignature(blob, size, created->copy))
        {
            created->Release();
            return E_INVALIDARG;
        }
        *rootSignature = created;
        return S_OK;
    }
    HRESULT CreateFence(UINT64 initialValue, UINT, ID3D12Fence** fence) override
    {
        if (!fence)
            return E_POINTER;
        *fence = CreateFenceObject(initialValue);
        return S_OK;
    }
    HRESULT CheckFeatureSupport(D3D12_FEATURE feature, void* data, UINT size) override
    {
        return AnswerFeature(m_setup, feature, data, size);
    }
    HRESULT GetDeviceRemovedReason() override { return PresentRemovedReason(); }
    D3D12_RESOURCE_ALLOCATION_INFO GetResourceAllocationInfo(UINT, UINT count,
                                                             const D3D12_RESOURCE_DESC* descs) override
    {
        // Alignment 1 and size 0 are neutral starting values: no descriptions at all give just
        // these.
        D3D12_RESOURCE_ALLOCATION_INFO total{0, 1};
        for (UINT i = 0; descs && i < count; ++i)
        {
            D3D12_RESOURCE_ALLOCATION_INFO one = AllocationInfoFor(descs[i]);
            // One description without a valid size makes the whole answer UINT64_MAX, not a
            // partial sum.
            if (one.SizeInBytes == UINT64_MAX)
                return one;
            total.Alignment = std::max(total.Alignment, one.Alignment);
            // The running total is rounded up to each resource's alignment before its size is
            // added: 70000 bytes followed by a resource aligned to 65536 puts that one at 131072.
            // No padding is added after the last.
            total.SizeInBytes =
                (total.SizeInBytes + one.Alignment - 1) / one.Alignment * one.Alignment + one.SizeInBytes;
        }
        return total;
    }
    void GetCopyableFootprints(const D3D12_RESOURCE_DESC* desc, UINT first, UINT count, UINT64 baseOffset,
                               D3D12_PLACED_SUBRESOURCE_FOOTPRINT* layouts, UINT* rowCounts, UINT64* rowSizes,
                               UINT64* totalBytes) override
    {
        if (!desc)
        {
            // UINT64_MAX is how the footprint call reports failure, as it returns nothing.
            if (totalBytes)
                *totalBytes = UINT64_MAX;
            return;
        }
        CopyableFootprints(*desc, first, count, baseOffset, layouts, rowCounts, rowSizes, totalBytes);
    }
    HRESULT MakeResident(UINT count, ID3D12Pageable* const* objects) override
    {
        return D3D12Internal::MakeResident(count, objects);
    }
    HRESULT Evict(UINT count, ID3D12Pageable* const* objects) override { return D3D12Internal::Evict(count, objects); }
    HRESULT CreateGraphicsPipelineState(const D3D12_GRAPHICS_PIPELINE_STATE_DESC* desc,
                                        ID3D12PipelineState** state) override
    {
        return CreateGraphicsPipeline(m_setup.nodeCount, desc, state);
    }
    HRESULT CreateComputePipelineState(const D3D12_COMPUTE_PIPELINE_STATE_DESC* desc,
                                       ID3D12PipelineState** state) override
    {
        return CreateComputePipeline(m_setup.nodeCount, desc, state);
    }
    void CreateSampler(const D3D12_SAMPLER_DESC* desc, D3D12_CPU_DESCRIPTOR_HANDLE destination) override
    {
        Descriptor descriptor = MakeDescriptor(Descriptor::Sampler, nullptr, desc, sizeof(D3D12_SAMPLER_DESC));
        WriteDescriptor(destination, D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER, descriptor, "CreateSampler");
    }

private:
    D3D12Test::AdapterSetup m_setup;
    bool m_debugLayer;
    ID3D12InfoQueue* m_infoQueue = nullptr;

    static bool ValidType(D3D12_COMMAND_LIST_TYPE type)
    {
        return type == D3D12_COMMAND_LIST_TYPE_DIRECT || type == D3D12_COMMAND_LIST_TYPE_COMPUTE ||
               type == D3D12_COMMAND_LIST_TYPE_COPY;
    }
    // 0 means node 0; otherwise one bit of an existing node.
    bool ValidMask(UINT mask) const
    {
        // With two nodes, masks 0, 1 and 2 pass; 3 has two bits set and 4 names a node that is not
        // there.
        return mask == 0 || (__builtin_popcount(mask) == 1 && mask < (1u << m_setup.nodeCount));
    }

    // Buffer views must lie inside their buffer; the element size is the stride, or the
    // format's for typed views.
    static bool BufferViewFits(ID3D12Resource* resource, UINT64 first, UINT count, UINT stride, DXGI_FORMAT format,
                               const char* call)
    {
        D3D12_RESOURCE_DESC desc = resource->GetDesc();
        uint32_t formatBytes = 0, blockWidth = 1, blockHeight = 1;
        // A format without a known element size gives 0, which fails the check below, so the
        // divisions by it are not reached.
        if (!stride && !DXGIFormatElement(format, formatBytes, blockWidth, blockHeight))
            formatBytes = 0;
        uint64_t element = stride ? stride : formatBytes;
        if (format == DXGI_FORMAT_R32_TYPELESS && !stride)
            element = 4; // raw views
        // Counted in whole elements by division and subtraction, so huge values cannot overflow. A
        // buffer of 1000 bytes holds 62 elements of 16: first 60 with count 2 fits, with count 3
        // it does not.
        bool fits = desc.Dimension == D3D12_RESOURCE_DIMENSION_BUFFER && element != 0 &&
                    first <= desc.Width / element && count <= desc.Width / element - first;
        if (!fits)
            RaiseCheck(D3D12_MESSAGE_ID_VIEW_INVALID,
                       "%s: elements %llu..+%u of %llu bytes lie outside the buffer (%llu bytes)", call,
                       (unsigned long long)first, count, (unsigned long long)element, (unsigned long long)desc.Width);
        return fits;
    }
    // A constant-buffer view's address range must lie inside one live buffer (addresses are
    // the resource id in the high half).
    static bool ConstantViewFits(const D3D12_CONSTANT_BUFFER_VIEW_DESC& desc)
    {
        // Address 0x500000100 splits into resource id 5 and offset 256.
        Resource* owner = FindResource(desc.BufferLocation >> 32);
        uint64_t offset = desc.BufferLocation & 0xFFFFFFFFull;
        // The offset is compared first; otherwise the subtraction after it could wrap below zero
        // and let any size through.
        bool fits = owner && owner->GetDesc().Dimension == D3D12_RESOURCE_DIMENSION_BUFFER &&
                    offset <= owner->GetStorageSize() && desc.SizeInBytes <= owner->GetStorageSize() - offset;
        if (!fits)
            RaiseCheck(D3D12_MESSAGE_ID_VIEW_INVALID,
                       "CreateConstantBufferView: %u bytes at 0x%llx lie outside any live buffer", desc.SizeInBytes,
                       (unsigned long long)desc.BufferLocation);
        return fits;
    }
    // The record names its resource by id and takes no reference, so a view does not keep the
    // resource alive. Id 0 means none. The view description is cut to the room the record has, and
    // the rest stays zero.
    static Descriptor MakeDescriptor(Descriptor::Kind kind, ID3D12Resource* resource, const void* view, size_t size)
    {
        Descriptor descriptor{};
        descriptor.kind = kind;
        descriptor.resource = resource ? static_cast<Resource*>(resource)->GetId() : 0;
        if (view)
            std::memcpy(descriptor.view, view, std::min(size, sizeof(descriptor.view)));
        return descriptor;
    }
    static void WriteView(ID3D12Resource* resource, const void* view, size_t size,
                          D3D12_CPU_DESCRIPTOR_HANDLE destination, bool depth)
    {
        const char* call = depth ? "CreateDepthStencilView" : "CreateRenderTargetView";
        // Made without the resource at first; its id is filled in once the checks below have
        // passed.
        Descriptor descriptor =
            MakeDescriptor(depth ? Descriptor::DepthStencilView : Descriptor::RenderTargetView, nullptr, view, size);
        if (resource)
        {
            D3D12_RESOURCE_DESC desc = resource->GetDesc();
            UINT allow = depth ? D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL : D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET;
            // A resource that is not a 2-D texture is counted as rejected, yet the slot is still
            // written, naming no resource. One that lacks the needed flag leaves the slot
            // untouched.
            if (desc.Dimension != D3D12_RESOURCE_DIMENSION_TEXTURE2D)
                CountRejected(depth ? "CreateDepthStencilView: not a 2-D depth texture"
                                    : "CreateRenderTargetView: not a 2-D colour texture");
            else if (!(desc.Flags & allow))
            {
                RaiseCheck(D3D12_MESSAGE_ID_VIEW_INVALID, "%s: the resource was made without %s", call,
                           depth ? "ALLOW_DEPTH_STENCIL" : "ALLOW_RENDER_TARGET");
                return;
            }
            else
                descriptor.resource = static_cast<Resource*>(resource)->GetId();
        }
        WriteDescriptor(destination, depth ? D3D12_DESCRIPTOR_HEAP_TYPE_DSV : D3D12_DESCRIPTOR_HEAP_TYPE_RTV,
                        descriptor, call);
    }
};
} // namespace

} // namespace D3D12Internal

HRESULT D3D12CreateDevice(IUnknown* adapter, D3D_FEATURE_LEVEL minimumLevel, ID3D12Device** device)
{
    D3D12Test::AdapterSetup setup{};
    if (const D3D12Test::AdapterSetup* known = D3D12Internal::SetupOfAdapter(adapter))
        setup = *known;
    else
    {
        // Null (or a foreign object): the first adapter, as D3D12 takes the default one.
        std::vector<D3D12Test::AdapterSetup> setups = D3D12Internal::GetAdapterSetups();
        if (setups.empty())
            return DXGI_ERROR_UNSUPPORTED;
        setup = setups[0];
    }
    // Tested before the device pointer is looked at, so a capability check without a pointer gets
    // the same refusals as a real creation.
    if (minimumLevel > setup.maxFeatureLevel || setup.createDeviceFails ||
        D3D12Internal::IsFailing(D3D12Test::Failure::CreateDevice))
        return DXGI_ERROR_UNSUPPORTED;
    if (!device)
        return S_FALSE; // the capability check of the real call
    *device = new D3D12Internal::Device(setup, D3D12Internal::DebugLayerEnabled());
    return S_OK;
}

bool D3D12Test::GetRootSignatureCopy(ID3D12RootSignature* rootSignature, RootSignatureCopy& copy)
{
    // The cast gives null both for a null pointer and for an object of another class; either way
    // copy is left unchanged.
    auto* own = dynamic_cast<D3D12Internal::RootSignature*>(rootSignature);
    if (!own)
        return false;
    copy = own->copy;
    return true;
}

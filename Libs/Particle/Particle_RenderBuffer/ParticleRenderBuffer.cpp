/*
 * Gathers a frame's particle draws into batch records, moves their vertices from one CPU scratch
 * into pooled GPU buffers, and keeps the matrices and camera position of each view. After Create,
 * a frame runs BeginFrame, then for each batch BeginBatch, writes into the scratch with Advance
 * and AddDraw, and at last EndFrame. BeginBatch and EndFrame flush the batch before them: the
 * records from m_firstRecord on receive the buffer handles, or are dropped if no buffer could be
 * had. The scratch is held from the first BeginBatch until EndFrame, while the records stay
 * readable until the next BeginFrame.
 */
#include "Particle/Particle_RenderBuffer/ParticleRenderBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Graphics/Renderer.h"
#include "Particle/Particle_SDK/ParticleLanes.h"
#include "Particle/Particle_SDK/ParticleSystem.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/TempHeap.h"

namespace Particle
{
namespace
{
constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr uint32_t kIdleFrames = 3;
constexpr size_t kScratchBytes = size_t(kMaxScratchVertices) * sizeof(ParticleVertex);
static_assert(kScratchBytes == 7339920, "the scratch holds 65,535 vertices");

// The camera's place: the translation of the view matrix's rigid inverse.
void CameraOf(const float m[16], float out[3])
{
    // Multiplies the negated translation by the transposed rotation, which equals the inverse only
    // if the matrix has no scale. With no rotation and a translation of (0, 0, -10) the camera is
    // at (0, 0, 10).
    for (int c = 0; c < 3; ++c)
        out[c] = -(m[12] * m[c * 4 + 0] + m[13] * m[c * 4 + 1] + m[14] * m[c * 4 + 2]);
}
// Below this a copy is not worth a job.
constexpr size_t kMinCopyBytesPerJob = size_t(512) * 1024;
// Also the size of the job arrays on CopySpread's stack, so the part count must stay capped by it.
constexpr size_t kMaxCopyJobs = 8;

// The same bytes as one memcpy, in disjoint parts; each thread takes its own lane's part first,
// the stretch of the scratch it wrote in that lane.
struct CopyParts
{
    uint8_t* to = nullptr;
    const uint8_t* from = nullptr;
    size_t bytes = 0;
    size_t chunk = 0;
    LaneClaims claims;
    void CopyOne()
    {
        const uint32_t part = claims.Claim();
        const size_t offset = size_t(part) * chunk;
        // The offset is tested first because bytes - offset is unsigned and would wrap; min then
        // trims the last part to what is left.
        if (part < claims.count && offset < bytes)
            std::memcpy(to + offset, from + offset, std::min(chunk, bytes - offset));
    }
};

struct CopyJob final : Platform::Job
{
    CopyParts* parts = nullptr;
    void Execute(int32_t) override { parts->CopyOne(); }
};

void CopySpread(uint8_t* to, const uint8_t* from, size_t bytes, Platform::JobSet& set)
{
    const size_t workers = size_t(std::max<int32_t>(Platform::JobManager::GetThreadCount(), 1));
    // A full scratch of 7,339,920 bytes allows 13 parts of 512 KiB and is capped at 8, or at the
    // worker count if that is lower. Anything under 1 MiB yields at most 1 and is copied right
    // here.
    const size_t count = std::min({workers, kMaxCopyJobs, bytes / kMinCopyBytesPerJob});
    if (count <= 1)
    {
        std::memcpy(to, from, bytes);
        return;
    }
    CopyParts parts;
    parts.to = to;
    parts.from = from;
    parts.bytes = bytes;
    // Rounded up, so that count parts always cover every byte.
    parts.chunk = ((bytes + count - 1) / count + 63) / 64 * 64;
    parts.claims.Reset(uint32_t(count));
    CopyJob jobs[kMaxCopyJobs];
    Platform::Job* added[kMaxCopyJobs];
    // Starts at 1 because the calling thread copies a part itself: count - 1 jobs and its own
    // CopyOne make count claims.
    for (size_t i = 1; i < count; ++i)
    {
        jobs[i].parts = &parts;
        added[i - 1] = &jobs[i];
    }
    Platform::JobManager::AddJobs(added, int32_t(count - 1), &set, {"Particle Vertex Copy", 0});
    parts.CopyOne();
    // The jobs and their shared parts live on this stack frame, so returning before they finish
    // would leave them with dangling pointers. It also means the scratch may be reused once the
    // copy returns.
    Platform::JobManager::Wait(&set);
}
} // namespace

ParticleRenderBuffer::~ParticleRenderBuffer()
{
    Release();
}

bool ParticleRenderBuffer::Create(ParticleSystem* owner, uint32_t slotCount, ResourceQuery query)
{
    // An existing buffer is never replaced: a second Create fails until Release has run.
    if (owner == nullptr || slotCount == 0 || m_owner != nullptr)
        return false;
    const size_t views = size_t(slotCount) * kViewsPerSlot;
    const size_t matrices = views * 64;
    const size_t extras = query != nullptr ? views * 64 + views * 4 : 0;
    const size_t positions = views * 12;
    // One block holds every per-view array, those of 64-byte matrices first. The size is rounded
    // up to 16 because aligned_alloc expects a multiple of the alignment. One slot with a query
    // takes 768 + 768 + 48 + 144 = 1,728 bytes.
    const size_t bytes = (matrices + extras + positions + 15) / 16 * 16;
    m_viewBlock = std::aligned_alloc(16, bytes);
    if (m_viewBlock == nullptr)
        return false;
    auto* at = static_cast<uint8_t*>(m_viewBlock);
    m_viewMatrices = reinterpret_cast<float(*)[16]>(at);
    at += matrices;
    if (query != nullptr)
    {
        m_secondMatrices = reinterpret_cast<float(*)[16]>(at);
        at += views * 64;
        m_resourcePairs = reinterpret_cast<uint32_t*>(at);
        at += views * 4;
    }
    m_cameraPositions = reinterpret_cast<float(*)[3]>(at);
    for (size_t i = 0; i < views; ++i)
    {
        std::memcpy(m_viewMatrices[i], kIdentity, sizeof(kIdentity));
        std::memset(m_cameraPositions[i], 0, 12);
        if (query != nullptr)
        {
            std::memcpy(m_secondMatrices[i], kIdentity, sizeof(kIdentity));
            // Asked once per view, here only. The flat index splits back into slot and view: 14 is
            // slot 1, view 2.
            m_resourcePairs[i] = query(uint32_t(i / kViewsPerSlot), uint32_t(i % kViewsPerSlot));
        }
    }
    // Set after everything that can fail, since a non-null owner is what marks the view arrays as
    // usable.
    m_owner = owner;
    m_slotCount = slotCount;
    EnsureGenerators();
    return true;
}

void ParticleRenderBuffer::Release()
{
    for (const PooledBuffer& buffer : m_vertexPool)
        Graphics::Renderer::ReleaseVertexBuffer(buffer.handle);
    for (const PooledBuffer& buffer : m_indexPool)
        Graphics::Renderer::ReleaseIndexBuffer(buffer.handle);
    m_vertexPool.clear();
    m_indexPool.clear();
    // Needs m_slotCount and the pairs, so it must run before the view block is freed and the count
    // reset.
    if (m_resourcePairs != nullptr)
        for (size_t i = 0; i < size_t(m_slotCount) * kViewsPerSlot; ++i)
        {
            // A pair whose halves differ holds a constant buffer of its own (the view's clone).
            const uint32_t pair = m_resourcePairs[i];
            // With 0x00050003 buffer 5 is released; 0x00030003 has equal halves and is left alone,
            // as is a high half of 0.
            if ((pair & 0xFFFF) != (pair >> 16) && (pair >> 16) != 0)
                Graphics::Renderer::ReleaseConstantBuffer(uint16_t(pair >> 16));
        }
    ReturnScratch();
    std::free(m_viewBlock);
    m_viewBlock = nullptr;
    m_viewMatrices = m_secondMatrices = nullptr;
    m_resourcePairs = nullptr;
    m_cameraPositions = nullptr;
    m_batches.clear();
    m_owner = nullptr;
    m_slotCount = 0;
    m_frameOpen = m_recordOpen = 0;
}

void ParticleRenderBuffer::SetViewMatrix(uint32_t slot, uint32_t view, const float matrix[16])
{
    if (m_owner == nullptr || slot >= m_slotCount || view >= kViewsPerSlot || matrix == nullptr)
        return;
    std::memcpy(m_viewMatrices[ViewIndex(slot, view)], matrix, 64);
    // Derived together with the matrix, so the stored camera position always belongs to the stored
    // view.
    CameraOf(matrix, m_cameraPositions[ViewIndex(slot, view)]);
}

void ParticleRenderBuffer::SetSecondViewMatrix(uint32_t slot, uint32_t view, const float matrix[16])
{
    // This array exists only if Create was given a query; without one the call does nothing.
    if (m_secondMatrices == nullptr || slot >= m_slotCount || view >= kViewsPerSlot || matrix == nullptr)
        return;
    std::memcpy(m_secondMatrices[ViewIndex(slot, view)], matrix, 64);
}

const float* ParticleRenderBuffer::ViewMatrix(uint32_t slot, uint32_t view) const
{
    // Out-of-range requests get the identity, never null. A pointer into the view block is valid
    // until Release.
    return m_owner != nullptr && slot < m_slotCount && view < kViewsPerSlot ? m_viewMatrices[ViewIndex(slot, view)]
                                                                            : kIdentity;
}

const float* ParticleRenderBuffer::CameraPosition(uint32_t slot, uint32_t view) const
{
    static constexpr float kOrigin[3] = {};
    return m_owner != nullptr && slot < m_slotCount && view < kViewsPerSlot ? m_cameraPositions[ViewIndex(slot, view)]
                                                                            : kOrigin;
}

void ParticleRenderBuffer::ForEachViewResource(uint32_t slot, void* argument, ViewResourceFunction function) const
{
    if (m_resourcePairs == nullptr || function == nullptr || slot >= m_slotCount)
        return;
    for (uint32_t view = 0; view < kViewsPerSlot; ++view)
    {
        const size_t i = ViewIndex(slot, view);
        function(m_owner->Owner(), m_resourcePairs[i], m_viewMatrices[i], m_secondMatrices[i], slot, view, argument);
    }
}

void ParticleRenderBuffer::EnsureGenerators()
{
    // One generator per worker index, so no two threads ever draw from the same one.
    const size_t workers = size_t(std::max<int32_t>(Platform::JobManager::GetThreadCount(), 16));
    while (m_generators.size() < workers)
        m_generators.emplace_back(uint32_t(m_generators.size()));
}

Math::TinyMT* ParticleRenderBuffer::Generator(int32_t workerIndex)
{
    // Callers have to handle null, which is the answer for a negative index or one beyond the
    // generators.
    if (workerIndex < 0 || size_t(workerIndex) >= m_generators.size())
        return nullptr;
    return &m_generators[size_t(workerIndex)];
}

void ParticleRenderBuffer::ResetFrameCounters()
{
    m_counters = {};
    std::memset(m_passBatches, 0, sizeof(m_passBatches));
}

void ParticleRenderBuffer::BeginFrame()
{
    if (m_owner == nullptr)
        return;
    ResetFrameCounters();
    m_texture = 0;
    m_ownerData = nullptr;
    m_vertexCount = m_indexCount = 0;
    m_drawIndexEnd = m_drawVertexEnd = 0;
    m_batches.clear();
    m_firstRecord = 0;
    AgePool(m_indexPool, true);
    AgePool(m_vertexPool, false);
    // From here on, the vertex buffers taken last frame no longer carry the current stamp and may
    // be taken again.
    ++m_frameStamp;
    EnsureGenerators();
    OpenRecord();
    m_frameOpen = 1;
}

void ParticleRenderBuffer::AgePool(std::vector<PooledBuffer>& pool, bool index)
{
    for (size_t i = 0; i < pool.size(); ++i)
    {
        // A buffer stamped 10 is kept while the frame stamp is 13 and can go at 14. The unsigned
        // difference stays right when the stamp wraps.
        if (m_frameStamp - pool[i].stamp <= kIdleFrames)
            continue;
        if (index)
            Graphics::Renderer::ReleaseIndexBuffer(pool[i].handle);
        else
            Graphics::Renderer::ReleaseVertexBuffer(pool[i].handle);
        // The last entry fills the gap; order doesn't matter, as the Take functions scan the whole
        // pool for the best fit.
        pool[i] = pool.back();
        pool.pop_back();
        return; // one per pool per frame
    }
}

void ParticleRenderBuffer::OpenRecord()
{
    ParticleBatch record;
    if (!m_batches.empty())
    {
        // The open record starts with the state of the last one.
        record = m_batches.back();
        record.triangleCount = 0;
        // The buffers belong to the flush that will cover this record, so handles of an earlier
        // batch must not be carried over.
        record.vertexBuffer = record.indexBuffer = 0;
    }
    record.firstIndex = m_indexCount;
    m_batches.push_back(record);
    m_recordOpen = 1;
}

void ParticleRenderBuffer::CloseRecord()
{
    if (m_recordOpen == 0 || m_batches.empty())
        return;
    m_recordOpen = 0;
    const ParticleBatch& record = m_batches.back();
    // Records opened in advance may never receive a draw; removing them here keeps empty ones out
    // of the list.
    if (record.triangleCount == 0)
    {
        m_batches.pop_back();
        return;
    }
    m_counters.triangles += record.triangleCount;
}

bool ParticleRenderBuffer::BeginBatch()
{
    if (m_frameOpen == 0)
        return false;
    // The order matters: closing removes an empty record, so the flush can see that there is
    // nothing to do, and the flush needs the cursor that is reset after it.
    CloseRecord();
    FlushVertices();
    m_counters.vertices += m_vertexCount;
    m_vertexCount = m_indexCount = 0;
    m_drawIndexEnd = m_drawVertexEnd = 0;
    // Taken after the flush, which may have removed records, so that it marks where the new batch
    // begins.
    m_firstRecord = uint32_t(m_batches.size());
    const bool scratch = EnsureScratch();
    OpenRecord();
    return scratch;
}

void ParticleRenderBuffer::Advance(uint32_t vertices, uint32_t indices)
{
    // Added in 64 bits so the sum can't wrap before it is clamped: 65,000 + 1,000 gives 65,535,
    // the size of the scratch.
    m_vertexCount = uint32_t(std::min<uint64_t>(uint64_t(m_vertexCount) + vertices, kMaxScratchVertices));
    m_indexCount += indices;
}

void ParticleRenderBuffer::AddDraw(const ParticleBatchKey& key, const ParticleDraw& draw)
{
    if (m_frameOpen == 0 || draw.triangleCount == 0)
        return;
    // After a draw of 10 quads from the start, the next continues the record only from index 60
    // and vertex 40, with the same texture, owner data and key. The open flag is tested first
    // because back() needs a record.
    const bool continues = m_recordOpen != 0 && draw.firstIndex == m_drawIndexEnd &&
                           draw.firstVertex == m_drawVertexEnd && draw.texture == m_texture &&
                           draw.ownerData == m_ownerData && key == m_batches.back().Key();
    if (!continues)
    {
        CloseRecord();
        ParticleBatch record;
        // With a primitive mode other than 0 the range counts vertices, so the first vertex is
        // stored in its place.
        record.firstIndex = key.primitiveMode != 0 ? draw.firstVertex : draw.firstIndex;
        record.pipeline = key.pipeline;
        record.view = key.view;
        record.renderSlot = key.renderSlot;
        record.shaderVariant = key.shaderVariant;
        record.stateValue = key.stateValue;
        record.primitiveMode = key.primitiveMode;
        record.texture = draw.texture;
        record.sortValue = key.sortValue;
        record.pass = key.pass;
        record.ownerData = draw.ownerData;
        m_batches.push_back(record);
        m_recordOpen = 1;
        m_texture = draw.texture;
        m_ownerData = draw.ownerData;
    }
    ParticleBatch& open = m_batches.back();
    // A triangle count of 0 means this is the record's first draw. Passes from 3 up have no
    // counter.
    if (open.triangleCount == 0 && open.pass < 3)
        ++m_passBatches[open.pass]; // each record counts once
    open.triangleCount += draw.triangleCount;
    m_drawIndexEnd = draw.firstIndex + draw.indexCount;
    m_drawVertexEnd = draw.firstVertex + draw.vertexCount;
    // Draws handed over without the submission's cursor (tests, callers of their own) still
    // get their vertices flushed.
    m_indexCount = std::max(m_indexCount, m_drawIndexEnd);
    m_vertexCount = std::max(m_vertexCount, std::min(m_drawVertexEnd, kMaxScratchVertices));
}

void ParticleRenderBuffer::EndFrame()
{
    if (m_frameOpen == 0)
        return;
    if (!m_batches.empty())
    {
        CloseRecord();
        FlushVertices();
        m_counters.vertices += m_vertexCount;
    }
    m_recordOpen = 0;
    // Must follow the flush, which still reads the scratch.
    ReturnScratch();
    m_frameOpen = 0;
}

void ParticleRenderBuffer::DropCurrentRecords()
{
    // Takes back what AddDraw counted for these records; batches flushed earlier in the frame keep
    // theirs.
    for (size_t i = m_firstRecord; i < m_batches.size(); ++i)
        if (m_batches[i].triangleCount != 0 && m_batches[i].pass < 3 && m_passBatches[m_batches[i].pass] > 0)
            --m_passBatches[m_batches[i].pass];
    m_batches.resize(std::min<size_t>(m_firstRecord, m_batches.size()));
}

void ParticleRenderBuffer::FlushVertices()
{
    if (m_scratch == nullptr || m_vertexCount == 0 || m_firstRecord >= m_batches.size())
        return;
    // Each flush takes a buffer of its own, since the records of earlier batches still refer to
    // theirs.
    const uint32_t vertexBuffer = TakeVertexBuffer(m_vertexCount);
    uint8_t* mapped = vertexBuffer != 0 ? Graphics::Renderer::MapVertexBuffer(vertexBuffer) : nullptr;
    if (mapped != nullptr)
        CopySpread(mapped, reinterpret_cast<const uint8_t*>(m_scratch), size_t(m_vertexCount) * sizeof(ParticleVertex),
                   m_owner->FrameJobs());
    const uint32_t indexBuffer = TakeIndexBuffer(RoundedIndexCount(m_indexCount));
    // A record needs both buffers, so if either is lacking the whole batch is dropped rather than
    // kept with a handle of 0.
    if (mapped == nullptr || indexBuffer == 0)
    {
        DropCurrentRecords();
        return;
    }
    for (size_t i = m_firstRecord; i < m_batches.size(); ++i)
    {
        m_batches[i].vertexBuffer = vertexBuffer;
        m_batches[i].indexBuffer = indexBuffer;
    }
}

uint32_t ParticleRenderBuffer::TakeVertexBuffer(uint32_t count)
{
    if (count == 0 || count > kMaxScratchVertices)
        return 0;
    PooledBuffer* best = nullptr;
    // Skips buffers already filled this frame, then picks the smallest that fits: of 1,000, 4,000
    // and 20,000, a request for 3,000 gets 4,000.
    for (PooledBuffer& buffer : m_vertexPool)
        if (buffer.stamp != m_frameStamp && buffer.capacity >= count &&
            (best == nullptr || buffer.capacity < best->capacity))
            best = &buffer;
    if (best == nullptr)
    {
        const uint32_t handle = Graphics::Renderer::CreateVertexBuffer(2, kParticleVertexFormat, count, nullptr, 0, 0);
        if (handle == 0)
            return 0;
        m_vertexPool.push_back({m_frameStamp, count, handle});
        return handle;
    }
    best->stamp = m_frameStamp;
    return best->handle;
}

uint32_t ParticleRenderBuffer::TakeIndexBuffer(uint32_t count)
{
    // Takes whole quads, which is why the flush rounds first: 100 indices become 102. The largest
    // multiple of 6 within the limit is 98,298, or 16,383 quads, as many as 65,535 vertices can
    // hold.
    if (count == 0 || count % 6 != 0 || count > kQuadIndexCount)
        return 0;
    PooledBuffer* best = nullptr;
    // Unlike vertex buffers, one already used this frame may be shared, because every index buffer
    // holds the same pattern.
    for (PooledBuffer& buffer : m_indexPool)
        if (buffer.capacity >= count && buffer.capacity <= kQuadIndexCount &&
            (best == nullptr || buffer.capacity < best->capacity))
            best = &buffer;
    if (best == nullptr)
    {
        // The quad pattern: two triangles (n, n+1, n+2) and (n+2, n+1, n+3) per four vertices.
        std::vector<uint16_t> pattern(16384 * 6);
        for (uint32_t q = 0; q < 16384; ++q)
        {
            // The last quad starts at 65,532 and ends at 65,535, so each index still fits 16 bits.
            const uint16_t n = uint16_t(q * 4);
            const uint16_t quad[6] = {
                n, uint16_t(n + 1), uint16_t(n + 2), uint16_t(n + 2), uint16_t(n + 1), uint16_t(n + 3)};
            std::memcpy(&pattern[q * 6], quad, sizeof(quad));
        }
        const uint32_t handle = Graphics::Renderer::CreateIndexBuffer(1, 0, kQuadIndexCount, pattern.data(), 0, 0);
        if (handle == 0)
            return 0;
        m_indexPool.push_back({m_frameStamp, kQuadIndexCount, handle});
        return handle;
    }
    best->stamp = m_frameStamp;
    return best->handle;
}

bool ParticleRenderBuffer::EnsureScratch()
{
    if (m_scratch != nullptr)
        return true;
    Platform::TempHeap& heap = Platform::GetTempHeap();
    m_scratch = static_cast<ParticleVertex*>(heap.Allocate(uint32_t(kScratchBytes)));
    // Remembers where the memory came from, because ReturnScratch must give it back to the same
    // allocator.
    m_scratchFromTempHeap = m_scratch != nullptr;
    if (m_scratch == nullptr)
        m_scratch = static_cast<ParticleVertex*>(std::aligned_alloc(16, kScratchBytes));
    return m_scratch != nullptr;
}

void ParticleRenderBuffer::ReturnScratch()
{
    if (m_scratch == nullptr)
        return;
    if (m_scratchFromTempHeap)
        Platform::GetTempHeap().Free(m_scratch);
    else
        std::free(m_scratch);
    // Clearing the pointer makes a second return harmless and has the next BeginBatch allocate
    // again.
    m_scratch = nullptr;
    m_scratchFromTempHeap = false;
}
} // namespace Particle

// The border builder's pages and chunks: pages of fixed vertex counts cut into chunks, free
// lists of chunks, and the 16-bit chunk indices that a page must not run out of.
#include "Graphics/WorldView/Overlays/BordersBuilder.h"

#include "Graphics/Renderer.h"

#include <algorithm>

namespace Borders
{
namespace
{
// A new page's chunks, each pushed onto the free list as it is appended.
void AppendChunks(std::vector<BorderChunk>& chunks, uint16_t& freeHead, uint16_t page, uint32_t perPage,
                  uint32_t chunkVertices, uint32_t noOwner)
{
    for (uint32_t i = 0; i < perPage; ++i)
    {
        BorderChunk c;
        c.owner = noOwner;
        c.page = page;
        c.firstVertex = static_cast<uint16_t>(chunkVertices * i);
        c.next = freeHead;
        freeHead = static_cast<uint16_t>(chunks.size());
        chunks.push_back(c);
    }
}

uint16_t PopChunk(std::vector<BorderChunk>& chunks, uint16_t& freeHead)
{
    const uint16_t chunk = freeHead;
    freeHead = chunks[chunk].next;
    chunks[chunk].next = kNone;
    return chunk;
}
} // namespace

uint16_t BordersBuilder::TakeLineChunk(int32_t workerIndex)
{
    if (lineFreeHead == kNone && !AllocateLinePage(workerIndex))
        return kNone;
    return PopChunk(lineChunks, lineFreeHead);
}

uint16_t BordersBuilder::TakeFillChunk(int32_t workerIndex)
{
    if (fillFreeHead == kNone && !AllocateFillPage(workerIndex))
        return kNone;
    return PopChunk(fillChunks, fillFreeHead);
}

// Indices are 16-bit with 0xFFFF for none: a page that would reach it is refused.
bool BordersBuilder::RoomForPage(uint32_t chunksPerPage, size_t chunksNow) const
{
    return chunksNow + chunksPerPage <= std::min<uint32_t>(m_ChunkLimit, kNone);
}

bool BordersBuilder::AllocateFillPage(int32_t workerIndex)
{
    (void)workerIndex;
    if (!RoomForPage(kFillChunksPerPage, fillChunks.size()))
        return false;
    BorderFillPage page;
    page.vertices = new BorderVertex[kFillPageVertices]();
    page.indices = new uint16_t[kFillPageVertices]();
    page.vertexBuffer = Graphics::Renderer::CreateVertexBuffer(1, kVertexFormat, kFillPageVertices, nullptr, 0, 0);
    page.indexBuffer = Graphics::Renderer::CreateIndexBuffer(1, 0, kFillPageVertices, nullptr, 0, 0);
    AppendChunks(fillChunks, fillFreeHead, static_cast<uint16_t>(fillPages.size()), kFillChunksPerPage,
                 kFillChunkVertices, noOwner);
    fillPages.push_back(page);
    return true;
}

bool BordersBuilder::AllocateLinePage(int32_t workerIndex)
{
    (void)workerIndex;
    if (!RoomForPage(kLineChunksPerPage, lineChunks.size()))
        return false;
    BorderLinePage page;
    page.vertices = new BorderVertex[kLinePageVertices]();
    page.vertexBuffer = Graphics::Renderer::CreateVertexBuffer(1, kVertexFormat, kLinePageVertices, nullptr, 0, 0);
    AppendChunks(lineChunks, lineFreeHead, static_cast<uint16_t>(linePages.size()), kLineChunksPerPage,
                 kLineChunkVertices, noOwner);
    linePages.push_back(page);
    return true;
}

// Cells that name the chain forget it; its chunks, emptied, go onto the free list.
void BordersBuilder::ReleaseChain(std::vector<BorderChunk>& chunks, uint16_t& freeHead, uint16_t BorderCell::*field,
                                  uint16_t head, bool resetValue)
{
    if (head == kNone)
        return;
    for (BorderCell& c : cells)
        if (c.*field == head)
            c.*field = kNone;
    uint16_t chunk = head;
    while (chunk != kNone && chunk < chunks.size())
    {
        BorderChunk& c = chunks[chunk];
        const uint16_t next = c.next;
        c.count = 0;
        c.owner = noOwner;
        if (resetValue)
            c.value = static_cast<int32_t>(noOwner);
        c.next = freeHead;
        freeHead = chunk;
        chunk = next;
    }
}

void BordersBuilder::ReleaseLineChunks(uint16_t head)
{
    ReleaseChain(lineChunks, lineFreeHead, &BorderCell::lineChunk, head, false);
}

void BordersBuilder::ReleaseFillChunks(uint16_t head)
{
    ReleaseChain(fillChunks, fillFreeHead, &BorderCell::fillChunk, head, true);
}
} // namespace Borders

// Block-compressed subresources as the samplers read them: a byte for each channel the format
// has. A frame samples nearly every decode a game made (the terrain cache's pages of four
// compressed textures), so they are kept in one cache, bounded in all against a run that
// samples more than that: the least recently sampled go first. One- and two-channel blocks keep
// one and two bytes a texel, not four. A draw holds the decode it reads, so dropping one never
// frees texels in use.
#include "D3D12/BlockFormats.h"
#include "Internal.h"

#include <algorithm>
#include <list>
#include <map>
#include <mutex>

namespace D3D12Internal
{
namespace
{
struct DecodedEntry
{
    uint64_t resource = 0;
    UINT subresource = 0;
    uint64_t stamp = 0; // of the mip when decoded
    std::shared_ptr<const std::vector<uint8_t>> texels;
};

struct DecodedCache
{
    std::mutex lock;
    std::list<DecodedEntry> recent; // most recently sampled first
    std::map<std::pair<uint64_t, UINT>, std::list<DecodedEntry>::iterator> byKey;
    uint64_t bytes = 0;
    uint64_t limit = kDecodedTexelBytes;

    void Drop(std::map<std::pair<uint64_t, UINT>, std::list<DecodedEntry>::iterator>::iterator at)
    {
        bytes -= at->second->texels->size();
        recent.erase(at->second);
        byKey.erase(at);
    }
    // Drops the least recently sampled decodes until the cache is within its limit; the most
    // recent one stays whatever its size.
    void Trim()
    {
        while (bytes > limit && recent.size() > 1)
            Drop(byKey.find({recent.back().resource, recent.back().subresource}));
    }
};

void DecodeChannels(D3D12BlockFormats::Kind kind, const uint8_t* blocks, const SubresourceLayout& layout, UINT channels,
                    uint8_t* texels)
{
    if (channels == 4)
    {
        D3D12BlockFormats::DecodeImage(kind, blocks, layout.rowBytes, layout.width, layout.height, texels);
        return;
    }
    const size_t blockBytes = D3D12BlockFormats::BlockBytes(kind);
    uint8_t block[64];
    for (UINT by = 0; 4 * by < layout.height; ++by)
        for (UINT bx = 0; 4 * bx < layout.width; ++bx)
        {
            D3D12BlockFormats::DecodeBlock(kind, blocks + by * layout.rowBytes + bx * blockBytes, block);
            const UINT across = std::min(4u, layout.width - 4 * bx), down = std::min(4u, layout.height - 4 * by);
            for (UINT y = 0; y < down; ++y)
                for (UINT x = 0; x < across; ++x)
                    for (UINT c = 0; c < channels; ++c)
                        texels[(uint64_t(4 * by + y) * layout.width + 4 * bx + x) * channels + c] =
                            block[(4 * y + x) * 4 + c];
        }
}

DecodedCache& Cache()
{
    // Never destroyed: resources released during exit still drop their decodes from it.
    static DecodedCache* cache = new DecodedCache();
    return *cache;
}
} // namespace

UINT DecodedTexelBytesOf(DXGI_FORMAT format)
{
    // The channels a decode keeps: BC4 holds one, BC5 two (the others read 0, alpha 1, as the
    // one- and two-channel formats read), BC1 and BC3 all four.
    const D3D12BlockFormats::Kind kind = D3D12BlockFormats::KindOf(uint32_t(format));
    return kind == D3D12BlockFormats::Kind::BC4 ? 1 : kind == D3D12BlockFormats::Kind::BC5 ? 2 : 4;
}

std::shared_ptr<const std::vector<uint8_t>> Resource::DecodedTexels(UINT subresource, const SubresourceLayout& layout)
{
    const D3D12BlockFormats::Kind kind = D3D12BlockFormats::KindOf(uint32_t(m_desc.Format));
    const UINT mip = subresource % UINT(m_mipStamps.size());
    const uint64_t stamp = m_mipStamps[mip];
    const bool mapped = m_mapped.load(std::memory_order_relaxed);
    DecodedCache& cache = Cache();
    {
        std::lock_guard<std::mutex> guard(cache.lock);
        const auto found = cache.byKey.find({m_id, subresource});
        if (found != cache.byKey.end())
        {
            if (found->second->stamp == stamp && !mapped)
            {
                cache.recent.splice(cache.recent.begin(), cache.recent, found->second);
                return found->second->texels;
            }
            cache.Drop(found);
        }
    }
    const UINT channels = DecodedTexelBytesOf(m_desc.Format);
    auto texels = std::make_shared<std::vector<uint8_t>>(uint64_t(layout.width) * layout.height * channels);
    DecodeChannels(kind, Bytes() + layout.offset, layout, channels, texels->data());
    std::lock_guard<std::mutex> guard(cache.lock);
    // Another thread may have decoded the same subresource meanwhile: the newer decode stays.
    const auto found = cache.byKey.find({m_id, subresource});
    if (found != cache.byKey.end())
        cache.Drop(found);
    cache.recent.push_front({m_id, subresource, stamp, texels});
    cache.byKey[{m_id, subresource}] = cache.recent.begin();
    cache.bytes += texels->size();
    cache.Trim();
    return texels;
}

void ForgetDecodedTexels(uint64_t resource)
{
    DecodedCache& cache = Cache();
    std::lock_guard<std::mutex> guard(cache.lock);
    auto at = cache.byKey.lower_bound({resource, 0});
    while (at != cache.byKey.end() && at->first.first == resource)
    {
        auto next = std::next(at);
        cache.Drop(at);
        at = next;
    }
}
} // namespace D3D12Internal

uint64_t D3D12Test::DecodedTexelBytes()
{
    D3D12Internal::DecodedCache& cache = D3D12Internal::Cache();
    std::lock_guard<std::mutex> guard(cache.lock);
    return cache.bytes;
}

uint64_t D3D12Test::SetDecodedTexelLimit(uint64_t bytes)
{
    D3D12Internal::DecodedCache& cache = D3D12Internal::Cache();
    std::lock_guard<std::mutex> guard(cache.lock);
    const uint64_t before = cache.limit;
    cache.limit = bytes;
    cache.Trim();
    return before;
}

/*
 * Draws ready-made quads over a plain ground and writes the result as a PNG. One mapped buffer
 * holds the view blocks, indices and vertices, so the work runs in three passes over the views:
 * lay out offsets and build indices, copy the data in, then record a draw per view. The passes
 * share the offset vectors, which line up with the views by position. The pipeline is a raw COM
 * pointer that has to be released on the way out, failures included.
 */
#include "VfxPicture.h"

#include "D3D12/D3D12.h"
#include "D3D12/D3D12Test.h"
#include "D3D12/ParticlePicturePipeline.h"
#include "D3D12/Pictures/PicturePng.h"
#include "D3D12/Pictures/WorldPictureDevice.h"

#include <cstdio>
#include <cstring>

namespace
{
constexpr UINT kVertexBytes = 112;
constexpr UINT kAlign = 256;

// Rounds up to the next multiple of 256: 0 stays 0, 1 gives 256, 300 gives 512. D3D12 wants
// constant buffer views to start on such a boundary.
UINT64 Aligned(UINT64 bytes)
{
    return (bytes + kAlign - 1) / kAlign * kAlign;
}
} // namespace

bool WriteVfxPicture(const std::string& path, uint32_t width, uint32_t height, uint32_t ground,
                     const std::vector<VfxPictureView>& views)
{
    if (width == 0 || height == 0)
        return false;
    // Per view: its view block, then its indices, then its vertices.
    std::vector<UINT64> blockAt, indicesAt, verticesAt;
    std::vector<std::vector<uint16_t>> indices;
    UINT64 bytes = kAlign;
    for (const VfxPictureView& view : views)
    {
        const size_t quads = view.vertices.size() / (4 * kVertexBytes);
        // Indices are 16 bits wide: 16384 quads use vertices 0 to 65535, and one quad more would
        // wrap round to vertex 0.
        if (quads > 65536 / 4)
        {
            std::fprintf(stderr, "VfxDemo: %zu quads are more than one picture draw holds\n", quads);
            return false;
        }
        std::vector<uint16_t> list;
        for (size_t q = 0; q < quads; ++q)
        {
            const uint16_t n = uint16_t(4 * q);
            // The two triangles share the edge from n + 1 to n + 2: quad 1 gives 4, 5, 6 and 6, 5,
            // 7.
            list.insert(list.end(),
                        {n, uint16_t(n + 1), uint16_t(n + 2), uint16_t(n + 2), uint16_t(n + 1), uint16_t(n + 3)});
        }
        blockAt.push_back(bytes);
        bytes += kAlign;
        indicesAt.push_back(bytes);
        bytes += Aligned(list.size() * sizeof(uint16_t));
        verticesAt.push_back(bytes);
        bytes += Aligned(quads * 4 * kVertexBytes);
        indices.push_back(std::move(list));
    }
    D3D12Test::WorldPictureDevice d;
    ID3D12PipelineState* particles = nullptr;
    if (!d.Start(width, height, bytes) || !(particles = D3D12Test::CreateParticlePicturePipeline(d.device, d.root)))
    {
        std::fprintf(stderr, "VfxDemo: the software device refused the picture's objects\n");
        if (particles)
            particles->Release();
        return false;
    }
    uint8_t* mapped = nullptr;
    if (d.buffer->Map(0, nullptr, reinterpret_cast<void**>(&mapped)) != S_OK || !mapped)
    {
        particles->Release();
        return false;
    }
    std::memset(mapped, 0, size_t(bytes));
    for (size_t v = 0; v < views.size(); ++v)
    {
        std::memcpy(mapped + blockAt[v], views[v].viewProjection, sizeof(views[v].viewProjection));
        std::memcpy(mapped + indicesAt[v], indices[v].data(), indices[v].size() * sizeof(uint16_t));
        // The size comes from the index count, six a quad, so it matches the room reserved above;
        // bytes after the last whole quad are left out.
        std::memcpy(mapped + verticesAt[v], views[v].vertices.data(), indices[v].size() / 6 * 4 * kVertexBytes);
    }
    d.buffer->Unmap(0, nullptr);

    ID3D12GraphicsCommandList* list = d.list;
    d.BeginFrame(ground);
    list->SetPipelineState(particles);
    const D3D12_GPU_VIRTUAL_ADDRESS base = d.buffer->GetGPUVirtualAddress();
    for (size_t v = 0; v < views.size(); ++v)
    {
        if (indices[v].empty())
            continue;
        list->SetGraphicsRootConstantBufferView(1, base + blockAt[v]);
        const D3D12_VERTEX_BUFFER_VIEW vb{base + verticesAt[v], UINT(indices[v].size() / 6 * 4 * kVertexBytes),
                                          kVertexBytes};
        list->IASetVertexBuffers(0, 1, &vb);
        const D3D12_INDEX_BUFFER_VIEW ib{base + indicesAt[v], UINT(indices[v].size() * sizeof(uint16_t)),
                                         DXGI_FORMAT_R16_UINT};
        list->IASetIndexBuffer(&ib);
        list->DrawIndexedInstanced(UINT(indices[v].size()), 1, 0, 0, 0);
    }
    std::vector<uint8_t> pixels;
    const bool drawn = d.EndFrame(pixels);
    particles->Release();
    if (!drawn)
    {
        std::fprintf(stderr, "VfxDemo: the picture was not drawn or read back\n");
        return false;
    }
    return D3D12Test::WritePicturePng(path, width, height, pixels);
}

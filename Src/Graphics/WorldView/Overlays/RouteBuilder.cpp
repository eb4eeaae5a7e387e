/*
 * Turns pending route paths into flat ribbon meshes that follow a smooth curve through their
 * points. Execute runs BuildMesh on each path, replaces any mesh with the same key and parks the
 * old one in retired until ReleaseRetired frees its buffers. BuildMesh creates the buffers without
 * data and keeps the vertices and indices with the mesh, flagged for upload.
 */
#include "Graphics/WorldView/Overlays/RouteBuilder.h"

#include "Graphics/Renderer.h"
#include "Graphics/VertexFormatStrides.h"
#include "Graphics/WorldView/Map/Navigation/HermiteSpline.h"
#include "Graphics/WorldView/Routes/RouteSpline.h"
#include "Platform/Log.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Routes
{
namespace
{
float Distance(const float a[2], const float b[2])
{
    return std::hypot(b[0] - a[0], b[1] - a[1]);
}

// Logged once a run: a curve longer than the ribbon buffers hold is sampled more coarsely.
void LogCappedSamples(float length)
{
    static std::atomic<bool> logged{false};
    // The exchange lets just one caller through, even when several workers get here together.
    if (!logged.exchange(true))
        Platform::LogLinePrintf(u"Renderer.log",
                                "Route overlay: a route of length %g passes the ribbon's %u samples; capped\r\n",
                                static_cast<double>(length), kMaxSamples);
}
} // namespace

RouteBuilder::~RouteBuilder()
{
    ReleaseAll();
}

void ReleaseMesh(RouteMesh& mesh)
{
    if (mesh.indexBuffer)
        Graphics::Renderer::ReleaseIndexBuffer(mesh.indexBuffer);
    if (mesh.vertexBuffer)
        Graphics::Renderer::ReleaseVertexBuffer(mesh.vertexBuffer);
    mesh.indexBuffer = mesh.vertexBuffer = 0;
    // Drops this mesh's share of the arrays; another holder of the pointers keeps them alive.
    mesh.indices.reset();
    mesh.vertices.reset();
}

void RouteBuilder::ReleaseRetired()
{
    for (RouteMesh& mesh : retired)
        ReleaseMesh(mesh);
    retired.clear();
}

void RouteBuilder::ReleaseAll()
{
    // The vectors are shared with Execute without a lock and inFlight is not waited for here, so
    // no build may be running.
    ReleaseRetired();
    for (RouteMesh& mesh : meshes)
        ReleaseMesh(mesh);
    meshes.clear();
    pending.clear();
    resultsReady = 0;
}

bool RouteBuilder::BuildMesh(const RoutePath& path, int32_t workerIndex, RouteMesh& out)
{
    // Points beyond the limit are dropped, and a single point gives no direction to build along.
    const uint32_t n = std::min(path.pointCount, kMaxPathPoints);
    if (n < 2)
        return false;
    const auto& P = path.points;
    // Tangents: doubled chords at the ends, the neighbours' chord inside.
    HermiteSpline curve;
    // The curve and the sampler get identical keys, so the parameters the sampler picks can be
    // evaluated on the curve.
    WorldView::RouteSpline sampler;
    sampler.Reserve(n, true);
    // Sums the lengths of the tangents, not the distance along the route: points at x = 0, 10 and
    // 20 give 20 + 20 + 20 = 60.
    float length = 2.0f * Distance(P[0], P[1]) + 2.0f * Distance(P[n - 2], P[n - 1]);
    for (uint32_t i = 0; i < n; ++i)
    {
        const uint32_t a = i == 0 ? 0 : i - 1;
        const uint32_t b = i == n - 1 ? n - 1 : i + 1;
        // An end has one neighbour, so its chord spans one step instead of two; doubling makes it
        // match the inner tangents when points are evenly spaced.
        const float scale = (i == 0 || i == n - 1) ? 2.0f : 1.0f;
        const ZhqVector2 tangent{scale * (P[b][0] - P[a][0]), scale * (P[b][1] - P[a][1])};
        const ZhqVector2 position{P[i][0], P[i][1]};
        curve.AddKey(position, tangent);
        sampler.AddPoint(position, tangent);
        if (i > 0 && i < n - 1)
            length += Distance(P[i - 1], P[i + 1]);
    }
    // A NaN or infinite length could not be converted to a sample count; with 0 the budget falls
    // back to the one based on the number of points.
    if (!std::isfinite(length))
        length = 0.0f;
    uint32_t budget = std::max(2 * n - 2, 1u);
    if (length > static_cast<float>(kMaxSamples))
    {
        LogCappedSamples(length);
        budget = kMaxSamples;
    }
    else
        budget = std::max(budget, static_cast<uint32_t>(length));
    std::vector<float> parameters(budget);
    const uint32_t m = sampler.Sample(parameters.data(), budget, kAreaLimit, kCosineLimit);
    if (m < 2)
        return false;

    const float h = path.width * 0.5f;
    constexpr float kMax = std::numeric_limits<float>::max();
    float bounds[4] = {kMax, kMax, -kMax, -kMax};
    auto vertices = std::make_shared<std::vector<RouteVertex>>();
    vertices->reserve(2 * size_t{m});
    for (uint32_t k = 0; k < m; ++k)
    {
        const float t = parameters[k];
        const ZhqVector2 p = curve.Evaluate(t);
        ZhqVector2 d = curve.EvaluateDerivative(t);
        const float norm = std::hypot(d.x, d.y);
        // Where the curve stands still the direction falls back to +x, which avoids a division by
        // zero.
        d = norm > 0.0f ? ZhqVector2{d.x / norm, d.y / norm} : ZhqVector2{1.0f, 0.0f};
        // One vertex on each side of the curve, half a width away. For d = (1, 0) they lie at y -
        // h and y + h, with 0 and 1 as the coordinate across.
        const RouteVertex sides[2] = {{p.x + d.y * h, p.y - d.x * h, t, 0.0f}, {p.x - d.y * h, p.y + d.x * h, t, 1.0f}};
        for (const RouteVertex& v : sides)
        {
            bounds[0] = std::min(bounds[0], v.x);
            bounds[1] = std::min(bounds[1], v.y);
            bounds[2] = std::max(bounds[2], v.x);
            bounds[3] = std::max(bounds[3], v.y);
            vertices->push_back(v);
        }
    }
    auto indices = std::make_shared<std::vector<uint16_t>>();
    indices->reserve(6 * size_t{m - 1});
    for (uint32_t s = 0; s + 1 < m; ++s)
    {
        // Each sample owns two vertices, so segment 1 yields 2, 4, 5 and 2, 5, 3. With 16-bit
        // indices, 2 * m must not exceed 65536.
        const uint16_t a = static_cast<uint16_t>(2 * s);
        const uint16_t ring[6] = {a, static_cast<uint16_t>(a + 2), static_cast<uint16_t>(a + 3),
                                  a, static_cast<uint16_t>(a + 3), static_cast<uint16_t>(a + 1)};
        indices->insert(indices->end(), ring, ring + 6);
    }
    (void)workerIndex;
    if (Graphics::GetVertexFormatStride(kVertexFormat) == 0)
        Graphics::RegisterVertexFormatStride(kVertexFormat, sizeof(RouteVertex));
    // Written only after the early returns, so a failed build leaves the caller's mesh untouched.
    out = RouteMesh{};
    out.vertexBuffer = Graphics::Renderer::CreateVertexBuffer(1, kVertexFormat, 2 * m, nullptr, 0, 0);
    out.indexBuffer =
        Graphics::Renderer::CreateIndexBuffer(1, 0, static_cast<uint32_t>(indices->size()), nullptr, 0, 0);
    out.needsUpload = 1;
    out.key = path.key;
    // A length of 60 with segmentLength 20 repeats the texture 3 times.
    out.textureRepeat = length / path.segmentLength;
    std::copy(path.colour, path.colour + 4, out.colour);
    std::copy(bounds, bounds + 4, out.bounds);
    out.triangleCount = static_cast<uint16_t>(2 * (m - 1));
    out.vertices = std::move(vertices);
    out.indices = std::move(indices);
    return true;
}

void RouteBuilder::Execute(int32_t workerIndex)
{
    for (const RoutePath& path : pending)
    {
        RouteMesh mesh;
        // A path that cannot be built leaves any older mesh with its key in place.
        if (!BuildMesh(path, workerIndex, mesh))
            continue;
        const auto same =
            std::find_if(meshes.begin(), meshes.end(), [&](const RouteMesh& m) { return m.key == path.key; });
        if (same != meshes.end())
        {
            // Moved out before the erase, so the buffer handles survive in retired for a later
            // release.
            retired.push_back(std::move(*same));
            meshes.erase(same);
        }
        meshes.push_back(std::move(mesh));
    }
    resultsReady = 1;
    // Comes last, with release order, so a thread that sees the lower count through an acquire
    // load also sees the finished meshes and resultsReady.
    inFlight.fetch_sub(1, std::memory_order_release);
}
} // namespace Routes

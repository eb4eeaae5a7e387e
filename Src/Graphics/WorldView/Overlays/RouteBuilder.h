#pragma once
// The trade-route ribbons' builder job: each stored route path becomes a strip of constant
// width along a cubic Hermite curve through its points, sampled where the curve bends. It
// keeps one mesh per route key; a replaced mesh waits in the retired list until the main
// thread no longer draws it.
#include "Platform/Jobs/Job.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Routes
{
constexpr uint32_t kMaxPathPoints = 64;
// Two vertices a sample in 16-bit indices.
constexpr uint32_t kMaxSamples = 32767;
constexpr uint32_t kVertexFormat = 18;
constexpr float kAreaLimit = 0.25f;
constexpr float kCosineLimit = 0.999f;

// One ribbon vertex: world position, the curve parameter and the side (0 or 1).
struct RouteVertex
{
    float x, y, u, v;
};
static_assert(sizeof(RouteVertex) == 16, "the ribbon's vertex format holds four floats");

struct RoutePath
{
    uint32_t key = 0;
    float width = 0.0f;
    float segmentLength = 0.0f;
    float points[kMaxPathPoints][2] = {};
    uint32_t pointCount = 0;
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

struct RouteMesh
{
    uint8_t needsUpload = 0;
    uint32_t key = 0;
    float textureRepeat = 0.0f;
    float scroll = 0.0f;
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float bounds[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // min x, min y, max x, max y
    uint16_t triangleCount = 0;
    // Shared by the builder's mesh and the main thread's copy.
    std::shared_ptr<const std::vector<RouteVertex>> vertices;
    std::shared_ptr<const std::vector<uint16_t>> indices;
    uint32_t vertexBuffer = 0;
    uint32_t indexBuffer = 0;
};

class RouteBuilder final : public Platform::Job
{
public:
    RouteBuilder() = default;
    RouteBuilder(const RouteBuilder&) = delete;
    RouteBuilder& operator=(const RouteBuilder&) = delete;
    ~RouteBuilder() override;

    void Execute(int32_t workerIndex) override;
    // One path's ribbon; false (nothing built) for fewer than two points.
    static bool BuildMesh(const RoutePath& path, int32_t workerIndex, RouteMesh& out);
    // Releases the buffers of the retired meshes (main thread, nothing in flight).
    void ReleaseRetired();
    // Releases every mesh's buffers and forgets every path (main thread, nothing in flight).
    void ReleaseAll();

    std::vector<RouteMesh> meshes;
    std::vector<RoutePath> pending;
    std::vector<RouteMesh> retired;
    uint8_t resultsReady = 0;
    std::atomic<int32_t> inFlight{0};
};

void ReleaseMesh(RouteMesh& mesh);
} // namespace Routes

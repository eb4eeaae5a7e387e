// Collecting the terrain's river and coastline lines for the feature grid: each line is a
// uniform quadratic B-spline, sampled adaptively; rivers become closed ribbons, coastlines
// runs of their samples. Every plot a sample falls in, and the neighbour nearest to it, keep
// the stored run's handle in a short list the outline step reads.
#include "Graphics/WorldView/Map/FeatureGridLines.h"

#include "App/Engine/TerrainFeaturelineDatabase.h"
#include "Graphics/WorldView/Map/FeatureGrid.h"

#include <algorithm>
#include <cmath>

namespace FeatureGridLines
{
namespace
{
constexpr uint8_t kCoastlineKind = 1;
constexpr uint8_t kRiverKind = 2;
// A ribbon has at most a left and a right point per sample plus the repeated first point, so 253
// samples need up to 2 * 253 + 1 = 507 points.
constexpr uint32_t kRiverChunkSamples = 253;

struct Sample
{
    ZhqVector2 p;
    float width;
    ZhqVector2 tangent;
};

// A view of a line's float array, which must outlive it. Each point has stride floats: x, y and,
// for rivers, a width at index 2.
struct Curve
{
    const float* points;
    int32_t stride;
    int32_t count;
    bool closed;
    bool hasWidth;

    float At(int32_t i, int32_t c) const { return points[i * stride + c]; }

    // Blends control points k to k + 2 for u from 0 to 1. The walk starts at span 1: with 8
    // points, s runs from 1 to 5 on an open line and from 1 to 6 on a closed one. At least 4
    // points are required, which Collect checks.
    Sample Eval(float u) const
    {
        const int32_t m = closed ? count - 3 : count - 4;
        const float s = static_cast<float>(m) * u + 1.0f;
        int32_t k = static_cast<int32_t>(std::floor(s));
        float t = s - static_cast<float>(k);
        k = std::clamp(k, 0, count - 2);
        // At s = count - 2 no third control point is left, so the end of the last span is used,
        // which is the same place on the curve. With 8 points, k = 6 becomes k = 5 with t = 1.
        if (k + 2 >= count)
        {
            k = count - 3;
            t = 1.0f;
        }
        // The weights sum to 1. At t = 0 they are 0.5, 0.5 and 0, so a span starts halfway between
        // its first two control points.
        const float w0 = 0.5f * (1 - t) * (1 - t), w1 = 0.5f + t - t * t, w2 = 0.5f * t * t;
        // Derivatives of the weights by t. The tangent is not unit length and can be zero, which
        // RiverRing handles.
        const float d0 = t - 1, d1 = 1 - 2 * t, d2 = t;
        Sample out;
        out.p = {w0 * At(k, 0) + w1 * At(k + 1, 0) + w2 * At(k + 2, 0),
                 w0 * At(k, 1) + w1 * At(k + 1, 1) + w2 * At(k + 2, 1)};
        out.tangent = {d0 * At(k, 0) + d1 * At(k + 1, 0) + d2 * At(k + 2, 0),
                       d0 * At(k, 1) + d1 * At(k + 1, 1) + d2 * At(k + 2, 1)};
        out.width = hasWidth ? w0 * At(k, 2) + w1 * At(k + 1, 2) + w2 * At(k + 2, 2) : 0.0f;
        return out;
    }
};

float Cross(ZhqVector2 a, ZhqVector2 b)
{
    return a.x * b.y - a.y * b.x;
}

ZhqVector2 Sub(ZhqVector2 a, ZhqVector2 b)
{
    return {a.x - b.x, a.y - b.y};
}

float Length(ZhqVector2 a)
{
    return std::sqrt(a.x * a.x + a.y * a.y);
}

// Measures to the endless line through a and b, not to the segment between them. When a equals b
// there is no direction, and the distance to that point is used.
float DistanceToLine(ZhqVector2 p, ZhqVector2 a, ZhqVector2 b)
{
    const float length = Length(Sub(b, a));
    return length > 0.0f ? std::fabs(Cross(Sub(b, a), Sub(p, a))) / length : Length(Sub(p, a));
}
} // namespace

// Each inner sample is judged by how far the next one leaves the chord from the last kept sample,
// times the chord's length, summed until a sample is kept. For (0, 0), (10, 0), (20, 1) and a
// limit of 6, the middle sample scores 1 * 10 = 10 and is kept, giving 0, 0.5, 1.
std::vector<float> SampleParameters(const std::vector<ZhqVector2>& samples, float limit, float cosine)
{
    std::vector<float> kept;
    const size_t count = samples.size();
    if (count == 0)
        return kept;
    const size_t steps = count - 1;
    kept.push_back(0.0f);
    size_t last = 0;
    float sum = 0.0f;
    for (size_t i = 1; i + 1 < count; ++i)
    {
        const ZhqVector2 chord = Sub(samples[i], samples[last]);
        const ZhqVector2 next = Sub(samples[i + 1], samples[i]);
        sum += DistanceToLine(samples[i + 1], samples[last], samples[i]) * Length(chord);
        const float lengths = Length(chord) * Length(next);
        // A repeated sample has no direction; it counts as straight, which also avoids a division
        // by zero.
        const float cos = lengths > 0.0f ? (chord.x * next.x + chord.y * next.y) / lengths : 1.0f;
        if (sum > limit || cos < cosine)
        {
            kept.push_back(static_cast<float>(i) / static_cast<float>(steps));
            last = i;
            sum = 0.0f;
        }
    }
    if (steps > 0)
        kept.push_back(1.0f);
    return kept;
}

namespace
{
// Works in two passes, because the choice of parameters uses positions alone while RiverRing also
// needs width and tangent at the chosen ones. Five control points give 8 steps and 9 examined
// positions. A cosine of 0.98 allows a turn of about 11 degrees.
std::vector<Sample> SampleCurve(const Curve& curve)
{
    const size_t steps = 2 * static_cast<size_t>(curve.count) - 2;
    std::vector<ZhqVector2> examined(steps + 1);
    for (size_t i = 0; i <= steps; ++i)
        examined[i] = curve.Eval(static_cast<float>(i) / static_cast<float>(steps)).p;
    std::vector<Sample> samples;
    for (float u : SampleParameters(examined, 6.0f, 0.98f))
        samples.push_back(curve.Eval(u));
    return samples;
}

// One river chunk as a closed ring, or empty when it does not fit a run.
std::vector<ZhqVector2> RiverRing(const Sample* samples, size_t count)
{
    std::vector<ZhqVector2> left, right;
    for (size_t i = 0; i < count; ++i)
    {
        const Sample& s = samples[i];
        const float length = Length(s.tangent);
        const ZhqVector2 unit =
            length > 0.0f ? ZhqVector2{s.tangent.x / length, s.tangent.y / length} : ZhqVector2{1.0f, 0.0f};
        const ZhqVector2 normal = {-unit.y, unit.x};
        const float h = s.width + 1.0f;
        ZhqVector2 l = {s.p.x + normal.x * h, s.p.y + normal.y * h};
        ZhqVector2 r = {s.p.x - normal.x * h, s.p.y - normal.y * h};
        // The first and last cross-sections are pushed outward along the tangent by h, so the
        // ribbon reaches past its end samples and consecutive chunks of a river overlap.
        if (i == 0)
        {
            l = {l.x - unit.x * h, l.y - unit.y * h};
            r = {r.x - unit.x * h, r.y - unit.y * h};
        }
        if (i + 1 == count)
        {
            l = {l.x + unit.x * h, l.y + unit.y * h};
            r = {r.x + unit.x * h, r.y + unit.y * h};
        }
        if (i > 0 && i + 1 < count)
        {
            // A side point that folds back behind the previous cross-section is left out.
            const ZhqVector2 a = left.back(), b = right.back();
            // The sign of sideP tells on which side of the last kept cross-section the river
            // continues. A new side point must lie on that side and more than 0.1 from the line,
            // or the ring would fold over itself in a tight bend. Each side is judged alone, so
            // left and right can differ in length.
            const float sideP = Cross(Sub(b, a), Sub(s.p, a));
            auto keeps = [&](ZhqVector2 c) {
                return Cross(Sub(b, a), Sub(c, a)) * sideP > 0.0f && DistanceToLine(c, a, b) > 0.1f;
            };
            const bool keepLeft = keeps(l), keepRight = keeps(r);
            if (keepLeft)
                left.push_back(l);
            if (keepRight)
                right.push_back(r);
            continue;
        }
        left.push_back(l);
        right.push_back(r);
    }
    std::vector<ZhqVector2> ring(left);
    ring.insert(ring.end(), right.rbegin(), right.rend());
    // This sums to twice the signed area. A ring with a positive sum is reversed, so the stored
    // ribbons share one winding.
    float area = 0.0f;
    for (size_t i = 0; i < ring.size(); ++i)
        area += Cross(ring[i], ring[(i + 1) % ring.size()]);
    if (area > 0.0f)
        std::reverse(ring.begin(), ring.end());
    ring.push_back(ring.front());
    if (ring.size() > FeatureLineStore::kPagePoints)
        ring.clear();
    return ring;
}
} // namespace

// Must run before Collect, since Add ignores plots beyond the list's size.
void PlotLineLists::Init(size_t plots)
{
    lists.assign(plots, List{});
    dropped = 0;
}

void PlotLineLists::Add(size_t plot, uint32_t handle)
{
    if (plot >= lists.size() || handle == 0)
        return;
    List& list = lists[plot];
    // Looks at the last entry alone, so the order A, B, A takes three of the twelve places.
    if (list.count > 0 && list.handles[list.count - 1] == handle)
        return;
    if (list.count == kPerPlot)
    {
        ++dropped; // the outline is then built from the first twelve
        return;
    }
    list.handles[list.count++] = handle;
}

namespace
{
// Adds the handle to the plot under p and to the neighbour whose centre is nearest, so that a line
// close to an edge is known on both sides of it.
void Attach(const FeatureGrid& grid, PlotLineLists& lists, ZhqVector2 p, uint32_t handle)
{
    int32_t x, y;
    grid.WorldToPlot(p, x, y);
    auto add = [&](int32_t px, int32_t py) {
        if (py < 0 || py >= grid.GetHeight() || grid.GetWidth() <= 0)
            return;
        if (px < 0 || px >= grid.GetWidth())
        {
            if (!grid.Wraps())
                return;
            // The second modulo brings negative columns into range: with a width of 80, column -1
            // becomes -1 + 80 = 79.
            px = ((px % grid.GetWidth()) + grid.GetWidth()) % grid.GetWidth();
        }
        lists.Add(static_cast<size_t>(py) * grid.GetWidth() + px, handle);
    };
    add(x, y);
    int32_t best = 0;
    float bestDistance = INFINITY;
    for (int32_t e = 0; e < 6; ++e)
    {
        const ZhqVector2 n = Sub(p, grid.GetNeighbourCentre(x, y, e));
        const float d = n.x * n.x + n.y * n.y;
        if (d < bestDistance)
        {
            bestDistance = d;
            best = e;
        }
    }
    int32_t nx, ny;
    FeatureGrid::NeighbourPlot(x, y, best, nx, ny);
    add(nx, ny);
}
} // namespace

// Lines are taken in index order, so a crowded plot keeps the handles of the earliest ones.
void Collect(const Engine::SplineSet& splines, const FeatureGrid& grid, FeatureLineStore& store, PlotLineLists& lists)
{
    for (int32_t index = 0; index < splines.GetCount(); ++index)
    {
        const uint8_t kind = splines.GetKind(index);
        const int32_t n = splines.GetPointCount(index);
        const int32_t stride = splines.GetFloatsPerPoint(index);
        const float* points = splines.GetPoints(index);
        if ((kind != kRiverKind && kind != kCoastlineKind) || n < 4 || !points || stride < 2 ||
            (kind == kRiverKind && stride < 3))
            continue;
        // One infinite or NaN value drops the whole line, as it would spread into the samples and
        // the plots derived from them.
        bool finite = true;
        for (int32_t i = 0; i < n * stride && finite; ++i)
            finite = std::isfinite(points[i]);
        if (!finite)
            continue;
        const bool closed = points[0] == points[(n - 1) * stride] && points[1] == points[(n - 1) * stride + 1];
        const Curve curve{points, stride, n, closed, kind == kRiverKind};
        const std::vector<Sample> samples = SampleCurve(curve);
        const size_t chunk = kind == kRiverKind ? kRiverChunkSamples : FeatureLineStore::kPagePoints;
        // Advancing by chunk - 1 makes neighbouring chunks share a sample, which leaves no gap. A
        // river of 300 samples gives samples 0 to 252 and then 252 to 299.
        for (size_t first = 0; first + 1 < samples.size(); first += chunk - 1)
        {
            const size_t count = std::min(chunk, samples.size() - first);
            uint32_t handle = 0;
            if (kind == kRiverKind)
            {
                const std::vector<ZhqVector2> ring = RiverRing(samples.data() + first, count);
                handle = ring.empty() ? 0 : store.Add(ring.data(), static_cast<uint32_t>(ring.size()));
            }
            else
            {
                std::vector<ZhqVector2> run(count);
                for (size_t i = 0; i < count; ++i)
                    run[i] = samples[first + i].p;
                handle = store.Add(run.data(), static_cast<uint32_t>(count));
            }
            // Samples can lie far apart on a straight stretch: every plot the line passes gets
            // the handle, so the walk steps a quarter plot at most.
            const float step = 0.25f * Length(Sub(grid.GetNeighbourCentre(0, 0, 0), grid.GetPlotCentre(0, 0)));
            // A handle of 0 means nothing was stored, and the walk is skipped.
            for (size_t i = 0; i < count && handle; ++i)
            {
                const ZhqVector2 a = samples[first + i].p;
                Attach(grid, lists, a, handle);
                if (i + 1 == count || !(step > 0.0f))
                    continue;
                const ZhqVector2 b = samples[first + i + 1].p;
                const float parts = std::ceil(Length(Sub(b, a)) / step);
                // The cap keeps the cast to an integer in range and bounds the work; past it the
                // steps grow longer than a quarter plot. For a gap of 3.2 steps, n is 4 and three
                // points are added between the samples.
                const int32_t n = parts < 4096.0f ? static_cast<int32_t>(parts) : 4096;
                for (int32_t k = 1; k < n; ++k)
                {
                    const float t = static_cast<float>(k) / static_cast<float>(n);
                    Attach(grid, lists, {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}, handle);
                }
            }
        }
    }
}
} // namespace FeatureGridLines

#include "App/Engine/TerrainFeaturelineDatabase.h"
#include "Graphics/WorldView/CoastalWaves/CoastalWaveSystem.h"
#include "Graphics/WorldView/CoastalWaves/QuadraticBSpline.h"
#include "Platform/Log.h"

#include <algorithm>
#include <cmath>

#include <emmintrin.h>

namespace CoastalWaves
{
namespace
{
using QuadraticBSpline::Point;

// Cross-sections looked at in one build, whatever the art's spacing: a hostile spacing near 0
// on a coast of rejected waves would otherwise walk for ever.
constexpr uint64_t kMaxSections = uint64_t{CoastalWaveSystem::kMaxWaves} * CoastalWaveSystem::kSections * 64;

Point UnitNormal(const Point& t)
{
    const float length = std::sqrt(t.x * t.x + t.y * t.y);
    if (!(length > 0.0f))
        return {0.0f, 0.0f};
    return {-t.y / length, t.x / length};
}

Point Unit(const Point& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    if (!(length > 0.0f))
        return {0.0f, 0.0f};
    return {v.x / length, v.y / length};
}

struct Line
{
    uint32_t count;
    const float* points;
};

Line LineAt(const Engine::SplineSet& lines, uint32_t index)
{
    const int32_t i = static_cast<int32_t>(index);
    return {static_cast<uint32_t>(std::max(lines.GetPointCount(i), 0)), lines.GetPoints(i)};
}

// The cross-section parameters of a line, one every `spacing` along its polyline: each segment
// takes over the length its segment before had left.
class SectionWalk
{
public:
    SectionWalk(const Line& line, float spacing) : m_Line(line), m_fSpacing(spacing) {}
    bool Next(float& parameter)
    {
        for (; m_uSegment + 1 < m_Line.count; ++m_uSegment, m_bEntered = false)
        {
            if (!m_bEntered)
            {
                const float* a = m_Line.points + 2 * (m_uSegment - 1);
                const float* b = m_Line.points + 2 * m_uSegment;
                const float dx = b[0] - a[0], dy = b[1] - a[1];
                m_fLength = std::sqrt(dx * dx + dy * dy);
                m_fRemaining = m_fCarried + m_fLength;
                m_fAlong = m_fSpacing - m_fCarried;
                m_bEntered = true;
            }
            if (m_fRemaining > m_fSpacing)
            {
                parameter = static_cast<float>(m_uSegment - 1) + m_fAlong / m_fLength;
                m_fAlong += m_fSpacing;
                m_fRemaining -= m_fSpacing;
                return true;
            }
            m_fCarried = m_fRemaining;
        }
        return false;
    }

private:
    Line m_Line;
    float m_fSpacing;
    uint32_t m_uSegment = 1;
    bool m_bEntered = false;
    float m_fLength = 0.0f, m_fRemaining = 0.0f, m_fAlong = 0.0f, m_fCarried = 0.0f;
};
} // namespace

int32_t WaterQuery::FirstLandAlong(float x, float y, float dx, float dy, float step, int32_t first,
                                   int32_t last) const
{
    for (int32_t k = first; k <= last; ++k)
    {
        const float distance = step * static_cast<float>(k);
        if (GetWaterTypeAt(x + distance * dx, y + distance * dy) == WaterType::None)
            return k;
    }
    return -1;
}

void WaterQuery::FirstLandAlong4(const float x[4], const float y[4], const float dx[4], const float dy[4],
                                 uint32_t count, float step, int32_t first, int32_t last, int32_t out[4]) const
{
    for (uint32_t i = 0; i < count && i < 4; ++i)
        out[i] = FirstLandAlong(x[i], y[i], dx[i], dy[i], step, first, last);
}

bool CoastalWaveSystem::FacesNarrowWater(float x, float y, float nx, float ny) const
{
    if (!m_pWater)
        return false;
    // The first step 10 along the normal chooses the side: with water there, land in the next
    // 130 units makes the water narrow. The steps are asked for together; those past the first
    // count only when it had water.
    const int32_t land = m_pWater->FirstLandAlong(x, y, nx, ny, 10.0f, 1, 14);
    if (land != 1)
        return land >= 2;
    return NarrowBehind(x, y, nx, ny);
}

bool CoastalWaveSystem::NarrowBehind(float x, float y, float nx, float ny) const
{
    // Land 10 along the normal: the other side, if it has water there.
    if (m_pWater->GetWaterTypeAt(x - 10.0f * nx, y - 10.0f * ny) == WaterType::None)
        return true;
    return m_pWater->FirstLandAlong(x, y, -nx, -ny, 10.0f, 2, 14) >= 2;
}

void CoastalWaveSystem::FacesNarrowWater4(const float x[4], const float y[4], const float nx[4], const float ny[4],
                                          uint32_t count, bool narrow[4]) const
{
    count = std::min(count, 4u);
    if (!m_pWater)
    {
        std::fill(narrow, narrow + count, false);
        return;
    }
    int32_t land[4];
    m_pWater->FirstLandAlong4(x, y, nx, ny, count, 10.0f, 1, 14, land);
    for (uint32_t i = 0; i < count; ++i)
        narrow[i] = land[i] != 1 ? land[i] >= 2 : NarrowBehind(x[i], y[i], nx[i], ny[i]);
}

bool CoastalWaveSystem::HitsCrashSpline(float x, float y, float rx, float ry) const
{
    const float ex = 16.0f * rx, ey = 16.0f * ry;
    for (const CrashSpline& spline : m_CrashSplines)
    {
        if (!spline.points || spline.count == 0)
            continue;
        if (!(spline.minX <= x && x < spline.maxX && spline.minY <= y && y < spline.maxY))
            continue;
        for (uint32_t k = 0; k < spline.count; ++k)
        {
            const float* a = spline.points + 2 * k;
            const float* b = spline.points + 2 * std::min(k + 1, spline.count - 1);
            const float sx = b[0] - a[0], sy = b[1] - a[1];
            const float det = ex * sy - ey * sx;
            if (!(std::fabs(det) > 0.0f))
                continue;
            const float ox = a[0] - x, oy = a[1] - y;
            const float t = (ox * sy - oy * sx) / det; // along the wave's probe
            const float u = (ox * ey - oy * ex) / det; // along the cliff segment
            if (t >= 0.0f && t <= 1.0f && u >= 0.0f && u <= 1.0f)
                return true;
        }
    }
    return false;
}

void CoastalWaveSystem::PlaceWaves(const WaveSettingsEntry& settings)
{
    m_Waves.clear();
    m_Frames.clear();
    m_CrashSplines.clear();
    if (!m_pLines)
        return;
    const Engine::SplineSet lines(m_pLines);
    const float spacing = settings.waveLength / static_cast<float>(kSections);
    uint64_t sections = 0;
    for (int32_t j = 0, n = lines.GetCount(); j < n; ++j)
    {
        const uint8_t kind = lines.GetKind(j);
        const Line line = LineAt(lines, static_cast<uint32_t>(j));
        if (!line.points || lines.GetFloatsPerPoint(j) != 2)
            continue;
        if (kind == kCliffKind)
        {
            const uint32_t value = static_cast<uint32_t>(lines.GetValue(j));
            if (std::find(settings.splineTypes.begin(), settings.splineTypes.end(), value) == settings.splineTypes.end())
                continue;
            CrashSpline crash{line.points, line.count, line.points[0], line.points[1], line.points[0], line.points[1]};
            for (uint32_t k = 1; k < line.count; ++k)
            {
                crash.minX = std::min(crash.minX, line.points[2 * k]);
                crash.maxX = std::max(crash.maxX, line.points[2 * k]);
                crash.minY = std::min(crash.minY, line.points[2 * k + 1]);
                crash.maxY = std::max(crash.maxY, line.points[2 * k + 1]);
            }
            crash.minX -= 10.0f;
            crash.minY -= 10.0f;
            crash.maxX += 10.0f;
            crash.maxY += 10.0f;
            m_CrashSplines.push_back(crash);
            continue;
        }
        if (kind != kCoastlineKind || line.count <= 3 || !(spacing > 0.0f))
            continue;
        if (m_Waves.size() >= kMaxWaves || sections >= kMaxSections)
            continue; // nothing more can be stored; the cliff lines above still count
        // A coastline whose start touches a lake is a lake shore: no breakers there.
        const Point start = QuadraticBSpline::Evaluate(line.count, line.points, 1.5f);
        const Point startTangent = QuadraticBSpline::Tangent(line.count, line.points, 1.5f);
        const float sideX = -startTangent.y * 10.0f, sideY = startTangent.x * 10.0f;
        if (m_pWater && (m_pWater->GetWaterTypeAt(start.x + sideX, start.y + sideY) == WaterType::Lake ||
                         m_pWater->GetWaterTypeAt(start.x - sideX, start.y - sideY) == WaterType::Lake))
            continue;

        // The first wave's first section starts the line; the others take over the section
        // their wave before ended on.
        SectionFrame frames[kSections + 1];
        {
            const Point p = QuadraticBSpline::Evaluate(line.count, line.points, 1.0f);
            const Point n = UnitNormal(QuadraticBSpline::Tangent(line.count, line.points, 1.0f));
            frames[0] = {p.x, p.y, n.x, n.y};
        }
        float parameters[kSections + 1] = {};
        SectionWalk walk(line, spacing);
        while (m_Waves.size() < kMaxWaves)
        {
            // A wave's sixteen curve points and normals first, in a loop of their own: they
            // do not depend on one another, so their square roots and divisions overlap
            // instead of waiting on the probes.
            uint32_t filled = 0;
            while (filled < kSections && sections < kMaxSections && walk.Next(parameters[filled + 1]))
            {
                ++sections;
                ++filled;
            }
            for (uint32_t i = 1; i <= filled; ++i)
            {
                Point p, tangent;
                QuadraticBSpline::EvaluateWithTangent(line.count, line.points, parameters[i] + 1.0f, p, tangent);
                const Point n = UnitNormal(tangent);
                frames[i] = {p.x, p.y, n.x, n.y};
            }
            if (filled < kSections)
                break; // the line (or the budget) ended inside this wave: it is not placed
            CoastalWave wave{static_cast<uint32_t>(j), {0, 0}, 0.0f, {}};
            std::copy(parameters, parameters + kSections + 1, wave.parameters);
            uint32_t narrow = 0;
            bool faces[kSections + 1] = {};
            uint32_t asked = 0; // the sections up to here have their answer in faces
            for (uint32_t section = 1; section <= kSections; ++section)
            {
                const SectionFrame& f = frames[section];
                // The probes only matter while the wave's fate is open: once half its sections
                // face narrow water it is dropped, and once the sections left cannot make half
                // it is kept.
                const bool open = narrow < kSections / 2 && narrow + (kSections - section) + 1 >= kSections / 2;
                if (open && section > asked)
                {
                    // Up to four sections asked together, none past the last that can still
                    // be open (a section s is while s <= narrow + 9 and the wave is undecided).
                    const uint32_t lastOpen = std::min(kSections, narrow + kSections + 1 - kSections / 2);
                    const uint32_t count = std::min(4u, lastOpen - section + 1);
                    // Lanes past the count repeat the section; their answers are not used.
                    float x[4], y[4], nx[4], ny[4];
                    for (uint32_t i = 0; i < 4; ++i)
                    {
                        const SectionFrame& g = frames[section + (i < count ? i : 0)];
                        x[i] = g.x;
                        y[i] = g.y;
                        nx[i] = g.normalX;
                        ny[i] = g.normalY;
                    }
                    FacesNarrowWater4(x, y, nx, ny, count, faces + section);
                    asked = section + count - 1;
                }
                if (open && faces[section])
                    ++narrow;
                if (f.x < m_Map.worldMinX)
                    wave.xOffset = m_Map.worldWidth;
                else if (f.x > m_Map.worldMaxX)
                    wave.xOffset = -m_Map.worldWidth;
            }
            if (narrow < kSections / 2)
            {
                m_Waves.push_back(wave);
                m_Frames.insert(m_Frames.end(), frames, frames + kSections + 1);
            }
            parameters[0] = parameters[kSections];
            frames[0] = frames[kSections];
        }
    }
}

void CoastalWaveSystem::BuildWave(uint32_t index, const WaveSettingsEntry& settings)
{
    const CoastalWave& wave = m_Waves[index];
    const Engine::SplineSet lines(m_pLines);
    const Line line = LineAt(lines, wave.spline);
    WaveState& state = m_States[index];
    WaveCrashList& crashes = m_CrashLists[index];

    (void)m_Random.NextFloat();
    const float r = m_Random.NextFloat();
    const float cycle = (1.0f - r) * settings.cycleTimeMin + r * settings.cycleTimeMax;
    const uint32_t pageDraw = m_Random.NextUInt();
    const uint32_t page = settings.crestPagesInUse ? pageDraw % settings.crestPagesInUse : 0;
    state.inverseCycle = 1.0f / cycle;
    state.elapsed = m_Random.NextFloat() * cycle;
    SetAtlasPage(state, settings, page);

    // Normals pulled toward the wave's mean direction, so the strip does not fold on bends.
    Point normals[kSections + 1];
    Point points[kSections + 1];
    Point sum{0.0f, 0.0f};
    const bool placed = m_Frames.size() >= (size_t{index} + 1) * (kSections + 1);
    for (uint32_t i = 0; i <= kSections; ++i)
    {
        const float t = wave.parameters[i] + 1.0f;
        if (placed)
        {
            const SectionFrame& frame = m_Frames[size_t{index} * (kSections + 1) + i];
            normals[i] = {frame.normalX, frame.normalY};
            points[i] = {frame.x, frame.y};
        }
        else
        {
            normals[i] = UnitNormal(QuadraticBSpline::Tangent(line.count, line.points, t));
            points[i] = QuadraticBSpline::Evaluate(line.count, line.points, t);
        }
        sum.x += normals[i].x;
        sum.y += normals[i].y;
    }
    const Point mean = Unit(sum);
    // The pulled normals four sections at a time: the lanes' square roots and divisions are
    // the scalar ones, bit for bit.
    constexpr uint32_t kPadded = (kSections + 1 + 3) / 4 * 4;
    alignas(16) float pulledX[kPadded] = {}, pulledY[kPadded] = {};
    for (uint32_t i = 0; i <= kSections; ++i)
    {
        pulledX[i] = 0.75f * normals[i].x + mean.x;
        pulledY[i] = 0.75f * normals[i].y + mean.y;
    }
    for (uint32_t i = 0; i < kPadded; i += 4)
    {
        const __m128 vx = _mm_load_ps(pulledX + i), vy = _mm_load_ps(pulledY + i);
        const __m128 length = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(vx, vx), _mm_mul_ps(vy, vy)));
        const __m128 some = _mm_cmpgt_ps(length, _mm_setzero_ps());
        _mm_store_ps(pulledX + i, _mm_and_ps(some, _mm_div_ps(vx, length)));
        _mm_store_ps(pulledY + i, _mm_and_ps(some, _mm_div_ps(vy, length)));
    }
    const bool cliffs = !m_CrashSplines.empty();
    const float slot = static_cast<float>(index % kWavesPerChunk);
    WaveVertex* vertices = m_Vertices.data() + (index % kWavesPerChunk) * kVerticesPerWave;
    for (uint32_t i = 0; i <= kSections; ++i)
    {
        Point p = points[i];
        p.x += wave.xOffset;
        const Point raw = normals[i]; // the unpulled normal at t, found above
        const Point n{pulledX[i], pulledY[i]};
        if (cliffs && crashes.count < WaveCrashList::kCapacity && HitsCrashSpline(p.x, p.y, raw.x, raw.y))
            crashes.points[crashes.count++] = {p.x + settings.crashDistance * raw.x,
                                               p.y + settings.crashDistance * raw.y,
                                               raw.x,
                                               raw.y,
                                               kNoCrash,
                                               static_cast<float>(i) / 17.0f};
        const float along = static_cast<float>(i) / static_cast<float>(kSections);
        const float w = settings.waveWidth;
        vertices[2 * i] = {p.x - w * n.x, p.y - w * n.y, n.x, n.y, 0.0f, along, slot};
        vertices[2 * i + 1] = {p.x + w * n.x, p.y + w * n.y, n.x, n.y, 1.0f, along, slot};
    }
    uint16_t* indices = m_Indices.data() + (index % kWavesPerChunk) * kIndicesPerWave;
    for (uint32_t i = 0; i < kSections; ++i)
    {
        // Written in place: a quad built on the stack and copied is read back wider than it was
        // written, which stalls the store forwarding.
        const uint32_t b = kVerticesPerWave * (index % kWavesPerChunk) + 2 * i;
        uint16_t* quad = indices + 6 * i;
        quad[0] = static_cast<uint16_t>(b);
        quad[1] = static_cast<uint16_t>(b + 2);
        quad[2] = static_cast<uint16_t>(b + 1);
        quad[3] = static_cast<uint16_t>(b + 2);
        quad[4] = static_cast<uint16_t>(b + 3);
        quad[5] = static_cast<uint16_t>(b + 1);
    }
    ComputeCrashTimes(crashes, settings, state, page);
}

void CoastalWaveSystem::Build()
{
    if (!m_bEnabled)
        return;
    m_bCrashCullingPending = true;
    m_Random.Seed(m_uSeed);
    if (m_Settings.empty())
    {
        if (!m_bReportedNoSettings)
            Platform::LogLinePrintf(u"Renderer.log", " Coastal waves: no \"WaveSettings\" entry, no waves placed\r\n");
        m_bReportedNoSettings = true;
        m_bBuilt = true;
        return;
    }
    const WaveSettingsEntry& settings = m_Settings[0];
    PlaceWaves(settings);

    const uint32_t count = static_cast<uint32_t>(std::min<size_t>(m_Waves.size(), kMaxWaves));
    m_Waves.resize(count);
    m_States.assign(count, WaveState{});
    m_CrashLists.assign(count, WaveCrashList{});
    m_Chunks.clear();
    m_Chunks.reserve(std::min<uint32_t>((count + kWavesPerChunk - 1) / kWavesPerChunk, kMaxChunks));
    m_Vertices.assign(kChunkVertices, WaveVertex{});
    m_Indices.assign(kChunkIndices, 0);
    for (uint32_t j = 0; j < count; ++j)
    {
        BuildWave(j, settings);
        const bool endsChunk = j % kWavesPerChunk == kWavesPerChunk - 1 || j + 1 == count;
        if (!endsChunk || m_Chunks.size() >= kMaxChunks)
            continue;
        FinishChunk(j);
        if (j + 1 < count)
        {
            m_Vertices.assign(kChunkVertices, WaveVertex{});
            m_Indices.assign(kChunkIndices, 0);
        }
    }
    m_Frames.clear(); // the storage stays for the next build
    RefreshCrashTimes();
    CreateCommandStream();
    m_bBuilt = true;
}
} // namespace CoastalWaves

/*
 * Lays thin textured quads from compass roses out to the map's edges and draws them.
 * FOWCompass_Records turns roses into line records, FOWCompass_Geometry cuts those into quads at
 * the map's seam, and Build uploads the quads with a state block for each. Draw only replays those
 * blocks. Angles are degrees in the records and radians from the geometry step on.
 */
#include "Graphics/WorldView/FogOfWar/FOWCompassLines.h"
#include "Graphics/WorldView/FogOfWar/FOWSpriteField.h"
#include "Graphics/WorldView/FogOfWar/FOWVertexFormats.h"

#include "Graphics/CommandRecords.h"
#include "Graphics/CommandStream.h"
#include "Graphics/Renderer.h"
#include "Platform/Log.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kLineZ = 0.1f;
constexpr uint16_t kLineProgram = 11;
constexpr uint16_t kLineSetTag = 11;

void Rotate(float out[2], const float start[2], float lx, float ly, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    out[0] = start[0] + lx * c - ly * s;
    out[1] = start[1] + lx * s + ly * c;
}

// Corners 0 and 1 are the near end, 2 and 3 the far end, and 0 and 3 share a long side. The seam
// cutting and the texture coordinates in Build both depend on this order.
FOWCompassQuad FirstPiece(const float start[2], float length, float hw, float angle)
{
    FOWCompassQuad q;
    Rotate(q.corners[0], start, 0.0f, -hw, angle);
    Rotate(q.corners[1], start, 0.0f, hw, angle);
    Rotate(q.corners[2], start, length, hw, angle);
    Rotate(q.corners[3], start, length, -hw, angle);
    return q;
}
} // namespace

// Off the axes the distance is to the top or bottom edge only, so a shallow ray runs on past the
// left or right side. At 30 degrees, with 30 units up to rect[3], it is 30 / cos(60) = 60 long.
float FOWCompass_Ray(float a, const float rect[4], const float p[2])
{
    // The axis angles come first: at exactly 0 or 180 the branches further down would give 0, and
    // just beside them a huge length. The tolerance absorbs rounding in the angle.
    if (std::fabs(a) < 0.005f)
        return rect[2] - p[0];
    if (std::fabs(a - 270.0f) < 0.005f)
        return p[1] - rect[1];
    if (std::fabs(a - 180.0f) < 0.005f)
        return p[0] - rect[0];
    if (std::fabs(a - 90.0f) < 0.005f)
        return rect[3] - p[1];
    if (a > 180.0f && a < 360.0f)
        return (p[1] - rect[1]) / std::cos(std::fabs(a - 270.0f) * kDegreesToRadians);
    if (a > 0.0f && a < 180.0f)
        return (rect[3] - p[1]) / std::cos(std::fabs(a - 90.0f) * kDegreesToRadians);
    return 0.0f;
}

std::vector<FOWCompassLine> FOWCompass_Records(float s, float width, const float rect[4],
                                               const std::vector<std::array<float, 2>>& positions,
                                               const std::vector<std::array<float, 2>>& extents)
{
    std::vector<FOWCompassLine> lines;
    if (positions.empty())
        return lines;
    // A separation of 15 gives 24 lines, 100 gives 3 (at 0, 100 and 200) and 400 gives 0. NaN,
    // infinite and non-positive values become 0 and fail the range test before the integer cast.
    const float perRose = std::isfinite(s) && s > 0.0f ? std::floor(360.0f / s) : 0.0f;
    if (!(perRose >= 1.0f && perRose <= 255.0f))
    {
        Platform::LogLinePrintf(u"Renderer.log", "Fog of war: compass-line separation %g places no lines\r\n",
                                static_cast<double>(s));
        return lines;
    }
    const uint32_t n = static_cast<uint32_t>(perRose);
    // The cap is spent on whole roses: 11 roses of 24 lines ask for 264, 256 are allowed, and 256
    // / 24 keeps 10 roses.
    const size_t total = std::min<size_t>(positions.size() * n, kFOWMaxCompassLines);
    const size_t roses = total / n;
    for (size_t i = 0; i < roses; ++i)
        for (uint32_t j = 0; j < n; ++j)
        {
            FOWCompassLine line;
            line.position[0] = positions[i][0];
            line.position[1] = positions[i][1];
            line.radius = i < extents.size() ? extents[i][0] : 0.0f;
            line.width = width;
            line.degrees = static_cast<float>(j) * s;
            // The ray is measured from the rose's centre but the line starts at its radius, so the
            // radius comes off.
            line.length = FOWCompass_Ray(line.degrees, rect, line.position) - line.radius;
            lines.push_back(line);
        }
    return lines;
}

std::vector<FOWCompassQuad> FOWCompass_Geometry(const std::vector<FOWCompassLine>& lines, const float rect[4],
                                                bool wraps, float worldWidth)
{
    std::vector<FOWCompassQuad> quads;
    const float x0 = rect[0], x1 = rect[2];
    for (const FOWCompassLine& line : lines)
    {
        if (quads.size() >= kFOWMaxCompassLines)
            break;
        const float a = line.degrees * kDegreesToRadians;
        const float hw = line.width / 2;
        const float start[2] = {line.position[0] + std::cos(a) * line.radius,
                                line.position[1] + std::sin(a) * line.radius};
        quads.push_back(FirstPiece(start, line.length, hw, a));
        if (!wraps || !(x1 > x0))
            continue;
        // The two values are copied out because a later push_back may move the storage; for the
        // same reason the loop fetches its previous quad anew.
        const FOWCompassQuad& first = quads.back();
        const float c0 = first.corners[0][0], c3 = first.corners[3][0];
        // Map widths touched, counted from the edge behind the line. On a map 100 wide, a
        // right-going line from a rose 80 in, with radius 5 and covering 145 in x, gives 230 / 100
        // = 2.3, so three pieces.
        const float span = c3 >= c0 ? (line.position[0] - x0 + line.radius + (c3 - c0)) / (x1 - x0)
                                    : (x1 - line.position[0] + line.radius + (c0 - c3)) / (x1 - x0);
        const int32_t pieces = static_cast<int32_t>(std::ceil(span));
        float length = line.length;
        for (int32_t piece = 1; piece < pieces && quads.size() < kFOWMaxCompassLines; ++piece)
        {
            FOWCompassQuad& previous = quads.back();
            const float S = previous.corners[0][0];
            const float X = S > previous.corners[3][0] ? x0 : x1;
            const float Z = X - S;
            const float y = previous.corners[0][1];
            if (piece == 1)
            {
                // The first piece was built at full length, so its far corners are pulled back to
                // the edge it crosses, at the line's height there.
                previous.corners[2][0] = X;
                previous.corners[2][1] = y + Z * std::tan(a) + hw;
                previous.corners[3][0] = X;
                previous.corners[3][1] = y + Z * std::tan(a) - hw;
            }
            // The line re-enters one world width away at the same height, less the length already
            // covered: with Z = 15 at 60 degrees, 15 / cos(60) = 30 comes off.
            const float next[2] = {X == x0 ? X + worldWidth : X - worldWidth, y + Z * std::tan(a)};
            length -= std::fabs(Z / std::cos(a));
            quads.push_back(FirstPiece(next, length, hw, a));
        }
    }
    return quads;
}

void FOWCompassLines::EnsureResourceSet()
{
    if (m_Program.instance == 0)
        m_Program.Create(kLineSetTag, kLineProgram);
}

void FOWCompassLines::Build(const std::vector<FOWCompassLine>& lines, const float rect[4], bool wraps, float worldWidth,
                            uint16_t texture, uint16_t texture1, uint16_t texture2, float textureHeight)
{
    // State blocks name the old buffers, so they go first. Clearing the list before the early
    // return also leaves Draw nothing to do when the new lines give no quads.
    for (uint32_t state : m_States)
        Graphics::Renderer::ReleaseStateBlock(state);
    m_States.clear();
    const std::vector<FOWCompassQuad> quads = FOWCompass_Geometry(lines, rect, wraps, worldWidth);
    if (quads.empty() || !FOWEnsureVertexFormat(kFOWPositionUVFormat, kFOWPositionUVStride))
        return;
    // Every quad's v scale is the last line's length over the texture's height.
    m_VScale = textureHeight > 0.0f ? lines.back().length / textureHeight : 0.0f;
    const std::vector<uint16_t> indices = FOWSprites_QuadIndices(static_cast<uint32_t>(quads.size()));
    std::vector<float> vertices;
    static constexpr float kUV[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    for (const FOWCompassQuad& q : quads)
        for (int c = 0; c < 4; ++c)
            vertices.insert(vertices.end(), {q.corners[c][0], q.corners[c][1], kLineZ, kUV[c][0], kUV[c][1]});
    if (m_Indices != 0)
        Graphics::Renderer::ReleaseIndexBuffer(m_Indices);
    if (m_Vertices != 0)
        Graphics::Renderer::ReleaseVertexBuffer(m_Vertices);
    m_Indices =
        Graphics::Renderer::CreateIndexBuffer(0, 0, static_cast<uint32_t>(indices.size()), indices.data(), 0, 0);
    m_Vertices = Graphics::Renderer::CreateVertexBuffer(0, kFOWPositionUVFormat,
                                                        static_cast<uint32_t>(4 * quads.size()), vertices.data(), 0, 0);
    // Each block covers its own six indices, so quad 3 starts at index 18. A block that cannot be
    // made is left out and not counted by GetQuadCount.
    for (uint32_t k = 0; k < quads.size(); ++k)
    {
        Graphics::DrawState state = {};
        state.shaderPackage = kLineProgram;
        state.primitiveCount = 2;
        state.firstIndex = 6 * k;
        state.indexBuffer = m_Indices;
        state.vertexBuffer = m_Vertices;
        state.textureCount = 3;
        state.textures[0] = texture;
        state.textures[1] = texture1;
        state.textures[2] = texture2;
        if (const uint32_t block = Graphics::Renderer::CreateStateBlock(state))
            m_States.push_back(block);
    }
}

uint32_t FOWCompassLines::Draw(Graphics::CommandStream& stream, bool overrideVariant, uint16_t instance) const
{
    uint32_t draws = 0;
    for (uint32_t block : m_States)
    {
        if (uint8_t* constants = stream.AllocateConstantData(16))
        {
            std::memset(constants, 0, 16);
            std::memcpy(constants, &m_VScale, sizeof m_VScale);
        }
        stream.Draw(block, instance ? instance : m_Program.instance, overrideVariant ? 5 : 4);
        ++draws;
    }
    return draws;
}

void FOWCompassLines::Release()
{
    for (uint32_t state : m_States)
        Graphics::Renderer::ReleaseStateBlock(state);
    m_States.clear();
    if (m_Indices != 0)
        Graphics::Renderer::ReleaseIndexBuffer(m_Indices);
    if (m_Vertices != 0)
        Graphics::Renderer::ReleaseVertexBuffer(m_Vertices);
    m_Program.Release();
    m_Indices = m_Vertices = 0;
}

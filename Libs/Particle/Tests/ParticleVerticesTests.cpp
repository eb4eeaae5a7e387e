// Sprite vertices of one particle against an independent python3 reference of the facing
// formulas (Fixtures/particle_vertices.py): corners, texture coordinates and basis, one table.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Particle/Particle_SDK/ParticleVertices.h"

#include <gtest/gtest.h>

namespace ParticleVerticesTests
{
using Particle::GatheredParticle;
using Particle::ParticleDrawContext;
using Particle::ParticleVertex;

struct Vec
{
    float x, y, z;
};

// One particle with its draw settings. The two lists at the end are optional, and when empty that
// check is skipped and the reference alone decides.
struct Case
{
    const char* what;
    // The three flag words of the draw context. The case names call flags[2] "word 3".
    uint32_t flags[3];
    uint32_t drawType;
    float extents[2];
    Vec velocity;
    Vec position;
    // The vertex at which the run starts. The strip cases use 0 and 2 to reach the start and the
    // end of a segment.
    uint32_t index = 0;
    // The corners where the table states them, as well as the reference.
    std::vector<float> corners = {};
    // The particle's right, when the case is about it.
    std::vector<float> right = {};
};

// A camera whose right is world x, up world z, forward world -y, at (0, -10, 0).
constexpr float kView[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, -10, 1};
// World axes, unlike the turned emitter below, so a facing rule that picks the wrong set gives a
// visibly different basis.
constexpr float kFixed[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
// The emitter's axes: turned a quarter about z.
constexpr float kEmitter[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
constexpr float kEmitterPosition[3] = {0, 0, 0};
// Its four values are not symmetrical, so swapped or mirrored texture coordinates do not pass
// unnoticed.
constexpr float kRect[4] = {0.25f, 0.0f, 0.75f, 0.5f};

// Corners are x, y pairs in the order of the vertices. With extents (2, 1), type 0 gives a diamond
// (0, 1), (-2, 0), (2, 0), (0, -1), type 1 a rectangle of ±2 by ±1, and type 3 a triangle of three
// vertices.
const Case kCases[] = {
    {"type 0 with extents (2, 1)", {0, 0, 0}, 0, {2, 1}, {0, 0, 1}, {0, 0, 0}, 0, {0, 1, -2, 0, 2, 0, 0, -1}},
    {"type 1 quad", {0, 0, 0}, 1, {2, 1}, {0, 0, 1}, {0, 0, 0}, 0, {-2, 1, -2, -1, 2, 1, 2, -1}},
    {"type 3 with extents (2, 1)", {0, 0, 0}, 3, {2, 1}, {0, 0, 1}, {0, 0, 0}, 0, {0, 0.577f, -1, -0.288f, 1, -0.288f}},
    {"strip starting a segment", {0, 0, 0}, 2, {1, 1}, {0, 0, 1}, {1, 2, 3}, 0},
    {"strip closing a segment", {0, 0, 0}, 2, {1, 1}, {0, 0, 1}, {1, 2, 3}, 2},
    {"draw type 4 writes nothing", {0, 0, 0}, 4, {2, 1}, {0, 0, 1}, {0, 0, 0}, 0},
    {"bits 8 and 0x10: rule 1", {0x18, 0, 0}, 0, {1, 1}, {0, 0, 1}, {0, 0, 0}, 0, {}, {1, 0, 0}},
    {"bit 0x10: rule 2", {0x10, 0, 0}, 0, {1, 1}, {0, 0, 1}, {0, 0, 0}, 0, {}, {0, 1, 0}},
    {"bit 0x20: rule 3", {0x20, 0, 0}, 0, {1, 1}, {0, 0, 1}, {0, 0, 0}, 0},
    {"bit 0x40: the emitter's axes", {0x40, 0, 0}, 0, {1, 1}, {0, 0, 1}, {0, 0, 0}, 0, {}, {0, 1, 0}},
    {"bit 0x1000000: up the emitter's second axis", {0x1000000, 0, 0}, 1, {1, 1}, {0, 0, 1}, {0, 0, 0}},
    {"word 3 bit 0x200 with a tilted emitter", {0, 0, 0x200}, 1, {1, 1}, {0, 0, 1}, {0, 0, 0}},
    {"velocity along the view right: right = normal x up",
     {0x4000000, 0, 0},
     1,
     {1, 1},
     {3, 0, 0},
     {0, 0, 0},
     0,
     {},
     {0, 0, 1}},
    {"velocity against the view right: right = up x normal",
     {0x4000000, 0, 0},
     1,
     {1, 1},
     {-3, 0, 0},
     {0, 0, 0},
     0,
     {},
     {0, 0, 1}},
    {"radial", {0x80000, 0, 0}, 0, {1, 1}, {0, 0, 1}, {1, 1, 1}},
    {"radial on the fixed axes", {0, 0, 0x80}, 0, {1, 1}, {0, 0, 1}, {1, -1, 2}},
    {"velocity on the fixed axes", {0, 0, 0x400}, 0, {1, 1}, {1, 2, 0}, {0, 0, 0}},
    {"velocity on the emitter's axes", {0, 0, 0x800}, 0, {1, 1}, {1, 2, 0}, {0, 0, 0}},
    {"velocity towards the camera", {0, 0, 0x2000}, 0, {1, 1}, {1, 0, 1}, {0, 0, 0}},
    {"kit facing: the emitter's axes", {0, 0x20, 0}, 0, {1, 1}, {1, 0, 1}, {0, 0, 0}},
    {"strip, velocity mode", {0x4000000, 0, 0}, 2, {1, 1}, {1, 0, 1}, {0, 0, 0}, 2},
    {"strip, radial", {0x80000, 0, 0}, 2, {1, 1}, {0, 0, 1}, {1, 0, 1}, 0},
};

// One case as a JSON object for the reference script. The case's name is not sent, so results are
// matched to cases by order alone.
std::string Json(const Case& c, const float (&emitter)[3][3])
{
    std::ostringstream j;
    auto v3 = [&](const float* v) { j << "[" << v[0] << "," << v[1] << "," << v[2] << "]"; };
    j << "{\"flags\": [" << c.flags[0] << "," << c.flags[1] << "," << c.flags[2] << "], \"drawType\": " << c.drawType
      << ", \"extents\": [" << c.extents[0] << "," << c.extents[1] << "], \"fixed\": [";
    // The comma operator keeps both writes in the loop's single statement: a row, then a comma, or
    // the closing bracket after the last row.
    for (int i = 0; i < 3; ++i)
        v3(kFixed[i]), j << (i < 2 ? "," : "]");
    j << ", \"emitter\": [";
    for (int i = 0; i < 3; ++i)
        v3(emitter[i]), j << (i < 2 ? "," : "]");
    j << ", \"emitterPosition\": ";
    v3(kEmitterPosition);
    j << ", \"view\": [";
    for (int i = 0; i < 16; ++i)
        j << kView[i] << (i < 15 ? "," : "]");
    const float position[3] = {c.position.x, c.position.y, c.position.z};
    const float velocity[3] = {c.velocity.x, c.velocity.y, c.velocity.z};
    j << ", \"position\": ";
    v3(position);
    j << ", \"velocity\": ";
    v3(velocity);
    j << ", \"rect\": [" << kRect[0] << "," << kRect[1] << "," << kRect[2] << "," << kRect[3]
      << "], \"index\": " << c.index << "}";
    return j.str();
}

// Every case in one run of the reference: the vertex rows of each case.
std::vector<std::vector<std::vector<float>>> Reference(const std::string& json)
{
    // The single quotes keep the shell from touching the JSON's double quotes, so the JSON itself
    // must contain no single quote. The directory macro has to be a string literal, as it is
    // joined at compile time.
    const std::string command = "python3 '" PARTICLE_FIXTURES_DIR "/particle_vertices.py' '" + json + "'";
    std::vector<std::vector<std::vector<float>>> cases;
    // If the script cannot be started the result stays empty, and the caller's check on the number
    // of cases fails.
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char line[512];
        while (std::fgets(line, sizeof(line), pipe) != nullptr)
        {
            // A "case" line opens a new entry and the lines after it are its vertices. A case that
            // writes nothing still gets its empty entry, which keeps the numbering in step with
            // the table.
            if (std::strncmp(line, "case", 4) == 0)
            {
                cases.emplace_back();
                continue;
            }
            std::istringstream in(line);
            std::vector<float> row;
            // Reads numbers until the line ends or something else follows. The caller checks that
            // 13 were found.
            for (float f; in >> f;)
                row.push_back(f);
            // Lines before the first "case" belong to none and are dropped.
            if (!cases.empty())
                cases.back().push_back(row);
        }
        pclose(pipe);
    }
    return cases;
}

TEST(ParticleVertices, AgainstTheReference)
{
    // The word 3 bit 0x200 case wants an emitter whose z axis leans away from A1.
    float tilted[3][3];
    std::memcpy(tilted, kEmitter, sizeof(tilted));
    // The third axis becomes (0.6, 0, 0.8), still of length 1 since 0.36 + 0.64 = 1.
    tilted[2][0] = 0.6f, tilted[2][2] = 0.8f;
    // Returns a reference to the array itself. The JSON and the draw context both take their axes
    // from here, so the reference and the tested code cannot be given different emitters.
    auto emitterOf = [&](const Case& c) -> const float(&)[3][3] {
        return (c.flags[2] & 0x200) != 0 ? tilted : kEmitter;
    };
    std::string json = "[";
    // The text starts as "[", so a length above 1 means that a case is already there and a comma
    // is due.
    for (const Case& c : kCases)
        json += (json.size() > 1 ? "," : "") + Json(c, emitterOf(c));
    const auto reference = Reference(json + "]");
    // Has to stop the test on a mismatch, because the loop below indexes the reference by case
    // number.
    ASSERT_EQ(reference.size(), std::size(kCases)) << "the reference ran";
    for (const Case& c : kCases)
    {
        const float(&emitter)[3][3] = emitterOf(c);
        ParticleDrawContext context;
        context.flags[0] = c.flags[0], context.flags[1] = c.flags[1], context.flags[2] = c.flags[2];
        context.drawType = uint8_t(c.drawType);
        context.extentsWH[0] = c.extents[0], context.extentsWH[1] = c.extents[1];
        std::memcpy(context.fixedAxes, kFixed, sizeof(kFixed));
        std::memcpy(context.emitterAxes, emitter, sizeof(emitter));
        std::memcpy(context.emitterPosition, kEmitterPosition, sizeof(kEmitterPosition));
        Particle::ChooseDrawFunctions(context, false);
        // Must agree with kView, which takes the camera to the origin: -10 times its second row
        // (0, 0, -1) is (0, 0, 10), and the last row adds (0, 0, -10).
        const float camera[3] = {0, -10, 0};
        Particle::SetDrawContextView(context, 0, kView, camera);

        GatheredParticle particle{};
        particle.position[0] = c.position.x, particle.position[1] = c.position.y, particle.position[2] = c.position.z;
        particle.velocity[0] = c.velocity.x, particle.velocity[1] = c.velocity.y, particle.velocity[2] = c.velocity.z;
        // The rectangle goes into both fields, so the expected coordinates are the same whichever
        // of the two a draw type reads.
        std::memcpy(particle.rect, kRect, sizeof(kRect));
        std::memcpy(particle.strip, kRect, sizeof(kRect));
        // Room for the highest case: a run starting at 2 with an end of 2 + 4 = 6.
        ParticleVertex vertices[8] = {};
        const uint32_t written = Particle::WriteRun(context, &particle, 1, vertices, c.index, c.index + 4, nullptr);

        // c refers to the table's own element, so the pointer difference is the case number.
        // Iterating by value would break this.
        const std::vector<std::vector<float>>& expected = reference[size_t(&c - kCases)];
        // The counts must match before rows are compared. For draw type 4 both are 0 and the loop
        // does not run.
        ASSERT_EQ(written, expected.size()) << c.what;
        for (uint32_t v = 0; v < written; ++v)
        {
            // Output starts at the run's first vertex, not at the front of the array: with index
            // 2, vertex 0 of the reference is vertices[2].
            const ParticleVertex& out = vertices[c.index + v];
            // Nine basis values lie packed across groups 4, 5 and the start of 6. The three zeros
            // only fill the array and are not compared.
            const float basis[12] = {out.group[4][0],
                                     out.group[4][1],
                                     out.group[4][2],
                                     out.group[4][3],
                                     out.group[5][0],
                                     out.group[5][1],
                                     out.group[5][2],
                                     out.group[5][3],
                                     out.group[6][0],
                                     0,
                                     0,
                                     0};
            // In the order of the script's columns: two values from group 0, two from group 1,
            // then the nine of the basis, 13 in all.
            const float got[13] = {out.group[0][0], out.group[0][1], out.group[1][0], out.group[1][1], basis[0],
                                   basis[1],        basis[2],        basis[3],        basis[4],        basis[5],
                                   basis[6],        basis[7],        basis[8]};
            ASSERT_EQ(expected[v].size(), 13u) << c.what;
            for (int k = 0; k < 13; ++k)
                EXPECT_NEAR(got[k], expected[v][k], 1e-4f) << c.what << ", vertex " << v << ", value " << k;
            // Compared exactly, as the particle's position is expected to be passed through
            // without arithmetic.
            EXPECT_EQ(out.group[3][0], c.position.x) << c.what;
            if (!c.corners.empty())
            {
                // The table's corners are checked apart from the script, so an error shared by the
                // script and the writer would still show.
                EXPECT_NEAR(out.group[1][0], c.corners[2 * v], 1e-5f) << c.what;
                EXPECT_NEAR(out.group[1][1], c.corners[2 * v + 1], 1e-5f) << c.what;
            }
            // Right is the third vector of the basis and starts at entry 6, which is group[5][2].
            for (size_t k = 0; k < c.right.size(); ++k)
                EXPECT_NEAR(basis[6 + k], c.right[k], 1e-5f) << c.what;
        }
    }
}

// Two limits are tested: the end given for the run and the size of the scratch. In the second call
// two vertices are left before kMaxScratchVertices and a quad needs four, so nothing may be
// written. The array holds only twelve vertices, so a writer that relied on the run's end would
// write far outside it.
TEST(ParticleVertices, WritersStayInsideTheirRange)
{
    ParticleDrawContext context;
    context.drawType = 1;
    context.extentsWH[0] = context.extentsWH[1] = 1;
    Particle::ChooseDrawFunctions(context, false);
    GatheredParticle particles[3] = {};
    ParticleVertex vertices[12] = {};
    // A mark on the first vertex past the limit. Quads take vertices 0 to 3 and 4 to 7; the third
    // would need 8 to 11 and so cross the end at 10.
    vertices[10].group[0][0] = 99.0f;
    // A run of three quads given room for ten vertices writes two and stops.
    EXPECT_EQ(Particle::WriteRun(context, particles, 3, vertices, 0, 10, nullptr), 8u);
    EXPECT_EQ(vertices[10].group[0][0], 99.0f);
    // The scratch's end bounds every run, whatever the run says.
    EXPECT_EQ(Particle::WriteRun(context, particles, 3, vertices, Particle::kMaxScratchVertices - 2,
                                 Particle::kMaxScratchVertices + 100, nullptr),
              0u);
}

TEST(ParticleVertices, TemplateValues)
{
    // The per-particle values land in groups 1 and 2; variation flips the first further value
    // by the generator's lowest bit and puts right or up into group 6.
    ParticleDrawContext context;
    context.drawType = 1;
    // The second argument is true here and false in the other tests. It selects the writers that
    // pass on the particle's further values.
    Particle::ChooseDrawFunctions(context, true);
    Particle::SetDrawContextView(context, 0, kView, kEmitterPosition);
    GatheredParticle particle{};
    // Four different values, so one that lands in the wrong place is noticed.
    particle.values[0] = 3.0f, particle.values[1] = 0.5f, particle.values[2] = 1.25f, particle.values[3] = 7.0f;
    Math::TinyMT generator(5);
    // A second generator with the same seed foretells the number the writer will draw. This holds
    // as long as the writer takes its first number for this particle's variation.
    Math::TinyMT copy(5);
    const uint32_t r = copy.Next();
    ParticleVertex vertices[4] = {};
    ASSERT_EQ(Particle::WriteRun(context, &particle, 1, vertices, 0, 4, &generator), 4u);
    EXPECT_EQ(vertices[2].group[1][2], 3.0f);
    // An odd number turns 0.5 into -0.5, an even one leaves it.
    EXPECT_EQ(vertices[2].group[1][3], (r & 1) != 0 ? -0.5f : 0.5f);
    EXPECT_EQ(vertices[2].group[2][1], 1.25f);
    EXPECT_EQ(vertices[2].group[2][3], 7.0f);
    // The lowest two bits choose the axis: 0 and 1 give right, 2 and 3 give up. A number ending in
    // binary 10 therefore keeps the sign and takes up.
    const float* axis = (r & 3) < 2 ? context.basis.right : context.basis.up;
    EXPECT_EQ(vertices[2].group[6][1], axis[0]);
    EXPECT_EQ(vertices[2].group[6][3], axis[2]);
}
} // namespace ParticleVerticesTests

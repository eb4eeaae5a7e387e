// The camera's projections: a golden table from an independent Python model, the built-in
// values, the wide-screen factor, the fixed tilt, the strategic skew and the screen mapping.
#include "Graphics/Common/Tests/PythonOracle.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "Graphics/Scene/GameCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <vector>

namespace CameraProjectionTests
{
constexpr ZhqVector2 kFocus = {320.0f, -192.0f};
// The order matters: the last twelve numbers of a reference line are the ground points of these
// four, in turn.
constexpr ZhqVector2 kScreenPoints[] = {{0.0f, 0.0f}, {0.5f, 0.25f}, {-0.75f, -0.5f}, {0.9f, 0.9f}};

WorldGrid Grid()
{
    WorldGrid grid;
    WorldGrid::Init(grid, {40, 24}, false, 64);
    return grid;
}

// The camera with its built-in values, or with the configuration given.
struct Camera
{
    explicit Camera(const CameraSettings* settings = nullptr, float aspect = 16.0f / 9.0f)
    {
        camera.Setup(settings, Grid(), aspect);
    }
    GameCamera camera;
};

// Flat index in row order, the order of the reference output: i / 4 picks the row and i % 4 the
// component, so 14 is the z of the fourth row.
float Element(const ZhqMatrixRow& m, int i)
{
    const ZhqVector4* rows[] = {&m.mRow0, &m.mRow1, &m.mRow2, &m.mRow3};
    const ZhqVector4& row = *rows[i / 4];
    const float values[] = {row.x, row.y, row.z, row.w};
    return values[i % 4];
}

// Pixels of a 1920 x 1080 target between a screen point and where its ground point projects.
float RoundTripPixels(const ZhqMatrixRow& view, const ZhqMatrixRow& projection, ZhqVector2 screen)
{
    const float plane[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    const ZhqVector3 ground = GameCamera::GroundPoint(screen, projection, view, plane);
    const ZhqVector3 back = ZhqMatrixRow::TransformCoordProject(ground, view * projection);
    // Screen coordinates span -1 to 1, so one unit is half the target: 960 pixels across and 540
    // down. An x error of 0.001 counts as 0.96 pixels.
    return std::hypot((back.x - screen.x) * 960.0f, (back.y - screen.y) * 540.0f);
}

// One output line is one case: kind, zoom, angle and aspect in n[0] to n[3], the view in n[4] to
// n[19], the projection in n[20] to n[35], then four ground points of three numbers.
TEST(CameraProjection, WorldAndStrategicMatricesMatchTheReferenceModel)
{
    int status = 0;
    const std::string output = WorldViewTest::RunCapturingOutput(
        WorldViewTest::PythonWith("math") + " " SCENE_GRAPHICS_FIXTURES_DIR "/camera_projection_reference.py", status);
    // Checked before any parsing, so that a script that fails shows its own output and not a
    // confusing mismatch of numbers.
    ASSERT_EQ(status, 0) << output;
    // Strategic hex counts of the model.
    CameraSettings strategic;
    strategic.minHexesVisible = 8.0f;
    strategic.maxHexesVisible = 40.0f;
    std::istringstream lines(output);
    int cases = 0;
    for (std::string text; std::getline(lines, text);)
    {
        std::istringstream in(text);
        std::vector<double> n;
        for (double value; in >> value;)
            n.push_back(value);
        // Must come before the indexing below, which would read past the end of a short line. A
        // word that is not a number also ends up here, because it stops the extraction early.
        ASSERT_EQ(n.size(), 4u + 32u + 12u) << text;
        const bool isStrategic = n[0] == 1.0;
        const float zoom = float(n[1]), angle = float(n[2]), aspect = float(n[3]);
        SCOPED_TRACE(testing::Message() << (isStrategic ? "strategic" : "world") << " zoom " << zoom << " angle "
                                        << angle << " aspect " << aspect);
        Camera c(isStrategic ? &strategic : nullptr, aspect);
        ZhqMatrixRow view, projection;
        if (isStrategic)
        {
            // The angle column has two meanings: in a strategic case it is the tilt set on the
            // camera beforehand, in a world case an argument of the build call.
            c.camera.SetSvTilt(angle);
            ASSERT_TRUE(c.camera.BuildStrategicMatrices(zoom, kFocus, aspect, view, projection));
        }
        else
        {
            ASSERT_TRUE(c.camera.BuildWorldMatrices(zoom, kFocus, angle, aspect, view, projection));
        }
        for (int i = 0; i < 16; ++i)
        {
            // The tolerance is absolute up to a magnitude of 1 and relative beyond it: a view
            // element of 500 may be off by 0.1, one of 0.3 by 0.0002. The projection is held ten
            // times tighter.
            EXPECT_NEAR(Element(view, i), n[4 + i], 2e-4 * std::max(1.0, std::fabs(n[4 + i]))) << "view " << i;
            EXPECT_NEAR(Element(projection, i), n[20 + i], 2e-5 * std::max(1.0, std::fabs(n[20 + i])))
                << "projection " << i;
        }
        for (int p = 0; p < 4; ++p)
        {
            const ZhqVector3 ground =
                GameCamera::GroundPoint(kScreenPoints[p], projection, view, c.camera.GetGrid().groundPlane);
            // Point p starts at n[36 + 3p], so p = 2 compares n[42] and n[43].
            EXPECT_NEAR(ground.x, n[36 + 3 * p], 0.05) << "point " << p;
            EXPECT_NEAR(ground.y, n[37 + 3 * p], 0.05) << "point " << p;
            EXPECT_LT(RoundTripPixels(view, projection, kScreenPoints[p]), 0.01f) << "point " << p;
        }
        ++cases;
    }
    // Without the count, a script that printed nothing would pass, as the loop would never run.
    EXPECT_EQ(cases, 12 + 6);
}

TEST(CameraProjection, BuiltInHeightsAndTheWideScreenFactor)
{
    Camera c;
    // The height is linear in zoom: 0.5 gives (166.2 + 1773.6) / 2 = 969.9. Zooms outside 0 to 1
    // give the nearer end, even 3e38, whose product with the span of 1607.4 is too large for a
    // float.
    const struct
    {
        float zoom, height;
    } heights[] = {{0.0f, 166.2f},  {0.5f, 969.9f},   {1.0f, 1773.6f}, {-1.0f, 166.2f},
                   {2.0f, 1773.6f}, {3e38f, 1773.6f}, {-3e38f, 166.2f}};
    for (const auto& h : heights)
        EXPECT_NEAR(c.camera.GetHeight(h.zoom), h.height, 1e-3f) << h.zoom;
    EXPECT_EQ(c.camera.GetWorldTilt(0.3f), 35.0f);
    EXPECT_EQ(c.camera.GetWorldFov(0.3f), 60.0f);
    EXPECT_EQ(c.camera.GetNearClip(), GameCamera::kDefaultNearClip);
    EXPECT_EQ(c.camera.GetFarClip(), GameCamera::kDefaultFarClip);

    // The factor is exactly 1 up to 2.3333, hence the zero tolerances, and falls beyond that. The
    // 2.34 row lies just past the bend and must still be within 0.002 of 1, so a jump there would
    // fail.
    const struct
    {
        float aspect, factor, tolerance;
    } factors[] = {{1.3333f, 1.0f, 0.0f},
                   {1.7778f, 1.0f, 0.0f},
                   {2.3333f, 1.0f, 0.0f},
                   {2.34f, 1.0f, 2e-3f},
                   {3.5f, 0.7777f, 1e-3f}};
    for (const auto& f : factors)
        EXPECT_NEAR(GameCamera::WideScreenFactor(f.aspect), f.factor, f.tolerance) << f.aspect;
}

TEST(CameraProjection, AFixedTiltBlendOfOneGivesTheFixedTiltAtEveryZoom)
{
    static const ValueCurve::Point kTilt[] = {{0.0f, 20.0f}, {100.0f, 60.0f}};
    CameraSettings settings;
    // The curve climbs from 20 to 60, so if any of it were left in the blend, the zooms tried
    // below would give different tilts.
    settings.tilt = {2, kTilt};
    Camera c(&settings);
    LocalMachineEvent::Int32Data mode{1};
    LocalMachineEvent::FloatData angle{47.5f};
    c.camera.OnSetTiltMode(&mode);
    c.camera.OnSetFixedTilt(&angle);
    // The blend moves only through Update. The limit of 200 steps, 10 s in all, turns a blend that
    // never arrives into a failed assertion instead of a hang, and the exact comparison requires
    // it to land on 1, not just come near.
    for (int i = 0; i < 200 && c.camera.GetFixedTiltBlend() != 1.0f; ++i)
        c.camera.Update(16.0f / 9.0f, 0.05f, false);
    ASSERT_EQ(c.camera.GetFixedTiltBlend(), 1.0f);
    for (float zoom : {0.0f, 0.25f, 0.5f, 1.0f})
        EXPECT_FLOAT_EQ(c.camera.GetWorldTilt(zoom), 47.5f) << zoom;
    // Without a Tilt curve the fixed tilt has no effect.
    Camera plain;
    plain.camera.OnSetTiltMode(&mode);
    plain.camera.OnSetFixedTilt(&angle);
    for (int i = 0; i < 50; ++i)
        plain.camera.Update(16.0f / 9.0f, 0.05f, false);
    // 35 is the built-in tilt, as in the heights test.
    EXPECT_EQ(plain.camera.GetWorldTilt(0.5f), 35.0f);
}

TEST(CameraProjection, SvTiltCompressesTheStrategicViewVertically)
{
    CameraSettings settings;
    // Equal limits leave zoom no range to work on, so the 0.5 passed below has no influence on the
    // scale.
    settings.minHexesVisible = settings.maxHexesVisible = 10.0f;
    Camera c(&settings);
    const struct
    {
        // cos(40 degrees) = 0.76604444. The camera's tilt scale is the inverse, about 1.3054.
        float svtilt, scale;
    } cases[] = {{0.0f, 1.0f}, {40.0f, 0.76604444f}};
    for (const auto& s : cases)
    {
        c.camera.SetSvTilt(s.svtilt);
        ZhqMatrixRow view, projection;
        // With the focus at the origin the view adds no x or y offset, so a transformed unit step
        // can be read directly as a scale.
        ASSERT_TRUE(c.camera.BuildStrategicMatrices(0.5f, {0.0f, 0.0f}, 1.0f, view, projection));
        // A step north on the ground moves up the view by cos(svtilt); a step east is unskewed.
        const ZhqVector3 north = ZhqMatrixRow::TransformCoord({0.0f, 1.0f, 0.0f}, view);
        const ZhqVector3 east = ZhqMatrixRow::TransformCoord({1.0f, 0.0f, 0.0f}, view);
        EXPECT_NEAR(north.y, s.scale, 1e-6f) << s.svtilt;
        EXPECT_NEAR(east.x, 1.0f, 1e-6f) << s.svtilt;
        EXPECT_NEAR(c.camera.GetStrategicTiltScale(), 1.0f / s.scale, 1e-5f) << s.svtilt;
    }
}

TEST(CameraProjection, ALineAlongTheGroundAndADegenerateViewGiveNothing)
{
    Camera c;
    // A view looking level along the ground: the screen centre's line never meets it.
    ZhqMatrixRow level, projection;
    ZhqMatrixRow::LookAt(level, {0.0f, 0.0f, 0.0f}, {0.0f, 100.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    ZhqMatrixRow::PerspectiveFov(projection, 1.0f, 1.0f, 10.0f, 1000.0f);
    const ZhqVector3 none = GameCamera::GroundPoint({0.0f, 0.0f}, projection, level, c.camera.GetGrid().groundPlane);
    // A miss is reported as the exact zero vector, so no tolerance is needed.
    EXPECT_EQ(none, (ZhqVector3{0.0f, 0.0f, 0.0f}));
    // Tilts at or past 90 degrees stay short of the horizon; the matrices stay finite.
    static const ValueCurve::Point kFlat[] = {{0.0f, 120.0f}};
    // A curve of one point gives the same tilt at every zoom, here 120 degrees.
    CameraSettings settings;
    settings.tilt = {1, kFlat};
    Camera flat(&settings);
    ZhqMatrixRow view, proj;
    ASSERT_TRUE(flat.camera.BuildWorldMatrices(0.5f, kFocus, 0.0f, 1.5f, view, proj));
    // The fourth row holds the view's translation, where a camera distance gone infinite or NaN
    // would show.
    EXPECT_TRUE(std::isfinite(Element(view, 14)));
    // Straight down with up along the view: no rotation exists, the matrices are kept.
    static const ValueCurve::Point kDown[] = {{0.0f, 0.0f}};
    settings.tilt = {1, kDown};
    Camera down(&settings);
    // Both matrices go in as the identity so that a write by the refused build shows up in the
    // byte comparison of the view.
    ZhqMatrixRow keptView = ZhqMatrixRow::Identity(), keptProjection = ZhqMatrixRow::Identity();
    EXPECT_FALSE(down.camera.BuildWorldMatrices(0.5f, kFocus, 0.0f, 1.5f, keptView, keptProjection));
    const ZhqMatrixRow identity = ZhqMatrixRow::Identity();
    EXPECT_EQ(std::memcmp(&keptView, &identity, sizeof keptView), 0);
}
} // namespace CameraProjectionTests

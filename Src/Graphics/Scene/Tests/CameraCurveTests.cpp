// Value curves and the camera's configurations read from "Camera" art documents: defaults,
// the first element as default, reloads that keep the chosen configuration by name.
#include "BLP/AssetObjects/ArtDefSet.h"
#include "Events/Systems/LocalMachinePayloads.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "Graphics/Scene/GameCamera.h"
#include "KilnUI/Events/UIEventPayloads.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace CameraCurveTests
{
using ArtTest::CollectionXml;
using ArtTest::ElementXml;
using ArtTest::FloatXml;

// An element of the "Cameras" collection with the child collections given.
std::string CameraXml(const std::string& name, const std::string& values, const std::string& children = "")
{
    return "<Element><m_ChildCollections>" + children + "</m_ChildCollections><m_Name text=\"" + name +
           "\"/><m_Fields><m_Values>" + values + "</m_Values></m_Fields></Element>";
}

// A curve collection of (Time, field) points, in the order given.
std::string CurveXml(const std::string& collection, const std::string& field,
                     const std::vector<std::pair<float, float>>& points)
{
    std::string elements;
    for (size_t i = 0; i < points.size(); ++i)
        elements +=
            ElementXml("P" + std::to_string(i), FloatXml("Time", points[i].first) + FloatXml(field, points[i].second));
    return CollectionXml(collection, elements);
}

std::string CamerasDocument(const std::string& elements)
{
    return ArtTest::ArtDefDocument("Camera", CollectionXml("Cameras", elements));
}

void Configure(GameCamera& camera, const std::string& document)
{
    AssetObjects::ArtDefSet set;
    ASSERT_TRUE(ArtTest::MergeDocuments({document}, set));
    camera.Configure(set);
}

TEST(ValueCurve, SamplesAreLinearBetweenPointsAndFlatOutside)
{
    static const ValueCurve::Point kThree[] = {{0.0f, 10.0f}, {50.0f, 20.0f}, {100.0f, 0.0f}};
    static const ValueCurve::Point kOne[] = {{40.0f, 7.0f}};
    // Six points, so that the four-at-a-step scan runs and the tail is scanned singly.
    static const ValueCurve::Point kSix[] = {{0.0f, 0.0f},  {1.0f, 10.0f}, {2.0f, 20.0f},
                                             {3.0f, 30.0f}, {4.0f, 40.0f}, {5.0f, 50.0f}};
    const ValueCurve three{3, kThree}, one{1, kOne}, six{6, kSix};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const ValueCurve& curve;
        float at, value;
    } cases[] = {
        {three, -5.0f, 10.0f}, {three, 0.0f, 10.0f},  {three, 25.0f, 15.0f}, {three, 50.0f, 20.0f},
        {three, 75.0f, 10.0f}, {three, 100.0f, 0.0f}, {three, 250.0f, 0.0f}, {three, nan, 10.0f},
        {one, -1e9f, 7.0f},    {one, 40.0f, 7.0f},    {one, 1e9f, 7.0f},     {six, 3.0f, 30.0f},
        {six, 4.5f, 45.0f},    {six, 0.5f, 5.0f},     {six, 9.0f, 50.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(c.curve.Sample(c.at), c.value) << c.at;
    EXPECT_EQ(ValueCurve{}.Sample(3.0f), 0.0f);
}

// A hinted sample is the search's value and leaves the search's answer as the hint, whatever
// hint it starts from: stale ones past the end, ones left by other points, ones of a curve that
// has since lost points.
TEST(ValueCurve, AHintedSampleIsTheSearchsWhateverTheHint)
{
    static const ValueCurve::Point kSix[] = {{0.0f, 0.0f},  {1.0f, 10.0f}, {2.0f, 20.0f},
                                             {3.0f, 30.0f}, {4.0f, 40.0f}, {5.0f, 50.0f}};
    // Two points at x = 1: a step, where the first point of the pair is the one reached.
    static const ValueCurve::Point kStep[] = {{0.0f, 0.0f}, {1.0f, 10.0f}, {1.0f, 20.0f}, {2.0f, 30.0f}};
    static const ValueCurve::Point kOne[] = {{40.0f, 7.0f}};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float walk[] = {-1.0f, 0.0f, 0.25f, 0.5f, 1.0f, 1.5f, 4.5f, 4.75f, 9.0f, 5.0f, 2.5f, 0.1f, nan, 3.0f, 1.0f};
    for (const ValueCurve& curve : {ValueCurve{6, kSix}, ValueCurve{4, kStep}, ValueCurve{1, kOne}, ValueCurve{}})
        for (const uint32_t start : {0u, 1u, 3u, 4u, 6u, 7u, 0xFFFFFFFFu})
        {
            uint32_t hint = start;
            for (const float x : walk)
            {
                const float searched = curve.Sample(x);
                const float hinted = curve.SampleInline(x, hint);
                EXPECT_TRUE(hinted == searched || (std::isnan(hinted) && std::isnan(searched)))
                    << curve.count << " points, hint from " << start << ", x " << x;
                if (curve.count != 0)
                {
                    EXPECT_EQ(hint, curve.PointsBelow(x)) << curve.count << " points, x " << x;
                }
            }
        }

    // The curve's points move under a kept hint, then it loses its last four.
    std::vector<ValueCurve::Point> points(std::begin(kSix), std::end(kSix));
    ValueCurve curve{6, points.data()};
    uint32_t hint = 0;
    EXPECT_EQ(curve.SampleInline(4.5f, hint), 45.0f);
    EXPECT_EQ(hint, 5u);
    // The point before x moves past it: x now lies between points 3 and 4.
    points[4] = {4.75f, 80.0f};
    EXPECT_FLOAT_EQ(curve.SampleInline(4.5f, hint), 30.0f + 50.0f * (1.5f / 1.75f));
    EXPECT_EQ(curve.SampleInline(4.5f, hint), curve.Sample(4.5f));
    EXPECT_EQ(hint, 4u);
    curve.count = 2;
    EXPECT_EQ(curve.SampleInline(4.5f, hint), 10.0f);
    EXPECT_EQ(hint, 2u);
}

TEST(CameraSettings, ConfigurationsComeFromTheCameraArt)
{
    const std::string document = CamerasDocument(
        CameraXml("CLOSE", FloatXml("DefaultZoom", 20.0f) + FloatXml("NearClip", 5.0f) + FloatXml("FarClip", 900.0f)) +
        CameraXml("DEFAULT_CAMERA",
                  FloatXml("DefaultZoom", 150.0f) + FloatXml("Bloom_Width", 2.0f) + FloatXml("Bloom_Strength", 3.0f) +
                      FloatXml("Bloom_Threshold", 4.0f) + FloatXml("ExtraExposureRange", 5.0f) +
                      FloatXml("MinHexesVisible", 6.0f) + FloatXml("MaxHexesVisible", 30.0f),
                  CurveXml("FOVCurve", "FOV", {{100.0f, 40.0f}, {0.0f, 50.0f}}) +
                      CurveXml("HeightCurve", "Height", {{0.0f, 300.0f}, {100.0f, 2300.0f}}) +
                      CurveXml("Fog_Density", "Fog_Density", {{0.0f, 0.25f}})));
    GameCamera camera;
    Configure(camera, document);
    ASSERT_EQ(camera.GetConfigCount(), 2u);
    const CameraSettings* close = camera.FindConfig("CLOSE");
    const CameraSettings* standard = camera.FindDefaultConfig();
    ASSERT_NE(close, nullptr);
    ASSERT_NE(standard, nullptr);
    EXPECT_STREQ(standard->name, "DEFAULT_CAMERA");
    EXPECT_EQ(camera.FindConfig("NOT_THERE"), nullptr);
    EXPECT_EQ(close->nearClip, 5.0f);
    EXPECT_EQ(close->bloomWidth, 0.0f) << "missing values are 0";
    EXPECT_EQ(close->fov.count, 0u) << "missing curves are empty";
    EXPECT_EQ(standard->bloomWidth, 2.0f);
    EXPECT_EQ(standard->extraExposureRange, 5.0f);
    // The points were sorted by time.
    ASSERT_EQ(standard->fov.count, 2u);
    EXPECT_EQ(standard->fov.points[0].x, 0.0f);
    EXPECT_FLOAT_EQ(standard->fov.Sample(50.0f), 45.0f);

    // Set up with it: the zoom is the clamped default zoom; the values reach the render view.
    WorldGrid grid;
    WorldGrid::Init(grid, {20, 10}, false, 64);
    camera.Setup(standard, grid, 1.5f);
    EXPECT_EQ(camera.GetZoom(), 1.0f);
    EXPECT_EQ(camera.GetTargetZoom(), 0.5f);
    EXPECT_FLOAT_EQ(camera.GetHeight(0.25f), 800.0f);
    float fog[3], bloom[4];
    camera.GetFogValues(fog);
    camera.GetBloomValues(bloom);
    EXPECT_EQ(fog[0], 0.25f);
    EXPECT_EQ(fog[1], 0.0f);
    EXPECT_EQ(bloom[0], 3.0f);
    EXPECT_EQ(bloom[3], 5.0f);
    // Clip planes that cannot make a projection give way to the camera's own.
    camera.Setup(close, grid, 1.5f);
    EXPECT_EQ(camera.GetNearClip(), 5.0f);
    EXPECT_EQ(camera.GetFarClip(), 900.0f);
    EXPECT_FLOAT_EQ(camera.GetZoom(), 0.2f);
}

TEST(CameraSettings, WithoutTheDefaultNameTheFirstElementIsTheDefault)
{
    GameCamera camera;
    Configure(camera, CamerasDocument(CameraXml("FIRST", "") + CameraXml("SECOND", "")));
    ASSERT_NE(camera.FindDefaultConfig(), nullptr);
    EXPECT_STREQ(camera.FindDefaultConfig()->name, "FIRST");
    // No "Cameras" collection: no records at all.
    Configure(camera, ArtTest::ArtDefDocument("Camera", CollectionXml("Other", CameraXml("X", ""))));
    EXPECT_EQ(camera.GetConfigCount(), 0u);
    EXPECT_EQ(camera.FindDefaultConfig(), nullptr);
}

TEST(CameraSettings, AReloadKeepsTheChosenConfigurationByName)
{
    GameCamera camera;
    Configure(camera, CamerasDocument(CameraXml("DEFAULT_CAMERA", FloatXml("NearClip", 1.0f)) +
                                      CameraXml("CINEMA", FloatXml("NearClip", 2.0f))));
    WorldGrid grid;
    WorldGrid::Init(grid, {20, 10}, false, 64);
    camera.Setup(camera.FindDefaultConfig(), grid, 1.5f);
    UIEvent::UIE_DebugConsoleInputData line{};
    std::snprintf(line.m_szText, sizeof line.m_szText, "camera config CINEMA");
    camera.ExecuteConsoleCommand(&line);
    ASSERT_NE(camera.GetConfig(), nullptr);
    ASSERT_STREQ(camera.GetConfig()->name, "CINEMA");

    // Reloaded with new values: the same names, new records.
    Configure(camera, CamerasDocument(CameraXml("DEFAULT_CAMERA", FloatXml("NearClip", 3.0f)) +
                                      CameraXml("CINEMA", FloatXml("NearClip", 4.0f))));
    ASSERT_NE(camera.GetConfig(), nullptr);
    EXPECT_STREQ(camera.GetConfig()->name, "CINEMA");
    EXPECT_EQ(camera.GetConfig()->nearClip, 4.0f);
    EXPECT_STREQ(camera.GetDefaultConfig()->name, "DEFAULT_CAMERA");

    // The chosen name is gone: back to the default.
    Configure(camera, CamerasDocument(CameraXml("DEFAULT_CAMERA", FloatXml("NearClip", 5.0f))));
    ASSERT_NE(camera.GetConfig(), nullptr);
    EXPECT_STREQ(camera.GetConfig()->name, "DEFAULT_CAMERA");
    EXPECT_EQ(camera.GetConfig()->nearClip, 5.0f);
    // The game ended: no current record; a reload keeps it unset.
    camera.ClearConfig();
    Configure(camera, CamerasDocument(CameraXml("DEFAULT_CAMERA", "")));
    EXPECT_EQ(camera.GetConfig(), nullptr);
    EXPECT_NE(camera.GetDefaultConfig(), nullptr);
}

TEST(CameraSettings, AConfigurationMadeOnAWorkerIsTakenUpByTheMainThread)
{
    GameCamera camera;
    AssetObjects::ArtDefSet set;
    ASSERT_TRUE(ArtTest::MergeDocuments({CamerasDocument(CameraXml("DEFAULT_CAMERA", ""))}, set));
    std::thread([&] { camera.Configure(set); }).join();
    EXPECT_EQ(camera.GetConfigCount(), 0u) << "not before the main thread's next call";
    ASSERT_NE(camera.FindDefaultConfig(), nullptr);
    EXPECT_EQ(camera.GetConfigCount(), 1u);
}
bool MatricesFinite(const GameCamera& camera)
{
    for (const ZhqMatrixRow* m : {&camera.GetView(), &camera.GetProjection()})
        for (const ZhqVector4* row : {&m->mRow0, &m->mRow1, &m->mRow2, &m->mRow3})
            for (float v : {row->x, row->y, row->z, row->w})
                if (!std::isfinite(v))
                    return false;
    return std::isfinite(camera.GetZoom()) && std::isfinite(camera.GetFocus().x) && std::isfinite(camera.GetFocus().y);
}

// Art that gives nothing usable (empty curves, every value 0), a curve of 10,000 points in
// scrambled order with points that are not numbers: the camera keeps finite matrices in both
// views through look-ats, zooms and orbits.
TEST(CameraSettings, HostileArtKeepsTheCameraFinite)
{
    std::vector<std::pair<float, float>> many;
    for (int i = 0; i < 10000; ++i)
        many.push_back({float((i * 7919) % 10000) * 0.01f, 200.0f + float(i % 97) * 20.0f});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    many[17] = {nan, 5.0f};
    many[4242] = {50.0f, std::numeric_limits<float>::infinity()};
    const std::string document =
        CamerasDocument(CameraXml("DEFAULT_CAMERA", "",
                                  CurveXml("FOVCurve", "FOV", {}) + CurveXml("TiltCurve", "Tilt", {}) +
                                      CurveXml("HeightCurve", "Height", {})) +
                        CameraXml("MANY", FloatXml("NearClip", -5.0f) + FloatXml("FarClip", -1.0f),
                                  CurveXml("HeightCurve", "Height", many) +
                                      CurveXml("TiltCurve", "Tilt", {{0.0f, 89.9f}, {100.0f, 95.0f}}) +
                                      CurveXml("FOVCurve", "FOV", {{0.0f, 0.0f}, {100.0f, 180.0f}})));
    GameCamera camera;
    Configure(camera, document);
    ASSERT_EQ(camera.GetConfigCount(), 2u);
    const CameraSettings* many10k = camera.FindConfig("MANY");
    ASSERT_NE(many10k, nullptr);
    EXPECT_EQ(many10k->height.count, 9998u) << "the points that are not numbers are left out";
    for (uint32_t i = 1; i < many10k->height.count; ++i)
        ASSERT_LE(many10k->height.points[i - 1].x, many10k->height.points[i].x) << i;
    WorldGrid grid;
    WorldGrid::Init(grid, {30, 20}, true, 64);
    for (const char* name : {"DEFAULT_CAMERA", "MANY"})
    {
        SCOPED_TRACE(name);
        camera.Setup(camera.FindConfig(name), grid, 2.0f);
        EXPECT_TRUE(MatricesFinite(camera));
        LocalMachineEvent::CameraSetPositionData lookAt{};
        lookAt.m_uFlags =
            LocalMachineEvent::CameraSetPositionData::POSITION | LocalMachineEvent::CameraSetPositionData::ZOOM;
        lookAt.m_iHexX = 25;
        lookAt.m_iHexY = 3;
        lookAt.m_fZoom = 1.0f;
        camera.OnSetPosition(&lookAt);
        const LocalMachineEvent::CameraGestureData orbit{0.7f, 0.0f};
        camera.OnOrbitDrag(&orbit);
        for (int i = 0; i < 120; ++i)
        {
            camera.Update(2.0f, 0.02f, i % 3 == 0);
            ASSERT_TRUE(MatricesFinite(camera)) << "update " << i;
            if (i == 60)
            {
                const LocalMachineEvent::CameraSetZoomData zoom{0, 0.0f, 0.5f, 0.5f};
                camera.OnSetZoom(&zoom);
            }
        }
        const ZhqVector3 ground = camera.ScreenToGround({0.3f, -0.2f});
        EXPECT_TRUE(std::isfinite(ground.x) && std::isfinite(ground.y));
    }
}
} // namespace CameraCurveTests

// Time-of-day keyframes read from "GameLighting" art, the light environment of one keyframe
// and of a blend (against an independent Python model of the sun), hostile art, the colour-key
// table and console, and the game lighting's resources on the software device.
#include "BLP/AssetObjects/ArtDefSet.h"
#include "Events/Events_Base.h"
#include "Graphics/ArtDefs/NamedObjectRegistry.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "Graphics/Common/RenderGlobals.h"
#include "Graphics/Common/Tests/PythonOracle.h"
#include "Graphics/Common/Tests/StartedRenderer.h"
#include "Graphics/Scene/ColorKeySystem.h"
#include "Graphics/Scene/Lighting/GameLighting.h"
#include "KilnUI/Events/UIEventPayloads.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "Platform/TextHash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace TimeOfDayLightingTests
{
using ArtTest::CollectionXml;
using ArtTest::ElementXml;
using ArtTest::FloatXml;
using Lighting::GameLighting;
using Lighting::LightEnvironment;
using Lighting::LightEnvironmentEvaluator;
using Lighting::TimeOfDayKeyframe;
using Points = std::vector<std::pair<float, float>>;

// Builds one element with raw field values and, unlike the bare ElementXml calls below, nested
// child collections. The strings are pasted in unescaped, so names must hold no quotes or markup
// characters.
std::string Element(const std::string& name, const std::string& values, const std::string& children = "")
{
    return "<Element><m_ChildCollections>" + children + "</m_ChildCollections><m_Name text=\"" + name +
           "\"/><m_Fields><m_Values>" + values + "</m_Values></m_Fields></Element>";
}

// Turns (hour, value) pairs into a collection of elements P0, P1 and so on, each with a Time and
// one named float field. Points are written in the order given, unsorted, and an empty list still
// yields the collection with no elements, which the hostile-art test uses for its azimuth.
std::string Curve(const std::string& collection, const std::string& field, const Points& points)
{
    std::string elements;
    for (size_t i = 0; i < points.size(); ++i)
        elements +=
            ElementXml("P" + std::to_string(i), FloatXml("Time", points[i].first) + FloatXml(field, points[i].second));
    return CollectionXml(collection, elements);
}

// The class attribute and the separate m_r, m_g and m_b tags make this a colour value rather than
// three floats. std::to_string writes six decimals, which is ample for the whole-number channels
// used here.
std::string RGB(const std::string& name, float r, float g, float b)
{
    return "<Element class=\"AssetObjects::RGBValue\"><m_r>" + std::to_string(r) + "</m_r><m_g>" + std::to_string(g) +
           "</m_g><m_b>" + std::to_string(b) + "</m_b><m_ParamName text=\"" + name + "\"/></Element>";
}

// Writes only names. For cube lights the environment entry itself is attached later, by Art's
// constructor, which sets m_pEntry directly.
std::string Entry(const std::string& param, const std::string& entry)
{
    return "<Element class=\"AssetObjects::BLPEntryValue\"><m_EntryName text=\"" + entry + "\"/><m_ParamName text=\"" +
           param + "\"/></Element>";
}

// One sun colour key. Every key is named "C", so a collection built from several of them also
// checks that elements sharing a name are all kept.
std::string SunColor(float hour, float r, float g, float b)
{
    return ElementXml("C", FloatXml("Time", hour) + FloatXml("Red_Intensity", r) + FloatXml("Green_Intensity", g) +
                               FloatXml("Blue_Intensity", b));
}

// n cube lights, each of constant weight w(i).
std::string CubeLights(uint32_t n, const std::function<float(uint32_t)>& weight)
{
    // A single curve point at hour 0 makes the weight the same at any hour. The name "Probe<i>"
    // does not choose the probe: Art hands probes out by position, so lights of a second keyframe
    // reuse the names but get later probes.
    std::string elements;
    for (uint32_t i = 0; i < n; ++i)
        elements += Element("L" + std::to_string(i), Entry("Light", "Probe" + std::to_string(i)),
                            Curve("WeightCurve", "Weight", {{0.0f, weight(i)}}));
    return CollectionXml("CubeLights", elements);
}

// Colour keys of constant weight, in the order given. All elements are named "K"; the name that
// matters is the entry name in the "Key" field, since colour keys are looked up by its hash.
std::string ColorKeys(const std::vector<std::pair<std::string, float>>& keys)
{
    std::string elements;
    for (const auto& [name, weight] : keys)
        elements += Element("K", Entry("Key", name), Curve("WeightCurve", "Weight", {{0.0f, weight}}));
    return CollectionXml("ColorKeys", elements);
}

// Wraps keyframe elements as the TimeOfDay collection of a GameLighting set, the same pair of
// names that Art's constructor looks up.
std::string Document(const std::string& keyframes)
{
    return ArtTest::ArtDefDocument("GameLighting", CollectionXml("TimeOfDay", keyframes));
}

// The art of a document, its "Light" entries pointed at the probes given (in document order).
struct Art
{
    // Merges the document, attaches the probes, then configures the lighting. The values keep raw
    // pointers into the probes vector, so the caller must neither resize nor destroy it while this
    // object is in use.
    explicit Art(const std::string& document, std::vector<GameEnvironmentEntry>* probes = nullptr)
    {
        // An expectation cannot stop a constructor, so a failed merge is reported and construction
        // carries on; the null check on the collection below keeps the probe pass from touching
        // it.
        EXPECT_TRUE(ArtTest::MergeDocuments({document}, set));
        const AssetObjects::ArtDefCollection* collection = set.FindCollection("GameLighting", "TimeOfDay");
        // Counts over all keyframes, not per keyframe. With nine lights in A and three in B, A
        // receives probes 0 to 8 and B receives 9 to 11.
        uint32_t next = 0;
        if (collection != nullptr && probes != nullptr)
            collection->ForEachElement([&](AssetObjects::ArtDefElement& keyframe) {
                if (const AssetObjects::ArtDefCollection* lights = keyframe.FindChildCollection("CubeLights"))
                    lights->ForEachElement([&](AssetObjects::ArtDefElement& light) {
                        auto* value = static_cast<AssetObjects::BLPEntryValue*>(light.m_Fields.FindValue("Light"));
                        // Once the probes run out, the remaining lights keep whatever entry the
                        // document gave them.
                        if (value != nullptr && next < probes->size())
                            value->m_pEntry = &(*probes)[next++];
                    });
            });
        // Must come after the pointers are set, because configuring is what turns the art into
        // keyframes and their lights.
        lighting.Configure(set);
    }
    const TimeOfDayKeyframe* Find(const char* name) const { return lighting.FindKeyframe(Platform::HashString(name)); }
    // Declared before the lighting so that it is destroyed after it; members are destroyed in
    // reverse order.
    AssetObjects::ArtDefSet set;
    GameLighting lighting;
};

// Makes n distinguishable probes. The cube handle 100 + i tells a test which probe landed in which
// slot, so 109 is probe 9.
std::vector<GameEnvironmentEntry> Probes(uint32_t n)
{
    std::vector<GameEnvironmentEntry> probes(n);
    for (uint32_t i = 0; i < n; ++i)
    {
        probes[i].m_hCube = static_cast<uint16_t>(100 + i);
        // With band 0 equal to one in each channel, the summed band 0 of a lighting result is
        // simply the sum of the light weights.
        probes[i].m_kSHCoeffs.DC[0] = probes[i].m_kSHCoeffs.DC[1] = probes[i].m_kSHCoeffs.DC[2] = 1.0f;
        // Bands 1 and 2 too, unlike per channel, so the ambient's dot sees every coefficient.
        for (uint32_t k = 0; k < 4; ++k)
        {
            // The green term depends on the probe's index as well as on k, so adding up the wrong
            // probes changes the result even where the weights agree.
            probes[i].m_kSHCoeffs.R0[k] = 0.01f * float(k + 1);
            probes[i].m_kSHCoeffs.G1[k] = -0.02f * float(k + i);
            probes[i].m_kSHCoeffs.B0[k] = 0.03f * float(3 - k);
        }
    }
    return probes;
}

// Runs the Python model and reads its output as lines of a name and three numbers. Reading stops
// at the first line that does not parse, so later names would be absent from the map rather than
// zero.
std::map<std::string, ZhqVector3> Reference()
{
    std::map<std::string, ZhqVector3> values;
    const std::string python = WorldViewTest::PythonWith("math");
    EXPECT_FALSE(python.empty());
    int status = 0;
    const std::string output =
        WorldViewTest::RunCapturingOutput(python + " " SCENE_GRAPHICS_FIXTURES_DIR "/time_of_day_reference.py", status);
    // The script's output is attached to the failure, so a Python error message shows up in the
    // test log.
    EXPECT_EQ(status, 0) << output;
    std::istringstream lines(output);
    std::string name;
    ZhqVector3 v;
    while (lines >> name >> v.x >> v.y >> v.z)
        values[name] = v;
    return values;
}

// Compares per component. A tolerance of 0 asks for equal values, though it still accepts 0
// against -0, and a NaN on either side fails because the difference is then not within any
// tolerance.
void ExpectNear(const ZhqVector3& a, const ZhqVector3& b, const std::string& what, float tolerance = 2e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// Checks sun directions, blended directions and the tint against numbers computed outside this
// program, so a mistake shared by the evaluator and a C++ copy of its maths cannot hide.
TEST(TimeOfDay, SunAndBlendMatchTheReferenceModel)
{
    const std::map<std::string, ZhqVector3> reference = Reference();
    const Art art(Document(
        Element("Sun", "",
                Curve("SunZenith", "Zenith", {{0, 10}, {12, 60}, {24, 10}}) +
                    Curve("SunAzimuth", "Azimuth", {{0, -90}, {24, 90}}) +
                    Curve("SunTilt", "Tilt", {{0, 5}, {24, -5}})) +
        Element("Wrap", "",
                Curve("SunZenith", "Zenith", {{0, 90}}) + Curve("SunAzimuth", "Azimuth", {{0, 170}, {10, -170}})) +
        Element("Up", "", Curve("SunZenith", "Zenith", {{0, 0}})) +
        Element("Tilted", "", Curve("SunZenith", "Zenith", {{0, 120}})) +
        Element("Tint", "",
                CollectionXml("FOWTintColor", ElementXml("T", FloatXml("Time", 0) + RGB("Color", 255, 128, 0))))));
    ASSERT_EQ(art.lighting.GetKeyframeCount(), 5u);
    struct Case
    {
        const char* keyframe;
        float hour;
        const char* name;
    };
    // Each name must match one printed by the Python script. Hour 30 lies past the last key at 24.
    // The Wrap azimuth runs from 170 to -170 in ten hours, and its samples tell the way across 180
    // from the way through 0: half way, at hour 5, these give 180 and 0.
    static constexpr Case kSuns[] = {{"Sun", 0.0f, "sun0"},       {"Sun", 3.5f, "sun3.5"},  {"Sun", 12.0f, "sun12"},
                                     {"Sun", 18.25f, "sun18.25"}, {"Sun", 30.0f, "sun30"},  {"Wrap", 2.5f, "wrap2.5"},
                                     {"Wrap", 5.0f, "wrap5"},     {"Wrap", 7.5f, "wrap7.5"}};
    for (const Case& c : kSuns)
    {
        // Stops with the missing name here; otherwise at() would throw and the log would not say
        // which case was absent.
        ASSERT_TRUE(reference.count(c.name)) << c.name;
        ZhqVector3 direction;
        art.Find(c.keyframe)->EvaluateSun(c.hour, &direction, nullptr);
        ExpectNear(direction, reference.at(c.name), c.name);
    }

    LightEnvironmentEvaluator evaluator;
    const TimeOfDayKeyframe* up = art.Find("Up");
    const TimeOfDayKeyframe* tilted = art.Find("Tilted");
    LightEnvironment environment;
    ZhqVector3 u, v;
    // The unblended directions of both keyframes, kept so that the ends of the blend can be
    // compared with them exactly.
    up->EvaluateSun(0, &u, nullptr);
    tilted->EvaluateSun(0, &v, nullptr);
    for (const char* name : {"slerp0.25", "slerp0.5"})
    {
        // The blend factor is read from the name: "slerp" is five letters, so "slerp0.25" gives
        // 0.25. The name and the factor therefore cannot drift apart.
        const float t = std::stof(std::string(name).substr(5));
        evaluator.EvaluateBlend(environment, up, 0.0f, tilted, 0.0f, t);
        ExpectNear(environment.sunDirection, reference.at(name), name);
    }
    // At the ends the blend must return the keyframe's own direction with tolerance 0; a rounding
    // error from the interpolation would make the light jump when a blend starts or finishes.
    evaluator.EvaluateBlend(environment, up, 0.0f, tilted, 0.0f, 0.0f);
    ExpectNear(environment.sunDirection, u, "t = 0", 0.0f);
    evaluator.EvaluateBlend(environment, up, 0.0f, tilted, 0.0f, 1.0f);
    ExpectNear(environment.sunDirection, v, "t = 1", 0.0f);

    // The only tint key is at hour 0 and the sample is at hour 3, so this also shows that a single
    // key holds beyond its own hour.
    evaluator.Evaluate(environment, art.Find("Tint"), 3.0f);
    ExpectNear(environment.fowTint, reference.at("tint"), "tint", 1e-5f);
    // Without tint keys a keyframe tints white.
    evaluator.Evaluate(environment, up, 3.0f);
    // White is the neutral tint, so art without these keys leaves colours unchanged when
    // multiplied by it.
    ExpectNear(environment.fowTint, {1, 1, 1}, "no tint keys", 0.0f);
}

// Exposure is the exponential of the curve's value, so a value of 0 gives 1 and a value of 1 gives
// about 2.718. A keyframe without an exposure curve, and no keyframe at all, both give the neutral
// 1.
TEST(TimeOfDay, ExposureSunColourAndMissingKeyframes)
{
    const Art art(Document(Element("Zero", "", Curve("Exposure", "ExposureValue", {{0, 0}, {24, 0}})) +
                           Element("One", "",
                                   Curve("Exposure", "ExposureValue", {{0, 1}}) +
                                       CollectionXml("SunColor", SunColor(12, 2, 4, 6) + SunColor(0, 0, 0, 0)))) +
                  Element("None", ""));
    LightEnvironmentEvaluator evaluator;
    LightEnvironment environment;
    // The same environment is reused for every evaluation in this test, so a field left over from
    // an earlier call would show up in the later checks.
    evaluator.Evaluate(environment, art.Find("Zero"), 5.0f);
    EXPECT_FLOAT_EQ(environment.exposure, 1.0f);
    evaluator.Evaluate(environment, art.Find("One"), 6.0f);
    EXPECT_FLOAT_EQ(environment.exposure, std::exp(1.0f));
    // Keys sorted by hour: half way from black to (2, 4, 6).
    ExpectNear(environment.sunColor, {1, 2, 3}, "sun colour", 1e-6f);
    evaluator.Evaluate(environment, art.Find("None"), 6.0f);
    EXPECT_FLOAT_EQ(environment.exposure, 1.0f);
    // A null keyframe is valid input: the light is black, the direction is the zero vector and
    // there are no cubes, but the exposure stays 1.
    evaluator.Evaluate(environment, nullptr, 6.0f);
    ExpectNear(environment.sunColor, {0, 0, 0}, "no keyframe", 0.0f);
    ExpectNear(environment.sunDirection, {0, 0, 0}, "no keyframe", 0.0f);
    EXPECT_FLOAT_EQ(environment.exposure, 1.0f);
    EXPECT_EQ(environment.cubeCount, 0u);

    // A set that lacks the TimeOfDay collection configures to no keyframes, and a lookup by hash
    // then returns null.
    const Art empty(ArtTest::ArtDefDocument("GameLighting", ""));
    EXPECT_EQ(empty.lighting.GetKeyframeCount(), 0u);
    EXPECT_EQ(empty.lighting.FindKeyframe(Platform::HashString("One")), nullptr);
    // The name lookup accepts null and gives a printable placeholder, so callers may pass the
    // result of a failed search.
    EXPECT_STREQ(GameLighting::GetKeyframeName(nullptr), "<null>");
    EXPECT_STREQ(GameLighting::GetKeyframeName(art.Find("One")), "One");
}

// Covers the fixed number of slots in a light environment: which lights and colour keys survive
// when there are too many, and how two keyframes share the slots in a blend.
TEST(TimeOfDay, ProbesAndColourKeysOfOneKeyframeAndOfABlend)
{
    // Exactly as many probes as the two keyframes have lights: handles 100 to 108 go to A and 109
    // to 111 to B.
    std::vector<GameEnvironmentEntry> probes = Probes(12);
    // A: nine lights of positive weight; B: three, the second of weight 0.
    const Art art(
        Document(Element("A", FloatXml("ShadowMapBias", 2.0f),
                         CubeLights(9, [](uint32_t i) { return 0.1f * float(i + 1); }) +
                             ColorKeys({{"Warm", 0.5f}, {"Cool", 0.2f}, {"Dusk", 0.9f}})) +
                 Element("B", FloatXml("ShadowMapBias", 4.0f),
                         CubeLights(3, [](uint32_t i) { return i == 1 ? 0.0f : 1.0f; }) + ColorKeys({{"Cool", 0.4f}}))),
        &probes);
    const TimeOfDayKeyframe* a = art.Find("A");
    const TimeOfDayKeyframe* b = art.Find("B");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    LightEnvironmentEvaluator evaluator;
    LightEnvironment environment;
    evaluator.Evaluate(environment, a, 1.0f);
    // Nine lights compete for eight slots and the first eight in document order win. The ninth is
    // dropped although its weight, 0.9, is the largest, so cube lights are not ranked by weight.
    ASSERT_EQ(environment.cubeCount, 8u);
    for (uint32_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(environment.cubeTextures[i], 100 + i);
        EXPECT_FLOAT_EQ(environment.cubeWeights[i], 0.1f * float(i + 1));
    }
    // The summed band 0 of eight probes (0.1 + ... + 0.8 = 3.6), lit from above.
    EXPECT_NEAR(environment.probe.DC[0], 3.6f, 1e-5f);
    EXPECT_GT(environment.ambientColor.x, 0.0f);
    // The ambient is the probe set's irradiance straight up, to the last bit of the library's dot.
    Types::SHQuadratic_RGB basis, up;
    // Repeats the ambient calculation by hand: the upward direction as a harmonic basis, convolved
    // with the cosine lobe, then dotted with the summed probe.
    Types::SHQuadratic_RGB::ProjectDirection(basis, ZhqVector3{0.0f, 0.0f, 1.0f});
    Types::SHQuadratic_RGB::ConvolveCosine(up, basis);
    const ZhqVector3 ambient = Types::SHQuadratic_RGB::Dot(environment.probe, up);
    // EXPECT_EQ on floats is deliberate: reordering the additions in the evaluator's dot could
    // change the last bit and fail here.
    EXPECT_EQ(environment.ambientColor.x, ambient.x);
    EXPECT_EQ(environment.ambientColor.y, ambient.y);
    EXPECT_EQ(environment.ambientColor.z, ambient.z);
    // Unknown keys give texture 7 each; the weakest of three (0.2) is dropped.
    ASSERT_EQ(environment.colorKeyCount, 2u);
    // The surviving keys stay in document order, 0.5 before 0.9, rather than being sorted by
    // weight.
    EXPECT_FLOAT_EQ(environment.colorKeyWeights[0], 0.5f);
    EXPECT_FLOAT_EQ(environment.colorKeyWeights[1], 0.9f);
    EXPECT_EQ(environment.colorKeyTextures[0], ColorKeys::kNoColorKeyTexture);

    // t = 0: A's constants; A fills all eight slots, so none of B's lights are left room.
    evaluator.EvaluateBlend(environment, a, 1.0f, b, 1.0f, 0.0f);
    // The bias belongs to the first keyframe at t = 0; the swapped blend below gives 4, the bias
    // of B.
    EXPECT_FLOAT_EQ(environment.shadowMapBias, 2.0f);
    EXPECT_EQ(environment.cubeCount, 8u);
    // The same texture (7) of both merges into one entry.
    ASSERT_EQ(environment.colorKeyCount, 1u);
    // A's two surviving keys count fully at t = 0 and B's counts for nothing, so the merged weight
    // is 0.5 + 0.9 = 1.4. A lone keyframe does not merge: the same two keys took two entries
    // above.
    EXPECT_FLOAT_EQ(environment.colorKeyWeights[0], 1.4f);

    // B first (probes 9 to 11): its two active lights, then A's first six, at weight 0.
    evaluator.EvaluateBlend(environment, b, 1.0f, a, 1.0f, 0.0f);
    ASSERT_EQ(environment.cubeCount, 8u);
    EXPECT_EQ(environment.cubeTextures[0], 109);
    // Handle 110 is missing because that light's own weight is 0, which frees its slot for another
    // light.
    EXPECT_EQ(environment.cubeTextures[1], 111);
    EXPECT_EQ(environment.cubeTextures[2], 100);
    EXPECT_EQ(environment.cubeTextures[7], 105);
    EXPECT_FLOAT_EQ(environment.cubeWeights[0], 1.0f);
    // A's lights keep their slots even though the blend scales them to 0. Only a light whose own
    // weight is 0 is skipped, so the set of cubes does not change at the moment a blend begins.
    EXPECT_FLOAT_EQ(environment.cubeWeights[2], 0.0f);
    EXPECT_FLOAT_EQ(environment.shadowMapBias, 4.0f);
    EXPECT_FLOAT_EQ(environment.exposure, 1.0f);
}

// Bad numbers, unknown or empty key names, an empty curve and far too many lights must all end in
// finite values, whatever hour is asked for.
TEST(TimeOfDay, HostileArtGivesFiniteLighting)
{
    // One probe for each of the hundred lights, so the limit of eight is what cuts them down, not
    // a shortage of probes.
    std::vector<GameEnvironmentEntry> probes = Probes(100);
    Art art(Document(Element("Bad", FloatXml("DefaultTime", 1.0f),
                             Curve("SunZenith", "Zenith", {{0, 45}, {6, 1}}) + Curve("SunAzimuth", "Azimuth", {}) +
                                 Curve("Exposure", "ExposureValue", {{0, 5000}}) +
                                 CubeLights(100, [](uint32_t) { return 1.0f; }) +
                                 ColorKeys({{"Nowhere", 1.0f}, {"Neither", 2.0f}, {"", 3.0f}}) +
                                 CollectionXml("SunColor", SunColor(0, 1, 1, 1)))),
            &probes);
    // Make points and values that no document writer would: NaN and infinity.
    const AssetObjects::ArtDefElement* element = art.set.FindElement("TimeOfDay", "Bad");
    ASSERT_NE(element, nullptr);
    // The values are overwritten in the merged set, after the constructor has already configured
    // the lighting once from the unspoiled art.
    element->FindChildCollection("SunZenith")->ForEachElement([](AssetObjects::ArtDefElement& point) {
        static_cast<AssetObjects::FloatValue*>(point.m_Fields.FindValue("Zenith"))->m_fValue = std::nanf("");
    });
    element->FindChildCollection("SunColor")->ForEachElement([](AssetObjects::ArtDefElement& key) {
        static_cast<AssetObjects::FloatValue*>(key.m_Fields.FindValue("Red_Intensity"))->m_fValue = INFINITY;
    });
    static_cast<AssetObjects::FloatValue*>(element->m_Fields.FindValue("DefaultTime"))->m_fValue = -INFINITY;
    // Configuring again on the same object replaces the earlier keyframes, so pointers from Find
    // must be fetched after this call, as is done below.
    art.lighting.Configure(art.set);
    EXPECT_EQ(art.lighting.GetSkippedPoints(), 4u); // two zenith points, one sun colour, DefaultTime
    const TimeOfDayKeyframe* bad = art.Find("Bad");
    ASSERT_NE(bad, nullptr);
    // Both zenith points were NaN, so none is left; a curve of no points must still evaluate. The
    // rejected infinite default time falls back to 0.
    EXPECT_EQ(bad->zenith.count, 0u);
    EXPECT_EQ(bad->defaultTime, 0.0f);

    LightEnvironmentEvaluator evaluator;
    LightEnvironment environment;
    auto finite = [](const LightEnvironment& e) {
        const float* f = &e.sunColor.x;
        for (int i = 0; i < 12; ++i)
            if (!std::isfinite(f[i]))
                return false;
        return std::isfinite(e.exposure) && std::isfinite(e.probe.DC[0]) && std::isfinite(e.lightMapWeight);
    };
    // Hours before the day, far beyond it and not a number at all. The exposure value of 5000
    // matters here too: its plain exponential overflows a float, so finite results need it bounded
    // first.
    for (float hour : {0.0f, 12.0f, -3.0f, 1e30f, std::nanf("")})
    {
        evaluator.Evaluate(environment, bad, hour);
        EXPECT_TRUE(finite(environment)) << hour;
        EXPECT_EQ(environment.cubeCount, 8u);
        // A blend must also cope with a missing keyframe on either side, where one of the two sun
        // directions is the zero vector.
        evaluator.EvaluateBlend(environment, bad, hour, nullptr, hour, 0.5f);
        EXPECT_TRUE(finite(environment)) << hour;
        evaluator.EvaluateBlend(environment, nullptr, hour, bad, hour, 0.5f);
        EXPECT_TRUE(finite(environment)) << hour;
    }
}

// The keyframes keep where their curves and colour keys were last sampled. Walking the hour
// forwards, back, across the day's end and past both ends, a blend and a single keyframe of
// kept hints light exactly as the same art sampled with no hints.
void ForgetHints(const TimeOfDayKeyframe& keyframe)
{
    // The keyframe is const and its hints can still be written, because they are a search aid and
    // not part of the art. Resetting them forces the next sample to start from the beginning.
    keyframe.hints = {};
    for (uint32_t i = 0; i < keyframe.cubeLightCount; ++i)
        keyframe.cubeLights[i].weightHint = 0;
    for (uint32_t i = 0; i < keyframe.colorKeyCount; ++i)
        keyframe.colorKeys[i].weightHint = 0;
}

// Compares bits, not values, so even 0 against -0 counts as a difference. Whole arrays are
// compared, unused slots included, which means the evaluator must leave those alike as well. The
// shadow map bias is not part of the comparison.
void ExpectSameLighting(const LightEnvironment& a, const LightEnvironment& b, const std::string& what)
{
    const auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    EXPECT_TRUE(same(a.sunColor, b.sunColor)) << what;
    EXPECT_TRUE(same(a.sunDirection, b.sunDirection)) << what;
    EXPECT_TRUE(same(a.ambientColor, b.ambientColor)) << what;
    EXPECT_TRUE(same(a.fowTint, b.fowTint)) << what;
    EXPECT_TRUE(same(a.probe, b.probe)) << what;
    EXPECT_TRUE(same(a.cubeTextures, b.cubeTextures) && same(a.cubeWeights, b.cubeWeights)) << what;
    EXPECT_EQ(a.cubeCount, b.cubeCount) << what;
    EXPECT_TRUE(same(a.exposure, b.exposure) && same(a.lightMapWeight, b.lightMapWeight)) << what;
    EXPECT_EQ(a.colorKeyCount, b.colorKeyCount) << what;
    EXPECT_TRUE(same(a.colorKeyTextures, b.colorKeyTextures) && same(a.colorKeyWeights, b.colorKeyWeights)) << what;
}

// A hint may speed up the search for a key but must never alter the result, so two copies of the
// same art are evaluated side by side, one remembering and one made to forget.
TEST(TimeOfDay, KeptHintsLightAsFreshOnesWhereverTheHourMoves)
{
    // Three lights in each of two keyframes: probes 0 to 2 go to Dawn and 3 to 5 to Dusk.
    std::vector<GameEnvironmentEntry> probes = Probes(6);
    // The second point falls at hour 4, 5 or 6 depending on the light, so at a given hour the
    // lights can sit in different segments and one shared hint would not do.
    std::string lights;
    for (uint32_t i = 0; i < 3; ++i)
        lights += Element("L" + std::to_string(i), Entry("Light", "Probe" + std::to_string(i)),
                          Curve("WeightCurve", "Weight", {{0, 0}, {4.0f + float(i), 1}, {12, 0.5f}, {20, 0}}));
    // The curves have different key hours and counts, so each needs its own hint. The shift alters
    // only the noon zenith and tilt: for Dusk, shifted by 7, they are 32 and -17 instead of 25 and
    // -10.
    const auto keyframe = [&](const std::string& name, float shift) {
        return Element(
            name, "",
            Curve("SunZenith", "Zenith", {{0, 150}, {6, 90}, {12, 25 + shift}, {18, 90}, {24, 150}}) +
                Curve("SunAzimuth", "Azimuth", {{0, 170}, {8, -170}, {16, 10}, {24, 170}}) +
                Curve("SunTilt", "Tilt", {{0, 10}, {12, -10 - shift}, {24, 10}}) +
                Curve("Exposure", "ExposureValue", {{2, 0.5f}, {12, 1}, {22, 0.25f}}) +
                Curve("LightMapWeight", "Weight", {{0, 0}, {10, 1}, {14, 1}, {24, 0}}) +
                CollectionXml("SunColor", SunColor(0, 0.1f, 0.1f, 0.2f) + SunColor(6, 0.9f, 0.6f, 0.4f) +
                                              SunColor(12, 1, 1, 0.9f) + SunColor(18, 0.9f, 0.5f, 0.4f)) +
                CollectionXml("FOWTintColor", ElementXml("T", FloatXml("Time", 3) + RGB("Color", 255, 128, 0)) +
                                                  ElementXml("T", FloatXml("Time", 15) + RGB("Color", 0, 64, 255))) +
                CollectionXml("CubeLights", lights) +
                CollectionXml("ColorKeys",
                              Element("K", Entry("Key", "Warm"), Curve("WeightCurve", "Weight", {{5, 1}, {19, 0}})) +
                                  Element("K", Entry("Key", "Cool"),
                                          Curve("WeightCurve", "Weight", {{0, 0}, {9, 1}, {23, 0.5f}}))));
    };
    const std::string document = Document(keyframe("Dawn", 0.0f) + keyframe("Dusk", 7.0f));
    // Two separate objects, because the hints live in the keyframes; with one object, forgetting
    // would also wipe the hints under test. Sharing the probes is harmless, since both only need
    // the same input.
    const Art kept(document, &probes), fresh(document, &probes);
    const TimeOfDayKeyframe* keptA = kept.Find("Dawn");
    const TimeOfDayKeyframe* keptB = kept.Find("Dusk");
    const TimeOfDayKeyframe* freshA = fresh.Find("Dawn");
    const TimeOfDayKeyframe* freshB = fresh.Find("Dusk");
    ASSERT_TRUE(keptA && keptB && freshA && freshB);
    ASSERT_EQ(keptA->cubeLightCount, 3u);

    LightEnvironmentEvaluator evaluator;
    LightEnvironment withHints, withoutHints;
    // Small steps cross the key at hour 6, then come a jump forwards, a jump back, the step from
    // 23.9 to 0.1, and hours beyond both ends. The order matters, since each hour starts from the
    // hints the one before it left.
    const float walk[] = {5.5f, 5.6f, 5.99f, 6.0f, 6.01f, 11.0f, 3.0f, 23.9f, 0.1f, 0.0f, 24.0f, 30.0f, -2.0f, 12.0f};
    for (const float hour : walk)
    {
        const std::string what = "hour " + std::to_string(hour);
        evaluator.EvaluateBlend(withHints, keptA, hour, keptB, hour, 0.3f);
        ForgetHints(*freshA);
        ForgetHints(*freshB);
        evaluator.EvaluateBlend(withoutHints, freshA, hour, freshB, hour, 0.3f);
        ExpectSameLighting(withHints, withoutHints, "blend, " + what);

        // Dusk is sampled again on its own, with the hints the blend has just left in it.
        evaluator.Evaluate(withHints, keptB, hour);
        // Needed a second time, because the blend above has already moved the fresh copy's hints.
        ForgetHints(*freshB);
        evaluator.Evaluate(withoutHints, freshB, hour);
        ExpectSameLighting(withHints, withoutHints, "one keyframe, " + what);

        // The sun colour and tint keys alone, from a hint the last hour left.
        uint32_t hint = keptA->hints.sunColor;
        // The hint passed is a local copy, so whatever sampling writes to it does not reach the
        // keyframe and cannot affect the next hour of the walk.
        const ZhqVector3 colour = Lighting::SampleColorKeys(keptA->sunColorKeys, keptA->sunColorKeyCount, hour, &hint);
        const ZhqVector3 searched = Lighting::SampleColorKeys(keptA->sunColorKeys, keptA->sunColorKeyCount, hour);
        EXPECT_TRUE(std::memcmp(&colour, &searched, sizeof colour) == 0) << what;
    }
}

// The sun's angles in every quarter turn, both signs, past 8192 radians and past a million:
// the direction against the rotations taken in double precision.
TEST(TimeOfDay, SunDirectionHoldsForAnglesOfEveryQuarterAndSize)
{
    // Includes float values of a quarter and half of pi, where a reduction to quarter turns may
    // pick either neighbour, and 8191, just below the size at which the larger cases begin.
    const float kAngles[] = {-1.0e6f, -9000.0f,   -7.1f, -3.9f, -2.4f, -1.2f, -0.3f, 0.0f,   0.4f,    0.7853982f,
                             1.3f,    1.5707964f, 2.2f,  3.0f,  3.9f,  5.5f,  6.2f,  100.0f, 8191.0f, 1.0e6f};
    // Twenty zenith angles against four tilts (-3.9, an eighth of a turn, 3.9 and a million) make
    // eighty cases.
    for (const float zenithAngle : kAngles)
        for (const float tiltAngle : {kAngles[3], kAngles[9], kAngles[14], kAngles[19]})
        {
            const ValueCurve::Point zenithPoint{0.0f, zenithAngle}, tiltPoint{0.0f, tiltAngle},
                azimuthPoint{0.0f, 2.5f};
            // Built by hand, so the angles go in as radians with no art loading in between. The
            // curves point at the local points above, which must stay alive until the sun has been
            // evaluated.
            TimeOfDayKeyframe keyframe;
            keyframe.zenith = {1, &zenithPoint};
            keyframe.tilt = {1, &tiltPoint};
            keyframe.azimuth = {1, &azimuthPoint};
            ZhqVector3 direction;
            keyframe.EvaluateSun(0.0f, &direction, nullptr);
            // The doubles are taken from the floats, not from the decimal literals, so both sides
            // rotate by exactly the same angle; near a million the two could differ by more than
            // the tolerance allows.
            const double z = zenithAngle, t = tiltAngle, a = 2.5;
            // Straight up is tipped by the zenith angle, then rolled by the tilt, then turned
            // about the vertical by the azimuth. Zenith 0 with tilt 0 gives (0, 0, 1); a zenith of
            // a quarter turn gives (cos a, sin a, 0).
            const double x = std::sin(z), y = -std::cos(z) * std::sin(t);
            const ZhqVector3 expected{float(x * std::cos(a) - y * std::sin(a)),
                                      float(x * std::sin(a) + y * std::cos(a)), float(std::cos(z) * std::cos(t))};
            ExpectNear(direction, expected,
                       "zenith " + std::to_string(zenithAngle) + " tilt " + std::to_string(tiltAngle), 1e-6f);
        }
}

// Spherical interpolation divides by the sine of the angle between the directions, which is 0 for
// equal and for opposite ones, so those cases need the linear blend, scaled back to unit length.
TEST(TimeOfDay, EqualAndOppositeSunDirectionsBlendLinearlyAndStayUnit)
{
    struct Case
    {
        ZhqVector3 u, v;
        float t;
        ZhqVector3 expected;
    };
    // For opposite directions at t = 0.25 the linear sum is 0.75 - 0.25 = 0.5 along x, which
    // normalises to (1, 0, 0); at 0.75 the sign flips. The last case is the ordinary one: half of
    // a right angle gives 0.7071 on each axis.
    const Case kCases[] = {
        {{0, 0, 1}, {0, 0, 1}, 0.3f, {0, 0, 1}},
        {{1, 0, 0}, {-1, 0, 0}, 0.25f, {1, 0, 0}},
        {{1, 0, 0}, {-1, 0, 0}, 0.75f, {-1, 0, 0}},
        {{0, 0, 0}, {0, 1, 0}, 0.5f, {0, 1, 0}}, // a missing keyframe's zero direction
        {{0, 0, 1}, {1, 0, 0}, 0.5f, {0.70710678f, 0, 0.70710678f}},
    };
    for (const Case& c : kCases)
        ExpectNear(Lighting::SlerpDirection(c.u, c.v, c.t), c.expected, "slerp", 1e-6f);
    // Exactly half way between opposites the sum is the zero vector, which has no direction to
    // normalise. No particular answer is required, only that no division by zero leaks out.
    const ZhqVector3 half = Lighting::SlerpDirection({1, 0, 0}, {-1, 0, 0}, 0.5f);
    EXPECT_TRUE(std::isfinite(half.x) && std::isfinite(half.y) && std::isfinite(half.z));
}

// Records are only added or updated, never removed, so an index once given to a name keeps that
// name across reloads.
TEST(ColorKeyTable, DuplicatesKeepOneRecordAndReloadsKeepTheirRecords)
{
    ColorKeys::ColorKeyTable table;
    EXPECT_EQ(table.GetTexture(0), 7);
    EXPECT_EQ(table.GetTexture(Platform::HashString("Warm")), 7);
    const uint32_t warm = Platform::HashString("Warm"), cool = Platform::HashString("Cool");
    // "Warm" appears twice in one batch. The first record wins, so its texture is 20 and the later
    // 22 is ignored.
    table.Update({{warm, "Warm", 20}, {cool, "Cool", 21}, {warm, "Warm", 22}});
    ASSERT_EQ(table.GetCount(), 2u);
    EXPECT_EQ(table.GetTexture(warm), 20);
    EXPECT_EQ(table.GetTexture(cool), 21);
    // A later batch behaves differently from a duplicate within one: "Cool" is updated in place,
    // still at index 1, and "Warm" stays although this batch does not mention it.
    table.Update({{cool, "Cool", 31}});
    ASSERT_EQ(table.GetCount(), 2u);
    EXPECT_EQ(table.GetNameHash(1), cool);
    EXPECT_EQ(table.GetTexture(cool), 31);
    EXPECT_EQ(table.GetTexture(0), 7);

    // More names than one block; the table stops at its capacity.
    std::vector<ColorKeys::LoadedKey> many;
    // Ten names more than the capacity, with two records already in the table, so the last twelve
    // find no room. The modulo keeps the texture number within 16 bits.
    for (uint32_t i = 0; i < ColorKeys::ColorKeyTable::kBlockRecords * ColorKeys::ColorKeyTable::kMaxBlocks + 10; ++i)
        many.push_back({1000 + i, "k", static_cast<uint16_t>(i % 60000)});
    table.Update(many);
    EXPECT_EQ(table.GetCount(), ColorKeys::ColorKeyTable::kBlockRecords * ColorKeys::ColorKeyTable::kMaxBlocks);
    EXPECT_EQ(table.GetTexture(1000 + 300), 300);
    // Filling the table to its limit must not push out earlier records; "Warm" still has the
    // texture from the very first batch.
    EXPECT_EQ(table.GetTexture(warm), 20);
}

// Registers the UI events and collects each line sent to the debug console, so a test can compare
// what a command printed.
class ColorKeyConsole : public testing::Test
{
protected:
    // The event types are registered before the listener subscribes to one of them. The line
    // buffer outlives each test, so it is cleared here.
    void SetUp() override
    {
        KilnUI::UIEventSystem::RegisterEvents();
        Events::Subscribe<UIEvent::DebugConsoleOutput>(Events::ListenerDelegate(nullptr, &OnPrinted));
        Printed().clear();
    }
    void TearDown() override
    {
        Events::DestroySystems();
        KilnUI::UIEventSystem::ResetForTests();
    }
    // A static buffer, since the listener is subscribed with a null context and has no fixture
    // object to write to.
    static std::vector<std::string>& Printed()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    // Makes a string of its own from the payload text, so the line remains after the event record
    // is gone.
    static void OnPrinted(void*, const void* payload)
    {
        Printed().emplace_back(static_cast<const UIEvent::UIE_DebugConsoleOutputData*>(payload)->m_szText);
    }
    // Runs one command and returns the lines it printed. Output is queued as events, so it must be
    // published before it can be read; the swap then empties the buffer for the next command.
    std::vector<std::string> Run(std::vector<const char*> words, const std::vector<std::string>& names, bool handled)
    {
        EXPECT_EQ(ColorKeys::RunConsoleCommand(words.data(), uint32_t(words.size()), names), handled);
        KilnUI::UIEventSystem::Publish();
        std::vector<std::string> lines;
        lines.swap(Printed());
        return lines;
    }
};

TEST_F(ColorKeyConsole, ListNamesInAnyCaseAndHelpOnlyInLowerCase)
{
    const std::vector<std::string> names = {"Warm", "Cool"};
    // With no names loaded the command still counts as handled; it just prints nothing.
    EXPECT_TRUE(Run({"colorkey", "listnames"}, {}, true).empty());
    EXPECT_EQ(Run({"ColorKey", "LISTNAMES"}, names, true), names);
    // Both words ignore case, and words after them are ignored.
    EXPECT_EQ(Run({"COLORKEY", "listNames", "extra"}, names, true), names);
    const std::vector<std::string> help = Run({"help"}, names, true);
    ASSERT_EQ(help.size(), 4u);
    EXPECT_EQ(help[1], "ColorKeySystem CONSOLE COMMANDS");
    // Unlike the other command, "help" must match in lower case. An unhandled command must also
    // print nothing.
    EXPECT_TRUE(Run({"HELP"}, names, false).empty());
    EXPECT_TRUE(Run({"colorkey"}, names, false).empty());
    EXPECT_TRUE(Run({"colorkey", "list"}, names, false).empty());
    // No words at all is valid input and is simply not handled, so the command must check the
    // count before it reads a word.
    EXPECT_TRUE(Run({}, names, false).empty());
}

TEST_F(ColorKeyConsole, TheSystemAnswersConsoleEventsOnlyWhileSetUp)
{
    // Sends text the way the console does, through the event queue. Two publishes are needed
    // because the handler's own output is queued while the first one is being delivered.
    auto post = [](const char* text) {
        {
            // Queued when the record goes out of scope.
            auto record = Events::Queue<UIEvent::DebugConsoleInput>();
            ASSERT_TRUE(record);
            std::snprintf(record->m_szText, sizeof record->m_szText, "%s", text);
        }
        KilnUI::UIEventSystem::Publish(); // the input reaches the handler
        KilnUI::UIEventSystem::Publish(); // its lines reach the console
    };
    ColorKeySystem_Setup();
    ColorKeySystem_Setup(); // once listening, set-up again adds no second handler
    post("help");
    // Four lines is one copy of the help; a second handler would have printed eight.
    EXPECT_EQ(Printed().size(), 4u);
    Printed().clear();
    post("colorkey listnames");
    EXPECT_TRUE(Printed().empty()) << "no colour-key art loaded";
    EXPECT_EQ(ColorKeySystem_GetTexture(0), ColorKeys::kNoColorKeyTexture);
    // After shutdown the event still goes out, but nothing may answer it.
    ColorKeySystem_Shutdown();
    post("help");
    EXPECT_TRUE(Printed().empty());
}

// Adds nothing to the renderer fixture; a class of its own gives these tests their own suite name.
class GameLightingResources : public WorldViewRendererTest
{
};

TEST_F(GameLightingResources, SetupResizeAndShutdown)
{
    // The program's object: set-up registers it by name for the whole run.
    GameLighting& lighting = GameLighting::Get();
    // A requested shadow map size of 0 becomes 1, so there is still a texture to bind even with
    // shadows switched on.
    ASSERT_TRUE(lighting.Setup("../../Assets", true, 0, 40));
    EXPECT_EQ(lighting.GetShadowMapSize(), 1u);
    lighting.Shutdown();

    // With shadows off, the requested 512 is remembered as the size, yet the textures are created
    // one texel wide, as the records below show.
    ASSERT_TRUE(lighting.Setup("../../Assets", false, 512, 40));
    EXPECT_EQ(lighting.GetShadowMapSize(), 512u);
    EXPECT_EQ(lighting.GetOpacityShadowMapFormat(), 61u);
    EXPECT_EQ(lighting.GetCubes().levelCount, 3u);
    // Kept to compare after the resize; entries 0, 1 and 4 are the shadow map, the opacity map and
    // the depth target.
    const uint16_t handles[] = {lighting.GetShadowMapTexture(), lighting.GetOpacityShadowMap(),
                                lighting.GetBeckmanLUT(), lighting.GetGGXLUT(), lighting.GetShadowDepthTarget()};
    for (uint16_t handle : handles)
        EXPECT_NE(handle, 0);
    Graphics::TextureRecord record;
    ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(lighting.GetOpacityShadowMap(), record));
    EXPECT_EQ(record.width, 1u);
    ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(lighting.GetShadowMapTexture(), record));
    EXPECT_EQ(record.width, 1u);
    const uint8_t* beckmann = Graphics::Renderer::GetTextureBytes(lighting.GetBeckmanLUT());
    ASSERT_NE(beckmann, nullptr);
    EXPECT_EQ(beckmann[0], 255);

    // The switch alone is followed by an explicit resize, which is what brings the textures to the
    // remembered 512.
    lighting.SetShadowsEnabled(true);
    lighting.ResizeShadowMaps();
    // The maps are resized behind the same handles, so anyone who stored a handle earlier can go
    // on using it.
    EXPECT_EQ(lighting.GetShadowMapTexture(), handles[0]);
    EXPECT_EQ(lighting.GetOpacityShadowMap(), handles[1]);
    EXPECT_EQ(lighting.GetShadowDepthTarget(), handles[4]);
    ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(lighting.GetOpacityShadowMap(), record));
    EXPECT_EQ(record.width, 512u);
    ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(lighting.GetShadowMapTexture(), record));
    EXPECT_EQ(record.width, 512u);

    lighting.Shutdown();
    // Handles go back to 0, the value that means no texture, so a stale one cannot be mistaken for
    // a live resource after shutdown.
    EXPECT_EQ(lighting.GetShadowMapTexture(), 0);
    EXPECT_EQ(lighting.GetGGXLUT(), 0);
    EXPECT_EQ(lighting.GetCubes().texture, 0);
    EXPECT_EQ(lighting.GetShadowMapSize(), 0u);
    // A second game creates everything again.
    ASSERT_TRUE(lighting.Setup("../../Assets", true, 256, 40));
    EXPECT_NE(lighting.GetGGXLUT(), 0);
    EXPECT_NE(lighting.GetCubes().texture, 0);
    ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(lighting.GetShadowMapTexture(), record));
    // Set up with shadows on, the map has its full width at once and needs no separate resize.
    EXPECT_EQ(record.width, 256u);
    // The registry holds the probe library under this name, not the lighting object itself.
    EXPECT_EQ(NamedObjectRegistry::Get().Find("GameLighting"), &lighting.GetProbeLibrary());
    // The render globals hand the world view these, not maps of their own.
    const RenderGlobalsLightingHandles globals = RenderGlobals::GetLightingHandles();
    EXPECT_EQ(globals.shadowMap, lighting.GetShadowMapTexture());
    EXPECT_EQ(globals.opacityShadowMap, lighting.GetOpacityShadowMap());
    EXPECT_EQ(globals.beckmanLUT, lighting.GetBeckmanLUT());
    EXPECT_EQ(globals.ggxLUT, lighting.GetGGXLUT());
    EXPECT_EQ(globals.shadowDepthTarget, lighting.GetShadowDepthTarget());
    EXPECT_TRUE(RenderGlobals::AreShadowsOn());
    lighting.SetShadowsEnabled(false);
    EXPECT_FALSE(RenderGlobals::AreShadowsOn());
    // The object is shared by the whole program, so it is shut down here to leave no textures
    // behind for other tests.
    lighting.Shutdown();
}

// The console's time-of-day configurations are the keyframes of the run tree's lighting art,
// and follow a reload of it.
TEST(GameLightingConfigurations, TheRenderGlobalsListTheRunTreesKeyframes)
{
    // Opened as binary so that the text reaches the parser byte for byte, without line-ending
    // conversion.
    std::ifstream file(BASE_ARTDEFS_DIR "/GameLighting.artdef", std::ios::binary);
    ASSERT_TRUE(file.good());
    std::ostringstream text;
    text << file.rdbuf();
    AssetObjects::ArtDefSet runTree;
    ASSERT_TRUE(ArtTest::MergeDocuments({text.str()}, runTree));
    GameLighting& lighting = GameLighting::Get();
    // The render globals must already point at this object; otherwise the list checked below would
    // not come from the art configured here.
    ASSERT_EQ(RenderGlobals::GetLighting(), &lighting);
    lighting.Configure(runTree);
    // Configuring does not touch the debug settings itself; the per-frame step copies the keyframe
    // list over, so it has to run after each Configure.
    RenderGlobals::PerFrame();
    // A reference into the live settings, which a later per-frame step may refill; the last check
    // therefore fetches the list again.
    const std::vector<RenderDebugSettings::TimeOfDayConfig>& configs = GetRenderDebugSettings().timeOfDayConfigs;
    ASSERT_EQ(configs.size(), 1u);
    EXPECT_EQ(configs[0].name, "DEFAULT_LIGHTING");
    EXPECT_EQ(configs[0].hash, Platform::HashString("DEFAULT_LIGHTING"));
    EXPECT_NE(GetRenderDebugSettings().FindTimeOfDayConfig(configs[0].hash), nullptr);

    AssetObjects::ArtDefSet none;
    // An empty set removes all keyframes, and the next per-frame step must clear the list rather
    // than keep the old names. The shared object is left without keyframes when the test ends.
    lighting.Configure(none);
    RenderGlobals::PerFrame();
    EXPECT_TRUE(GetRenderDebugSettings().timeOfDayConfigs.empty());
}
} // namespace TimeOfDayLightingTests

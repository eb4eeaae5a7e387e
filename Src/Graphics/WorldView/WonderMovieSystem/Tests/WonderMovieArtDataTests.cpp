// The "WonderMovie" art: defaults, references to curves and time-lapse settings, sorted and
// cleaned curve points, globals kept when missing, and the attachments of an asset.
#include "BLP/AssetObjects/ArtDefSet.h"
#include "BLP/Entries/LandmarkEntry.h"
#include "BLP/Values/ValueKinds.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "Graphics/WorldView/WonderMovieSystem/WonderMovieArtData.h"
#include "Platform/TextHash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>

namespace WonderMovieArtTests
{
using namespace ArtTest;
using WonderMovies::WonderMovieArtData;
using WonderMovies::WonderMovieCullMode;

std::string Int(const std::string& param, int value)
{
    return "<Element class=\"AssetObjects::IntValue\"><m_nValue>" + std::to_string(value) +
           "</m_nValue><m_ParamName text=\"" + param + "\"/></Element>";
}
std::string Bool(const std::string& param, bool value)
{
    return "<Element class=\"AssetObjects::BoolValue\"><m_bValue>" + std::string(value ? "true" : "false") +
           "</m_bValue><m_ParamName text=\"" + param + "\"/></Element>";
}
std::string Rgb(const std::string& param, int r, int g, int b)
{
    return "<Element class=\"AssetObjects::RGBValue\"><m_r>" + std::to_string(r) + "</m_r><m_g>" + std::to_string(g) +
           "</m_g><m_b>" + std::to_string(b) + "</m_b><m_ParamName text=\"" + param + "\"/></Element>";
}
std::string Reference(const std::string& param, const std::string& element)
{
    return "<Element class=\"AssetObjects::ArtDefReferenceValue\"><m_ElementName text=\"" + element +
           "\"/><m_RootCollectionName text=\"\"/><m_ParamName text=\"" + param + "\"/></Element>";
}
// Takes the number as text so that \"nan\" and \"inf\" can be written into a document.
std::string RawFloat(const std::string& param, const std::string& text)
{
    return "<Element class=\"AssetObjects::FloatValue\"><m_fValue>" + text + "</m_fValue><m_ParamName text=\"" + param +
           "\"/></Element>";
}
// An element with a "Curve" child of (time, value) points given as text.
std::string CurveElement(const std::string& name, const std::string& valueName,
                         const std::vector<std::pair<std::string, std::string>>& points)
{
    std::string elements;
    int i = 0;
    for (const auto& [time, value] : points)
        elements += ElementXml("P" + std::to_string(i++), RawFloat("Time", time) + RawFloat(valueName, value));
    return "<Element><m_ChildCollections>" + CollectionXml("Curve", elements) + "</m_ChildCollections><m_Name text=\"" +
           name + "\"/><m_Fields><m_Values/></m_Fields></Element>";
}

// A failed ASSERT leaves only this helper, not the calling test, which then goes on with art not
// configured by this call.
void Configure(WonderMovieArtData& art, const std::string& collections)
{
    AssetObjects::ArtDefSet set;
    ASSERT_TRUE(MergeDocuments({ArtDefDocument("WonderMovie", collections)}, set));
    art.Configure(set);
}

// The points are out of order on purpose: WIDE starts with its last time, and DUSK adds a NaN
// time, an infinite value and two points at time 0.25. FAST carries a negative duration.
const std::string kCurves =
    CollectionXml("FOVCurves", CurveElement("WIDE", "FOV", {{"1", "40"}, {"0", "60"}, {"0.5", "50"}})) +
    CollectionXml(
        "TimeOfDayCurves",
        CurveElement("DUSK", "TimeOfDay",
                     {{"0.75", "18"}, {"nan", "3"}, {"0.25", "inf"}, {"0.25", "9"}, {"0.25", "10"}, {"0", "6"}})) +
    CollectionXml("TimeLapse", ElementXml("FAST", FloatXml("WaterScale", 2.0f) + FloatXml("RampDownLength", -3.0f) +
                                                      Bool("UseRandom", true)));

// Three definitions cover the cases: one with no fields, one with every reference resolvable, and
// one naming a curve that does not exist.
TEST(WonderMovieArt, DefinitionsTakeDefaultsAndResolveTheirReferences)
{
    WonderMovieArtData art;
    Configure(art,
              kCurves +
                  CollectionXml("WonderMovie",
                                ElementXml("BUILDING_PLAIN", "") +
                                    ElementXml("BUILDING_DUSK",
                                               Reference("TimeOfDayCurve", "DUSK") + Reference("FOVCurve", "WIDE") +
                                                   Reference("TimeLapse", "FAST") + Rgb("TintColor", 255, 51, 0) +
                                                   Int("MinVisualProgress", 5) + Bool("FlattensTerrain", true)) +
                                    ElementXml("BUILDING_LOST", Reference("TimeOfDayCurve", "NOON"))) +
                  CollectionXml("Globals", ElementXml("G", FloatXml("TerrainFlattening", 0.5f))));
    // The definition with the unknown curve is still kept; only its reference ends up null.
    ASSERT_EQ(art.GetDefs().size(), 3u);
    const auto* plain = art.FindDef(Platform::HashString("BUILDING_PLAIN"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->tint[0], 1.0f);
    EXPECT_EQ(plain->tint[1], 1.0f);
    EXPECT_EQ(plain->tint[2], 1.0f);
    EXPECT_EQ(plain->fovCurve, nullptr);
    EXPECT_EQ(plain->timeOfDayCurve, nullptr);
    EXPECT_EQ(plain->asset, nullptr) << "stored without an asset";
    // The plain element sets none of these, so 10, 90 and 25 are the defaults. The dusk one below
    // replaces the first with 5.
    EXPECT_EQ(plain->minVisualProgress, 10);
    EXPECT_EQ(plain->maxVisualProgress, 90);
    EXPECT_EQ(plain->unitHiddenThreshold, 25);
    EXPECT_FALSE(plain->flattensTerrain);

    const auto* dusk = art.FindDef(Platform::HashString("BUILDING_DUSK"));
    ASSERT_NE(dusk, nullptr);
    ASSERT_NE(dusk->fovCurve, nullptr);
    ASSERT_NE(dusk->timeOfDayCurve, nullptr);
    ASSERT_NE(dusk->timeLapse, nullptr);
    // Colour bytes are divided by 255, so 51 reads as 0.2.
    EXPECT_EQ(dusk->tint[1], 51.0f / 255.0f);
    EXPECT_EQ(dusk->tint[2], 0.0f);
    EXPECT_EQ(dusk->minVisualProgress, 5);
    EXPECT_TRUE(dusk->flattensTerrain);
    EXPECT_EQ(dusk->timeLapse->waterScale, 2.0f);
    EXPECT_EQ(dusk->timeLapse->rampDownLength, 0.0f) << "a negative duration reads as 0";
    EXPECT_TRUE(dusk->timeLapse->useRandom);

    // Points sorted by time; the non-finite ones left out.
    const ValueCurve& fov = dusk->fovCurve->curve;
    // Given as 40, 60, 50 at times 1, 0 and 0.5, the points must come out as 60, 50, 40.
    ASSERT_EQ(fov.count, 3u);
    EXPECT_EQ(fov.points[0].y, 60.0f);
    EXPECT_EQ(fov.points[2].y, 40.0f);
    const ValueCurve& hour = dusk->timeOfDayCurve->curve;
    // Six points go in; the NaN time and the infinite value drop out, leaving times 0, 0.25, 0.25
    // and 0.75.
    ASSERT_EQ(hour.count, 4u);
    for (uint32_t i = 1; i < hour.count; ++i)
        EXPECT_LE(hour.points[i - 1].x, hour.points[i].x);
    EXPECT_EQ(hour.Sample(0.0f), 6.0f);
    // Time 1 lies past the last point at 0.75, so the curve must hold its final value.
    EXPECT_EQ(hour.Sample(1.0f), 18.0f);
    // Two points share this time, with values 9 and 10, and interpolating between them would
    // divide by a zero span. The test leaves open which value is returned and asks only that it is
    // finite.
    EXPECT_TRUE(std::isfinite(hour.Sample(0.25f)));

    const auto* lost = art.FindDef(Platform::HashString("BUILDING_LOST"));
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(lost->timeOfDayCurve, nullptr) << "a curve the art does not have";
    EXPECT_EQ(art.FindDef(Platform::HashString("BUILDING_NONE")), nullptr);

    EXPECT_EQ(art.GetTerrainFlattening(), 0.5f);
    // The Globals element sets only TerrainFlattening, so this one has to come from its default.
    EXPECT_EQ(art.GetTimeOfDayTransitionDuration(), 1.0f) << "the global's own default";

    // Configured again without "Globals" or curves: globals kept, everything else re-read.
    Configure(art, CollectionXml("WonderMovie", ElementXml("BUILDING_PLAIN", "")));
    EXPECT_EQ(art.GetTerrainFlattening(), 0.5f);
    EXPECT_EQ(art.GetTimeOfDayTransitionDuration(), 1.0f);
    EXPECT_TRUE(art.GetFovCurves().empty());
    // One definition, not four: the second call replaces the earlier list instead of adding to it.
    ASSERT_EQ(art.GetDefs().size(), 1u);
}

// Strings that outlive the cook data built from them.
struct Strings
{
    // A deque does not move its elements when it grows at the end, so the pointers handed out
    // earlier stay valid. A vector would break them.
    BLP::PackageString* Make(const char* text) { return &pool.emplace_back(text); }
    std::deque<BLP::PackageString> pool;
};

class NamedAssets final : public AssetObjects::BLPEntryResolver
{
public:
    const void* Resolve(const char* library, const char*, const char* entry) override
    {
        // The resolver's own address merely stands for a found asset; the test compares it with
        // null and never looks inside.
        return std::string(library) == "Props" && std::string(entry) != "Missing" ? this : nullptr;
    }
};

// Each row of the table varies the asset, cull mode, follow mode and connection, to show which
// points are kept and how the mode texts are read.
TEST(WonderMovieArt, AttachmentsKeepResolvedAssetsAndRoadsWithTheirModes)
{
    Strings strings;
    struct Point
    {
        const char* name;
        const char* asset; // entry name in "Props"; null: no "Asset"
        const char* cull;
        const char* follow;
        const char* connection;
    };
    const Point table[] = {
        {"Statue", "Statue", "IMPORTANT", "None", nullptr}, {"Gate", "Missing", "OPTIONAL", nullptr, "ROAD"},
        {"Lamp", "Missing", "IMPORTANT", nullptr, "RIVER"}, {"Flag", "Flag", "optional", "Average Height", nullptr},
        {"Path", nullptr, nullptr, nullptr, "ROAD"},
    };
    std::vector<AttachmentPointCookData> points(std::size(table));
    auto text = [&](BLP::ValueSet& set, const char* param, const char* value) {
        // A null text adds no value at all, so the parameter is absent rather than empty.
        if (!value)
            return;
        auto* v = new BLP::StringValue();
        v->m_pParamName = strings.Make(param);
        v->m_pValue = strings.Make(value);
        set.AddValue(v);
    };
    for (size_t i = 0; i < std::size(table); ++i)
    {
        points[i].m_pName = strings.Make(table[i].name);
        if (table[i].asset)
        {
            auto* asset = new BLP::BLPEntryValue();
            asset->m_pParamName = strings.Make("Asset");
            asset->m_pXLPClass = strings.Make("Props"); // no library name: the class names it
            asset->m_pEntryName = strings.Make(table[i].asset);
            points[i].m_ValueSet.AddValue(asset);
        }
        text(points[i].m_ValueSet, "Cull Mode", table[i].cull);
        text(points[i].m_ValueSet, "TerrainFollowMode", table[i].follow);
        text(points[i].m_ValueSet, "ConnectionType", table[i].connection);
    }
    NamedAssets resolver;
    const auto attachments =
        WonderMovies::ReadWonderMovieAttachments(points.data(), uint32_t(points.size()), &resolver);
    // Four of five remain: Gate's asset is missing too, but its ROAD connection keeps it, while
    // Lamp's RIVER does not count as a road.
    ASSERT_EQ(attachments.size(), 4u) << "the lamp resolves nothing and is no road";
    // In table order without the lamp, so Flag is entry 2. Its lower-case \"optional\" matches no
    // cull mode and reads as None, and only the follow mode \"None\" turns terrain following off.
    const struct
    {
        const char* name;
        bool asset;
        WonderMovieCullMode cull;
        bool noFollow;
        bool road;
    } expected[] = {
        {"Statue", true, WonderMovieCullMode::Important, true, false},
        {"Gate", false, WonderMovieCullMode::Optional, false, true},
        {"Flag", true, WonderMovieCullMode::None, false, false},
        {"Path", false, WonderMovieCullMode::None, false, true},
    };
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        // Adds the attachment's name to any failure inside the loop, where the index alone would
        // say little.
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(attachments[i].name, expected[i].name);
        EXPECT_EQ(attachments[i].asset != nullptr, expected[i].asset);
        EXPECT_EQ(attachments[i].cullMode, expected[i].cull);
        EXPECT_EQ(attachments[i].noTerrainFollow, expected[i].noFollow);
        EXPECT_EQ(attachments[i].road, expected[i].road);
    }
    // Without a resolver no asset can be found, so only the two roads, Gate and Path, are left.
    EXPECT_TRUE(WonderMovies::ReadWonderMovieAttachments(points.data(), uint32_t(points.size()), nullptr).size() == 2u);
}
} // namespace WonderMovieArtTests

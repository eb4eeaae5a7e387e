/*
 * Checks how route art definitions become descriptions, segments, layers and doodads, and what is
 * reported when they are faulty. LoadedArt merges XML documents, resolves their references and
 * loads them through a reader that NamedEntries supplies, so no asset package is needed: an entry
 * is just its name, and a texture's size is read from that name. The fixture file is dumped as
 * JSON and compared with a Python script's own reading of it, while small documents built in the
 * tests cover single edge cases. The last checks use the program's own consumer and library
 * reader.
 */
#include "Graphics/Common/Tests/PythonOracle.h"
#include "Graphics/WorldView/Routes/RouteArtConsumer.h"
#include "Graphics/WorldView/Routes/RouteArtData.h"
#include "Graphics/ArtDefs/Tests/ArtDefXmlBuilders.h"

#include "BLP/AssetObjects/Values.h"
#include "Graphics/ArtDefs/AssetLibraryRegistry.h"
#include "Graphics/Libraries/RouteDecalMaterialLibrary.h"
#include "Platform/TextHash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <unistd.h>

namespace RouteArtDataTests
{
using namespace WorldView;

// Lookups go by the hash of a type's name, so the tests can name types as the art does.
uint32_t H(const char* name)
{
    return Platform::HashString(name);
}

// Package entries stand in as their interned names; a name ending "_WxH" is a material of
// that texture size.
struct NamedEntries
{
    // The loaded art keeps pointers to these strings. A map never moves its elements when others
    // are added, so the pointers hold as long as this object lives, and one name gives one
    // pointer.
    std::map<std::string, std::string> names;
    // All bits set means that sizes come from the names. Any other value, 0 included, is the
    // packed size of every material.
    uint32_t fixedSize = 0xFFFFFFFFu;

    // The reader's callback for package entries; the context is the NamedEntries that Reader put
    // in. A missing field and a field of another type both give null, and the type test is what
    // makes the cast below valid.
    static const void* Entry(const AssetObjects::ValueSet& fields, const char* name, void* context)
    {
        const AssetObjects::Value* value = fields.FindValue(name);
        if (!value || value->m_eType != AssetObjects::ValueType::BLP_ENTRY)
            return nullptr;
        const auto& entry = static_cast<const AssetObjects::BLPEntryValue&>(*value);
        auto& names = static_cast<NamedEntries*>(context)->names;
        const std::string text = entry.m_EntryName.c_str();
        // When the name is already there, emplace adds nothing and returns the existing element,
        // so the same pointer comes back.
        return &names.emplace(text, text).first->second;
    }
    // Packs the height in the upper 16 bits and the width in the lower: "Mat_17x17" gives (17 <<
    // 16) | 17 = 1114129. Without a fixed size the material must be a pointer that Entry returned,
    // because it is read as a string.
    static uint32_t Size(const void* material, void* context)
    {
        const auto* self = static_cast<NamedEntries*>(context);
        if (self->fixedSize != 0xFFFFFFFFu)
            return self->fixedSize;
        unsigned w = 0, h = 0;
        const std::string& name = *static_cast<const std::string*>(material);
        // The last underscore is taken, so a name may have others before its size. A name with no
        // underscore, or with no two numbers after it, has size 0.
        const size_t cut = name.rfind('_');
        if (cut == std::string::npos || std::sscanf(name.c_str() + cut + 1, "%ux%u", &w, &h) != 2)
            return 0;
        return (h << 16) | (w & 0xFFFFu);
    }
    // The reader holds the address of this object, which must outlive it and stay where it is.
    RouteArtReader Reader() { return {Entry, Size, this}; }
};

std::string FixturePath()
{
    return std::string(ROUTES_TEST_DATA_DIR) + "/Routes.artdef";
}

// A loaded art with everything it points into. The entries are declared before the art, so they
// are destroyed after it.
struct LoadedArt
{
    NamedEntries entries;
    AssetObjects::ArtDefSet set;
    RouteArtData art;

    explicit LoadedArt(const std::vector<std::string>& documents)
    {
        // An ASSERT cannot be used in a constructor, so a failed merge is recorded and the load
        // still runs.
        EXPECT_TRUE(ArtTest::MergeDocuments(documents, set));
        AssetObjects::ResolveReferences(set);
        art.Load(set, entries.Reader());
    }
};

// Only for entries that NamedEntries made, since it reads them as strings. Null stays null, which
// Quoted writes as JSON null and EXPECT_STREQ can compare.
const char* Name(const void* entry)
{
    return entry ? static_cast<const std::string*>(entry)->c_str() : nullptr;
}

// Both texts must match exactly. It tells that a report is there, not how often; tests that care
// about the number look at the size of Reports().
bool HasReport(const RouteArtData& art, const std::string& summary, const std::string& location)
{
    for (const RouteArtReport& report : art.Reports())
        if (report.summary == summary && report.location == location)
            return true;
    return false;
}

// The description table in the independent check's shape.
std::string Quoted(const char* text)
{
    // Nothing is escaped, so the names must hold no quotes or backslashes.
    return text ? "\"" + std::string(text) + "\"" : "null";
}
std::string Number(double value)
{
    char text[64];
    // Nine significant digits are enough to get any float back exactly: 0.1f is written as
    // 0.100000001, and the script's comparison loses nothing to rounding.
    std::snprintf(text, sizeof(text), "%.9g", value);
    return text;
}
std::string DumpDescription(const RouteDescription& d)
{
    std::ostringstream out;
    // Types are held as hashes. FindRouteName turns them back into text and gives null for a hash
    // whose name was never registered.
    out << "{\"type\":" << Quoted(FindRouteName(d.typeHash)) << ",\"width\":" << Number(d.width)
        << ",\"priority\":" << d.priority << ",\"segments\":[";
    for (size_t s = 0; s < d.segments.size(); ++s)
    {
        const RouteSegment& segment = d.segments[s];
        out << (s ? "," : "") << "{\"type\":" << int(segment.type) << ",\"state\":" << int(segment.state)
            << ",\"maxWidth\":" << Number(segment.maxWidth) << ",\"maxTileLength\":" << Number(segment.maxTileLength)
            << ",\"layers\":[";
        // Layers that are not present are skipped, so the comma depends on what was written before
        // and not on the layer's index.
        bool first = true;
        for (const RouteLayer& l : segment.layers)
        {
            if (!l.present)
                continue;
            out << (first ? "" : ",") << "{\"material\":" << Quoted(Name(l.material)) << ",\"u1\":" << Number(l.u1)
                << ",\"v1\":" << Number(l.v1) << ",\"u2\":" << Number(l.u2) << ",\"v2\":" << Number(l.v2)
                << ",\"du\":" << Number(l.du) << ",\"dv\":" << Number(l.dv) << ",\"aspect\":" << Number(l.aspect)
                << ",\"width\":" << Number(l.width) << ",\"tileLength\":" << Number(l.tileLength)
                << ",\"height\":" << Number(l.heightOffset) << ",\"tiled\":" << int(l.tiled)
                << ",\"uvsByPoint\":" << int(l.uvsByPoint) << "}";
            first = false;
        }
        out << "]}";
    }
    out << "],\"internal\":[";
    for (size_t i = 0; i < d.internalDoodads.size(); ++i)
        out << (i ? "," : "") << "{\"asset\":" << Quoted(Name(d.internalDoodads[i].asset))
            << ",\"type\":" << int(d.internalDoodads[i].type) << "}";
    out << "],\"transitions\":[";
    for (size_t i = 0; i < d.transitionDoodads.size(); ++i)
    {
        const RouteTransitionDoodad& t = d.transitionDoodads[i];
        out << (i ? "," : "") << "{\"asset\":" << Quoted(Name(t.asset)) << ",\"type\":" << int(t.type)
            << ",\"length\":" << Number(t.transitionLength) << ",\"contours\":" << int(t.contoursToRoad)
            << ",\"scale\":" << int(t.scaleToGap) << ",\"other\":" << Quoted(FindRouteName(t.otherRouteType))
            << ",\"atDestination\":" << int(t.atDestination) << "}";
    }
    out << "]}";
    return out.str();
}
std::string DumpArt(const RouteArtData& art)
{
    std::string out = "{\"table\":[";
    for (size_t i = 0; i < art.Table().size(); ++i)
        out += (i ? "," : "") + DumpDescription(*art.Table()[i].second);
    out += "],\"default\":";
    // The built-in description is told by its address, not its type: a description in the art may
    // itself be of type "DISABLED", and that one is dumped in full.
    out += art.Default() == &art.BuiltIn() ? std::string("\"DISABLED\"") : DumpDescription(*art.Default());
    return out + "}";
}

// The script gets the fixture and the dump, reads the fixture by itself and compares the two. On a
// mismatch the failure shows its output together with the dump.
TEST(RouteArtData, FixtureMatchesAnIndependentReading)
{
    LoadedArt loaded({ArtXml::ReadFile(FixturePath())});
    const std::string python = WorldViewTest::PythonWith("json");
    ASSERT_FALSE(python.empty());
    // mkstemp writes the file's real name over the six X, so this has to be a writable array and
    // not a pointer to a literal.
    char path[] = "/tmp/route_art_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::string dump = DumpArt(loaded.art);
    ASSERT_EQ(write(fd, dump.data(), dump.size()), static_cast<ssize_t>(dump.size()));
    close(fd);
    int status = 0;
    const std::string output = WorldViewTest::RunCapturingOutput(
        python + " " + ROUTES_TEST_FIXTURES_DIR + "/route_art_check.py " + FixturePath() + " " + path, status);
    // Removed before the results are checked, so a mismatch leaves no file behind.
    unlink(path);
    EXPECT_EQ(status, 0) << output << "\n" << dump;
    // The exit status alone would also accept a script that found nothing to compare; the count
    // rules that out.
    EXPECT_NE(output.find("matched 3 descriptions"), std::string::npos) << output;
}

// Checks by hand what the fixture holds on purpose: replaced, incomplete and faulty elements next
// to sound ones. A lookup that finds nothing gives the built-in description and not null, so
// "found" is tested against its address.
TEST(RouteArtData, FixtureEdgeCases)
{
    LoadedArt loaded({ArtXml::ReadFile(FixturePath())});
    const RouteArtData& art = loaded.art;
    const RouteDescription* road = art.FindDescriptionByHash(H("ROUTE_ROAD"));
    const RouteDescription* rail = art.FindDescriptionByHash(H("ROUTE_RAIL"));
    const RouteDescription* canal = art.FindDescriptionByHash(H("ROUTE_CANAL"));
    ASSERT_NE(road, &art.BuiltIn());
    ASSERT_NE(rail, &art.BuiltIn());
    // Asserted, not expected: the rows below take the addresses of segments 0 to 2, and segment 3
    // is read after them.
    ASSERT_EQ(road->segments.size(), 4u);

    // "DISABLED" and unknown types draw with the built-in description, not the default.
    EXPECT_EQ(art.FindDescriptionByHash(H("DISABLED")), &art.BuiltIn());
    EXPECT_EQ(art.FindDescriptionByHash(H("ROUTE_UNKNOWN")), &art.BuiltIn());
    EXPECT_EQ(art.FindDescriptionByHash(0), &art.BuiltIn());
    ASSERT_NE(art.Default(), &art.BuiltIn());
    EXPECT_FLOAT_EQ(art.Default()->width, 2.5f) << "the default may itself be a DISABLED description";
    // A later description of a type replaces the earlier one.
    EXPECT_FLOAT_EQ(canal->width, 5.0f);
    // Road, rail and canal: the replaced canal description leaves no second entry.
    EXPECT_EQ(art.Table().size(), 3u);

    // What is expected of a segment: how many of its layer places are in use, and the far texture
    // corner and aspect of the first one.
    struct Row
    {
        const char* what;
        const RouteSegment* segment;
        uint32_t layers;
        float u2, v2, aspect;
    };
    // The corners are written as texels over the texture's span, so the third place of a row such
    // as 10 / 64 shows the art's own numbers.
    const Row rows[] = {
        // Sorted by height: the base (1.0) before the edge (2.0).
        {"sorted", &road->segments[0], 2, 128.0f / 256.0f, 64.0f / 128.0f, 2.0f},
        // Two layers at one height: the first kept; its UVs were outside, so the whole texture.
        {"equal heights", &road->segments[1], 1, 1.0f, 1.0f, 2.0f},
        // No material: the built-in piece.
        {"built-in piece", &road->segments[2], 1, 1.0f, 1.0f, 0.0f},
        // A zero-width rectangle: aspect 1.
        {"zero width", &rail->segments[0], 1, 10.0f / 64.0f, 30.0f / 32.0f, 1.0f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // The flag is 0 or 1, so the sum is the number of layers in use.
        uint32_t present = 0;
        for (const RouteLayer& layer : row.segment->layers)
            present += layer.present;
        EXPECT_EQ(present, row.layers);
        EXPECT_FLOAT_EQ(row.segment->layers[0].u2, row.u2);
        EXPECT_FLOAT_EQ(row.segment->layers[0].v2, row.v2);
        EXPECT_FLOAT_EQ(row.segment->layers[0].aspect, row.aspect);
    }
    // EXPECT_STREQ with null passes only when the other side is null too: the built-in piece has
    // no material.
    EXPECT_STREQ(Name(road->segments[2].layers[0].material), nullptr);
    // The art's height is scaled by a tenth: 1.0 in the file becomes an offset of 0.1.
    EXPECT_FLOAT_EQ(road->segments[0].layers[0].heightOffset, 0.1f);
    EXPECT_FLOAT_EQ(road->segments[0].maxTileLength, 20.0f);
    EXPECT_EQ(road->segments[3].type, RouteSegmentType::None) << "kept, though its type is unknown";
    // Type and state must both match. The result points into the description's own segments and is
    // null when no segment fits, as the next check shows.
    EXPECT_EQ(road->FindSegment(RouteSegmentType::TiledPath, RouteSegmentState::Pillaged), &road->segments[1]);
    EXPECT_EQ(road->FindSegment(RouteSegmentType::Transition, RouteSegmentState::Normal), nullptr);
    // More than four layers: four read, the report says so.
    EXPECT_EQ(rail->segments[1].layers[3].present, 1);
    EXPECT_FLOAT_EQ(rail->segments[1].layers[3].heightOffset, 0.4f);
    EXPECT_EQ(rail->segments[1].layers[0].uvsByPoint, 0) << "TileUVs set";

    // A report's summary names the kind of fault and the element; its location is the path to it
    // through file, collections and elements. A fault does not stop the load: SEG_BAD is reported
    // here and still stands among the road's four segments above.
    const std::string descs = "Routes.artdef/Route Descriptions/";
    const std::pair<const char*, std::string> reports[] = {
        {"BrokenRouteDesc-DESC_ROAD", descs + "DESC_ROAD/Route Segments/SEG_PILLAGED/Layers"},
        {"BrokenRoutePiece-PIECE_OUTSIDE", "Routes.artdef/RoutePieces/PIECE_OUTSIDE/( -4, 0 ), ( 300, 10 )"},
        {"BrokenRoutePiece-PIECE_NOMAT", "Routes.artdef/RoutePieces/PIECE_NOMAT"},
        {"BrokenRouteDesc-DESC_ROAD", descs + "DESC_ROAD/Route Segments/SEG_BAD"},
        {"BrokenRouteDesc-DESC_ROAD", descs + "DESC_ROAD/Route Segments/SEG_BAD/Layers/L_NOPIECE"},
        {"BrokenRouteDesc-DESC_RAIL", descs + "DESC_RAIL/Route Segments/SEG_RAIL_JOIN/Layers"},
        {"BrokenRouteDesc-DESC_BROKEN", descs + "DESC_BROKEN"},
        {"BrokenRouteDoodad-TR_NOWHERE", "Routes.artdef/Route Transition Doodads/TR_NOWHERE"},
        {"BrokenRouteDoodad-IN_BAD", "Routes.artdef/Route Internal Doodads/IN_BAD"},
    };
    for (const auto& [summary, location] : reports)
        EXPECT_TRUE(HasReport(art, summary, location)) << summary << " at " << location;

    // A transition doodad lands on both sides; a bridge of a type to itself twice on one.
    const RouteTransitionDoodad* toRail = road->FindTransitionDoodad(H("ROUTE_RAIL"), RouteTransitionType::Normal);
    // The one doodad between road and rail is found from either type. The road is its origin, so
    // atDestination is 0 there and 1 in the rail's list.
    const RouteTransitionDoodad* toRoad = rail->FindTransitionDoodad(H("ROUTE_ROAD"), RouteTransitionType::Normal);
    ASSERT_NE(toRail, nullptr);
    ASSERT_NE(toRoad, nullptr);
    EXPECT_EQ(toRail->atDestination, 0);
    EXPECT_EQ(toRoad->atDestination, 1);
    EXPECT_FLOAT_EQ(toRoad->transitionLength, 40.0f);
    // The last argument picks between the two entries that a road to road bridge has in the same
    // list; 1 gives the one at the destination.
    EXPECT_EQ(road->FindTransitionDoodad(H("ROUTE_ROAD"), RouteTransitionType::Bridge, 1)->atDestination, 1);
    EXPECT_STREQ(Name(road->FindInternalDoodad(RouteInternalDoodadType::Intersection)->asset), "RoadCross");
    EXPECT_EQ(road->FindInternalDoodad(RouteInternalDoodadType::Fadeout), nullptr);
}

// The debug switch changes what lookups return and leaves the table alone; loading into the same
// object again replaces the table.
TEST(RouteArtData, DebugReplacementAndReloads)
{
    LoadedArt loaded({ArtXml::ReadFile(FixturePath())});
    RouteArtData& art = loaded.art;
    art.SetDebugReplacement(true);
    // While the switch is on, even "DISABLED" and unknown types give the default, where they
    // otherwise give the built-in description.
    for (const char* type : {"ROUTE_ROAD", "ROUTE_RAIL", "DISABLED", "ROUTE_UNKNOWN"})
        EXPECT_EQ(art.FindDescriptionByHash(H(type)), art.Default()) << type;
    // The function turns the game's route type into a hash. This one ignores its argument, so the
    // 3 has no effect on the result.
    EXPECT_EQ(art.FindDescription(3, [](int32_t) { return H("ROUTE_ROAD"); }), art.Default());
    art.SetDebugReplacement(false);
    EXPECT_NE(art.FindDescription(3, [](int32_t) { return H("ROUTE_ROAD"); }), art.Default());

    // A reload without globals named "ROUTE_GLOBALS" keeps the built-in default; the name
    // table keeps what earlier loads entered.
    using namespace ArtXml;
    // The reference to DESC_ROAD stands in an element of another name, so it must not set the
    // default. The document has no descriptions at all, which should empty the table.
    const std::string document = ArtTest::ArtDefDocument(
        "WorldViewRoutes",
        Collection("RouteTypes", Element("ROUTE_ROAD")) +
            Collection(
                "RouteGlobals",
                Element("OTHER_GLOBALS",
                        "<Element class=\"AssetObjects::ArtDefReferenceValue\"><m_ElementName text=\"DESC_ROAD\"/>"
                        "<m_RootCollectionName text=\"Route Descriptions\"/><m_ParamName "
                        "text=\"Ref_DefaultRouteDesc\"/></Element>")));
    AssetObjects::ArtDefSet set;
    ASSERT_TRUE(ArtTest::MergeDocuments({document}, set));
    // The same object is loaded a second time, so the three descriptions of the fixture must be
    // gone afterwards.
    art.Load(set, loaded.entries.Reader());
    EXPECT_EQ(art.Default(), &art.BuiltIn());
    EXPECT_TRUE(art.Table().empty());
    EXPECT_STREQ(FindRouteName(H("DESC_CANAL")), "DESC_CANAL");
    // The first text registered for a hash stays; a later one is ignored.
    RegisterRouteName(H("DESC_CANAL"), "another text");
    EXPECT_STREQ(FindRouteName(H("DESC_CANAL")), "DESC_CANAL");
    // The names outlive any one art object and are shared by the tests of a run, so this name must
    // not be registered by another test.
    EXPECT_EQ(FindRouteName(H("NEVER_SEEN_ROUTE")), nullptr);
}

// An art object that has loaded nothing is already usable: its default is the built-in
// description, which gives a segment for each pair of the three types and three states.
TEST(RouteArtData, BuiltInDescription)
{
    const RouteArtData art;
    const RouteDescription& builtIn = art.BuiltIn();
    EXPECT_EQ(builtIn.typeHash, H("DISABLED"));
    EXPECT_FLOAT_EQ(builtIn.width, 6.0f);
    EXPECT_EQ(builtIn.priority, 101);
    ASSERT_EQ(builtIn.segments.size(), 9u);
    const RouteSegmentType types[] = {RouteSegmentType::Fadeout, RouteSegmentType::TiledPath,
                                      RouteSegmentType::Transition};
    const RouteSegmentState states[] = {RouteSegmentState::Normal, RouteSegmentState::Active,
                                        RouteSegmentState::Pillaged};
    // The states run fastest: segment 5 has type 5 / 3 = 1, TiledPath, and state 5 % 3 = 2,
    // Pillaged.
    for (size_t i = 0; i < 9; ++i)
    {
        const RouteSegment& segment = builtIn.segments[i];
        EXPECT_EQ(segment.type, types[i / 3]) << i;
        EXPECT_EQ(segment.state, states[i % 3]) << i;
        EXPECT_EQ(segment.layers[0].present, 1);
        EXPECT_EQ(segment.layers[1].present, 0);
        EXPECT_EQ(segment.layers[0].tiled, 1);
        EXPECT_FLOAT_EQ(segment.layers[0].tileLength, 6.0f);
        EXPECT_FLOAT_EQ(segment.maxWidth, 6.0f);
        EXPECT_FLOAT_EQ(segment.layers[0].u2, 1.0f);
    }
    EXPECT_EQ(art.Default(), &builtIn);
    EXPECT_TRUE(builtIn.internalDoodads.empty());
}

TEST(RouteArtData, PiecesOutsideOrWithoutATexture)
{
    // Textures too small to span, and any size for a rectangle the XML writes as NaN: the whole
    // texture and a finite aspect, never a division by zero.
    using namespace ArtXml;
    // Builds the shortest chain that ends in a layer: type ROUTE_X, description D, segment S,
    // layer L, piece P. Only the piece's second corner is given, with the same number for x and y.
    // "Mat" carries no size in its name, so the size comes from fixedSize.
    const auto pieceDocument = [](const std::string& corner) {
        const std::string coord = "<Element class=\"AssetObjects::Coord2DValue\"><m_x>" + corner + "</m_x><m_y>" +
                                  corner + "</m_y><m_ParamName text=\"DefaultUV_X2Y2\"/></Element>";
        const std::string entry = "<Element class=\"AssetObjects::BLPEntryValue\"><m_EntryName text=\"Mat\"/>"
                                  "<m_ParamName text=\"DefaultMaterial\"/></Element>";
        const std::string layer = Element("L", "<Element class=\"AssetObjects::ArtDefReferenceValue\"><m_ElementName "
                                               "text=\"P\"/><m_RootCollectionName text=\"RoutePieces\"/><m_ParamName "
                                               "text=\"RoutePiece\"/></Element>");
        const std::string segment =
            Element("S", Text("Segment Type", "TILED_PATH") + Text("State", "NORMAL"), Collection("Layers", layer));
        const std::string description =
            Element("D",
                    "<Element class=\"AssetObjects::ArtDefReferenceValue\"><m_ElementName text=\"ROUTE_X\"/>"
                    "<m_RootCollectionName text=\"RouteTypes\"/><m_ParamName text=\"Type\"/></Element>",
                    Collection("Route Segments", segment));
        return ArtTest::ArtDefDocument("WorldViewRoutes", Collection("RouteTypes", Element("ROUTE_X")) +
                                                              Collection("RoutePieces", Element("P", entry + coord)) +
                                                              Collection("Route Descriptions", description));
    };
    struct Row
    {
        const char* corner;
        uint32_t size;
        float u2, aspect;
        bool reported;
    };
    // The span is the size less one. Corner 8 in 17 x 17 texels gives 8 / 16 = 0.5. A 1 x 1
    // texture has span 0 and takes the whole texture without a report, while size 0 is reported.
    // The NaN corner takes the whole of 33 x 17, whose aspect is 32 / 16 = 2.
    const Row rows[] = {
        {"8", (17u << 16) | 17u, 0.5f, 1.0f, false},
        {"8", 0u, 1.0f, 1.0f, true},
        {"0", (1u << 16) | 1u, 1.0f, 1.0f, false},
        {"nan", (17u << 16) | 33u, 1.0f, 2.0f, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.corner) + " in " + std::to_string(row.size & 0xFFFF) + " x " +
                     std::to_string(row.size >> 16));
        // Made anew for each row and before the art, which points into it.
        NamedEntries entries;
        entries.fixedSize = row.size;
        AssetObjects::ArtDefSet set;
        ASSERT_TRUE(ArtTest::MergeDocuments({pieceDocument(row.corner)}, set));
        AssetObjects::ResolveReferences(set);
        RouteArtData art;
        art.Load(set, entries.Reader());
        const RouteDescription* description = art.FindDescriptionByHash(H("ROUTE_X"));
        ASSERT_NE(description, &art.BuiltIn());
        // at() throws on an empty list, which fails the test instead of reading past the end.
        const RouteLayer& layer = description->segments.at(0).layers[0];
        EXPECT_FLOAT_EQ(layer.u2, row.u2);
        EXPECT_FLOAT_EQ(layer.aspect, row.aspect);
        // The comparisons above already fail on a NaN, which equals nothing; v2 is not compared
        // with a number, so it is tested for itself.
        EXPECT_TRUE(std::isfinite(layer.v2));
        EXPECT_EQ(!art.Reports().empty(), row.reported);
    }
}

// Hostile numbers in the art (NaN, infinities, negative or absurd widths and lengths) are each
// reported once under their field and read as the field's default, so the roads stay finite.
TEST(RouteArtData, HostileValuesAreReportedAndTakeTheirDefaults)
{
    using namespace ArtXml;
    // The text goes into the XML as it is, so "nan", "inf" and "1e30" reach the art's reader
    // unparsed.
    const auto number = [](const std::string& name, const std::string& text) {
        return "<Element class=\"AssetObjects::FloatValue\"><m_fValue>" + text + "</m_fValue><m_ParamName text=\"" +
               name + "\"/></Element>";
    };
    // One description, one layer and one transition doodad, each with one number that a row can
    // spoil; the rest is sound, so a report can only come from the spoiled field.
    const auto document = [&](const std::string& width, const std::string& height, const std::string& length) {
        // Left open inside the parameter's name: "Type", "Origin" and "Destination" each complete
        // it below. The transition doodad therefore joins ROUTE_X to itself.
        const std::string type = "<Element class=\"AssetObjects::ArtDefReferenceValue\"><m_ElementName "
                                 "text=\"ROUTE_X\"/><m_RootCollectionName text=\"RouteTypes\"/><m_ParamName text=\"";
        // The size in the name gives the piece a sound texture, so it adds no report of its own
        // when read through NamedEntries.
        const std::string entry = "<Element class=\"AssetObjects::BLPEntryValue\"><m_EntryName text=\"Mat_17x17\"/>"
                                  "<m_ParamName text=\"DefaultMaterial\"/></Element>";
        const std::string model = "<Element class=\"AssetObjects::BLPEntryValue\"><m_EntryName text=\"Seam\"/>"
                                  "<m_ParamName text=\"Asset\"/></Element>";
        const std::string layer = Element("L", "<Element class=\"AssetObjects::ArtDefReferenceValue\"><m_ElementName "
                                               "text=\"P\"/><m_RootCollectionName text=\"RoutePieces\"/><m_ParamName "
                                               "text=\"RoutePiece\"/></Element>" +
                                                   number("Height", height));
        const std::string segment =
            Element("S", Text("Segment Type", "TILED_PATH") + Text("State", "NORMAL"), Collection("Layers", layer));
        const std::string description =
            Element("D", type + "Type\"/></Element>" + number("Width", width), Collection("Route Segments", segment));
        const std::string seam = Element("T", Text("Type", "NORMAL") + model + type + "Origin\"/></Element>" + type +
                                                  "Destination\"/></Element>" + number("TransitionLength", length));
        return ArtTest::ArtDefDocument("WorldViewRoutes", Collection("RouteTypes", Element("ROUTE_X")) +
                                                              Collection("RoutePieces", Element("P", entry)) +
                                                              Collection("Route Descriptions", description) +
                                                              Collection("Route Transition Doodads", seam));
    };
    const std::string layers = "Routes.artdef/Route Descriptions/D/Route Segments/S/Layers/L/Height";
    // The defaults are width 8, height 0 and transition length 80. A wanted width of 8 against
    // "-3" is thus the default, and a height of "2" is wanted as 0.2 because of the scale of a
    // tenth.
    const struct
    {
        const char* name;
        const char* width;
        const char* height;
        const char* length;
        float wantWidth, wantHeight, wantLength;
        std::string reportedAt; // empty: no report
    } rows[] = {
        {"sound values", "8", "2", "40", 8.0f, 0.2f, 40.0f, ""},
        {"NaN width", "nan", "2", "40", 8.0f, 0.2f, 40.0f, "Routes.artdef/Route Descriptions/D/Width"},
        {"negative width", "-3", "2", "40", 8.0f, 0.2f, 40.0f, "Routes.artdef/Route Descriptions/D/Width"},
        {"absurd width", "1e30", "2", "40", 8.0f, 0.2f, 40.0f, "Routes.artdef/Route Descriptions/D/Width"},
        {"infinite layer height", "8", "inf", "40", 8.0f, 0.0f, 40.0f, layers},
        {"negative layer height is sound", "8", "-2", "40", 8.0f, -0.2f, 40.0f, ""},
        {"NaN transition length", "8", "2", "nan", 8.0f, 0.2f, 80.0f,
         "Routes.artdef/Route Transition Doodads/T/TransitionLength"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        LoadedArt loaded({document(row.width, row.height, row.length)});
        const RouteDescription* description = loaded.art.FindDescriptionByHash(H("ROUTE_X"));
        ASSERT_NE(description, &loaded.art.BuiltIn());
        EXPECT_FLOAT_EQ(description->width, row.wantWidth);
        ASSERT_FALSE(description->segments.empty());
        EXPECT_FLOAT_EQ(description->segments[0].layers[0].heightOffset, row.wantHeight);
        // The layer takes its width from the description, so a bad width that slipped through
        // would show here as well.
        EXPECT_FLOAT_EQ(description->segments[0].layers[0].width, row.wantWidth);
        ASSERT_FALSE(description->transitionDoodads.empty());
        EXPECT_FLOAT_EQ(description->transitionDoodads[0].transitionLength, row.wantLength);
        if (row.reportedAt.empty())
        {
            // The message is evaluated only when the check fails, and then there is a first report
            // to read.
            EXPECT_TRUE(loaded.art.Reports().empty()) << loaded.art.Reports()[0].summary;
            continue;
        }
        // Has to hold before the first report is read below.
        ASSERT_EQ(loaded.art.Reports().size(), 1u) << "one report a fault";
        EXPECT_EQ(loaded.art.Reports()[0].location, row.reportedAt);
    }

    // The consumer names each fault once in ArtDef.log: here the width, and the piece whose
    // material no package holds.
    AssetObjects::ArtDefSet set;
    ASSERT_TRUE(ArtTest::MergeDocuments({document("nan", "2", "40")}, set));
    AssetObjects::ResolveReferences(set);
    // Must exist before Configure runs, as that call writes the lines counted below.
    ArtTest::LogCapture log;
    RouteArtConsumer consumer;
    consumer.Configure(set);
    EXPECT_EQ(log.Count(" Route art: BadRouteValue-D at Routes.artdef/Route Descriptions/D/Width"), 1u);
    EXPECT_EQ(log.Count(" Route art: BrokenRoutePiece-P at Routes.artdef/RoutePieces/P"), 1u);
}

// The program's reader knows the size of a material of the registered route decal material
// library, and none of an entry of another library or before the library is registered.
TEST(RouteArtData, LibraryReaderTakesTheMaterialsTextureSize)
{
    // Taken before the library is registered and used throughout: the same reader must follow each
    // registration and removal, so it cannot settle the library once at the start.
    const RouteArtReader reader = LibraryRouteArtReader();
    RouteDecalMaterialLibrary materials;
    auto* material =
        ::new (materials.GetEntryPool().Allocate()) RouteDecalMaterialEntry(MakeDefaultRouteDecalMaterial());
    // Width and height differ, so swapped halves would be noticed: (128 << 16) | 512 = 8389120.
    material->m_nWidth = 512;
    material->m_nHeight = 128;
    RouteDecalMaterialLibrary other("OtherMaterials");
    // A copy with the same width and height: the size 0 it gets below comes from the library it
    // lies in, not from its contents.
    auto* stranger = ::new (other.GetEntryPool().Allocate()) RouteDecalMaterialEntry(*material);
    EXPECT_EQ(reader.textureSize(material, reader.context), 0u) << "not registered yet";
    AssetLibraryRegistry::Get().RegisterLibrary(kDecalMaterialLibraryName, &materials);
    EXPECT_EQ(reader.textureSize(material, reader.context), (128u << 16) | 512u);
    EXPECT_EQ(reader.textureSize(stranger, reader.context), 0u);
    EXPECT_EQ(reader.textureSize(nullptr, reader.context), 0u);
    // The registry is shared by the whole program and was given the address of a local library, so
    // the library must be taken out before it goes. The check after it shows that the material,
    // though still allocated, has no size any more.
    AssetLibraryRegistry::Get().UnregisterLibrary(&materials);
    EXPECT_EQ(reader.textureSize(material, reader.context), 0u);
    // Each entry goes back to the pool it was allocated from, after the last lookup that uses it.
    materials.GetEntryPool().Release(material);
    other.GetEntryPool().Release(stranger);
}
} // namespace RouteArtDataTests

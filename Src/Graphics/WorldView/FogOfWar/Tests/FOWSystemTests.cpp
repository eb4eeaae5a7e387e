/*
 * Takes the fog-of-war look through its life: load with placeholder textures, configure from art,
 * fill shader constants, shut down. String helpers assemble an art definition as XML; Load parses
 * it, merges it and resolves its entry names to records in Textures(). Two installed readers then
 * turn those records into texture infos and tiny images, so the tests need no package files.
 * ImageReads() keeps the handles of each batch, which is how the tests see what was loaded and in
 * what order. The fixture resets this shared state before each test, and tests that use textures
 * call FOWSystem_Load before Configure and FOWSystem_Shutdown at the end.
 */
#include "Graphics/WorldView/FogOfWar/FOWSystem.h"
#include "Graphics/WorldView/FogOfWar/FOWTextureImages.h"
#include "Graphics/WorldView/FogOfWar/FOWTextureInfo.h"

#include "Graphics/Common/Tests/StartedRenderer.h"
#include "Graphics/Renderer.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "Platform/Log.h"
#include "Platform/TextHash.h"
#include "XMLSerialization/Document.h"
#include "XMLSerialization/Element.h"
#include "XMLSerialization/ReadContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace
{
// Wraps one typed field value. The texts go in unescaped, so a name with a quote, an ampersand or
// an angle bracket would break the XML.
std::string Value(const char* kind, const std::string& body, const std::string& name)
{
    return std::string("<Element class=\"AssetObjects::") + kind + "\">" + body + "<m_ParamName text=\"" + name +
           "\"/></Element>";
}
std::string Float(const std::string& name, float v)
{
    // Nine significant digits bring a float back from text unchanged. NAN also prints as a word,
    // which is how a test gets an unusable number into the XML.
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", double(v));
    return Value("FloatValue", std::string("<m_fValue>") + text + "</m_fValue>", name);
}
std::string Rgb(const std::string& name, int r, int g, int b)
{
    return Value("RGBValue",
                 "<m_r>" + std::to_string(r) + "</m_r><m_g>" + std::to_string(g) + "</m_g><m_b>" + std::to_string(b) +
                     "</m_b>",
                 name);
}
// Class, path, package and library are the same for all entries. Resolver looks at the entry name
// alone, so that name has to be unique within Textures().
std::string EntryValue(const std::string& name, const std::string& entry)
{
    return Value("BLPEntryValue",
                 "<m_EntryName text=\"" + entry +
                     "\"/><m_XLPClass text=\"FOWTexture\"/><m_XLPPath text=\"fow.xlp\"/><m_BLPPackage text=\"fow\"/>"
                     "<m_LibraryName text=\"FOWTexture\"/>",
                 name);
}
// values is a run of joined Value strings and children a run of joined Collection strings, so
// nested calls build the tree. The order of joining is the order the look's lists are expected in.
std::string Element(const std::string& name, const std::string& values, const std::string& children = "")
{
    return "<Element><m_ChildCollections>" + children + "</m_ChildCollections><m_Name text=\"" + name +
           "\"/><m_Fields><m_Values>" + values + "</m_Values></m_Fields></Element>";
}
std::string Collection(const std::string& name, const std::string& elements)
{
    return "<Element><m_CollectionName text=\"" + name + "\"/>" + elements + "</Element>";
}

// Textures by entry name: the resolver hands out these records, the reader reads them.
std::map<std::string, FOWTextureInfo>& Textures()
{
    // Static because resolved entries are pointers to these records and are read long after
    // Resolve returns. Adding to a std::map does not move its other values, so a test may add
    // records freely; assigning a whole new map, as SetUp does, can leave old pointers dangling.
    static std::map<std::string, FOWTextureInfo> textures;
    return textures;
}
// The entry is a pointer that Resolve returned, so the cast holds only while Resolver hands out
// FOWTextureInfo records. There is no null check: unresolved entries have to be filtered out
// before this is called.
bool ReadRecord(const void* entry, FOWTextureInfo& out)
{
    out = *static_cast<const FOWTextureInfo*>(entry);
    return true;
}

class Resolver final : public AssetObjects::BLPEntryResolver
{
public:
    // A null name is looked up as an empty one, and an unknown name gives null. Tests use names
    // such as "Missing" and "Gone" to get an entry that resolves to nothing.
    const void* Resolve(const char*, const char*, const char* entry) override
    {
        auto found = Textures().find(entry ? entry : "");
        return found == Textures().end() ? nullptr : &found->second;
    }
};

// Reads into a separate set first, so a failed parse returns false with the caller's set
// untouched.
bool Load(AssetObjects::ArtDefSet& set, const std::string& collections)
{
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AssetObjects::ArtDefSet><m_TemplateName "
                             "text=\"FOWConfig\"/><m_RootCollections>" +
                             collections + "</m_RootCollections></AssetObjects::ArtDefSet>\n";
    // Parse is given a writable buffer that ends in 0, so the text is copied out of the const
    // string.
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back(0);
    XMLSerialization::Document document;
    XML::Element root;
    XMLSerialization::ReadContext context;
    AssetObjects::ArtDefSet incoming;
    if (!document.Parse(buffer.data()) || !document.GetRootElement(root) ||
        !AssetObjects::ReadArtDefSet(incoming, root, context))
        return false;
    // The order matters: the incoming set gets its ids before the merge, the merged set gets them
    // again so that they cover the new content, and only then are references and package entries
    // resolved.
    AssetObjects::AssignIds(incoming, &AssetObjects::HashName);
    AssetObjects::MergeInto(incoming, set);
    AssetObjects::AssignIds(set, &AssetObjects::HashName);
    AssetObjects::ResolveReferences(set);
    // A local is enough here: the pointers it hands out lead into Textures(), not into the
    // resolver.
    Resolver resolver;
    AssetObjects::ResolvePackageEntries(set, resolver);
    return true;
}

// Each entry an 8 x 4 R8 image whose bytes are its texture handle (a record of Textures()).
std::vector<std::vector<uint16_t>>& ImageReads()
{
    // One inner list for each ReadImages call, in call order, so comparing the whole shows both
    // how entries were batched and their order within a batch.
    static std::vector<std::vector<uint16_t>> reads;
    return reads;
}

bool ReadImages(const void* const* entries, uint32_t count, std::vector<FOWImage>& out)
{
    out.clear();
    // The reference stays valid for the whole call, since nothing else is added to the outer list
    // until the next batch.
    std::vector<uint16_t>& read = ImageReads().emplace_back();
    for (uint32_t i = 0; i < count; ++i)
    {
        const auto& record = *static_cast<const FOWTextureInfo*>(entries[i]);
        read.push_back(record.handle);
        FOWImage& image = out.emplace_back();
        // 32 bytes cover 8 x 4 texels at one byte each. They are filled before Init gets their
        // address, because a later assign could move the buffer. A handle above 255 would keep
        // only its low byte.
        image.bytes.assign(32, static_cast<uint8_t>(record.handle));
        // A record 4 wide gives a 4 x 4 image and any other an 8 x 4 one, whatever size the record
        // states. So "Line" and "Rose" differ in image size, while "Rose", "Whale" and "Gull"
        // agree and can share an array.
        image.image.Init(image.bytes.data(), Texture::kImage2D, 61, record.width == 4 ? 4 : 8, 4, 1, 1);
    }
    return true;
}

class FOWSystemTest : public WorldViewRendererTest
{
protected:
    void SetUp() override
    {
        // The base is set up first and torn down last, so the readers are installed and removed
        // while its state exists.
        WorldViewRendererTest::SetUp();
        FOWSetTextureReader(&ReadRecord);
        FOWSetImageReader(&ReadImages);
        ImageReads().clear();
        // Each record is handle, width and height. A handle other than 0 counts as a resident
        // texture; tests that need a load add records with handle 0. Assigning the whole map also
        // drops what an earlier test added.
        Textures() = {{"Rose", {7, 64, 32}}, {"Whale", {8, 16, 16}}, {"Gull", {9, 8, 8}}, {"Line", {10, 4, 128}}};
    }
    void TearDown() override
    {
        FOWSetTextureReader(nullptr);
        FOWSetImageReader(nullptr);
        WorldViewRendererTest::TearDown();
    }
};

// An empty texture or a negative scale leaves that value out of the XML, so the look sees it as
// absent, not as a bad number. A scale that is really negative has to be built with Element and
// Float.
std::string Sprite(const std::string& name, const std::string& texture, float scale)
{
    return Element(name, (texture.empty() ? "" : EntryValue("SpriteTexture", texture)) +
                             (scale >= 0 ? Float("ScaleFactor", scale) : ""));
}
} // namespace

TEST(FOWSystemMath, UVTransformsAndColours)
{
    // For an angle and a tiling t the four values are cos / t, -sin / t, sin / t and cos / t. 90
    // degrees with tiling 2 gives 0, -0.5, 0.5 and 0.
    const struct
    {
        float degrees, tiling;
        float expected[4];
    } cases[] = {{0, 1, {1, 0, 0, 1}}, {90, 2, {0, -0.5f, 0.5f, 0}}, {180, 0.5f, {-2, 0, 0, -2}}};
    for (const auto& c : cases)
    {
        float uv[4];
        FOWSystem_MakeUVTransform(uv, c.degrees, c.tiling);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(uv[i], c.expected[i], 1e-5f) << c.degrees << " " << i;
    }
    // 128 / 255 raised to the power 2.2 is 0.2195. The piecewise sRGB curve would give about
    // 0.2159, which the tolerance of 1e-4 rejects.
    EXPECT_NEAR(FOWSystem_LinearChannel(128), 0.2195f, 1e-4f);
    EXPECT_NEAR(FOWSystem_LinearChannel(255), 1.0f, 1e-5f);
}

TEST(FOWSystemMath, NoiseIsTheSameOnEveryRun)
{
    const std::vector<uint8_t> a = FOWSystem_BuildNoise(), b = FOWSystem_BuildNoise();
    ASSERT_EQ(a.size(), 256u * 256u);
    EXPECT_EQ(a, b);
    // Each byte value that occurs sets its mark to 1 however often it occurs, so the sum of the
    // marks is the number of different values.
    uint32_t distinct[256] = {};
    for (uint8_t v : a)
        distinct[v] = 1;
    uint32_t count = 0;
    for (uint32_t d : distinct)
        count += d;
    EXPECT_GT(count, 32u) << "noise, not a flat image";
}

TEST_F(FOWSystemTest, ConfigureReadsTheDefaultElement)
{
    // The four sprites cover half scale, full scale, no texture and, through the -1, no
    // "ScaleFactor".
    const std::string deco = Collection(
        "FullFogDecoSets",
        Element("Roses", Float("Rarity", 0.8f),
                Collection("Sprites", Sprite("FOW_Deco_Rose", "Rose", 0.5f) + Sprite("FOW_Whale", "Whale", 1.0f) +
                                          Sprite("FOW_Blank", "", 1.0f) + Sprite("FOW_Gull", "Gull", -1))));
    // "NoPattern" carries a value but no "HatchPattern". "Wide" and "Narrow" read as images 8 and
    // 4 wide, which cannot be slices of one array.
    const std::string hatches =
        Collection("HatchTextures", Element("A", EntryValue("HatchPattern", "Rose")) +
                                        Element("NoPattern", Float("X", 1)) +
                                        Element("B", EntryValue("HatchPattern", "Whale")) +
                                        Element("C", EntryValue("HatchPattern", "Gull"))) +
        Collection("ModelHatchTextures", Element("Wide", EntryValue("HatchPattern", "Rose")) +
                                             Element("Narrow", EntryValue("HatchPattern", "Line")));
    const std::string values = Float("TerrainHatchRotation", 90) + Float("TerrainHatchTileRate", 2) +
                               Float("FullFog_ParchmentTiling", 1) + Rgb("FullFog_LineColor", 255, 128, 0) +
                               Rgb("TerrainHatchColor", 255, 128, 0) + Float("FullFog_LineIntervalX", 8) +
                               Float("FullFog_LineThicknessX", 2) + Float("FullFog_LineOpacityTiling", 4) +
                               Float("CompassLine_SeperationAngle", 45) + EntryValue("CompassLine_Texture", "Line") +
                               EntryValue("MidFog_CoastalWaves", "Missing") + EntryValue("Models_Parchment", "Gull");
    AssetObjects::ArtDefSet set;
    ASSERT_TRUE(Load(set, Collection("FOWConfig", Element("Default", values, deco + hatches))));

    FOWSystem look;
    // Creates the placeholders, among them the model hatch array whose count of 2 is still
    // expected after Configure.
    ASSERT_TRUE(FOWSystem_Load(look));
    look.Configure(set);
    // -sin(90) / 2 is -0.5 and cos(90) is 0. The parchment has tiling 1 and no rotation value, so
    // its transform starts with 1.
    EXPECT_NEAR(look.terrainHatchUV[1], -0.5f, 1e-5f);
    EXPECT_NEAR(look.terrainHatchUV[0], 0.0f, 1e-5f);
    EXPECT_NEAR(look.fullFogParchmentUV[0], 1.0f, 1e-5f);
    // Both colours come from 255, 128, 0 but are converted differently: the line colour is a plain
    // 128 / 255 = 0.50196, the terrain hatch colour below goes to linear, 0.2195.
    EXPECT_NEAR(look.lines.color[0], 1.0f, 1e-5f);
    EXPECT_NEAR(look.lines.color[1], 0.50196f, 1e-5f);
    EXPECT_NEAR(look.lines.color[2], 0.0f, 1e-5f);
    EXPECT_NEAR(look.terrainHatchColor[0], 1.0f, 1e-5f);
    EXPECT_NEAR(look.terrainHatchColor[1], 0.2195f, 1e-4f);
    // Interval 8 over thickness 2 is 4, and the inverse of tiling 4 is 0.25.
    EXPECT_FLOAT_EQ(look.lines.ratio[0], 4.0f);
    EXPECT_FLOAT_EQ(look.lines.inverseOpacityTiling, 0.25f);
    // Defaults of absent values.
    EXPECT_FLOAT_EQ(look.modelParchmentWeight, 0.5f);
    EXPECT_FLOAT_EQ(look.flowLineHeightBias, 0.05f);
    EXPECT_FLOAT_EQ(look.compassLineSeparation, 45.0f);
    EXPECT_EQ(look.compassLineTexture, 10);
    // The height comes from the "Line" record; an image made by ReadImages would be 4 high.
    EXPECT_EQ(look.compassLineTextureHeight, 128);
    EXPECT_EQ(look.coastalWaves, 0) << "an entry that resolves to nothing";
    EXPECT_EQ(look.TextureOr(look.coastalWaves), FOWSystem::kDefaultTexture);

    // 4 sprites, 3 with textures: 3 entries of Rarity / 4; no "ScaleFactor" gives size 0.
    ASSERT_EQ(look.fullFogDecorations.size(), 3u);
    for (const FOWSpriteEntry& e : look.fullFogDecorations)
    {
        // The rarity is divided by the number of listed sprites, the one without a texture
        // included: 0.8 / 4, not 0.8 / 3.
        EXPECT_FLOAT_EQ(e.weight, 0.2f);
        EXPECT_EQ(e.kind, FOWSpriteKind::FullFogDeco);
    }
    const FOWSpriteEntry& rose = look.fullFogDecorations[0];
    // The record's 64 x 32 at scale 0.5. The radius is half the diagonal, sqrt(320), about 17.9.
    EXPECT_FLOAT_EQ(rose.width, 32.0f);
    EXPECT_FLOAT_EQ(rose.height, 16.0f);
    EXPECT_NEAR(rose.radius, std::sqrt((32.0f * 32 + 16 * 16) * 0.25f), 1e-4f);
    EXPECT_EQ(rose.nameHash, Platform::HashString("FOW_Deco_Rose"));
    EXPECT_EQ(rose.textureNameHash, Platform::HashString("Rose"));
    EXPECT_EQ(look.fullFogDecorations[2].width, 0.0f);
    EXPECT_EQ(look.fullFogDecorations[2].radius, 0.0f);
    EXPECT_TRUE(look.oceanWaves.empty());
    // The hatch element without a pattern is skipped: three slices read in one batch, in
    // collection order. Model patterns of two sizes make no array: the placeholder's count stays.
    // The parchment is read on its own.
    EXPECT_EQ(look.terrainHatchCount, 3);
    EXPECT_EQ(look.skippedHatchElements, 1u);
    EXPECT_EQ(look.modelHatchCount, 2);
    // Terrain patterns first, then model patterns, then the parchment. The pair {7, 10} is listed
    // although it makes no array, because both images are read before their sizes can be compared.
    EXPECT_EQ(ImageReads(), (std::vector<std::vector<uint16_t>>{{7, 8, 9}, {7, 10}, {9}}));

    // Art without the "Default" element keeps every value.
    AssetObjects::ArtDefSet other;
    ASSERT_TRUE(Load(other, Collection("FOWConfig", Element("Other", Float("TerrainHatchTileRate", 9)))));
    look.Configure(other);
    // Had the other element been applied, its tile rate of 9 would have changed this value.
    EXPECT_NEAR(look.terrainHatchUV[1], -0.5f, 1e-5f);
    FOWSystem_Shutdown(look);
}

// Entries whose textures are not resident join the pending loads once, are read in one batch
// and become the look's own textures, which the references and sprites naming them take; the
// list is empty after and keeps its memory; a reconfigure and the shutdown give them back.
TEST_F(FOWSystemTest, TexturesNotResidentAreLoadedInOneBatch)
{
    // Handle 0 marks both as not resident, which sends them to the image reader.
    Textures()["Cold"] = {0, 16, 8};
    Textures()["Frost"] = {0, 4, 4};
    // Two sprites name "Frost" and one names the resident "Rose", so a batch of two entries shows
    // that the repeat was dropped and "Rose" was not read.
    const std::string sets = Collection(
        "OceanWaveSets",
        Element("S", Float("Rarity", 1),
                Collection("Sprites", Sprite("A", "Frost", 1) + Sprite("B", "Frost", 2) + Sprite("C", "Rose", 1))));
    AssetObjects::ArtDefSet set;
    ASSERT_TRUE(Load(set, Collection("FOWConfig", Element("Default",
                                                          EntryValue("MidFog_CoastalWaves", "Cold") +
                                                              EntryValue("CompassLine_Texture", "Line"),
                                                          sets))));
    // There are two baselines: this one for what the shutdown must return to, and the one after
    // FOWSystem_Load for what Configure adds.
    const uint32_t before = Graphics::Renderer::GetLiveHandleCount();
    FOWSystem look;
    ASSERT_TRUE(FOWSystem_Load(look));
    const uint32_t loaded = Graphics::Renderer::GetLiveHandleCount();
    look.Configure(set);
    // One batch of the two entries that were not resident, each once.
    ASSERT_EQ(ImageReads().size(), 1u);
    EXPECT_EQ(ImageReads()[0].size(), 2u);
    EXPECT_TRUE(look.pendingLoads.IsEmpty());
    const size_t capacity = look.pendingLoads.Capacity();
    EXPECT_GE(capacity, 2u);
    ASSERT_EQ(look.ownTextures.size(), 2u);
    EXPECT_NE(look.coastalWaves, 0);
    // The look's own textures are in the order their entries were queued: "Cold" from the
    // element's value first, then "Frost" from the sprites.
    EXPECT_EQ(look.coastalWaves, look.ownTextures[0]);
    EXPECT_EQ(look.compassLineTexture, 10) << "a resident texture is taken as it is";
    ASSERT_EQ(look.oceanWaves.size(), 3u);
    EXPECT_EQ(look.oceanWaves[0].texture, look.ownTextures[1]);
    EXPECT_EQ(look.oceanWaves[1].texture, look.ownTextures[1]) << "one texture for both sprites";
    EXPECT_EQ(look.oceanWaves[2].texture, 7);
    EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), loaded + 2);

    // Again: the last configure's textures go, the list keeps its memory.
    look.Configure(set);
    // The records still hold handle 0, so the same two entries are read again as a second batch.
    // The live count below stays at loaded + 2; it would be loaded + 4 if the first pair had been
    // kept.
    EXPECT_EQ(ImageReads().size(), 2u);
    EXPECT_EQ(look.ownTextures.size(), 2u);
    EXPECT_EQ(look.pendingLoads.Capacity(), capacity);
    EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), loaded + 2);
    FOWSystem_Shutdown(look);
    // Back to the count before FOWSystem_Load, so the placeholders are released as well as the two
    // loaded textures.
    EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), before);
}

namespace FOWSystemTests
{
// The callback has no user pointer through which a test could pass its own list, so the lines
// gather in a variable at namespace scope.
std::vector<std::string> s_rendererLines;
void CaptureRendererLog(const char16_t* name, const void* text, uint32_t length, uint32_t)
{
    // The line ends at the given length, so no terminator is relied on. Unnamed logs and logs
    // other than the renderer's are skipped.
    if (name && std::u16string(name) == u"Renderer.log")
        s_rendererLines.emplace_back(static_cast<const char*>(text), length);
}
} // namespace FOWSystemTests

// Hostile sprite sets: rarities and scales that are no usable number, and more sprites than the
// rarity table holds, are left out with one line naming the collection; the rest still reads.
TEST_F(FOWSystemTest, HostileSpriteSetsAreLeftOutWithOneNamedLine)
{
    using FOWSystemTests::s_rendererLines;
    std::string many;
    for (int i = 0; i < 300; ++i)
        many += Sprite("Gull" + std::to_string(i), "Gull", 1.0f);
    // "Rose" is 64 wide, so a scale of 3e38 overflows to infinity, while 1e5 gives 6400000, finite
    // but still refused. The texture that resolves to nothing is another matter: its numbers are
    // good, so the sprite is kept and no line is logged.
    const struct
    {
        const char* name;
        std::string sets;
        size_t kept;
        const char* line; // the one line expected (after its time), or null for none
    } cases[] = {
        {"a rarity that is no number",
         Element("S", Float("Rarity", NAN), Collection("Sprites", Sprite("A", "Rose", 1))), 0,
         "Fog of war: 1 sprite(s) of \"OceanWaveSets\" have a \"Rarity\" or \"ScaleFactor\""},
        {"a negative scale and a huge one",
         Element("S", Float("Rarity", 1),
                 Collection("Sprites", Element("A", EntryValue("SpriteTexture", "Rose") + Float("ScaleFactor", -2)) +
                                           Sprite("B", "Rose", 3e38f) + Sprite("C", "Rose", 1))),
         1, "Fog of war: 2 sprite(s) of \"OceanWaveSets\""},
        {"a scale whose size is too large",
         Element("S", Float("Rarity", 1), Collection("Sprites", Sprite("A", "Rose", 1e5f))), 0,
         "Fog of war: 1 sprite(s) of \"OceanWaveSets\""},
        {"more sprites than the table", Element("S", Float("Rarity", 1), Collection("Sprites", many)), 256,
         "Fog of war: \"OceanWaveSets\" lists 300 sprites; the first 256 are used"},
        {"a texture in a missing package",
         Element("S", Float("Rarity", 1), Collection("Sprites", Sprite("A", "Gone", 1))), 1, nullptr},
    };
    // One look goes through all cases, so the kept count also shows that each Configure replaces
    // the sprites of the last: 256 in one case, 1 in the next.
    FOWSystem look;
    ASSERT_TRUE(FOWSystem_Load(look));
    for (const auto& c : cases)
    {
        AssetObjects::ArtDefSet set;
        ASSERT_TRUE(Load(set, Collection("FOWConfig", Element("Default", Float("CompassLine_Width", 3),
                                                              Collection("OceanWaveSets", c.sets)))))
            << c.name;
        s_rendererLines.clear();
        // The callback is set around Configure alone, which keeps lines logged by Load out of the
        // count.
        EXP_SetLogEventCallback(&FOWSystemTests::CaptureRendererLog);
        look.Configure(set);
        EXP_SetLogEventCallback(nullptr);
        EXPECT_EQ(look.oceanWaves.size(), c.kept) << c.name;
        // The width stands beside the bad set in the same element, so 3 shows that the rest of the
        // element was still read.
        EXPECT_FLOAT_EQ(look.compassLineWidth, 3.0f) << c.name;
        for (const FOWSpriteEntry& sprite : look.oceanWaves)
            EXPECT_TRUE(std::isfinite(sprite.radius)) << c.name;
        size_t named = 0, fog = 0;
        for (const std::string& line : s_rendererLines)
        {
            // named counts the lines containing the expected text, fog counts all fog-of-war
            // lines. Both being 1 means the expected line came once and no other came with it.
            // Searching for a part of the line ignores the time before it and the wording after
            // it.
            named += c.line && line.find(c.line) != std::string::npos ? 1 : 0;
            fog += line.find("Fog of war: ") != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(named, c.line ? 1u : 0u) << c.name;
        EXPECT_EQ(fog, c.line ? 1u : 0u) << c.name << ": no other fog line";
    }
    FOWSystem_Shutdown(look);
}

TEST_F(FOWSystemTest, SceneConstantsReadBackFieldByField)
{
    // No FOWSystem_Load is needed: the fill uses plain fields of the look, so no texture is
    // created and there is nothing to shut down.
    FOWSystem look;
    look.fullFogParchmentUV[0] = 1.5f;
    look.coastStripeColor[2] = 0.25f;
    look.coastStripeThickness = 3.0f;
    look.terrainHatchCount = 5;
    look.modelHatchUV[3] = -2.0f;
    look.flowLineOpacity = 0.75f;
    look.flowLineHeightBias = 0.125f;
    look.modelStrokeThickness = 0.5f;
    // The 0xEE filler shows afterwards which bytes the fill left alone.
    std::vector<uint8_t> block(0x4D0, 0xEE);
    FOWSystem_FillSceneConstants(look, block.data(), block.size());
    // memcpy reads a float at a byte offset without depending on the buffer's alignment.
    const auto f = [&](size_t offset) {
        float v;
        std::memcpy(&v, block.data() + offset, sizeof v);
        return v;
    };
    EXPECT_EQ(f(0x3C0), 1.5f);
    // Element 2 at 0x3D8 puts the start of the stripe colour at 0x3D0, with the thickness directly
    // behind its third component. In the same way modelHatchUV[3] at 0x43C means that array starts
    // at 0x430.
    EXPECT_EQ(f(0x3D8), 0.25f);
    EXPECT_EQ(f(0x3DC), 3.0f);
    int32_t count;
    // The slice count is stored as an integer, so it is read back as one and not through f.
    std::memcpy(&count, block.data() + 0x40C, sizeof count);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(f(0x43C), -2.0f);
    EXPECT_EQ(f(0x45C), 0.75f);
    EXPECT_EQ(f(0x468), 0.125f);
    EXPECT_EQ(f(0x474), 0.5f);
    EXPECT_EQ(f(0x478), 1.0f);
    EXPECT_EQ(block[0x3E0], 0xEE) << "the tint is not the look's";
    EXPECT_EQ(block[0x47C], 0xEE);
    // 0x400 bytes have room for 0x3C0 but not for the later fields up to 0x478. The fill must then
    // write nothing at all, not just the part that fits.
    std::vector<uint8_t> small(0x400, 0xEE);
    FOWSystem_FillSceneConstants(look, small.data(), small.size());
    EXPECT_EQ(small[0x3C0], 0xEE) << "too small a block is left alone";
}

TEST(FOWSystemMath, HexSplineTableHoldsTheWeightsOfEveryTexel)
{
    const std::vector<uint8_t> lut = FOWSystem_BuildHexSplineLUT();
    ASSERT_EQ(lut.size(), 256u * 256u * 4u);
    EXPECT_EQ(lut, FOWSystem_BuildHexSplineLUT());
    // The texel at the hex centre (8, 128) weighs its own hex alone.
    const uint8_t* centre = &lut[4 * (8 + 256 * 128)];
    EXPECT_GE(centre[0], 250);
    EXPECT_LE(centre[1] + centre[2] + centre[3], 5);
    // Every texel holds weights that sum to one (within the bytes' truncation), the dilated ones
    // included: none keeps the start value.
    for (size_t i = 0; i < 256u * 256u; ++i)
    {
        // Each of the four weights loses less than 1 when cut to a byte, so a sum of one, 255,
        // drops by less than 4 and never rises above 255.
        const int sum = lut[4 * i] + lut[4 * i + 1] + lut[4 * i + 2] + lut[4 * i + 3];
        ASSERT_GE(sum, 251) << i;
        ASSERT_LE(sum, 255) << i;
    }
}

// The look starts with placeholder patterns (blank 4 x 4 slices, two to an array) that the
// shaders bind until the art names its own: a configuration with patterns and a parchment fills
// the same textures with the art's slices and counts; one without them keeps the placeholders.
TEST_F(FOWSystemTest, TheArtsPatternsReplaceThePlaceholdersInPlace)
{
    const std::string patterns = Collection("HatchTextures", Element("A", EntryValue("HatchPattern", "Rose")) +
                                                                 Element("B", EntryValue("HatchPattern", "Whale")) +
                                                                 Element("C", EntryValue("HatchPattern", "Gull"))) +
                                 Collection("ModelHatchTextures", Element("Wide", EntryValue("HatchPattern", "Whale")));
    const struct
    {
        const char* name;
        std::string values, children;
        // The slice counts are what Configure should leave behind, and side is the expected width:
        // 8 for images from ReadImages, 4 for the placeholders.
        uint32_t terrainSlices, modelSlices, side;
    } cases[] = {
        {"with patterns", EntryValue("Models_Parchment", "Gull"), patterns, 3, 1, 8},
        {"without patterns", Float("TerrainHatchTileRate", 2), "", 2, 2, 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        AssetObjects::ArtDefSet set;
        ASSERT_TRUE(Load(set, Collection("FOWConfig", Element("Default", c.values, c.children))));
        // Each case needs a fresh look, since one already configured with patterns would no longer
        // hold the placeholders.
        FOWSystem look;
        ASSERT_TRUE(FOWSystem_Load(look));
        // Taken before Configure. Finding the same handles afterwards shows that the contents were
        // replaced and the textures were not, so a binding made earlier stays valid.
        const uint16_t handles[3] = {look.terrainHatches, look.modelHatches, look.modelParchment};
        look.Configure(set);
        EXPECT_EQ(look.terrainHatches, handles[0]);
        EXPECT_EQ(look.modelHatches, handles[1]);
        EXPECT_EQ(look.modelParchment, handles[2]);
        EXPECT_EQ(look.terrainHatchCount, static_cast<int32_t>(c.terrainSlices));
        EXPECT_EQ(look.modelHatchCount, static_cast<int32_t>(c.modelSlices));
        // Equal handles do not show what the textures now hold, so the width and layer count are
        // read from the renderer's record. The parchment has one layer in both cases.
        const struct
        {
            uint16_t handle;
            uint32_t layers;
        } textures[] = {{handles[0], c.terrainSlices}, {handles[1], c.modelSlices}, {handles[2], 1}};
        for (const auto& t : textures)
        {
            Graphics::TextureRecord record;
            ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(t.handle, record));
            EXPECT_EQ(record.width, c.side);
            EXPECT_EQ(record.arrayLayers, t.layers);
        }
        FOWSystem_Shutdown(look);
    }
}

/*
 * Feeds small art documents, built as text, to UnitArtDefinitions and checks the tables it makes
 * from them. The usual path is text into an ArtDefSet, the set into Configure, and then lookups by
 * name hash. The tests cover a complete fixture, a table of edge cases, damaged values, reloading,
 * clearing, the real base data and the hashes as a Python script computes them. Most tests build
 * an object of their own, while the model library test uses the shared one.
 */
#include "Graphics/Common/Tests/PythonOracle.h"
#include "Graphics/WorldView/Units/Tests/UnitArtTestSupport.h"
#include "Graphics/WorldView/Units/UnitArtDefinitions.h"
#include "Graphics/WorldView/Units/UnitVisual.h"

#include "GameCore/GameCore_Hash.h"
#include "Graphics/ArtDefs/AssetLibraryRegistry.h"
#include "Graphics/Libraries/ModelLibrary.h"
#include "Platform/TextHash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <unistd.h>

namespace UnitArtDefinitionsTests
{
using namespace UnitArtTest;

// Unit, member, formation and modifier tables are searched by this hash of the name. Activities
// are the exception: their keys come from GameCore::MakeHash.
uint32_t H(const char* name)
{
    return Platform::HashString(name);
}

// The set is destroyed on return while the tables stay in use, so the definitions can't rely on
// pointers into it. A failed merge is reported with EXPECT because gtest's fatal assertions don't
// work in a function that returns a value; configuring then goes on.
std::unique_ptr<UnitArtDefinitions> Configured(const std::vector<std::string>& documents)
{
    auto art = std::make_unique<UnitArtDefinitions>();
    AssetObjects::ArtDefSet set;
    EXPECT_TRUE(ArtTest::MergeDocuments(documents, set));
    art->Configure(set);
    return art;
}

TEST(UnitArtDefinitions, FixtureFillsEveryTable)
{
    const auto art = Configured(FixtureDocuments());

    ASSERT_EQ(art->UnitTypes().size(), 2u) << "UNIT_PLAIN has neither a proxy nor members";
    const UnitArtType* troop = art->FindUnitType(H("UNIT_TROOP"));
    ASSERT_NE(troop, nullptr);
    EXPECT_EQ(troop->formation, art->Formations().Find(H("FORM_BLOCK")));
    EXPECT_EQ(troop->escortFormation, art->Formations().Find(H("FORM_ARC")));
    // The formation comparison above would also pass if both sides were null, so the pointer is
    // checked separately.
    ASSERT_NE(troop->formation, nullptr);
    EXPECT_EQ(troop->era, H("ERA_FIRST"));
    EXPECT_EQ(troop->displayLevel, 2);
    EXPECT_FALSE(troop->displayCharges);
    // The ghost member type has no cultures, so its entry is left out.
    ASSERT_EQ(troop->memberEntryCount, 2u);
    const UnitMemberType* foot = art->FindMemberType(H("MEMBER_FOOT"));
    // Units point straight into the member type table, so identity is compared here rather than
    // names.
    EXPECT_EQ(troop->memberTypes[0], foot);
    EXPECT_FLOAT_EQ(troop->memberScales[0], 1.25f);
    EXPECT_EQ(troop->memberCounts[0], 6);
    EXPECT_EQ(troop->memberCounts[1], int32_t(kUnitMaxMembers)) << "10000 is read as the most a unit shows";
    const UnitArtType* proxy = art->FindUnitType(H("UNIT_PROXY"));
    ASSERT_NE(proxy, nullptr);
    // The proxy is kept as the hash of the unit's name and not as a pointer, so it says nothing
    // about whether that unit exists.
    EXPECT_EQ(proxy->proxyUnit, H("UNIT_TROOP"));
    EXPECT_EQ(proxy->memberEntryCount, 0u);
    EXPECT_TRUE(proxy->displayCharges);

    ASSERT_NE(foot, nullptr);
    EXPECT_EQ(art->FindMemberType(H("MEMBER_GHOST")), nullptr);
    ASSERT_NE(foot->movement, nullptr);
    EXPECT_FLOAT_EQ(foot->movement->totalTime, 1.5f);
    EXPECT_EQ(foot->movement->subdivisions, 3);
    EXPECT_TRUE(foot->noDamage);
    EXPECT_FALSE(foot->diesLast);
    EXPECT_EQ(foot->materialType, H("MAT_FLESH"));
    EXPECT_EQ(foot->weaponImpact, H("IMPACT_BLADE"));
    ASSERT_EQ(foot->cultures.size(), 1u);
    const UnitMemberCulture& culture = foot->cultures[0];
    EXPECT_EQ(culture.nameHash, H("CULTURE_NORTH"));
    // Variations and attachment variations are two separate lists: one of each is expected here,
    // and VAR_CAPE belongs to the second.
    ASSERT_EQ(culture.variations.size(), 1u);
    ASSERT_EQ(culture.attachmentVariations.size(), 1u) << "VAR_BARE has no Attachments";
    EXPECT_EQ(culture.attachmentVariations[0].name, "VAR_CAPE");
    ASSERT_EQ(culture.variations[0].attachmentPoints.size(), 1u);
    const UnitAttachmentPoint& point = culture.variations[0].attachmentPoints[0];
    EXPECT_EQ(point.pointHash, H("Head"));
    EXPECT_EQ(point.tintHash, H("TINT_RED"));
    EXPECT_EQ(point.binNames, std::vector<std::string>{"BIN_HELMETS"});

    ASSERT_EQ(art->TintTypes().size(), 2u);
    EXPECT_EQ(art->TintTypes()[0].name, "TINT_RED");
    ASSERT_EQ(art->TintTypes()[0].colors.size(), 1u);
    EXPECT_FLOAT_EQ(art->TintTypes()[0].colors[0].x, 1.0f);
    EXPECT_FLOAT_EQ(art->TintTypes()[0].colors[0].y, 0.0f);
    // Colours are stored in linear light rather than as byte / 255. The value 0.2195 is what a
    // channel of 128 gives: 128 / 255 is about 0.502, and 0.502 to the power 2.2 is about 0.2195.
    EXPECT_NEAR(art->TintTypes()[0].colors[0].z, 0.2195f, 1e-4f);
    // DEFAULT follows the tints that the art names itself, so their indexes don't move.
    EXPECT_EQ(art->TintTypes()[1].name, "DEFAULT");

    ASSERT_EQ(art->AttachmentBins().size(), 1u);
    // at() throws when an index is missing, which gtest reports as a failure of this test, where
    // [] would read out of range.
    const UnitAttachmentCulture& north = art->AttachmentBins()[0].groups.at(0).cultures.at(0);
    ASSERT_EQ(north.assets.size(), 2u);
    EXPECT_STREQ(north.assets[0].name, "ASSET_HELM");
    EXPECT_FLOAT_EQ(north.assets[0].scale, 1.5f);
    EXPECT_EQ(north.assets[1].tintHash, H("TINT_RED"));
    // Configure fills in the names and hashes but leaves the model pointer null.
    EXPECT_EQ(north.assets[0].asset, nullptr);

    ASSERT_EQ(art->EraTags().size(), 1u) << "only eras with a Unit child";
    EXPECT_EQ(art->EraTags()[0].tag, "Ancient");
    ASSERT_EQ(art->Activities().size(), 2u) << "ACTIVITY_IDLE has only empty animations";
    // Entries are ordered by key, not by their place in the file.
    EXPECT_LT(art->Activities()[0].key, art->Activities()[1].key);
    // Activity keys use the game core's hash. Looking one up with H would use a different function
    // from the one that made the key.
    const UnitActivityAnimations* expend = art->FindActivity(GameCore::MakeHash("ACTIVITY_EXPEND"));
    ASSERT_NE(expend, nullptr);
    EXPECT_EQ(expend->expendAnimation, "EXPEND");
    EXPECT_EQ(expend->activationAnimation, "ACTIVATE");
    EXPECT_EQ(expend->animation, "");
    EXPECT_EQ(art->FadingDistricts(), (std::vector<uint32_t>{H("DISTRICT_A"), H("DISTRICT_B")}));
    ASSERT_NE(art->FindModifier(H("MOD_SPEED")), nullptr);
    EXPECT_FLOAT_EQ(art->FindModifier(H("MOD_SPEED"))->scale, 2.0f);
}

// One row of the edge case table: the collections go into a units document, which is configured on
// a new object and passed to check. The name appears in the trace of a failure.
struct EdgeCase
{
    const char* name;
    std::string collections;
    std::function<void(const UnitArtDefinitions&)> check;
};

std::string Units(const std::string& elements)
{
    return Collection("Units", elements);
}
// Supplies two member types. FOOT has a culture and is loaded; BARE has no Cultures collection and
// is left out, so only one of them can be used by a unit.
std::string FootMember()
{
    return Collection("UnitMemberTypes", Element("FOOT", "", Collection("Cultures", Element("C"))) + Element("BARE"));
}
// Gives each entry a count one above its index, so Members(3) makes M0, M1 and M2 with counts 1, 2
// and 3. A test can then tell from a count which entry it is looking at.
std::string Members(int count, const char* type = "FOOT")
{
    std::string members;
    for (int i = 0; i < count; ++i)
        members += Element("M" + std::to_string(i), Ref("Type", type) + Int("Count", i + 1));
    return Collection("Members", members);
}

TEST(UnitArtDefinitions, EdgeCasesOfTheArt)
{
    // The rows below capture these strings by reference, so they must be declared before the table
    // and live as long as it does.
    const std::string longAsset(100, 'a');
    const std::string longModifier(300, 'm');
    const EdgeCase cases[] = {
        {"no tint types give one DEFAULT", "",
         [](const UnitArtDefinitions& art)
         {
             ASSERT_EQ(art.TintTypes().size(), 1u);
             EXPECT_EQ(art.TintTypes()[0].name, "DEFAULT");
             ASSERT_EQ(art.TintTypes()[0].colors.size(), 1u);
             EXPECT_EQ(art.TintTypes()[0].colors[0].x, 1.0f);
             EXPECT_EQ(art.TintTypes()[0].colors[0].z, 1.0f);
             EXPECT_TRUE(art.UnitTypes().empty());
         }},
        {"an existing DEFAULT is not doubled",
         Collection("UnitTintTypes",
                    Element("DEFAULT", "", Collection("Colors", Element("A", Rgb("Color", 128, 128, 128))))),
         [](const UnitArtDefinitions& art)
         {
             ASSERT_EQ(art.TintTypes().size(), 1u);
             ASSERT_EQ(art.TintTypes()[0].colors.size(), 1u);
             // 128 / 255 is about 0.502, and to the power 2.2 that is about 0.2195. Finding this
             // value instead of 1.0 shows that the file's own DEFAULT was kept and not replaced by
             // the white one.
             EXPECT_NEAR(art.TintTypes()[0].colors[0].y, 0.2195f, 1e-4f);
         }},
        {"255 is 1.0 and a missing colour 0",
         Collection("UnitTintTypes",
                    Element("T", "",
                            Collection("Colors", Element("A", Rgb("Color", 255, 255, 255)) + Element("B")))),
         [](const UnitArtDefinitions& art)
         {
             // The element without a colour still takes its place in the list, as black, so the
             // indexes of the colours after it would not shift.
             ASSERT_EQ(art.TintTypes().at(0).colors.size(), 2u);
             EXPECT_FLOAT_EQ(art.TintTypes()[0].colors[0].x, 1.0f);
             EXPECT_EQ(art.TintTypes()[0].colors[1].x, 0.0f);
         }},
        {"a 100-character asset name keeps 63",
         Collection(
             "UnitAttachmentBins",
             Element("B", "",
                     Collection(
                         "Groups",
                         Element("G", "",
                                 Collection("Cultures",
                                            Element("C", "", Collection("Assets", Element(longAsset)))))))),
         [&longAsset](const UnitArtDefinitions& art)
         {
             const UnitAttachmentAsset& asset =
                 art.AttachmentBins().at(0).groups.at(0).cultures.at(0).assets.at(0);
             // The stored name is cut to 63 characters, leaving room for a terminator in 64. Two
             // long names with the same start would look alike here, so the hash is what tells
             // them apart.
             EXPECT_EQ(std::string(asset.name), longAsset.substr(0, 63));
             EXPECT_EQ(asset.nameHash, H(longAsset.c_str())) << "the hash is of the whole name";
         }},
        {"a 300-character modifier name keeps 255",
         Collection("UnitGlobals",
                    Element("G", "", Collection("Modifiers", Element(longModifier, Float("Scale", 3))))),
         [&longModifier](const UnitArtDefinitions& art)
         {
             // The lookup uses the hash of all 300 characters and succeeds, so the cut to 255
             // affects only the stored text.
             const UnitModifier* modifier = art.FindModifier(H(longModifier.c_str()));
             ASSERT_NE(modifier, nullptr);
             EXPECT_EQ(std::string(modifier->name), longModifier.substr(0, 255));
         }},
        {"proxy only is kept without members, neither is skipped",
         Units(Element("PROXY", Ref("ProxyUnit", "OTHER")) + Element("NEITHER") +
               Element("EMPTY_PROXY", Ref("ProxyUnit", ""))),
         [](const UnitArtDefinitions& art)
         {
             // Three elements go in and only the one with a named proxy comes out; a unit needs
             // either a proxy or a Members collection to be kept.
             ASSERT_EQ(art.UnitTypes().size(), 1u);
             EXPECT_EQ(art.UnitTypes()[0].name, "PROXY");
             EXPECT_EQ(art.UnitTypes()[0].memberEntryCount, 0u);
         }},
        {"empty Members is a unit without entries", Units(Element("U", "", Collection("Members"))),
         [](const UnitArtDefinitions& art)
         {
             // A Members collection that is present but empty keeps the unit, whereas NEITHER in
             // the row above has no such collection and is dropped.
             ASSERT_EQ(art.UnitTypes().size(), 1u);
             EXPECT_EQ(art.UnitTypes()[0].memberEntryCount, 0u);
         }},
        {"a member type without Cultures is left out of its unit",
         FootMember() + Units(Element("U", "", Members(1, "BARE"))),
         [](const UnitArtDefinitions& art)
         {
             EXPECT_EQ(art.MemberTypes().size(), 1u);
             // Only the entry is lost. The unit itself stays, with no entries.
             EXPECT_EQ(art.UnitTypes().at(0).memberEntryCount, 0u);
         }},
        {"unknown references are null and missing members left out",
         FootMember() + Units(Element("U", Ref("Formation", "NOWHERE") + Ref("EscortFormation", ""),
                                      Members(1, "GHOST"))),
         [](const UnitArtDefinitions& art)
         {
             const UnitArtType& unit = art.UnitTypes().at(0);
             // A reference to a formation the art doesn't define becomes null and doesn't stop the
             // unit from loading, so code that uses the formation has to expect null.
             EXPECT_EQ(unit.formation, nullptr);
             EXPECT_EQ(unit.escortFormation, nullptr);
             EXPECT_EQ(unit.memberEntryCount, 0u);
         }},
        {"a fifth member entry is ignored", FootMember() + Units(Element("U", "", Members(6))),
         [](const UnitArtDefinitions& art)
         {
             const UnitArtType& unit = art.UnitTypes().at(0);
             // Six entries go in with counts 1 to 6. A count of 4 in the last slot shows that the
             // first four were kept, in file order.
             EXPECT_EQ(unit.memberEntryCount, 4u);
             EXPECT_EQ(unit.memberCounts[3], 4);
         }},
        {"a variation without Attachments is in neither list",
         Collection(
             "UnitMemberTypes",
             Element("M", "",
                     Collection("Cultures", Element("C", "",
                                                    Collection("Variations",
                                                               Element("V", Bool("IsAttachment", true))))))),
         [](const UnitArtDefinitions& art)
         {
             const UnitMemberCulture& culture = art.MemberTypes().at(0).cultures.at(0);
             // Without Attachments the variation is dropped before IsAttachment can matter, so
             // neither of the two lists receives it.
             EXPECT_TRUE(culture.variations.empty());
             EXPECT_TRUE(culture.attachmentVariations.empty());
         }},
        {"attachment points need Bins and a Point",
         Collection(
             "UnitMemberTypes",
             Element(
                 "M", "",
                 Collection(
                     "Cultures",
                     Element("C", "",
                             Collection(
                                 "Variations",
                                 Element("V", "",
                                         Collection("Attachments",
                                                    Element("NO_BINS", Text("Point", "Hand")) +
                                                        Element("NO_POINT", "", Collection("Bins")) +
                                                        Element("BOTH", Text("Point", "Back"),
                                                                Collection("Bins", Element("X") +
                                                                                       Element("Y")))))))))),
         [](const UnitArtDefinitions& art)
         {
             const auto& points = art.MemberTypes().at(0).cultures.at(0).variations.at(0).attachmentPoints;
             // NO_BINS lacks the Bins collection and NO_POINT lacks the Point text. Only BOTH has
             // the two, and its bin names keep their order.
             ASSERT_EQ(points.size(), 1u);
             EXPECT_EQ(points[0].pointHash, H("Back"));
             EXPECT_EQ(points[0].binNames, (std::vector<std::string>{"X", "Y"}));
         }},
        {"values of another type take their defaults",
         FootMember() +
             Units(Element("U", Text("DisplayLevel", "high") + Float("DoNotDisplayCharges", 1),
                           Collection("Members", Element("A", Ref("Type", "FOOT") + Text("Count", "many") +
                                                                  Bool("Scale", true)) +
                                                     Element("B", Int("Type", 3))))),
         [](const UnitArtDefinitions& art)
         {
             const UnitArtType& unit = art.UnitTypes().at(0);
             // The text "high" is no whole number, so the level falls back to 0.
             EXPECT_EQ(unit.displayLevel, 0);
             // The file's field is a negative: DoNotDisplayCharges falls back to false because a
             // float isn't a bool, and displayCharges is its opposite, so it comes out true.
             EXPECT_TRUE(unit.displayCharges);
             // Entry A stays although its Count and Scale have the wrong type, and both read as 0.
             // Entry B is dropped because its Type is a whole number and so names no member.
             ASSERT_EQ(unit.memberEntryCount, 1u) << "a Type that is no reference is absent";
             EXPECT_EQ(unit.memberCounts[0], 0);
             EXPECT_EQ(unit.memberScales[0], 0.0f);
         }},
        {"MemberCombat flags come from the referenced element",
         Collection("MemberCombat", Element("HARD", Bool("NoDamage", true) + Bool("DiesLast", true))) +
             Collection("UnitMemberTypes", Element("M", Ref("Combat", "HARD"), Collection("Cultures")) +
                                               Element("N", Ref("Combat", "SOFT"), Collection("Cultures"))),
         [](const UnitArtDefinitions& art)
         {
             // An empty Cultures collection is enough to keep a member type, unlike a missing one.
             ASSERT_EQ(art.MemberTypes().size(), 2u);
             EXPECT_TRUE(art.MemberTypes()[0].noDamage);
             EXPECT_TRUE(art.MemberTypes()[0].diesLast);
             // SOFT isn't defined in MemberCombat, so the flags of N stay false.
             EXPECT_FALSE(art.MemberTypes()[1].noDamage);
         }},
    };
    for (const EdgeCase& edge : cases)
    {
        SCOPED_TRACE(edge.name);
        const auto art = Configured({UnitsDocument(edge.collections)});
        edge.check(*art);
    }
}

// Writes the number as raw text, so a test can put "nan", "-inf" or other unusual spellings into
// the document.
std::string RawFloat(const std::string& name, const std::string& text)
{
    return "<Element class=\"AssetObjects::FloatValue\"><m_fValue>" + text + "</m_fValue><m_ParamName text=\"" + name +
           "\"/></Element>";
}

// A movement type's "Roll" that is no finite number reads as 0, told once in "ArtDef.log";
// negative and huge rolls are kept (the circling bank takes their size).
TEST(UnitArtDefinitions, ARollThatIsNoNumberReadsAsZeroWithOneLine)
{
    const std::string movements =
        Collection("UnitMovementTypes",
                   Element("MOVE_NAN", RawFloat("Roll", "nan")) + Element("MOVE_INF", RawFloat("Roll", "-inf")) +
                       Element("MOVE_BACK", Float("Roll", -0.5f)) + Element("MOVE_HUGE", Float("Roll", 1e30f)));
    // Must exist before the art is configured, since the lines it counts are written during that
    // call.
    ArtTest::LogCapture log;
    const auto art = Configured({UnitsDocument(movements)});
    const struct
    {
        const char* name;
        float roll;
    } kCases[] = {{"MOVE_NAN", 0.0f}, {"MOVE_INF", 0.0f}, {"MOVE_BACK", -0.5f}, {"MOVE_HUGE", 1e30f}};
    for (const auto& c : kCases)
    {
        const UnitMovementType* type = art->Movements().Find(H(c.name));
        ASSERT_NE(type, nullptr) << c.name;
        // Exact comparison is intended: valid rolls must arrive unchanged, whatever their sign or
        // size. A NaN left in the table would fail too, since NaN equals nothing.
        EXPECT_EQ(type->roll, c.roll) << c.name;
    }
    EXPECT_EQ(log.Count(" Unit movement type MOVE_NAN: Roll is no finite number, read as 0"), 1u);
    EXPECT_EQ(log.Count(" Unit movement type MOVE_INF: Roll is no finite number, read as 0"), 1u);
    // A negative roll is a valid value and must not be reported.
    EXPECT_EQ(log.Count(" Unit movement type MOVE_BACK"), 0u);
}

// Art as a careless or hostile file may hold it: collections missing, references to nothing,
// names of 300 characters, member counts far past what a unit shows (read as the bound and told
// to the read visitor, which names them in "ArtDef.log" with the file) and spacings that are no
// numbers. It loads with defaults, and laying its units out stays inside the tables.
TEST(UnitArtDefinitions, HostileArtLoadsWithDefaultsAndItsLayoutsStayInTheTables)
{
    const std::string longName(300, 'h');
    // Combines an unknown layout kind, spacings and arc values that aren't finite, and a negative
    // row width. Both formations are laid out at the end of the test.
    const std::string formations = Collection(
        "UnitFormationTypes",
        Element("WILD", Ref("Type", "Spiral") + RawFloat("SpacingX", "nan") + Float("SpacingY", 1) +
                            Float("SpacingMultiplier", 1) + RawFloat("ArcSize", "inf") + Int("FirstRowWidth", -3)) +
            Element("ARC", Ref("Type", "RowArc") + Float("SpacingX", 1) + Float("SpacingMultiplier", 1) +
                               RawFloat("ArcSize", "nan") + RawFloat("MinimumRadius", "-inf")));
    // The same 300-character name serves as member type, culture, variation, point and bin, so
    // every level of nesting meets it once.
    const std::string members = Collection(
        "UnitMemberTypes",
        Element(longName, Ref("Movement", "NOWHERE") + Ref("Combat", "NOBODY") + Ref("VFXMaterialType", ""),
                Collection(
                    "Cultures",
                    Element(longName, "",
                            Collection("Variations",
                                       Element(longName, "",
                                               Collection("Attachments",
                                                          Element("P", Text("Point", longName) + Ref("Tint", "NO_TINT"),
                                                                  Collection("Bins", Element(longName))))))))));
    // HUGE has three entries: a count far above the bound, a negative one, and one whose member
    // type doesn't exist. The first two are expected to survive with counts 16 and 0.
    const std::string units =
        Units(Element("HUGE", Ref("Formation", "WILD") + Ref("EscortFormation", "ARC") + Ref("Era", "NO_ERA"),
                      Collection("Members", Element("A", Ref("Type", longName) + Int("Count", 10000)) +
                                                Element("B", Ref("Type", longName) + Int("Count", -7)) +
                                                Element("C", Ref("Type", "NO_MEMBER") + Int("Count", 3)))) +
              Element(longName, Ref("ProxyUnit", "NO_UNIT")));
    // One clamped read: the value as the file holds it and the bounds applied to it. The defaulted
    // comparison lets whole lists be compared at once.
    struct Clamp
    {
        int32_t value, low, high;
        bool operator==(const Clamp&) const = default;
    };
    std::vector<Clamp> clamped;
    AssetObjects::MistypedReadVisitor visitor;
    visitor.user = &clamped;
    // The lambda captures nothing and gets its list through user. The cast to IntValue relies on
    // the values clamped in this document being whole-number counts.
    visitor.clamped = [](void* user, const AssetObjects::ValueSet&, const AssetObjects::Value& stored, int32_t low,
                         int32_t high) {
        static_cast<std::vector<Clamp>*>(user)->push_back(
            {static_cast<const AssetObjects::IntValue&>(stored).m_nValue, low, high});
    };
    // Declared outside the block so that the tables outlive the visitor's scope. Only the reads
    // made while configuring fall inside that scope.
    std::unique_ptr<UnitArtDefinitions> art;
    {
        AssetObjects::ScopedMistypedReads scope(visitor);
        art = Configured({UnitsDocument(formations + members + units), ArtTest::ArtDefDocument("Eras", ""),
                          ArtTest::ArtDefDocument("UnitActivities", Collection("UnitActivity"))});
    }
    // Reports come in file order and carry the original values. The third entry's count of 3 lies
    // within 0 to 16 and causes no report.
    EXPECT_EQ(clamped, (std::vector<Clamp>{{10000, 0, 16}, {-7, 0, 16}}));

    ASSERT_EQ(art->UnitTypes().size(), 2u);
    EXPECT_EQ(art->UnitTypes()[1].name, longName) << "names the run time interns are kept whole";
    // The hash is stored although the art has no such unit.
    EXPECT_EQ(art->UnitTypes()[1].proxyUnit, H("NO_UNIT"));
    const UnitArtType& huge = art->UnitTypes()[0];
    ASSERT_EQ(huge.memberEntryCount, 2u) << "the unknown member type is left out";
    EXPECT_EQ(huge.memberCounts[0], int32_t(kUnitMaxMembers));
    // The negative count becomes 0, but the entry itself stays and still takes one of the unit's
    // slots.
    EXPECT_EQ(huge.memberCounts[1], 0);
    const UnitMemberType& member = *huge.memberTypes[0];
    EXPECT_EQ(member.movement, nullptr);
    EXPECT_FALSE(member.noDamage);
    EXPECT_EQ(member.materialType, 0u);
    EXPECT_EQ(member.cultures.at(0).variations.at(0).attachmentPoints.at(0).pointHash, H(longName.c_str()));
    // The document has no tint types, so this one is the default that Configure adds.
    EXPECT_EQ(art->TintTypes().size(), 1u);
    EXPECT_TRUE(art->EraTags().empty());
    EXPECT_TRUE(art->Activities().empty());

    ASSERT_NE(huge.formation, nullptr);
    EXPECT_EQ(huge.formation->type, UnitFormationKind::Block) << "an unknown layout kind is a block";
    ASSERT_NE(huge.escortFormation, nullptr);
    // Loading doesn't replace a NaN spacing, so the layout code has to cope with it. This check
    // makes sure that the loop below really tests that case.
    EXPECT_TRUE(std::isnan(huge.formation->spacingX)) << "the file's NaN reaches the layout";
    UnitFormationTypeTable table;
    // Tries both formations with both entries, so each is laid out with 16 members and with 0. The
    // number laid out must equal the number asked for, even when the spacings aren't finite.
    for (const UnitFormationType* formation : {huge.formation, huge.escortFormation})
        for (uint32_t entry = 0; entry < huge.memberEntryCount; ++entry)
        {
            const int32_t count = huge.memberCounts[entry];
            const int32_t laid = table.LayoutMembers(count, *formation, count);
            EXPECT_EQ(laid, count);
        }
}

TEST(UnitArtDefinitions, ActivitiesOfTheSameNameMakeOneEntryTheLaterWinning)
{
    const std::string activities = ArtTest::ArtDefDocument(
        "UnitActivities",
        Collection("UnitActivity", Element("ACT_B", Text("Animation", "FIRST")) +
                                       Element("ACT_A", Text("Animation", "A")) +
                                       Element("ACT_B", Text("Animation", "SECOND")) + Element("ACT_NONE")));
    UnitArtDefinitions art;
    AssetObjects::ArtDefSet set;
    ASSERT_TRUE(ArtTest::MergeDocuments({activities}, set));
    art.Configure(set);
    // Four elements become two entries: the two ACT_B elements share one, and ACT_NONE has no
    // animation and is left out.
    ASSERT_EQ(art.Activities().size(), 2u);
    ASSERT_NE(art.FindActivity(GameCore::MakeHash("ACT_B")), nullptr);
    EXPECT_EQ(art.FindActivity(GameCore::MakeHash("ACT_B"))->animation, "SECOND");
    EXPECT_EQ(art.FindActivity(GameCore::MakeHash("ACT_NONE")), nullptr);
    // Entries must stay ordered by key even when a later element replaces an earlier one.
    EXPECT_TRUE(std::is_sorted(art.Activities().begin(), art.Activities().end(),
                               [](const UnitActivityEntry& a, const UnitActivityEntry& b) { return a.key < b.key; }));
}

TEST(UnitArtDefinitions, AReloadRebuildsTheTablesButKeepsModifiersErasAndActivities)
{
    // One object is configured twice here. The first set is destroyed at the end of the block, so
    // what survives the reload can't depend on it.
    UnitArtDefinitions art;
    {
        AssetObjects::ArtDefSet set;
        ASSERT_TRUE(ArtTest::MergeDocuments(FixtureDocuments(), set));
        art.Configure(set);
    }
    ASSERT_EQ(art.UnitTypes().size(), 2u);
    AssetObjects::ArtDefSet reload;
    ASSERT_TRUE(
        ArtTest::MergeDocuments({UnitsDocument(FootMember() + Units(Element("ONLY", "", Members(1))))}, reload));
    art.Configure(reload);
    ASSERT_EQ(art.UnitTypes().size(), 1u);
    // Compares against the current table, so a unit still pointing at a member type from before
    // the reload would fail.
    EXPECT_EQ(art.UnitTypes()[0].memberTypes[0], art.FindMemberType(H("FOOT")));
    EXPECT_EQ(art.Formations().Count(), 0u);
    EXPECT_TRUE(art.FadingDistricts().empty());
    // The second document has no modifiers, yet the one from the first load is still found.
    // Formations and fading districts, checked just above, are rebuilt and end up empty.
    EXPECT_NE(art.FindModifier(H("MOD_SPEED")), nullptr) << "modifiers are never dropped";
    EXPECT_EQ(art.EraTags().size(), 1u) << "no Eras art: the tags stay";
    EXPECT_EQ(art.Activities().size(), 2u) << "no UnitActivities art: the activities stay";
}

// What a reload keeps, Clear drops: the tables, the formations' layout settings and the
// generator are as a new object's, and the same art configures them as it did the first time.
TEST(UnitArtDefinitions, ClearLeavesTheTablesAsANewObjectHasThem)
{
    UnitArtDefinitions art;
    // Drawn before anything else uses the generator, so it is the first number a new object gives.
    // Clear must bring the generator back to this point.
    const uint32_t firstDraw = art.Random().NextUInt();
    const ModelLibrary* models = &art.Models();
    AssetObjects::ArtDefSet set;
    ASSERT_TRUE(ArtTest::MergeDocuments(FixtureDocuments(), set));
    art.Configure(set);
    // Any value other than the initial -1 will do; without this change, the seed check below would
    // pass even if Clear left the setting alone.
    art.Formations().SetLayoutSeed(7);
    art.Clear();

    EXPECT_TRUE(art.UnitTypes().empty());
    EXPECT_TRUE(art.MemberTypes().empty());
    EXPECT_TRUE(art.AttachmentBins().empty());
    EXPECT_TRUE(art.TintTypes().empty()) << "not even the default tint";
    EXPECT_TRUE(art.EraTags().empty());
    EXPECT_TRUE(art.FadingDistricts().empty());
    EXPECT_TRUE(art.Activities().empty());
    EXPECT_TRUE(art.Modifiers().empty());
    EXPECT_EQ(art.Formations().Count(), 0u);
    EXPECT_EQ(art.Formations().GetLayoutSeed(), -1);
    EXPECT_EQ(art.Movements().Count(), 0u);
    EXPECT_EQ(art.FindUnitType(H("UNIT_TROOP")), nullptr);
    EXPECT_EQ(art.Random().NextUInt(), firstDraw) << "the generator starts again from its seed";
    // The model library must remain the same object after Clear. RegisterModelLibrary puts its
    // address in the registry, so a replacement would leave that entry pointing at the wrong one.
    EXPECT_EQ(&art.Models(), models);

    // The set is still alive and is used a second time. The result is compared with an object that
    // was never cleared, so leftovers from the first load would show up as a difference.
    art.Configure(set);
    const auto fresh = Configured(FixtureDocuments());
    ASSERT_EQ(art.UnitTypes().size(), fresh->UnitTypes().size());
    EXPECT_EQ(art.TintTypes().size(), fresh->TintTypes().size());
    const UnitArtType* troop = art.FindUnitType(H("UNIT_TROOP"));
    ASSERT_NE(troop, nullptr);
    EXPECT_EQ(troop->formation, art.Formations().Find(H("FORM_BLOCK")));
    ASSERT_NE(troop->formation, nullptr);
    ASSERT_NE(troop->memberTypes[0], nullptr);
    // Checks a link across two tables: the member type must point into the movement table as it is
    // after the second Configure.
    EXPECT_EQ(troop->memberTypes[0]->movement, art.Movements().Find(H("MOVE_MARCH")));
}

TEST(UnitArtDefinitions, TheBaseArtLoadsWithoutMistypedReads)
{
    // Reads the project's own base art by a path relative to the test data, so a change to that
    // file can break this test.
    const std::string base =
        ReadFile(std::string(UNITS_TEST_DATA_DIR) + "/../../../../../../Data/Base/ArtDefs/Units.artdef");
    // Stops when the file can't be read; an empty document would otherwise give zero mistyped
    // reads and seem to pass that check.
    ASSERT_FALSE(base.empty());
    int mistyped = 0;
    AssetObjects::MistypedReadVisitor visitor;
    visitor.visit = [](void* user, const AssetObjects::ValueSet&, const AssetObjects::Value&, AssetObjects::ValueType) {
        ++*static_cast<int*>(user);
    };
    visitor.user = &mistyped;
    // The visitor is complete before it is installed, and the scope covers the Configure call that
    // follows.
    AssetObjects::ScopedMistypedReads scope(visitor);
    const auto art = Configured({base});
    EXPECT_EQ(mistyped, 0);
    // Its units carry audio entries; the warrior, every unit's fallback, the walkers and the
    // mounted bowmen have members.
    ASSERT_EQ(art->UnitTypes().size(), 3u);
    EXPECT_EQ(art->UnitTypes()[0].name, "UNIT_WARRIOR");
    ASSERT_NE(art->UnitTypes()[0].formation, nullptr);
    EXPECT_EQ(art->UnitTypes()[0].memberEntryCount, 1u);
    EXPECT_EQ(art->UnitTypes()[1].name, "UNIT_WALKER");
    ASSERT_NE(art->UnitTypes()[1].formation, nullptr);
    EXPECT_EQ(art->UnitTypes()[1].memberEntryCount, 1u);
    EXPECT_EQ(art->UnitTypes()[2].name, "UNIT_RIDER_ELITE");
    EXPECT_EQ(art->UnitTypes()[2].memberEntryCount, 1u);
    EXPECT_EQ(art->TintTypes().size(), 1u);
    // The bowman's body: one variation whose root point takes the bin of the unit library's model.
    const UnitMemberType* bowman = art->FindMemberType(H("MEMBER_BOWMAN"));
    ASSERT_NE(bowman, nullptr);
    ASSERT_EQ(bowman->cultures.size(), 1u);
    ASSERT_EQ(bowman->cultures[0].variations.size(), 1u);
    const UnitVariation& body = bowman->cultures[0].variations[0];
    // Exactly one point is expected, named Root, whose bin name must match an entry of the
    // attachment bins checked below.
    ASSERT_EQ(body.attachmentPoints.size(), 1u);
    EXPECT_EQ(body.attachmentPoints[0].pointHash, H("Root"));
    EXPECT_EQ(body.attachmentPoints[0].binNames, std::vector<std::string>{"BowmanBody"});
    ASSERT_EQ(art->AttachmentBins().size(), 2u);
    EXPECT_EQ(art->AttachmentBins()[0].name, "BowmanBody");
    // Turning one side into a std::string compares the text; two C strings would be compared by
    // address.
    EXPECT_EQ(art->AttachmentBins()[0].groups.at(0).cultures.at(0).assets.at(0).name, std::string("Bowman"));
    // The walkers' body the same way, on a model of its own.
    EXPECT_EQ(art->AttachmentBins()[1].name, "WalkerBody");
    EXPECT_EQ(art->AttachmentBins()[1].groups.at(0).cultures.at(0).assets.at(0).name, std::string("Walker"));
}

TEST(UnitArtDefinitions, TheMembersModelLibraryIsTheUnitAssetClass)
{
    // This is the shared object, so the registration outlives the test and other tests in the same
    // process can see it.
    UnitArtDefinitions& art = UnitArtDefinitions::Get();
    art.RegisterModelLibrary();
    // Registering a second time must be harmless: the registry still has to return this same
    // library.
    art.RegisterModelLibrary();
    // The cast makes both sides base class pointers, the type in which the registry hands
    // libraries out.
    EXPECT_EQ(AssetLibraryRegistry::Get().FindLibrary("Unit"), static_cast<AssetLibrary*>(&art.Models()));
    EXPECT_EQ(art.Models().GetName(), std::string("Unit"));
}

TEST(UnitArtDefinitions, EveryKeyOfTheFixtureMatchesThePythonHashes)
{
    const auto art = Configured(FixtureDocuments());
    // Pairs each text with the hash the tables hold for it, so a second implementation can work
    // out the hash from the text and compare.
    std::vector<std::pair<std::string, uint32_t>> names;
    for (const UnitArtType& type : art->UnitTypes())
        names.emplace_back(type.name, type.nameHash);
    for (const UnitMemberType& type : art->MemberTypes())
    {
        names.emplace_back(type.name, type.nameHash);
        for (const UnitMemberCulture& culture : type.cultures)
            names.emplace_back(culture.name, culture.nameHash);
    }
    for (const UnitTintType& tint : art->TintTypes())
        names.emplace_back(tint.name, tint.nameHash);
    for (const UnitEraTag& era : art->EraTags())
        names.emplace_back(era.eraName, era.eraHash);
    for (const UnitModifier& modifier : art->Modifiers())
        names.emplace_back(modifier.name, modifier.nameHash);
    // Assets are collected here with their tint hashes. Both rows use TINT_RED as the text, so the
    // assets of the fixture must have that tint.
    for (const UnitAttachmentAsset& asset : art->AttachmentBins().at(0).groups.at(0).cultures.at(0).assets)
    {
        names.emplace_back(asset.name, asset.nameHash);
        names.emplace_back("TINT_RED", asset.tintHash);
    }
    // The references and strings the fixture hashes, by the texts it names.
    const UnitArtType* troop = art->FindUnitType(H("UNIT_TROOP"));
    const UnitArtType* proxy = art->FindUnitType(H("UNIT_PROXY"));
    const UnitMemberType* foot = art->FindMemberType(H("MEMBER_FOOT"));
    // These pointers are followed just below, so the test has to stop if one of them is missing.
    ASSERT_TRUE(troop != nullptr && proxy != nullptr && foot != nullptr);
    const UnitAttachmentPoint& point = foot->cultures.at(0).variations.at(0).attachmentPoints.at(0);
    // These hashes come from references and plain strings whose text isn't kept beside them, so
    // the texts are written out by hand and must agree with the fixture.
    names.insert(names.end(), {{"ERA_FIRST", troop->era},
                               {"UNIT_TROOP", proxy->proxyUnit},
                               {"MAT_FLESH", foot->materialType},
                               {"IMPACT_BLADE", foot->weaponImpact},
                               {"Head", point.pointHash},
                               {"TINT_RED", point.tintHash},
                               {"DISTRICT_A", art->FadingDistricts().at(0)},
                               {"DISTRICT_B", art->FadingDistricts().at(1)}});
    const char* activities[] = {"ACTIVITY_FORTIFY", "ACTIVITY_EXPEND"};
    ASSERT_EQ(art->Activities().size(), 2u);

    // The process id in the name keeps test runs that happen at the same time from overwriting
    // each other's file.
    const std::string path = "/tmp/aurevant-unit-keys-" + std::to_string(getpid()) + ".txt";
    {
        // The stream lives in its own block, so it is flushed and closed before the script opens
        // the file.
        std::ofstream out(path);
        for (const auto& [name, hash] : names)
            out << "name " << name << " " << hash << "\n";
        for (const char* activity : activities)
            ASSERT_NE(art->FindActivity(GameCore::MakeHash(activity)), nullptr) << activity;
        // Writes the key the table holds rather than one computed here. The table has no activity
        // names, so each entry is matched to its text by hashing the two known names.
        for (const UnitActivityEntry& entry : art->Activities())
            for (const char* activity : activities)
                if (GameCore::MakeHash(activity) == entry.key)
                    out << "activity " << activity << " " << entry.key << "\n";
    }
    const std::string python = WorldViewTest::PythonWith("zlib");
    ASSERT_FALSE(python.empty());
    int status = 0;
    // The single quotes keep the shell from splitting paths that contain spaces. The script's
    // directory is a string literal macro, which the compiler joins to the literals around it.
    const std::string output = WorldViewTest::RunCapturingOutput(
        python + " '" UNITS_TEST_FIXTURES_DIR "/unit_art_keys.py' '" + path + "'", status);
    // Removed before the results are checked. The script's output has been captured by then and is
    // what a failure prints.
    std::remove(path.c_str());
    EXPECT_EQ(status, 0) << output;
    // A zero exit status alone could also mean that the script read nothing. The expected total is
    // the name lines plus the two activity lines.
    EXPECT_NE(output.find("checked " + std::to_string(names.size() + 2)), std::string::npos) << output;
}
} // namespace UnitArtDefinitionsTests

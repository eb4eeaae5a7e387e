/*
 * Builds art documents as strings and loads them into a UnitArtDefinitions. The small builders
 * nest from the inside out: points go into variations, members into units, and Document joins the
 * results with tints, bins and a formation. The pieces refer to one another by name, so a renamed
 * element needs its references renamed too. Configure merges such a document with the eras and an
 * empty activity collection.
 */
#pragma once
// A small "Units" art for the unit context's tests: a warrior in two cultures with seeded
// helmets, a one-hull ship, an army whose member counts pass 16, era variants of a spearman,
// a proxy and an embarking lander; eras in the game's order with their tags.
#include "Graphics/WorldView/Units/Tests/UnitArtTestSupport.h"
#include "Graphics/WorldView/Units/UnitArtDefinitions.h"
#include "Platform/TextHash.h"

#include <memory>
#include <string>
#include <vector>

namespace UnitContextTest
{
using namespace UnitArtTest;

// Bins are elements without fields whose names carry the bin path or pattern. An empty tint leaves
// the Tint field out instead of writing an empty reference.
inline std::string Point(const std::string& name, const std::string& point, const std::vector<std::string>& bins,
                         const std::string& tint = "")
{
    std::string elements;
    for (const std::string& bin : bins)
        elements += Element(bin);
    return Element(name, Text("Point", point) + (tint.empty() ? "" : Ref("Tint", tint)), Collection("Bins", elements));
}

// IsAttachment is written when false as well, so the field is present in each variation.
inline std::string Variation(const std::string& name, float scale, const std::string& points, bool isAttachment = false)
{
    return Element(name, Float("Scale", scale) + Bool("IsAttachment", isAttachment), Collection("Attachments", points));
}

// The count goes into the art unchecked, which lets UNIT_ARMY carry a member with -3.
inline std::string Member(const std::string& name, const std::string& type, int count, float scale = 1.0f)
{
    return Element(name, Ref("Type", type) + Int("Count", count) + Float("Scale", scale));
}

// Empty members leave the Members collection out altogether, as for the proxy units, rather than
// writing an empty one.
inline std::string UnitType(const std::string& name, const std::string& values, const std::string& members)
{
    return Element(name, values, members.empty() ? "" : Collection("Members", members));
}

// The "Units" document; extraUnits are further elements of "Units", collections further
// collections of the document.
inline std::string Document(const std::string& extraUnits = "", bool withWarrior = true,
                            const std::string& collections = "")
{
    const std::string tints = Collection(
        "UnitTintTypes", Element("DEFAULT", "", Collection("Colors", Element("C", Rgb("Color", 255, 255, 255)))) +
                             Element("TINT_RED", "",
                                     Collection("Colors", Element("C1", Rgb("Color", 255, 0, 0)) +
                                                              Element("C2", Rgb("Color", 128, 0, 0)))));
    // Three assets under CULTURE_NORTH give a seeded choice something to vary, while Any holds a
    // single one. ASSET_HELM and ASSET_HOOD begin with ASSET_H and ASSET_CAP does not, which
    // matters to the ASSET_H* pattern of VAR_N2.
    const std::string bins = Collection(
        "UnitAttachmentBins",
        Element(
            "BIN_HELMETS", "",
            Collection("Groups",
                       Element("GROUP_A", "",
                               Collection("Cultures",
                                          Element("CULTURE_NORTH", Ref("Tint", "TINT_RED"),
                                                  Collection("Assets", Element("ASSET_HELM") + Element("ASSET_CAP") +
                                                                           Element("ASSET_HOOD"))) +
                                              Element("Any", "", Collection("Assets", Element("ASSET_PLAIN"))))))));
    // CAPE_LONG is the one variation marked as an attachment, and the V:CAPE* bin of VAR_N2
    // carries the start of its name, so keep the two in step.
    const std::string foot = Element(
        "MEMBER_FOOT", "",
        Collection(
            "Cultures",
            Element("Any", "",
                    Collection("Variations", Variation("VAR_A", 1.0f, Point("P1", "Head", {"BIN_HELMETS", "[empty]"})) +
                                                 Variation("VAR_B", 1.1f, Point("P1", "Head", {"BIN_HELMETS"})))) +
                Element("CULTURE_NORTH", "",
                        Collection("Variations",
                                   Variation("VAR_N1", 1.0f,
                                             Point("P1", "Head", {"BIN_HELMETS/GROUP_A/CULTURE_NORTH"}, "TINT_RED")) +
                                       Variation("VAR_N2", 0.9f,
                                                 Point("P1", "Root", {"BIN_HELMETS/*/#/ASSET_H*"}) +
                                                     Point("P2", "Back", {"V:CAPE*"})) +
                                       Variation("CAPE_LONG", 1.0f, Point("P1", "Cape", {"BIN_HELMETS"}), true)))));
    // The hull has a Cultures collection with nothing in it, so it offers no variations.
    const std::string hull = Element("MEMBER_HULL", "", Collection("Cultures"));
    const std::string formations =
        Collection("UnitFormationTypes",
                   Element("FORM_BLOCK", Ref("Type", "Block") + Float("SpacingX", 2.0f) + Float("SpacingY", 3.0f) +
                                             Float("SpacingMultiplier", 1.0f) + Int("FirstRowWidth", 4)));
    // Without the warrior this is an empty string, which leaves the name UNIT_WARRIOR free for a
    // definition in extraUnits.
    const std::string warrior =
        withWarrior ? UnitType("UNIT_WARRIOR", Ref("Formation", "FORM_BLOCK"), Member("M1", "MEMBER_FOOT", 4)) : "";
    // The army's counts pass 16 whether -3 is taken as none (10 + 10 = 20) or summed (17). The
    // suffix of UNIT_SPEARMAN_Classic equals the tag of ERA_CLASSICAL, and its 3 members against 2
    // show which variant was chosen.
    const std::string units = Collection(
        "Units", warrior + UnitType("UNIT_SHIP", Ref("Formation", "FORM_BLOCK"), Member("M1", "MEMBER_HULL", 1, 2.0f)) +
                     UnitType("UNIT_ARMY", Ref("Formation", "FORM_BLOCK"),
                              Member("M1", "MEMBER_FOOT", 10) + Member("M2", "MEMBER_HULL", -3) +
                                  Member("M3", "MEMBER_FOOT", 10)) +
                     UnitType("UNIT_SPEARMAN", Ref("Formation", "FORM_BLOCK"), Member("M1", "MEMBER_FOOT", 2)) +
                     UnitType("UNIT_SPEARMAN_Classic", Ref("Formation", "FORM_BLOCK"), Member("M1", "MEMBER_FOOT", 3)) +
                     UnitType("UNIT_PROXIED", Ref("ProxyUnit", "UNIT_SHIP") + Ref("Culture", "CULTURE_NORTH"), "") +
                     UnitType("UNIT_BAD_PROXY", Ref("ProxyUnit", "UNIT_NOWHERE"), "") +
                     UnitType("UNIT_LANDER", Ref("Formation", "FORM_BLOCK") + Ref("EmbarkedUnit", "UNIT_SHIP"),
                              Member("M1", "MEMBER_FOOT", 2)) +
                     extraUnits);
    return UnitsDocument(collections + tints + bins + Collection("UnitMemberTypes", foot + hull) + formations + units);
}

// Eras: ANCIENT (tag "Ancient"), CLASSICAL (tag "Classic"), MEDIEVAL (no tag).
inline std::string Eras()
{
    // An empty tag writes no Unit collection, so the era has no tag element at all.
    const auto era = [](const std::string& name, const std::string& tag) {
        return Element(name, "", tag.empty() ? "" : Collection("Unit", Element("U1", Text("Tag", tag))));
    };
    return ArtTest::ArtDefDocument(
        "Eras",
        Collection("Era", era("ERA_ANCIENT", "Ancient") + era("ERA_CLASSICAL", "Classic") + era("ERA_MEDIEVAL", "")));
}

// Must list the same names in the same order as Eras; ERA_CLASSICAL, for example, is at index 1 in
// both.
inline std::vector<uint32_t> EraOrder()
{
    return {Platform::HashString("ERA_ANCIENT"), Platform::HashString("ERA_CLASSICAL"),
            Platform::HashString("ERA_MEDIEVAL")};
}

inline void Configure(UnitArtDefinitions& art, const std::string& units = Document())
{
    AssetObjects::ArtDefSet set;
    ArtTest::MergeDocuments({units, Eras(), ArtTest::ArtDefDocument("UnitActivities", Collection("UnitActivity"))},
                            set);
    art.Configure(set);
}
} // namespace UnitContextTest

/*
 * Builds a small art set in memory and hands out sprite records that point into it. Load registers
 * textures and wall assets, assembles one art document from nested collections, reads it into a
 * set and configures the consumer from that set. The lookups then find definitions in the consumer
 * by name hash, so they need a successful Load first, and what they return lives no longer than
 * the loaded art. Placed wraps such a definition in a record that a builder update will turn into
 * a cache entry.
 */
#pragma once
// Sprite art for the builder's tests: two centred district sprites of different textures, a
// great wall of a sprite asset and one of a directed asset, animated and edge lens markers,
// and records placed on a 20-row map.
#include "Graphics/WorldView/StrategicView/Art/StrategicViewSpriteConsumer.h"
#include "Graphics/WorldView/StrategicView/Art/Tests/StrategicViewArtFixture.h"
#include "Graphics/WorldView/StrategicView/Sprites/StrategicViewSpriteBuilder.h"

#include <string>
#include <vector>

namespace SvSpriteTest
{
using namespace StrategicView;
using namespace SvArt;

inline constexpr uint32_t kTextureA = 0x00010005u; // handle 5, slice 1
// Handle 6 with a zero slice half, so unlike A it reads the same masked or whole.
inline constexpr uint32_t kTextureB = 0x00000006u;
// Handle 9, slice 2. The wall test expects the bare handle with offsets counted from 0, so this
// nonzero slice must not show up in the layers.
inline constexpr uint32_t kWallTexture = 0x00020009u;
// The directed wall asset's two arrays.
inline constexpr uint16_t kTowerVisible = 21;
inline constexpr uint16_t kTowerRevealed = 22;
// Rows count down from the top: y 19 gets row 0 in the sort key and y 2 gets row 17.
inline constexpr int32_t kMapHeight = 20;

// Elements are named by index (R0, R1, ...) and not by entry, so a list that repeats one entry
// still yields distinct elements.
inline std::string Refs(const std::vector<std::string>& names)
{
    std::string elements;
    for (size_t i = 0; i < names.size(); ++i)
        elements += Element("R" + std::to_string(i), Ref("ArtDefEntry", names[i]));
    return Collection("Entries", elements);
}

// `extra` adds fields beside the two references, while `children` adds collections after the entry
// list.
inline std::string Def(const std::string& name, const std::string& set, const std::string& rule,
                       const std::vector<std::string>& entries, const std::string& extra = "",
                       const std::string& children = "")
{
    return Element(name, Ref("PositionSet", set) + Ref("PlacementRule", rule) + Bool("Render", true) + extra,
                   Refs(entries) + children);
}

// Members are destroyed in reverse order: the consumer first, then the set it was configured from,
// then the assets that set was read with.
struct SpriteArt
{
    Assets assets;
    std::unique_ptr<AssetObjects::ArtDefSet> set;
    StrategicViewSpriteConsumer consumer;

    // `withDistrictA` false leaves district "A" out (an art reload that drops it); the wall's
    // layers are `wallTexture`. False when
    // the documents do not read.
    bool Load(bool withDistrictA = true, uint32_t wallTexture = kWallTexture)
    {
        // The widths tell layers apart in the tests: 64 for a main sprite, 100 for a wall layer,
        // 80 for a tower layer.
        assets.Sprite("texA", 64, 32, kTextureA);
        assets.Sprite("texB", 64, 32, kTextureB);
        assets.Sprite("wall", 100, 50, wallTexture);
        assets.Directed("tower", kTowerVisible, kTowerRevealed, 80, 40);
        std::string edges;
        // The points lie at x 0.0, 0.1 up to 0.5, so the x of a placed marker shows which point
        // was picked: 0.2 means direction 2.
        for (int i = 0; i < 6; ++i)
            edges += Element("P" + std::to_string(i), Coord("Coordinate", 0.1f * float(i), 0.0f));
        const std::string sets =
            Collection("PositionSets",
                       Element("Mid", "", Collection("Positions", Element("P0", Coord("Coordinate", 0.25f, -0.5f)))) +
                           Element("Edges", "", Collection("Positions", edges)));
        const std::string rules = Collection(
            "PlacementRules", Element("Centered", "") + Element("GreatWall", "") + Element("Centered_NotScaled", "") +
                                  Element("Centered_NotScaled_Animate", "") + Element("AtEdges_NotScaled", ""));
        auto entries = [](const std::string& kind) {
            return Collection(kind, Element("E1", WholeRegions("texA", "texA")) +
                                        Element("E2", WholeRegions("texB", "texB")));
        };
        // Two more than the eight sprites a cache entry holds.
        const std::vector<std::string> ten(10, "E1");
        const std::string districts =
            Collection("Districts", (withDistrictA ? Def("A", "Mid", "Centered", {"E1"}) : "") +
                                        Def("B", "Mid", "Centered", {"E2"}));
        // Both walls share rule and main sprite and differ just in the kind of asset, so a
        // difference in their layers comes from that.
        const std::string improvements = Collection(
            "Improvements",
            Def("Wall", "Mid", "GreatWall", {"E1"}, "", Collection("Assets", Element("A", Blp("XLPEntry", "wall")))) +
                Def("Tower", "Mid", "GreatWall", {"E1"}, "",
                    Collection("Assets", Element("A", BlpIn("XLPEntry", "tower", kDirectedAssetKind)))));
        const std::string lenses =
            Collection("UILenses", Def("Fade", "Mid", "Centered_NotScaled_Animate", {"E1", "E2"},
                                       Str("AnimType", "FADE_LOOP") + Float("AnimDuration", 1.0f)) +
                                       Def("Ten", "Mid", "Centered_NotScaled", ten, Str("AnimType", "NONE")) +
                                       Def("Edge", "Edges", "AtEdges_NotScaled", {"E2"},
                                           Str("AnimType", "NONE") + Bool("RotateToAlign", true)));
        set = MakeSet(
            {Document("StrategicView", sets + rules + entries("DistrictEntries") + entries("ImprovementEntries") +
                                           entries("UILensEntries") + districts + improvements + lenses)},
            assets);
        // On failure the consumer is left as it was, not configured from a null set.
        if (!set)
            return false;
        consumer.Configure(*set);
        return true;
    }
    const StrategicViewSpriteDef* District(const char* name) const
    {
        return FindByNameHash(consumer.Definitions(kSpriteDistrict), NameHash(name));
    }
    const StrategicViewSpriteDef* Lens(const char* name) const
    {
        return FindByNameHash(consumer.UILenses(), NameHash(name));
    }
    const StrategicViewSpriteDef* Improvement(const char* name) const
    {
        return FindByNameHash(consumer.Improvements(), NameHash(name));
    }
};

// A dirty, visible record of the list's layer on plot (x, y).
inline SpriteRecord Placed(const StrategicViewSpriteDef* art, int32_t x, int32_t y, uint32_t layer, uint32_t type,
                           uint64_t key)
{
    // The placement stays the identity, so the translation in a built matrix is the position set's
    // offset alone.
    SpriteRecord record;
    record.key = key;
    record.sortKey = StrategicView_SpriteSortKey(x, y, kMapHeight, layer, type);
    record.state = 2;
    record.art = art;
    // Assigns the flags outright; wall pieces, edge directions and focus are added by the caller
    // afterwards.
    record.flags = kSpriteDirty;
    return record;
}
} // namespace SvSpriteTest

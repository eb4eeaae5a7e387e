/*
 * Turns the "ClutterVariants" children of art definition elements into flat records, then picks
 * the best record for a plot. Each record keeps both the name hash and the catalogue index of its
 * owner, terrain and other type, so the chooser accepts either form from its caller.
 */
#include "Graphics/WorldView/Map/ClutterVariants.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/ArtDefs/ArtDefQueries.h"
#include "Graphics/WorldView/Map/WorldViewTranslate.h"
#include "GameCore/GameCore_Hash.h"
#include "Platform/TextHash.h"

void BuildClutterVariants(const AssetObjects::ArtDefCollection& root, const char* otherReference, int32_t ownerKind,
                          int32_t otherKind, const GameplayTypes& types, std::vector<ClutterVariantRecord>& out)
{
    // The output is replaced, not extended.
    out.clear();
    root.ForEachElement([&](const AssetObjects::ArtDefElement& element) {
        const AssetObjects::ArtDefCollection* variants = element.FindChildCollection("ClutterVariants");
        if (!variants)
            return;
        const uint32_t owner = GameCore::MakeHash(element.m_Name.c_str());
        // Not reset between children: a child that omits a field inherits the previous one's.
        int32_t terrain = -1;
        int32_t other = -1;
        uint32_t clutter = 0;
        variants->ForEachElement([&](const AssetObjects::ArtDefElement& child) {
            // The clutter name goes through a different hash function than the type names, so the
            // two kinds of value must not be compared.
            if (const char* name = child.m_Fields.GetString("XrefName", nullptr))
                clutter = Platform::HashString(name);
            if (const char* target = FindReferencedName(child.m_Fields, "Terrain"))
                terrain = static_cast<int32_t>(GameCore::MakeHash(target));
            if (const char* target = FindReferencedName(child.m_Fields, otherReference))
                other = static_cast<int32_t>(GameCore::MakeHash(target));
            // Because values carry over, this can only skip children that come before the first
            // one naming a terrain or other type.
            if (terrain == -1 && other == -1)
                return;
            ClutterVariantRecord record;
            record.owner = static_cast<int32_t>(owner);
            record.terrain = terrain;
            record.other = other;
            record.ownerIndex = types.FindIndex(ownerKind, owner);
            record.terrainIndex = types.FindIndex(kKindTerrains, static_cast<uint32_t>(terrain));
            record.otherIndex = types.FindIndex(otherKind, static_cast<uint32_t>(other));
            record.clutter = clutter;
            out.push_back(record);
        });
    });
}

uint32_t ChooseClutterVariant(const std::vector<ClutterVariantRecord>& variants, int32_t owner, int32_t terrain,
                              int32_t other)
{
    int32_t best = 0;
    uint32_t result = 0;
    for (const ClutterVariantRecord& record : variants)
    {
        if (owner != record.owner && owner != record.ownerIndex)
            continue;
        const bool terrainMatch = terrain == record.terrain || terrain == record.terrainIndex;
        const bool otherMatch = other == record.other || other == record.otherIndex;
        // A match on the other type outweighs one on terrain: terrain alone scores 1, other alone
        // 3, both 4. An argument of -1 equals a record's -1 and scores as a match too.
        const int32_t score = (terrainMatch ? 1 : 0) + (otherMatch ? 3 : 0);
        // A reference the record names must match; one it leaves at -1 does not restrict it.
        const bool applies = (record.terrain == -1 || terrainMatch) && (record.other == -1 || otherMatch);
        // Ties keep the earlier record.
        if (applies && score > best)
        {
            best = score;
            result = record.clutter;
        }
    }
    return result;
}

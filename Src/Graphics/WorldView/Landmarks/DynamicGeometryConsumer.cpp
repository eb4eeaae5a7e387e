/*
 * Reads the tower and wall collections of an art definition set into records keyed by name hash,
 * and resolves the models they name through a replaceable reader callback. Configure fills the
 * tower table first, because each era art set keeps a pointer into it that is looked up by hash.
 * The lookups scan those tables in reading order and treat key 0 as no key. FillLength works on
 * the piece order that Configure sorts into an era art set. The model reader at the end checks a
 * package entry against the library, then fills a record that it reuses when the same entry is
 * read again.
 */
#include "Graphics/WorldView/Landmarks/DynamicGeometryConsumer.h"
#include "Graphics/WorldView/Landmarks/LandmarkDecals.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "BLP/Loader/PackageEntryRef.h"
#include "Graphics/ArtDefs/ArtDefQueries.h"
#include "Graphics/Libraries/LandmarkLibraries.h"
#include "Graphics/Libraries/ModelLibrary.h"
#include "Platform/Log.h"
#include "Platform/TextHash.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

using AssetObjects::ArtDefCollection;
using AssetObjects::ArtDefElement;
using AssetObjects::ValueSet;

namespace WorldView
{
namespace
{
// The tower-set slot of a piece type; -1 for types that place nothing.
int32_t TowerSlotOf(const char* type)
{
    // A piece without a type arrives here as null, which strcmp must not be given.
    if (!type)
        return -1;
    static constexpr struct
    {
        const char* name;
        int32_t slot;
    } kTypes[] = {{"Tower", 0}, {"Baths", 1}, {"BuildingTower", 1}, {"Wheel", 2}, {"CoastalTower", 2}, {"WheelCCW", 3}};
    // The match is exact, case included. Baths and BuildingTower share slot 1, so when one set has
    // usable pieces of both types, the one read later takes the slot.
    for (const auto& entry : kTypes)
        if (std::strcmp(type, entry.name) == 0)
            return entry.slot;
    return -1;
}

// One "ArtDef.log" line for a value of the art that is refused or cut, named by its place.
void Report(const char* what, const std::string& where)
{
    Platform::LogPrintf(u"ArtDef.log", " Dynamic geometry art: %s at DynamicGeometry.artdef/%s\r\n", what,
                        where.c_str());
}

// A length or scale from the art: finite and positive (zero too where allowed), else 0 with a report.
float CheckedLength(const ValueSet& fields, const char* field, const std::string& where, bool zeroAllowed)
{
    const float value = fields.GetFloat(field, 0.0f);
    // The finite test comes with the sign test because infinity would pass a plain "greater than
    // zero".
    if (std::isfinite(value) && (value > 0.0f || (zeroAllowed && value == 0.0f)))
        return value;
    Report(zeroAllowed ? "a length that is not finite or is negative" : "a length that is not finite and positive",
           where + "/" + field);
    return 0.0f;
}

// Gives 0 when nothing is referenced, which FindTowerSet answers with null.
uint32_t ReferenceHash(const ValueSet& fields, const char* field)
{
    const char* name = FindReferencedName(fields, field);
    return name ? Platform::HashString(name) : 0u;
}
} // namespace

std::vector<WallPieceChoice> EraArtSet::FillLength(float length) const
{
    std::vector<WallPieceChoice> chosen;
    // The negated comparison also catches NaN. An infinite length has to stop here, since
    // subtracting pieces from it would never bring it down.
    if (pieceCount == 0 || !(unitLength > 0.0f) || !std::isfinite(unitLength) || !std::isfinite(length))
        return chosen;
    // The pieces are sorted by falling units, so the last one is the shortest. With 0 units it
    // would always fit and the loop below would not end.
    const uint32_t shortest = units[pieceCount];
    if (shortest == 0)
        return chosen;
    float remaining = length;
    // Each pass places at least one piece, as the shortest still fits when it starts. With a unit
    // length of 2, pieces of 4, 2 and 1 units and a length of 17, the first pass takes 8, 4 and 2
    // and leaves 3; the second takes only the 2. The result is 4, 2, 1, 1 units with 1 left
    // uncovered.
    while (static_cast<float>(shortest) * unitLength <= remaining)
        for (uint32_t i = 1; i <= pieceCount; ++i)
        {
            const float pieceLength = static_cast<float>(units[i]) * unitLength;
            if (pieceLength <= remaining)
            {
                chosen.push_back({assets[i], units[i]});
                remaining -= pieceLength;
            }
        }
    return chosen;
}

// Without a reader every asset is null, so SetAssetReader has to come before Configure or the sets
// are read without models.
const DynGeoAsset* DynamicGeometryConsumer::ReadAsset(const void* entry) const
{
    return entry && m_Reader.read ? m_Reader.read(entry, m_Reader.context) : nullptr;
}

void DynamicGeometryConsumer::Release()
{
    m_TowerSets.clear();
    m_WallSets.clear();
}

void DynamicGeometryConsumer::Configure(AssetObjects::ArtDefSet& set)
{
    // A second read replaces the records instead of adding to them. Pointers handed out by
    // FindWallSet and FindTowerSet end here.
    Release();
    if (const ArtDefCollection* towers = FindRootCollection(set, "TowerSet"))
        towers->ForEachElement([&](const ArtDefElement& element) {
            TowerSet record;
            record.key = Platform::HashString(element.m_Name.c_str());
            if (const ArtDefCollection* pieces = element.FindChildCollection("Pieces"))
                pieces->ForEachElement([&](const ArtDefElement& piece) {
                    const DynGeoAsset* asset = ReadAsset(piece.m_Fields.GetBLPEntry("Asset"));
                    const int32_t slot = TowerSlotOf(piece.m_Fields.GetString("Type", nullptr));
                    if (!asset || slot < 0)
                        return;
                    // A tower of no size (or NaN) is refused: its transform would carry it.
                    const std::string where =
                        std::string("TowerSet/") + element.m_Name.c_str() + "/Pieces/" + piece.m_Name.c_str();
                    const float scale = CheckedLength(piece.m_Fields, "Scale", where, false);
                    if (scale > 0.0f)
                        record.slots[slot] = {asset, scale};
                });
            // A set is kept even if no piece was usable; its empty slots have a null asset and
            // scale 0, which AddTower checks for.
            m_TowerSets.push_back(record);
        });

    const ArtDefCollection* walls = FindRootCollection(set, "WallSet");
    if (!walls)
        return;
    walls->ForEachElement([&](const ArtDefElement& element) {
        WallSet record;
        record.key = Platform::HashString(element.m_Name.c_str());
        const char* gameplayName = element.m_Fields.GetString("Gameplay Name", nullptr);
        // Such a set is stored with its key alone: FindWallSet can return it, but no building
        // leads to it because its gameplay name stays 0.
        if (!gameplayName)
        {
            m_WallSets.push_back(record);
            return;
        }
        const ArtDefCollection* eras = element.FindChildCollection("Era Art Set");
        if (!eras)
            return; // not kept; the elements after it still are
        record.gameplayName = Platform::HashString(gameplayName);
        // A negative ordering wraps to a large value, so -1 becomes 4294967295 and ranks above
        // every other.
        record.ordering = static_cast<uint32_t>(element.m_Fields.GetInt("Ordering", 0));
        eras->ForEachElement([&](const ArtDefElement& entry) {
            const std::string where =
                std::string("WallSet/") + element.m_Name.c_str() + "/Era Art Set/" + entry.m_Name.c_str();
            if (record.eraArtSetCount >= WallSet::kMaxEraArtSets)
            {
                Report("an era art set past the fifth, not read", where);
                return;
            }
            // The place is taken before any value is checked, so an entry with refused values
            // still counts towards the five.
            EraArtSet& art = record.eraArtSets[record.eraArtSetCount++];
            const ValueSet& fields = entry.m_Fields;
            art.era = ReferenceHash(fields, "Era");
            // The tower table is complete by now and its records do not move, so the pointer holds
            // until the next Release. An unknown name gives null.
            art.towerSet = FindTowerSet(ReferenceHash(fields, "Tower Set"));
            // A refused length is stored as 0, for which FillLength returns no pieces.
            art.unitLength = CheckedLength(fields, "Unit Length", where, false);
            if (const ArtDefCollection* gates = entry.FindChildCollection("Gate"))
                gates->ForEachElement([&](const ArtDefElement& gate) {
                    const DynGeoAsset* asset = ReadAsset(gate.m_Fields.GetBLPEntry("Asset"));
                    // The first gate with a usable model wins. One without a model does not use up
                    // the place.
                    if (art.gateCount > 0 || !asset)
                        return;
                    art.assets[0] = asset;
                    art.openingWidth =
                        CheckedLength(gate.m_Fields, "Opening Width", where + "/Gate/" + gate.m_Name.c_str(), true);
                    art.gateCount = 1;
                });
            std::vector<WallPieceChoice> pieces;
            if (const ArtDefCollection* wallPieces = entry.FindChildCollection("Wall Pieces"))
                wallPieces->ForEachElement([&](const ArtDefElement& piece) {
                    const DynGeoAsset* asset = ReadAsset(piece.m_Fields.GetBLPEntry("Asset"));
                    if (asset && pieces.size() >= EraArtSet::kMaxPieces)
                        Report("a wall piece past the 31st, not read", where + "/Wall Pieces/" + piece.m_Name.c_str());
                    if (!asset || pieces.size() >= EraArtSet::kMaxPieces)
                        return;
                    // Zero or negative units become 0 and sort last. Even one such piece makes
                    // FillLength return nothing for the entire art set.
                    const int32_t units = piece.m_Fields.GetInt("Unit Length", 0);
                    pieces.push_back({asset, units > 0 ? static_cast<uint32_t>(units) : 0u});
                });
            // The stable sort keeps pieces of equal length in art order. The cap of 31 was applied
            // before it, so a 32nd usable piece is dropped however long it is.
            std::stable_sort(pieces.begin(), pieces.end(),
                             [](const WallPieceChoice& a, const WallPieceChoice& b) { return a.units > b.units; });
            for (const WallPieceChoice& piece : pieces)
            {
                // Counting up before the store leaves index 0 to the gate and makes pieceCount the
                // index of the last piece.
                ++art.pieceCount;
                art.assets[art.pieceCount] = piece.asset;
                art.units[art.pieceCount] = piece.units;
            }
        });
        m_WallSets.push_back(record);
    });
}

uint32_t DynamicGeometryConsumer::FindWallSetByGameplayName(uint32_t building) const
{
    // Sets without a gameplay name hold 0 there, so a search for 0 would wrongly match one of
    // them.
    if (building == 0)
        return 0;
    for (const WallSet& set : m_WallSets)
        if (set.gameplayName == building)
            return set.key;
    return 0;
}

uint32_t DynamicGeometryConsumer::ChooseWallSet(uint32_t building, uint32_t current) const
{
    const uint32_t found = FindWallSetByGameplayName(building);
    const WallSet* chosen = FindWallSet(found);
    const WallSet* held = FindWallSet(current);
    // The held set stays only if both exist and the new one orders lower: 3 against a held 5 keeps
    // the held set, 5 against 5 replaces it. A building without a wall set yields 0 even when the
    // current key is valid.
    if (chosen && held && chosen->ordering < held->ordering)
        return current;
    return found;
}

const WallSet* DynamicGeometryConsumer::FindWallSet(uint32_t key) const
{
    if (key == 0)
        return nullptr;
    for (const WallSet& set : m_WallSets)
        if (set.key == key)
            return &set;
    return nullptr;
}

const TowerSet* DynamicGeometryConsumer::FindTowerSet(uint32_t key) const
{
    if (key == 0)
        return nullptr;
    for (const TowerSet& set : m_TowerSets)
        if (set.key == key)
            return &set;
    return nullptr;
}

const DynGeoAsset* DynGeoModelAssets::ReadModel(const void* entry, void* context)
{
    auto* self = static_cast<DynGeoModelAssets*>(context);
    // The entry must not be null, which ReadAsset ensures. Finding the hash is not enough below:
    // the library must return this very header.
    auto* header = const_cast<BLP::PackageEntryRef*>(static_cast<const BLP::PackageEntryRef*>(entry));
    // An entry of another kind of library is no model entry and must not be read as one.
    if (!self->m_pLibrary || self->m_pLibrary->FindEntryByHash(header->m_nNameHash) != header)
        return nullptr;
    const ModelEntry* model = ModelEntry::FromHeader(header);
    if (!model || !model->m_pDrawData)
        return nullptr;
    const auto known = self->m_ByEntry.find(entry);
    // Reusing the record keeps its address, so pointers from earlier reads stay good and see the
    // refreshed values. Growing the deque at its end does not move the older records.
    DynGeoAsset& asset = known != self->m_ByEntry.end() ? *known->second : self->m_Assets.emplace_back();
    self->m_ByEntry[entry] = &asset;
    asset.packageHash = header->m_nNameHash;
    asset.modelData = model;
    asset.drawData = model->m_pDrawData;
    asset.fogMesh = model->m_pFOWDrawData;
    asset.modelCount = model->m_nModelCount;
    if (model->m_pBoundingBoxes && model->m_nModelCount > 0)
    {
        const ZhqBoundBox& box = model->m_pBoundingBoxes[0];
        // Copies six floats, so the box has to start with its minimum x, y, z followed by its
        // maximum to match the layout of bounds.
        std::memcpy(asset.bounds, &box, sizeof asset.bounds);
    }
    // A landmark model's footprint triangles are the piece's outline (only indices that name one
    // of its vertices are kept: they come from a package file).
    asset.outline.clear();
    // A reused record still holds its last contents, and the appends below would double them.
    asset.outlineIndices.clear();
    asset.decals.clear();
    if (const auto* landmark = dynamic_cast<const LandmarkEntry*>(model))
    {
        const ObstructionProfileGeometry::View& shape = landmark->m_Obstruction;
        // The indices have 16 bits, so larger vertex counts are not taken.
        if (shape.pTriangleVertices && shape.pTriangleIndices && shape.nTriangleVertices <= 0xFFFFu)
        {
            asset.outline.assign(shape.pTriangleVertices, shape.pTriangleVertices + shape.nTriangleVertices);
            // An incomplete triangle at the end is ignored: 7 indices give two triangles. One bad
            // index drops its whole triangle, which keeps the list in groups of three.
            for (uint32_t i = 0; i + 3 <= shape.nTriangleIndices; i += 3)
                if (std::all_of(shape.pTriangleIndices + i, shape.pTriangleIndices + i + 3,
                                [&](uint16_t index) { return index < shape.nTriangleVertices; }))
                    asset.outlineIndices.insert(asset.outlineIndices.end(), shape.pTriangleIndices + i,
                                                shape.pTriangleIndices + i + 3);
        }
        // Its ground decals, which the runs bend along their chains and the towers turn.
        for (uint32_t i = 0; landmark->m_pDecals && i < landmark->m_nDecals; ++i)
            asset.decals.push_back(LandmarkVisuals::MakeDecalTemplate(landmark->m_pDecals[i]));
    }
    return &asset;
}
} // namespace WorldView

#pragma once
// The records of the "DynamicGeometry" art: tower sets (four model slots), wall sets with up to
// five era art sets (a gate, up to 31 wall pieces longest first, the unit length), and the
// models they name as the wall and tower builds read them.
#include "Graphics/WorldView/Terrain/DecalManager.h"
#include "Types/Math/ZhqVector.h"

#include <cstdint>
#include <vector>

namespace FOWMeshVisSystem
{
struct FOWMeshDrawData;
}

namespace WorldView
{
// A wall piece, tower or gate model: what the builds read of its package entry.
struct DynGeoAsset
{
    uint32_t packageHash = 0;        // the package whose draw data belongs to the model
    const void* modelData = nullptr; // the instances reference it
    const void* drawData = nullptr;
    const FOWMeshVisSystem::FOWMeshDrawData* fogMesh = nullptr;
    uint32_t modelCount = 1;
    float bounds[6] = {}; // minimum x, y, z, maximum x, y, z
    // Triangles: x across the wall, y along it from the piece's start (towers: model space).
    std::vector<ZhqVector2> outline;
    std::vector<uint16_t> outlineIndices;
    std::vector<DecalTemplate> decals;
};

struct TowerSlot
{
    const DynGeoAsset* asset = nullptr;
    float scale = 0.0f;
};

struct TowerSet
{
    static constexpr uint32_t kSlots = 4;
    uint32_t key = 0;
    TowerSlot slots[kSlots];
};

struct WallPieceChoice
{
    const DynGeoAsset* asset;
    uint32_t units;
};

struct EraArtSet
{
    static constexpr uint32_t kMaxPieces = 31;
    const TowerSet* towerSet = nullptr;
    // Entry 0 the gate (null without one), entries 1 to 31 the pieces, longest first.
    const DynGeoAsset* assets[32] = {};
    uint32_t units[32] = {};
    uint32_t era = 0;
    float openingWidth = 0.0f;
    float unitLength = 0.0f;
    uint8_t gateCount = 0;
    uint8_t pieceCount = 0;

    // Pieces for the length, longest first in passes that use each size at most once, until not
    // even the shortest fits. None for a unit length that is not positive or a shortest piece of
    // no units (such art would never finish).
    std::vector<WallPieceChoice> FillLength(float length) const;
};

struct WallSet
{
    static constexpr uint32_t kMaxEraArtSets = 5;
    uint32_t key = 0;
    uint32_t gameplayName = 0;
    uint32_t ordering = 0; // compared unsigned
    uint32_t eraArtSetCount = 0;
    EraArtSet eraArtSets[kMaxEraArtSets];
};
} // namespace WorldView

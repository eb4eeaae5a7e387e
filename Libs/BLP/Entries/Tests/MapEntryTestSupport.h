#pragma once
// Shared by the overlay, strategic-view, terrain and water entry tests: a package holding one
// entry of each of the thirteen classes, built on the heap and written; the stored bytes of
// one entry found by a marker; and a walk that reads everything an entry reaches.
#include <cstdint>
#include <vector>

#include "BLP/Entries/EntryReflection.h"
#include "BLP/Entries/MapEntryReflection.h"
#include "BLP/Package/Hash.h"

namespace MapEntryTest
{
// The sample's textures, in the package's texture vector.
inline constexpr const char* kTextureNames[] = {"grass", "water", "atlas", "lean"};
// The sample's entries, in entry-map order, one of each class of MapEntryKinds.def.
inline constexpr const char* kEntryNames[] = {"Fog",   "Road", "Arrow", "Rail", "Tree",  "Plains", "Corner",
                                              "Blend", "Mud",  "Hill",  "Sea",  "River", "Surf"};
// "Surf": 8 crest pages of 16 delays each, on a heap array of capacity 200.
inline constexpr uint32_t kSurfPages = 8;
inline constexpr uint32_t kSurfDelaysPerPage = 16;
float SurfDelay(uint32_t index); // every fifth sample has no delay

// Eight bytes found once in a written package: two words of one entry at a known offset.
struct Marker
{
    uint32_t first;
    uint32_t second;
    uint32_t offset; // of `first` in the entry
};
inline constexpr Marker kSurfMarker = {0x5EA5A1F1u, 0x5EA5A1F2u, 48};   // nCrestPagesU, nCrestPagesV
inline constexpr Marker kBlendMarker = {64u, 0x7E57B1E0u, 72};          // m_BlendType, m_Padding76
inline constexpr Marker kMudMarker = {0x4D554401u, 0x4D554402u, 96};    // m_nID, m_Padding100
inline constexpr Marker kSeaMarker = {0x3F5EA001u, 0x3F5EA002u, 96};    // depth range, bump scale bits
inline constexpr Marker kCornerMarker = {0xC0C0C001u, 0xC0C0C002u, 40}; // m_nNameHash, m_Padding44

void AddTextures(BLP::Package& package);

// The full sample.
void BuildSample(BLP::Package& package);
// Five entries carrying the markers ("Surf", "Blend", "Mud", "Sea", "Corner"), small enough to
// damage. The corner entry carries its marker in its own name hash (the entry map keeps the
// hash of "Corner") and its padding.
void BuildMarked(BLP::Package& package);

std::vector<uint8_t> Write(const BLP::Package& package);
// Offset of the entry carrying `marker` in `bytes`, or SIZE_MAX when it is not there once.
size_t FindEntry(const std::vector<uint8_t>& bytes, const Marker& marker);
uint32_t ReadWord(const std::vector<uint8_t>& bytes, size_t at);
void WriteWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value);

// The entry named `name` when it is an E.
template <class E> const E* Find(const BLP::Package& package, const char* name)
{
    const BLP::PackageAssetEntry* entry = package.FindEntry(BLP::HashName(name));
    if (entry == nullptr || entry->GetTypeInfo() != Serialization::GetTypeInfo<E>())
        return nullptr;
    return static_cast<const E*>(entry);
}

// Reads every field an entry of these classes reaches, textures only once CheckIndices said
// yes, so a damaged package shows under the sanitizers.
void Exercise(const BLP::Package& package);
} // namespace MapEntryTest

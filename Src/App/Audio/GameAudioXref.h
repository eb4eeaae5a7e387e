#pragma once
// The audio cross-reference tables: which sound-engine name belongs to a piece of game content
// (a nation's music switch, the sound of a terrain, feature, resource, improvement, district or
// unit, a district's ambience, an era's music variants, a leader's sound, goody-hut rewards).
// The "Audio" art consumer fills them from the audio parts of ten ArtDefs each time its art
// loads; the map miner, the music and the game sound triggers look them up.
//
// Configure runs on an art worker while the main thread looks up: it builds the new tables on
// the side and swaps them in under the consumer's lock, and look-ups answer copies.
#include "Graphics/ArtDefs/ArtDefInterfaces.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

class ArtDefManager;

namespace GameAudio
{
// Longer values keep this many characters as the name; the id comes from the whole value.
constexpr uint32_t kMaxXrefNameLength = 63;
constexpr uint32_t kNoAudioId = 0xFFFFFFFFu;

struct XrefEntry
{
    uint32_t key = 0;
    char name[kMaxXrefNameLength + 1] = {};
    uint32_t id = kNoAudioId;
};

// Ids of "Xref3DName", "Xref3DStop", "XrefName" and "Xref3DStop" again, in that order.
struct ResourceXrefEntry
{
    uint32_t key = 0;
    uint32_t ids[4] = {kNoAudioId, kNoAudioId, kNoAudioId, kNoAudioId};
};

struct EraXrefEntry
{
    uint32_t key = 0;
    uint32_t xrefId = kNoAudioId; // "XrefName"
    uint32_t dawnId = kNoAudioId; // "DawnName"
};

// At most one item per sub-type (MakeHash of the sub-element's name).
struct GoodyHutXrefItem
{
    char name[kMaxXrefNameLength + 1] = {};
    uint32_t id = kNoAudioId;
    uint32_t subTypeHash = 0;
};

// The tables of one name and id per content type. Every key is GameCore::MakeHash of the
// element's name, except the units', which is Platform::HashString (FNV-1a).
enum class XrefTable : uint8_t
{
    Terrains,
    Features,
    Aurevants,
    Units,
    Improvements,
    Districts,
    DistrictAmbPlay,
    DistrictAmbStop,
    Leaders,
    Count
};

struct AudioXrefTables
{
    std::unordered_map<uint32_t, XrefEntry> plain[size_t(XrefTable::Count)];
    std::unordered_map<uint32_t, std::vector<GoodyHutXrefItem>> goodyHuts;
    std::unordered_map<uint32_t, ResourceXrefEntry> resources;
    std::unordered_map<uint32_t, EraXrefEntry> eras;
};

class AudioXrefConsumer final : public IArtDefConsumer
{
public:
    // Empties and refills each table whose ArtDef collection is in the set; the others stay.
    void Configure(AssetObjects::ArtDefSet& set) override;
    bool LoadsOnlyInGame() const override { return false; }

    std::optional<XrefEntry> Find(XrefTable table, uint32_t key) const;
    std::optional<ResourceXrefEntry> FindResource(uint32_t key) const;
    std::optional<EraXrefEntry> FindEra(uint32_t key) const;
    std::optional<std::vector<GoodyHutXrefItem>> FindGoodyHuts(uint32_t key) const;
    AudioXrefTables Copy() const;
    void Clear();

private:
    mutable std::mutex m_Lock;
    AudioXrefTables m_Tables;
};

// Registers the map miner's consumer as "Audio" (load group 0) and gives the music its
// look-ups. Main thread, when the game view sets up its art.
void RegisterAudioConsumer(ArtDefManager& manager);

// Look-ups: the argument is a row index of the gameplay table (0 to 2047) or a type hash.
// The units' callers pass the FNV-1a hash of the unit type's name.
std::optional<XrefEntry> FindTerrainEntry(uint32_t type);
std::optional<XrefEntry> FindFeatureEntry(uint32_t type);
std::optional<XrefEntry> FindAurevantEntry(uint32_t type);
std::optional<XrefEntry> FindUnitEntry(uint32_t type);
std::optional<std::vector<GoodyHutXrefItem>> FindGoodyHutEntries(uint32_t type);
std::optional<ResourceXrefEntry> FindResourceEntry(uint32_t type);
std::optional<XrefEntry> FindImprovementEntry(uint32_t type);
std::optional<EraXrefEntry> FindEraEntry(uint32_t type);
std::optional<XrefEntry> FindDistrictEntry(uint32_t type);
std::optional<XrefEntry> FindDistrictAmbPlayEntry(uint32_t type);
std::optional<XrefEntry> FindDistrictAmbStopEntry(uint32_t type);
std::optional<XrefEntry> FindLeaderEntry(uint32_t type);

// The ids as the sound engine's switch values; -1 when there is no entry.
int32_t GetAurevantAudioId(uint32_t type);
int32_t GetEraAudioId(uint32_t type);
int32_t GetEraDawnAudioId(uint32_t type);
int32_t GetLeaderAudioId(uint32_t type);
int32_t GetDistrictAudioId(uint32_t type);
// The "XrefName" id of the player's current era; -1 for players outside 0 to 63 (the game
// is not asked), without the player or without an entry.
int32_t GetPlayerAudioEntry(int32_t playerId);
} // namespace GameAudio

#pragma once
// The landmark art of the tests: "Landmarks.artdef" and "CityGenerators.artdef" of Data/ (and
// any further documents) merged into one set as a consumer job does, references bound, and
// package entries resolved to stand-in records by entry name; an entry whose name starts with
// "MISSING_" stays unresolved, as an asset absent from the packages does. A stand-in named
// "CB<kind>_..." is a city block of that kind (fillers with a 10 x 10 outline and bounds), which
// a test may change before the load reads it.
#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "Graphics/WorldView/Landmarks/LandmarkArtData.h"

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace LandmarkArtFixture
{
// The fixture folder (named in a source file: a header's own path names the build's include
// tree).
std::filesystem::path DataFolder();

inline std::string ReadData(const char* file)
{
    std::ifstream in(DataFolder() / file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The two fixture files.
inline std::vector<std::string> FixtureDocuments()
{
    return {ReadData("Landmarks.artdef"), ReadData("CityGenerators.artdef")};
}

// A resolved package entry.
struct StandInEntry
{
    CityBlockInfo block;
    bool isBlock = false;
    std::vector<ZhqVector2> outline;
    const LandmarkEntry* landmark = nullptr; // a test's landmark model behind the entry
};

// The generator's block reader over stand-in entries.
inline bool ReadStandInBlock(const void* entry, CityBlockInfo& info)
{
    const auto* standIn = static_cast<const StandInEntry*>(entry);
    if (!standIn->isBlock)
        return false;
    info = standIn->block;
    info.outline = standIn->outline.empty() ? nullptr : standIn->outline.data();
    info.outlineCount = static_cast<uint32_t>(standIn->outline.size());
    return true;
}

// The asset reader's landmark over stand-in entries.
inline const LandmarkEntry* ReadStandInLandmark(const void* entry)
{
    return static_cast<const StandInEntry*>(entry)->landmark;
}

// Stand-in entries throughout.
inline LandmarkArtDefinitions::EntryReaders StandInReaders()
{
    LandmarkArtDefinitions::EntryReaders readers;
    readers.blocks = ReadStandInBlock;
    readers.landmarks = ReadStandInLandmark;
    return readers;
}

class Art final : public AssetObjects::BLPEntryResolver
{
public:
    explicit Art(const std::vector<std::string>& documents = FixtureDocuments())
    {
        m_bRead = ArtTest::MergeDocuments(documents, m_Set);
        AssetObjects::ResolveReferences(m_Set);
        AssetObjects::ResolvePackageEntries(m_Set, *this);
    }
    bool Read() const { return m_bRead; }
    AssetObjects::ArtDefSet& Set() { return m_Set; }
    // The stand-in record an entry name resolved to; null when never resolved.
    const void* EntryOf(const std::string& name) const
    {
        const auto found = m_Entries.find(name);
        return found == m_Entries.end() ? nullptr : &found->second;
    }
    // The stand-in of a resolved entry, to change before a load; null when never resolved.
    StandInEntry* Block(const std::string& name)
    {
        const auto found = m_Entries.find(name);
        return found == m_Entries.end() ? nullptr : &found->second;
    }
    const void* Resolve(const char*, const char*, const char* entry) override
    {
        if (!entry || std::string(entry).rfind("MISSING_", 0) == 0)
            return nullptr;
        const std::string name(entry);
        const auto [slot, added] = m_Entries.try_emplace(name);
        if (added && name.rfind("CB", 0) == 0)
        {
            StandInEntry& standIn = slot->second;
            standIn.isBlock = true;
            standIn.block.kind = std::atoi(name.c_str() + 2);
            standIn.block.hasBounds = true;
            standIn.block.boundsMin[0] = standIn.block.boundsMin[1] = -5.0f;
            standIn.block.boundsMax[0] = standIn.block.boundsMax[1] = 5.0f;
            standIn.outline = {{-5.0f, -5.0f}, {-5.0f, 5.0f}, {5.0f, 5.0f}, {5.0f, -5.0f}};
        }
        return &slot->second;
    }

private:
    std::map<std::string, StandInEntry> m_Entries;
    AssetObjects::ArtDefSet m_Set;
    bool m_bRead = false;
};

// The fixture files' art, read once; the tables keep pointers to its entries.
inline Art& FixtureArt()
{
    static Art art;
    return art;
}

// The consumer configured from the art, as the manager's load would; the art must outlive
// the tables.
inline bool Configure(LandmarkArtConsumer& consumer, Art& art = FixtureArt())
{
    if (!art.Read())
        return false;
    consumer.SetEntryReaders(StandInReaders());
    consumer.Configure(art.Set());
    return true;
}
} // namespace LandmarkArtFixture

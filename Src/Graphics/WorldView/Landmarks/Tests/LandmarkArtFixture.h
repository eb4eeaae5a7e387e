#pragma once
// The landmark art of the tests: "Landmarks.artdef" and "CityGenerators.artdef" of Data/ (and
// any further documents) merged into one set as a consumer job does, references bound, and
// package entries resolved to stand-in records by entry name; an entry whose name starts with
// "MISSING_" stays unresolved, as an asset absent from the packages does.
#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "Graphics/WorldView/Landmarks/LandmarkArtData.h"

#include <filesystem>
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
    const void* Resolve(const char*, const char*, const char* entry) override
    {
        if (!entry || std::string(entry).rfind("MISSING_", 0) == 0)
            return nullptr;
        return &m_Entries[entry];
    }

private:
    std::map<std::string, int> m_Entries;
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
    consumer.Configure(art.Set());
    return true;
}
} // namespace LandmarkArtFixture

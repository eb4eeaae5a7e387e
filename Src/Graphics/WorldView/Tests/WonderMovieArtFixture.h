#pragma once
// The world view's wonder movies over recording ports: the "WonderMovie" art names the wonders,
// and every one builds the fixture wonder (a 10 s reveal without camera).
#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "Graphics/WorldView/WonderMovieSystem/Tests/WonderMovieTestSupport.h"
#include "Graphics/WorldView/WorldViewWonderMovies.h"

#include <map>
#include <string>
#include <vector>

namespace WonderMovieArtFixture
{
// Every entry name resolves to itself.
class NamedEntries final : public AssetObjects::BLPEntryResolver
{
public:
    const void* Resolve(const char*, const char*, const char* entry) override
    {
        return &names.emplace(entry, entry).first->second;
    }
    std::map<std::string, std::string> names;
};

struct Wonders
{
    explicit Wonders(bool camera = false) : wonder(WonderMovieTest::FixtureOptions{camera, 10.0f}) {}
    Wonders(const Wonders&) = delete;
    Wonders& operator=(const Wonders&) = delete;
    // The movies let go of the recorders before they go.
    ~Wonders()
    {
        if (m_pMovies)
            m_pMovies->Stop(0);
    }

    WonderMovieTest::Systems systems;
    WonderMovieTest::FixtureWonder wonder;
    NamedEntries entries;

    // The art of these wonders (none: no wonder art), each with the extra fields; the system
    // reloaded onto the recorders, reading the movies' own grids when asked to.
    bool Install(WorldViewInternal::WorldViewWonderMovies& movies, const std::vector<std::string>& names,
                 const std::string& fields = {}, bool movieGrids = false)
    {
        std::string elements;
        for (const std::string& name : names)
            elements += ArtTest::ElementXml(
                name, "<Element class=\"AssetObjects::BLPEntryValue\"><m_EntryName text=\"W\"/><m_XLPClass "
                      "text=\"WonderMovie\"/><m_XLPPath text=\"w.xlp\"/><m_BLPPackage text=\"w\"/><m_LibraryName "
                      "text=\"WonderMovie\"/><m_ParamName text=\"Asset\"/></Element>" +
                          fields);
        AssetObjects::ArtDefSet set;
        if (!ArtTest::MergeDocuments(
                {ArtTest::ArtDefDocument("WonderMovie", ArtTest::CollectionXml("WonderMovie", elements))}, set))
            return false;
        AssetObjects::ResolvePackageEntries(set, entries);
        // The fixture's entries are no library's.
        movies.art.SetSources({});
        movies.art.Configure(set);
        WonderMovies::WonderMovieWorld world;
        world.context = this;
        world.width = 8;
        world.height = 6;
        world.describe = [](void* context, const BLP::PackageEntryRef*) -> const WonderMovies::WonderMovieAsset* {
            return &static_cast<Wonders*>(context)->wonder.asset;
        };
        if (movieGrids)
        {
            // The movies' own world, with the fixture wonder for every entry.
            world = movies.World(8, 6);
            Current() = this;
            world.describe = [](void*, const BLP::PackageEntryRef*) -> const WonderMovies::WonderMovieAsset* {
                return &Current()->wonder.asset;
            };
        }
        movies.system.Load(&movies.art, systems.All(), world);
        m_pMovies = &movies;
        return true;
    }

private:
    static Wonders*& Current()
    {
        static Wonders* s_current = nullptr;
        return s_current;
    }
    WorldViewInternal::WorldViewWonderMovies* m_pMovies = nullptr;
};
} // namespace WonderMovieArtFixture

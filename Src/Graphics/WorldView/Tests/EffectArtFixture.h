#pragma once
// Effect art for the world view's tests: one plain impact per name, each with its own effect
// record, so a queued request tells which impact the world view asked for.
#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "Graphics/Libraries/VFXLibrary.h"
#include "Graphics/Scene/VisualEffectSystem/VFXArtDefConsumer.h"
#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"
#include "Platform/TextHash.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace EffectArtFixture
{
// The impacts the world view plays from events, lenses and the fallout.
inline const std::vector<std::string>& ImpactNames()
{
    static const std::vector<std::string> names = {"BUILDING_CREATED", "WONDER_CREATED",      "CITY_CREATED",
                                                   "DISTRICT_CREATED", "IMPROVEMENT_CREATED", "NATURAL_WONDER_REVEALED",
                                                   "UNIT_CREATED",     "UNIT_ARMY_FORMED",    "UNIT_CORPS_FORMED",
                                                   "UNIT_SELECTED",    "NUCLEAR_FALLOUT"};
    return names;
}

// The records outlive every test: queued requests and the consumer's table point at them.
class ImpactArt final : public AssetObjects::BLPEntryResolver
{
public:
    static ImpactArt& Get()
    {
        static ImpactArt art;
        return art;
    }

    // Gives the consumer one plain impact per name; false when the art does not parse.
    bool Install(Graphics::VFXArtDefConsumer& consumer)
    {
        std::string elements;
        for (const std::string& name : ImpactNames())
            elements += "<Element><m_ChildCollections/><m_Name text=\"" + name +
                        "\"/><m_Fields><m_Values><Element class=\"AssetObjects::BLPEntryValue\"><m_EntryName text=\"" +
                        name +
                        "\"/><m_XLPClass text=\"VFXLibrary\"/><m_XLPPath text=\"vfx.xlp\"/><m_BLPPackage "
                        "text=\"vfx\"/><m_LibraryName text=\"VFX\"/><m_ParamName text=\"Asset\"/></Element>"
                        "</m_Values></m_Fields></Element>";
        AssetObjects::ArtDefSet set;
        if (!ArtTest::MergeDocuments({ArtTest::ArtDefDocument("VFX", ArtTest::CollectionXml("NormalVFX", elements))},
                                     set))
            return false;
        AssetObjects::ResolvePackageEntries(set, *this);
        consumer.Configure(set);
        return consumer.GetImpacts().plain.size() == ImpactNames().size();
    }

    // The impact name whose record this is; "" for another.
    std::string NameOf(const void* asset) const
    {
        for (const auto& [name, entry] : m_Entries)
            if (asset == &entry.m_Effect)
                return name;
        return "";
    }

    // The particle definition the impact's record names: a test's particles register it to
    // let the effect start.
    static uint64_t DefinitionKey(const std::string& impact) { return Platform::HashString(impact.c_str()); }

    const void* Resolve(const char*, const char*, const char* entry) override
    {
        const auto found = m_Entries.find(entry ? entry : "");
        return found == m_Entries.end() ? nullptr : &found->second.m_Header;
    }

private:
    ImpactArt()
    {
        // Shown by day and by night, with one particle definition each, keyed by the name.
        m_Definitions.reserve(ImpactNames().size());
        for (const std::string& name : ImpactNames())
        {
            m_Definitions.push_back(VFXBlobName{nullptr, DefinitionKey(name)});
            VFXEffectRecord& effect = m_Entries[name].m_Effect;
            effect.nTimeOfDayHash = Graphics::VisualEffectSystem::AllTag();
            effect.pBlobNames = &m_Definitions.back();
            effect.nBlobNames = 1;
        }
    }
    ~ImpactArt()
    {
        // The records would free the names as their own.
        for (auto& [name, entry] : m_Entries)
            entry.m_Effect.pBlobNames = nullptr;
    }
    std::map<std::string, VFXEntry> m_Entries;
    std::vector<VFXBlobName> m_Definitions;
};

// A queued effect request as the tests compare it: "<owner> <id> <impact> <x> <y> <z> <scale> <fog>";
// position and scale only when asked (they depend on the grid).
inline std::string Describe(const Graphics::VFXRequest& request, bool placed)
{
    char line[192];
    std::snprintf(line, sizeof line, "%llu %u %s", static_cast<unsigned long long>(request.key.owner), request.key.id,
                  ImpactArt::Get().NameOf(request.asset).c_str());
    std::string out = line;
    if (placed)
    {
        std::snprintf(line, sizeof line, " %g %g %g %g %u", double(request.position[0]), double(request.position[1]),
                      double(request.position[2]), double(request.scale),
                      (request.flags & Graphics::VFXRequestFlags::kFogTested) ? 1u : 0u);
        out += line;
    }
    return out;
}

// The effect requests queued since the last frame step, described.
inline std::vector<std::string> QueuedEffects(const Graphics::VisualEffectSystem& system, bool placed = false)
{
    std::vector<std::string> out;
    for (const Graphics::VFXRequest& request : system.PeekRequests())
        if (request.flags & Graphics::VFXRequestFlags::kEffect)
            out.push_back(Describe(request, placed));
    return out;
}

// The stops queued since the last frame step: "<owner> <id>".
inline std::vector<std::string> QueuedStops(const Graphics::VisualEffectSystem& system)
{
    std::vector<std::string> out;
    for (const Graphics::VFXKey& key : system.PeekStops())
        out.push_back(std::to_string(key.owner) + " " + std::to_string(key.id));
    return out;
}
} // namespace EffectArtFixture

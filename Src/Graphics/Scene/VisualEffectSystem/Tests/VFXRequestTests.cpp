/*
 * Tests how effect requests are built, queued and applied, and where their assets come from. Small
 * helpers write art definitions as XML, and Art merges them and resolves their entry names.
 * Configure then turns the result into the consumer's impact table, and Load ties the consumer to
 * an effect system. Play calls turn hashes into queued requests, which PeekRequests shows and
 * VFX_Update applies. The last tests cover the registration of libraries with a global provider
 * and posting from several threads.
 */
#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "Audio/LLAudio.h"
#include "Graphics/ArtDefs/AssetLibraryRegistry.h"
#include "Graphics/Scene/VisualEffectSystem/Tests/VFXTesting.h"
#include "Graphics/Scene/VisualEffectSystem/VFXLibraryRegistry.h"
#include "Graphics/Scene/WorldView_DynLightContext.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>

using namespace VFXTesting;
using Graphics::VFXKey;
using Graphics::VFXRequest;
using Graphics::VisualEffectSystem;

namespace VFXRequestTests
{
// Writes one field as XML by joining strings, with no escaping. Names and values must therefore
// contain no quotes, ampersands or angle brackets.
std::string Value(const char* kind, const std::string& body, const std::string& name)
{
    return std::string("<Element class=\"AssetObjects::") + kind + "\">" + body + "<m_ParamName text=\"" + name +
           "\"/></Element>";
}
std::string Text(const std::string& name, const std::string& value)
{
    return Value("StringValue", "<m_Value text=\"" + value + "\"/>", name);
}
// Of all these texts, the entry name alone decides what the field resolves to, because
// Art::Resolve ignores its first two arguments.
std::string Entry(const std::string& name, const std::string& entry)
{
    return Value("BLPEntryValue",
                 "<m_EntryName text=\"" + entry +
                     "\"/><m_XLPClass text=\"VFXLibrary\"/><m_XLPPath text=\"vfx.xlp\"/>"
                     "<m_BLPPackage text=\"vfx\"/><m_LibraryName text=\"VFX\"/>",
                 name);
}
std::string Ref(const std::string& name, const std::string& collection, const std::string& element)
{
    return Value("ArtDefReferenceValue",
                 "<m_ElementName text=\"" + element + "\"/><m_RootCollectionName text=\"" + collection +
                     "\"/><m_ArtDefPath text=\"Types.artdef\"/><m_CollectionIsLocked>false</m_CollectionIsLocked>"
                     "<m_TemplateName text=\"\"/>",
                 name);
}
// Values are the element's own fields, and children are whole collections nested inside it, which
// is how an impact holds its variants.
std::string Element(const std::string& name, const std::string& values, const std::string& children = "")
{
    return "<Element><m_ChildCollections>" + children + "</m_ChildCollections><m_Name text=\"" + name +
           "\"/><m_Fields><m_Values>" + values + "</m_Values></m_Fields></Element>";
}
// Builds one variant of an impact. An empty type or audio leaves that field out altogether, which
// is how the tests make a variant without a type or a sound. All variants are named "V", so they
// can be told apart only by their fields.
std::string Variant(const std::string& typeField, const std::string& type, const std::string& asset,
                    const std::string& audio = "")
{
    std::string values = Entry("Asset", asset);
    if (!type.empty())
        values += Ref(typeField, "ImpactTypes", type);
    if (!audio.empty())
        values += Text("Audio", audio);
    return Element("V", values);
}

// Effect entries by name, resolved as the package loading would.
class Art final : public AssetObjects::BLPEntryResolver
{
public:
    // The map keeps its nodes in place, so pointers to an entry stay valid when more are added. An
    // entry must be added before Load, since a name that is not in the map resolves to null.
    VFXEntry& Add(const std::string& name)
    {
        VFXEntry& entry = m_Entries[name];
        return entry;
    }
    // Looking up an unknown name adds a fresh entry, so the result is never null. A misspelt name
    // shows up as a pointer that matches nothing.
    const VFXEffectRecord* Effect(const std::string& name) { return &m_Entries[name].m_Effect; }
    const void* Resolve(const char*, const char*, const char* entry) override
    {
        const auto found = m_Entries.find(entry ? entry : "");
        return found == m_Entries.end() ? nullptr : &found->second.m_Header;
    }
    // Replaces the definitions of an earlier call but keeps the entries, so a test can parse again
    // with the same effects. The four impact types are appended each time, because the variants
    // refer to them by name.
    bool Load(const std::string& collections)
    {
        const std::string types = ArtTest::CollectionXml("ImpactTypes", Element("DEFAULT", "") + Element("Fire", "") +
                                                                            Element("Ice", "") + Element("Stone", ""));
        set.Reset();
        if (!ArtTest::MergeDocuments({ArtTest::ArtDefDocument("VFX", collections + types)}, set))
            return false;
        AssetObjects::ResolvePackageEntries(set, *this);
        return true;
    }
    AssetObjects::ArtDefSet set;

private:
    std::map<std::string, VFXEntry> m_Entries;
};
} // namespace VFXRequestTests

using namespace VFXRequestTests;

// The scale is the given 3 times the length of the axes: 2 gives 6 and 0.5 gives 1.5. A length of
// 1.001 counts as unit length, so the scale stays 3 instead of 3.003.
TEST(VFXRequests, TransformsNormaliseTheirAxesIntoTheScale)
{
    struct Case
    {
        float axis;
        float expectedScale;
    };
    const Case cases[] = {{1.0f, 3.0f}, {2.0f, 6.0f}, {1.001f, 3.0f}, {0.5f, 1.5f}};
    for (const Case& c : cases)
    {
        float m[16];
        Place(m, 4.0f, 5.0f, 6.0f, c.axis);
        const VFXRequest r = VFXRequest::Build(VFXKey(uint64_t(9), 1, 2, 3), nullptr, 3.0f, m, true, false, true);
        EXPECT_FLOAT_EQ(r.scale, c.expectedScale) << c.axis;
        const float length = std::sqrt(r.rotation[0][0] * r.rotation[0][0] + r.rotation[0][1] * r.rotation[0][1] +
                                       r.rotation[0][2] * r.rotation[0][2]);
        // In the 1.001 case the axes are not expected to be normalised, so the length check would
        // not hold.
        if (c.axis != 1.001f)
        {
            EXPECT_FLOAT_EQ(length, 1.0f) << c.axis;
        }
        EXPECT_FLOAT_EQ(r.position[2], 6.0f);
        EXPECT_EQ(r.flags, Graphics::VFXRequestFlags::kKeepAlive | Graphics::VFXRequestFlags::kFogTested);
        EXPECT_EQ(r.key.HighSlot(), 2u);
        EXPECT_EQ(r.key.LowSlot(), 3u);
        EXPECT_EQ(r.parameterB, 0xFFFFFFFFu);
        EXPECT_EQ(r.soundValue, 0xFFFFFFFFu);
    }
    float m[16];
    Place(m, 0.0f, 0.0f, 0.0f);
    // A key is passed in here as well, but the anonymous flag makes the request drop it.
    const VFXRequest anonymous = VFXRequest::Build(VFXKey(uint64_t(9), 1, 2, 3), nullptr, 1.0f, m, false, true, false);
    EXPECT_TRUE(anonymous.key.IsZero()) << "anonymous requests carry the zero key";
}

// Posts one request of each sort and reads the queue before any update, so flags, assets and sound
// values are seen as they were stored.
TEST(VFXRequests, PostingOperationsFillTheirRequests)
{
    Registry registry;
    Asset effect{{1}};
    LightPointParams point{1, 1, 1, 5, 1};
    LightEntry lamp;
    lamp.m_pPointLight = &point;
    registry.effects[Hash("Spark")] = &effect.record;
    registry.lights[Hash("Lamp")] = &lamp;
    Graphics::VFXArtDefConsumer consumer;
    consumer.SetRegistries(&registry, &registry);
    VisualEffectSystem system;
    consumer.Load(&system);
    float m[16];
    Place(m, 1.0f, 2.0f, 3.0f);

    system.PlayLightVFX(VFXKey(), Hash("Lamp"), m, 1.0f, false);
    EXPECT_EQ(system.GetPendingRequests(), 0u) << "no light context: no light is asked for";
    DynLightContext lights;
    system.SetDynamicLights(&lights);
    system.PlayVFX(VFXKey(uint64_t(1), 1, 0, 0), Hash("Spark"), m, 1.0f, false);
    system.PlayVFXOnce(VFXKey(uint64_t(1), 2, 0, 0), Hash("Spark"), m, 1.0f, true);
    system.PlayLightVFXOnce(VFXKey(uint64_t(1), 3, 0, 0), Hash("Lamp"), m, 1.0f, false);
    system.PlaySoundVFX(m, Hash("NotLoaded"), false);
    // The lookup returns a signed 64-bit value so that -1 can mean not loaded beside every 32-bit
    // result. Its answer is stored when the sound is posted, as the queue already holds 0x44
    // below.
    system.SetSwitchFlagsLookup([](uint32_t id) -> int64_t { return id == Hash("Loaded") ? 0x44 : -1; });
    system.PlaySoundVFX(m, Hash("Loaded"), false);
    // Markers are not shown yet, so this call posts nothing. That makes six requests from the
    // calls above and the one marker after SetJointsShown.
    system.AddJointMarker(m, false);
    system.SetJointsShown(true);
    system.AddJointMarker(m, true);
    using namespace Graphics::VFXRequestFlags;
    const std::vector<VFXRequest> posted = system.PeekRequests();
    ASSERT_EQ(posted.size(), 6u);
    EXPECT_EQ(posted[0].flags, kEffect | kKeepAlive);
    EXPECT_EQ(posted[0].asset, &effect.record);
    EXPECT_EQ(posted[1].flags, kEffect | kFogTested);
    EXPECT_EQ(posted[2].flags, kLight);
    EXPECT_EQ(posted[2].asset, &lamp);
    EXPECT_EQ(posted[3].flags, kSound | kAnonymous);
    EXPECT_EQ(posted[3].soundValue, 0xFFFFFFFFu) << "a switch that is not loaded still posts, with -1";
    EXPECT_EQ(posted[4].soundValue, 0x44u);
    EXPECT_EQ(posted[5].flags, kJointMarker | kAnonymous | kFogTested);

    // The sound delegate hears the hex and the value; sounds never become instances.
    std::vector<std::pair<uint64_t, uint32_t>> heard;
    system.SetAudioCallback(&heard, [](void* object, uint64_t hex, uint32_t value) {
        static_cast<std::vector<std::pair<uint64_t, uint32_t>>*>(object)->push_back({hex, value});
    });
    // Configure discards the six requests that are still queued. The update below therefore
    // delivers one sound, the one posted after it, and leaves no live instance.
    system.Configure(Graphics::VFXSettings{});
    system.PlaySoundVFX(m, Hash("NotLoaded"), false);
    system.VFX_Update(0, View(0.1f));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].second, 0xFFFFFFFFu);
    EXPECT_EQ(system.GetLiveCount(), 0u);
    // The light context is a local declared after the system and is destroyed first, so it has to
    // be detached here.
    system.SetDynamicLights(nullptr);
    consumer.Teardown(&system);
    EXPECT_EQ(system.GetOwner(), nullptr);
}

// Checks the table built from the art, then lookups in it, then posting through it, and last a
// second parse that must leave nothing of the first behind.
TEST(VFXImpacts, TheVFXArtBuildsTheImpactTable)
{
    Art art;
    for (const char* name : {"Smoke", "Burn", "Freeze", "Default", "Shatter", "Dust"})
        art.Add(name);
    const std::string normal = ArtTest::CollectionXml(
        "NormalVFX", Element("UNIT_SELECTED", Entry("Asset", "Smoke") + Text("Audio", "Select")) +
                         Element("SILENT", Entry("Asset", "Dust")));
    const std::string weapon = ArtTest::CollectionXml(
        "WeaponVFX", Element("ARROW", "",
                             ArtTest::CollectionXml("VFX", Variant("ImpactType", "DEFAULT", "Default", "Thud") +
                                                               Variant("ImpactType", "Fire", "Burn", "Whoosh") +
                                                               Variant("ImpactType", "", "Shatter") +
                                                               Variant("ImpactType", "Ice", "Freeze"))) +
                         Element("ROCK", "", ArtTest::CollectionXml("VFX", Variant("ImpactType", "Stone", "Shatter"))) +
                         Element("EMPTY", ""));
    const std::string terrain = ArtTest::CollectionXml(
        "TerrainVFX", Element("STEP", "", ArtTest::CollectionXml("VFX", Variant("TerrainType", "Stone", "Dust"))));
    ASSERT_TRUE(art.Load(normal + weapon + terrain));
    Graphics::VFXArtDefConsumer consumer;
    consumer.Configure(art.set);
    const Graphics::ImpactTable& table = consumer.GetImpacts();
    EXPECT_EQ(table.plain.size(), 2u);
    EXPECT_EQ(table.weapon.size(), 3u);
    EXPECT_EQ(table.terrain.size(), 1u);
    EXPECT_EQ(table.variants.size(), 4u)
        << "Fire, Ice, Stone and the terrain's Stone; DEFAULT and the typeless child are none";
    EXPECT_TRUE(table.RangesAreValid());

    const uint32_t weaponCategory = Hash("WeaponVFX");
    struct Case
    {
        const char* impact;
        uint32_t category;
        const char* type;
        const char* asset; // null: no asset
        const char* audio; // null: no sound
    };
    // A typed lookup takes the matching variant, else the impact's DEFAULT variant, else nothing.
    // ARROW with Stone thus gives Default and Thud, while ROCK, which has no DEFAULT, gives
    // nothing for Fire. Category 0 searches the plain impacts, so ARROW is not found there, and
    // STEP is found under its own category alone.
    const Case cases[] = {
        {"UNIT_SELECTED", 0, "", "Smoke", "Select"},
        {"UNIT_SELECTED", Hash("NormalVFX"), "", "Smoke", "Select"},
        {"SILENT", 0, "", "Dust", nullptr},
        {"ARROW", weaponCategory, "Fire", "Burn", "Whoosh"},
        {"ARROW", weaponCategory, "Ice", "Freeze", nullptr},
        {"ARROW", weaponCategory, "Stone", "Default", "Thud"},
        {"ROCK", weaponCategory, "Fire", nullptr, nullptr},
        {"ROCK", weaponCategory, "Stone", "Shatter", nullptr},
        {"EMPTY", weaponCategory, "Fire", nullptr, nullptr},
        {"STEP", Hash("TerrainVFX"), "Stone", "Dust", nullptr},
        {"STEP", weaponCategory, "Stone", nullptr, nullptr},
        {"ARROW", 0, "Fire", nullptr, nullptr},
        {"NOTHING", Hash("MaterialVFX"), "Fire", nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        const Graphics::ImpactResult r = consumer.FindImpact(Hash(c.impact), c.category, Hash(c.type));
        SCOPED_TRACE(std::string(c.impact) + " " + c.type);
        EXPECT_EQ(r.asset, c.asset ? art.Effect(c.asset) : nullptr);
        EXPECT_EQ(r.soundId, c.audio ? LLAudio::GetIDFromString(c.audio) : 0xFFFFFFFFu);
        // The name is filled in even when nothing was found, so a failed lookup still tells what
        // was asked for.
        EXPECT_EQ(r.nameHash, Hash(c.impact));
    }

    // A null asset falls back to the effect registry's default when posting; none posts nothing.
    Registry registry;
    consumer.SetRegistries(&registry, &registry);
    VisualEffectSystem system;
    consumer.Load(&system);
    float m[16];
    Place(m, 0.0f, 0.0f, 0.0f);
    system.PlayImpactVFXOnce(VFXKey(uint64_t(1), 1, 0, 0), Hash("ROCK"), m, weaponCategory, Hash("Fire"), 1.0f, false);
    EXPECT_EQ(system.GetPendingRequests(), 0u);
    Asset fallback{{1}};
    // The default is set after Load and still takes effect, so it is read from the registry at the
    // time of posting.
    registry.defaultEffect = &fallback.record;
    system.PlayImpactVFXOnce(VFXKey(uint64_t(1), 1, 0, 0), Hash("ROCK"), m, weaponCategory, Hash("Fire"), 1.0f, false);
    system.PlayImpactVFX(VFXKey(uint64_t(1), 2, 0, 0), Hash("ARROW"), m, weaponCategory, Hash("Fire"), 1.0f, false);
    const std::vector<VFXRequest> posted = system.PeekRequests();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].asset, &fallback.record);
    EXPECT_EQ(posted[1].asset, art.Effect("Burn"));
    EXPECT_EQ(posted[1].soundValue, LLAudio::GetIDFromString("Whoosh"));
    EXPECT_NE(posted[1].flags & Graphics::VFXRequestFlags::kKeepAlive, 0);

    // A re-parse rebuilds every array: the indices refer to the new variant array.
    const std::string smaller = ArtTest::CollectionXml(
        "WeaponVFX", Element("ROCK", "", ArtTest::CollectionXml("VFX", Variant("ImpactType", "Ice", "Freeze"))) +
                         Element("ARROW", "", ArtTest::CollectionXml("VFX", Variant("ImpactType", "Fire", "Dust"))));
    ASSERT_TRUE(art.Load(smaller));
    consumer.Configure(art.set);
    EXPECT_TRUE(consumer.GetImpacts().plain.empty());
    EXPECT_TRUE(consumer.GetImpacts().terrain.empty());
    ASSERT_EQ(consumer.GetImpacts().variants.size(), 2u);
    // Two impacts with one variant each put the second one's range at index 1. An index left over
    // from the first parse could point past this two-entry array.
    EXPECT_EQ(consumer.GetImpacts().weapon[1].firstVariant, 1u);
    EXPECT_EQ(consumer.FindImpact(Hash("ARROW"), weaponCategory, Hash("Fire")).asset, art.Effect("Dust"));
    EXPECT_EQ(consumer.FindImpact(Hash("ROCK"), weaponCategory, Hash("Ice")).asset, art.Effect("Freeze"));
    consumer.Teardown(&system);
}

TEST(VFXImpacts, LargeArtStaysBounded)
{
    // 10,000 variants of one impact, and a table whose ranges were corrupted after the parse.
    Art art;
    art.Add("Burn");
    std::string variants;
    // Gives 5000 variants each of Ice and Fire. Repeated types are kept and not merged, so the
    // table holds all 10,000.
    for (int i = 0; i < 10000; ++i)
        variants += Variant("ImpactType", i % 2 ? "Fire" : "Ice", "Burn");
    ASSERT_TRUE(
        art.Load(ArtTest::CollectionXml("WeaponVFX", Element("MANY", "", ArtTest::CollectionXml("VFX", variants)))));
    Graphics::VFXArtDefConsumer consumer;
    consumer.Configure(art.set);
    EXPECT_EQ(consumer.GetImpacts().variants.size(), 10000u);
    EXPECT_EQ(consumer.FindImpact(Hash("MANY"), Hash("WeaponVFX"), Hash("Fire")).asset, art.Effect("Burn"));

    Graphics::ImpactTable bad;
    // This entry claims 50 variants from index 0 while the variant array is empty. The check must
    // report it, and Find must stay within the array and return no asset.
    bad.weapon.push_back(Graphics::ImpactTable::Typed{nullptr, 0xFFFFFFFFu, Hash("X"), 0, 50});
    EXPECT_FALSE(bad.RangesAreValid());
    EXPECT_EQ(bad.Find(Hash("X"), Hash("WeaponVFX"), Hash("Fire")).asset, nullptr) << "read within the array only";
}

// The registries' libraries are what the art provider fills under "VFX" and "Light"; one
// that is replaced, cleared or outlived by the consumer is taken back.
TEST(VFXRegistries, LibrariesAreRegisteredUnderTheirKindsAndTakenBack)
{
    // The provider is shared by the whole process. The test needs both kinds free at the start and
    // leaves them free at the end, or other tests would find its local libraries.
    AssetLibraryRegistry& provider = AssetLibraryRegistry::Get();
    ASSERT_EQ(provider.FindLibrary("VFX"), nullptr);
    ASSERT_EQ(provider.FindLibrary("Light"), nullptr);
    VFXLibrary effectsA("EffectsA"), effectsB("EffectsB");
    LightLibrary lightsA("LightsA");
    Graphics::VFXLibraryRegistry registryA(effectsA), registryB(effectsB);
    Graphics::LightLibraryRegistry lightRegistry(lightsA);
    Registry own; // a registry of its own has no library to register
    {
        Graphics::VFXArtDefConsumer consumer;
        consumer.SetRegistries(&registryA, &lightRegistry);
        EXPECT_EQ(provider.FindLibrary("VFX"), &effectsA);
        EXPECT_EQ(provider.FindLibrary("Light"), &lightsA);
        EXPECT_EQ(consumer.GetLightRegistry()->FindLight(Hash("NONE")), nullptr) << "an empty library finds nothing";

        // Changing one registry must swap that library and leave the light library registered.
        consumer.SetRegistries(&registryB, &lightRegistry);
        EXPECT_EQ(provider.FindLibrary("VFX"), &effectsB) << "the replaced library went";
        EXPECT_EQ(provider.FindLibrary("Light"), &lightsA) << "the kept one stays";

        // This registry has no library, so both kinds become free in the provider, but the
        // consumer still uses it for its own lookups.
        consumer.SetRegistries(&own, &own);
        EXPECT_EQ(provider.FindLibrary("VFX"), nullptr);
        EXPECT_EQ(provider.FindLibrary("Light"), nullptr);
        EXPECT_EQ(consumer.GetEffectRegistry(), &own);

        consumer.SetRegistries(&registryA, &lightRegistry);
        consumer.ClearRegistries();
        EXPECT_EQ(provider.FindLibrary("VFX"), nullptr);
        EXPECT_EQ(provider.FindLibrary("Light"), nullptr);
        EXPECT_EQ(consumer.GetEffectRegistry(), nullptr);

        // Nothing clears this registration before the scope ends, so the checks after it test the
        // consumer's destructor.
        consumer.SetRegistries(&registryA, &lightRegistry);
    }
    EXPECT_EQ(provider.FindLibrary("VFX"), nullptr) << "a consumer that goes leaves no library behind";
    EXPECT_EQ(provider.FindLibrary("Light"), nullptr);

    // A library someone else registered under the kind first stays the provider's.
    VFXLibrary earlier("Earlier");
    // The kind is already taken when the consumer comes. It must neither replace this library nor
    // remove it on its way out.
    provider.RegisterLibrary("VFX", &earlier);
    {
        Graphics::VFXArtDefConsumer consumer;
        consumer.SetRegistries(&registryA, nullptr);
        EXPECT_EQ(provider.FindLibrary("VFX"), &earlier);
    }
    EXPECT_EQ(provider.FindLibrary("VFX"), &earlier);
    // The library is a local, so it has to leave the global provider before it is destroyed.
    provider.UnregisterLibrary(&earlier);
}

TEST(VFXThreads, PostersOnManyThreadsAreAppliedExactlyOnce)
{
    VisualEffectSystem system;
    system.Configure(Graphics::VFXSettings{});
    // Sounds carry their ids through the switch lookup to the delegate: each must arrive once.
    system.SetSwitchFlagsLookup([](uint32_t id) -> int64_t { return id; });
    // One counter per sound id. They have no lock, which requires the delegate to be called from
    // this thread's VFX_Update and not from the posting threads.
    std::vector<uint8_t> heard(20000, 0);
    system.SetAudioCallback(&heard, [](void* object, uint64_t, uint32_t value) {
        auto& seen = *static_cast<std::vector<uint8_t>*>(object);
        // The bounds test also catches 0xFFFFFFFF, the value of a sound that is not loaded, which
        // would otherwise index far outside the counters.
        if (value < seen.size())
            ++seen[value];
    });
    constexpr uint32_t kThreads = 6;
    // 20000 / 6 rounds down to 3333, and the added 1 makes 6 * 3334 = 20004 attempts, enough to
    // claim every id.
    constexpr uint32_t kPerThread = 20000 / kThreads + 1;
    std::atomic<uint32_t> next{0};
    std::atomic<uint32_t> running{kThreads};
    std::vector<std::thread> posters;
    // The thread number is captured by value because the loop changes t while the threads run; the
    // shared state is captured by reference and outlives them, as they are joined below.
    for (uint32_t t = 0; t < kThreads; ++t)
        posters.emplace_back([&, t] {
            float m[16];
            Place(m, float(t), 0.0f, 0.0f);
            for (uint32_t i = 0; i < kPerThread; ++i)
            {
                // The atomic increment gives each id to one thread only, so a count other than 1
                // points at the queue and not at the test.
                const uint32_t id = next.fetch_add(1);
                if (id >= 20000)
                    break;
                system.PlaySoundVFX(m, id, false);
                // The stop and rekey calls use keys that no effect was played under. They load the
                // other posting paths at the same time and must not change the number of applied
                // requests.
                system.StopVFX(VFXKey(uint64_t(t), i, 0, 0));
                system.RekeyVFX(VFXKey(uint64_t(t), i, 0, 0), VFXKey(uint64_t(t), i + 1, 0, 0));
            }
            // Counted down after the thread's last post, so once the loop below sees 0, everything
            // has been posted.
            running.fetch_sub(1);
        });
    // The owner updates while they post (the queues are swapped out under their locks).
    uint32_t updates = 0;
    while (running.load() != 0)
    {
        system.VFX_Update(0, View(0.016f));
        ++updates;
    }
    for (std::thread& poster : posters)
        poster.join();
    // Applies what was posted after the last update in the loop had taken the queue. Without it
    // the final sounds could still be pending.
    system.VFX_Update(0, View(0.016f));
    // Counts the ids heard exactly once, so both a lost sound, with count 0, and a doubled one,
    // with count 2, make the sum fall short.
    uint32_t once = 0;
    for (uint8_t count : heard)
        once += count == 1 ? 1 : 0;
    EXPECT_EQ(once, 20000u);
    EXPECT_EQ(system.GetStats().requestsApplied, 20000u);
    EXPECT_EQ(system.GetPendingRequests(), 0u);
    EXPECT_GT(updates, 0u);
}

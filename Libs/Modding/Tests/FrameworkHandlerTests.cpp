/*
 * Exercises how the framework registers, runs and destroys its component and setting handlers, and
 * how it owns its services. Recording handlers append each call, and their own destruction, to a
 * shared event list, which the tests compare in full so that order, omissions and repeats all
 * show. The fixture stores one mod whose rows supply the ids to apply; a handler runs for a row
 * when its key equals the hash of that row's type name. The log lines of each apply run are
 * compared in full as well.
 */
#include "ModFixtures.h"
#include "ModdingTestSupport.h"

#include "Modding/Framework.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace
{
using namespace ModdingTests;

// What the recording handlers did, in order: "<name> Begin", "<name> Apply <row>", "<name> End",
// "<name> Destroyed".
using Events = std::vector<std::string>;

// Stands in for a real component handler: it records each call and returns the preset answer for
// that stage, so a test can make Begin, Apply or End fail independently.
class RecordingComponents final : public Modding::IComponentHandler
{
public:
    RecordingComponents(std::string name, Events& events, bool begins = true, bool applies = true, bool ends = true)
        : m_name(std::move(name)), m_events(events), m_begins(begins), m_applies(applies), m_ends(ends)
    {
    }
    // Recording destruction makes ownership visible: a leak leaves the event out, and a second
    // delete would have to show up as a second event or a crash.
    ~RecordingComponents() override { m_events.push_back(m_name + " Destroyed"); }
    bool BeginApplyComponents(Modding::IFramework*) override
    {
        m_events.push_back(m_name + " Begin");
        return m_begins;
    }
    bool ApplyComponent(uint32_t row) override
    {
        m_events.push_back(m_name + " Apply " + std::to_string(row));
        return m_applies;
    }
    bool EndApplyComponents() override
    {
        m_events.push_back(m_name + " End");
        return m_ends;
    }

private:
    std::string m_name;
    // A reference, so the list must outlive the handler, whose destructor still writes to it.
    Events& m_events;
    bool m_begins, m_applies, m_ends;
};

// The settings counterpart of RecordingComponents, with the same event format, so both kinds of
// run are checked the same way.
class RecordingSettings final : public Modding::SettingHandler
{
public:
    RecordingSettings(std::string name, Events& events, bool begins = true, bool applies = true, bool ends = true)
        : m_name(std::move(name)), m_events(events), m_begins(begins), m_applies(applies), m_ends(ends)
    {
    }
    ~RecordingSettings() override { m_events.push_back(m_name + " Destroyed"); }
    bool BeginApplySettings(Modding::IFramework*) override
    {
        m_events.push_back(m_name + " Begin");
        return m_begins;
    }
    bool ApplySettings(uint32_t row) override
    {
        m_events.push_back(m_name + " Apply " + std::to_string(row));
        return m_applies;
    }
    bool EndApplySettings() override
    {
        m_events.push_back(m_name + " End");
        return m_ends;
    }

private:
    std::string m_name;
    Events& m_events;
    bool m_begins, m_applies, m_ends;
};

// The name hashes of the fixture's type names (zlib.crc32(name) ^ 0xFFFFFFFF).
constexpr uint32_t kUpdateDatabase = 0x31471BDB;
constexpr uint32_t kGameplayScripts = 0xDB91247F;
constexpr uint32_t kMapScript = 0x6CED5CA0;

// Starts a framework and stores a mod with three components and two settings. The last of each has
// a type that no test registers a handler for, which covers the unhandled path.
class FrameworkHandlerTest : public FrameworkFixture
{
protected:
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        ASSERT_TRUE(Start());
        FixtureMod mod{m_folder + "/One/One.modinfo", "One"};
        mod.components = {{"Tables", "UpdateDatabase", {}, {}},
                          {"Scripts", "AddGameplayScripts", {}, {}},
                          {"Orphan", "NoHandlerForThis", {}, {}}};
        mod.settings = {{"Map", "MapScript", {}, {}}, {"Other", "NoHandlerForThis", {}, {}}};
        m_stored = StoreFixtureMod(m_framework->GetDatabase(), mod);
        // The tests index these row ids directly, so a short list has to stop the test here.
        ASSERT_EQ(m_stored.components.size(), 3u);
        ASSERT_EQ(m_stored.settings.size(), 2u);
        // Drops what starting and storing logged; the tests compare the whole log, not just parts
        // of it.
        m_lines->clear();
    }
    // Row ids are assigned when the mod is stored, so expected events are built from the fixture
    // index. Row(0) is the id of "Tables" as it appears in "U Apply <row>".
    std::string Row(size_t component) const { return std::to_string(m_stored.components[component]); }

    StoredMod m_stored;
    // Destroyed before the members of the base fixture, so tests unregister their handlers before
    // they end; a handler destroyed later would write into a dead vector.
    Events m_events;
};

// Ties the constants to the values the framework reports for stored rows. If the hashing changed,
// handlers registered under the constants would no longer be found, and this test points to the
// cause.
TEST_F(FrameworkHandlerTest, TypeValuesAreTheNameHashes)
{
    uint32_t type = 0;
    ASSERT_TRUE(m_framework->GetComponentTypeByComponentRowId(m_stored.components[0], type));
    EXPECT_EQ(type, kUpdateDatabase);
    ASSERT_TRUE(m_framework->GetComponentTypeByComponentRowId(m_stored.components[1], type));
    EXPECT_EQ(type, kGameplayScripts);
    ASSERT_TRUE(m_framework->GetSettingTypeBySettingRowId(m_stored.settings[0], type));
    EXPECT_EQ(type, kMapScript);
    // No row has this id, so the lookup must report failure.
    EXPECT_FALSE(m_framework->GetComponentTypeByComponentRowId(9999, type));
}

// Registrations, replacements and removals, and what each destroys.
TEST_F(FrameworkHandlerTest, RegistryCases)
{
    struct RegistryCase
    {
        const char* name;
        // Works on a fresh framework for each case, so keys such as 1 and 2 can be arbitrary
        // numbers instead of type hashes.
        std::function<void(Modding::Framework&, Events&)> act;
        Events expected;                      // events after the action, before the framework goes
        std::map<uint32_t, const char*> held; // key -> handler name still registered
    };
    const RegistryCase cases[] = {
        {"second under one key replaces the first",
         [](Modding::Framework& f, Events& e) {
             f.RegisterComponentHandler(1, new RecordingComponents("A", e));
             f.RegisterComponentHandler(1, new RecordingComponents("B", e));
         },
         {"A Destroyed"},
         {{1, "B"}}},
        {"owning handle is emptied",
         [](Modding::Framework& f, Events& e) {
             std::unique_ptr<Modding::IComponentHandler> handle = std::make_unique<RecordingComponents>("A", e);
             // Passing the handle by name works because registering takes the object out of it. If
             // the handle kept its pointer, it and the framework would both delete the handler.
             f.RegisterComponentHandler(2, handle);
             if (handle)
                 e.push_back("handle kept");
         },
         {},
         {{2, "A"}}},
        {"same object again under its key changes nothing",
         [](Modding::Framework& f, Events& e) {
             auto* a = new RecordingComponents("A", e);
             f.RegisterComponentHandler(1, a);
             // Must not be treated as a replacement: destroying the old entry would delete the
             // very object being registered.
             f.RegisterComponentHandler(1, a);
         },
         {},
         {{1, "A"}}},
        {"unregister by key returns the count",
         [](Modding::Framework& f, Events& e) {
             f.RegisterComponentHandler(1, new RecordingComponents("A", e));
             // The handler is destroyed inside the call, before the count is returned, hence "A
             // Destroyed" precedes "removed 1". The second call finds nothing and returns 0.
             e.push_back("removed " + std::to_string(f.UnregisterComponentHandler(1u)));
             e.push_back("removed " + std::to_string(f.UnregisterComponentHandler(1u)));
         },
         {"A Destroyed", "removed 1", "removed 0"},
         {}},
        {"unregister by handler removes every key, destroying once",
         [](Modding::Framework& f, Events& e) {
             auto* a = new RecordingComponents("A", e);
             f.RegisterComponentHandler(1, a);
             f.RegisterComponentHandler(2, a);
             f.RegisterComponentHandler(3, new RecordingComponents("B", e));
             // Two keys are removed but the object is deleted once. The pointer is dangling after
             // this call.
             e.push_back("removed " + std::to_string(f.UnregisterComponentHandler(a)));
         },
         {"A Destroyed", "removed 2"},
         {{3, "B"}}},
        {"an object under two keys lives until its last key goes",
         [](Modding::Framework& f, Events& e) {
             auto* a = new RecordingComponents("A", e);
             f.RegisterComponentHandler(1, a);
             f.RegisterComponentHandler(2, a);
             f.RegisterComponentHandler(1, new RecordingComponents("B", e));
             // Marks the moment after key 1 went to B. A is still held under key 2, so its
             // destruction has to come after this marker.
             e.push_back("replaced");
             f.UnregisterComponentHandler(2u);
         },
         {"replaced", "A Destroyed"},
         {{1, "B"}}},
    };
    for (const RegistryCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Events events;
        {
            // Declared inside the block, after the event list, so that its destructor runs while
            // the list is alive and before the final comparison.
            Modding::Framework framework;
            c.act(framework, events);
            EXPECT_EQ(events, c.expected);
            for (uint32_t key = 1; key <= 3; ++key)
            {
                auto found = c.held.find(key);
                // Checks all three keys, so an entry left behind under an unexpected key fails
                // too.
                EXPECT_EQ(framework.GetComponentHandler(key) != nullptr, found != c.held.end()) << key;
            }
            // Leaves only the events of the framework's destructor for the comparison below.
            events.clear();
        }
        // Every handler still held is destroyed once with the framework.
        Events expectedAtEnd;
        // Follows ascending key order, though no case holds more than one handler, so the order of
        // destruction among several is not tested.
        for (const auto& entry : c.held)
            expectedAtEnd.push_back(std::string(entry.second) + " Destroyed");
        EXPECT_EQ(events, expectedAtEnd);
    }
    // An object under two keys at destruction: one destruction.
    Events events;
    {
        Modding::Framework framework;
        // Uses a setting handler, so the rule of one destruction per object is checked for that
        // registry as well.
        auto* a = new RecordingSettings("S", events);
        framework.RegisterSettingHandler(1, a);
        framework.RegisterSettingHandler(2, a);
    }
    EXPECT_EQ(events, Events{"S Destroyed"});
}

TEST_F(FrameworkHandlerTest, ApplyComponentsCases)
{
    struct ApplyCase
    {
        const char* name;
        // These steer only "U"; "G" succeeds throughout, which shows that one handler's failure
        // does not stop the other.
        bool firstBegins, firstApplies, firstEnds;
        std::vector<size_t> components; // fixture indexes
        bool result;
        Events events;
        LogLines lines;
    };
    // Handlers: "U" under UpdateDatabase, "G" under AddGameplayScripts; ascending key order puts
    // U (0x31471BDB) before G (0xDB91247F).
    const ApplyCase cases[] = {
        {"all succeed; a type without handler is skipped silently",
         true,
         true,
         true,
         {0, 1, 2},
         true,
         {"U Begin", "G Begin", "U Apply " + Row(0), "G Apply " + Row(1), "U End", "G End"},
         {{0, "Modding Framework - Applying Components"},
          {0, "Applying Component - Tables"},
          {0, "Applied component to game."},
          {0, "Applying Component - Scripts"},
          {0, "Applied component to game."},
          {0, "Applying Component - Orphan"},
          {0, "Modding Framework - Finished Apply Components"}}},
        {"a failing Begin leaves that handler out of the run",
         false,
         true,
         true,
         {0, 1},
         false,
         {"U Begin", "G Begin", "G Apply " + Row(1), "G End"},
         {{0, "Modding Framework - Applying Components"},
          {2, "Error when calling IComponentHandler::BeginApplyComponents.  Disabling Handler."},
          {0, "Applying Component - Tables"},
          {0, "Applying Component - Scripts"},
          {0, "Applied component to game."},
          {0, "Modding Framework - Finished Apply Components"}}},
        {"failing Apply and End",
         true,
         false,
         false,
         {0},
         false,
         {"U Begin", "G Begin", "U Apply " + Row(0), "U End", "G End"},
         {{0, "Modding Framework - Applying Components"},
          {0, "Applying Component - Tables"},
          {1, "Error when calling IComponentHandler::ApplyComponent."},
          {1, "Error when calling IComponentHandler::EndApplyComponents."},
          {0, "Modding Framework - Finished Apply Components"}}},
        {"an empty list still begins and ends every handler",
         true,
         true,
         true,
         {},
         true,
         {"U Begin", "G Begin", "U End", "G End"},
         {{0, "Modding Framework - Applying Components"}, {0, "Modding Framework - Finished Apply Components"}}},
    };
    for (const ApplyCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_events.clear();
        m_lines->clear();
        // The framework takes ownership. Unregistering at the end of the loop body destroys the
        // handler, which adds a "Destroyed" event after the comparison; the clear at the top of
        // the next round removes it.
        m_framework->RegisterComponentHandler(
            kUpdateDatabase, new RecordingComponents("U", m_events, c.firstBegins, c.firstApplies, c.firstEnds));
        m_framework->RegisterComponentHandler(kGameplayScripts, new RecordingComponents("G", m_events));
        Modding::RowIdList rows;
        // Translates fixture indexes into the stored row ids, in the order the case lists them.
        for (size_t index : c.components)
            rows.push_back(m_stored.components[index]);
        EXPECT_EQ(m_framework->ApplyComponents(rows), c.result);
        EXPECT_EQ(m_events, c.events);
        EXPECT_EQ(*m_lines, c.lines);
        m_framework->UnregisterComponentHandler(kUpdateDatabase);
        m_framework->UnregisterComponentHandler(kGameplayScripts);
    }
    // A component whose type cannot be read.
    m_lines->clear();
    // An unreadable type is logged at level 1 and the row is passed over, so the run still counts
    // as a success.
    EXPECT_TRUE(m_framework->ApplyComponents({9999}));
    EXPECT_TRUE(Has(0, "Applying Component - Unknown Component"));
    EXPECT_TRUE(Has(1, "Could not deduce type from component."));
}

TEST_F(FrameworkHandlerTest, ApplySettingsCases)
{
    struct SettingCase
    {
        const char* name;
        // Answers of the single handler "M" for the three stages; a false from any of them turns
        // the overall result false.
        bool begins, applies, ends;
        bool result;
        Events events;
        LogLines lines;
    };
    const std::string map = std::to_string(m_stored.settings[0]);
    // Unlike components, settings log no line per row, so a successful run leaves just the opening
    // and closing lines. A failed Begin is logged at level 2 and followed by neither Apply nor
    // End; failures in Apply and End are logged at level 1.
    const SettingCase cases[] = {
        {"succeeds; an unhandled type and an unknown row pass silently",
         true,
         true,
         true,
         true,
         {"M Begin", "M Apply " + map, "M End"},
         {{0, "Modding Framework - Apply Settings"}, {0, "Modding Framework - Finished Apply Settings"}}},
        {"failing Begin",
         false,
         true,
         true,
         false,
         {"M Begin"},
         {{0, "Modding Framework - Apply Settings"},
          {2, "Modding Framework Apply Settings - Error when calling SettingHandler::BeginApplySettings.  "
              "Disabling Handler."},
          {0, "Modding Framework - Finished Apply Settings"}}},
        {"failing Apply and End",
         true,
         false,
         false,
         false,
         {"M Begin", "M Apply " + map, "M End"},
         {{0, "Modding Framework - Apply Settings"},
          {1, "Modding Framework Apply Settings - Error when calling SettingHandler::ApplySettings."},
          {1, "Modding Framework Apply Settings - Error when calling SettingHandler::EndApplySettings."},
          {0, "Modding Framework - Finished Apply Settings"}}},
    };
    for (const SettingCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_events.clear();
        m_lines->clear();
        m_framework->RegisterSettingHandler(kMapScript,
                                            new RecordingSettings("M", m_events, c.begins, c.applies, c.ends));
        // One row with a handler, one without and one that does not exist. Only the first may
        // produce an Apply event, and the other two must not affect the result.
        EXPECT_EQ(m_framework->ApplySettings({m_stored.settings[0], m_stored.settings[1], 9999}), c.result);
        EXPECT_EQ(m_events, c.events);
        EXPECT_EQ(*m_lines, c.lines);
        m_framework->UnregisterSettingHandler(kMapScript);
    }
}

// The framework owns the services handed to it: replacing one destroys it at once, and shutting
// down destroys the current one.
TEST_F(FrameworkHandlerTest, ServicesAndLoggerAreOwned)
{
    Events events;
    struct Service final : Modding::SubscriptionService
    {
        Service(Events& e, const char* n) : events(e), name(n) {}
        ~Service() override { events.push_back(std::string(name) + " Destroyed"); }
        bool Initialize(Modding::IFramework*) override { return true; }
        bool Shutdown() override
        {
            // None of the expected lists contains this event, so a framework that called Shutdown
            // on its service would fail the comparison.
            events.push_back("Shutdown called");
            return true;
        }
        Events& events;
        const char* name;
    };
    auto* first = new Service(events, "First");
    m_framework->SetSubscriptionService(first);
    // Deleting the old service without checking for the same pointer would leave the framework
    // holding a destroyed object.
    m_framework->SetSubscriptionService(first); // the same one again: kept
    EXPECT_TRUE(events.empty());
    m_framework->SetSubscriptionService(new Service(events, "Second"));
    EXPECT_EQ(events, Events{"First Destroyed"});
    // Shutdown destroys services without calling their Shutdown; the logger stays.
    m_framework->Shutdown();
    // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
    // inside the braces.
    EXPECT_EQ(events, (Events{"First Destroyed", "Second Destroyed"}));
    // The pointer must be cleared as well as the object destroyed, so that later callers get null
    // instead of a dangling service.
    EXPECT_EQ(m_framework->GetSubscriptionService(), nullptr);
    EXPECT_NE(m_framework->GetLogger(), nullptr);
}
} // namespace

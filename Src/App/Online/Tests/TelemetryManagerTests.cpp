/*
 * Tests the telemetry manager without a client: which ruleset becomes active, whether an event may
 * be sent at a given turn and time, which targets it has, and how pushed bytes are loaded. The
 * fixture fixes the platform clock, points the player-experience code at its own option store and
 * creates the manager from the built-in configuration. A test then changes options and selects
 * again, or replaces the configuration, and queries the manager. Clock, store pointer and manager
 * are shared by the whole process, so teardown resets all three.
 */
#include "App/Online/Telemetry/BuiltInConfiguration.h"
#include "App/Online/Telemetry/Manager.h"
#include "App/Online/Telemetry/PlayerExperience.h"
#include "App/Online/Telemetry/PushedConfiguration.h"
#include "AppHost/Config.h"
#include "Platform/DebugPrint.h"
#include "Platform/Time.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace TelemetryManagerTests
{
namespace OT = App::OmbrelLive::Telemetry;

// The base of the fixed clock. It lies far beyond the DateEnd of 1000 in the gating test, which is
// why that date window counts as over.
constexpr int64_t kNow = 1800000000;

class TelemetryManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Platform::SetFixedTimeForTests(kNow);
        // The tests steer ruleset selection through these two options, so both are registered
        // before the store is handed over and before the first selection below.
        m_store.AddString("Debug", "EndGameState", "", "");
        m_store.AddString("Debug", "TutorialState", "", "");
        OT::PlayerExperience::FillTables();
        OT::PlayerExperience::SetOptionsStore(&m_store);
        // Create returns an existing manager and ignores the new text, so one left by an earlier
        // test has to go first.
        OT::Manager::Destroy();
        m_manager = OT::Manager::Create(OT::BuiltInConfiguration(), OT::BuiltInConfigurationLength());
        m_manager->SelectActiveRuleset(&OT::PlayerExperience::CompareRulesets);
    }
    void TearDown() override
    {
        OT::Manager::Destroy();
        // m_store dies with the fixture, so the pointer to it must be dropped here or it would
        // dangle.
        OT::PlayerExperience::SetOptionsStore(nullptr);
        Platform::SetFixedTimeForTests(0);
    }
    // Loads a document of its own over the built-in one, active by priority.
    void Use(const std::string& document) { ASSERT_TRUE(m_manager->Initialize(document.c_str(), document.size() + 1)); }
    // Gives an empty name when no ruleset is active, so that a comparison fails instead of a null
    // pointer being followed.
    std::string ActiveName() const
    {
        return m_manager->GetActiveRuleset() ? m_manager->GetActiveRuleset()->GetName() : "";
    }

    AppHost::Config m_store;
    // Not owned: Manager::Destroy leaves this pointer stale until a new Create result is stored in
    // it.
    OT::Manager* m_manager = nullptr;
};

TEST_F(TelemetryManagerTest, ProgressionFollowsTheTurnIntervalOfTheActiveRuleset)
{
    EXPECT_EQ(ActiveName(), "Default Ruleset");
    // The sends expected at 2, 12 and 22 are ten turns apart and start at turn 2; 0, 1 and 3 lie
    // off that step. No send is recorded in this test, so the answers come from the turn number
    // and not from an earlier send.
    const struct
    {
        int32_t turn;
        bool sent;
    } turns[] = {{0, false}, {1, false}, {2, true}, {3, false}, {12, true}, {22, true}};
    for (const auto& t : turns)
    {
        SCOPED_TRACE(t.turn);
        EXPECT_EQ(m_manager->ShouldSend("PlayerProgression", t.turn), t.sent);
    }

    // A hard difficulty finished makes the elite ruleset active: every turn.
    OT::PlayerExperience::SetHashedOption("EndGameState", "DIFFICULTY_DEITY");
    m_manager->SelectActiveRuleset(&OT::PlayerExperience::CompareRulesets);
    EXPECT_EQ(ActiveName(), "Elite Player Ruleset");
    // Turns 0, 1 and 3 were refused under the default ruleset, so passing them shows that the
    // elite rule has taken over.
    for (int32_t turn = 0; turn < 5; ++turn)
        EXPECT_TRUE(m_manager->ShouldSend("PlayerProgression", turn)) << turn;

    // A tutorial level without a hard difficulty makes the new-player ruleset active.
    m_store.SetString(AppHost::Config::SectionId("Debug"), AppHost::Config::KeyId("EndGameState"), "");
    // The end-game state was reset just before, so the tutorial level is what decides this
    // selection.
    OT::PlayerExperience::SetHashedOption("TutorialState", "COMPLETE_01_TUTORIAL");
    m_manager->SelectActiveRuleset(&OT::PlayerExperience::CompareRulesets);
    EXPECT_EQ(ActiveName(), "New Player Ruleset");
    // Turn 3 is one that the default ruleset refused above.
    EXPECT_TRUE(m_manager->ShouldSend("PlayerProgression", 3));
}

TEST_F(TelemetryManagerTest, GatingRules)
{
    Use(R"(<R><Ruleset Name="Black" Priority="1"><Events>
        <Event Name="Window" Enabled="1" TurnMin="5" TurnMax="5"/>
        <Event Name="Timed" Enabled="1" TimeInterval="60"/>
        <Event Name="Over" Enabled="1" DateEnd="1000"/>
        <Event Name="Zero" Enabled="1" TurnInterval="0"/>
        <Event Name="Negative" Enabled="1" TurnInterval="-7"/>
        <Event Name="Off" Enabled="0"/></Events></Ruleset></R>)");
    // User is not listed and still passes, because a ruleset without an IsBlacklist attribute is a
    // blacklist: it stops what it lists as disabled, such as Off, and lets unlisted events
    // through.
    EXPECT_TRUE(m_manager->ShouldSend("User", 1));
    EXPECT_FALSE(m_manager->ShouldSend("Off", 1));
    // TurnMin and TurnMax are both inclusive, so a window from 5 to 5 is open for exactly one
    // turn.
    const struct
    {
        int32_t turn;
        bool sent;
    } window[] = {{4, false}, {5, true}, {6, false}};
    for (const auto& w : window)
        EXPECT_EQ(m_manager->ShouldSend("Window", w.turn), w.sent) << w.turn;
    // An interval of zero or less sets no limit, so turns 0 to 3 pass for both events.
    for (int32_t turn = 0; turn < 4; ++turn)
    {
        EXPECT_TRUE(m_manager->ShouldSend("Zero", turn));
        EXPECT_TRUE(m_manager->ShouldSend("Negative", turn));
    }

    // The time interval counts from the last send; the first send after a reset is free.
    EXPECT_TRUE(m_manager->ShouldSend("Timed", 0));
    // Stores kNow as the time of the last send, from which the checks below are measured.
    m_manager->RecordSent("Timed", 0);
    // With an interval of 60, a send 59 later is still refused and one at 60 is allowed: the
    // boundary counts as elapsed.
    const struct
    {
        int64_t later;
        bool sent;
    } times[] = {{0, false}, {59, false}, {60, true}};
    for (const auto& t : times)
    {
        Platform::SetFixedTimeForTests(kNow + t.later);
        EXPECT_EQ(m_manager->ShouldSend("Timed", 0), t.sent) << t.later;
    }

    // A date window already over still lets one send through after each reset.
    for (int round = 0; round < 2; ++round)
    {
        EXPECT_TRUE(m_manager->ShouldSend("Over", 0));
        m_manager->RecordSent("Over", 0);
        EXPECT_FALSE(m_manager->ShouldSend("Over", 0));
        // The clock stands still during both rounds, so it is this reset and not the passing of
        // time that frees the next send.
        m_manager->ResetSendRecords();
    }
}

TEST_F(TelemetryManagerTest, WhitelistAndTargets)
{
    Use(R"(<R><Ruleset Name="White" IsBlacklist="false" Priority="1"><Events>
        <Event Name="Split" Enabled="1"><Redirects><Redirect Name="B" SendFlags="8" Enabled="1"/>
        <Redirect Name="A" SendFlags="4" Enabled="1"/></Redirects></Event></Events></Ruleset></R>)");
    // With IsBlacklist false the list works the other way round: an event that is not on it is
    // refused.
    EXPECT_FALSE(m_manager->ShouldSend("User", 1));
    std::vector<const OT::Config::SendableObject*> targets;
    m_manager->GetSendTargets("Split", targets);
    // An assertion that ends the test, because the next line indexes both elements.
    ASSERT_EQ(targets.size(), 2u);
    // The document lists B before A, but the targets come back in ascending key order, so callers
    // cannot rely on the order of the text.
    EXPECT_LT(targets[0]->GetKey(), targets[1]->GetKey());
    // Emptied so that leftovers from Split cannot be taken for targets of User, which has none
    // because the whitelist leaves it out.
    targets.clear();
    m_manager->GetSendTargets("User", targets);
    EXPECT_TRUE(targets.empty());
}

// The debug sink is a free function without a context argument, so the text it gathers has to live
// in a global. The sink appends, which keeps a description whole when it arrives in pieces; the
// test clears the text between captures.
std::string g_telemetryDebugText;
void CollectTelemetryDebugText(const char* text)
{
    g_telemetryDebugText += text;
}

// The manager's description holds the active ruleset and, two levels in, the whole
// configuration; addresses read as "ADDR".
TEST_F(TelemetryManagerTest, PrintDetailsDescribesTheManagerAndItsConfiguration)
{
    // Base leaves out Enabled and IsBlacklist, and Alt leaves out Enabled, so the expected text
    // also pins the values that missing attributes get: false for Enabled and true for
    // IsBlacklist.
    const std::string document = R"(<R><Ruleset Name="Base" Priority="0" IsDefault="true"/>
        <Ruleset Name="Top" Parent="Base" IsBlacklist="false" Priority="1" Enabled="1"><Events>
        <Event Name="Split" Enabled="1"><Redirects><Redirect Name="Alt" SendFlags="8"/></Redirects></Event>
        </Events></Ruleset></R>)";
    // The fixture's manager has to go first, or Create would keep its text. No selection follows
    // the new Create; Top becomes active through its higher priority.
    OT::Manager::Destroy();
    m_manager = OT::Manager::Create(document.c_str(), document.size() + 1);
    g_telemetryDebugText.clear();
    m_manager->PrintDetails(0, false);
    EXPECT_TRUE(g_telemetryDebugText.empty()) << "the product's debug print writes nothing";
    Log::SetDebugSinkForTests(&CollectTelemetryDebugText);
    m_manager->PrintDetails(0, false);
    const std::string manager = std::regex_replace(g_telemetryDebugText, std::regex("0x[0-9a-f]+"), "ADDR");
    g_telemetryDebugText.clear();
    OT::Event record;
    record.PrintDetails(1, false);
    const std::string sendRecord = std::regex_replace(g_telemetryDebugText, std::regex("0x[0-9a-f]+"), "ADDR");
    g_telemetryDebugText.clear();
    m_manager->PrintDetails(0, true);
    // With true as the second argument the heading line is left out and the text begins with the
    // active ruleset. Addresses stay in, since just the beginning is compared.
    const std::string skipped = g_telemetryDebugText;
    // The sink is shared by the whole process, so it is removed before the test ends.
    Log::SetDebugSinkForTests(nullptr);
    g_telemetryDebugText.clear();

    // Top is printed before Base although the document lists Base first. From the instance down,
    // each level is indented by one more space: two for the instance, three for a ruleset, four
    // for an event and five for a redirect.
    EXPECT_EQ(manager, "App::OmbrelLive::Telemetry::Manager::PrintDetails [ADDR]: \n"
                       "m_ActiveRuleset: Top\n"
                       "m_Config[ADDR]:\n"
                       "  App::OmbrelLive::Telemetry::Config::Instance::PrintDetails [ADDR]: \n"
                       "   App::OmbrelLive::Telemetry::Config::Ruleset::PrintDetails [ADDR]: \n"
                       "   m_Name: Top\n"
                       "   m_Enabled: true\n"
                       "   m_IsDefault: false\n"
                       "   m_ParentName: Base\n"
                       "   m_Parent: Base\n"
                       "   m_IsBlacklist: false\n"
                       "    App::OmbrelLive::Telemetry::Config::Event::PrintDetails [ADDR]: \n"
                       "    m_Name: Split\n"
                       "    m_Enabled: true\n"
                       "    m_Owner: Top\n"
                       "     App::OmbrelLive::Telemetry::Config::Redirect::PrintDetails [ADDR]: \n"
                       "     m_Name: Alt\n"
                       "     m_Enabled: false\n"
                       "   App::OmbrelLive::Telemetry::Config::Ruleset::PrintDetails [ADDR]: \n"
                       "   m_Name: Base\n"
                       "   m_Enabled: false\n"
                       "   m_IsDefault: true\n"
                       "   m_ParentName: \n"
                       "   m_Parent: NULL\n"
                       "   m_IsBlacklist: true\n");
    EXPECT_EQ(sendRecord, " App::OmbrelLive::Telemetry::Event::PrintDetails [ADDR]: \n");
    // rfind from position 0 can match at the very start or not at all, so a result of 0 means that
    // the text begins this way.
    EXPECT_EQ(skipped.rfind("m_ActiveRuleset: Top\n", 0), 0u) << skipped.substr(0, 80);
}

TEST_F(TelemetryManagerTest, CreateTwiceKeepsTheFirstText)
{
    const std::string other = R"(<R><Ruleset Name="Other" Priority="9"/></R>)";
    // The same pointer comes back and the second text is not loaded; otherwise Other would be
    // found below.
    EXPECT_EQ(OT::Manager::Create(other.c_str(), other.size() + 1), m_manager);
    EXPECT_EQ(ActiveName(), "Default Ruleset");
    EXPECT_EQ(m_manager->GetConfig().FindRuleset("Other"), nullptr);
}

TEST_F(TelemetryManagerTest, PushedConfigurations)
{
    const std::string bare =
        R"(<R><Ruleset Name="Pushed" Priority="0"><Events><Event Name="User" Enabled="0"/></Events></Ruleset></R>)";
    struct Case
    {
        const char* label;
        std::string bytes;
        bool loads;
    } const cases[] = {
        {"bare", bare, true},
        {"wrapped", "MULTI_LINE_STRING(" + bare + ")", true},
        {"wrapped, terminated", "MULTI_LINE_STRING(" + bare + ")" + std::string(1, '\0'), true},
        {"wrapped without close", "MULTI_LINE_STRING(" + bare, true},
        {"empty", "", false},
        {"inner NUL", bare.substr(0, 10) + std::string(1, '\0') + bare.substr(10), false},
        {"cut", bare.substr(0, bare.size() / 2), false},
        {"not XML", "MULTI_LINE_STRING()", false},
    };
    // The lengths passed are exact. A NUL at the end of the wrapped text is inside the length and
    // is accepted, while one in the middle of the document is refused.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Stays null after a load and holds the reason after a refusal. It is declared inside the
        // loop so that one case cannot inherit the reason of another.
        const char* why = nullptr;
        EXPECT_EQ(OT::LoadPushedConfiguration(*m_manager, c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), why),
                  c.loads);
        EXPECT_EQ(why == nullptr, c.loads);
        // Three built-in rulesets and Pushed make 4. The count falls back to 3 at the empty case,
        // right after a successful one, so the pushed ruleset goes even when the next push is
        // refused.
        std::vector<OT::Config::Ruleset*> rulesets;
        m_manager->GetRulesets(rulesets);
        // The built-in rulesets are defaults and stay; a pushed non-default one lasts until the next load.
        EXPECT_EQ(rulesets.size(), c.loads ? 4u : 3u);
        EXPECT_NE(m_manager->GetActiveRuleset(), nullptr);
        EXPECT_NE(m_manager->GetConfig().FindRuleset("Default Ruleset"), nullptr);
    }
    const char* why = nullptr;
    // One byte over the limit is the smallest size to be refused for its length. Blanks would not
    // load as a document either, so the reason text is what shows that the size was the cause.
    const std::string huge(OT::kMaxPushedConfigurationBytes + 1, ' ');
    EXPECT_FALSE(OT::LoadPushedConfiguration(*m_manager, huge.data(), static_cast<uint32_t>(huge.size()), why));
    EXPECT_STREQ(why, "larger than 1 MiB");
    EXPECT_TRUE(OT::IsTelemetryConfigurationPath("App/OmbrelLive/OnlineTelemetryConfiguration.xml"));
    EXPECT_FALSE(OT::IsTelemetryConfigurationPath("App/OmbrelLive/Configuration"));
    EXPECT_FALSE(OT::IsTelemetryConfigurationPath(nullptr));
}
} // namespace TelemetryManagerTests

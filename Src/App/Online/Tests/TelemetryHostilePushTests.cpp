/*
 * Feeds malformed, oversized and corrupted telemetry configurations to the client's push callback
 * and checks that the telemetry manager keeps a usable set of rulesets. One test goes through a
 * table of inputs: it reloads the built-in configuration, pushes the bytes, then compares the log
 * line count and the ruleset list with those from before. A helper walks the parent chains after
 * each push, and a second test pushes under other keys. Both tests work on the manager that
 * starting the client brings up, so CreateAndStart comes before the first Manager::Get.
 */
#include "OnlineTestSupport.h"

#include "App/Online/Telemetry/BuiltInConfiguration.h"
#include "App/Online/Telemetry/Manager.h"
#include "Events/Systems/LocalMachinePayloads.h"

#include <random>
#include <string>
#include <vector>

using namespace OnlineTest;

namespace TelemetryHostilePushTests
{
namespace OT = App::OmbrelLive::Telemetry;
using PushTest = ClientTest;

// Every parent is a ruleset of the instance, chains end, and lookups through them end.
void ExpectConsistent(const OT::Manager& manager)
{
    std::vector<OT::Config::Ruleset*> rulesets;
    manager.GetRulesets(rulesets);
    for (const OT::Config::Ruleset* ruleset : rulesets)
    {
        int links = 0;
        for (const OT::Config::Ruleset* r = ruleset; r; r = r->GetParent())
        {
            // A loop of parents would keep this walk going forever; the bound turns it into a
            // failure at the hundredth link. The assertion returns from this helper alone, so the
            // calling test goes on to its next case.
            ASSERT_LT(++links, 100);
            bool owned = false;
            // Compares pointers, not names, and does so before r is asked for its own parent: a
            // parent left over from a removed ruleset fails here even if a new one has the same
            // name.
            for (const OT::Config::Ruleset* other : rulesets)
                owned = owned || other == r;
            ASSERT_TRUE(owned);
        }
        std::vector<std::string> names;
        // Neither this result nor the next one is checked; the calls have to return, and that is
        // the test.
        ruleset->CollectEventNames(names);
        ruleset->FindEvent("NotThere");
    }
}

// Opens and closes the same number of elements, so the text is well-formed and its depth is what
// is left to refuse. Nested(2) puts one element inside another within the ruleset.
std::string Nested(int depth)
{
    std::string text = "<R><Ruleset Name=\"N\">";
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text + "</Ruleset></R>";
}

// A case with fails set must log exactly one line. The others may log none or one, since a cut or
// a changed byte can leave a document that still loads.
TEST_F(PushTest, HostileConfigurationsKeepTheBuiltInRulesets)
{
    OmbrelLiveClient::CreateAndStart(0);
    OT::Manager* manager = OT::Manager::Get();
    ASSERT_NE(manager, nullptr);
    const std::string builtIn = OT::BuiltInConfiguration();

    struct Case
    {
        std::string label;
        std::string bytes;
        // Zero means that the real length of bytes is passed.
        uint32_t statedSize;
        bool fails; // logs its one line
    };
    std::vector<Case> cases;
    for (size_t cut = 1; cut < builtIn.size(); cut += 97)
        cases.push_back({"prefix " + std::to_string(cut), builtIn.substr(0, cut), static_cast<uint32_t>(cut), false});
    cases.push_back({"2 MiB", std::string(2 * 1024 * 1024, ' '), 2 * 1024 * 1024, true});
    cases.push_back({"10000 nested", Nested(10000), 0, true});
    cases.push_back(
        {"100000-character attribute", "<R><Ruleset Name=\"" + std::string(100000, 'x') + "\"/></R>", 0, false});
    // The stated size covers the bytes after the NUL, so the document does not end where a C
    // string would.
    cases.push_back({"inner NUL", builtIn.substr(0, 50) + std::string(1, '\0') + builtIn.substr(50), 0, true});
    cases.push_back({"wrap without close", "MULTI_LINE_STRING(" + builtIn.substr(0, 200), 0, true});
    cases.push_back({"loop", R"(<R><Ruleset Name="A" Parent="B"/><Ruleset Name="B" Parent="A"/>
        <Ruleset Name="Default Ruleset" Parent="Elite Player Ruleset" IsDefault="1"/></R>)",
                     0, false});
    // The fixed seed repeats the same 300 corruptions on each run, so a failing label can be
    // reproduced. The new byte may happen to equal the old one.
    std::mt19937 random(230);
    for (int i = 0; i < 300; ++i)
    {
        std::string corrupt = builtIn;
        corrupt[random() % corrupt.size()] = static_cast<char>(random() % 256);
        cases.push_back({"corruption " + std::to_string(i), corrupt, 0, false});
    }

    for (Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Start each push from the built-in rulesets (default rulesets an earlier push
        // brought stay for the run, as they would in the program).
        ASSERT_TRUE(manager->Initialize(OT::BuiltInConfiguration(), OT::BuiltInConfigurationLength()));
        std::vector<OT::Config::Ruleset*> before;
        manager->GetRulesets(before);
        const size_t linesBefore = LogCount("Telemetry configuration push");
        // A private copy of exactly the bytes, so any over-read shows under the sanitizer.
        std::vector<char> bytes(c.bytes.begin(), c.bytes.end());
        LocalMachineEvent::ConfigDataPushData push{};
        push.m_pKey = "App/OmbrelLive/OnlineTelemetryConfiguration.xml";
        push.m_pData = bytes.data();
        push.m_uSize = c.statedSize ? c.statedSize : static_cast<uint32_t>(bytes.size());
        OmbrelLiveClient::Get()->OnOmbrelLiveConfigDataPush(&push);
        const size_t lines = LogCount("Telemetry configuration push") - linesBefore;
        if (c.fails)
        {
            EXPECT_EQ(lines, 1u);
        }
        EXPECT_LE(lines, 1u);
        if (lines == 1)
        {
            // A refused push leaves the rulesets there were, one of them active.
            std::vector<OT::Config::Ruleset*> rulesets;
            manager->GetRulesets(rulesets);
            // Compares the pointers in order, so a refusal that rebuilt equal rulesets would fail
            // too.
            EXPECT_EQ(rulesets, before);
            EXPECT_NE(manager->GetConfig().FindRuleset("Default Ruleset"), nullptr);
        }
        EXPECT_NE(manager->GetActiveRuleset(), nullptr);
        ExpectConsistent(*manager);
    }
}

TEST_F(PushTest, OtherPathsAreIgnored)
{
    OmbrelLiveClient::CreateAndStart(0);
    const std::string other = R"(<R><Ruleset Name="Other" Priority="5"/></R>)";
    LocalMachineEvent::ConfigDataPushData push{};
    push.m_pKey = "App/OmbrelLive/Configuration";
    push.m_pData = other.data();
    push.m_uSize = static_cast<uint32_t>(other.size());
    OmbrelLiveClient::Get()->OnOmbrelLiveConfigDataPush(&push);
    EXPECT_EQ(OT::Manager::Get()->GetConfig().FindRuleset("Other"), nullptr);
    // A null key must be ignored like a foreign one.
    push.m_pKey = nullptr;
    OmbrelLiveClient::Get()->OnOmbrelLiveConfigDataPush(&push);
    EXPECT_EQ(OT::Manager::Get()->GetActiveRuleset()->GetName(), "Default Ruleset");
}
} // namespace TelemetryHostilePushTests

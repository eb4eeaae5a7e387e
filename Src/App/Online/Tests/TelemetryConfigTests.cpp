/*
 * Loads telemetry rulesets from XML text into an Instance and checks the resulting rulesets,
 * events and parent links. Loading first drops the rulesets not marked as default, then reads the
 * new ones, resolves updates and parents, and cuts parent links that are missing or would form a
 * loop. FindEvent and CollectEventNames go up the parent chain, which is why loops must not
 * survive a load. Most cases are small documents in a table, each with its own check on a fresh
 * Instance; the built-in document and repeated loads have tests of their own.
 */
#include "App/Online/Telemetry/BuiltInConfiguration.h"
#include "App/Online/Telemetry/Config.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace TelemetryConfigTests
{
using namespace App::OmbrelLive::Telemetry::Config;
namespace BuiltIn = App::OmbrelLive::Telemetry;

bool LoadString(Instance& instance, const std::string& text)
{
    // The length includes the terminator, so the text can be parsed without the copy that an
    // unterminated buffer needs.
    return instance.LoadText(text.c_str(), text.size() + 1);
}

TEST(TelemetryConfig, BuiltInDocumentHoldsTheThreeRulesets)
{
    Instance instance;
    ASSERT_TRUE(instance.LoadText(BuiltIn::BuiltInConfiguration(), BuiltIn::BuiltInConfigurationLength()));
    ASSERT_EQ(instance.m_Rulesets.size(), 3u);

    const Ruleset* elite = instance.FindRuleset("Elite Player Ruleset");
    ASSERT_NE(elite, nullptr);
    EXPECT_EQ(elite->GetType(), Ruleset::kElitePlayer);
    EXPECT_TRUE(elite->IsDefault());
    ASSERT_EQ(elite->m_Events.size(), 3u);
    // An update makes a copy in the child: the turn interval becomes 1, while the send flags
    // should be those of the event it was copied from.
    const struct
    {
        const char* name;
        int32_t flags;
    } updates[] = {{"PlayerProgression", 8}, {"AIProgression", 8}, {"PlayerEconomySnapshot", 4}};
    for (const auto& u : updates)
    {
        SCOPED_TRACE(u.name);
        // Looked up in the map itself, because FindEvent would also find the parent's event and
        // hide a missing copy.
        const auto own = elite->m_Events.find(KeyOf(u.name));
        ASSERT_NE(own, elite->m_Events.end());
        EXPECT_EQ(own->second->GetTurnInterval(), 1);
        EXPECT_EQ(own->second->GetSendFlags(), u.flags);
        EXPECT_TRUE(own->second->IsEnabled());
        // The copy must name the child as its owner, not the ruleset it was copied from.
        EXPECT_EQ(own->second->m_Owner, elite);
    }
    // Not one of the three events held by the elite ruleset, so it can only come from the parent.
    const Event* gameStart = elite->FindEvent("GameStart");
    ASSERT_NE(gameStart, nullptr);
    EXPECT_EQ(gameStart->GetSendFlags(), 8);
    EXPECT_EQ(instance.FindRuleset("New Player Ruleset")->GetType(), Ruleset::kNewPlayer);

    const Ruleset* standard = instance.FindRuleset("Default Ruleset");
    ASSERT_NE(standard, nullptr);
    std::vector<std::string> names;
    standard->CollectEventNames(names);
    ASSERT_EQ(names.size(), 42u);
    // Still 10 here while the elite copy has 1: the update did not touch the parent's event.
    EXPECT_EQ(standard->FindEvent("PlayerProgression")->GetTurnInterval(), 10);
    EXPECT_EQ(standard->FindEvent("Timings")->GetSendFlags(), 4);
    // An elite ruleset lists its parent's names first, then its own.
    names.clear();
    elite->CollectEventNames(names);
    // 42 names from the parent plus 3 of its own. The updated events are listed twice, as
    // duplicates are not removed.
    EXPECT_EQ(names.size(), 45u);
}

// One document, whether it should load, and what to verify afterwards. The check is null when
// there is nothing to look at.
struct DocumentCase
{
    const char* label;
    std::string text;
    bool loads;
    std::function<void(const Instance&)> check;
};

TEST(TelemetryConfig, SmallDocuments)
{
    const DocumentCase cases[] = {
        {"update before Parent in the same element",
         R"(<R><Ruleset Name="A"><Events><Event Name="E" SendFlags="4" Enabled="1"/></Events></Ruleset>
            <Ruleset Name="B"><Events><Event Update="E" TurnInterval="3"/></Events></Ruleset>
            <Ruleset Name="C" Parent="A"><Events><Event Update="E" TurnInterval="5"/></Events></Ruleset></R>)",
         true,
         [](const Instance& i) {
             // B has no parent to take E from, so its update is dropped without failing the load.
             EXPECT_TRUE(i.FindRuleset("B")->m_Events.empty());
             const Event* e = i.FindRuleset("C")->m_Events.at(KeyOf("E")).get();
             // The interval comes from the update, and the send flags of 4 from the E in ruleset
             // A. Parent is honoured although it stands on the same element as the updates that
             // need it.
             EXPECT_EQ(e->GetTurnInterval(), 5);
             EXPECT_EQ(e->GetSendFlags(), 4);
         }},
        {"two rulesets of one name: the later wins",
         R"(<R><Ruleset Name="A" Priority="1"/><Ruleset Name="A" Priority="7"/></R>)", true,
         [](const Instance& i) {
             // Rulesets are stored by name, so the second A replaces the first instead of standing
             // beside it.
             EXPECT_EQ(i.m_Rulesets.size(), 1u);
             EXPECT_EQ(i.FindRuleset("A")->GetPriority(), 7);
         }},
        {"an update without its own Parent cannot reach the parent's events",
         R"(<R><Ruleset Name="P"><Events><Event Name="E" Enabled="1"/></Events></Ruleset>
            <Ruleset Name="C" Parent="P"/>
            <Ruleset Update="C" Name="D"><Events><Event Update="E" TurnInterval="2"/></Events></Ruleset></R>)",
         true,
         [](const Instance& i) {
             const Ruleset* d = i.FindRuleset("D");
             ASSERT_NE(d, nullptr);
             // D takes over C's parent, yet its own element has no Parent attribute. The event
             // update therefore finds no E and is dropped, even though D ends up linked to P.
             EXPECT_TRUE(d->m_Events.empty());
             EXPECT_EQ(d->GetParent(), i.FindRuleset("P"));
         }},
        {"attribute defaults", R"(<R><Ruleset Name="A"><Events><Event Name="E"/></Events></Ruleset></R>)", true,
         [](const Instance& i) {
             const Ruleset* a = i.FindRuleset("A");
             // A ruleset with only a name is a blacklist and is not enabled. Priority and the two
             // intervals fall back to -1, the version to 1 and the send flags to 0.
             EXPECT_TRUE(a->IsBlacklist());
             EXPECT_EQ(a->GetPriority(), -1);
             EXPECT_FALSE(a->IsDefault());
             EXPECT_FALSE(a->IsEnabled());
             EXPECT_EQ(a->GetVersion(), 1);
             const Event* e = a->FindEvent("E");
             EXPECT_EQ(e->GetTurnInterval(), -1);
             EXPECT_EQ(e->GetTimeInterval(), -1);
             EXPECT_EQ(e->GetSendFlags(), 0);
         }},
        {"Enabled values",
         R"(<R><Ruleset Name="A"><Events><Event Name="yes" Enabled="yes"/><Event Name="minus" Enabled="1"/>
            <Event Update="minus" Name="minus2" Enabled="-1"/><Event Name="true" Enabled="true"/>
            <Event Name="one" Enabled=" 1"/><Event Name="empty" Enabled=""/><Event Name="F" Enabled="F"/></Events></Ruleset></R>)",
         true,
         [](const Instance& i) {
             const Ruleset* a = i.FindRuleset("A");
             // The word "true" and numbers other than zero switch an event on, so "-1" and " 1"
             // count. Other words and empty text leave it off.
             EXPECT_FALSE(a->FindEvent("yes")->IsEnabled());
             EXPECT_TRUE(a->FindEvent("minus2")->IsEnabled());
             EXPECT_TRUE(a->FindEvent("true")->IsEnabled());
             EXPECT_TRUE(a->FindEvent("one")->IsEnabled());
             EXPECT_FALSE(a->FindEvent("empty")->IsEnabled());
             EXPECT_FALSE(a->FindEvent("F")->IsEnabled());
         }},
        {"64-bit numbers and integers",
         R"(<R><Ruleset Name="A" Priority=" -12abc"><Events><Event Name="E" TimeInterval="-1" DateEnd="1700000000"
            TurnMin="x" TurnMax="99999999999"/></Events></Ruleset></R>)",
         true,
         [](const Instance& i) {
             const Event* e = i.FindRuleset("A")->FindEvent("E");
             EXPECT_EQ(e->GetTimeInterval(), -1);
             EXPECT_EQ(e->GetDateEnd(), 1700000000);
             // Text without digits gives 0, a number beyond 32 bits is held at INT32_MAX, and
             // reading stops at the first character that does not belong, so " -12abc" gives -12.
             EXPECT_EQ(e->GetTurnMin(), 0);
             EXPECT_EQ(e->GetTurnMax(), INT32_MAX);
             EXPECT_EQ(i.FindRuleset("A")->GetPriority(), -12);
         }},
        {"no Ruleset element", "<R><Other/></R>", true, [](const Instance& i) { EXPECT_TRUE(i.m_Rulesets.empty()); }},
        {"no element at all", "<?xml version=\"1.0\"?>", false, nullptr},
        {"self-parent is cut", R"(<R><Ruleset Name="A" Parent="A"/></R>)", true,
         [](const Instance& i) {
             EXPECT_EQ(i.FindRuleset("A")->GetParent(), nullptr);
             // The name is cleared along with the pointer, so the two never disagree about whether
             // there is a parent.
             EXPECT_TRUE(i.FindRuleset("A")->GetParentName().empty());
             EXPECT_EQ(i.FindRuleset("A")->FindEvent("X"), nullptr);
         }},
        {"two-ruleset loop is cut", R"(<R><Ruleset Name="A" Parent="B"/><Ruleset Name="B" Parent="A"/></R>)", true,
         [](const Instance& i) {
             const Ruleset* a = i.FindRuleset("A");
             const Ruleset* b = i.FindRuleset("B");
             // At least one of the two links must be gone; the test leaves open which one.
             EXPECT_FALSE(a->GetParent() == b && b->GetParent() == a);
             EXPECT_TRUE(a->GetParent() == nullptr || b->GetParent() == nullptr);
             EXPECT_EQ(a->FindEvent("X"), nullptr);
             std::vector<std::string> names;
             // No expectation is needed: with a loop left in place this walk up the parents would
             // not end.
             b->CollectEventNames(names);
         }},
        {"a replaced parent that would loop is cut",
         R"(<R><Ruleset Name="A"/><Ruleset Name="B" Parent="A"/><Ruleset Name="A" Parent="B"/></R>)", true,
         [](const Instance& i) {
             const Ruleset* a = i.FindRuleset("A");
             const Ruleset* b = i.FindRuleset("B");
             // There is no loop until the second A, with B as its parent, replaces the first. The
             // check must therefore cover replaced rulesets as well as new ones.
             EXPECT_TRUE(a->GetParent() == nullptr || b->GetParent() == nullptr);
             EXPECT_EQ(b->FindEvent("X"), nullptr);
         }},
        {"missing parent clears the name", R"(<R><Ruleset Name="A" Parent="Nobody"/></R>)", true,
         [](const Instance& i) { EXPECT_TRUE(i.FindRuleset("A")->GetParentName().empty()); }},
        {"redirects and send targets",
         R"(<R><Ruleset Name="A"><Events><Event Name="E" Enabled="1"><Redirects><Redirect Name="B" SendFlags="8" Enabled="1"/>
            <Redirect Name="A" SendFlags="4" Enabled="1"/><Redirect Name="Off" Enabled="0"/></Redirects></Event>
            <Event Name="Quiet"><Redirects><Redirect Name="Off" Enabled="0"/></Redirects></Event></Events></Ruleset></R>)",
         true,
         [](const Instance& i) {
             std::vector<const SendableObject*> targets;
             i.FindRuleset("A")->FindEvent("E")->GetSendTargets(targets);
             // E has two enabled redirects, and the disabled one is left out. The targets come in
             // rising key order, whatever their order in the document.
             ASSERT_EQ(targets.size(), 2u);
             EXPECT_LT(targets[0]->GetKey(), targets[1]->GetKey());
             targets.clear();
             i.FindRuleset("A")->FindEvent("Quiet")->GetSendTargets(targets);
             // The event is not enabled and its only redirect is off, so there is nowhere to send
             // it.
             EXPECT_TRUE(targets.empty());
         }},
    };
    for (const DocumentCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        Instance instance;
        // A document without any element is refused, while one that merely lacks rulesets loads
        // and leaves the instance empty.
        EXPECT_EQ(LoadString(instance, c.text), c.loads);
        if (c.check)
            c.check(instance);
    }
}

TEST(TelemetryConfig, TextLengthAndNulRules)
{
    const std::string text = R"(<R><Ruleset Name="A"/></R>)";
    Instance instance;
    // A null pointer or a length of 0 is refused, whatever the other argument says.
    EXPECT_FALSE(instance.LoadText(nullptr, 5));
    EXPECT_FALSE(instance.LoadText(text.c_str(), 0));
    // Without a terminator within the length the text is copied and terminated.
    EXPECT_TRUE(instance.LoadText(text.c_str(), text.size()));
    EXPECT_NE(instance.FindRuleset("A"), nullptr);
    std::string inner = text;
    // This cuts the text after "<R><R". A terminator before the end is refused instead of being
    // taken as a shorter document.
    inner[5] = '\0';
    EXPECT_FALSE(instance.LoadText(inner.c_str(), inner.size() + 1));
    // Loading dropped the non-default ruleset first.
    EXPECT_TRUE(instance.m_Rulesets.empty());
}

TEST(TelemetryConfig, LoadsKeepDefaultRulesetsOnly)
{
    Instance instance;
    ASSERT_TRUE(LoadString(instance,
                           R"(<R><Ruleset Name="Keep" IsDefault="1" Priority="2"/><Ruleset Name="Child" Parent="Keep"/>
        <Ruleset Name="Top" Priority="2"/></R>)"));
    // Keep and Top share priority 2, and Child has the default of -1. The tie goes to the smaller
    // key, not to the ruleset listed first.
    EXPECT_EQ(instance.GetHighestPriorityRuleset(), instance.FindRulesetByKey(std::min(KeyOf("Keep"), KeyOf("Top"))));
    ASSERT_TRUE(LoadString(instance, R"(<R><Ruleset Name="Other" Parent="Keep"/></R>)"));
    std::vector<Ruleset*> rulesets;
    instance.GetRulesets(rulesets);
    // Keep survives as a default ruleset and Other is new; Top and Child are gone.
    ASSERT_EQ(rulesets.size(), 2u);
    // A parent may come from an earlier load, as long as it was kept.
    EXPECT_EQ(instance.FindRuleset("Other")->GetParent(), instance.FindRuleset("Keep"));
    EXPECT_EQ(instance.FindRuleset("Child"), nullptr);
    // Passing true removes default rulesets too, after which there is no highest one and null is
    // returned.
    EXPECT_TRUE(instance.RemoveRulesets(true));
    EXPECT_EQ(instance.GetHighestPriorityRuleset(), nullptr);
}
} // namespace TelemetryConfigTests

#pragma once
// The rig of the player statistics tests: the content rig's fake services and queues, a fresh
// statistics API at "/stats" (its own timer taken out again: the tests call the tick
// themselves), and a full account signed in online with an unexpired player token.
#include <memory>
#include <string>

#include "ContentRig.h"
#include "Tamber/API/PlayerStats/PlayerStats.h"
#include "JsonText.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/SSO/SSO_API.h"

namespace PlayerStatsTest {

constexpr int64_t kNow = 1700000000;
constexpr const char* kPlayer = "fp-player-1";

using Owned = TamberTest::OwnedContainer;
using TamberTest::Json;
using TamberTest::Parse;

// One group in its stored form; stats is the JSON array of its "values".
std::string group(const std::string& id, const std::string& name, int64_t version, const std::string& stats,
                  const std::string& props = "{}");
// A stat of the stored form.
std::string stat(const std::string& name, const std::string& operation, const std::string& numericType,
                 const std::string& local, const std::string& server, bool dirty, bool reset = false);
// A scripted answer of the service with that "result".
std::string answer(const std::string& result);

class StatsRig : public ContentTest::ContentRig {
protected:
    void SetUp() override;
    void TearDown() override;

    // The group list replaced by the groups (a JSON array), clean.
    void holdGroups(const std::string& groups);
    // The group list in its stored form, for comparisons.
    std::string heldGroups();
    // The body of the last request the fake service saw, parsed.
    Owned lastRequest();
    // The statistics API is destroyed here; the rig must not tear it down again.
    void forgetStats();

    tamber::PlayerStats* stats = nullptr;
    tamber::SSO_API* sso = nullptr;
};

} // namespace PlayerStatsTest

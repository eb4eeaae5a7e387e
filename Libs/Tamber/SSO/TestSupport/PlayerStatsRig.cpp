#include "PlayerStatsRig.h"

#include <algorithm>

#include "Platform/Time.h"
#include "TamberTestSupport.h"
#include "Tamber/Framework/TimerCommand.h"
#include "Tamber/Framework/TokenStore.h"
#include "Tamber/Rest/RestRequest.h"

namespace PlayerStatsTest {

using tamber::Container;

std::string group(const std::string& id, const std::string& name, int64_t version, const std::string& stats,
                  const std::string& props)
{
    return R"({"statGroupId": ")" + id + R"(", "statGroupName": ")" + name + R"(", "version": )" +
           std::to_string(version) + R"(, "props": )" + props + R"(, "values": )" + stats + "}";
}

std::string stat(const std::string& name, const std::string& operation, const std::string& numericType,
                 const std::string& local, const std::string& server, bool dirty, bool reset)
{
    return R"({"name": ")" + name + R"(", "operation": ")" + operation + R"(", "numericType": ")" + numericType +
           R"(", "defaultValue": 0, "localValue": )" + local + R"(, "serverValue": )" + server + R"(, "isDirty": )" +
           (dirty ? "true" : "false") + R"(, "isReset": )" + (reset ? "true" : "false") + "}";
}

std::string answer(const std::string& result)
{
    return R"({"json": {"header": {"code": 0}, "result": )" + result + "}}";
}

void StatsRig::SetUp()
{
    ContentRig::SetUp();
    if (rig == nullptr)
        return;
    Platform::SetFixedTimeForTests(kNow);
    tamber::Token::getInstance().setToken(tamber::Token::TOKEN_PLAYER_ACCESS, "0123456789abcdef0123456789abcd01",
                                          kNow + 600);
    sso = tamber::HeapSingleton<tamber::SSO_API>::getInstance();
    sso->m_sessionStatus.reset();
    sso->m_sessionStatus.accountType = 3;
    sso->m_sessionStatus.playerId = "0123456789abcdef01234567";
    sso->m_sessionStatus.firstPartyPlayerId = kPlayer;
    // A fresh API registers its group list with this case's response cache.
    tamber::HeapSingleton<tamber::PlayerStats>::destroyInstance();
    stats = tamber::HeapSingleton<tamber::PlayerStats>::getInstance();
    add(*stats, tamber::PlayerStats::kRow.dependencies, "/stats");
    tamber::TimerCommand::getInstance().removeTimer(tamber::PlayerStats::kTimerId);
    rig->script(R"("/stats": {"status": 404})");
}

void StatsRig::TearDown()
{
    ContentRig::TearDown();
    if (rig == nullptr)
        return;
    tamber::HeapSingleton<tamber::PlayerStats>::destroyInstance();
    tamber::TimerCommand::getInstance().removeTimer(tamber::PlayerStats::kTimerId);
    sso->m_sessionStatus.reset();
    Platform::ClearFixedTimeForTests();
}

void StatsRig::holdGroups(const std::string& groups)
{
    Owned stored = Parse(groups);
    ASSERT_TRUE(stats->groupList().fromContainer(*stored)) << groups;
    stats->groupList().setCacheDirty(false);
}

std::string StatsRig::heldGroups()
{
    Container written;
    stats->groupList().toContainer(written);
    return Json(written);
}

Owned StatsRig::lastRequest()
{
    const auto logged = rig->requests();
    return Parse(logged.empty() ? "{}" : logged.back().body);
}

void StatsRig::forgetStats()
{
    added.erase(std::remove(added.begin(), added.end(), stats), added.end());
    // The manager's entries are rebuilt without it, so nothing reaches the freed object.
    tamber::APIManager& manager = tamber::APIManager::GetInstance();
    manager.clearEntriesForTests();
    tamber::APIManager::Registration record;
    record.apiId = tamber::TAMBER_API_COMMON;
    manager.addApi(&core, record);
    record.apiId = tamber::TAMBER_API_RestRequest;
    manager.addApi(tamber::HeapSingleton<tamber::RestRequest>::getInstance(), record);
    record.apiId = tamber::TAMBER_API_SSO_API;
    manager.addApi(&signOn, record);
    tamber::HeapSingleton<tamber::PlayerStats>::destroyInstance();
    stats = nullptr;
}

} // namespace PlayerStatsTest

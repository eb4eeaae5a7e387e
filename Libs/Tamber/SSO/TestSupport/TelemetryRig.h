#pragma once
// The telemetry API's tests without the network: the command thread and the dispatch queue
// running, the API manager holding ready stand-ins of the APIs telemetry depends on and the
// initialised telemetry singleton, a fixed clock and a fixed seed. Configurations are applied
// as the service's answers would be.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "ContentRig.h"
#include "Tamber/API/Telemetry/Telemetry.h"
#include "Tamber/Framework/Container.h"

namespace TelemetryTest {

inline constexpr int64_t kClock = 1700000000;
inline constexpr const char* kGroupA = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
inline constexpr const char* kGroupB = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";

// An answer of "configs.generate" with one configuration named name.
std::string answer(const std::string& name, const std::string& properties, const std::string& groups,
                   int64_t serverTime = 1000);
// One group of status 0 holding the definitions.
std::string group(const char* id, const std::string& definitions, int64_t version = 1);
// An event with "eventName" (none when name is null) and optional padding.
tamber::Container* event(const char* name, size_t padding = 0);

class TelemetryRig : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // _processServerConfig of the JSON answer; its result.
    int32_t apply(const std::string& json);
    int32_t queue(const char* name, const char* session = nullptr, size_t padding = 0);
    // The filed wrappers of a buffer, session key and priority.
    size_t filed(int32_t buffer, const char* session, int64_t priority);

    tamber::Telemetry* telemetry = nullptr;
    ContentTest::ReadyApi core{tamber::TAMBER_API_COMMON};
    ContentTest::ReadyApi rest{tamber::TAMBER_API_RestRequest};
    ContentTest::ReadyApi signOn{tamber::TAMBER_API_SSO_API};
};

} // namespace TelemetryTest

#pragma once
// The SDK started in a folder of the case's own, its session API pointed at the loopback
// rig's "/sessions" and the sign-on service at "/sso"; the heartbeat timer is taken out so
// that only the cases drive heartbeats. Request bodies are compared through `jq -S`.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakeServices.h"

namespace tamber {
class Container;
class Session;
class RestRequest;
class OAuth;
} // namespace tamber

namespace TamberTest {

class SessionRig : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The bodies the rig received for one action ("sessions.start"), in order.
    std::vector<std::string> bodiesOf(const std::string& action) const;
    // A session record in the token store with fresh tokens.
    static void addSession(const std::string& id, const std::string& access, const std::string& refresh);

    FakeServices* rig = nullptr;
    tamber::Session* session = nullptr;
    tamber::RestRequest* rest = nullptr;
    tamber::OAuth* oauth = nullptr;
    std::string folder;
};

// `jq -S -c <filter>` of a JSON text: sorted keys, one line ("jq failed" when it does).
std::string jqSorted(const std::string& json, const std::string& filter = ".");

// Ids of the right form: 32 lower-case hex digits ending in the given two.
std::string hexId(const char* lastTwo);

} // namespace TamberTest

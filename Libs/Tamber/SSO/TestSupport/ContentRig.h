#pragma once
// The rig of the content APIs' tests: the loopback fake services behind an online REST
// layer, an empty response cache and token store, the command thread and the dispatch
// queue running, and the API manager holding the REST layer and ready stand-ins of the core
// and sign-on APIs, so that the content APIs count as usable once added.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "FakeServiceFolder.h"
#include "FakeServices.h"
#include "ReadyApi.h"
#include "Tamber/Framework/APIManager.h"
#include "Tamber/Framework/APIPluggable.h"
#include "Tamber/Framework/Container.h"

namespace ContentTest {

using ReadyApi = TamberTest::ReadyApi;

// One answer of the fake service: "header" members and a "result" JSON value.
std::string reply(const std::string& result, const std::string& headerMembers = "\"code\": 0");
// The same with a cache policy keyed on params.group and params.locale.
std::string cachedReply(const std::string& result);

class ContentRig : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Adds an initialised API to the manager under its id, with its mask; its endpoint is
    // the rig's path.
    void add(tamber::APIPluggable& api, uint32_t dependencies, const std::string& path);
    std::string url(const std::string& path) const { return rig->url(path); }
    // Pumps the dispatch queue until done (at most 2 s).
    static bool pumpUntil(const std::function<bool()>& done);

    TamberTest::FakeServices* rig = nullptr;
    TamberTest::FakeServiceFolder fakeServices;
    std::filesystem::path folder;
    ReadyApi core{tamber::TAMBER_API_COMMON};
    ReadyApi signOn{tamber::TAMBER_API_SSO_API};
    std::vector<tamber::APIPluggable*> added;
};

} // namespace ContentTest

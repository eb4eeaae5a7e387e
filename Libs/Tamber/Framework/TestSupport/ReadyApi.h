#pragma once
// A dependency that reports ready: stands in for the core and sign-on APIs wherever an API
// under test (or under measure) only asks whether they are usable.
#include <cstdint>

#include "Tamber/Framework/APIPluggable.h"
#include "Tamber/Framework/Container.h"

namespace TamberTest {

class ReadyApi : public tamber::APIPluggable {
public:
    explicit ReadyApi(int32_t id) : m_id(id) { initialised = true; }
    int32_t init(tamber::Container&) override { return 0; }
    void deinit() override {}
    const tamber::string& getName() override { return m_name; }
    const tamber::string& getServiceName() override { return m_name; }
    int32_t getApiId() override { return m_id; }

private:
    int32_t m_id;
    tamber::string m_name{"Ready"};
};

} // namespace TamberTest

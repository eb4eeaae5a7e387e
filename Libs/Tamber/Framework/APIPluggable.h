#pragma once
// The base of every SDK API: its lifecycle slots, its tick and the broadcasts of service
// discovery, sign-on and client configuration, with the shared default bodies.
#include <atomic>
#include <cstdint>

#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/String.h"

namespace tamber {

class Container;

// The ids of the APIs: each API's index in every per-id table.
enum TAMBER_API : int32_t {
    TAMBER_API_COMMON = 0,
    TAMBER_API_RestRequest = 1,
    TAMBER_API_PortvaneClient = 2,
    TAMBER_API_Strings = 3,
    TAMBER_API_Languages = 4,
    TAMBER_API_AnonymousDOB = 5,
    TAMBER_API_OAuth = 6,
    TAMBER_API_Session = 7,
    TAMBER_API_SSO_API = 8,
    TAMBER_API_Application = 9,
    TAMBER_API_Player = 11,
    TAMBER_API_StorageAPI = 12,
    TAMBER_API_Telemetry = 14,
    TAMBER_API_Legal = 15,
    TAMBER_API_PlayerStats = 16,
    TAMBER_API_News = 17,
    TAMBER_API_COUNT = 18,
};

// True for the ids above.
bool ShouldRegisterApi(TAMBER_API apiId);

class APIPluggable {
public:
    virtual ~APIPluggable() = default;

    // The API's own client info container (never null); 0 on success.
    virtual int32_t init(Container& clientInfo) = 0;
    virtual void deinit() = 0;
    virtual int32_t getStatus() { return initialised ? 0 : -111; }
    virtual int32_t tick(int64_t nowSeconds, uint64_t elapsedMs)
    {
        (void)nowSeconds;
        (void)elapsedMs;
        return 0;
    }
    virtual void onPortvaneOnline()
    {
        if (m_restUrl.empty())
            Asserter::fail("!m_restUrl.empty()", __LINE__, "APIPluggable.h", "%s", "");
    }
    virtual void onPortvaneOffline() { m_restUrl.clear(); }
    virtual void onLoggedOn(bool isCached) { (void)isCached; }
    virtual void onLoggedOff() {}
    virtual void onFailedLogon() {}
    // Config only: the services are offline, so the endpoint goes; else it is looked up.
    virtual void onServiceDefsRetrieved(bool isConfigOnly);
    virtual void onClientConfig(Container* config) { (void)config; }
    virtual const string& getName() = 0;
    virtual const string& getServiceName() = 0;
    virtual int32_t getApiId() = 0;

    // The service-discovery client fills it at start-up: the endpoint of a service name.
    using EndpointLookup = string (*)(const string& serviceName);
    static void setEndpointLookup(EndpointLookup lookup);

    // Read from the application's thread too (the connection mode) while an SDK thread sets it.
    std::atomic<bool> initialised{false};
    string m_restUrl;
};

} // namespace tamber

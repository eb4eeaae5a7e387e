#pragma once
// The service-discovery client, made by its heap singleton. Built so far: the bootstrap URL,
// the endpoint lookup and its client configuration. Still a stand-in: the discovery request
// itself; until it lands the state the C interface reads is never changed here.
#include <cstdint>

#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/CriticalSection.h"
#include "Tamber/Framework/Portvane/BootstrapUrl.h"
#include "Tamber/Framework/String.h"

namespace tamber {

class PortvaneClient {
public:
    PortvaneClient() = default;
    PortvaneClient(const PortvaneClient&) = delete;
    PortvaneClient& operator=(const PortvaneClient&) = delete;
    ~PortvaneClient();

    // Overrides first, then the first complete instance of the service's definition; empty
    // when neither knows the service.
    string getServiceEndpoint(const string& serviceName, const char* action);
    // Takes a copy of the persisted configuration (null: an empty one) and applies it.
    void loadClientConfig(const Container* config);
    // Time-outs, "portvane_url" and the "Override_" keys of a configuration.
    void applyClientConfig(Container& config);
    // A configuration received with a discovery answer: only the four time-outs count.
    void onClientConfig(Container* config);
    // Writes the overrides and time-outs back and hands the configuration to the API manager.
    void storeClientConfig();
    // Takes ownership of a "services" array (null drops the definitions).
    void setServiceDefs(Container* services);
    Container* clientConfig() { return m_clientConfig; }

    BootstrapUrl m_bootstrapUrl;
    int32_t m_connectTimeout = 10;
    int32_t m_requestTimeout = 15;
    int32_t m_sleepDuration = 1;
    int32_t m_operationTimeout = 60;
    bool m_verboseLoggingAllowed = false;

    uint8_t initialised = 0;
    // 1 while the network runs; -2 and -3 are discovery failures.
    int32_t networkState = 0;
    // 2 once service definitions are present; -4 a failure.
    int32_t listenerState = 0;
    // Never logged nor written to a file.
    string secret;
    void (*serviceStatusCallback)(int32_t status, void* userData) = nullptr;
    // The core API's debug options of discovery.
    bool debugNoForceNetwork = false;
    bool debugOnceArmed = false;
    bool debugNoForceNetworkOnce = false;
    bool alternateBuiltInId = false;
    bool debugForceAtCapacity = false;
    bool debugForceFailedWhiteList = false;
    bool debugForceBanned = false;

private:
    // The definitions and overrides: the lookup runs on every API's thread, a discovery on
    // the command thread and the debug switches on the application's.
    CriticalSection m_lock;
    // Elements {"serviceName", "action" (only when the key named one), "url"}.
    Container m_overrides{true, Container::kOwnedBySdk, false};
    Container* m_serviceDefs = nullptr;
    Container* m_clientConfig = nullptr;
};

} // namespace tamber

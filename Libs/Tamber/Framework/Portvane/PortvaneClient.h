#pragma once
// Stand-in: the service-discovery client, made by its heap singleton: the state the C
// interface reads, never initialised here. Its operations come with the full API.
#include <cstdint>

#include "Tamber/Framework/String.h"

namespace tamber {

class PortvaneClient {
public:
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
};

} // namespace tamber

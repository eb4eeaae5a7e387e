#pragma once
// Stand-in: the REST request machinery, made by its heap singleton: the state the connection
// mode reads, never initialised here, and the switches the C interface sets, which reach the
// transport. Its requests come with the full API.
#include <cstdint>

namespace tamber {

class RestRequest {
public:
    uint8_t initialised = 0;
    uint8_t online = 0;
    // Set through the core API's debug value 2.
    int32_t testMode = 0;
    bool transportSuspended = false;

    // Off closes the transport (its handle, header list and trace file); on opens it again.
    bool setNetworkEnabled(bool enabled);
    // Each transfer then brings its own handle and connection.
    void setCooperativeRequestMode(bool on);
};

} // namespace tamber

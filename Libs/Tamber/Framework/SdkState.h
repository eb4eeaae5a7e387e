#pragma once
// The SDK's global state.
#include <atomic>
#include <cstdint>

#include "Tamber/Framework/SdkVersion.h"
#include "Tamber/Framework/Singleton.h"

namespace tamber {

class Global : public StaticSingleton<Global> {
public:
    // What the application hands the SDK at start-up.
    struct Startup {
        int32_t flags = 0;
        void (*logCallback)(const char* header, const char* message, void* userData) = nullptr;
        void* logUserData = nullptr;
        // Points at the application's device-info callback, when it has one.
        void* const* deviceInfoCallback = nullptr;
    };

    ~Global() override { exiting.store(true); }

    // Set once static objects are being destroyed: every worker loop and wait ends on it.
    static bool isExiting() { return exiting.load(); }
    // Every worker loop and wait also ends while a shutdown runs.
    static bool isShuttingDown() { return GetInstance().shuttingDown.load() != 0; }

    // Start-up of the SDK; a second call changes nothing. True once initialised.
    bool init(const Startup& record);
    // One pass from the application's thread: the SDK result of the pass, the dispatched
    // request id (-1 when none) and the count.
    int32_t pump(uint32_t flags, int32_t& requestId, int32_t& count);
    void shutdown();

    uint8_t initialised = 0;
    std::atomic<uint8_t> shuttingDown{0};
    Startup startup;

private:
    static inline constinit std::atomic<bool> exiting{false};
};

} // namespace tamber

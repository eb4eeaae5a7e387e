#pragma once
// The SDK's global state and its version record.
#include <atomic>
#include <cstdint>

#include "Tamber/Framework/Singleton.h"

namespace tamber {

class Global : public StaticSingleton<Global> {
public:
    struct Startup {
        int32_t value = 0;
        void (*callback)(const char*, const char*) = nullptr;
        uint64_t first = 0;
        uint64_t second = 0;
    };

    ~Global() override { exiting.store(true); }

    // Set once static objects are being destroyed: every worker loop and wait ends on it.
    static bool isExiting() { return exiting.load(); }
    // Every worker loop and wait also ends while a shutdown runs.
    static bool isShuttingDown() { return GetInstance().shuttingDown.load() != 0; }

    uint8_t initialised = 0;
    std::atomic<uint8_t> shuttingDown{0};
    Startup startup;

private:
    static inline constinit std::atomic<bool> exiting{false};
};

class SdkVersion : public StaticSingleton<SdkVersion> {
public:
    uint32_t major = 1;
    uint32_t minor = 13;
    uint32_t patch = 0;
    uint32_t build = 1;
};

} // namespace tamber

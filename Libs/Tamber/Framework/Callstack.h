#pragma once
// Symbolised call stacks for assertion reports and for the application. Only frames with a
// source line are kept. One process-wide object; captures are not serialised, so a capture
// on another thread may overwrite the frames being read.
#include <cstdint>

namespace tamber {

struct CallstackFrame {
    char* function;        // 256 bytes
    uint64_t displacement; // offset of the address inside the function
    char* file;            // 1024 bytes
    uint32_t line;
};

class Callstack {
public:
    static constexpr uint32_t kMaxFrames = 63;
    static constexpr uint64_t kFunctionBytes = 256;
    static constexpr uint64_t kFileBytes = 1024;

    struct Frames {
        CallstackFrame* frames;
        uint32_t count;
    };

    Callstack();
    virtual ~Callstack();
    Callstack(const Callstack&) = delete;
    Callstack& operator=(const Callstack&) = delete;

    // The calling thread's stack, innermost frame first.
    const Frames* capture();

protected:
    virtual uint32_t captureAddresses(void** buffer, uint32_t maximum) = 0;
    // Fills frames with the addresses that have line information; returns how many.
    virtual uint32_t resolve(void* const* addresses, CallstackFrame* frames, uint32_t count) = 0;

private:
    Frames m_frames{nullptr, 0};
};

// Over the process's debug helper: its stack capture and its symbols (libdw).
class SystemCallstack : public Callstack {
public:
    static SystemCallstack& getInstance();

protected:
    uint32_t captureAddresses(void** buffer, uint32_t maximum) override;
    uint32_t resolve(void* const* addresses, CallstackFrame* frames, uint32_t count) override;
};

} // namespace tamber

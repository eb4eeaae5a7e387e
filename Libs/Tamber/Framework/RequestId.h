#pragma once
// The process-wide counter of request ids: queued commands, events and assertion events
// each take the next one, from 1001.
#include <atomic>
#include <cstdint>

#include "Tamber/Framework/Singleton.h"

namespace tamber {

class Context : public StaticSingleton<Context> {
public:
    static constexpr int32_t kFirstId = 1001;

    // Unique until the counter wraps; after INT32_MAX it starts again at 1001, so no id is
    // ever 0 or negative.
    int32_t nextRequestId();
    // Tests start the counter where they need it.
    void setNextId(int32_t next) { nextId.store(next, std::memory_order_relaxed); }

private:
    std::atomic<int32_t> nextId{kFirstId};
};

} // namespace tamber

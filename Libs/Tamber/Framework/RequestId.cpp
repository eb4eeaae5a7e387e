#include "Tamber/Framework/RequestId.h"

#include <limits>

namespace tamber {

int32_t Context::nextRequestId()
{
    int32_t observed = nextId.load(std::memory_order_relaxed);
    for (;;) {
        // A wrapped or reset counter starts again at the first id.
        const int32_t id = observed < kFirstId ? kFirstId : observed;
        const int32_t following = id == std::numeric_limits<int32_t>::max() ? kFirstId : id + 1;
        if (nextId.compare_exchange_weak(observed, following, std::memory_order_relaxed))
            return id;
    }
}

} // namespace tamber

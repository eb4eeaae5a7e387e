#pragma once
// Stand-in: the dispatch queue's handler slots as the C interface decodes dispatch values:
// no API registers a dispatcher yet, so there are none.
#include <cstdint>

namespace tamber::DispatchSlots {

inline int32_t handlerCount() { return 0; }
inline bool hasHandler(int32_t) { return false; }
inline int32_t apiType(int32_t) { return 0; }

} // namespace tamber::DispatchSlots

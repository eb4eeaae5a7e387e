#pragma once
// Offset checks for payload structs that the gameplay library and scripts read by layout.
#include <cstddef>

// Structs with fixed strings are not standard-layout; GCC lays them out as written and
// answers offsetof for them.
#define EVENTS_PAYLOAD_AT(Type, member, offset)                                                                        \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") static_assert(             \
        offsetof(Type, member) == (offset), #Type "::" #member " sits at payload offset " #offset);                    \
    _Pragma("GCC diagnostic pop")

#pragma once
// Package records are stored exactly as they lie in memory, so their offsets are format.
// offsetof on a class with virtual functions is conditionally supported and g++ warns; it
// gives the right offsets for the single-inheritance records here, so the warning is muted
// for the assert alone.
#include <cstddef>

#define BLP_ASSERT_OFFSET(TYPE, MEMBER, OFFSET)                                                                        \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") static_assert(             \
        offsetof(TYPE, MEMBER) == (OFFSET), #TYPE "::" #MEMBER " lies at " #OFFSET);                                   \
    _Pragma("GCC diagnostic pop")

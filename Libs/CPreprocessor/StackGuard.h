#pragma once
// How much stack the calling thread has left. Nested expansion recurses once per level, and
// threads may run with small stacks, so a depth limit alone cannot promise no overflow.
#include <cstddef>

namespace CPreprocessor
{

// Bytes between the caller's frame and the low end of this thread's stack; SIZE_MAX when the
// bounds cannot be had.
size_t StackLeft();

} // namespace CPreprocessor

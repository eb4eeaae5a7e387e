#pragma once
// The SDK's own measure of its JSON path: the two documents every benchmark of it uses, and
// the built-in run (fill, write, read back) that logs its times and checks nothing.
#include <cstdint>

namespace tamber {

class Container;

namespace JsonBenchmark {

// Eight integers "someKey1" to "someKey8" and "arrayTest", 100 strings of 8,191 letters.
void fillLarge(Container& into);
// "someKey0" to "someKey19": integers alternating with objects of two 15-letter strings and
// an array of ten integers.
void fillMixed(Container& into);
// Each document filled, written compact and the last text read back, rounds times over; the
// times go to the log at level 1.
void run(int32_t rounds = 1000);
// The mixed document written compact and read back, passes times over; true when every
// text read back writes the same text again.
bool selfTest(int32_t passes = 1000);

} // namespace JsonBenchmark
} // namespace tamber

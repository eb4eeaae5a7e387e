#pragma once
// The canned bodies the library's self-check puts in place of an answer (modes 1 to 8):
// garbage, a large sample object, nothing, a parse-failure header, bad data, HTML and two
// brace-less fragments. Each mode tests one failure path of the request engine.
#include <cstdint>

namespace tamber {

class string;

namespace SelfCheckBodies {

// Replaces the body (and raw status) for the mode; false for mode 0 or an unknown one.
// A batch of n requests gets {"count": n, "responses": [...]} around n copies.
bool substitute(int32_t mode, string& body, int32_t& raw, bool batch, int32_t count);

} // namespace SelfCheckBodies

} // namespace tamber

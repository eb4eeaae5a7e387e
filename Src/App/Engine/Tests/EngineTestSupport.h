#pragma once
// Shared by the world-view data tests: a count of the test binary's heap allocations, and a
// way to ask a Python oracle for expected numbers.
#include <cstdint>
#include <string>
#include <vector>

namespace EngineTest
{
// Allocations made through operator new since the process started.
uint64_t AllocationCount();

// Writes input to a temporary file, runs the script of Tests/Fixtures on it and returns
// the numbers it prints (one per whitespace-separated word). Empty when it fails.
std::vector<double> RunOracle(const char* script, const std::string& input);
} // namespace EngineTest

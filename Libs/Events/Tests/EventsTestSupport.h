#pragma once
// Shared by the event tests: the systems are registered once per process (as start-up does),
// and log lines can be captured.
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace EventsTest
{

// Registers every system on first use.
void EnsureRegistered();

// Captures the lines sent to one log file while alive.
class LogCapture
{
public:
    explicit LogCapture(const char16_t* file);
    ~LogCapture();
    std::vector<std::string> Lines() const;
    size_t CountContaining(const std::string& text) const;
};

// Publishes every system until nothing is left (listeners of tests are gone by then).
void DrainAll();

} // namespace EventsTest

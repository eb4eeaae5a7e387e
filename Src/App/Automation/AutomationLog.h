#pragma once
// "Automation.log" of the application's log-file set, opened on first use and kept.
namespace Automation
{
// Divider, the title line, the date-and-time line, divider.
void LogBanner(const char* title);
// A formatted line (the harness's own reports).
void LogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
} // namespace Automation

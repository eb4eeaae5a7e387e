#pragma once
// Folders the program writes into (the product folder, Logs, Screenshots): made when
// missing and proved writable before anything counts on them, and one clear line when
// they cannot be used.
#include <string>

namespace AppHost
{
// Makes the folder and its parents when missing, then creates, fills and removes a small
// probe file in it, so that a read-only mount or a full disk shows up here rather than as
// silently missing output later. True when the folder takes files; otherwise false and
// reason holds why (the system's error text). Nothing that stands in the folder's place is
// removed or changed.
bool PrepareWritableFolder(const std::string& folder, std::string& reason);

// "aurevant6: the <what> <path> cannot be used: <reason>[; <consequence>]" on stderr and,
// when the log folder is open, as a line in "Startup.log".
void ReportUnusablePath(const char* what, const std::string& path, const std::string& reason,
                        const char* consequence = nullptr);
} // namespace AppHost

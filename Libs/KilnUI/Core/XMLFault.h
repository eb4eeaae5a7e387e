#pragma once
// Why a UI file (layout, style sheet, colours, font icons) did not load, for the one log line
// that names it: the parser's own message with the line and column where it stopped, or that
// the file cannot be read, is nested too deep or has no root element. Only called after a
// load failed, so it may read the file again.
#include <string>

namespace KilnUI
{
std::string DescribeXMLFault(const char16_t* path);
// Logs "<what> <file> was not used: <fault>" to UserInterface.log; nothing for a file that
// does not exist or cannot be opened.
void LogXMLFault(const char* what, const char16_t* path);
} // namespace KilnUI

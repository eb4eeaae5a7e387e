#pragma once
// One line to "UserInterface.log".
namespace KilnUI
{
void LogUI(const char* format, ...) __attribute__((format(printf, 1, 2)));
}

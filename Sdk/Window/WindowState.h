#pragma once
// Internals shared by the sources of the headless backend.
#include "Window/Window.h"

namespace Window::Detail
{
WindowProc GetWindowProc(Handle window);
void ResetQueue();
} // namespace Window::Detail

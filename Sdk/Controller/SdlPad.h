#pragma once
// The first game controller SDL2 sees, as XInput's user 0. Main thread only.
#include "Controller/XInput.h"

namespace Controller::SdlPad
{
// Opens a controller when none is open and closes one that was removed; the record of the one
// open, or false when there is none (or SDL's controller support could not start).
bool Read(XINPUT_GAMEPAD& pad);
} // namespace Controller::SdlPad

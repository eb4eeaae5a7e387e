/*
 * Polls one SDL game controller and translates its state into an XInput gamepad record. Read
 * starts SDL's controller support on its first call, drops a removed controller, opens the first
 * one that works and then converts buttons, triggers and sticks. The open handle and the start-up
 * result live in one static PadState shared by Read, Started and Stop.
 */
#include "Controller/SdlPad.h"

#include <SDL.h>

#include <cstdlib>
#include <initializer_list>

namespace Controller::SdlPad
{
namespace
{
struct PadState
{
    // Start-up is attempted once: after a failure, later calls return false without trying again.
    bool tried = false;
    bool started = false;
    SDL_GameController* controller = nullptr;
};

PadState& State()
{
    static PadState state;
    return state;
}

// The controller is closed while its subsystem still runs. The tried flag stays set, so a Read
// after this returns false and does not start SDL again.
void Stop()
{
    PadState& state = State();
    if (state.controller)
        SDL_GameControllerClose(state.controller);
    state.controller = nullptr;
    if (state.started)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    state.started = false;
}

bool Started()
{
    PadState& state = State();
    if (!state.tried)
    {
        state.tried = true;
        // A headless run has no window focus to lose: the pad is read whatever has the focus.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        state.started = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
        if (state.started)
        {
            // The state is polled; only device arrivals and removals go to the event queue.
            for (uint32_t type :
                 {SDL_CONTROLLERAXISMOTION, SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLERBUTTONUP, SDL_JOYAXISMOTION,
                  SDL_JOYBALLMOTION, SDL_JOYHATMOTION, SDL_JOYBUTTONDOWN, SDL_JOYBUTTONUP, SDL_CONTROLLERTOUCHPADDOWN,
                  SDL_CONTROLLERTOUCHPADMOTION, SDL_CONTROLLERTOUCHPADUP, SDL_CONTROLLERSENSORUPDATE})
                SDL_EventState(type, SDL_IGNORE);
            // Registered only after a successful start, when there is a subsystem to shut down.
            std::atexit(Stop);
        }
    }
    return state.started;
}

int16_t Axis(SDL_GameController* controller, SDL_GameControllerAxis axis)
{
    return SDL_GameControllerGetAxis(controller, axis);
}

// SDL's y axes grow downwards, XInput's upwards.
int16_t Upwards(int16_t y)
{
    // Negating -32768 gives 32768, which int16_t cannot hold, so that end is held to 32767.
    return y == INT16_MIN ? INT16_MAX : static_cast<int16_t>(-y);
}

uint8_t Trigger(int16_t value)
{
    // Full travel of 32767 gives 255 and 16384 gives 127, as the division rounds down. Zero and
    // negative values count as released.
    return value <= 0 ? 0 : static_cast<uint8_t>(int32_t(value) * 255 / 32767);
}

struct ButtonBit
{
    SDL_GameControllerButton button;
    uint16_t bit;
};

// SDL numbers its buttons while XInput gives each one a bit, so a table has to join them.
constexpr ButtonBit kButtons[] = {
    {SDL_CONTROLLER_BUTTON_A, XINPUT_GAMEPAD_A},
    {SDL_CONTROLLER_BUTTON_B, XINPUT_GAMEPAD_B},
    {SDL_CONTROLLER_BUTTON_X, XINPUT_GAMEPAD_X},
    {SDL_CONTROLLER_BUTTON_Y, XINPUT_GAMEPAD_Y},
    {SDL_CONTROLLER_BUTTON_BACK, XINPUT_GAMEPAD_BACK},
    {SDL_CONTROLLER_BUTTON_START, XINPUT_GAMEPAD_START},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, XINPUT_GAMEPAD_LEFT_THUMB},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, XINPUT_GAMEPAD_RIGHT_THUMB},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, XINPUT_GAMEPAD_LEFT_SHOULDER},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, XINPUT_GAMEPAD_RIGHT_SHOULDER},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, XINPUT_GAMEPAD_DPAD_UP},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, XINPUT_GAMEPAD_DPAD_DOWN},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, XINPUT_GAMEPAD_DPAD_LEFT},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, XINPUT_GAMEPAD_DPAD_RIGHT},
};
} // namespace

bool Read(XINPUT_GAMEPAD& pad)
{
    if (!Started())
        return false;
    PadState& state = State();
    // Refreshes the state that the attachment test and the getters below read; without it they
    // would depend on someone else pumping SDL's events.
    SDL_GameControllerUpdate();
    // Closing comes before the search, so another controller can take over within the same call.
    if (state.controller && !SDL_GameControllerGetAttached(state.controller))
    {
        SDL_GameControllerClose(state.controller);
        state.controller = nullptr;
    }
    // A controller that fails to open leaves the pointer null, and the search goes on to the next
    // index.
    for (int index = 0; !state.controller && index < SDL_NumJoysticks(); ++index)
    {
        if (SDL_IsGameController(index))
            state.controller = SDL_GameControllerOpen(index);
    }
    if (!state.controller)
        return false;
    SDL_GameController* controller = state.controller;
    // Cleared only once a controller is open, so a false return leaves the caller's record
    // untouched. The button bits below are or-ed in and need a zero start.
    pad = XINPUT_GAMEPAD{};
    for (const ButtonBit& button : kButtons)
        if (SDL_GameControllerGetButton(controller, button.button))
            pad.wButtons |= button.bit;
    pad.bLeftTrigger = Trigger(Axis(controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    pad.bRightTrigger = Trigger(Axis(controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    pad.sThumbLX = Axis(controller, SDL_CONTROLLER_AXIS_LEFTX);
    pad.sThumbLY = Upwards(Axis(controller, SDL_CONTROLLER_AXIS_LEFTY));
    pad.sThumbRX = Axis(controller, SDL_CONTROLLER_AXIS_RIGHTX);
    pad.sThumbRY = Upwards(Axis(controller, SDL_CONTROLLER_AXIS_RIGHTY));
    return true;
}
} // namespace Controller::SdlPad

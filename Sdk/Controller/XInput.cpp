#include "Controller/XInput.h"

#include <deque>

namespace Controller
{
namespace
{
struct FakeState
{
    bool installed = false;
    bool connected = false;
    bool enabled = false;
    XINPUT_STATE state{};
    std::deque<XINPUT_KEYSTROKE> keystrokes;
};

FakeState& GetFake()
{
    static FakeState fake;
    return fake;
}
} // namespace

void XInputEnable(bool enable)
{
    GetFake().enabled = enable;
}

uint32_t XInputGetState(uint32_t userIndex, XINPUT_STATE* state)
{
    FakeState& fake = GetFake();
    if (!fake.installed || !fake.connected || userIndex != 0)
        return ERROR_DEVICE_NOT_CONNECTED;
    if (state)
        *state = fake.state;
    return ERROR_SUCCESS;
}

uint32_t XInputGetKeystroke(uint32_t userIndex, uint32_t reserved, XINPUT_KEYSTROKE* keystroke)
{
    (void)reserved;
    FakeState& fake = GetFake();
    if (!fake.installed || !fake.connected || userIndex != 0)
        return ERROR_DEVICE_NOT_CONNECTED;
    if (fake.keystrokes.empty())
        return ERROR_EMPTY;
    if (keystroke)
        *keystroke = fake.keystrokes.front();
    fake.keystrokes.pop_front();
    return ERROR_SUCCESS;
}

namespace Fake
{
void Install(bool connected)
{
    FakeState& fake = GetFake();
    fake = FakeState{};
    fake.installed = true;
    fake.connected = connected;
}

void Remove()
{
    GetFake() = FakeState{};
}

void SetConnected(bool connected)
{
    GetFake().connected = connected;
}

void SetState(const XINPUT_STATE& state)
{
    GetFake().state = state;
}

void PushKeystroke(uint16_t virtualKey, uint16_t flags)
{
    GetFake().keystrokes.push_back(XINPUT_KEYSTROKE{virtualKey, 0, flags, 0, 0});
}

bool IsEnabled()
{
    return GetFake().enabled;
}
} // namespace Fake
} // namespace Controller

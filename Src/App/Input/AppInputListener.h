#pragma once
// The application's listener of the input bindings: a triggered action and a recorded
// gesture become local-machine events, which reach the scripts at the next publish. A full
// queue drops the event.
#include "App/Input/InputBindings.h"

namespace App
{
class AppInputListener final : public InputBindings::Listener
{
public:
    void OnActionTriggered(int32_t actionId) override;
    void OnGestureRecorded(uint32_t index) override;
};
} // namespace App

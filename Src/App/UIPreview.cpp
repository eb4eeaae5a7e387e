#include "App/UIPreview.h"

#include "Graphics/UnitPreview/UnitPreview.h"

#include <atomic>

namespace App
{
namespace UIPreview
{
namespace
{
constinit std::atomic<bool> s_bGameViewActive{false};
}

void SetGameViewActive(bool active)
{
    s_bGameViewActive = active;
    // The unit previewer draws only while the game view runs.
    if (active)
        Graphics::UnitPreview_Enable();
    else
        Graphics::UnitPreview_Disable();
}

bool IsGameViewActive()
{
    return s_bGameViewActive;
}
} // namespace UIPreview
} // namespace App

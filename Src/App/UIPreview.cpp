#include "App/UIPreview.h"

#include "Platform/StandInTrace.h"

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
    Platform::StandInTrace::Record("UIPreview", active ? "SetGameViewActive 1" : "SetGameViewActive 0");
}

bool IsGameViewActive()
{
    return s_bGameViewActive;
}
} // namespace UIPreview
} // namespace App

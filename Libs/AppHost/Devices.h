#pragma once
// Optional hardware: one game controller, device lighting and the Arx applet. Each is
// silently absent when its layer reports no device.
#include <cstdint>

namespace AppHost
{
void ProbeController();
void PollController(float runningTime);
// Components 0..255.
void ProbeDeviceLighting();
void SetDeviceLighting(int32_t red, int32_t green, int32_t blue);
void ReleaseDeviceLighting();
void StartArx();
void StopArx();
// The Arx SDK's callback: runs on the SDK's thread and only posts a message.
void OnArxEvent(int32_t eventType, int32_t eventValue, const char16_t* eventText, void* context);
} // namespace AppHost

#pragma once
// Stand-in for the device-lighting applet content, replaced by the applet: it starts, takes
// its host events and resets without a device.
namespace AppHost
{
struct HostEvent;
}

class ArxApplet
{
public:
    static ArxApplet* Get();
    void Start();
    void Reset();
    void HandleEvent(const AppHost::HostEvent& event);
};

#include "App/Applet/ArxApplet.h"

#include "Platform/StandInTrace.h"

ArxApplet* ArxApplet::Get()
{
    static ArxApplet applet;
    return &applet;
}

void ArxApplet::Start()
{
    Platform::StandInTrace::Record("ArxApplet", "Start");
}

void ArxApplet::Reset()
{
    Platform::StandInTrace::Record("ArxApplet", "Reset");
}

void ArxApplet::HandleEvent(const AppHost::HostEvent& event)
{
    (void)event;
}

// A native context module for the tests. Built twice: with PROBE_UPDATE_ONLY it exports only
// "Update"; otherwise all six entry points. Each call is reported to the test program, which
// exports DLLContextProbeRecord.
#include "KilnUI/Contexts/DLLContextModule.h"

extern "C" void DLLContextProbeRecord(const char* what);

extern "C"
{
    __attribute__((visibility("default"))) void Update(float)
    {
        DLLContextProbeRecord("module update");
    }
#ifndef PROBE_UPDATE_ONLY
    __attribute__((visibility("default"))) void Initialize(KilnUI::ContextBase* context, KilnUI::KilnUI_UIManager*)
    {
        DLLContextProbeRecord(context ? "module initialize" : "module initialize without context");
    }
    __attribute__((visibility("default"))) void ShutDown()
    {
        DLLContextProbeRecord("module shutdown");
    }
    __attribute__((visibility("default"))) bool ProcessInput(const KilnUI::InputStruct*, const ZhqVector2*)
    {
        DLLContextProbeRecord("module input");
        return true;
    }
    __attribute__((visibility("default"))) void OnHide()
    {
        DLLContextProbeRecord("module hide");
    }
    __attribute__((visibility("default"))) void OnShow()
    {
        DLLContextProbeRecord("module show");
    }
#endif
}

#include "Graphics/Common/RenderGlobals.h"
#include "Graphics/Common/RenderSettings.h"

#include "D3D12/DXGI.h"
#include "Platform/Log.h"
#include "Platform/StandInTrace.h"

#include <cstring>
#include <mutex>

namespace
{
AdapterRecord g_adapter{};
}

void RenderGlobals::GetAdapterList(bool allowSoftware, std::vector<AdapterRecord>& out)
{
    Platform::StandInTrace::Record("RenderGlobals", allowSoftware ? "GetAdapterList software" : "GetAdapterList");
    out.clear();
    IDXGIFactory4* factory = nullptr;
    if (FAILED(CreateDXGIFactory2(0, &factory)))
        return;
    IDXGIAdapter1* adapter = nullptr;
    for (UINT index = 0; factory->EnumAdapters1(index, &adapter) != DXGI_ERROR_NOT_FOUND; ++index)
    {
        DXGI_ADAPTER_DESC1 desc{};
        adapter->GetDesc1(&desc);
        adapter->Release();
        if ((desc.Flags & DXGI_ADAPTER_FLAG_SOFTWARE) && !allowSoftware)
            continue;
        AdapterRecord record{};
        std::memcpy(record.description, desc.Description, sizeof(record.description));
        record.description[127] = 0;
        record.vendorId = desc.VendorId;
        record.deviceId = desc.DeviceId;
        record.flags = desc.Flags & ~uint32_t(DXGI_ADAPTER_FLAG_SOFTWARE);
        record.enumerationIndex = index;
        out.push_back(record);
    }
    factory->Release();
}

void RenderGlobals::InitFromAdapter(const AdapterRecord& adapter)
{
    Platform::StandInTrace::Record("RenderGlobals", "InitFromAdapter");
    g_adapter = adapter;
}

const AdapterRecord& RenderGlobals::GetAdapter()
{
    return g_adapter;
}

RenderGlobals::PerformanceLevel RenderGlobals::DetermineGraphicsPerformanceLevel()
{
    Platform::StandInTrace::Record("RenderGlobals", "DetermineGraphicsPerformanceLevel");
    Platform::LogLinePrintf(u"Startup.log",
                            " Successfully determined Graphics Performance Level. Default graphics settings to low.\r\n");
    return kLow;
}

void RenderGlobals::ApplyGraphicsOptions(const RenderSettings& settings)
{
    Platform::StandInTrace::Record("RenderGlobals", "ApplyGraphicsOptions");
    SetShadowsOn(settings.shadowsEnabled);
}

void RenderGlobals::PerFrame()
{
    Platform::StandInTrace::Record("RenderGlobals", "PerFrame");
}

void RenderGlobals::ReleaseRenderResources()
{
    Platform::StandInTrace::Record("RenderGlobals", "ReleaseRenderResources");
    ReleaseTargets();
}

void RenderGlobals::ReportSettings(const RenderSettings&)
{
    Platform::StandInTrace::Record("RenderGlobals", "ReportSettings");
}

void RenderGlobals::GetAdapters(const AdapterRecord*& adapters, uint32_t& count)
{
    static std::mutex lock;
    static std::vector<AdapterRecord> list;
    static bool filled = false;
    std::lock_guard<std::mutex> guard(lock);
    if (!filled)
    {
        GetAdapterList(false, list);
        filled = true;
    }
    adapters = list.data();
    count = static_cast<uint32_t>(list.size());
}

/*
 * Maps a vendor and device id pair to a performance class and flags, and finds an adapter's driver
 * version through DXGI. Load points g_database at the built-in table and Free clears it; Lookup
 * needs that pointer set before it looks anywhere, even in the test rows. The driver version path
 * uses neither table and works without Load. Nothing here takes a lock, so loading, freeing or
 * changing test rows must not overlap a Lookup.
 */
#include "Graphics/DeviceDatabase.h"

#include "Graphics/RendererLog.h"

#include "D3D12/DXGI.h"
#include "Platform/Utf.h"

#include <cstring>
#include <string>
#include <vector>

namespace Graphics
{
namespace
{
// The terminating entry holds 8 in its third field, as stored tables have it.
constexpr DeviceDatabaseEntry kBuiltIn[] = {
#define DEVICE_ROW(vendor, device, revision, performanceClass, flags)                                                  \
    {vendor, device, revision, 0, performanceClass, flags},
#include "Graphics/DeviceDatabase.def"
#undef DEVICE_ROW
    {0, 0, 8, 0, 0, 0},
};

const DeviceDatabaseEntry* g_database = nullptr;

std::vector<DeviceDatabaseEntry>& TestRows()
{
    static std::vector<DeviceDatabaseEntry> rows;
    return rows;
}
} // namespace

void DeviceDatabase::Load()
{
    g_database = kBuiltIn;
}

void DeviceDatabase::Free()
{
    g_database = nullptr;
}

const DeviceDatabaseEntry* DeviceDatabase::Get()
{
    return g_database;
}

void DeviceDatabase::Lookup(uint32_t deviceId, uint32_t vendorId, DeviceClass& out)
{
    // Without a loaded table the answer is {0, 0}, even when a test row would match.
    const DeviceDatabaseEntry* entry = g_database;
    if (!entry)
    {
        out = {0, 0};
        return;
    }
    // Test rows come first, so they override a built-in row with the same ids. AddRows appends
    // copies, so of two equal rows the one added earlier wins.
    for (const DeviceDatabaseEntry& row : TestRows())
    {
        if (row.deviceId == deviceId && row.vendorId == vendorId)
        {
            out = {row.performanceClass, row.flags};
            return;
        }
    }
    // The scan stops on device id 0 alone. A miss therefore ends on the terminating entry, whose
    // class and flags are both 0, and no bounds check is needed. A table row with device id 0
    // would hide every row after it.
    while (entry->deviceId != 0 && !(entry->deviceId == deviceId && entry->vendorId == vendorId))
        ++entry;
    out = {entry->performanceClass, entry->flags};
}

DriverVersionInfo DeviceDatabase::GetDriverVersion(uint32_t, uint32_t vendorId, const char* adapterName)
{
    DriverVersionInfo info;
    std::memset(&info, 0, sizeof(info));
    info.vendorId = vendorId;
    GetDriverVersionFromFromDxDiag(info.driverVersion, sizeof(info.driverVersion), adapterName);
    return info;
}

void GetDriverVersionFromFromDxDiag(char* text, uint32_t capacity, const char* adapterName)
{
    if (!text || capacity == 0)
        return;
    // The text is emptied before any other exit, so a null name, a failed factory or an unmatched
    // adapter leaves an empty string.
    text[0] = 0;
    if (!adapterName)
        return;
    void* made = nullptr;
    if (FAILED(CreateDXGIFactory1(IID_IDXGIFactory4, &made)))
    {
        RendererLog::Info("GetDriverVersionFromFromDxDiag:  ERROR! could not list the display devices");
        return;
    }
    auto* factory = static_cast<IDXGIFactory4*>(made);
    IDXGIAdapter* adapter = nullptr;
    for (UINT i = 0; factory->EnumAdapters(i, &adapter) != DXGI_ERROR_NOT_FOUND; ++i)
    {
        if (!adapter)
            continue;
        DXGI_ADAPTER_DESC desc{};
        adapter->GetDesc(&desc);
        size_t length = 0;
        // Description is a fixed array of 128 UTF-16 units, so the bound keeps the scan inside it
        // if no terminator is found.
        while (length < 128 && desc.Description[length])
            ++length;
        std::string name = Platform::Utf16ToUtf8(std::u16string_view(desc.Description, length));
        if (name.size() > 511)
            name.resize(511);
        // The whole UTF-8 name must be equal, case included. The first match ends the search even
        // if its version can't be read, but only after the adapter is released.
        bool match = name == adapterName;
        if (match && !DXGIGetDriverVersion(adapter, text, capacity))
            RendererLog::Info("Intel driver version detection: GetStringValue() failed for driver version!");
        adapter->Release();
        if (match)
            break;
    }
    factory->Release();
}

namespace DeviceDatabaseTest
{
void AddRows(const DeviceDatabaseEntry* rows, uint32_t count)
{
    TestRows().insert(TestRows().end(), rows, rows + count);
}

void Reset()
{
    TestRows().clear();
}
} // namespace DeviceDatabaseTest
} // namespace Graphics

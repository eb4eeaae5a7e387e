#pragma once
// The device database: PCI vendor and device ids to a GPU performance class (0 to 8) and
// flags, for the graphics options' defaults. The built-in rows (DeviceDatabase.def) are a
// small sample; the real rows are configuration, supplied with the product's data.
#include <cstdint>

namespace Graphics
{
struct DeviceDatabaseEntry
{
    uint32_t vendorId;
    uint32_t deviceId; // 0: the terminating entry
    uint32_t revision; // not consulted by the lookup
    uint32_t reserved;
    uint32_t performanceClass;
    uint32_t flags;
};

struct DeviceClass
{
    uint32_t performanceClass;
    uint32_t flags;
};

struct DriverVersionInfo
{
    char driverVersion[512]; // empty when the driver gives none
    uint32_t vendorId;
};

class DeviceDatabase
{
public:
    static void Load();
    static void Free();
    static const DeviceDatabaseEntry* Get();
    // The first row of the pair; a device not in the table (or no table loaded) gets the
    // terminating entry's class and flags, 0 and 0.
    static void Lookup(uint32_t deviceId, uint32_t vendorId, DeviceClass& out);
    static DriverVersionInfo GetDriverVersion(uint32_t deviceId, uint32_t vendorId, const char* adapterName);
};

// The display driver's version of the adapter whose description (UTF-8) is adapterName:
// at most capacity - 1 bytes and a terminating zero; empty when no adapter matches.
void GetDriverVersionFromFromDxDiag(char* text, uint32_t capacity, const char* adapterName);

namespace DeviceDatabaseTest
{
// Rows a test adds, looked up before the built-in ones while a table is loaded; Reset drops
// them.
void AddRows(const DeviceDatabaseEntry* rows, uint32_t count);
void Reset();
} // namespace DeviceDatabaseTest
} // namespace Graphics

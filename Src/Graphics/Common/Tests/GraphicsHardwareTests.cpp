/*
 * Runs adapter detection against a scripted list of DXGI adapters and checks the order, the
 * ratings and the telemetry that come out. The fixture adds its own rows to the device database,
 * swaps the telemetry queue for one that keeps the records in a static vector, and undoes both
 * afterwards. A test scripts its adapters with Use first and only then detects, by
 * DetectGraphicsAdapters or by the first GetGraphicsAdapters. The last test goes on to complete a
 * listed entry, which selects its device and finds its largest sample count.
 */
#include "Graphics/Common/GraphicsHardware.h"

#include "D3D12/D3D12Test.h"
#include "Graphics/D3D12/Adapters.h"
#include "Graphics/DeviceDatabase.h"
#include "Platform/Telemetry/Telemetry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
// Static because KeepHardwareEvent is a free function with no place for state. The list outlives a
// test, so SetUp clears it.
std::vector<Telemetry::EventRecord>& CapturedHardwareEvents()
{
    static std::vector<Telemetry::EventRecord> events;
    return events;
}

// Keeps a record of any category; HardwareEventsNamed does the filtering later.
bool KeepHardwareEvent(const Telemetry::EventRecord& record)
{
    CapturedHardwareEvents().push_back(record);
    return true;
}

// The unsigned values of an event by name.
std::map<std::string, uint64_t> UnsignedValues(const Telemetry::EventRecord& record)
{
    std::map<std::string, uint64_t> values;
    for (const Telemetry::EventRecord::Slot& slot : record.slots)
    {
        // Unnamed slots and slots of other types are left out. A test that then looks up such a
        // name with operator[] reads 0.
        if (slot.name[0] && slot.type == Telemetry::EventRecord::kUInt64)
        {
            uint64_t value = 0;
            // Copying the bytes makes no assumption about the alignment or declared type of the
            // slot's storage.
            std::memcpy(&value, slot.value, sizeof(value));
            values[slot.name] = value;
        }
    }
    return values;
}

// Category and name must both match. The result holds copies in order of arrival, so it stays
// valid when the captured list changes.
std::vector<Telemetry::EventRecord> HardwareEventsNamed(const char* name)
{
    std::vector<Telemetry::EventRecord> found;
    for (const Telemetry::EventRecord& record : CapturedHardwareEvents())
        if (std::strcmp(record.category, "Hardware") == 0 && std::strcmp(record.eventName, name) == 0)
            found.push_back(record);
    return found;
}

struct ScriptedAdapter
{
    uint32_t vendor;
    uint32_t device;
};

// One scripted machine and what detection must make of it. Order is compared by device id alone,
// so the adapters of a case need different ids.
struct DetectionCase
{
    const char* name;
    std::vector<ScriptedAdapter> adapters;
    bool allowSoftware;
    std::vector<uint32_t> order; // device ids of the list, best first
    uint32_t unknownDeviceEvents;
    int32_t gpuCount; // of the "Graphics_MGPU" event, -1 for none
};

// Rows the cases rate their adapters by (never the shipped ones).
constexpr Graphics::DeviceDatabaseEntry kDetectionRows[] = {
    {0x10DE, 0x0105, 0, 0, 5, 0x000}, {0x8086, 0x0102, 0, 0, 2, 0x000}, {0x1002, 0x0203, 0, 0, 3, 0x200},
    {0x1002, 0x0206, 0, 0, 6, 0x200}, {0x1414, 0x008C, 0, 0, 0, 0x040}, {0x1002, 0x0208, 0, 0, 8, 0x000},
    {0x10DE, 0x0104, 0, 0, 4, 0x000},
};

class AdapterDetectionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The rows have to be in place before a test detects, because the listed entries carry the
        // rating found then.
        Graphics::DeviceDatabaseTest::AddRows(kDetectionRows, static_cast<uint32_t>(std::size(kDetectionRows)));
        GraphicsHardwareTest::Forget();
        CapturedHardwareEvents().clear();
        m_previousQueue = Telemetry::InstallQueue(&KeepHardwareEvent);
    }
    void TearDown() override
    {
        Telemetry::InstallQueue(m_previousQueue);
        Graphics::DeviceDatabaseTest::Reset();
        Graphics::ReleaseAdaptersAndDevices();
        D3D12Test::ResetAdapters();
        GraphicsHardwareTest::Forget();
    }
    // Each adapter starts from the default description and only its two ids change, so name and
    // memory are the same for all of them. That is why an NVIDIA id is listed below with the
    // software device's name and 256 MB.
    static void Use(const std::vector<ScriptedAdapter>& adapters)
    {
        std::vector<DXGI_ADAPTER_DESC1> descs;
        for (const ScriptedAdapter& adapter : adapters)
        {
            DXGI_ADAPTER_DESC1 desc = D3D12Test::GetDefaultAdapter();
            desc.VendorId = adapter.vendor;
            desc.DeviceId = adapter.device;
            descs.push_back(desc);
        }
        D3D12Test::SetAdapters(descs.data(), static_cast<UINT>(descs.size()));
    }

    // Whatever queue was installed before the test; TearDown puts it back so that later events no
    // longer land in the captured list.
    Telemetry::PushFunction m_previousQueue = nullptr;
};

// Deriving from the fixture gives every case freshly added rows and an empty event list.
class AdapterDetectionCaseTest : public AdapterDetectionTest, public testing::WithParamInterface<DetectionCase>
{
};

TEST_P(AdapterDetectionCaseTest, DetectionRatesOrdersAndReports)
{
    const DetectionCase& c = GetParam();
    Use(c.adapters);
    DetectGraphicsAdapters(c.allowSoftware);
    const GraphicsAdapterInfo* list = nullptr;
    uint32_t count = 0;
    GetGraphicsAdapters(list, count);
    std::vector<uint32_t> order;
    for (uint32_t i = 0; i < count; ++i)
        order.push_back(list[i].deviceId);
    EXPECT_EQ(order, c.order);
    EXPECT_EQ(HardwareEventsNamed("UnknownDevice").size(), c.unknownDeviceEvents);
    const std::vector<Telemetry::EventRecord> gpus = HardwareEventsNamed("Graphics_MGPU");
    // An assertion rather than an expectation, because gpus[0] is read below.
    ASSERT_EQ(gpus.size(), c.gpuCount < 0 ? 0u : 1u);
    if (c.gpuCount >= 0)
    {
        std::map<std::string, uint64_t> values = UnsignedValues(gpus[0]);
        EXPECT_EQ(values["GPUCount"], uint64_t(c.gpuCount));
        // The event has room for four adapters and the places past the count must read 0. For
        // TwoAmdBestFirst, index 0 holds 0x0206, index 1 holds 0x0203, and 2 and 3 hold 0.
        for (uint32_t i = 0; i < 4; ++i)
        {
            const std::string index = std::to_string(i);
            const bool listed = i < uint32_t(c.gpuCount);
            EXPECT_EQ(values["DeviceID_" + index], listed ? list[i].deviceId : 0u) << i;
            EXPECT_EQ(values["VendorID_" + index], listed ? list[i].vendorId : 0u) << i;
        }
    }
}

// A row rated 8 and a missing row differ: 0x0208 raises one UnknownDevice event, 0x7777 raises
// none.
INSTANTIATE_TEST_SUITE_P(
    Adapters, AdapterDetectionCaseTest,
    testing::Values(
        // Only the first entry is counted for several GPUs: Intel is not AMD or NVIDIA.
        DetectionCase{"NvidiaBeforeIntel", {{0x8086, 0x0102}, {0x10DE, 0x0105}}, false, {0x0105, 0x0102}, 0, -1},
        DetectionCase{"TwoAmdBestFirst", {{0x1002, 0x0203}, {0x1002, 0x0206}}, false, {0x0206, 0x0203}, 0, 2},
        DetectionCase{"MissingFromTable", {{0x10DE, 0x7777}}, false, {0x7777}, 0, -1},
        DetectionCase{"SoftwareOnlyRefused", {{0x1414, 0x008C}}, false, {}, 0, -1},
        DetectionCase{"SoftwareOnlyAllowed", {{0x1414, 0x008C}}, true, {0x008C}, 0, -1},
        // Allowed beside hardware, the software adapter is kept in the count but moved last.
        DetectionCase{
            "SoftwareLastBesideHardware", {{0x1414, 0x008C}, {0x10DE, 0x0104}}, true, {0x0104, 0x008C}, 0, -1},
        // Reported once, and placed after the rated AMD and NVIDIA adapters.
        DetectionCase{"UnratedAfterRated",
                      {{0x1002, 0x0208}, {0x8086, 0x0102}, {0x10DE, 0x0104}, {0x1002, 0x0203}},
                      false,
                      {0x0104, 0x0203, 0x0208, 0x0102},
                      1,
                      2},
        DetectionCase{"NoAdapters", {}, false, {}, 0, -1}),
    [](const testing::TestParamInfo<DetectionCase>& info) { return std::string(info.param.name); });

TEST_F(AdapterDetectionTest, EntriesCarryTheTableRatingAndTheRendererIndex)
{
    Use({{0x8086, 0x0102}, {0x10DE, 0x0105}, {0x10DE, 0x7777}});
    const GraphicsAdapterInfo* list = nullptr;
    uint32_t count = 0;
    // First use detects, with software adapters refused.
    GetGraphicsAdapters(list, count);
    ASSERT_EQ(count, 3u);
    // The level alone does not decide the order: the NVIDIA adapter without a row has level 0 and
    // still precedes the Intel one at level 2. adapterIndex is the position in the scripted list,
    // so the sorted entries give 1, 2, 0.
    EXPECT_EQ(list[0].performanceLevel, 5);
    EXPECT_EQ(list[0].adapterIndex, 1u);
    EXPECT_STREQ(list[0].name, "Aurevant Software Device");
    EXPECT_EQ(list[0].dedicatedVideoMemory, 256ull << 20);
    EXPECT_EQ(list[1].performanceLevel, 0); // not in the table
    EXPECT_EQ(list[1].flags, 0u);
    EXPECT_EQ(list[1].adapterIndex, 2u);
    EXPECT_EQ(list[2].performanceLevel, 2);
    EXPECT_EQ(list[2].adapterIndex, 0u);
}

TEST_F(AdapterDetectionTest, CompletingSelectsTheAdapterAndAddsItsMaximumSampleCount)
{
    Use({{0x1002, 0x0208}, {0x10DE, 0x0105}});
    DetectGraphicsAdapters(false);
    const GraphicsAdapterInfo* list = nullptr;
    uint32_t count = 0;
    GetGraphicsAdapters(list, count);
    ASSERT_EQ(count, 2u);
    // The braces copy both entries before the loop starts, so completing the first one cannot
    // change what the second pass reads.
    for (const GraphicsAdapterInfo& adapter : {list[0], list[1]})
    {
        SelectedGraphicsAdapter selected{};
        selected.info = adapter;
        // The same object is passed for both pointers, so completing in place is covered too.
        CompleteAdapterInfo(&selected, &selected, 24);
        EXPECT_EQ(Graphics::GetDeviceSlot(0).adapterIndex, int32_t(adapter.adapterIndex));
        EXPECT_EQ(selected.maxMSAASampleCount, 1); // the software device draws one sample a pixel
        {
            // The scope ends the multisampling before the next pass, which expects a maximum of 1
            // again.
            const D3D12Test::MultisampledAdapter multisampled;
            CompleteAdapterInfo(&selected, &selected, 24);
            EXPECT_EQ(selected.maxMSAASampleCount, 8);
        }
        // Level 8 is the rating that marks a device as unrated: 0x0208 gives 1 here and 0x0105, at
        // level 5, gives 0.
        EXPECT_EQ(selected.unratedDevice, adapter.performanceLevel == 8 ? 1 : 0);
        EXPECT_NE(selected.driver.driverVersion[0], 0);
        EXPECT_EQ(selected.driver.vendorId, adapter.vendorId);
    }
    CompleteAdapterInfo(nullptr, nullptr, 24); // nothing to complete
}
} // namespace

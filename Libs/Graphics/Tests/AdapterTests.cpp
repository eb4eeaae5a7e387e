/*
 * Drives adapter caching, device selection, reporting and release against simulated D3D12
 * adapters. A test describes its adapters, installs them with Use, fills the device cache,
 * selects, and then checks the device slots, the captured renderer log or the telemetry records.
 * Cache and slots are global state, and a filled cache is not enumerated again, so it must be
 * forgotten before a new adapter list can take effect. Further tests read the feature words, the
 * device database and the pipeline setup that depend on the same adapters.
 */
#include "Graphics/D3D12/Adapters.h"
#include "Graphics/D3D12/Pipelines.h"
#include "Graphics/D3D12/RootSignature.h"
#include "Graphics/DeviceDatabase.h"

#include "GraphicsTestSupport.h"

#include "D3D12/D3D12.h"
#include "D3D12/D3D12RootSignature.h"
#include "D3D12/ExpectNoDeviceErrors.h"
#include "Events/Tests/TelemetryCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
using Graphics::AdapterSelection;
using Graphics::GetDeviceSlot;

// Starts from the default adapter and replaces just the name and device id, so the vendor, memory
// sizes and feature answers stay at their defaults unless the test changes them afterwards.
D3D12Test::AdapterSetup AdapterNamed(const char16_t* name, uint32_t deviceId)
{
    DXGI_ADAPTER_DESC1 desc = D3D12Test::GetDefaultAdapter();
    std::memset(desc.Description, 0, sizeof(desc.Description));
    // DXGI's Description holds 128 units. Stopping at 127 leaves the last one zero from the
    // memset, so a longer name is cut but still terminated.
    for (size_t i = 0; name[i] && i < 127; ++i)
        desc.Description[i] = name[i];
    desc.DeviceId = deviceId;
    return D3D12Test::MakeAdapterSetup(desc);
}

// An adapter that caching must reject: resource binding tier 1 is below the required tier 2, while
// the rest of its description is the default.
D3D12Test::AdapterSetup TierOne(const char16_t* name)
{
    D3D12Test::AdapterSetup setup = AdapterNamed(name, 0x21);
    setup.options.ResourceBindingTier = D3D12_RESOURCE_BINDING_TIER_1;
    return setup;
}

// Every test starts with an empty cache and empty slots, and leaves them so.
class AdapterTest : public ExpectNoDeviceErrors
{
protected:
    // Slots and cache are cleared as well as the telemetry, because a device or cache entry left
    // from earlier would make the next selection keep or reuse it instead of starting anew.
    void SetUp() override
    {
        ExpectNoDeviceErrors::SetUp();
        Graphics::ReleaseAdaptersAndDevices();
        Graphics::AdaptersTest::ForgetDeviceInfo();
        TelemetryTest::Clear();
    }
    // Devices are released before the base class's TearDown runs, so whatever it examines no
    // longer includes those held by the slots. The root signature permission is a global switch
    // that one test turns off, so it is put back here, even when that test stops early on a failed
    // assertion.
    void TearDown() override
    {
        Graphics::ReleaseAdaptersAndDevices();
        Graphics::AdaptersTest::ForgetDeviceInfo();
        Graphics::SetAllowRootSignature11(true);
        ExpectNoDeviceErrors::TearDown();
    }
    static void Use(std::vector<D3D12Test::AdapterSetup> setups)
    {
        D3D12Test::SetAdapterSetups(setups.data(), uint32_t(setups.size()));
    }
    // Start-up fills the cache before it selects.
    static bool Select(AdapterSelection selection)
    {
        Graphics::CacheAllDeviceInfo();
        return Graphics::SelectAdaptersAndDevices(selection);
    }
    // An empty slot has null pointers, adapter index -1 and no nodes. Index 0 would not do as the
    // empty value, since it names the first cached adapter.
    static bool SlotsEmpty()
    {
        for (uint32_t i = 0; i < Graphics::kDeviceSlots; ++i)
        {
            const Graphics::DeviceSlot& slot = GetDeviceSlot(i);
            if (slot.adapter || slot.device || slot.adapterIndex != -1 || slot.nodeCount != 0)
                return false;
        }
        return true;
    }
};

// One row of the selection table: the adapters to install, the request, and the outcome expected
// in the cache, the slots and the log.
struct SelectionCase
{
    const char* name;
    // A function rather than a list, so the setups are built when the row runs.
    std::function<std::vector<D3D12Test::AdapterSetup>()> adapters;
    // The first pair is the adapter index for slots 0 and 1, the second the node count wanted for
    // each. Index -1 leaves a slot without an adapter and -2 asks for the default, so {{-2, -1},
    // {1, 1}} means the default adapter with one node in slot 0 and nothing in slot 1.
    AdapterSelection selection;
    bool selected;
    // How many adapters pass the checks made while caching. It can be 1 in a row whose selection
    // fails, because selection creates the device again and applies its own checks.
    uint32_t supported;
    // Compared just when the selection succeeds; after a failure both slots must be empty instead.
    uint32_t slot0Nodes;
    // A count of 0 asserts that the text is absent.
    std::vector<std::pair<std::string, size_t>> lines; // text, times it appears
    // Applied after the cache is filled, before the selection.
    std::function<void()> afterCaching = nullptr;
};

// Runs each row from a forgotten cache through caching, selection and release, so rows do not
// depend on one another or on their order.
TEST_F(AdapterTest, SelectionsOverAdapterLists)
{
    auto one = [] { return std::vector<D3D12Test::AdapterSetup>{D3D12Test::GetDefaultAdapterSetup()}; };
    auto twoNodes = [] {
        D3D12Test::AdapterSetup setup = D3D12Test::GetDefaultAdapterSetup();
        setup.nodeCount = 2;
        return std::vector<D3D12Test::AdapterSetup>{setup};
    };
    // The node rows show that the slot gets the smaller of the wanted and the available count: 4
    // wanted of 1 gives 1, 4 of 2 gives 2, and 0 wanted gives 0 yet still selects the device. The
    // row with a second slot shows that selection is all or nothing: slot 0 could be filled, but
    // the request fails and both slots stay empty.
    const SelectionCase cases[] = {
        {"only tier-1 adapters",
         [] {
             // Two rejected adapters give the binding tier message twice, once each. A second
             // enumeration during selection would raise that count, so the row also checks that
             // selection does not enumerate again.
             return std::vector<D3D12Test::AdapterSetup>{TierOne(u"First"), TierOne(u"Second")};
         },
         {{-2, -1}, {1, 1}},
         false,
         0,
         0,
         {{"**0 supported devices found***", 1},
          {"Insufficient DX12 Support: Tier 2 Resource Binding Required", 2},
          {"GetAdapterAtIndex called before device info was cached", 1},
          {"No compatible adapter(s) found", 1}}},
        {"tier-1 adapters, an index",
         [] { return std::vector<D3D12Test::AdapterSetup>{TierOne(u"First")}; },
         {{0, -1}, {1, 1}},
         false,
         0,
         0,
         {{"No compatible adapter(s) found", 1}}},
        {"default adapter",
         one,
         {{-2, -1}, {1, 1}},
         true,
         1,
         1,
         {{"**1 supported devices found***", 1},
          {"Device 0 (DXGI index 0) ID: 6:  Aurevant Software Device", 1},
          {"Selected GPU device:", 1}}},
        {"default adapter with a second slot", one, {{-2, 0}, {1, 1}}, false, 1, 0, {{"Selected GPU device:", 0}}},
        {"no adapter wanted", one, {{-1, -1}, {1, 1}}, false, 1, 0, {}},
        {"four nodes wanted of one", one, {{0, -1}, {4, 1}}, true, 1, 1, {}},
        {"no nodes wanted", one, {{0, -1}, {0, 1}}, true, 1, 0, {}},
        {"four nodes wanted of two", twoNodes, {{0, -1}, {4, 1}}, true, 1, 2, {{"Nodes: 2", 1}}},
        {"index past the cache", one, {{1, -1}, {1, 1}}, false, 1, 0, {{"No compatible adapter(s) found", 1}}},
        {"skipped adapters keep their DXGI index",
         [] {
             // The three adapters have DXGI indices 0, 1 and 2. The first cannot create a device
             // and the second has too few address bits, so the third becomes cache entry 0, and
             // the log must show both numbers: device 0, DXGI index 2.
             D3D12Test::AdapterSetup broken = AdapterNamed(u"Broken", 0x30);
             broken.createDeviceFails = true;
             D3D12Test::AdapterSetup low = AdapterNamed(u"Narrow", 0x31);
             low.virtualAddress.MaxGPUVirtualAddressBitsPerProcess = 34;
             return std::vector<D3D12Test::AdapterSetup>{broken, low, D3D12Test::GetDefaultAdapterSetup()};
         },
         {{0, -1}, {1, 1}},
         true,
         1,
         1,
         {{"D3D12CreateDevice failed.  No driver?", 1},
          {"Insufficient GPU Virtual Address Space Per Process", 1},
          {"Device 0 (DXGI index 2) ID: 6:  Aurevant Software Device", 1}}},
        {"device creation fails at selection",
         one,
         {{0, -1}, {1, 1}},
         false,
         1,
         0,
         {{"CreateD3DDevice() D3D12CreateDevice failed with hresult: 0x887a0004", 1}},
         [] { D3D12Test::SetFailure(D3D12Test::Failure::CreateDevice, true); }},
        {"adapter without the third interface",
         [] {
             // Caching accepts this adapter, so supported is 1. The missing IDXGIAdapter3
             // interface is noticed at selection, which must then leave the slots empty.
             D3D12Test::AdapterSetup setup = D3D12Test::GetDefaultAdapterSetup();
             setup.lacksAdapter3 = true;
             return std::vector<D3D12Test::AdapterSetup>{setup};
         },
         {{0, -1}, {1, 1}},
         false,
         1,
         0,
         {{"QueryInterface failed on adapter", 1}}},
        {"device below the minimum at selection",
         one,
         {{0, -1}, {1, 1}},
         false,
         1,
         0,
         {{"Insufficient GPU Virtual Address Space Per Process", 1},
          {"CreateD3DDevice() Device is below our minimum dx12 feature set", 1}},
         [] {
             // The cache was filled from the default adapter, then the installed one is swapped
             // for one with 20 address bits. The cached entry still looks usable, so the single
             // address space message must come from the check on the newly created device.
             D3D12Test::AdapterSetup narrow = D3D12Test::GetDefaultAdapterSetup();
             narrow.virtualAddress.MaxGPUVirtualAddressBitsPerProcess = 20;
             D3D12Test::SetAdapterSetups(&narrow, 1);
         }},
    };
    for (const SelectionCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Without this the row would be answered from the previous row's cache and its own
        // adapters would not be seen.
        Graphics::AdaptersTest::ForgetDeviceInfo();
        // A forced device creation failure stays on until cleared, and would otherwise spoil the
        // rows after it.
        D3D12Test::ClearFailures();
        Use(test.adapters());
        // Created before caching, so the lines counted below include those from enumeration as
        // well as selection.
        GraphicsTest::RendererLogCapture log;
        Graphics::CacheAllDeviceInfo();
        // An empty cache counts as not filled: asking for the list would enumerate again.
        if (test.supported)
        {
            // The result is the number of entries written, not the number available: a capacity of
            // 0 gives 0 even though one adapter is cached, and a capacity of 4 gives the full
            // count.
            EXPECT_EQ(Graphics::GetDeviceInfoList(nullptr, 0), 0u);
            Graphics::DeviceInfo infos[4];
            EXPECT_EQ(Graphics::GetDeviceInfoList(infos, 4), test.supported);
        }
        // The adapters or failures change between caching and selection here, which is how a row
        // reaches errors that caching alone would have filtered out.
        if (test.afterCaching)
            test.afterCaching();
        EXPECT_EQ(Graphics::SelectAdaptersAndDevices(test.selection), test.selected);
        if (test.selected)
        {
            EXPECT_NE(GetDeviceSlot(0).device, nullptr);
            EXPECT_NE(GetDeviceSlot(0).adapter, nullptr);
            EXPECT_EQ(GetDeviceSlot(0).nodeCount, test.slot0Nodes);
            EXPECT_EQ(GetDeviceSlot(1).device, nullptr);
        }
        else
            EXPECT_TRUE(SlotsEmpty());
        for (const auto& [text, times] : test.lines)
            EXPECT_EQ(log.CountContaining(text), times) << text;
        // Releasing is checked after failures too, when the slots are already empty, so it must
        // also work with nothing to release.
        Graphics::ReleaseAdaptersAndDevices();
        EXPECT_TRUE(SlotsEmpty());
    }
}

// Two cache fills in a row must cost one enumeration. The test also pins how names are converted,
// how the memory sizes are copied and what a failed feature level query records.
TEST_F(AdapterTest, CacheIsFilledOnceAndRecordsTheAdapter)
{
    D3D12Test::AdapterSetup first = AdapterNamed(u"Caf\u00e9 Adapter", 0x44);
    first.desc.DedicatedVideoMemory = 3ull << 30;
    first.desc.DedicatedSystemMemory = 5;
    first.desc.SharedSystemMemory = 7;
    D3D12Test::AdapterSetup second = D3D12Test::GetDefaultAdapterSetup();
    // failingQueries has one bit per D3D12 feature number, so this makes the feature level query
    // fail and leaves the others working. The adapter must stay in the cache with feature class 0.
    second.failingQueries = 1u << D3D12_FEATURE_FEATURE_LEVELS;
    Use({first, second});
    GraphicsTest::RendererLogCapture log;
    // The counter is compared with its value at the start, so enumerations made by earlier tests
    // do not matter.
    uint32_t enumerations = Graphics::AdaptersTest::GetEnumerationCount();
    Graphics::CacheAllDeviceInfo();
    size_t lines = log.Lines().size();
    EXPECT_EQ(log.CountContaining("Enumerating device: Caf\xc3\xa9 Adapter"), 1u); // UTF-8 in the log
    Graphics::CacheAllDeviceInfo();
    Graphics::DeviceInfo infos[3];
    // Room for three entries but two adapters: the result is the smaller number. At the end of the
    // test, room for one gives 1.
    ASSERT_EQ(Graphics::GetDeviceInfoList(infos, 3), 2u);
    EXPECT_EQ(Graphics::AdaptersTest::GetEnumerationCount(), enumerations + 1);
    EXPECT_EQ(log.Lines().size(), lines);           // the second call neither enumerates nor logs
    EXPECT_STREQ(infos[0].name, "Caf\xe9 Adapter"); // the low byte of each unit
    EXPECT_EQ(infos[0].dedicatedVideoMemory, 3ull << 30);
    EXPECT_EQ(infos[0].dedicatedSystemMemory, 5u);
    EXPECT_EQ(infos[0].sharedSystemMemory, 7u);
    EXPECT_EQ(infos[0].featureClass, 10u);
    EXPECT_EQ(infos[0].deviceId, 0x44u);
    EXPECT_EQ(infos[1].featureClass, 0u); // the level query failed
    EXPECT_EQ(Graphics::GetDeviceInfoList(infos, 1), 1u);
}

// Repeating the same adapter indices keeps the existing device and adapter and updates just the
// node count. A change in the indices makes a new device, even if they lead to the same adapter.
TEST_F(AdapterTest, SameSelectionKeepsTheDevicesAndRecomputesNodes)
{
    D3D12Test::AdapterSetup setup = D3D12Test::GetDefaultAdapterSetup();
    setup.nodeCount = 2;
    Use({setup});
    ASSERT_TRUE(Select({{-2, -1}, {2, 1}}));
    ID3D12Device* device = GetDeviceSlot(0).device;
    IDXGIAdapter3* adapter = GetDeviceSlot(0).adapter;
    EXPECT_EQ(GetDeviceSlot(0).nodeCount, 2u);
    // Each new device adds one telemetry record, so the record count tells a kept device from a
    // new one.
    size_t reports = TelemetryTest::Records().size();
    // The same indices with one node wanted of two: the count falls from 2 to 1 without touching
    // the device.
    ASSERT_TRUE(Select({{-2, -1}, {1, 1}}));
    EXPECT_EQ(GetDeviceSlot(0).device, device);
    EXPECT_EQ(GetDeviceSlot(0).adapter, adapter);
    EXPECT_EQ(GetDeviceSlot(0).nodeCount, 1u);
    EXPECT_EQ(TelemetryTest::Records().size(), reports); // no new device
    // Index 0 names the same adapter as -2, but it is a changed selection: a new device.
    ASSERT_TRUE(Select({{0, -1}, {1, 1}}));
    EXPECT_EQ(TelemetryTest::Records().size(), reports + 1);
}

// Holds one reference too many to show that release reports the remaining count, empties the slots
// anyway and leaves the object to whoever still holds it.
TEST_F(AdapterTest, ReleaseLogsWhatIsStillReferencedAndLeavesNothingAlive)
{
    Use({D3D12Test::GetDefaultAdapterSetup()});
    ASSERT_TRUE(Select({{0, -1}, {1, 1}}));
    ID3D12Device* kept = GetDeviceSlot(0).device;
    // The slot's reference goes away in the release, so this one is what remains and the log must
    // say 1.
    kept->AddRef();
    GraphicsTest::RendererLogCapture log;
    Graphics::ReleaseAdaptersAndDevices();
    EXPECT_EQ(log.CountContaining("ReleaseAdaptersAndDevices():  Device refcount is: 1"), 1u);
    EXPECT_EQ(log.CountContaining("Adapter refcount"), 0u); // slot 1 was empty: nothing else
    EXPECT_TRUE(SlotsEmpty());
    EXPECT_FALSE(D3D12Test::ListLiveObjects(m_firstSerial).empty()); // the leak is seen
    // The last reference: once it is gone, no object made since the test's first serial may be
    // alive.
    kept->Release();
    EXPECT_TRUE(D3D12Test::ListLiveObjects(m_firstSerial).empty());
}

// With the debug layer on, the selected device's message queue must drop warnings about clears
// that differ from a resource's optimised clear value, and shut-down must leave no live objects. A
// second device without the filter shows that the warnings really are raised.
TEST_F(AdapterTest, DebugLayerFiltersClearValueWarningsAndReportsNoLeaks)
{
    void* debug = nullptr;
    ASSERT_EQ(D3D12GetDebugInterface(IID_ID3D12Debug, &debug), S_OK);
    // The layer has to be enabled before the device is created, as D3D12 applies it to devices
    // made afterwards.
    static_cast<ID3D12Debug*>(debug)->EnableDebugLayer();
    static_cast<ID3D12Debug*>(debug)->Release();
    GraphicsTest::RendererLogCapture log;
    ASSERT_TRUE(Select({{0, -1}, {1, 1}}));
    EXPECT_EQ(log.CountContaining("D3D12 debug layer detected"), 1u);
    EXPECT_TRUE(Graphics::UseRootSignature11());
    ID3D12Device* device = GetDeviceSlot(0).device;
    ID3D12InfoQueue* queue = GetDeviceSlot(0).infoQueue;
    ASSERT_NE(queue, nullptr);

    // A render target and a depth target cleared with values other than their clear values.
    D3D12_HEAP_PROPERTIES heap{D3D12_HEAP_TYPE_DEFAULT, 0, 0, 1, 1};
    D3D12_RESOURCE_DESC color{
        D3D12_RESOURCE_DIMENSION_TEXTURE2D,     0, 4, 4, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, 0,
        D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET};
    D3D12_RESOURCE_DESC depth = color;
    depth.Format = DXGI_FORMAT_D32_FLOAT;
    depth.Flags = D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL;
    // The optimised clear colour is all zeros and the depth value below is 1.0. The commands clear
    // to blue and to 0.5, so both differ.
    D3D12_CLEAR_VALUE colorClear{DXGI_FORMAT_R8G8B8A8_UNORM, {}};
    D3D12_CLEAR_VALUE depthClear{DXGI_FORMAT_D32_FLOAT, {}};
    depthClear.DepthStencil = {1.0f, 0};
    ID3D12Resource* target = nullptr;
    ID3D12Resource* depthTarget = nullptr;
    ASSERT_EQ(
        device->CreateCommittedResource(&heap, 0, &color, D3D12_RESOURCE_STATE_RENDER_TARGET, &colorClear, &target),
        S_OK);
    ASSERT_EQ(
        device->CreateCommittedResource(&heap, 0, &depth, D3D12_RESOURCE_STATE_DEPTH_WRITE, &depthClear, &depthTarget),
        S_OK);
    D3D12_DESCRIPTOR_HEAP_DESC rtvDesc{D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 1, 0, 0};
    D3D12_DESCRIPTOR_HEAP_DESC dsvDesc{D3D12_DESCRIPTOR_HEAP_TYPE_DSV, 1, 0, 0};
    ID3D12DescriptorHeap* rtvs = nullptr;
    ID3D12DescriptorHeap* dsvs = nullptr;
    ASSERT_EQ(device->CreateDescriptorHeap(&rtvDesc, &rtvs), S_OK);
    ASSERT_EQ(device->CreateDescriptorHeap(&dsvDesc, &dsvs), S_OK);
    device->CreateRenderTargetView(target, nullptr, rtvs->GetCPUDescriptorHandleForHeapStart());
    device->CreateDepthStencilView(depthTarget, nullptr, dsvs->GetCPUDescriptorHandleForHeapStart());
    D3D12_COMMAND_QUEUE_DESC queueDesc{D3D12_COMMAND_LIST_TYPE_DIRECT, 0, 0, 0};
    ID3D12CommandQueue* commandQueue = nullptr;
    ID3D12CommandAllocator* allocator = nullptr;
    ID3D12GraphicsCommandList* list = nullptr;
    ASSERT_EQ(device->CreateCommandQueue(&queueDesc, &commandQueue), S_OK);
    ASSERT_EQ(device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, &allocator), S_OK);
    ASSERT_EQ(device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, allocator, nullptr, &list), S_OK);
    const FLOAT blue[4] = {0, 0, 1, 1};
    list->ClearRenderTargetView(rtvs->GetCPUDescriptorHandleForHeapStart(), blue, 0, nullptr);
    list->ClearDepthStencilView(dsvs->GetCPUDescriptorHandleForHeapStart(), D3D12_CLEAR_FLAG_DEPTH, 0.5f, 0, 0,
                                nullptr);
    list->Close();
    ID3D12CommandList* lists[] = {list};
    commandQueue->ExecuteCommandLists(1, lists);
    // Two mismatching clears have run, and neither may be stored.
    EXPECT_EQ(queue->GetNumStoredMessages(), 0u);

    // Without the filter the same clears are stored: the filter is what keeps them out.
    void* plainQueue = nullptr;
    ID3D12Device* second = nullptr;
    ASSERT_EQ(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, &second), S_OK);
    ASSERT_EQ(second->QueryInterface(IID_ID3D12InfoQueue, &plainQueue), S_OK);
    // The list was closed and has been executed, so it can record again. This time it holds the
    // colour clear alone, which is why the plain queue must store exactly one message.
    list->Reset(allocator, nullptr);
    list->ClearRenderTargetView(rtvs->GetCPUDescriptorHandleForHeapStart(), blue, 0, nullptr);
    list->Close();
    commandQueue->ExecuteCommandLists(1, lists);
    EXPECT_EQ(queue->GetNumStoredMessages(), 0u);
    EXPECT_EQ(static_cast<ID3D12InfoQueue*>(plainQueue)->GetNumStoredMessages(), 1u);
    static_cast<ID3D12InfoQueue*>(plainQueue)->Release();
    second->Release();

    // Taken while the slot still holds the device, because the report is made after the slots have
    // been released.
    void* debugDevice = nullptr;
    ASSERT_EQ(device->QueryInterface(IID_ID3D12DebugDevice, &debugDevice), S_OK);
    // The test's own objects go first, or the live object report below would find them.
    for (IUnknown* object :
         std::initializer_list<IUnknown*>{list, allocator, commandQueue, rtvs, dsvs, target, depthTarget})
        object->Release();
    Graphics::ReleaseAdaptersAndDevices();
    // The choice of root signature version belongs to the selected device, so it returns to false
    // when the slots are emptied.
    EXPECT_FALSE(Graphics::UseRootSignature11());
    // After shut-down nothing the device made is alive.
    EXPECT_EQ(static_cast<ID3D12DebugDevice*>(debugDevice)->ReportLiveDeviceObjects(0), S_OK);
    static_cast<ID3D12DebugDevice*>(debugDevice)->Release();
}

// Version 1.1 is used when three things hold together: the device supports it, the program permits
// it and the runtime exports the versioned serialiser. Each step takes one away.
TEST_F(AdapterTest, RootSignatureOneOneNeedsTheDeviceAndThePermission)
{
    D3D12Test::AdapterSetup older = D3D12Test::GetDefaultAdapterSetup();
    older.highestRootSignature = D3D_ROOT_SIGNATURE_VERSION_1_0;
    Use({older, D3D12Test::GetDefaultAdapterSetup()});
    // Index 0 is the adapter limited to version 1.0 and index 1 the default one. Changing the
    // index makes a new device, and the choice follows it.
    ASSERT_TRUE(Select({{0, -1}, {1, 1}}));
    EXPECT_FALSE(Graphics::UseRootSignature11());
    ASSERT_TRUE(Select({{1, -1}, {1, 1}}));
    EXPECT_TRUE(Graphics::UseRootSignature11());
    // The slots are emptied before the permission changes, because repeating the selection {1, -1}
    // with the device still there would keep that device.
    Graphics::ReleaseAdaptersAndDevices();
    Graphics::SetAllowRootSignature11(false);
    ASSERT_TRUE(Select({{1, -1}, {1, 1}}));
    EXPECT_FALSE(Graphics::UseRootSignature11());

    // Permitted and offered, but the runtime lacks the versioned serialiser: 1.0, and only the
    // choice of 1.1 is logged.
    Graphics::ReleaseAdaptersAndDevices();
    Graphics::SetAllowRootSignature11(true);
    // Hidden first and visible last, so the export is available again when the loop ends.
    for (bool hidden : {true, false})
    {
        D3D12Test::HideExport("D3D12SerializeVersionedRootSignature", hidden);
        GraphicsTest::RendererLogCapture log;
        ASSERT_TRUE(Select({{1, -1}, {1, 1}}));
        EXPECT_EQ(Graphics::UseRootSignature11(), !hidden);
        EXPECT_EQ(log.CountContaining("Using RS1.1"), hidden ? 0u : 1u);
        Graphics::ReleaseAdaptersAndDevices();
    }
}

// One selection writes the device description to the log and sends a single telemetry record, and
// both must agree on the adapter's values.
TEST_F(AdapterTest, ReportWritesTheLogAndOneTelemetryRecord)
{
    D3D12Test::AdapterSetup large = D3D12Test::GetDefaultAdapterSetup();
    // 6 << 30 is 6442450944, above the 32-bit limit of 4294967295; cut to 32 bits it would be
    // logged as 2147483648.
    large.desc.DedicatedVideoMemory = 6ull << 30; // over 32 bits: logged in full
    Use({large});
    GraphicsTest::RendererLogCapture log;
    ASSERT_TRUE(Select({{-2, -1}, {1, 1}}));
    std::vector<Telemetry::EventRecord> events = TelemetryTest::Records();
    ASSERT_EQ(events.size(), 1u);
    const Telemetry::EventRecord& record = events[0];
    EXPECT_EQ(record.kind, 4);
    EXPECT_STREQ(record.category, "Hardware");
    EXPECT_STREQ(record.eventName, "Graphics_DX12");
    EXPECT_EQ(record.GetUInt64("VendorID"), 0xAE76u);
    EXPECT_EQ(record.GetUInt64("DeviceID"), 6u);
    EXPECT_EQ(record.GetUInt64("DedicatedVidMem"), 6ull << 30);
    EXPECT_EQ(record.GetUInt64("SharedMem"), 1ull << 30);
    EXPECT_EQ(record.GetUInt64("NodeCount"), 1u);
    // Double precision, 16-bit minimum precision, expanded compute states; preemption 1 and 2.
    EXPECT_EQ(record.GetUInt64("FeatureBits0"), 0x0000020100004202ull);
    // Binding tier 3, heap tier 2, root signature 1.1, shader model 5.1.
    EXPECT_EQ(record.GetUInt64("FeatureBits1"), 0x0302000000000251ull);
    ASSERT_NE(record.FindValue("DeviceName"), nullptr);
    EXPECT_STREQ(record.FindValue("DeviceName")->value, "Aurevant Software Device");
    ASSERT_NE(record.FindValue("D3DDriverVersion"), nullptr);
    EXPECT_STREQ(record.FindValue("D3DDriverVersion")->value, "26.12.0.6");
    // Matched as one text, so the order of the fields, the indentation and the line ends are
    // checked along with the values.
    EXPECT_EQ(log.CountContaining("Selected GPU device:\r\n    Device: Aurevant Software Device\r\n    DeviceID: 6\r\n"
                                  "    SubsystemId: 0\r\n    RevisionId: 0\r\n    Driver Version: 26.12.0.6\r\n"
                                  "    DedicatedVidMem: 6442450944\r\n    DedicatedSysMem: 0\r\n"
                                  "    SharedMem: 1073741824\r\n    Nodes: 1\r\n"),
              1u);
    EXPECT_EQ(log.CountContaining("Physical system memory size: "), 1u);
}

// Calls the two feature word functions directly on a device, without selection, to pin what they
// pack when queries fail or an answer does not fit its field.
TEST_F(AdapterTest, FeatureWordsFromFailedAndOversizedAnswers)
{
    struct Case
    {
        const char* name;
        std::function<void(D3D12Test::AdapterSetup&)> change;
        uint64_t bits0, bits1;
    };
    // With every query failing, the low half of the first word is 0 but the preemption values 1
    // and 2 remain. The second word falls back to binding tier 1, heap tier 1 and root signature
    // 1.0, while shader model 5.1 stays as its low byte 0x51.
    const Case cases[] = {
        {"every query fails", [](D3D12Test::AdapterSetup& s) { s.failingQueries = 0xFFFFFFFFu; }, 0x0000020100000000ull,
         0x0101000000000151ull},
        {"fields over 255 are 0",
         [](D3D12Test::AdapterSetup& s) {
             // A field that cannot hold its value becomes 0 rather than keeping the low bits: 300
             // would otherwise leave 44, and could be taken for a real tier.
             s.options.TiledResourcesTier = 300;
             s.options.ConservativeRasterizationTier = 2;
             // Lane counts 32 and 64 appear in the second word as 0x20 and 0x40. The 256 is one
             // more than a byte can hold, so it is packed as 0.
             s.options1 = {1, 32, 64, 256, 0, 0};
             s.graphicsPreemptionGranularity = 4;
             // 999 gives 0 in the byte above graphics preemption, whose 4 is kept.
             s.computePreemptionGranularity = 999;
         },
         0x0200000400002202ull, 0x0302004020000251ull},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        D3D12Test::AdapterSetup setup = D3D12Test::GetDefaultAdapterSetup();
        test.change(setup);
        Use({setup});
        IDXGIFactory4* factory = nullptr;
        ASSERT_EQ(CreateDXGIFactory2(0, &factory), S_OK);
        IDXGIAdapter1* adapter = nullptr;
        ASSERT_EQ(factory->EnumAdapters1(0, &adapter), S_OK);
        // The first feature word needs the IDXGIAdapter3 interface as well as the device; the
        // second needs the device alone.
        void* adapter3 = nullptr;
        ASSERT_EQ(adapter->QueryInterface(IID_IDXGIAdapter3, &adapter3), S_OK);
        ID3D12Device* device = nullptr;
        ASSERT_EQ(D3D12CreateDevice(adapter, D3D_FEATURE_LEVEL_11_0, &device), S_OK);
        EXPECT_EQ(Graphics::GetFeatureBits0(static_cast<IDXGIAdapter3*>(adapter3), device), test.bits0);
        EXPECT_EQ(Graphics::GetFeatureBits1(device), test.bits1);
        device->Release();
        static_cast<IDXGIAdapter3*>(adapter3)->Release();
        adapter->Release();
        factory->Release();
    }
}

// Covers lookups by device and vendor, the table's terminating entry, lookups after the table is
// freed, and driver versions found by adapter name.
TEST_F(AdapterTest, DatabaseLookupAndDriverVersion)
{
    struct Case
    {
        uint32_t vendor, device, performanceClass, flags;
    };
    // Lookups read the loaded table; the one made after Free below shows the answer without it.
    Graphics::DeviceDatabase::Load();
    const Case cases[] = {
        {0xAE76, 0x0006, 6, 0x000}, // the software device
        {0xAE76, 0x0011, 5, 0x000}, // three revisions: the first row
        {0xAE77, 0x0012, 1, 0x200}, // same device id, other vendor
        {0xAE76, 0x0099, 0, 0x000}, // not listed: the terminating entry's class and flags
        {0x0000, 0x0000, 0, 0x000},
    };
    for (const Case& test : cases)
    {
        // Filled with 99, which no row expects, so a lookup that leaves a field unwritten fails
        // the test.
        Graphics::DeviceClass found{99, 99};
        Graphics::DeviceDatabase::Lookup(test.device, test.vendor, found);
        EXPECT_EQ(found.performanceClass, test.performanceClass) << std::hex << test.vendor << ":" << test.device;
        EXPECT_EQ(found.flags, test.flags) << std::hex << test.vendor << ":" << test.device;
    }
    const Graphics::DeviceDatabaseEntry* entry = Graphics::DeviceDatabase::Get();
    // Device id 0 ends the table. The last row of the cases asks for that id and gets class 0 and
    // flags 0, just as an unlisted device does.
    while (entry->deviceId != 0)
        ++entry;
    EXPECT_EQ(entry->vendorId, 0u);
    EXPECT_EQ(entry->revision, 8u);
    Graphics::DeviceDatabase::Free();
    Graphics::DeviceClass unloaded{99, 99};
    // The software device has class 6 while the table is loaded; after Free the same lookup must
    // write 0.
    Graphics::DeviceDatabase::Lookup(6, 0xAE76, unloaded);
    EXPECT_EQ(unloaded.performanceClass, 0u);

    D3D12Test::AdapterSetup custom = AdapterNamed(u"Other Device", 0x12);
    std::snprintf(custom.driverVersion, sizeof(custom.driverVersion), "%s", "1.2.3.4567");
    Use({D3D12Test::GetDefaultAdapterSetup(), custom});
    // The version comes from the adapter with this name, while the vendor id in the answer is the
    // one passed in. An unknown name below still returns its vendor id, with an empty version.
    Graphics::DriverVersionInfo info = Graphics::DeviceDatabase::GetDriverVersion(0x12, 0xAE77, "Other Device");
    EXPECT_EQ(info.vendorId, 0xAE77u);
    EXPECT_STREQ(info.driverVersion, "1.2.3.4567");
    info = Graphics::DeviceDatabase::GetDriverVersion(0x12, 0x1234, "No Such Device");
    EXPECT_EQ(info.vendorId, 0x1234u);
    EXPECT_STREQ(info.driverVersion, "");
    // Five bytes hold four characters and the terminator, so "1.2.3.4567" is cut to "1.2.".
    char small[5];
    Graphics::GetDriverVersionFromFromDxDiag(small, sizeof(small), "Other Device");
    EXPECT_STREQ(small, "1.2."); // capacity - 1 bytes, terminated
}
} // namespace

namespace
{
// Pipeline creation takes its device, node mask and root signature version from the current
// selection, and must refuse when there is none, both before the first selection and after
// release.
TEST_F(AdapterTest, PipelinesUseTheSelectedDeviceOfShaderModelFive)
{
    Graphics::Internal::PipelineSetup setup{};
    EXPECT_FALSE(Graphics::Internal::GetSelectedPipelineSetup(setup)); // no device yet
    D3D12Test::AdapterSetup twoNodes = AdapterNamed(u"Linked", 0x32);
    twoNodes.nodeCount = 2;
    Use({twoNodes});
    ASSERT_TRUE(Select({{0, -1}, {2, 1}}));
    ASSERT_TRUE(Graphics::Internal::GetSelectedPipelineSetup(setup));
    EXPECT_EQ(setup.device, GetDeviceSlot(0).device);
    // One bit per selected node: two nodes give binary 11, which is 0x3.
    EXPECT_EQ(setup.nodeMask, 0x3u);
    EXPECT_TRUE(setup.useRootSignature11);
    // One root signature serves both nodes.
    ID3D12RootSignature* root = Graphics::Internal::BuildRootSignature(setup.device, setup.nodeMask, 0, true);
    ASSERT_NE(root, nullptr);
    root->Release();
    ID3D12RootSignature* none = nullptr;
    EXPECT_EQ(setup.device->CreateRootSignature(0x4, "x", 1, &none), E_INVALIDARG); // no third node
    Graphics::ReleaseAdaptersAndDevices();
    EXPECT_FALSE(Graphics::Internal::GetSelectedPipelineSetup(setup));
}
} // namespace

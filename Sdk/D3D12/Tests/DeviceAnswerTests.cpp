/*
 * Checks what adapters and devices answer when asked about features, memory, allocation sizes,
 * private data and debug messages. A test usually installs adapter setups through D3D12Test first,
 * then creates the adapter or device and compares its replies with the setup. Errors provoked on
 * purpose are collected with TakeExpectedErrors, and their count or text is often part of the
 * check. Objects are released by hand at the end of each test.
 */
#include "D3D12/D3D12.h"
#include "D3D12/ExpectNoDeviceErrors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// The helpers are static because they use no state of the test. TakeExpectedErrors and
// m_firstSerial come from the base class.
class DeviceAnswerTest : public ExpectNoDeviceErrors
{
protected:
    // The first adapter of the current list, as IDXGIAdapter3 (null when refused).
    static IDXGIAdapter3* FirstAdapter(HRESULT* queried = nullptr)
    {
        // Reads the adapter list afresh on each call, so setups must be installed before it.
        void* factory = nullptr;
        EXPECT_EQ(CreateDXGIFactory1(IID_IDXGIFactory4, &factory), S_OK);
        IDXGIAdapter* adapter = nullptr;
        EXPECT_EQ(static_cast<IDXGIFactory4*>(factory)->EnumAdapters(0, &adapter), S_OK);
        void* adapter3 = nullptr;
        // A successful query adds a reference of its own. The adapter and the factory can
        // therefore be released below, and the caller owns only what is returned. On refusal the
        // null set above is returned.
        HRESULT result = adapter->QueryInterface(IID_IDXGIAdapter3, &adapter3);
        if (queried)
            *queried = result;
        adapter->Release();
        static_cast<IDXGIFactory4*>(factory)->Release();
        return static_cast<IDXGIAdapter3*>(adapter3);
    }
    // Makes a committed buffer of the given number of bytes, owned by the caller. A failure is
    // reported and null is returned, because ASSERT cannot be used in a function that returns a
    // value.
    static ID3D12Resource* Buffer(ID3D12Device* device, D3D12_HEAP_TYPE type, uint64_t bytes, UINT nodeMask = 1)
    {
        D3D12_HEAP_PROPERTIES heap{type, 0, 0, nodeMask, nodeMask};
        D3D12_RESOURCE_DESC desc{D3D12_RESOURCE_DIMENSION_BUFFER, 0, bytes, 1, 1, 1, DXGI_FORMAT_UNKNOWN, {1, 0},
                                 D3D12_TEXTURE_LAYOUT_ROW_MAJOR,  0};
        ID3D12Resource* resource = nullptr;
        EXPECT_EQ(device->CreateCommittedResource(&heap, 0, &desc, D3D12_RESOURCE_STATE_COMMON, nullptr, &resource),
                  S_OK);
        return resource;
    }
};

// Installs two adapters, the default and a changed copy, and puts the same questions to both, so
// an answer not taken from the adapter's own setup fails on one of them.
TEST_F(DeviceAnswerTest, FeatureAnswersPerAdapter)
{
    D3D12Test::AdapterSetup changed = D3D12Test::GetDefaultAdapterSetup();
    changed.nodeCount = 2;
    changed.options.ResourceBindingTier = D3D12_RESOURCE_BINDING_TIER_1;
    changed.virtualAddress.MaxGPUVirtualAddressBitsPerProcess = 31;
    changed.maxFeatureLevel = D3D_FEATURE_LEVEL_11_1;
    changed.highestRootSignature = D3D_ROOT_SIGNATURE_VERSION_1_0;
    // A mask with one bit per feature number. Setting the bit for OPTIONS1 makes that query fail
    // on this adapter.
    changed.failingQueries = 1u << D3D12_FEATURE_D3D12_OPTIONS1;
    const D3D12Test::AdapterSetup setups[] = {D3D12Test::GetDefaultAdapterSetup(), changed};
    D3D12Test::SetAdapterSetups(setups, 2);

    struct Expected
    {
        UINT nodes, tier, addressBits;
        D3D_FEATURE_LEVEL level;
        D3D_ROOT_SIGNATURE_VERSION root;
        bool options1;
    };
    // Rows stand in the order of the setups, so index i serves for both the adapter and its
    // expected answers.
    const Expected expected[] = {{1, 3, 40, D3D_FEATURE_LEVEL_12_1, D3D_ROOT_SIGNATURE_VERSION_1_1, true},
                                 {2, 1, 31, D3D_FEATURE_LEVEL_11_1, D3D_ROOT_SIGNATURE_VERSION_1_0, false}};
    IDXGIFactory4* factory = nullptr;
    ASSERT_EQ(CreateDXGIFactory2(0, &factory), S_OK);
    for (UINT i = 0; i < 2; ++i)
    {
        // Adds the adapter index to the failure messages of this pass.
        SCOPED_TRACE(i);
        IDXGIAdapter1* adapter = nullptr;
        ASSERT_EQ(factory->EnumAdapters1(i, &adapter), S_OK);
        ID3D12Device* device = nullptr;
        ASSERT_EQ(D3D12CreateDevice(adapter, D3D_FEATURE_LEVEL_11_0, &device), S_OK);
        EXPECT_EQ(device->GetNodeCount(), expected[i].nodes);
        D3D12_FEATURE_DATA_D3D12_OPTIONS options{};
        ASSERT_EQ(device->CheckFeatureSupport(D3D12_FEATURE_D3D12_OPTIONS, &options, sizeof(options)), S_OK);
        EXPECT_EQ(options.ResourceBindingTier, expected[i].tier);
        D3D12_FEATURE_DATA_GPU_VIRTUAL_ADDRESS_SUPPORT address{};
        ASSERT_EQ(device->CheckFeatureSupport(D3D12_FEATURE_GPU_VIRTUAL_ADDRESS_SUPPORT, &address, sizeof(address)),
                  S_OK);
        EXPECT_EQ(address.MaxGPUVirtualAddressBitsPerProcess, expected[i].addressBits);
        // The levels are out of order so that neither the first nor the last one is right by
        // chance. The default adapter must pick 12_1, and the one capped at 11_1 must pick 11_1
        // and pass over the 12_0 after it.
        const D3D_FEATURE_LEVEL asked[] = {D3D_FEATURE_LEVEL_10_0, D3D_FEATURE_LEVEL_12_1, D3D_FEATURE_LEVEL_11_1,
                                           D3D_FEATURE_LEVEL_12_0};
        D3D12_FEATURE_DATA_FEATURE_LEVELS levels{4, asked, {}};
        ASSERT_EQ(device->CheckFeatureSupport(D3D12_FEATURE_FEATURE_LEVELS, &levels, sizeof(levels)), S_OK);
        EXPECT_EQ(levels.MaxSupportedFeatureLevel, expected[i].level);
        // The field is both question and answer: the caller puts in the highest model it knows,
        // 6_0, and both adapters lower it to 5_1.
        D3D12_FEATURE_DATA_SHADER_MODEL model{D3D_SHADER_MODEL_6_0};
        ASSERT_EQ(device->CheckFeatureSupport(D3D12_FEATURE_SHADER_MODEL, &model, sizeof(model)), S_OK);
        EXPECT_EQ(model.HighestShaderModel, D3D_SHADER_MODEL_5_1);
        // Works the same way: 1_1 goes in, and the second adapter lowers it to 1_0.
        D3D12_FEATURE_DATA_ROOT_SIGNATURE root{D3D_ROOT_SIGNATURE_VERSION_1_1};
        ASSERT_EQ(device->CheckFeatureSupport(D3D12_FEATURE_ROOT_SIGNATURE, &root, sizeof(root)), S_OK);
        EXPECT_EQ(root.HighestVersion, expected[i].root);
        D3D12_FEATURE_DATA_D3D12_OPTIONS1 options1{};
        EXPECT_EQ(SUCCEEDED(device->CheckFeatureSupport(D3D12_FEATURE_D3D12_OPTIONS1, &options1, sizeof(options1))),
                  expected[i].options1);
        // Nodes count from zero, so the node count itself is the first invalid index: 1 on the
        // first adapter, 2 on the second.
        D3D12_FEATURE_DATA_ARCHITECTURE architecture{expected[i].nodes, 0, 0, 0};
        EXPECT_EQ(device->CheckFeatureSupport(D3D12_FEATURE_ARCHITECTURE, &architecture, sizeof(architecture)),
                  E_INVALIDARG); // past the last node
        // The size must match the structure, and one that is four bytes short is refused.
        EXPECT_EQ(device->CheckFeatureSupport(D3D12_FEATURE_D3D12_OPTIONS, &options, sizeof(options) - 4),
                  E_INVALIDARG);
        ID3D12Device* higher = nullptr;
        // Level 12_0 lies below the first adapter's 12_1 and above the second's 11_1, so only the
        // first creates a device. The pointer stays null for the other.
        EXPECT_EQ(SUCCEEDED(D3D12CreateDevice(adapter, D3D_FEATURE_LEVEL_12_0, &higher)), i == 0);
        if (higher)
            higher->Release();
        device->Release();
        adapter->Release();
    }
    IDXGIAdapter1* past = nullptr;
    // Two setups occupy indexes 0 and 1, so 2 is past the end.
    EXPECT_EQ(factory->EnumAdapters1(2, &past), HRESULT(0x887A0002u));
    factory->Release();
}

TEST_F(DeviceAnswerTest, AdapterInterfacesAndDriverVersion)
{
    // The two preemption values differ, so mixing them up would be noticed.
    D3D12Test::AdapterSetup setup = D3D12Test::GetDefaultAdapterSetup();
    setup.graphicsPreemptionGranularity = 3;
    setup.computePreemptionGranularity = 4;
    setup.desc.SubSysId = 0x1234;
    D3D12Test::SetAdapterSetups(&setup, 1);
    IDXGIAdapter3* adapter = FirstAdapter();
    ASSERT_NE(adapter, nullptr);
    DXGI_ADAPTER_DESC desc{};
    ASSERT_EQ(adapter->GetDesc(&desc), S_OK);
    EXPECT_EQ(std::u16string(desc.Description), u"Aurevant Software Device");
    EXPECT_EQ(desc.VendorId, 0xAE76u);
    EXPECT_EQ(desc.SubSysId, 0x1234u);
    DXGI_ADAPTER_DESC2 desc2{};
    ASSERT_EQ(adapter->GetDesc2(&desc2), S_OK);
    EXPECT_EQ(desc2.GraphicsPreemptionGranularity, 3u);
    EXPECT_EQ(desc2.ComputePreemptionGranularity, 4u);
    // Exactly large enough: five characters of "26.12" and the terminator.
    char version[6];
    EXPECT_TRUE(DXGIGetDriverVersion(adapter, version, sizeof(version)));
    EXPECT_STREQ(version, "26.12");
    // A null adapter gives false and also empties the buffer, so the version from the call before
    // cannot be mistaken for an answer.
    EXPECT_FALSE(DXGIGetDriverVersion(nullptr, version, sizeof(version)));
    EXPECT_STREQ(version, "");
    adapter->Release();

    // The changed setup has to be installed again before it takes effect for a newly enumerated
    // adapter.
    setup.lacksAdapter3 = true;
    D3D12Test::SetAdapterSetups(&setup, 1);
    HRESULT queried = S_OK;
    EXPECT_EQ(FirstAdapter(&queried), nullptr);
    EXPECT_EQ(queried, E_NOINTERFACE);
    // Starts as a non-null value, so the null afterwards shows that the refused call wrote it. An
    // adapter's ID is not one a factory can answer to.
    void* factory = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDXGIFactory1(IID_IDXGIAdapter, &factory), E_NOINTERFACE);
    EXPECT_EQ(factory, nullptr);
}

// Follows the reported usage while resources are created, evicted and made resident again.
TEST_F(DeviceAnswerTest, VideoMemoryFollowsResidency)
{
    IDXGIAdapter3* adapter = FirstAdapter();
    ID3D12Device* device = nullptr;
    ASSERT_EQ(D3D12CreateDevice(adapter, D3D_FEATURE_LEVEL_11_0, &device), S_OK);
    // Sets a budget of 64 MiB and a usage of 5 MiB, to which the test's own resources are added.
    D3D12Test::SetVideoMemory(0, DXGI_MEMORY_SEGMENT_GROUP_LOCAL, 64 << 20, 5 << 20);
    auto usage = [&](DXGI_MEMORY_SEGMENT_GROUP group) {
        DXGI_QUERY_VIDEO_MEMORY_INFO info{};
        EXPECT_EQ(adapter->QueryVideoMemoryInfo(0, group, &info), S_OK);
        return info.CurrentUsage;
    };
    // Sizes are counted in steps of 65536 bytes: 65537 bytes take two steps, 131072, and the 100
    // bytes of the upload buffer take one.
    ID3D12Resource* local = Buffer(device, D3D12_HEAP_TYPE_DEFAULT, 65537); // two 64 KiB steps
    ID3D12Resource* upload = Buffer(device, D3D12_HEAP_TYPE_UPLOAD, 100);
    // Default heaps count as local memory and upload heaps as non-local: 5242880 + 131072 =
    // 5373952 here.
    EXPECT_EQ(usage(DXGI_MEMORY_SEGMENT_GROUP_LOCAL), (5u << 20) + 131072u);
    EXPECT_EQ(usage(DXGI_MEMORY_SEGMENT_GROUP_NON_LOCAL), 65536u);
    DXGI_QUERY_VIDEO_MEMORY_INFO info{};
    ASSERT_EQ(adapter->QueryVideoMemoryInfo(0, DXGI_MEMORY_SEGMENT_GROUP_LOCAL, &info), S_OK);
    EXPECT_EQ(info.Budget, 64u << 20);
    // This adapter has one node, so index 1 is refused.
    EXPECT_EQ(adapter->QueryVideoMemoryInfo(1, DXGI_MEMORY_SEGMENT_GROUP_LOCAL, &info), DXGI_ERROR_INVALID_CALL);

    // Residency is counted: two evictions after one extra MakeResident leave it evicted.
    D3D12Test::ResidencyCounters before = D3D12Test::GetResidencyCounters();
    // The same object under its base type. No reference is added, so only the buffer itself is
    // released later.
    ID3D12Pageable* pageable = local;
    // Creation leaves the count at 1 and this raises it to 2. The first eviction brings it to 1,
    // still resident, and the second to 0.
    EXPECT_EQ(device->MakeResident(1, &pageable), S_OK);
    EXPECT_EQ(device->Evict(1, &pageable), S_OK);
    EXPECT_TRUE(D3D12Test::IsResident(local));
    EXPECT_EQ(device->Evict(1, &pageable), S_OK);
    EXPECT_FALSE(D3D12Test::IsResident(local));
    EXPECT_EQ(usage(DXGI_MEMORY_SEGMENT_GROUP_LOCAL), 5u << 20);
    D3D12Test::ResidencyCounters after = D3D12Test::GetResidencyCounters();
    // The counters follow the requests and not the changes of state: the first eviction left the
    // buffer resident and is counted all the same.
    EXPECT_EQ(after.madeResident - before.madeResident, 1u);
    EXPECT_EQ(after.evicted - before.evicted, 2u);

    // Evicting twice, or running a list that uses an evicted resource: device errors.
    ID3D12Pageable* both[] = {upload, local};
    // The upload buffer stands first and could be evicted, while the second entry already is.
    // Checking the whole array before changing anything is what keeps the first one resident.
    EXPECT_EQ(device->Evict(2, both), E_INVALIDARG);
    EXPECT_TRUE(D3D12Test::IsResident(upload)); // a refused call changes nothing
    // The destination is resident, so the source is the only evicted resource the list uses.
    ID3D12Resource* other = Buffer(device, D3D12_HEAP_TYPE_DEFAULT, 65537);
    ID3D12CommandAllocator* allocator = nullptr;
    ID3D12GraphicsCommandList* list = nullptr;
    ID3D12CommandQueue* queue = nullptr;
    D3D12_COMMAND_QUEUE_DESC queueDesc{D3D12_COMMAND_LIST_TYPE_DIRECT, 0, 0, 0};
    ASSERT_EQ(device->CreateCommandQueue(&queueDesc, &queue), S_OK);
    ASSERT_EQ(device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, &allocator), S_OK);
    ASSERT_EQ(device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, allocator, nullptr, &list), S_OK);
    // Recording the copy raises nothing. Residency matters when the list is executed, so it can be
    // restored in between.
    list->CopyResource(other, local);
    list->Close();
    ID3D12CommandList* lists[] = {list};
    queue->ExecuteCommandLists(1, lists);
    std::vector<std::string> errors = TakeExpectedErrors();
    // In order of occurrence: the refused eviction first, then the refused execution.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("evicted twice"), std::string::npos);
    EXPECT_NE(errors[1].find("evicted resource"), std::string::npos);
    // Brings the count from 0 back to 1. The list is still closed and can be submitted again as it
    // is.
    EXPECT_EQ(device->MakeResident(1, &pageable), S_OK);
    queue->ExecuteCommandLists(1, lists); // resident again: runs
    // The list type is spelled out because the pointers have different types and meet only in
    // IUnknown.
    for (IUnknown* object :
         std::initializer_list<IUnknown*>{list, allocator, queue, other, upload, local, device, adapter})
        object->Release();
    // Counts the bytes of resources alone: the 5 MiB set at the start is not part of it.
    EXPECT_EQ(D3D12Test::GetResidentBytes(0, DXGI_MEMORY_SEGMENT_GROUP_LOCAL), 0u);
}

TEST_F(DeviceAnswerTest, AllocationSizes)
{
    ID3D12Device* device = nullptr;
    ASSERT_EQ(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, &device), S_OK);
    // Sizes round up to the alignment. 256 * 256 * 4 is 262144, exactly four steps of 65536. With
    // four samples, 64 * 64 * 4 * 4 is only 65536, but multisampled textures align to 4 MiB and
    // take one whole step. A 64-wide texture has seven mips, 64 down to 1, so nine are refused.
    const struct
    {
        D3D12_RESOURCE_DESC desc;
        uint64_t size, alignment;
    } cases[] = {
        {{D3D12_RESOURCE_DIMENSION_BUFFER, 0, 1, 1, 1, 1, DXGI_FORMAT_UNKNOWN, {1, 0}, 1, 0}, 65536, 65536},
        {{D3D12_RESOURCE_DIMENSION_BUFFER, 0, 65537, 1, 1, 1, DXGI_FORMAT_UNKNOWN, {1, 0}, 1, 0}, 131072, 65536},
        {{D3D12_RESOURCE_DIMENSION_TEXTURE2D, 0, 256, 256, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, 0, 0},
         262144,
         65536},
        {{D3D12_RESOURCE_DIMENSION_TEXTURE2D, 0, 64, 64, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {4, 0}, 0, 0},
         4194304,
         4194304},
        {{D3D12_RESOURCE_DIMENSION_TEXTURE2D, 0, 0, 64, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, 0, 0},
         UINT64_MAX,
         65536},
        {{D3D12_RESOURCE_DIMENSION_TEXTURE2D, 0, 64, 64, 1, 9, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, 0, 0},
         UINT64_MAX,
         65536}, // more mips than the size has
    };
    for (const auto& test : cases)
    {
        // The call returns a structure and no error code, so a bad description is reported by a
        // size of UINT64_MAX.
        D3D12_RESOURCE_ALLOCATION_INFO info = device->GetResourceAllocationInfo(0, 1, &test.desc);
        EXPECT_EQ(info.SizeInBytes, test.size) << test.desc.Width << "x" << test.desc.Height;
        EXPECT_EQ(info.Alignment, test.alignment) << test.desc.Width << "x" << test.desc.Height;
    }
    device->Release();
}

TEST_F(DeviceAnswerTest, PrivateDataOnQueues)
{
    ID3D12Device* device = nullptr;
    ASSERT_EQ(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, &device), S_OK);
    D3D12_COMMAND_QUEUE_DESC desc{D3D12_COMMAND_LIST_TYPE_DIRECT, 0, 0, 0};
    ID3D12CommandQueue* queue = nullptr;
    ASSERT_EQ(device->CreateCommandQueue(&desc, &queue), S_OK);
    // The two keys differ in the last byte only, so a lookup that compares less than the whole key
    // would find the wrong entry.
    const GUID key{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    const GUID other{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 12}};
    uint64_t value = 0x1122334455667788ull;
    ASSERT_EQ(queue->SetPrivateData(key, sizeof(value), &value), S_OK);
    uint64_t read = 0;
    UINT size = sizeof(read);
    ASSERT_EQ(queue->GetPrivateData(key, &size, &read), S_OK);
    EXPECT_EQ(read, value);
    // Four bytes are offered for an eight-byte value. The call fails and writes the needed size
    // into the variable, so a caller can enlarge its buffer and ask again.
    uint32_t small = 0;
    size = sizeof(small);
    EXPECT_EQ(queue->GetPrivateData(key, &size, &small), DXGI_ERROR_MORE_DATA);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(queue->GetPrivateData(other, &size, &read), DXGI_ERROR_NOT_FOUND);
    // A size of zero with null data removes the entry, and the key is then as unknown as one never
    // set.
    ASSERT_EQ(queue->SetPrivateData(key, 0, nullptr), S_OK);
    EXPECT_EQ(queue->GetPrivateData(key, &size, &read), DXGI_ERROR_NOT_FOUND);
    queue->Release();
    device->Release();
}

TEST_F(DeviceAnswerTest, InfoQueueFiltersAndLiveObjectReports)
{
    // Created while the debug layer is off, so it has no info queue to offer.
    ID3D12Device* plain = nullptr;
    ASSERT_EQ(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, &plain), S_OK);
    void* none = nullptr;
    EXPECT_EQ(plain->QueryInterface(IID_ID3D12InfoQueue, &none), E_NOINTERFACE); // the layer is off
    plain->Release();

    D3D12Test::SetFailure(D3D12Test::Failure::DebugInterface, true);
    void* debug = nullptr;
    EXPECT_TRUE(FAILED(D3D12GetDebugInterface(IID_ID3D12Debug, &debug)));
    D3D12Test::SetFailure(D3D12Test::Failure::DebugInterface, false);
    ASSERT_EQ(D3D12GetDebugInterface(IID_ID3D12Debug, &debug), S_OK);
    // Must come before the next device is created, as the layer applies to devices made after it.
    // It stays on when this interface is released.
    static_cast<ID3D12Debug*>(debug)->EnableDebugLayer();
    static_cast<ID3D12Debug*>(debug)->Release();
    ID3D12Device* device = nullptr;
    ASSERT_EQ(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, &device), S_OK);
    void* queuePointer = nullptr;
    ASSERT_EQ(device->QueryInterface(IID_ID3D12InfoQueue, &queuePointer), S_OK);
    auto* queue = static_cast<ID3D12InfoQueue*>(queuePointer);

    // Errors raised by misuse reach the queue too.
    ID3D12Fence* fence = nullptr;
    ASSERT_EQ(device->CreateFence(0, 0, &fence), S_OK);
    // A null event means waiting inside the call, and nothing has signalled 3, so it fails instead
    // of blocking for good.
    EXPECT_EQ(fence->SetEventOnCompletion(3, nullptr), E_FAIL);
    EXPECT_EQ(TakeExpectedErrors().size(), 1u);
    // The same error was also recorded here, and taking it from the test's log above did not
    // remove it from the queue.
    ASSERT_EQ(queue->GetNumStoredMessages(), 1u);
    size_t length = 0;
    // The first call, without a buffer, only reports the length. The second fills a block of that
    // size, which holds the message and must outlive the pointer to it.
    ASSERT_EQ(queue->GetMessage(0, nullptr, &length), S_OK);
    std::vector<uint8_t> storage(length);
    auto* message = reinterpret_cast<D3D12_MESSAGE*>(storage.data());
    ASSERT_EQ(queue->GetMessage(0, message, &length), S_OK);
    EXPECT_EQ(message->Severity, D3D12_MESSAGE_SEVERITY_ERROR);
    EXPECT_NE(std::string(message->pDescription).find("never signalled"), std::string::npos);

    // A retrieval filter hides without dropping; a storage filter drops.
    D3D12_MESSAGE_SEVERITY errors[] = {D3D12_MESSAGE_SEVERITY_ERROR};
    // The filter only points to the severity array, which has to stay alive while the filter is
    // used.
    D3D12_INFO_QUEUE_FILTER filter{};
    filter.DenyList.NumSeverities = 1;
    filter.DenyList.pSeverityList = errors;
    ASSERT_EQ(queue->AddRetrievalFilterEntries(&filter), S_OK);
    EXPECT_EQ(queue->GetNumStoredMessagesAllowedByRetrievalFilter(), 0u);
    EXPECT_EQ(queue->GetNumStoredMessages(), 1u);
    // Removes the first message, so the zero further down can only mean that the second one was
    // not stored.
    queue->ClearStoredMessages();
    ASSERT_EQ(queue->AddStorageFilterEntries(&filter), S_OK);
    // Repeats the earlier misuse. Its error still reaches the test's own log and is taken there.
    fence->SetEventOnCompletion(3, nullptr);
    TakeExpectedErrors();
    // This count ignores the retrieval filter, which is still active, as the 1 above showed. Zero
    // therefore means the storage filter dropped the message.
    EXPECT_EQ(queue->GetNumStoredMessages(), 0u);

    // The debug device lists what is alive, by class and name.
    fence->SetName(u"Frame fence");
    // Other objects are alive too, so the fence's exact line is searched for among all the lines
    // returned.
    std::vector<std::string> live = D3D12Test::ListLiveObjects(m_firstSerial);
    bool listed = false;
    for (const std::string& line : live)
        listed |= line == "Fence refs=1 name=Frame fence";
    EXPECT_TRUE(listed);
    void* debugDevice = nullptr;
    ASSERT_EQ(device->QueryInterface(IID_ID3D12DebugDevice, &debugDevice), S_OK);
    // S_FALSE while the fence is alive and S_OK once it is released. The device, its info queue
    // and this interface are still held then, so they do not count as live objects in the report.
    EXPECT_EQ(static_cast<ID3D12DebugDevice*>(debugDevice)->ReportLiveDeviceObjects(0), S_FALSE);
    fence->Release();
    EXPECT_EQ(static_cast<ID3D12DebugDevice*>(debugDevice)->ReportLiveDeviceObjects(0), S_OK);
    static_cast<ID3D12DebugDevice*>(debugDevice)->Release();
    queue->Release();
    device->Release();
}
} // namespace

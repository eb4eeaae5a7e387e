// Draws and dispatches of the software device: what a queue ran lands in the draw log with
// what was bound when it was recorded; a draw that cannot run as bound is an error and skipped.
#include "D3D12/D3D12.h"
#include "D3D12/D3D12PipelineState.h"
#include "D3D12/D3D12RootSignature.h"
#include "D3D12/ExpectNoDeviceErrors.h"
#include "D3D12/ShaderBlob.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Builds the smallest shader blob the pipelines here accept: a stage and one output, no texture
// reads named. The single output is what the pixel stage needs to match NumRenderTargets = 1, and
// it is the "writes 1 targets" that the target count case looks for.
std::vector<uint8_t> DrawLogShader(uint8_t stage)
{
    D3D12ShaderBlob::Shader shader;
    shader.stage = stage;
    shader.outputCount = 1;
    return D3D12ShaderBlob::Write(shader);
}

// Fixture that owns a device, a direct queue, one open command list and a set of objects that make
// a draw valid. A test records with BindAll plus its draws, calls Run to execute, then takes the
// log and the errors. Tests that provoke errors take them out themselves, so that one step's
// errors are not counted in the next.
class DrawLogTest : public ExpectNoDeviceErrors
{
public: // the case table reaches in
    void SetUp() override
    {
        // The base SetUp takes the draw log, and a first take is what starts the log keeping
        // draws. Skipping it is how the derived fixture sees a log that has not been taken.
        if (m_resetFirst)
            ExpectNoDeviceErrors::SetUp();
        ASSERT_EQ(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, &m_device), S_OK);
        D3D12_COMMAND_QUEUE_DESC queue{D3D12_COMMAND_LIST_TYPE_DIRECT, 0, 0, 1};
        ASSERT_EQ(m_device->CreateCommandQueue(&queue, &m_queue), S_OK);
        ASSERT_EQ(m_device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, &m_allocator), S_OK);
        // A new command list is already open for recording, so tests record right after SetUp
        // without a Reset.
        ASSERT_EQ(m_device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, m_allocator, nullptr, &m_list), S_OK);
        // No parameters are declared. Tests that need the device to check a table against a root
        // signature build their own.
        const D3D12_ROOT_SIGNATURE_DESC empty{0, nullptr, 0, nullptr, D3D12_ROOT_SIGNATURE_FLAGS(0)};
        ID3DBlob* blob = nullptr;
        ASSERT_EQ(D3D12SerializeRootSignature(&empty, D3D_ROOT_SIGNATURE_VERSION_1_0, &blob, nullptr), S_OK);
        ASSERT_EQ(m_device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(), &m_root), S_OK);
        blob->Release();
        m_vertex = DrawLogShader(D3D12ShaderBlob::kVertex);
        m_pixel = DrawLogShader(D3D12ShaderBlob::kPixel);
        m_kernel = DrawLogShader(D3D12ShaderBlob::kCompute);
        // Zeroed, so there is no input layout and no depth. Without a layout this pipeline asks
        // for no particular vertex stride, which is why the range tests can bind vertex buffers
        // freely.
        D3D12_GRAPHICS_PIPELINE_STATE_DESC graphics{};
        graphics.pRootSignature = m_root;
        graphics.VS = {m_vertex.data(), m_vertex.size()};
        graphics.PS = {m_pixel.data(), m_pixel.size()};
        graphics.SampleMask = 0xFFFFFFFF;
        graphics.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
        graphics.NumRenderTargets = 1;
        graphics.RTVFormats[0] = DXGI_FORMAT_R8G8B8A8_UNORM;
        graphics.SampleDesc = {1, 0};
        graphics.NodeMask = 1;
        ASSERT_EQ(m_device->CreateGraphicsPipelineState(&graphics, &m_pipeline), S_OK);
        D3D12_COMPUTE_PIPELINE_STATE_DESC compute{};
        compute.pRootSignature = m_root;
        compute.CS = {m_kernel.data(), m_kernel.size()};
        compute.NodeMask = 1;
        ASSERT_EQ(m_device->CreateComputePipelineState(&compute, &m_computePipeline), S_OK);

        // Entries 0 and 1 are filled below with the matching and the mismatching target; entry 2
        // is left for the test that releases its target early.
        D3D12_DESCRIPTOR_HEAP_DESC rtv{D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 4, D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
        ASSERT_EQ(m_device->CreateDescriptorHeap(&rtv, &m_rtvHeap), S_OK);
        // Shader visible because BindAll binds this heap and takes GPU handles from it. The
        // texture table test relies on there being exactly eight entries, 0 to 7, and on all of
        // them starting empty.
        D3D12_DESCRIPTOR_HEAP_DESC views{D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 8,
                                         D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE, 0};
        ASSERT_EQ(m_device->CreateDescriptorHeap(&views, &m_visibleHeap), S_OK);
        m_target = Texture(DXGI_FORMAT_R8G8B8A8_UNORM);
        // A format the pipeline does not write, so that binding it is a format mismatch and
        // nothing else.
        m_otherTarget = Texture(DXGI_FORMAT_R16G16_FLOAT);
        m_device->CreateRenderTargetView(m_target, nullptr, Rtv(0));
        m_device->CreateRenderTargetView(m_otherTarget, nullptr, Rtv(1));
        // 64 bytes are 32 indices of 16 bits, or 4 vertices of 16 bytes. The limits in the range
        // cases follow from these numbers.
        m_indices = Buffer(64);
    }
    void TearDown() override
    {
        // Work still in the queues may use the objects released below, so it has to finish first.
        D3D12Test::FlushQueues();
        // The reverse of the order of creation, so that the device goes last, after what was made
        // from it.
        IUnknown* own[] = {m_indices,  m_otherTarget, m_target, m_visibleHeap, m_rtvHeap, m_computePipeline,
                           m_pipeline, m_root,        m_list,   m_allocator,   m_queue,   m_device};
        for (IUnknown* object : own)
        {
            // GoogleTest runs TearDown even when an assertion ended SetUp early, so the members
            // past that point can still be null.
            if (object)
                object->Release();
        }
        ExpectNoDeviceErrors::TearDown();
    }
    // Makes a 16 by 8 render target, created in the render target state so that no barrier is
    // needed before drawing. The caller owns the reference. A failure is reported with EXPECT,
    // since ASSERT cannot be used in a function that returns a value, and the returned pointer is
    // then not to be relied on.
    ID3D12Resource* Texture(DXGI_FORMAT format)
    {
        D3D12_HEAP_PROPERTIES heap{D3D12_HEAP_TYPE_DEFAULT, 0, 0, 1, 1};
        D3D12_RESOURCE_DESC desc{
            D3D12_RESOURCE_DIMENSION_TEXTURE2D,     0, 16, 8, 1, 1, format, {1, 0}, D3D12_TEXTURE_LAYOUT_UNKNOWN,
            D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET};
        ID3D12Resource* resource = nullptr;
        EXPECT_EQ(
            m_device->CreateCommittedResource(&heap, 0, &desc, D3D12_RESOURCE_STATE_RENDER_TARGET, nullptr, &resource),
            S_OK);
        return resource;
    }
    // Makes a buffer in upload memory, for which D3D12 requires the generic read state; row major
    // layout and an unknown format are likewise required of buffers. The caller releases it.
    ID3D12Resource* Buffer(uint64_t bytes)
    {
        D3D12_HEAP_PROPERTIES heap{D3D12_HEAP_TYPE_UPLOAD, 0, 0, 1, 1};
        D3D12_RESOURCE_DESC desc{D3D12_RESOURCE_DIMENSION_BUFFER, 0, bytes, 1, 1, 1, DXGI_FORMAT_UNKNOWN, {1, 0},
                                 D3D12_TEXTURE_LAYOUT_ROW_MAJOR,  0};
        ID3D12Resource* resource = nullptr;
        EXPECT_EQ(
            m_device->CreateCommittedResource(&heap, 0, &desc, D3D12_RESOURCE_STATE_GENERIC_READ, nullptr, &resource),
            S_OK);
        return resource;
    }
    // Address of an entry in the render target heap: start plus index times the device's step. The
    // index is not checked and must stay below the heap's 4 entries.
    D3D12_CPU_DESCRIPTOR_HANDLE Rtv(uint32_t index)
    {
        return {m_rtvHeap->GetCPUDescriptorHandleForHeapStart().ptr +
                index * m_device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_RTV)};
    }
    // Everything a valid indexed draw needs.
    void BindAll()
    {
        // Ten recorded calls from here to the end of the method. The tests that count calls depend
        // on that number, so adding or removing one changes their expected totals.
        m_list->SetGraphicsRootSignature(m_root);
        ID3D12DescriptorHeap* heaps[] = {m_visibleHeap};
        m_list->SetDescriptorHeaps(1, heaps);
        // The log files root arguments by parameter index: this one shows up in tables[2] and the
        // constant buffer below in constantBuffers[0], while indices not set read as 0.
        m_list->SetGraphicsRootDescriptorTable(2, m_visibleHeap->GetGPUDescriptorHandleForHeapStart());
        // The index buffer doubles as the constant buffer, because the tests compare the logged
        // address and not any contents.
        m_list->SetGraphicsRootConstantBufferView(0, m_indices->GetGPUVirtualAddress());
        m_list->SetPipelineState(m_pipeline);
        m_list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        const D3D12_INDEX_BUFFER_VIEW indices{m_indices->GetGPUVirtualAddress(), 64, DXGI_FORMAT_R16_UINT};
        m_list->IASetIndexBuffer(&indices);
        const D3D12_CPU_DESCRIPTOR_HANDLE target = Rtv(0);
        m_list->OMSetRenderTargets(1, &target, 0, nullptr);
        const D3D12_VIEWPORT viewport{0, 0, 16, 8, 0, 1};
        m_list->RSSetViewports(1, &viewport);
        const D3D12_RECT scissor{0, 0, 16, 8};
        m_list->RSSetScissorRects(1, &scissor);
    }
    // Closes the list, executes it, waits, and opens it again. The reset drops all bindings, so a
    // test must call BindAll again before its next valid draw. A failed ASSERT in here leaves this
    // method but not the test that called it.
    void Run()
    {
        ASSERT_EQ(m_list->Close(), S_OK);
        ID3D12CommandList* list = m_list;
        m_queue->ExecuteCommandLists(1, &list);
        // Draws are logged when the queue runs them, so the log and the errors found on the way
        // are complete only after this wait. It also has to come before the list is reset.
        D3D12Test::FlushQueues();
        ASSERT_EQ(m_list->Reset(m_allocator, nullptr), S_OK);
    }

    // The device's defaults are set by a reset, which also takes the log; a case about a
    // process that never took it starts without.
    bool m_resetFirst = true;
    ID3D12Device* m_device = nullptr;
    ID3D12CommandQueue* m_queue = nullptr;
    ID3D12CommandAllocator* m_allocator = nullptr;
    // Open between steps: SetUp creates it that way and Run resets it. Tests that close it
    // themselves must reset it before they end or go on recording.
    ID3D12GraphicsCommandList* m_list = nullptr;
    ID3D12RootSignature* m_root = nullptr;
    // Writes one R8G8B8A8_UNORM target and has no input layout.
    ID3D12PipelineState* m_pipeline = nullptr;
    ID3D12PipelineState* m_computePipeline = nullptr;
    ID3D12DescriptorHeap* m_rtvHeap = nullptr;
    ID3D12DescriptorHeap* m_visibleHeap = nullptr;
    // The target behind Rtv(0), in the format the pipelines write.
    ID3D12Resource* m_target = nullptr;
    // The target behind Rtv(1), in a format they do not write.
    ID3D12Resource* m_otherTarget = nullptr;
    // Stands in for index, vertex and constant buffers alike; see the sizes where it is created.
    ID3D12Resource* m_indices = nullptr;
    // The shader bytes the pipeline descriptions point to. Kept as members because later tests
    // build further pipelines from the same vertex and pixel programs.
    std::vector<uint8_t> m_vertex, m_pixel, m_kernel;
};

TEST_F(DrawLogTest, ExecutedDrawsAndDispatchesAreLoggedWithTheirBindings)
{
    // Taking the count also zeroes it, so this discards whatever was recorded earlier.
    D3D12Test::TakeRecordedCallCount();
    BindAll();
    // Five different arguments, so that a mix-up of fields in the log entry would show. Indices 1
    // to 30 are used, within the 32 the buffer holds.
    m_list->DrawIndexedInstanced(30, 2, 1, -3, 5);
    m_list->SetComputeRootSignature(m_root);
    // Draws and dispatches share one pipeline binding, so this replaces the graphics pipeline. The
    // draw above must still be logged with the pipeline it was recorded with.
    m_list->SetPipelineState(m_computePipeline);
    m_list->Dispatch(4, 2, 1);
    // Ten calls from BindAll plus the draw, the two compute bindings and the dispatch make 14.
    EXPECT_EQ(D3D12Test::TakeRecordedCallCount(), 14u);
    EXPECT_TRUE(D3D12Test::TakeDrawLog().empty()) << "nothing runs before the queue executes the list";
    Run();

    const std::vector<D3D12Test::DrawLogEntry> log = D3D12Test::TakeDrawLog();
    ASSERT_EQ(log.size(), 2u);
    const D3D12Test::DrawLogEntry& draw = log[0];
    EXPECT_EQ(draw.kind, D3D12Test::DrawLogEntry::DrawIndexed);
    EXPECT_EQ(draw.listType, D3D12_COMMAND_LIST_TYPE_DIRECT);
    EXPECT_EQ(draw.pipeline, m_pipeline);
    EXPECT_EQ(draw.tables[2], m_visibleHeap->GetGPUDescriptorHandleForHeapStart().ptr);
    EXPECT_EQ(draw.tables[1], 0u);
    EXPECT_EQ(draw.constantBuffers[0], m_indices->GetGPUVirtualAddress());
    EXPECT_EQ(draw.topology, D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    ASSERT_EQ(draw.targetCount, 1u);
    // The log holds the resource itself and not the descriptor it was bound through.
    EXPECT_EQ(draw.targets[0], m_target);
    EXPECT_EQ(draw.depth, nullptr);
    EXPECT_EQ(draw.indexBuffer.SizeInBytes, 64u);
    EXPECT_EQ(draw.vertexBuffer.BufferLocation, 0u);
    EXPECT_EQ(draw.viewport.Width, 16.0f);
    EXPECT_EQ(draw.scissor.bottom, 8);
    EXPECT_EQ(draw.count, 30u);
    EXPECT_EQ(draw.instanceCount, 2u);
    EXPECT_EQ(draw.start, 1u);
    EXPECT_EQ(draw.baseVertex, -3);
    EXPECT_EQ(draw.startInstance, 5u);
    const D3D12Test::DrawLogEntry& dispatch = log[1];
    EXPECT_EQ(dispatch.kind, D3D12Test::DrawLogEntry::Dispatch);
    EXPECT_EQ(dispatch.pipeline, m_computePipeline);
    EXPECT_EQ(dispatch.tables[2], 0u) << "compute arguments are kept apart from graphics ones";
    EXPECT_EQ(dispatch.groups[0], 4u);
    EXPECT_EQ(dispatch.groups[1], 2u);
    EXPECT_EQ(dispatch.groups[2], 1u);

    // A reset list starts without bindings.
    m_list->DrawInstanced(3, 1, 0, 0);
    Run();
    EXPECT_TRUE(D3D12Test::TakeDrawLog().empty());
    const std::vector<std::string> errors = D3D12Test::TakeDeviceErrors();
    // Everything is unbound here, the pipeline included, yet one error is expected: the checks
    // stop at the first failure, and the root signature is looked at before the pipeline.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("no graphics root signature"), std::string::npos) << errors[0];
}

TEST_F(DrawLogTest, DrawsThatCannotRunAsBoundAreSkippedWithAnError)
{
    // One way to make a draw invalid. After BindAll, spoil breaks a single binding and draw
    // records the call to be refused; error is a piece of the expected message, not the whole of
    // it.
    struct Case
    {
        const char* what;
        std::function<void(DrawLogTest&)> spoil;
        std::function<void(ID3D12GraphicsCommandList*)> draw;
        const char* error;
    };
    // 30 indices fit the 32 in the buffer, so with this draw an error comes from the spoiled
    // binding and not from the range.
    const auto indexed = [](ID3D12GraphicsCommandList* list) { list->DrawIndexedInstanced(30, 1, 0, 0, 0); };
    // The ranges are just too long: 31 indices from 2 end at 33 of 32, and 3 vertices from 2 end
    // at 5 of 4. The two dispatch cases differ in the compute root signature alone. Both still
    // have the graphics pipeline bound, so the last one also shows that the root signature is
    // checked before the kind of pipeline.
    const Case cases[] = {
        {"no pipeline",
         [](DrawLogTest& t) {
             // A pipeline cannot be unbound by a call, so the list is closed and reset without
             // one. The root signature is set again, because its absence would be reported first.
             t.m_list->Close();
             t.m_list->Reset(t.m_allocator, nullptr);
             t.m_list->SetGraphicsRootSignature(t.m_root);
         },
         indexed, "no pipeline state"},
        {"target count", [](DrawLogTest& t) { t.m_list->OMSetRenderTargets(0, nullptr, 0, nullptr); }, indexed,
         "the pipeline writes 1 targets, 0 are bound"},
        {"target format",
         [](DrawLogTest& t) {
             // The format mismatch is reported by number: 34 is the DXGI value of R16G16_FLOAT,
             // the format of this target.
             const D3D12_CPU_DESCRIPTOR_HANDLE other = t.Rtv(1);
             t.m_list->OMSetRenderTargets(1, &other, 0, nullptr);
         },
         indexed, "target 0 is of format 34"},
        {"indices past the buffer", [](DrawLogTest&) {},
         [](ID3D12GraphicsCommandList* list) { list->DrawIndexedInstanced(31, 1, 2, 0, 0); }, "pass the index buffer"},
        {"no index buffer", [](DrawLogTest& t) { t.m_list->IASetIndexBuffer(nullptr); }, indexed, "no index buffer"},
        {"vertices past the buffer",
         [](DrawLogTest& t) {
             const D3D12_VERTEX_BUFFER_VIEW vertices{t.m_indices->GetGPUVirtualAddress(), 64, 16};
             t.m_list->IASetVertexBuffers(0, 1, &vertices);
         },
         [](ID3D12GraphicsCommandList* list) { list->DrawInstanced(3, 1, 2, 0); }, "pass the vertex buffer"},
        {"dispatch with a graphics pipeline", [](DrawLogTest& t) { t.m_list->SetComputeRootSignature(t.m_root); },
         [](ID3D12GraphicsCommandList* list) { list->Dispatch(1, 1, 1); }, "is a graphics pipeline"},
        {"dispatch without a compute root signature", [](DrawLogTest&) {},
         [](ID3D12GraphicsCommandList* list) { list->Dispatch(1, 1, 1); }, "no compute root signature"},
    };
    for (const Case& c : cases)
    {
        // Run has reset the list, so nothing a previous case spoiled carries over.
        BindAll();
        c.spoil(*this);
        c.draw(m_list);
        Run();
        EXPECT_TRUE(D3D12Test::TakeDrawLog().empty()) << c.what;
        const std::vector<std::string> errors = D3D12Test::TakeDeviceErrors();
        // Exactly one error, so a refused draw is reported once and sets off no further messages.
        ASSERT_EQ(errors.size(), 1u) << c.what;
        EXPECT_NE(errors[0].find(c.error), std::string::npos) << c.what << ": " << errors[0];
    }
    // The same bindings without the fault draw.
    BindAll();
    // Both draws end exactly at their buffer's end, 32 of 32 indices and 2 + 2 = 4 of 4 vertices,
    // which pins the limit itself as allowed.
    m_list->DrawIndexedInstanced(32, 1, 0, 0, 0);
    const D3D12_VERTEX_BUFFER_VIEW vertices{m_indices->GetGPUVirtualAddress(), 64, 16};
    m_list->IASetVertexBuffers(0, 1, &vertices);
    m_list->DrawInstanced(2, 1, 2, 0);
    Run();
    EXPECT_EQ(D3D12Test::TakeDrawLog().size(), 2u);
}

// A queue logs a list's draws under one hold of the log's lock: a draw refused on the way
// (its target released before the queue ran it) reports its error and the run goes on, and
// several lists in one call keep their order.
TEST_F(DrawLogTest, ARefusedDrawInsideARunIsSkippedAndTheListsKeepTheirOrder)
{
    // The draws have counts 3, 6, 9 and 12, so that a count identifies its draw in the log. The
    // one with 6 goes to this target.
    ID3D12Resource* doomed = Texture(DXGI_FORMAT_R8G8B8A8_UNORM);
    m_device->CreateRenderTargetView(doomed, nullptr, Rtv(2));
    BindAll();
    m_list->DrawIndexedInstanced(3, 1, 0, 0, 0);
    const D3D12_CPU_DESCRIPTOR_HANDLE gone = Rtv(2);
    m_list->OMSetRenderTargets(1, &gone, 0, nullptr);
    m_list->DrawIndexedInstanced(6, 1, 0, 0, 0);
    const D3D12_CPU_DESCRIPTOR_HANDLE target = Rtv(0);
    m_list->OMSetRenderTargets(1, &target, 0, nullptr);
    m_list->DrawIndexedInstanced(9, 1, 0, 0, 0);
    ASSERT_EQ(m_list->Close(), S_OK);
    ID3D12GraphicsCommandList* second = nullptr;
    ASSERT_EQ(m_device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, m_allocator, nullptr, &second), S_OK);
    // BindAll records into m_list, so the second list is swapped in for it and swapped out again
    // afterwards. From then on m_list is the first list once more, which Reset and TearDown rely
    // on.
    std::swap(second, m_list);
    BindAll();
    m_list->DrawIndexedInstanced(12, 1, 0, 0, 0);
    std::swap(second, m_list);
    ASSERT_EQ(second->Close(), S_OK);
    // Released after the draw was recorded and before the queue runs it. Recording therefore
    // succeeds, and the missing target can be noticed only during execution.
    doomed->Release();

    ID3D12CommandList* lists[] = {m_list, second};
    m_queue->ExecuteCommandLists(2, lists);
    D3D12Test::FlushQueues();
    const std::vector<D3D12Test::DrawLogEntry> log = D3D12Test::TakeDrawLog();
    ASSERT_EQ(log.size(), 3u);
    // The draw of 6 is missing. 3 and 9 come from the first list, on both sides of the refused
    // draw, and 12 comes from the second.
    const UINT counts[] = {3, 9, 12};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(log[i].count, counts[i]) << i;
        EXPECT_EQ(log[i].targets[0], m_target) << i;
    }
    const std::vector<std::string> errors = D3D12Test::TakeDeviceErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("render target no longer exists"), std::string::npos) << errors[0];
    second->Release();
    ASSERT_EQ(m_list->Reset(m_allocator, nullptr), S_OK);
}

// A program that never reads the log (the game) would hold its capacity of entries, 23 MB,
// for nothing: the draws before the first take are not kept, those after it are.
class DrawLogNeverTakenTest : public DrawLogTest
{
protected:
    // Set in the constructor because SetUp, which reads it, runs right after construction.
    DrawLogNeverTakenTest() { m_resetFirst = false; }
};
// Whether the log was ever taken is a fact about the process, so a take by another test running
// earlier in it would change the result of this suite.
AUREVANT_OWN_PROCESS_SUITE(DrawLogNeverTakenTest);

TEST_F(DrawLogNeverTakenTest, DrawsBeforeTheFirstTakeAreNotKept)
{
    BindAll();
    m_list->DrawIndexedInstanced(3, 1, 0, 0, 0);
    Run();
    // This take finds nothing and at the same time starts the keeping, which is why the same draw
    // recorded again below is logged.
    EXPECT_TRUE(D3D12Test::TakeDrawLog().empty());
    BindAll();
    m_list->DrawIndexedInstanced(3, 1, 0, 0, 0);
    Run();
    EXPECT_EQ(D3D12Test::TakeDrawLog().size(), 1u);
}

TEST_F(DrawLogTest, DiscardFillsAVisiblePattern)
{
    ID3D12Resource* buffer = Buffer(32);
    // A null region discards the whole resource, so all 32 bytes must carry the pattern. The fill
    // happens when the queue runs the list, hence the read after Run.
    m_list->DiscardResource(buffer, nullptr);
    Run();
    uint8_t bytes[32] = {};
    ASSERT_TRUE(D3D12Test::ReadResourceBytes(buffer, 0, bytes, sizeof(bytes)));
    for (uint8_t byte : bytes)
        EXPECT_EQ(byte, 0xCD);
    // Not one of the fixture's members, so TearDown does not release it.
    buffer->Release();
}

TEST_F(DrawLogTest, VertexBufferStrideMustMatchTheInputLayout)
{
    // Position (12 bytes) then an appended half2 (4): the layout spans 16 bytes per vertex.
    const D3D12_ROOT_SIGNATURE_DESC withInput{0, nullptr, 0, nullptr,
                                              D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT};
    ID3DBlob* blob = nullptr;
    ASSERT_EQ(D3D12SerializeRootSignature(&withInput, D3D_ROOT_SIGNATURE_VERSION_1_0, &blob, nullptr), S_OK);
    ID3D12RootSignature* root = nullptr;
    ASSERT_EQ(m_device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(), &root), S_OK);
    blob->Release();
    // The first two elements share slot 0: 12 bytes at offset 0, then 4 appended at offset 12, 16
    // in all. The colour is in slot 1 and must not add to slot 0's stride.
    const D3D12_INPUT_ELEMENT_DESC elements[] = {
        {"POSITION", 0, DXGI_FORMAT(6), 0, 0, D3D12_INPUT_CLASSIFICATION(0), 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R16G16_FLOAT, 0, D3D12_APPEND_ALIGNED_ELEMENT, D3D12_INPUT_CLASSIFICATION(0), 0},
        {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 1, 0, D3D12_INPUT_CLASSIFICATION(0), 0}, // another slot
    };
    D3D12_GRAPHICS_PIPELINE_STATE_DESC graphics{};
    graphics.pRootSignature = root;
    graphics.VS = {m_vertex.data(), m_vertex.size()};
    graphics.PS = {m_pixel.data(), m_pixel.size()};
    graphics.InputLayout = {elements, 3};
    graphics.SampleMask = 0xFFFFFFFF;
    graphics.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
    graphics.NumRenderTargets = 1;
    graphics.RTVFormats[0] = DXGI_FORMAT_R8G8B8A8_UNORM;
    graphics.SampleDesc = {1, 0};
    graphics.NodeMask = 1;
    ID3D12PipelineState* pipeline = nullptr;
    ASSERT_EQ(m_device->CreateGraphicsPipelineState(&graphics, &pipeline), S_OK);
    D3D12Test::PipelineStateCopy copy{};
    ASSERT_TRUE(D3D12Test::GetPipelineStateCopy(pipeline, copy));
    EXPECT_EQ(copy.vertexStride, 16u);

    const struct
    {
        UINT stride;
        bool indexed;
        // The stride must be equal, not merely large enough: 20 is refused like 12 and 0. Three
        // vertices fit the 64 bytes at 20 (60) and at 12 (36), so these refusals come from the
        // stride and not from the range. Both indexed and plain draws are covered.
        bool draws;
    } cases[] = {{16, false, true}, {16, true, true}, {20, false, false}, {12, true, false}, {0, false, false}};
    for (const auto& c : cases)
    {
        BindAll();
        // Replaces the root signature and pipeline that BindAll has just set, and leaves its other
        // bindings in place.
        m_list->SetGraphicsRootSignature(root);
        m_list->SetPipelineState(pipeline);
        const D3D12_VERTEX_BUFFER_VIEW vertices{m_indices->GetGPUVirtualAddress(), 64, c.stride};
        // Slot 1 stays unbound although the layout reads it. The cases with stride 16 still expect
        // no error.
        m_list->IASetVertexBuffers(0, 1, &vertices);
        if (c.indexed)
            m_list->DrawIndexedInstanced(3, 1, 0, 0, 0);
        else
            m_list->DrawInstanced(3, 1, 0, 0);
        Run();
        EXPECT_EQ(D3D12Test::TakeDrawLog().size(), c.draws ? 1u : 0u) << "stride " << c.stride;
        const std::vector<std::string> errors = D3D12Test::TakeDeviceErrors();
        if (c.draws)
            EXPECT_TRUE(errors.empty()) << "stride " << c.stride;
        else
        {
            ASSERT_EQ(errors.size(), 1u) << "stride " << c.stride;
            EXPECT_NE(errors[0].find("the input layout's 16"), std::string::npos) << errors[0];
        }
    }
    // Without a vertex buffer the layout's stride is not asked for.
    BindAll();
    m_list->SetGraphicsRootSignature(root);
    m_list->SetPipelineState(pipeline);
    m_list->DrawInstanced(3, 1, 0, 0);
    Run();
    EXPECT_EQ(D3D12Test::TakeDrawLog().size(), 1u);
    pipeline->Release();
    root->Release();
}

TEST_F(DrawLogTest, TextureTableEntriesTheProgramsReadMustHoldDescriptors)
{
    // Root parameter 1 is a table of four views; the pixel program reads entries 0 and 2, the
    // kernel entry 3.
    const D3D12_DESCRIPTOR_RANGE range{D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 4, 0, 0, 0};
    D3D12_ROOT_PARAMETER parameters[2]{};
    parameters[0].ParameterType = D3D12_ROOT_PARAMETER_TYPE_CBV;
    parameters[1].ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
    parameters[1].DescriptorTable = {1, &range};
    const D3D12_ROOT_SIGNATURE_DESC desc{2, parameters, 0, nullptr, D3D12_ROOT_SIGNATURE_FLAGS(0)};
    ID3DBlob* blob = nullptr;
    ASSERT_EQ(D3D12SerializeRootSignature(&desc, D3D_ROOT_SIGNATURE_VERSION_1_0, &blob, nullptr), S_OK);
    ID3D12RootSignature* root = nullptr;
    ASSERT_EQ(m_device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(), &root), S_OK);
    blob->Release();
    const auto reading = [](uint8_t stage, uint32_t entries) {
        D3D12ShaderBlob::Shader shader;
        shader.stage = stage;
        shader.outputCount = 1;
        shader.textureTable = 1;
        shader.textureEntries = entries;
        return D3D12ShaderBlob::Write(shader);
    };
    // The entries are a bit mask: 0x5 has bits 0 and 2 set, 0x8 has bit 3.
    const std::vector<uint8_t> pixel = reading(D3D12ShaderBlob::kPixel, 0x5);
    const std::vector<uint8_t> kernel = reading(D3D12ShaderBlob::kCompute, 0x8);
    D3D12_GRAPHICS_PIPELINE_STATE_DESC graphics{};
    graphics.pRootSignature = root;
    graphics.VS = {m_vertex.data(), m_vertex.size()};
    graphics.PS = {pixel.data(), pixel.size()};
    graphics.SampleMask = 0xFFFFFFFF;
    graphics.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
    graphics.NumRenderTargets = 1;
    graphics.RTVFormats[0] = DXGI_FORMAT_R8G8B8A8_UNORM;
    graphics.SampleDesc = {1, 0};
    graphics.NodeMask = 1;
    ID3D12PipelineState* pipeline = nullptr;
    ASSERT_EQ(m_device->CreateGraphicsPipelineState(&graphics, &pipeline), S_OK);
    D3D12_COMPUTE_PIPELINE_STATE_DESC compute{};
    compute.pRootSignature = root;
    compute.CS = {kernel.data(), kernel.size()};
    compute.NodeMask = 1;
    ID3D12PipelineState* computePipeline = nullptr;
    ASSERT_EQ(m_device->CreateComputePipelineState(&compute, &computePipeline), S_OK);
    // A program reading through a parameter the root signature lacks is refused up front.
    const std::vector<uint8_t> beyond = [] {
        D3D12ShaderBlob::Shader shader;
        shader.stage = D3D12ShaderBlob::kPixel;
        // The root signature has parameters 0 and 1, so 2 is the first index past its end.
        shader.textureTable = 2;
        shader.textureEntries = 1;
        return D3D12ShaderBlob::Write(shader);
    }();
    // The description is used again with just the pixel program exchanged, so the refusal can only
    // come from that program.
    graphics.PS = {beyond.data(), beyond.size()};
    ID3D12PipelineState* refused = nullptr;
    EXPECT_EQ(m_device->CreateGraphicsPipelineState(&graphics, &refused), E_INVALIDARG);
    EXPECT_EQ(refused, nullptr);
    // Taken here so that the cases below can count their errors from zero.
    const std::vector<std::string> refusal = D3D12Test::TakeDeviceErrors();
    ASSERT_EQ(refusal.size(), 1u);
    EXPECT_NE(refusal[0].find("root parameter 2"), std::string::npos) << refusal[0];

    const UINT step = m_device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
    // GPU handle of a table that begins at the given heap entry. Moving the start shifts which
    // heap entries the programs see: entry 2 of table(1) is heap entry 3.
    const auto table = [&](uint32_t first) {
        return D3D12_GPU_DESCRIPTOR_HANDLE{m_visibleHeap->GetGPUDescriptorHandleForHeapStart().ptr + first * step};
    };
    // Writes a view of no resource. It counts as a descriptor, unlike an entry that was never
    // written. With a null resource the description has to be given, since there is nothing to
    // derive format and dimension from.
    const auto nullView = [&](uint32_t entry) {
        D3D12_SHADER_RESOURCE_VIEW_DESC view{};
        view.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
        view.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
        view.Texture2D.MipLevels = 1;
        m_device->CreateShaderResourceView(nullptr, &view,
                                           {m_visibleHeap->GetCPUDescriptorHandleForHeapStart().ptr + entry * step});
    };
    // The heap's eight entries: 0, 2 and 6 hold null views, the others nothing.
    nullView(0);
    nullView(2);
    // Filled so that a table at 6 passes for entry 0 (heap 6) and fails for entry 2 alone, which
    // would be heap 8 of 0 to 7.
    nullView(6);
    const struct
    {
        const char* what;
        bool dispatch;
        bool setTable;
        uint32_t first;
        // The expected heap entries are the table's start plus the entry read. A table at 0 runs
        // although heap entries 1 and 3 are empty, because the pixel program does not read them.
        // For the kernel, a start of 2 gives 2 + 3 = 5, also empty. With a table at 1 both reads
        // fail, and the one error names the first.
        const char* error; // null: runs
    } cases[] = {
        {"entries 0 and 2 hold (null) views", false, true, 0, nullptr},
        {"no table set", false, false, 0, "no table is set there"},
        {"table at 1: entry 0 is 1, entry 2 is 3, empty", false, true, 1, "entry 0 (root parameter 1) holds no"},
        {"table at 6: entry 2 lies past the heap", false, true, 6, "entry 2 lies past its heap"},
        {"kernel reads entry 3, empty", true, true, 0, "entry 3 (root parameter 1) holds no descriptor"},
        {"kernel through a table at 2", true, true, 2, "entry 3 (root parameter 1) holds no descriptor"},
    };
    for (const auto& c : cases)
    {
        BindAll();
        if (c.dispatch)
        {
            m_list->SetComputeRootSignature(root);
            m_list->SetPipelineState(computePipeline);
            if (c.setTable)
                m_list->SetComputeRootDescriptorTable(1, table(c.first));
            m_list->Dispatch(1, 1, 1);
        }
        else
        {
            m_list->SetGraphicsRootSignature(root);
            m_list->SetPipelineState(pipeline);
            if (c.setTable)
                m_list->SetGraphicsRootDescriptorTable(1, table(c.first));
            m_list->DrawIndexedInstanced(3, 1, 0, 0, 0);
        }
        Run();
        EXPECT_EQ(D3D12Test::TakeDrawLog().size(), c.error ? 0u : 1u) << c.what;
        const std::vector<std::string> errors = D3D12Test::TakeDeviceErrors();
        if (!c.error)
            EXPECT_TRUE(errors.empty()) << c.what;
        else
        {
            ASSERT_EQ(errors.size(), 1u) << c.what;
            EXPECT_NE(errors[0].find(c.error), std::string::npos) << c.what << ": " << errors[0];
        }
    }
    // A table changed between two draws of one list is checked again.
    BindAll();
    m_list->SetGraphicsRootSignature(root);
    m_list->SetPipelineState(pipeline);
    m_list->SetGraphicsRootDescriptorTable(1, table(0));
    // The two equal draws pass with the table at 0. The third, equal in its arguments, is refused
    // because its table begins at the empty heap entry 1. That gives two entries and one error.
    m_list->DrawIndexedInstanced(3, 1, 0, 0, 0);
    m_list->DrawIndexedInstanced(3, 1, 0, 0, 0);
    m_list->SetGraphicsRootDescriptorTable(1, table(1));
    m_list->DrawIndexedInstanced(3, 1, 0, 0, 0);
    Run();
    EXPECT_EQ(D3D12Test::TakeDrawLog().size(), 2u);
    EXPECT_EQ(D3D12Test::TakeDeviceErrors().size(), 1u);
    // Filling entry 3 lets the kernel run.
    nullView(3);
    BindAll();
    m_list->SetComputeRootSignature(root);
    m_list->SetPipelineState(computePipeline);
    m_list->SetComputeRootDescriptorTable(1, table(0));
    m_list->Dispatch(1, 1, 1);
    Run();
    EXPECT_EQ(D3D12Test::TakeDrawLog().size(), 1u);
    // Setting the same table again checks it again: its entries may have been written since.
    BindAll();
    m_list->SetGraphicsRootSignature(root);
    m_list->SetPipelineState(pipeline);
    m_list->SetGraphicsRootDescriptorTable(1, table(0));
    m_list->DrawIndexedInstanced(3, 1, 0, 0, 0);
    // Copies the empty heap entry 1 over entry 0 while the list is still being recorded. The first
    // draw is expected to run all the same, so the entries are checked during recording: a check
    // made in Run would find entry 0 empty for both draws.
    m_device->CopyDescriptorsSimple(1, {m_visibleHeap->GetCPUDescriptorHandleForHeapStart().ptr},
                                    {m_visibleHeap->GetCPUDescriptorHandleForHeapStart().ptr + step},
                                    D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV); // entry 0 now empty
    // The handle is the same as before. Treating this as no change would let the next draw fold
    // into the previous one and miss the emptied entry.
    m_list->SetGraphicsRootDescriptorTable(1, table(0));
    m_list->DrawIndexedInstanced(3, 1, 0, 0, 0);
    Run();
    EXPECT_EQ(D3D12Test::TakeDrawLog().size(), 1u);
    const std::vector<std::string> emptied = D3D12Test::TakeDeviceErrors();
    ASSERT_EQ(emptied.size(), 1u);
    EXPECT_NE(emptied[0].find("entry 0 (root parameter 1) holds no descriptor"), std::string::npos) << emptied[0];
    computePipeline->Release();
    pipeline->Release();
    root->Release();
}

// Lists keep one binding record per change and fold equal draws in a row: the log must still
// hold every draw, with the bindings of its moment, in the order recorded.
TEST_F(DrawLogTest, RunsOfEqualDrawsAreLoggedOneByOneWithTheirBindings)
{
    D3D12Test::TakeRecordedCallCount();
    BindAll();
    const FLOAT black[4] = {};
    for (int i = 0; i < 3; ++i)
        m_list->DrawIndexedInstanced(3, 1, 0, 0, 0);
    // A clear leaves no entry in the draw log, so the draw after it becomes log[3], directly
    // behind the three equal ones.
    m_list->ClearRenderTargetView(Rtv(0), black, 0, nullptr);
    m_list->DrawIndexedInstanced(3, 1, 0, 0, 0);
    // Writes the value 7 to root parameter 1 at offset 0. It stays in force, so both the draw of 3
    // and the draw of 6 that follow must carry it.
    m_list->SetGraphicsRoot32BitConstant(1, 7, 0);
    m_list->DrawIndexedInstanced(3, 1, 0, 0, 0);
    m_list->DrawIndexedInstanced(6, 1, 0, 0, 0);
    m_list->SetComputeRootSignature(m_root);
    m_list->SetPipelineState(m_computePipeline);
    m_list->Dispatch(2, 1, 1);
    m_list->Dispatch(2, 1, 1);
    m_list->Dispatch(1, 3, 1);
    // Besides the ten bindings there are three draws, the clear, a draw, the constant, two draws,
    // two compute bindings and three dispatches, 13 in all. Folded draws count in full.
    EXPECT_EQ(D3D12Test::TakeRecordedCallCount(), 10u + 13u) << "bindings, then draws and the rest";
    Run();

    const std::vector<D3D12Test::DrawLogEntry> log = D3D12Test::TakeDrawLog();
    ASSERT_EQ(log.size(), 9u);
    // Entry by entry: three equal draws, the one after the clear, the one after the constant, and
    // the draw of 6.
    const UINT counts[] = {3, 3, 3, 3, 3, 6};
    const UINT constants[] = {0, 0, 0, 0, 7, 7};
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(log[i].kind, D3D12Test::DrawLogEntry::DrawIndexed) << i;
        EXPECT_EQ(log[i].count, counts[i]) << i;
        EXPECT_EQ(log[i].constants[1], constants[i]) << i;
        EXPECT_EQ(log[i].targets[0], m_target) << i;
        EXPECT_EQ(log[i].pipeline, m_pipeline) << i;
    }
    const UINT groups[3][3] = {{2, 1, 1}, {2, 1, 1}, {1, 3, 1}};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(log[6 + i].kind, D3D12Test::DrawLogEntry::Dispatch);
        EXPECT_EQ(log[6 + i].pipeline, m_computePipeline);
        EXPECT_EQ(log[6 + i].count, 0u) << "a dispatch logs groups only";
        for (size_t axis = 0; axis < 3; ++axis)
            EXPECT_EQ(log[6 + i].groups[axis], groups[i][axis]) << i << ", " << axis;
    }

    // Calls counted by a list are kept when it is destroyed before anyone asks.
    ID3D12GraphicsCommandList* other = nullptr;
    // The count was last taken before Run, so closing, executing and resetting m_list lie in
    // between. They must add nothing to the total below, and neither must the Close of this list:
    // the two bindings are what is counted.
    ASSERT_EQ(m_device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, m_allocator, nullptr, &other), S_OK);
    other->SetGraphicsRootSignature(m_root);
    other->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    other->Close();
    other->Release();
    EXPECT_EQ(D3D12Test::TakeRecordedCallCount(), 2u);
}

// A program that never takes the log (the client itself) must not grow it without end: the
// log keeps the first draws up to its capacity and starts again after a take.
TEST_F(DrawLogTest, TheLogKeepsItsFirstDrawsUpToItsCapacity)
{
    BindAll();
    // Equal draws fold into one recorded call, so a list of this size costs little.
    for (size_t i = 0; i < D3D12Test::kDrawLogCapacity + 5; ++i)
        m_list->DrawIndexedInstanced(3, 1, 0, 0, 0);
    // A different count serves as a marker. If the log dropped its oldest entries instead, this
    // draw would be the last one in it.
    m_list->DrawIndexedInstanced(6, 1, 0, 0, 0);
    Run();
    const std::vector<D3D12Test::DrawLogEntry> full = D3D12Test::TakeDrawLog();
    ASSERT_EQ(full.size(), D3D12Test::kDrawLogCapacity);
    EXPECT_EQ(full.front().count, 3u);
    EXPECT_EQ(full.back().count, 3u) << "draws past the capacity are the ones dropped";

    // The take has emptied the log, so there is room again and this draw is kept.
    BindAll();
    m_list->DrawIndexedInstanced(9, 1, 0, 0, 0);
    Run();
    const std::vector<D3D12Test::DrawLogEntry> next = D3D12Test::TakeDrawLog();
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].count, 9u);
}

// A draw equal to the one before folds into it only while nothing it reads changed: every
// change between two equal draws reaches the second's log entry, and the checks still run.
TEST_F(DrawLogTest, AChangeBetweenTwoEqualDrawsReachesTheSecondDraw)
{
    const UINT step = m_device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
    const uint64_t heapStart = m_visibleHeap->GetGPUDescriptorHandleForHeapStart().ptr;
    const uint64_t address = m_indices->GetGPUVirtualAddress();
    using Entry = D3D12Test::DrawLogEntry;
    // One binding change between two equal draws. changed receives the log entries before and
    // after it and checks both values, so that a change leaking back into the first entry fails as
    // well.
    struct Case
    {
        const char* what;
        std::function<void(ID3D12GraphicsCommandList*)> change;
        std::function<bool(const Entry&, const Entry&)> changed; // first, second
    };
    // The changes leave the draw valid, so each run logs all its draws: the smaller index buffer
    // of 32 bytes still holds 16 indices for a draw of 3, and the pipeline's programs name no
    // texture entries, so a moved table is not refused. In the last case nothing changes in
    // effect, and the two entries must be identical byte for byte.
    const Case cases[] = {
        {"constant buffer",
         [&](ID3D12GraphicsCommandList* l) { l->SetGraphicsRootConstantBufferView(0, address + 256); },
         [&](const Entry& a, const Entry& b) {
             // 256 is the alignment D3D12 demands of constant buffer addresses, so this is the
             // next address that can be bound.
             return a.constantBuffers[0] == address && b.constantBuffers[0] == address + 256;
         }},
        {"root constant", [](ID3D12GraphicsCommandList* l) { l->SetGraphicsRoot32BitConstant(1, 9, 0); },
         [](const Entry& a, const Entry& b) { return a.constants[1] == 0 && b.constants[1] == 9; }},
        {"table", [&](ID3D12GraphicsCommandList* l) { l->SetGraphicsRootDescriptorTable(2, {heapStart + step}); },
         [&](const Entry& a, const Entry& b) { return a.tables[2] == heapStart && b.tables[2] == heapStart + step; }},
        {"topology", [](ID3D12GraphicsCommandList* l) { l->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_LINELIST); },
         [](const Entry& a, const Entry& b) {
             return a.topology == D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST && b.topology == D3D_PRIMITIVE_TOPOLOGY_LINELIST;
         }},
        {"index buffer",
         [&](ID3D12GraphicsCommandList* l) {
             const D3D12_INDEX_BUFFER_VIEW smaller{address, 32, DXGI_FORMAT_R16_UINT};
             l->IASetIndexBuffer(&smaller);
         },
         [](const Entry& a, const Entry& b) {
             return a.indexBuffer.SizeInBytes == 64 && b.indexBuffer.SizeInBytes == 32;
         }},
        {"viewport",
         [](ID3D12GraphicsCommandList* l) {
             const D3D12_VIEWPORT half{0, 0, 8, 8, 0, 1};
             l->RSSetViewports(1, &half);
         },
         [](const Entry& a, const Entry& b) { return a.viewport.Width == 16.0f && b.viewport.Width == 8.0f; }},
        {"scissor",
         [](ID3D12GraphicsCommandList* l) {
             const D3D12_RECT half{0, 0, 8, 8};
             l->RSSetScissorRects(1, &half);
         },
         [](const Entry& a, const Entry& b) { return a.scissor.right == 16 && b.scissor.right == 8; }},
        {"the same values set again",
         [&](ID3D12GraphicsCommandList* l) {
             l->SetGraphicsRootConstantBufferView(0, address);
             // 0 is what a constant not yet set reads as in the log, so this repeats the current
             // value.
             l->SetGraphicsRoot32BitConstant(1, 0, 0);
             l->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
         },
         [](const Entry& a, const Entry& b) { return std::memcmp(&a, &b, sizeof(Entry)) == 0; }},
    };
    for (const Case& c : cases)
    {
        BindAll();
        // Discards the ten calls of BindAll, so that the count below covers the three draws and
        // the change.
        D3D12Test::TakeRecordedCallCount();
        m_list->DrawIndexedInstanced(3, 1, 0, 0, 0);
        c.change(m_list);
        m_list->DrawIndexedInstanced(3, 1, 0, 0, 0);
        // Checks the other direction: after the change, an equal draw must take over the new
        // bindings and not those of the first.
        m_list->DrawIndexedInstanced(3, 1, 0, 0, 0);
        // Read before Run, so calls are counted as they are recorded. Three draws and at least one
        // change give 4 or more; the last case makes three changes and so 6 calls.
        const uint64_t calls = D3D12Test::TakeRecordedCallCount();
        Run();
        const std::vector<Entry> log = D3D12Test::TakeDrawLog();
        ASSERT_EQ(log.size(), 3u) << c.what;
        EXPECT_TRUE(c.changed(log[0], log[1])) << c.what;
        // Compares the raw bytes, padding included, so entries have to be filled the same way down
        // to the last byte.
        EXPECT_EQ(std::memcmp(&log[1], &log[2], sizeof(Entry)), 0) << c.what << ": the third as the second";
        EXPECT_GE(calls, 4u) << c.what << ": every call counted, folded or not";
    }

    // The checks run again after a change: a smaller index buffer refuses the same draw.
    BindAll();
    m_list->DrawIndexedInstanced(30, 1, 0, 0, 0);
    // 8 bytes are 4 indices, too few for the 30 that passed with the full buffer just before.
    const D3D12_INDEX_BUFFER_VIEW tiny{address, 8, DXGI_FORMAT_R16_UINT};
    m_list->IASetIndexBuffer(&tiny);
    m_list->DrawIndexedInstanced(30, 1, 0, 0, 0);
    // A non-indexed draw of the same numbers is a draw of its own kind.
    m_list->DrawInstanced(3, 1, 0, 0);
    m_list->DrawInstanced(3, 1, 0, 0);
    // The steps of Run are written out because a draw has to be attempted between Close and
    // execution.
    ASSERT_EQ(m_list->Close(), S_OK);
    m_list->DrawInstanced(3, 1, 0, 0); // after Close: refused, not folded into the one before
    ID3D12CommandList* list = m_list;
    m_queue->ExecuteCommandLists(1, &list);
    D3D12Test::FlushQueues();
    ASSERT_EQ(m_list->Reset(m_allocator, nullptr), S_OK);
    const std::vector<Entry> log = D3D12Test::TakeDrawLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].kind, Entry::DrawIndexed);
    EXPECT_EQ(log[1].kind, Entry::Draw);
    EXPECT_EQ(log[2].kind, Entry::Draw);
    const std::vector<std::string> errors = D3D12Test::TakeDeviceErrors();
    // In the order the calls were made: the index range first, then the draw on the closed list.
    // The refused indexed draw does not stop the two plain draws recorded after it.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("pass the index buffer"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("DrawInstanced: the command list is closed"), std::string::npos) << errors[1];
}
} // namespace

#pragma once
// A command stream: the recorded commands of one drawing subsystem for a frame. Recording
// is plain stores into arrays sized at creation; it touches no device object. One thread
// records a stream at a time; Submit may be called from any thread.
//
// Set functions return the record's index, or kNoRecord when the record was refused (a
// full array or a bad descriptor; the refusal is written to "Renderer.log").
#include <cstdint>

#include "Graphics/CommandRecords.h"

namespace Graphics
{

class CommandStreamNode;

class CommandStream
{
public:
    // A CommandStreamD3D12, or null when it cannot be allocated. The creator number is the
    // creating thread's index; the stream does not use it.
    static CommandStream* Create(const CommandStreamDesc& desc, uint32_t creator);
    static void Destroy(CommandStream* stream);

    uint32_t BeginCommandSet(const CommandSetDesc& desc, const char* name);
    uint32_t BeginCommandSet(uint16_t pipelineTemplate, uint8_t targetCount, const uint16_t* targets,
                             uint16_t depthTarget, const float* viewport, uint8_t reserved, const char* name,
                             uint32_t flags);
    uint32_t EndCommandSet();
    uint32_t BeginDispatchSet(const DispatchSetDesc& desc, const char* name);
    uint32_t BeginDispatchSet(const char* name, uint32_t flags, uint16_t queue);
    uint32_t BeginDispatchSet(const char* name);
    uint32_t EndDispatchSet();

    void SetResource(uint16_t slot, uint16_t handle);
    void SetResourceRange(uint32_t firstPair, uint32_t count);
    void SetClearValues(uint32_t flags, const float color[4], float depth, uint8_t stencil);

    uint8_t* AllocateConstantData(uint16_t size);
    void Draw(uint32_t state, uint16_t shaderSet, uint16_t method);
    void DrawInstanced(uint32_t state, uint16_t shaderSet, uint16_t method, uint32_t startInstance,
                       uint16_t instanceCount);
    void AddNodeDraws(uint16_t node, uint32_t maskA, uint32_t maskB);
    void AddNodeDrawRange(uint16_t node, uint32_t maskA, uint32_t firstDraw, uint32_t drawCount);

    uint16_t AddDispatchDesc(const DispatchDesc& desc);
    void Dispatch(uint16_t dispatchDesc, uint16_t programSet, uint16_t method);
    virtual uint32_t AddStateRecord(const DrawState& state) = 0;
    virtual bool ValidateState(uint32_t state, uint16_t shaderSet, uint16_t method) = 0;

    uint32_t ClearDS(uint16_t target, float depth, uint8_t stencil);
    uint32_t ClearRT(uint16_t target, const float color[4]);
    // Integer values, or the bits of four floats when integer is false.
    uint32_t ClearUAV(uint16_t resource, bool integer, const uint32_t values[4]);
    uint32_t CopyRenderTexture(const CopyRenderTextureDesc& desc);
    uint32_t CopyRenderTexture(uint16_t source, uint16_t destination);
    void CopyResource(const CopyResourceDesc& desc);
    uint32_t GenerateMips(const GenerateMipsDesc& desc);
    uint32_t GenerateMips(uint16_t texture);
    uint32_t TextureReconstruct(const TextureReconstructDesc& desc);
    uint32_t ResolveRenderTexture(uint16_t source, uint16_t destination, uint32_t format);
    // 0 and nothing recorded when the upload space cannot grow.
    uint32_t UpdateSubresource(const UpdateSubresourceDesc& desc);
    uint32_t UpdateSubresource(uint16_t target, uint32_t subresource, uint32_t left, uint32_t top, uint32_t right,
                               uint32_t bottom, const void* data, uint32_t sourcePitch, uint32_t elementSize);
    uint32_t InsertGPUFence(uint16_t waitQueue, uint16_t signalQueue, const char* name);

    void Submit(uint32_t index);
    void SubmitAll();
    // Frame end, called by the renderer only. Arrays keep their capacity.
    void Reset();

    // Read access for the frame's translation and for tests.
    const CommandSet* GetSets() const { return m_sets; }
    uint32_t GetSetCount() const { return m_setCount; }
    uint32_t GetSetCapacity() const { return m_setCapacity; }
    const DrawRange* GetRanges() const { return m_ranges; }
    uint32_t GetRangeCount() const { return m_rangeCount; }
    uint32_t GetRangeCapacity() const { return m_rangeCapacity; }
    const DispatchRecord* GetDispatches() const { return m_dispatches; }
    uint32_t GetDispatchCount() const { return m_dispatchCount; }
    const DispatchDesc* GetDispatchDescs() const { return m_dispatchDescs; }
    uint32_t GetDispatchDescCount() const { return m_dispatchDescCount; }
    uint32_t GetStateCount() const { return m_stateCount; }
    uint32_t GetStateCapacity() const { return m_stateCapacity; }
    CommandStreamNode* GetNode() const { return m_node; }
    uint32_t GetDrawCount() const { return m_drawCount; }
    uint32_t GetFlushedDrawCount() const { return m_flushedDrawCount; }
    uint32_t GetBindingPairCount() const { return m_pairCount; }
    uint32_t GetUploadCapacity() const { return m_uploadCapacity; }
    uint32_t GetUploadUsed() const { return static_cast<uint32_t>(m_uploadCursor - m_uploadBase); }
    const uint8_t* GetLastConstants() const { return m_lastConstants; }
    uint32_t GetLastConstantSize() const { return m_lastConstantSize; }
    bool IsSetOpen() const { return m_open != 0; }

protected:
    explicit CommandStream(const CommandStreamDesc& desc);
    virtual ~CommandStream();
    // Hooks of the device stream.
    virtual void OnReset() {}
    virtual bool OnRangesGrown(uint32_t newCapacity) = 0;

    uint32_t m_stateCount = 0;
    uint32_t m_stateCapacity = 0;

private:
    CommandSet* OpenRecord(const char* call);
    CommandSet* SingleCommand(CommandKind kind, const char* name, const char* call);
    bool AppendRange(const DrawRange& range, const char* call);
    void FlushDraws();
    uint8_t* TakeUploadSpace(uint32_t size);

    uint32_t m_uploadCapacity = 0;
    uint8_t* m_uploadBase = nullptr;
    CommandStreamNode* m_node = nullptr;
    uint32_t m_flushedDrawCount = 0;
    uint32_t m_drawCount = 0;
    CommandSet* m_sets = nullptr;
    uint32_t m_setCount = 0;
    uint32_t m_setCapacity = 0;
    uint8_t m_open = 0;
    DrawRange* m_ranges = nullptr;
    uint32_t m_rangeCapacity = 0;
    uint32_t m_rangeCount = 0;
    DispatchRecord* m_dispatches = nullptr;
    uint32_t m_dispatchCapacity = 0;
    uint32_t m_dispatchCount = 0;
    DispatchDesc* m_dispatchDescs = nullptr;
    uint32_t m_dispatchDescCount = 0;
    uint32_t m_dispatchDescCapacity = 0;
    uint32_t m_lastConstantSize = 0;
    uint8_t* m_lastConstants = nullptr;
    uint8_t* m_uploadCursor = nullptr;
    uint16_t m_pairSlots[kMaxBindingPairs] = {};
    uint16_t m_pairHandles[kMaxBindingPairs] = {};
    uint32_t m_pairCount = 0;
};

} // namespace Graphics

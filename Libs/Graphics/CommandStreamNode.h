#pragma once
// A memory node: draw records plus the constant data they point at. A stream owns one for
// its own draws; subsystems that record from several threads keep one node per thread and
// splice their draws into a stream as ranges.
#include <cstdint>

#include "Graphics/CommandRecords.h"

namespace Graphics
{

class CommandStreamNode
{
public:
    explicit CommandStreamNode(const CommandStreamNodeDesc& desc, uint16_t slot);
    virtual ~CommandStreamNode();
    CommandStreamNode(const CommandStreamNode&) = delete;
    CommandStreamNode& operator=(const CommandStreamNode&) = delete;

    // False when the draw was not recorded (state or shader set 0, or the node is full).
    bool AddDraw(uint32_t state, uint16_t shaderSet, uint16_t method, uint32_t maskA, uint32_t maskB,
                 uint16_t reserved);
    bool AddDrawInstanced(uint32_t state, uint16_t shaderSet, uint16_t method, uint32_t startInstance,
                          uint16_t instanceCount, uint32_t maskA);
    // Up to 4096 bytes of constants for the next draws; null beyond (the node is unchanged).
    uint8_t* AllocateConstantData(uint16_t size);
    // By method, shader set, state, constant pointer.
    void SortDraws();
    // Frame end, called by the renderer only. Capacity is kept.
    void Reset();

    uint32_t GetDrawCapacity() const { return m_drawCapacity; }
    uint32_t GetDrawCount() const { return m_drawCount; }
    const DrawRecord* GetDraws() const { return m_draws; }
    uint32_t GetConstantBudget() const { return m_constantBudget; }
    uint32_t GetAllocatedBytes() const { return m_allocatedBytes; }
    uint8_t* GetLastConstants() const { return m_lastConstants; }
    uint16_t GetLastConstantSize() const { return m_lastConstantSize; }
    uint32_t GetMaskASummary() const { return m_maskASummary; }
    uint32_t GetMaskBSummary() const { return m_maskBSummary; }
    uint16_t GetSlot() const { return m_slot; }

    CommandStreamNode* m_next = nullptr; // for users' chains; never read by the node

protected:
    // Drops the frame's constant memory.
    virtual void ResetMemory() = 0;
    // Raw constant memory, 256-byte aligned, or null.
    virtual uint8_t* Allocate(uint32_t size) = 0;

private:
    DrawRecord* NextDrawRecord();

    uint32_t m_drawCapacity = 0;
    uint32_t m_drawCount = 0;
    DrawRecord* m_draws = nullptr;
    uint32_t m_constantBudget = 0;
    uint32_t m_allocatedBytes = 0;
    uint8_t* m_lastConstants = nullptr;
    uint16_t m_lastConstantSize = 0;
    uint32_t m_maskASummary = 0;
    uint32_t m_maskBSummary = 0;
    uint16_t m_slot = 0;
};

} // namespace Graphics

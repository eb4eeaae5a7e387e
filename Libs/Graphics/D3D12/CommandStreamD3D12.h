#pragma once
// The device's stream and node: the stream adds its own draw-state table and one
// prepared-record slot per range; the node draws its constants from 16 KiB pages.
#include <atomic>

#include "Graphics/CommandStream.h"
#include "Graphics/CommandStreamNode.h"

namespace Graphics
{

class CommandStreamD3D12 final : public CommandStream
{
public:
    explicit CommandStreamD3D12(const CommandStreamDesc& desc);
    ~CommandStreamD3D12() override;

    uint32_t AddStateRecord(const DrawState& state) override;
    bool ValidateState(uint32_t state, uint16_t shaderSet, uint16_t method) override;

    const DrawState* GetStateRecords() const { return m_states; }
    // With linked adapters a range is recorded once per node, and each node's record holds
    // that node's descriptor tables: one slot per range and node.
    static constexpr uint32_t kPreparedNodes = 2;
    // The record hybrid submission prepared for a range and node this frame, or null.
    void* GetPreparedRecord(uint32_t range, uint32_t node) const
    {
        return range < m_preparedCount && node < kPreparedNodes ? m_prepared[range * kPreparedNodes + node] : nullptr;
    }
    void SetPreparedRecord(uint32_t range, uint32_t node, void* record)
    {
        if (range < m_preparedCount && node < kPreparedNodes)
        {
            m_prepared[range * kPreparedNodes + node] = record;
            // Jobs of several ranges set their slots at once: a lost raise would leave a
            // record past the mark that the reset does not clear.
            uint32_t used = m_preparedUsed.load(std::memory_order_relaxed);
            while (range >= used && !m_preparedUsed.compare_exchange_weak(used, range + 1, std::memory_order_relaxed))
            {
            }
        }
    }

protected:
    void OnReset() override;
    bool OnRangesGrown(uint32_t newCapacity) override;

private:
    void** m_prepared = nullptr;
    uint32_t m_preparedCount = 0;
    std::atomic<uint32_t> m_preparedUsed{0}; // the slots past it are all null: the reset clears only these
    DrawState* m_states = nullptr;
};

class CommandStreamNodeD3D12 final : public CommandStreamNode
{
public:
    static constexpr uint32_t kPageSize = 16384;
    static constexpr uint32_t kConstantAlignment = 256;

    CommandStreamNodeD3D12(const CommandStreamNodeDesc& desc, uint16_t slot) : CommandStreamNode(desc, slot) {}
    ~CommandStreamNodeD3D12() override = default;

    const uint8_t* GetPage() const { return m_page; }
    uint32_t GetPageOffset() const { return m_offset; }

protected:
    void ResetMemory() override;
    uint8_t* Allocate(uint32_t size) override;

private:
    uint8_t* m_page = nullptr;
    uint32_t m_offset = kPageSize; // the first allocation takes a page
};

} // namespace Graphics

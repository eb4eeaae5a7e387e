/*
 * Gives a command stream its draw-state table and its prepared-record slots, and gives a node
 * constant memory cut from pages. State records are appended and named by index plus
 * kStreamStateBit, which lets a draw tell them from global states. The prepared slots are a flat
 * array with kPreparedNodes entries per range, cleared on reset up to the highest range used.
 */
#include "Graphics/D3D12/CommandStreamD3D12.h"

#include <cstring>
#include <new>

#include "Graphics/NodePageSource.h"
#include "Graphics/Renderer.h"
#include "Platform/Memory.h"

namespace Graphics
{

CommandStream* CommandStream::Create(const CommandStreamDesc& desc, uint32_t /*creator*/)
{
    // The object sits in aligned platform memory, so Destroy has to run the destructor by hand and
    // then free it; a plain delete would not match.
    void* memory = Platform::AllocateAligned(sizeof(CommandStreamD3D12), 16);
    if (memory == nullptr)
        return nullptr;
    return new (memory) CommandStreamD3D12(desc);
}

void CommandStream::Destroy(CommandStream* stream)
{
    if (stream == nullptr)
        return;
    stream->~CommandStream();
    Platform::Free(stream);
}

CommandStreamD3D12::CommandStreamD3D12(const CommandStreamDesc& desc) : CommandStream(desc)
{
    if (GetRangeCapacity() != 0)
    {
        const size_t bytes = size_t(GetRangeCapacity()) * kPreparedNodes * sizeof(void*);
        m_prepared = static_cast<void**>(Platform::AllocateAligned(bytes, 16));
        if (m_prepared != nullptr)
        {
            std::memset(m_prepared, 0, bytes);
            // The count is set only when the memory exists. With it at 0, GetPreparedRecord
            // returns null and SetPreparedRecord does nothing.
            m_preparedCount = GetRangeCapacity();
        }
    }
    if (desc.stateRecords != 0)
    {
        m_states =
            static_cast<DrawState*>(Platform::AllocateAligned(size_t(desc.stateRecords) * sizeof(DrawState), 16));
        if (m_states != nullptr)
            m_stateCapacity = desc.stateRecords;
    }
}

CommandStreamD3D12::~CommandStreamD3D12()
{
    Platform::Free(m_prepared);
    Platform::Free(m_states);
}

uint32_t CommandStreamD3D12::AddStateRecord(const DrawState& state)
{
    // Runs of draws of one kind carry the same state: a record equal to the last one shares
    // its entry. Entries are only read by index and never change once added.
    if (m_stateCount != 0 && std::memcmp(&m_states[m_stateCount - 1], &state, sizeof(DrawState)) == 0)
        return (m_stateCount - 1) | kStreamStateBit;
    if (m_stateCount + 1 > m_stateCapacity)
    {
        // Doubles with a floor of 32: capacity 0 or 10 becomes 32, and 32 becomes 64. Growing
        // moves the table, so a pointer from GetStateRecords is stale afterwards while indices
        // stay good.
        const uint32_t capacity = m_stateCapacity * 2 < 32 ? 32 : m_stateCapacity * 2;
        auto* states = static_cast<DrawState*>(Platform::AllocateAligned(size_t(capacity) * sizeof(DrawState), 16));
        if (states == nullptr)
            return 0;
        if (m_stateCount != 0)
            std::memcpy(states, m_states, size_t(m_stateCount) * sizeof(DrawState));
        Platform::Free(m_states);
        m_states = states;
        m_stateCapacity = capacity;
    }
    m_states[m_stateCount] = state;
    return m_stateCount++ | kStreamStateBit;
}

bool CommandStreamD3D12::ValidateState(uint32_t state, uint16_t shaderSet, uint16_t method)
{
    if ((state & kStreamStateBit) != 0)
        return true;
    return Renderer::ValidateStateBlock(state, shaderSet, method);
}

void CommandStreamD3D12::OnReset()
{
    // Slots are laid out range * 2 + node, so a mark of 3 ranges clears the first 6 pointers.
    const uint32_t used = m_preparedUsed.exchange(0, std::memory_order_relaxed);
    if (m_prepared != nullptr && used != 0)
        std::memset(m_prepared, 0, size_t(used) * kPreparedNodes * sizeof(void*));
}

bool CommandStreamD3D12::OnRangesGrown(uint32_t newCapacity)
{
    const size_t bytes = size_t(newCapacity) * kPreparedNodes * sizeof(void*);
    auto* prepared = static_cast<void**>(Platform::AllocateAligned(bytes, 16));
    if (prepared == nullptr)
        return false;
    std::memset(prepared, 0, bytes);
    if (m_preparedCount != 0)
        std::memcpy(prepared, m_prepared, size_t(m_preparedCount) * kPreparedNodes * sizeof(void*));
    Platform::Free(m_prepared);
    m_prepared = prepared;
    m_preparedCount = newCapacity;
    return true;
}

void CommandStreamNodeD3D12::ResetMemory()
{
    // The page is forgotten, not handed back here. A full offset makes the next allocation take a
    // new page.
    m_page = nullptr;
    m_offset = kPageSize;
}

uint8_t* CommandStreamNodeD3D12::Allocate(uint32_t size)
{
    // Rounds up to 256: 300 becomes 512 and 256 stays 256.
    const uint32_t rounded = (size + kConstantAlignment - 1) & ~(kConstantAlignment - 1);
    if (m_offset + rounded > kPageSize)
    {
        // When no page comes, the old page and offset stay as they were, so a smaller request may
        // still fit.
        uint8_t* page = NodePageSource::TakePage();
        if (page == nullptr)
            return nullptr;
        m_page = page;
        m_offset = 0;
    }
    uint8_t* memory = m_page + m_offset;
    m_offset += rounded;
    return memory;
}

} // namespace Graphics

/*
 * Collects draws into one growing array, each stamped with the constant block allocated most
 * recently. AllocateConstantData comes first: it moves the shared last-constants pointer and size,
 * and draws added afterwards copy both until the next allocation. The draws' masks are merged into
 * two summaries. The raw constant memory comes from the derived class through Allocate and
 * ResetMemory.
 */
#include "Graphics/CommandStreamNode.h"

#include <algorithm>
#include <cstring>

#include "Platform/Memory.h"

namespace Graphics
{

CommandStreamNode::CommandStreamNode(const CommandStreamNodeDesc& desc, uint16_t slot)
    : m_constantBudget(desc.constantBudget), m_slot(slot)
{
    if (desc.drawCapacity != 0)
    {
        m_draws =
            static_cast<DrawRecord*>(Platform::AllocateAligned(size_t(desc.drawCapacity) * sizeof(DrawRecord), 16));
        // After a failed allocation the capacity stays 0, and the first draw tries again with 64
        // records.
        if (m_draws != nullptr)
            m_drawCapacity = desc.drawCapacity;
    }
}

CommandStreamNode::~CommandStreamNode()
{
    Platform::Free(m_draws);
}

// Returns the slot at m_drawCount without counting it; the caller fills it and then increments.
// Growth moves the array, so pointers obtained earlier from GetDraws go stale.
DrawRecord* CommandStreamNode::NextDrawRecord()
{
    if (m_drawCount == m_drawCapacity)
    {
        if (m_drawCapacity >= kMaxNodeDraws)
            return nullptr;
        // Grows 0, 64, 128, 256 and so on, cut off at kMaxNodeDraws.
        const uint32_t capacity = m_drawCapacity == 0 ? 64 : std::min(m_drawCapacity * 2, kMaxNodeDraws);
        auto* draws = static_cast<DrawRecord*>(Platform::AllocateAligned(size_t(capacity) * sizeof(DrawRecord), 16));
        if (draws == nullptr)
            return nullptr;
        if (m_drawCount != 0)
            std::memcpy(draws, m_draws, size_t(m_drawCount) * sizeof(DrawRecord));
        Platform::Free(m_draws);
        m_draws = draws;
        m_drawCapacity = capacity;
    }
    return &m_draws[m_drawCount];
}

bool CommandStreamNode::AddDraw(uint32_t state, uint16_t shaderSet, uint16_t method, uint32_t maskA, uint32_t maskB,
                                uint16_t reserved)
{
    if (state == 0 || shaderSet == 0)
        return false;
    DrawRecord* draw = NextDrawRecord();
    if (draw == nullptr)
        return false;
    *draw = DrawRecord{state, maskA, maskB, method, shaderSet, m_lastConstants, m_lastConstantSize, 0, 1, reserved};
    ++m_drawCount;
    m_maskASummary |= maskA;
    m_maskBSummary |= maskB;
    return true;
}

bool CommandStreamNode::AddDrawInstanced(uint32_t state, uint16_t shaderSet, uint16_t method, uint32_t startInstance,
                                         uint16_t instanceCount, uint32_t maskA)
{
    if (state == 0 || shaderSet == 0)
        return false;
    DrawRecord* draw = NextDrawRecord();
    if (draw == nullptr)
        return false;
    *draw = DrawRecord{
        state,         maskA, 0xFFFFFFFFu, method, shaderSet, m_lastConstants, m_lastConstantSize, startInstance,
        instanceCount, 0};
    ++m_drawCount;
    m_maskASummary |= maskA;
    // No mask B is passed in, so the record and the summary both get all bits.
    m_maskBSummary = 0xFFFFFFFFu;
    return true;
}

uint8_t* CommandStreamNode::AllocateConstantData(uint16_t size)
{
    // Rounds up to a multiple of 16: 100 becomes 112, while 112 stays 112.
    const uint32_t rounded = (uint32_t(size) + 15u) & ~15u;
    if (rounded > kMaxConstantAllocation)
        return nullptr;
    m_allocatedBytes += rounded;
    m_lastConstantSize = static_cast<uint16_t>(rounded);
    m_lastConstants = Allocate(rounded);
    return m_lastConstants;
}

// std::sort is not stable, so draws equal in all four keys may end up in any order.
void CommandStreamNode::SortDraws()
{
    std::sort(m_draws, m_draws + m_drawCount, [](const DrawRecord& a, const DrawRecord& b) {
        if (a.method != b.method)
            return a.method < b.method;
        if (a.shaderSet != b.shaderSet)
            return a.shaderSet < b.shaderSet;
        if (a.state != b.state)
            return a.state < b.state;
        return reinterpret_cast<uintptr_t>(a.constants) < reinterpret_cast<uintptr_t>(b.constants);
    });
}

void CommandStreamNode::Reset()
{
    m_lastConstants = nullptr;
    m_lastConstantSize = 0;
    m_drawCount = 0;
    m_maskASummary = 0;
    m_maskBSummary = 0;
    // The recorded draws point into this memory, so their count is cleared along with it.
    ResetMemory();
    m_allocatedBytes = 0;
}

} // namespace Graphics

#pragma once
// Reads the frame's submission list into plain structs, so tests can check what a drawing
// subsystem recorded without knowing the stream's arrays.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Graphics/CommandRecords.h"
#include "Graphics/CommandStream.h"
#include "Graphics/CommandStreamNode.h"
#include "Graphics/Renderer.h"
#include "Graphics/SubmissionList.h"

namespace GraphicsTest
{

struct RecordedDraw
{
    Graphics::DrawRecord record;
    std::vector<uint8_t> constants; // a copy of the bytes the draw points at
};

struct RecordedRange
{
    Graphics::DrawRange range;
    std::vector<RecordedDraw> draws; // the draws the range selects, masks applied
};

struct RecordedSet
{
    Graphics::CommandSet record;
    Graphics::CommandKind kind;
    uint32_t flags;
    std::string name;
    const Graphics::CommandStream* stream;
    std::vector<std::pair<uint16_t, uint16_t>> bindings; // slot, handle
    std::vector<RecordedRange> ranges;
    std::vector<Graphics::DispatchRecord> dispatches;
};

struct RecordedFrame
{
    std::vector<RecordedSet> sets;

    static RecordedFrame Read()
    {
        RecordedFrame frame;
        const Graphics::SubmissionEntry* entries = Graphics::SubmissionList::GetEntries();
        for (uint32_t i = 0; i < Graphics::SubmissionList::GetCount(); ++i)
        {
            const Graphics::CommandSet& record = *entries[i].set;
            RecordedSet set{
                record, record.Kind(), record.Flags(), record.name ? record.name : "", entries[i].stream, {}, {}, {}};
            for (uint32_t b = 0; b < record.bindingCount; ++b)
                set.bindings.emplace_back(record.bindingSlots[b], record.bindingHandles[b]);
            if (set.kind == Graphics::CommandKind::SurfaceSet)
            {
                for (uint32_t r = record.surface.firstRange; r < record.surface.endRange; ++r)
                    set.ranges.push_back(ReadRange(entries[i].stream->GetRanges()[r]));
            }
            else if (set.kind == Graphics::CommandKind::DispatchCompute)
            {
                for (uint32_t d = record.dispatch.firstDispatch; d < record.dispatch.endDispatch; ++d)
                    set.dispatches.push_back(entries[i].stream->GetDispatches()[d]);
            }
            frame.sets.push_back(std::move(set));
        }
        return frame;
    }

    static RecordedRange ReadRange(const Graphics::DrawRange& range)
    {
        RecordedRange recorded{range, {}};
        const Graphics::CommandStreamNode* node = Graphics::Renderer::GetCommandStreamNode(range.node);
        if (node == nullptr)
            return recorded;
        uint32_t first = range.firstDraw;
        uint32_t end = first + range.drawCount;
        if (first == Graphics::kAllNodeDraws)
            first = 0, end = node->GetDrawCount();
        if (end > node->GetDrawCount())
            end = node->GetDrawCount();
        for (uint32_t d = first; d < end; ++d)
        {
            const Graphics::DrawRecord& draw = node->GetDraws()[d];
            if ((draw.maskA & range.maskA) == 0 || (draw.maskB & range.maskB) == 0)
                continue;
            RecordedDraw recordedDraw{draw, {}};
            if (draw.constants != nullptr)
                recordedDraw.constants.assign(draw.constants, draw.constants + draw.constantSize);
            recorded.draws.push_back(std::move(recordedDraw));
        }
        return recorded;
    }
};

// The shader-set words of the draws in the frame's sets named `setName` (every set when empty)
// that name no shader package instance of `package`: a handle-set id given in its place makes
// the translator draw with whichever instance has that number.
inline std::vector<uint16_t> DrawsOutsidePackage(const RecordedFrame& frame, uint32_t package,
                                                 const std::string& setName = {})
{
    std::vector<uint16_t> outside;
    for (const RecordedSet& set : frame.sets)
        if (setName.empty() || set.name == setName)
            for (const RecordedRange& range : set.ranges)
                for (const RecordedDraw& draw : range.draws)
                {
                    uint32_t found = 0, count = 0;
                    uint16_t held[4] = {};
                    if (!Graphics::Renderer::GetShaderPackageInstanceInfo(draw.record.shaderSet, found, held, count) ||
                        found != package)
                        outside.push_back(draw.record.shaderSet);
                }
    return outside;
}

} // namespace GraphicsTest

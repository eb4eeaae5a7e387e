#pragma once
// Timeline triggers of the instances' active states: walks layer 1 (timelines) of the graphs
// each state tree plays, maps the previous and the current clock time into each timeline's
// local time, and reports every trigger whose active span meets the interval, with its
// placement matrix, to a callback. Runs on the table's thread; the callback runs inside it.
#include <cstdint>

#include "Types/Math/ZhqMatrixRow.h"
#include "ZhqModelFramework/BehaviorDesc.h"
#include "ZhqModelFramework/BehaviorStateNode.h"

namespace ZhqModelFramework
{
// Where one instance part's triggers may be placed.
struct AttachmentPointList
{
    const BehaviorDesc::BoneLabel* pPairs; // {attachment point name hash, special bone}
    const ZhqMatrixRow* pMatrices;         // the instance's special-bone matrices; may be null
    const uint32_t* pEnabledWords;         // the table's special-bone enable bits
    uint32_t nEnabledWordCount;
    uint32_t nBitOffset; // the instance's first enable bit
    uint32_t nPairCount;
    uint32_t nPartMatrixCount;
    uint32_t nOwnerHandle;
};

struct TimelineTriggerEvent
{
    const TimelineSet::Trigger* pFirstTrigger; // the timeline's first trigger
    const ZhqMatrixRow* pPlacement;            // null when the instance has no matrices
    int32_t nLoop;                             // the repetition the trigger lies in
    uint32_t nTriggerCount;
    int32_t nTimeline;
    uint32_t nTrigger; // within the timeline
    uint32_t nOwnerHandle;
    int32_t nSpecialBone; // -1: none
    uint32_t nAttachmentPointHash;
    float fPosition; // the state's start plus the current local time
    float fWeight;
    int32_t nZero;
    uint8_t bReversed; // the previous local time is later than the current one
};

using TimelineTriggerCallback = void (*)(void* user, const TimelineTriggerEvent& event);

class TimelineTriggerEvaluator
{
public:
    // Null callback and user object: triggers are selected and dropped.
    TimelineTriggerEvaluator(void* user, TimelineTriggerCallback callback, float previousTime, float currentTime);

    void ReportInstance(const BehaviorStateNode* root, const TimelineSet* timelines, const AttachmentPointList& points);
    void WalkTimelineLayer(const BehaviorStateFrame& frame);
    // Reports the active triggers below `limit` of one repetition; the first one reported, or -1.
    int32_t ReportTimeline(const TimelineSet::Timeline& timeline, int32_t timelineIndex, uint32_t limit, int32_t loop,
                           float start, float previousLocal, float currentLocal, float duration, float weight,
                           bool ignoreUpperBound, const AttachmentPointList& points);

    // Timelines passed over for a duration that is not positive and finite, a trigger run
    // outside the set, or local times that are not finite.
    uint32_t GetSkippedTimelineCount() const { return m_nSkipped; }

private:
    void OnSequence(const DDT::AnimationGraph::Sequence& sequence, const BehaviorStateFrame& frame);

    void* m_pUser;
    TimelineTriggerCallback m_pCallback;
    float m_fCurrentTime;
    float m_fPreviousTime;
    const TimelineSet* m_pTimelines = nullptr;
    const AttachmentPointList* m_pPoints = nullptr;
    uint32_t m_nSkipped = 0;
};
} // namespace ZhqModelFramework

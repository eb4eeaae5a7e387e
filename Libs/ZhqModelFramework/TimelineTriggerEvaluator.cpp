// Timeline trigger reporting: the instance pass, the walk along layer 1 and the interval test
// of one timeline repetition.
#include "ZhqModelFramework/TimelineTriggerEvaluator.h"

#include <algorithm>
#include <cmath>

#include "Platform/Log.h"
#include "ZhqModelFramework/ModelInstanceTable.h"

namespace ZhqModelFramework
{
namespace
{
// Takes the place of a null callback, so ReportTimeline can call through the pointer without
// testing it.
void IgnoreTrigger(void*, const TimelineTriggerEvent&)
{
}

// Loop numbers of far-off local times are held to the 32-bit range.
int32_t RepetitionOf(double localTime, double duration)
{
    // Truncation is toward zero: with a duration of 2, local time 5 lies in repetition 2, and both
    // 1.5 and -1.5 lie in repetition 0. The clamp has to come before the cast, because converting
    // a double outside the int32_t range is undefined.
    const double q = std::trunc(localTime / duration);
    return int32_t(std::clamp(q, double(INT32_MIN), double(INT32_MAX)));
}

bool BoneEnabled(const AttachmentPointList& points, uint32_t bone)
{
    // The sum is made in 64 bits so that it cannot wrap round to another bone's word. Offset 40
    // and bone 30 give bit 70, which is bit 6 of word 2.
    const uint64_t bit = uint64_t(points.nBitOffset) + bone;
    if (points.pEnabledWords == nullptr || bit / 32 >= points.nEnabledWordCount)
        return false;
    return (points.pEnabledWords[bit / 32] >> (bit % 32)) & 1u;
}

// Hash and bone have to match in the same entry; a null or empty list matches nothing.
bool HasPair(const AttachmentPointList& points, uint32_t hash, uint32_t bone)
{
    for (uint32_t i = 0; points.pPairs != nullptr && i < points.nPairCount; ++i)
        if (points.pPairs[i].first == hash && points.pPairs[i].second == bone)
            return true;
    return false;
}
} // namespace

TimelineTriggerEvaluator::TimelineTriggerEvaluator(void* user, TimelineTriggerCallback callback, float previousTime,
                                                   float currentTime)
    : m_pUser(user), m_pCallback(callback), m_fCurrentTime(currentTime), m_fPreviousTime(previousTime)
{
    if (m_pCallback == nullptr)
        m_pCallback = IgnoreTrigger;
}

// Walks layer 1 of the state's graph A and, during a fade, of graph B. Each side's own root lies
// at an offset from the given node, and the two sides share the weight: 0.25 for A leaves 0.75 for
// B.
void TimelineTriggerEvaluator::ReportInstance(const BehaviorStateNode* root, const TimelineSet* timelines,
                                              const AttachmentPointList& points)
{
    m_pTimelines = timelines;
    if (root == nullptr || root->pGraphA == nullptr || timelines == nullptr || root->nIndexA == kNoStateItem ||
        root->pGraphA->Layers[1].ItemCount == 0)
        return;
    // Only borrowed: the list has to outlive the walks below, during which OnSequence reads it
    // through this pointer.
    m_pPoints = &points;
    const float a = root->Fade(m_fCurrentTime);
    WalkTimelineLayer(Detail::SideFrame(*root->pGraphA, 1, *(root + root->nSubtreeA), a));
    if (root->pGraphB != nullptr)
        WalkTimelineLayer(Detail::SideFrame(*root->pGraphB, 1, *(root + root->nSubtreeB), 1.0f - a));
    // With the pointer cleared, a WalkTimelineLayer call made outside ReportInstance reaches
    // OnSequence but reports nothing.
    m_pPoints = nullptr;
}

void TimelineTriggerEvaluator::WalkTimelineLayer(const BehaviorStateFrame& frame)
{
    auto action = [this](const DDT::AnimationGraph::Sequence& sequence, const BehaviorStateFrame& reached) {
        OnSequence(sequence, reached);
    };
    Detail::WalkStateFrame(frame, action, 0);
}

// Maps the clock interval into the reached timeline's local time and picks the repetitions to
// report. The walk calls it for the sequences it reaches.
void TimelineTriggerEvaluator::OnSequence(const DDT::AnimationGraph::Sequence& sequence,
                                          const BehaviorStateFrame& frame)
{
    const TimelineSet& set = *m_pTimelines;
    // A negative id becomes a huge unsigned index and fails the size test below.
    const uint32_t index = uint32_t(sequence.DataID);
    if (index >= set.Timelines.Size() || m_pPoints == nullptr)
        return;
    const TimelineSet::Timeline& timeline = set.Timelines[index];
    const float c = frame.LocalTime(m_fPreviousTime);
    const float d = frame.LocalTime(m_fCurrentTime);
    const float duration = timeline.Duration;
    // A repetition of no length, or times from nowhere, cannot be mapped: the timeline is passed over.
    if (!(duration > 0.0f) || !std::isfinite(duration) || !std::isfinite(c) || !std::isfinite(d) ||
        uint64_t(timeline.TriggerStart) + timeline.TriggerCount > set.Triggers.Size())
    {
        // Counts encounters, not distinct timelines: one bad timeline reached for two parts of an
        // instance adds two.
        ++m_nSkipped;
        return;
    }
    const int32_t first = RepetitionOf(c, duration);
    const int32_t last = RepetitionOf(d, duration);
    const float weight = frame.fBlendWeight * frame.fSlotWeight;
    uint32_t limit = timeline.TriggerCount;
    // The interval has crossed into a later repetition. The old one is reported first with no
    // upper bound, so triggers up to its end are caught. If trigger 3 is the first one reported
    // there, the new repetition is searched only through triggers 0 to 2, so no trigger is
    // reported twice. If none was reported, the full count stays.
    if (first < last)
    {
        const int32_t reported = ReportTimeline(timeline, int32_t(index), timeline.TriggerCount, first, frame.fStart, c,
                                                d, duration, weight, true, *m_pPoints);
        if (reported >= 0)
            limit = uint32_t(reported);
    }
    ReportTimeline(timeline, int32_t(index), limit, last, frame.fStart, c, d, duration, weight, false, *m_pPoints);
}

int32_t TimelineTriggerEvaluator::ReportTimeline(const TimelineSet::Timeline& timeline, int32_t timelineIndex,
                                                 uint32_t limit, int32_t loop, float start, float previousLocal,
                                                 float currentLocal, float duration, float weight,
                                                 bool ignoreUpperBound, const AttachmentPointList& points)
{
    // Checked here as well because the method is public. The 64-bit sum keeps a large start plus
    // count from wrapping below the set's size.
    if (limit == 0 || m_pTimelines == nullptr ||
        uint64_t(timeline.TriggerStart) + std::min(limit, timeline.TriggerCount) > m_pTimelines->Triggers.Size())
        return -1;
    limit = std::min(limit, timeline.TriggerCount);
    const TimelineSet::Trigger* triggers = m_pTimelines->Triggers.Data() + timeline.TriggerStart;
    // Ordering the two times gives playback in reverse the same interval as playback forwards;
    // bReversed tells the callback which it was.
    const float lo = start + std::min(previousLocal, currentLocal);
    const float hi = start + std::max(previousLocal, currentLocal);
    // The product is made in double and narrowed once at the end, which keeps high repetition
    // numbers more exact. Start 10, repetition 2 and duration 1.5 give 13.
    const float base = float(double(start) + double(loop) * duration);
    int32_t result = -1;
    for (uint32_t i = 0; i < limit; ++i)
    {
        const TimelineSet::Trigger& trigger = triggers[i];
        // The lower bound is inclusive and the upper one exclusive. For an interval from 12.5 to
        // 13 and a base of 12, a trigger of no length at 0.75 is active at 12.75, while one at 1.0
        // falls on 13 and is left to the interval that begins there. Past the upper bound only an
        // endless trigger is active, and only when an earlier repetition can have started it.
        const float t = trigger.StartTime > 0.0f ? base + trigger.StartTime : base;
        // A negative duration never ends.
        const bool active = (t < hi || ignoreUpperBound) ? (trigger.Duration < 0.0f || t + trigger.Duration >= lo)
                                                         : (loop > 0 && trigger.Duration < 0.0f);
        if (!active)
            continue;

        uint32_t bone = trigger.SpecialBoneIndex;
        uint32_t hash = trigger.AttachmentPointNameHash;
        // A Transfer trigger takes bone and hash from another trigger of its timeline, numbered
        // from the timeline's first. A negative number turns into a large one, fails the range
        // test and leaves the trigger its own values. The test uses the full count, so the source
        // may lie beyond the limit.
        const uint32_t ref = uint32_t(int32_t(trigger.Data[0]));
        if (trigger.Type == TimelineSet::Transfer && ref < timeline.TriggerCount)
        {
            bone = triggers[ref].SpecialBoneIndex;
            hash = triggers[ref].AttachmentPointNameHash;
        }
        const ZhqMatrixRow* placement = nullptr;
        // This value means no bone: the pair and enable tests do not apply, and the first matrix,
        // if there is one, is the placement.
        if (bone == UINT32_MAX)
        {
            placement = points.pMatrices != nullptr && points.nPartMatrixCount != 0 ? points.pMatrices : nullptr;
        }
        else
        {
            // A trigger dropped here leaves the result alone, so it does not shorten the search of
            // the next repetition. Missing matrices do not drop it; the event then carries a null
            // placement.
            if (!HasPair(points, hash, bone) || !BoneEnabled(points, bone) || bone >= points.nPartMatrixCount)
                continue;
            placement = points.pMatrices != nullptr ? points.pMatrices + bone : nullptr;
        }
        TimelineTriggerEvent event{};
        event.pFirstTrigger = triggers;
        event.pPlacement = placement;
        event.nLoop = loop;
        event.nTriggerCount = timeline.TriggerCount;
        event.nTimeline = timelineIndex;
        event.nTrigger = i;
        event.nOwnerHandle = points.nOwnerHandle;
        event.nSpecialBone = int32_t(bone);
        event.nAttachmentPointHash = hash;
        event.fPosition = start + currentLocal;
        event.fWeight = weight;
        event.nZero = 0;
        event.bReversed = previousLocal > currentLocal ? 1 : 0;
        // The event lives on this stack frame, so a callback that needs it later has to copy it.
        m_pCallback(m_pUser, event);
        if (result < 0)
            result = int32_t(i);
    }
    return result;
}

void ModelInstanceTable::ReportTimelineTriggers(const ZhqMatrixRow* frameMatrices, float previousTime,
                                                float currentTime, TimelineTriggerCallback callback, void* user)
{
    // Clock times from nowhere give no interval to report.
    if (!std::isfinite(previousTime) || !std::isfinite(currentTime))
        return;
    TimelineTriggerEvaluator evaluator(user, callback, previousTime, currentTime);
    const uint32_t count = m_Instances.nCount;
    for (uint32_t i = 0; i < count; ++i)
    {
        const ModelInstanceRecord& r = m_Instances.pData[i];
        // The flag overrides the hidden-mesh test of the instance as well as the mask and mesh
        // tests of its parts.
        const bool always = (r.nFlags & kAlwaysEvaluate) != 0;
        if (r.nMeshBitSpan != 0 && r.nHiddenMeshCount >= r.nMeshBitSpan && !always)
            continue;
        const BehaviorStateNode* root = GetRootNode(i);
        const TimelineSet* timelines = r.pModel != nullptr ? r.pModel->GetTimelineSet() : nullptr;
        // Each qualifying part gets its own walk with its own bone labels, so a trigger without a
        // bone is reported once per qualifying part.
        for (uint32_t k = 0; k < r.nPartCount; ++k)
        {
            const ModelPartRecord& p = m_Parts.pData[r.nFirstPart + k];
            const bool qualifies =
                always || ((p.nPartMask & r.nCombinedMask) != 0 && p.nHiddenMeshCount < p.nMeshCount);
            if (!qualifies || root == nullptr || root->pGraphA == nullptr)
                continue;
            // The frame's matrices begin with one row per instance, and the part matrices follow.
            // With 3 instances, a first part matrix of 4 is row 7.
            const AttachmentPointList points{
                p.pBoneLabels,        frameMatrices != nullptr ? frameMatrices + count + r.nFirstPartMatrix : nullptr,
                m_BoneEnabled.pWords, m_BoneEnabled.nWordCount,
                r.nFirstBoneBit,      p.nBoneLabelCount,
                r.nPartMatrixCount,   r.nOwnerHandle};
            evaluator.ReportInstance(root, timelines, points);
        }
    }
    const uint32_t skipped = evaluator.GetSkippedTimelineCount();
    if (skipped != 0)
    {
        // One line for the first pass that meets such timelines; later ones only count.
        if (m_nSkippedTimelines == 0)
            Platform::LogPrintf(u"ArtDef.log",
                                " Model timelines: %u timeline(s) without a positive finite duration or with bad "
                                "times skipped; further ones are only counted\r\n",
                                skipped);
        // Added after the test above, which needs the total from before this pass to recognise the
        // first one.
        m_nSkippedTimelines += skipped;
    }
}
} // namespace ZhqModelFramework

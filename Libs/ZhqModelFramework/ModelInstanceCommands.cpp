// Play requests: finding the destination through the state graph, the play step of a command
// record, and running the records once per update.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "ZhqModelFramework/DDT/DDT_StateGraph.h"
#include "ZhqModelFramework/ModelInstanceTable.h"

namespace ZhqModelFramework
{
namespace
{
using DDT::AnimationGraph::Selector;
using DDT::AnimationGraph::SelectorItemType;
using DDT::AnimationGraph::Sequence;
using DDT::StateGraph::AnimationGraphNode;
using DDT::StateGraph::DestinationNode;
using DDT::StateGraph::Node;
using DDT::StateGraph::NodeType;

// Sibling chains come from packages: a damaged one must not loop.
constexpr uint32_t kMaxAlternatives = 1u << 16;

// Selects where the new play's local time begins: at zero, at the record's fPreserved, or where
// the record's last play stands now.
enum StartMode : uint32_t
{
    kFromZero = 0,
    kFromPreserved = 1,
    kContinue = 2,
};

// Copied bytewise into a step's raw argument storage and back, so it must stay trivially copyable.
// The graph pointer is borrowed from the state graph, which has to outlive the queued step.
struct PlayStepArguments
{
    const DDT::AnimationGraph::Root* pGraph;
    float fWait; // the animation's length; 0 while it loops
    float fFade;
    float fStartDelay;
    uint32_t nStartMode;
};
static_assert(sizeof(PlayStepArguments) <= sizeof(InstanceCommandStep::Arguments), "play arguments fit a step");

// The search starts with `node` itself, so a caller that wants the following alternative passes
// NextSibling. Nodes of other types are skipped but still count towards the step limit.
const AnimationGraphNode* NextAlternative(const Node* node)
{
    for (uint32_t steps = 0; node != nullptr && steps < kMaxAlternatives; node = node->NextSibling, ++steps)
        if (node->Type == int32_t(NodeType::AnimationGraph))
            return static_cast<const AnimationGraphNode*>(node);
    return nullptr;
}

const AnimationGraphNode* FirstAlternative(const DestinationNode* destination)
{
    return destination != nullptr ? NextAlternative(destination->FirstChild) : nullptr;
}

// The transition of a request: through the model's index of its state graph when it has one,
// else by walking the graph (the same answer).
const DestinationNode* FindDestination(const ModelInstanceRecord& r, const ModelPlayRequest& request)
{
    // The index answers only for the state graph it covers; an instance that plays another graph
    // takes the walk below.
    if (r.pModel != nullptr && r.pModel->GetTransitionIndex().Covers(r.pStateGraph))
        return r.pModel->GetTransitionIndex().Find(request.nCurrentStateHash, request.nTargetStateHash);
    return DDT::StateGraph::FindTransition(*r.pStateGraph, request.nCurrentStateHash, request.nTargetStateHash);
}

// The sequence that path {0, 0, 0} reaches in layer 0, or null.
const Sequence* FirstSequence(const DDT::AnimationGraph::Root& graph)
{
    const Selector* selector = &graph.Layers[0];
    // One round for each index of the path. A selector still found at the third level ends the
    // loop and gives null.
    for (uint32_t level = 0; level < 3; ++level)
    {
        if (selector->ItemCount == 0 || selector->Items == nullptr || selector->Data == nullptr)
            return nullptr;
        const Selector::Item& item = selector->Items[0];
        if (item.Type == int32_t(SelectorItemType::Sequence))
            return reinterpret_cast<const Sequence*>(selector->Data + item.Offset);
        if (item.Type != int32_t(SelectorItemType::Selector))
            return nullptr;
        // Item offsets count from the Data of the selector that holds the item, so `item` and the
        // old `selector` are both read before the pointer moves down.
        selector = reinterpret_cast<const Selector*>(selector->Data + item.Offset);
    }
    return nullptr;
}

// Called through the result's pApply once the record's play values are stored. A negative delay
// cannot move the start below zero: time 2 with delay -3 starts at 0.
void ApplyPlay(const InstanceCommandResult& result, BehaviorStateNode& root, float time)
{
    const StatePlayValues values{result.fRate, result.fLimit, result.fOffset};
    root.Play(result.pGraph, values, std::max(time + result.fStartDelay, 0.0f), result.fFade);
}

// Only fills `result`; UpdateCommands stores the new play values and applies them to the root. The
// record therefore still describes the previous play here, which continuing depends on.
void ExecutePlay(InstanceCommandRecord& record, const InstanceCommandStep& step, float time,
                 InstanceCommandResult& result)
{
    PlayStepArguments args;
    std::memcpy(&args, step.Arguments, sizeof(args));
    float offset = 0.0f;
    if (args.nStartMode == kFromPreserved)
    {
        offset = record.fPreserved;
    }
    else if (args.nStartMode == kContinue)
    {
        // Where the last state's local time stands now.
        offset = record.fPlayOffset;
        const float elapsed = time - record.fPlayTime;
        // A limit of 0 means no cap. With offset 0.5, rate 1 and 3 elapsed, a limit of 2 gives 0.5
        // + 2 = 2.5, while a limit of 0 gives 3.5. Negative elapsed time leaves the stored offset
        // as it is.
        if (elapsed >= 0.0f)
            offset += record.fPlayRate * (record.fPlayLimit > 0.0f ? std::min(elapsed, record.fPlayLimit) : elapsed);
    }
    result.nStatus = InstanceCommandResult::kPlay;
    result.nValuesKind = 0;
    result.fRate = 1.0f;
    // The wait doubles as the limit, so a looping play, whose wait is 0, is recorded as uncapped.
    result.fLimit = args.fWait;
    result.fOffset = offset;
    result.pApply = ApplyPlay;
    result.pGraph = args.pGraph;
    result.fFade = args.fFade;
    result.fStartDelay = args.fStartDelay;
}

bool PlayStillRunning(const InstanceCommandStep& step, float stepStart, float time)
{
    PlayStepArguments args;
    std::memcpy(&args, step.Arguments, sizeof(args));
    return time > stepStart + args.fWait;
}

// The arguments hold numbers and a borrowed pointer, so there is nothing to give back.
void ReleasePlay(InstanceCommandStep&)
{
}
} // namespace

// Zeroed flags mean that loop, random offset, continuation and fade all come from the destination
// node until the caller sets an own-value flag or asks by ordinal.
void ModelPlayRequest::Init(uint32_t targetStateHash, uint32_t currentStateHash)
{
    std::memset(this, 0, sizeof(*this));
    nTargetStateHash = targetStateHash;
    nCurrentStateHash = currentStateHash;
    fChoice = 1.0f;
}

// Covers all step slots, not just the queued ones. Zeroing a step after its release keeps a second
// call from releasing it again, and dropping kRunning makes the next update begin at step 0. Play
// values and fPreserved survive, as a continuing request still needs the play values.
void InstanceCommandRecord::ClearSteps()
{
    nFlags &= ~kRunning;
    for (uint32_t s = 0; s < kMaxSteps; ++s)
    {
        InstanceCommandStep& step = Steps[s];
        if (step.pExecute != nullptr && step.pRelease != nullptr)
            step.pRelease(step);
        std::memset(static_cast<void*>(&step), 0, sizeof(step));
    }
    nStepCount = 0;
    nCurrentStep = 0;
}

// With rate and offset both zero, a later continuing play starts at 0 whatever time has passed.
void InstanceCommandRecord::ClearPlayValues()
{
    fPlayRate = fPlayLimit = fPlayTime = fPlayOffset = 0.0f;
}

// Tests the destination without changing anything. The command record is not looked at, so a true
// answer does not promise that QueueStateChange will queue the request.
bool ModelInstanceTable::FindStateTarget(uint32_t instance, const ModelPlayRequest& request) const
{
    if (instance >= m_Instances.nCount || m_Instances.pData[instance].pStateGraph == nullptr)
        return false;
    return FirstAlternative(FindDestination(m_Instances.pData[instance], request)) != nullptr;
}

// Replaces whatever the record had queued with a single play step, which UpdateCommands executes
// later. Every early return comes before the first write, so a request that finds no alternative
// leaves the current steps alone.
void ModelInstanceTable::QueueStateChange(uint32_t instance, const ModelPlayRequest& request)
{
    if (instance >= m_Instances.nCount)
        return;
    const ModelInstanceRecord& r = m_Instances.pData[instance];
    if (r.nCommandRecord == kNone || r.pStateGraph == nullptr)
        return;
    InstanceCommandRecord& record = m_Commands.pData[r.nCommandRecord];
    if (record.nFlags & InstanceCommandRecord::kFree)
        return;
    const DestinationNode* destination = FindDestination(r, request);
    const AnimationGraphNode* chosen = FirstAlternative(destination);
    if (chosen == nullptr)
        return;

    const uint8_t flags = request.nFlags;
    const bool byOrdinal = flags & ModelPlayRequest::kByOrdinal;
    if (byOrdinal)
    {
        // An ordinal past the end stays on the last alternative: ordinal 5 among three picks the
        // third.
        for (uint32_t i = 0; i < request.nOrdinal; ++i)
        {
            const AnimationGraphNode* next = NextAlternative(chosen->NextSibling);
            if (next == nullptr)
                break;
            chosen = next;
        }
    }
    else
    {
        // Walks the running sum of the chances until it reaches fChoice. Chances 0.2, 0.3 and 0.5
        // with choice 0.6 pass the sums 0.2 and 0.5 and stop at the third. A choice above the
        // total keeps the last alternative.
        float sum = chosen->PercentChance;
        for (uint32_t i = 0; i < kMaxAlternatives && request.fChoice > sum; ++i)
        {
            const AnimationGraphNode* next = NextAlternative(chosen->NextSibling);
            if (next == nullptr)
                break;
            chosen = next;
            sum += chosen->PercentChance;
        }
    }
    // For this and the next three settings the request's value counts when it goes by ordinal or
    // carries the matching own-value flag. `destination` cannot be null here, since `chosen` was
    // found beneath it.
    const bool loop = (byOrdinal || (flags & ModelPlayRequest::kOwnLoop)) ? (flags & ModelPlayRequest::kLoop) != 0
                                                                          : destination->Loop;
    const bool random = (byOrdinal || (flags & ModelPlayRequest::kOwnRandom))
                            ? (flags & ModelPlayRequest::kRandomOffset) != 0
                            : destination->RandomOffset;
    const bool continueOffset = (byOrdinal || (flags & ModelPlayRequest::kOwnContinue))
                                    ? (flags & ModelPlayRequest::kContinueOffset) != 0
                                    : destination->ContinueOffset;
    const float fade =
        (byOrdinal || (flags & ModelPlayRequest::kOwnFade)) ? request.fFadeTime : destination->BlendDuration;

    // The duration stays 0 when there is no sequence, no duration table or no slot for the DataID.
    // Without a model the slot count is 0, so the table is not read.
    const Sequence* sequence = FirstSequence(chosen->Graph);
    const uint32_t slots = r.pModel != nullptr ? r.pModel->GetSlotCount() : 0;
    float duration = 0.0f;
    if (sequence != nullptr && r.pDurations != nullptr && sequence->DataID >= 0 && uint32_t(sequence->DataID) < slots)
        duration = r.pDurations[sequence->DataID];

    // Must precede the writes to step 0, because it releases and zeroes every step.
    record.ClearSteps();
    PlayStepArguments args{&chosen->Graph, loop ? 0.0f : duration, fade, request.fStartDelay, kContinue};
    // Continuing needs the previous play values, so they are cleared only when the request does
    // not continue.
    if (!continueOffset)
    {
        args.nStartMode = kFromZero;
        record.ClearPlayValues();
    }
    // A random offset takes precedence over both other modes, but needs a sequence to take a
    // length from. Duration 4 with choice 0.25 starts at 1. The same fChoice also picked the
    // alternative unless the request went by ordinal.
    if (random && sequence != nullptr)
    {
        args.nStartMode = kFromPreserved;
        record.fPreserved = duration * request.fChoice;
    }
    InstanceCommandStep& step = record.Steps[0];
    step.pExecute = ExecutePlay;
    step.pStillRunning = PlayStillRunning;
    step.pRelease = ReleasePlay;
    std::memcpy(step.Arguments, &args, sizeof(args));
    // UpdateCommands treats a record that is not running and has no steps as idle, so this count
    // is what makes the step take effect.
    record.nStepCount = 1;
}

// Starts or advances each instance's record by at most one step, then stores the outcome in the
// record and applies it to the instance's root node.
void ModelInstanceTable::UpdateCommands(float time)
{
    // A NaN or infinite time would be stored as step start and play time and spoil later offsets,
    // so the last finite time stands in for it.
    if (!std::isfinite(time))
        time = m_fCommandTime;
    m_fCommandTime = time;
    for (uint32_t i = 0; i < m_Instances.nCount; ++i)
    {
        const ModelInstanceRecord& r = m_Instances.pData[i];
        if (r.pStateGraph == nullptr || r.nCommandRecord == kNone)
            continue;
        InstanceCommandRecord& record = m_Commands.pData[r.nCommandRecord];
        if (record.nFlags & InstanceCommandRecord::kFree)
            continue;

        InstanceCommandResult result;
        bool executed = false;
        if (!(record.nFlags & InstanceCommandRecord::kRunning))
        {
            if (record.nStepCount == 0)
            {
                record.ClearPlayValues();
                continue;
            }
            record.nFlags |= InstanceCommandRecord::kRunning;
            record.nCurrentStep = 0;
            record.fStepStart = time;
            if (record.Steps[0].pExecute != nullptr)
            {
                record.Steps[0].pExecute(record, record.Steps[0], time, result);
                executed = true;
            }
        }
        else if (record.nCurrentStep < record.nStepCount && record.nCurrentStep < InstanceCommandRecord::kMaxSteps)
        {
            const InstanceCommandStep& step = record.Steps[record.nCurrentStep];
            if (step.pStillRunning == nullptr || !step.pStillRunning(step, record.fStepStart, time))
            {
                ++record.nCurrentStep;
                if (record.nCurrentStep < record.nStepCount && record.nCurrentStep < InstanceCommandRecord::kMaxSteps)
                {
                    InstanceCommandStep& next = record.Steps[record.nCurrentStep];
                    // The new step is timed from this update, not from the moment the previous one
                    // ended.
                    record.fStepStart = time;
                    if (next.pExecute != nullptr)
                    {
                        next.pExecute(record, next, time, result);
                        executed = true;
                    }
                }
            }
        }
        // A running record past its last step also leaves here. It keeps its play values, so a
        // later continuing request can still work out its offset.
        if (!executed)
            continue;

        // Stored only after pExecute has run, since ExecutePlay derives a continued offset from
        // the old values. This happens even when the instance has no root node to apply the play
        // to.
        if (result.nStatus == InstanceCommandResult::kPlay && (result.nValuesKind == 0 || result.nValuesKind == 1))
        {
            record.fPlayRate = result.fRate;
            record.fPlayLimit = result.fLimit;
            record.fPlayTime = time;
            record.fPlayOffset = result.fOffset;
        }
        else if (result.nStatus == InstanceCommandResult::kClear || result.nStatus == InstanceCommandResult::kPlay)
        {
            record.ClearPlayValues();
        }
        BehaviorStateNode* root = GetRootNode(i);
        if (root != nullptr && result.pApply != nullptr)
            result.pApply(result, *root, time);
    }
}

// The first member of the answer is false, with both numbers 0, when the instance has no root node
// or the root has no graph on its A side.
ModelInstanceTable::StateTime ModelInstanceTable::GetStateTime(float time, uint32_t instance) const
{
    const BehaviorStateNode* root = GetRootNode(instance);
    if (root == nullptr || root->pGraphA == nullptr)
        return StateTime{false, 0.0f, 0.0f};
    // nSubtreeA is an offset in nodes from the root itself. The local time is computed from this
    // node's A values, while the limit returned is the root's.
    const BehaviorStateNode& q = *(root + root->nSubtreeA);
    const BehaviorStateFrame frame{nullptr, &q,         q.fStartA, q.fOffsetA, q.fRateA,
                                   1.0f,    q.fWeightA, q.fLimitA, q.nIndexA};
    return StateTime{true, frame.LocalTime(time), root->fLimitA};
}
} // namespace ZhqModelFramework

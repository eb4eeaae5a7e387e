#pragma once
// Play requests and the command records that carry them from the request to the state tree:
// a record holds up to four steps, each with an execute function, a still-running test and a
// release function over its own argument bytes.
#include <cstdint>

namespace DDT::AnimationGraph
{
struct Root;
}

namespace ZhqModelFramework
{
struct BehaviorStateNode;
struct InstanceCommandRecord;

// A request to change an instance's state, filled by the world-view systems.
struct ModelPlayRequest
{
    enum Flags : uint8_t
    {
        kByOrdinal = 0x01,   // choose the alternative by ordinal, bits 5 to 7 apply as they stand
        kOwnFade = 0x02,     // use fFadeTime, else the destination's blend duration
        kOwnLoop = 0x04,     // loop from kLoop, else the destination's
        kOwnRandom = 0x08,   // random offset from kRandomOffset, else the destination's
        kOwnContinue = 0x10, // continue offset from kContinueOffset, else the destination's
        kLoop = 0x20,
        kRandomOffset = 0x40,
        kContinueOffset = 0x80,
    };

    uint32_t nTargetStateHash;
    uint32_t nCurrentStateHash;
    float fFadeTime;
    uint32_t nOrdinal;
    float fChoice; // picks the alternative by chance, and the random offset's fraction
    float fStartDelay;
    uint8_t nFlags;
    uint8_t Padding[7];

    // Both hashes; fade 0, ordinal 0, choice 1.0, no delay, no flags.
    void Init(uint32_t targetStateHash, uint32_t currentStateHash);
};
static_assert(sizeof(ModelPlayRequest) == 32, "a play request is 32 bytes");

// What a step's execute function asks of the instance.
struct InstanceCommandResult
{
    enum Status : int32_t
    {
        kNothing = 0,
        kPlay = 1,
        kClear = 3,
    };
    int32_t nStatus = kNothing;
    int32_t nValuesKind = 0; // 0 or 1: the play values below are the state's
    float fRate = 1.0f;
    float fLimit = 0.0f;
    float fOffset = 0.0f;
    // Applied to the instance's root node at the update time; null does nothing.
    void (*pApply)(const InstanceCommandResult& result, BehaviorStateNode& root, float time) = nullptr;
    const DDT::AnimationGraph::Root* pGraph = nullptr;
    float fFade = 0.0f;
    float fStartDelay = 0.0f;
};

struct InstanceCommandStep
{
    void (*pExecute)(InstanceCommandRecord& record, const InstanceCommandStep& step, float time,
                     InstanceCommandResult& result);
    bool (*pStillRunning)(const InstanceCommandStep& step, float stepStart, float time);
    void (*pRelease)(InstanceCommandStep& step);
    alignas(8) uint8_t Arguments[56];
};
static_assert(sizeof(InstanceCommandStep) == 80, "a command step is 80 bytes");

struct InstanceCommandRecord
{
    enum Flags : uint32_t
    {
        kRunning = 0x1,
        kFree = 0x2,
    };
    static constexpr uint32_t kMaxSteps = 4;

    uint32_t nStepCount; // while free: the index of the next free record
    uint32_t nCurrentStep;
    uint32_t nFlags;
    float fStepStart;
    // The values of the state last played: where a continuing play picks up.
    float fPlayRate;
    float fPlayLimit;
    float fPlayTime;
    float fPlayOffset;
    float fPreserved; // the start offset of a random-offset play
    InstanceCommandStep Steps[kMaxSteps];

    // Stops the record and releases every step that has both functions.
    void ClearSteps();
    void ClearPlayValues();
};
} // namespace ZhqModelFramework

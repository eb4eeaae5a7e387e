#pragma once
// The leader screen's module state, shared by its art, console and frame files.
#include <cstdint>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "Events/Events_Base.h"
#include "Graphics/Scene/LeaderScreen/LeaderScreen.h"
#include "KilnUI/Textures/UITextureInfo.h"
#include "Types/String/Global.h"

namespace Graphics
{
class CommandStream;
}

namespace LeaderScreenDetail
{
struct LeaderRecord
{
    uint32_t nameHash;
    uint32_t leaderEntry;
    uint32_t backgroundEntry;
    uint32_t lightRigEntry;
    uint32_t colorKeyEntry;
    uint32_t backgroundState;
};
static_assert(sizeof(LeaderRecord) == 24, "a leader record is 24 bytes");

struct FallbackRecord
{
    uint32_t leaderHash;
    uint32_t animationHash;
    uint32_t entryHash;
};
static_assert(sizeof(FallbackRecord) == 12, "a fallback record is 12 bytes");

struct State
{
    int32_t quality = 0;
    bool disabled = true;
    bool fallbackMode = true;
    bool artLoaded = false;
    bool bloomEnabled = true;
    bool finishedLoadingReported = false;
    bool layoutPending = false;
    bool handlersSubscribed = false;

    // Written by the art passes' jobs, read by the main thread.
    std::mutex recordLock;
    std::vector<LeaderRecord> leaders;
    std::vector<FallbackRecord> fallbacks;

    uint32_t fallbackLeaderHash = 0;
    char fallbackLeaderName[kLeaderNameCapacity] = {};
    LeaderFallbackEntry* currentFallback = nullptr;

    String::Global currentAnimation;
    String::Global previousAnimation;
    float duration = 0.0f;
    float position = 0.0f;
    bool changed = false;
    bool completionReported = false;

    KilnUI::ImageControl* imageControl = nullptr;
    KilnUI::ControlBase* sceneControl = nullptr;
    KilnUI::UITextureInfo texture;
    Graphics::CommandStream* uiStream = nullptr;
    LocalMachineEvent::ResolutionChanged::Data resolution{};
    LeaderSceneRenderer* renderer = nullptr;
    uint32_t requestTarget = 0;
    uint32_t requestSource = 0;
    uint8_t requestFlags = 0;
    float requestFade = 0.0f;
    float screenPosition[2] = {};

    // The diagnostics are logged once per name.
    std::unordered_set<uint32_t> reportedLeaders;
    std::unordered_set<uint32_t> reportedAnimations;
};
State& GetState();
const LeaderScreenEntries& Entries();

// FNV-1a of the name's bytes, as every art name is compared.
uint32_t Hash(const char* text);
// Within the capacity (terminator included) and valid UTF-8.
bool IsAcceptableName(const char* text);
// Quality 1 gives level 0, 2 gives 1, 3 gives 2, anything else 1.
uint32_t DetailLevel(int32_t quality);
void SubscribeHandlers();
void UnsubscribeHandlers();
} // namespace LeaderScreenDetail

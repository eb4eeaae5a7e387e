// The leader screen's choice of a leader, its animation requests and their events, and its
// life cycle.
#include "Graphics/Scene/LeaderScreen/LeaderScreen.h"

#include "BLP/Entries/LeaderEntryReflection.h"
#include "BLP/Package/Hash.h"
#include "Events/Events_Base.h"
#include "Graphics/CommandStream.h"
#include "Graphics/Libraries/LeaderHeadLibrary.h"
#include "Graphics/Libraries/LeaderScreenLibraries.h"
#include "Graphics/Renderer.h"
#include "Graphics/Scene/ColorKeySystem.h"
#include "Graphics/Scene/LeaderScreen/LeaderScene.h"
#include "Graphics/Scene/LeaderScreen/LeaderScreenState.h"
#include "KilnUI/Contexts/ContextBase.h"
#include "KilnUI/Controls/Image/ImageControl.h"
#include "KilnUI/Manager/UIManager.h"
#include "Platform/Log.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

namespace LeaderScreenDetail
{
// The state is built on the first call and lives until the program ends; every function here works
// on this one object by reference, so a change made through it is seen by the next caller.
State& GetState()
{
    static State s_State;
    return s_State;
}

// Results are matched against the same records and requests as the constant hashes below, so both
// must give one value for one name.
uint32_t Hash(const char* text)
{
    return BLP::HashName(text);
}

// Accepts text that fits the name buffers with its terminator and is well-formed UTF-8. Null is
// refused, while an empty string passes because the loop never runs.
bool IsAcceptableName(const char* text)
{
    if (text == nullptr)
        return false;
    // The scan stops at the capacity, so text without a terminator is not read further. A length
    // equal to the capacity is refused because it leaves no room for the terminator.
    const size_t length = strnlen(text, kLeaderNameCapacity);
    if (length >= kLeaderNameCapacity)
        return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    for (size_t i = 0; i < length;)
    {
        const uint8_t lead = bytes[i];
        // The number of continuation bytes the lead byte calls for: 0xE2 masked with 0xF0 gives
        // 0xE0, so 2. The value 4 marks a byte that cannot lead, such as a stray 0x80.
        const uint32_t extra = lead < 0x80             ? 0
                               : (lead & 0xE0) == 0xC0 ? 1
                               : (lead & 0xF0) == 0xE0 ? 2
                               : (lead & 0xF8) == 0xF0 ? 3
                                                       : 4;
        // This must come before the reads below: i + extra is the index of the sequence's last
        // byte, so with length 3, i 1 and extra 2 the index 3 is past the end. Leads 0xC0 and 0xC1
        // could only spell ASCII in two bytes.
        if (extra == 4 || (extra == 1 && lead < 0xC2) || (extra > 0 && i + extra >= length))
            return false;
        for (uint32_t k = 1; k <= extra; ++k)
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
        // Zero for ASCII, which none of the tests below match. As examples, E0 9F BF would be
        // U+07FF in three bytes where two do, ED A0 80 would be the surrogate U+D800, and F4 90 80
        // 80 would be U+110000.
        const uint32_t second = extra ? bytes[i + 1] : 0;
        // Overlong forms, surrogates and code points past U+10FFFF.
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) || (lead == 0xF0 && second < 0x90) ||
            (lead == 0xF4 && second >= 0x90) || lead > 0xF4)
            return false;
        i += extra + 1;
    }
    return true;
}

// Loading and drawing both take their level from here, so one quality setting means the same
// detail in both.
uint32_t DetailLevel(int32_t quality)
{
    return LeaderHead::DetailLevelFromSetting(quality);
}
} // namespace LeaderScreenDetail

using namespace LeaderScreenDetail;

namespace
{
// The fixed names, hashed as every art name is (constants, so nothing runs at load).
constexpr uint32_t kAnyHash = Platform::HashBytesFNV1aConstexpr("ANY", 3);
// An animation name, used as the second half of a picture lookup; the next constant is a leader
// name, used as the first half. The lengths count the bytes without the terminator and must follow
// the literals if those change.
constexpr uint32_t kDefaultHash = Platform::HashBytesFNV1aConstexpr("DEFAULT", 7);
constexpr uint32_t kDefaultLeaderHash = Platform::HashBytesFNV1aConstexpr("LEADER_DEFAULT", 14);
constexpr const char16_t* kLeaderLog = u"Graphics.log";

// Turns a null string into an empty one, so the result can go straight to strnlen.
const char* Text(const String::Global& name)
{
    return name.c_str() ? name.c_str() : "";
}

bool IsEmpty(const String::Global& name)
{
    return name.c_str() == nullptr || name.c_str()[0] == '\0';
}

// Switches to the picture path and notes whose picture is wanted. No picture is chosen here:
// LeaderScreen_PlayAnimation looks it up by the stored hash, and LeaderScreen_Update makes it
// resident.
void EnterFallback(State& state, const char* name)
{
    state.fallbackMode = true;
    state.fallbackLeaderHash = Hash(name);
    // Names reach here checked: at most 255 bytes.
    std::snprintf(state.fallbackLeaderName, sizeof state.fallbackLeaderName, "%s", name ? name : "");
}

// Searches from the end, so of two records with the same hash the later one wins. The result
// points into the vector, so callers hold recordLock and copy the record before letting go.
const LeaderRecord* FindLeaderRecord(const State& state, uint32_t nameHash)
{
    for (size_t i = state.leaders.size(); i-- > 0;)
        if (state.leaders[i].nameHash == nameHash)
            return &state.leaders[i];
    return nullptr;
}

// Searches from the end as well. An animation hash of 0 matches whichever animation the leader
// has, which is how LeaderScreen_ShowLeader asks whether a leader has pictures at all.
const FallbackRecord* FindFallbackRecord(const State& state, uint32_t leaderHash, uint32_t animationHash)
{
    for (size_t i = state.fallbacks.size(); i-- > 0;)
        if (state.fallbacks[i].leaderHash == leaderHash &&
            (animationHash == 0 || state.fallbacks[i].animationHash == animationHash))
            return &state.fallbacks[i];
    return nullptr;
}

// The entries are found through the renderer's slots, so this has to run before the actors are
// released or the renderer is destroyed. An empty slot is skipped.
void EvictActors(State& state)
{
    for (uint32_t slot = 0; slot < 2; ++slot)
        if (const LeaderHeadEntry* entry = LeaderScene_GetActorEntry(state.renderer, slot))
            Entries().evictLeader(*const_cast<LeaderHeadEntry*>(entry));
}

// Quality 0 sets both flags; another value clears both and takes the picture off the control.
// disabled then holds until the quality changes, while fallbackMode is decided again for each
// leader shown.
void StoreQuality(State& state, int32_t quality)
{
    state.quality = quality;
    state.disabled = state.fallbackMode = quality == 0;
    if (quality != 0 && state.imageControl != nullptr)
        state.imageControl->ReleaseTexture();
}

// Replaces the actors, the rig and the colour key with those of a record. The leader entry is
// looked up first: when it is missing the function falls back before touching the renderer, so the
// earlier actors stay set.
void LoadLeader(State& state, const LeaderRecord& record, bool startLeaderState, uint32_t detail, const char* name)
{
    LeaderHeadEntry* leader = Entries().findLeader(record.leaderEntry);
    if (leader == nullptr)
    {
        EnterFallback(state, name);
        return;
    }
    // The background and the rig are optional. A hash of 0 means the record names none, and a
    // background that cannot be found is simply left out.
    LeaderHeadEntry* background = record.backgroundEntry ? Entries().findLeader(record.backgroundEntry) : nullptr;
    const LeaderLightRigEntry* rig = record.lightRigEntry ? Entries().findLightRig(record.lightRigEntry) : nullptr;
    const uint32_t backgroundState = record.backgroundState ? record.backgroundState : kAnyHash;

    // The old entries are evicted while the renderer can still name them; after the two releases
    // below their slots would yield nothing to evict.
    EvictActors(state);
    LeaderScene_DropLightRig(state.renderer);
    LeaderScene_ReleaseActor(state.renderer, 0);
    LeaderScene_ReleaseActor(state.renderer, 1);
    // The entry is made resident before it becomes an actor, since setting an actor derives its
    // camera and hair constants from the entry.
    Entries().makeLeaderResident(*leader, detail);
    LeaderScene_SetLightRig(state.renderer, rig);
    const uint16_t key = ColorKeySystem_GetTexture(record.colorKeyEntry);
    LeaderScene_SetActor(state.renderer, leader, 0, key);
    if (background != nullptr)
    {
        Entries().makeLeaderResident(*background, detail);
        LeaderScene_SetActor(state.renderer, background, 1, key);
        // LeaderScreen_PlayAnimation drives only slot 0, so the background gets its state here,
        // reachable from whatever state it is in.
        ZhqModelFramework::AnimationRequest request = {};
        request.Init(backgroundState, kAnyHash);
        LeaderScene_RequestAnimation(state.renderer, 1, request);
    }
    // Cleared after the background's request and before the leader's, so readiness has to be
    // earned by a frame drawn with the new actors.
    LeaderScene_ClearFlags(state.renderer);
    // Without this the leader gets no request until LeaderScreen_PlayAnimation sends one.
    if (startLeaderState)
    {
        ZhqModelFramework::AnimationRequest request = {};
        request.Init(Hash(""), kAnyHash);
        LeaderScene_RequestAnimation(state.renderer, 0, request);
    }
    // Left to the end, so the 3D path is taken up again only once the actors are in place.
    state.fallbackMode = false;
}

// Queues an event carrying one or two names, each cut to 127 bytes. When the queue gives no record
// the event is dropped. The second name is read only for LeaderAnimationChanged, so other events
// may pass null for it.
template <typename Event> void QueueNames(const char* first, const char* second)
{
    if (auto record = Events::Queue<Event>())
    {
        // Resolved at compile time: each event type has only the name fields of its own branch,
        // and an ordinary if would not compile for both.
        if constexpr (std::is_same_v<Event, LocalMachineEvent::LeaderAnimationChanged>)
        {
            record->m_Previous.AssignN(first, uint32_t(strnlen(first, 127)));
            record->m_Next.AssignN(second, uint32_t(strnlen(second, 127)));
        }
        else
        {
            (void)second;
            record->m_Name.AssignN(first, uint32_t(strnlen(first, 127)));
        }
    }
}

// Visible unless the first context above the control is hidden.
bool IsSceneVisible(const KilnUI::ControlBase* control)
{
    // The walk begins at the parent, so the control's own hidden state is not looked at. It ends
    // at the nearest context, so a hidden context further out does not count, and with no context
    // the scene is visible.
    for (const KilnUI::ControlBase* at = control->GetParent(); at != nullptr; at = at->GetParent())
        if (KilnUI::ContextBase::Cast(const_cast<KilnUI::ControlBase*>(at)) != nullptr)
            return !at->IsHidden();
    return true;
}

// The UI manager's height is preferred because the picture is laid out in UI units; the back
// buffer's height stands in while there is no manager.
float ScreenHeight()
{
    if (const KilnUI::KilnUI_UIManager* manager = KilnUI::KilnUI_UIManager::GetGlobal())
        return float(manager->GetScreenSize().j);
    return float(Graphics::Renderer::GetBackBufferHeight());
}

// Fits the current picture to the screen height, keeping its proportions. Work is done only when
// the texture handle differs from the control's or when layoutPending asks for it, so calling this
// on each update costs little.
void LayOutImage(State& state)
{
    const LeaderFallbackEntry* entry = state.currentFallback;
    const uint16_t handle = entry ? entry->m_hTexture : 0;
    if (state.imageControl == nullptr || (state.imageControl->GetTextureHandle() == handle && !state.layoutPending))
        return;
    state.layoutPending = false;
    // Without an entry a 32 by 32 size is used with handle 0. For a picture of 800 by 1200 on a
    // screen 1080 high the scale is 0.9, so the control becomes 720 by 1080 and is moved 360 to
    // the left.
    const uint32_t width = entry ? entry->m_nWidth : 32, height = entry ? entry->m_nHeight : 32;
    const float scale = height ? ScreenHeight() / float(height) : 1.0f;
    KilnUI::UITextureInfo& texture = state.texture;
    // The description lives in the state, so the address given to the control stays valid after
    // this function returns. It is reset first so that nothing of the last picture is carried
    // over.
    texture = KilnUI::UITextureInfo{};
    texture.drawHandle = texture.ownHandle = handle;
    texture.uvSize[0] = texture.uvSize[1] = 1.0f;
    texture.width = width;
    texture.height = height;
    state.imageControl->SetTexture(&texture, false);
    state.imageControl->Resize(float(width) * scale, ScreenHeight());
    state.imageControl->SetOffsetVal(-(float(width) * scale) / 2.0f, 0.0f);
}
} // namespace

// Entries already loaded keep the detail they were made resident with until the next load, while
// the next 3D frame is already drawn at the new level.
void LeaderScreen_UpdateQuality(int32_t quality)
{
    StoreQuality(GetState(), quality);
}

// Turning leaders off never needs a restart; turning them on does when the art was not loaded.
bool LeaderScreen_QualityRequiresRestart(int32_t quality)
{
    return quality != 0 && !GetState().artLoaded;
}

// Prepares the screen for use. The renderer and the UI stream are made only when absent, so a
// repeated call keeps the existing ones. Null options count as quality 0, which selects the
// picture path.
void LeaderScreen_Setup(uint32_t worker, const int32_t* options, uint16_t shadowTexture, uint16_t shadowDepth)
{
    State& state = GetState();
    SubscribeHandlers();
    BLP::RegisterLeaderEntryDescriptors(); // the picture entries' type among them
    state.quality = options ? options[0] : 0;
    state.imageControl = nullptr;
    state.bloomEnabled = true;
    state.disabled = state.fallbackMode = state.quality == 0;
    LeaderScene_CreateSharedResources(worker, shadowTexture, shadowDepth, false);
    if (state.renderer == nullptr)
        state.renderer = LeaderScene_Create(Graphics::Renderer::GetBackBufferWidth(),
                                            Graphics::Renderer::GetBackBufferHeight(), false);
    if (state.uiStream == nullptr)
    {
        Graphics::CommandStreamDesc desc = {};
        desc.nodeDraws = 256;
        desc.nodeConstantBudget = 65536;
        desc.commandSets = 64;
        desc.stateRecords = 256;
        state.uiStream = Graphics::CommandStream::Create(desc, worker);
    }
}

// Picks what represents a leader: its own record, then its pictures, then the LEADER_DEFAULT
// record. Passing show as false changes nothing; it does not hide a leader.
void LeaderScreen_ShowLeader(bool show, bool startLeaderState, const char* leaderName)
{
    if (!show)
        return;
    State& state = GetState();
    // Lets LeaderScreen_Update announce the end of loading once more, for this leader.
    state.finishedLoadingReported = false;
    // A name the buffers cannot hold is no leader's: the picture path, with no name kept.
    if (!IsAcceptableName(leaderName))
    {
        Platform::LogPrintf(kLeaderLog, "Leader refused: its name is too long or not UTF-8\r\n");
        EnterFallback(state, "");
        return;
    }
    const char* name = leaderName;
    // The name is kept even with 3D leaders turned off, because LeaderScreen_PlayAnimation needs
    // it to choose the picture.
    if (state.disabled)
    {
        EnterFallback(state, name);
        return;
    }
    const uint32_t detail = DetailLevel(state.quality);
    const uint32_t nameHash = Hash(name);
    // The record is copied under the lock, so the slower loading below runs without holding it.
    LeaderRecord record = {};
    bool found = false;
    {
        std::lock_guard<std::mutex> guard(state.recordLock);
        if (const LeaderRecord* own = FindLeaderRecord(state, nameHash))
        {
            record = *own;
            found = true;
        }
        else if (FindFallbackRecord(state, nameHash, 0) == nullptr)
        {
            // Reached only by a leader with neither a record nor pictures. insert reports true the
            // first time a hash is added, so each is logged once, while the default record is
            // tried on every call.
            if (state.reportedLeaders.insert(nameHash).second)
                Platform::LogPrintf(kLeaderLog, "No leader artdef entry for %s, trying LEADER_DEFAULT\r\n", name);
            if (const LeaderRecord* fallback = FindLeaderRecord(state, kDefaultLeaderHash))
            {
                record = *fallback;
                found = true;
            }
        }
    }
    // Still false for a leader that has only pictures, and when LEADER_DEFAULT has no record
    // either.
    if (!found)
    {
        EnterFallback(state, name);
        return;
    }
    LoadLeader(state, record, startLeaderState, detail, name);
}

// Serves both paths with one call: it chooses the picture for the animation, whichever path is
// showing, and then sends actor 0 the matching request. The unnamed integer is not used.
void LeaderScreen_PlayAnimation(const char* animation, int32_t, const LeaderAnimationOptions* options)
{
    State& state = GetState();
    if (!IsAcceptableName(animation))
    {
        Platform::LogPrintf(kLeaderLog, "Leader animation refused: its name is too long or not UTF-8\r\n");
        return;
    }
    const String::Global requested(animation);
    const uint32_t requestedHash = Hash(animation);

    // 1: the picture for fallback mode.
    const FallbackRecord* chosen = nullptr;
    {
        std::lock_guard<std::mutex> guard(state.recordLock);
        // Tried in order, the most fitting first. A leader's own DEFAULT picture is preferred to
        // LEADER_DEFAULT's picture of the requested animation, so the right face matters more than
        // the right pose.
        const uint32_t pairs[4][2] = {{state.fallbackLeaderHash, requestedHash},
                                      {state.fallbackLeaderHash, kDefaultHash},
                                      {kDefaultLeaderHash, requestedHash},
                                      {kDefaultLeaderHash, kDefaultHash}};
        FallbackRecord found = {};
        for (const auto& pair : pairs)
            if (const FallbackRecord* record = FindFallbackRecord(state, pair[0], pair[1]))
            {
                found = *record;
                chosen = &found;
                break;
            }
        if (chosen != nullptr)
        {
            // A record whose entry cannot be found leaves the current picture in place, and the
            // same entry again is neither released nor reloaded.
            LeaderFallbackEntry* entry = Entries().findFallback(found.entryHash);
            if (entry != nullptr && entry != state.currentFallback)
            {
                if (state.currentFallback != nullptr)
                    Entries().releaseFallback(*state.currentFallback);
                state.currentFallback = entry;
            }
        }
        else if (state.reportedAnimations.insert(state.fallbackLeaderHash ^ (requestedHash * 31u)).second)
        {
            // Logged once for each key mixed from the leader's and the animation's hash, so a
            // request repeated every frame does not fill the log.
            Platform::LogPrintf(kLeaderLog,
                                "Either there is no LEADER_DEFAULT fallback leader artdef entry, or leader %s has no "
                                "DEFAULT animation entry, or LEADER_DEFAULT has no DEFAULT animation\r\n",
                                state.fallbackLeaderName);
        }
    }

    // 2: the playing animation is not asked for again until it has completed.
    const bool complete = state.duration != 0.0f && !(state.duration > state.position);
    // With duration 2.0 a repeat is dropped at position 1.5 and let through at 2.0. A duration of
    // 0 runs forever, so it never counts as complete and repeats of it are dropped.
    if (requested == state.currentAnimation && !complete)
        return;

    // 3.
    ZhqModelFramework::AnimationRequest request = {};
    // The source state is the animation now playing, so the transition starts from there. With no
    // animation playing, ANY lets the target be reached from whatever state the actor is in.
    request.Init(requestedHash, IsEmpty(state.currentAnimation) ? kAnyHash : Hash(state.currentAnimation.c_str()));
    if (options != nullptr && options->hasBlendTime)
    {
        request.fFadeTime = options->blendTime;
        request.nFlags |= ZhqModelFramework::ModelPlayRequest::kOwnFade;
    }
    // The two flags are separate so that "do not loop" can be asked for: kOwnLoop alone says the
    // caller decided against looping, and without it the caller left the matter open.
    if (options != nullptr && options->hasLoop)
    {
        request.nFlags |= ZhqModelFramework::ModelPlayRequest::kOwnLoop;
        if (options->loop)
            request.nFlags |= ZhqModelFramework::ModelPlayRequest::kLoop;
    }

    // 4: a second change in a frame keeps the name before the first.
    if (requested != state.currentAnimation)
    {
        // If A plays and B, then C, are requested before the next 3D frame, B finds changed false
        // and stores A; C leaves that alone. One event then reports A to C.
        if (!state.changed)
            state.previousAnimation = state.currentAnimation;
        state.currentAnimation = requested;
        state.changed = true;
        // Allows the new animation to report its own completion.
        state.completionReported = false;
    }
    // 5.
    state.requestTarget = request.nTargetStateHash;
    state.requestSource = request.nCurrentStateHash;
    state.requestFlags = request.nFlags;
    state.requestFade = request.fFadeTime;
    LeaderScene_RequestAnimation(state.renderer, 0, request);
}

// True only when the leader's own record names a leader entry; being shown through LEADER_DEFAULT
// does not count. While the picture path is active the answer is false for every leader.
bool LeaderScreen_IsLeaderAnimated(const char* leaderName)
{
    State& state = GetState();
    if (state.disabled || state.fallbackMode || leaderName == nullptr || !IsAcceptableName(leaderName))
        return false;
    std::lock_guard<std::mutex> guard(state.recordLock);
    const LeaderRecord* record = FindLeaderRecord(state, Hash(leaderName));
    return record != nullptr && record->leaderEntry != 0;
}

// Converts UI units to pixels before storing: with a pixel scale of 1.5, x 100 becomes 150.
// Without a UI manager the values are used unscaled.
void LeaderScreen_SetPosition(int32_t x, int32_t y)
{
    State& state = GetState();
    const KilnUI::KilnUI_UIManager* manager = KilnUI::KilnUI_UIManager::GetGlobal();
    const float scale = manager ? manager->GetPixelScale() : 1.0f;
    state.screenPosition[0] = float(x) * scale;
    state.screenPosition[1] = float(y) * scale;
    LeaderScene_SetPosition(state.renderer, state.screenPosition[0], state.screenPosition[1]);
}

// LeaderScreen_Setup clears this pointer, so the control has to be given after it. Null is allowed
// and leaves the picture path without anything to lay out.
void LeaderScreen_SetImageControl(KilnUI::ImageControl* control)
{
    GetState().imageControl = control;
}

// With null here LeaderScreen_Render leaves out the background UI pass altogether.
void LeaderScreen_SetSceneControl(KilnUI::ControlBase* control)
{
    GetState().sceneControl = control;
}

void LeaderScreen_SetBloomEnabled(bool enabled)
{
    GetState().bloomEnabled = enabled;
}

// Runs either the 3D path or the picture path for a step. The picture path ignores the time step;
// the 3D path passes it on to the renderer.
void LeaderScreen_Update(float timeStep)
{
    State& state = GetState();
    if (!state.disabled && !state.fallbackMode)
    {
        // A picture left from the other path is taken off once, as the handle is then expected to
        // be 0.
        if (state.imageControl != nullptr && state.imageControl->GetTextureHandle() != 0)
            state.imageControl->ReleaseTexture();
        state.layoutPending = false;
        // The renderer is ready only after a frame was drawn with the present actors, so the event
        // comes in an update following that LeaderScreen_Render, not straight after loading.
        if (LeaderScene_IsReady(state.renderer) && !state.finishedLoadingReported)
        {
            Events::Queue<LocalMachineEvent::LeaderScreenFinishedLoading>();
            state.finishedLoadingReported = true;
        }
        LeaderScene_SetTimeStep(state.renderer, timeStep);
        return;
    }
    // LeaderScreen_PlayAnimation only selects the entry; its texture is made resident here, before
    // LayOutImage reads the handle and size.
    if (state.currentFallback != nullptr && !state.currentFallback->m_bResident)
        Entries().makeFallbackResident(*state.currentFallback);
    // The picture path has no frame to wait for, so this is reported on its first update, even
    // when no picture was found.
    if (!state.finishedLoadingReported)
    {
        Events::Queue<LocalMachineEvent::LeaderScreenFinishedLoading>();
        state.finishedLoadingReported = true;
    }
    LayOutImage(state);
}

// Draws the background UI, then the 3D scene if that path is active, and lastly turns the
// animation state read back from the renderer into events.
void LeaderScreen_Render(uint32_t worker, const LeaderScreenFrame& frame, const BloomMipChain* bloom)
{
    State& state = GetState();
    const bool threeD = !state.disabled && !state.fallbackMode;
    if (state.sceneControl != nullptr && state.uiStream != nullptr)
    {
        const bool visible = IsSceneVisible(state.sceneControl);
        // The 3D scene expects the UI in the resolve target and composites over it. The picture
        // path has no such step, so there the UI goes straight to the final output.
        const uint16_t target = threeD ? frame.resolveTarget : frame.finalOutput;
        if (state.uiStream->BeginCommandSet(73, 1, &target, 0, nullptr, 0, "Leader Background UI Pass",
                                            Graphics::kSetClearTargets) != Graphics::kNoRecord)
        {
            const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            state.uiStream->SetClearValues(Graphics::kSetClearTargets, black, 1.0f, 0);
            // The set is opened and clears its target even for a hidden scene; otherwise the last
            // contents of the target would show through.
            if (visible)
            {
                const float alpha = 1.0f, scale = 1.0f;
                state.sceneControl->Render(state.uiStream, ZhqVector2{0.0f, 0.0f}, alpha, scale, scale);
            }
            const uint32_t set = state.uiStream->EndCommandSet();
            // A set that could not be closed has no index to submit.
            if (set != Graphics::kNoRecord)
                state.uiStream->Submit(set);
        }
    }
    if (!threeD)
        return;
    LeaderFrameRecord record;
    record.worker = worker;
    record.mainColor = frame.mainColor;
    record.resolveTarget = frame.resolveTarget;
    record.mainDepth = frame.mainDepth;
    record.singleDepth = frame.singleDepth;
    record.mainDepthView = frame.mainDepthView;
    record.singleDepthView = frame.singleDepthView;
    record.finalOutput = frame.finalOutput;
    record.width = frame.width;
    record.height = frame.height;
    record.sampleCount = frame.sampleCount;
    record.detailLevel = DetailLevel(state.quality);
    // A 13.9 film gate behind a 35 focal length, looking along +Y with +Z up.
    LeaderCamera camera;
    // The half angle has tangent 13.9 / 70, about 0.1986, which gives a full vertical angle of
    // about 22.46 degrees. The last factor converts radians to degrees.
    camera.fovDegrees = 2.0f * std::atan(13.9f / (2.0f * 35.0f)) * 57.29577951f;
    const uint32_t width = Graphics::Renderer::GetBackBufferWidth(), height = Graphics::Renderer::GetBackBufferHeight();
    camera.aspect = height ? float(width) / float(height) : 1.0f;
    // The distance at which the view is 5 units high: 5 / (2 * 0.1986), about 12.59. It follows
    // the field of view, so changing the lens moves the near plane too.
    camera.nearDistance = 5.0f / (2.0f * std::tan(camera.fovDegrees / 57.29577951f / 2.0f));
    camera.farDistance = 10000.0f;
    ZhqMatrixRow::LookAt(camera.view, ZhqVector3{0.0f, 0.0f, 0.0f}, ZhqVector3{0.0f, 1.0f, 0.0f},
                         ZhqVector3{0.0f, 0.0f, 1.0f});
    const float clear[4] = {1.3f, 0.3f, 0.3f, 1.0f};
    LeaderScene_Render(state.renderer, clear, record, camera, bloom, false, false, true, !state.bloomEnabled);

    // Read after the render call so that the duration and position belong to the frame just
    // recorded.
    const LeaderActorAnimation animation = LeaderScene_GetAnimationState(state.renderer);
    if (animation.active)
    {
        state.duration = animation.duration;
        state.position = animation.position;
    }
    else
    {
        // Forgetting the name makes the next request start from ANY and keeps it from being
        // dropped as a repeat.
        state.currentAnimation = String::Global();
        state.duration = state.position = 0.0f;
    }
    // A change takes precedence, so at most one of the two events is queued in a frame; a
    // completion due at the same time can be reported in the next.
    if (state.changed)
    {
        QueueNames<LocalMachineEvent::LeaderAnimationChanged>(Text(state.previousAnimation),
                                                              Text(state.currentAnimation));
        state.changed = false;
    }
    else if (!IsEmpty(state.currentAnimation) && state.duration != 0.0f && state.duration <= state.position &&
             !state.completionReported)
    {
        // With duration 2.0 this is queued in the first frame whose position is at least 2.0.
        // completionReported then holds it back until another animation is requested.
        QueueNames<LocalMachineEvent::LeaderAnimationComplete>(Text(state.currentAnimation), nullptr);
        state.completionReported = true;
    }
}

// Empties the scene but keeps the renderer, the UI stream and the shared resources, so another
// leader can be shown without a new setup.
void LeaderScreen_Shutdown()
{
    State& state = GetState();
    EvictActors(state);
    LeaderScene_ReleaseActor(state.renderer, 0);
    LeaderScene_ReleaseActor(state.renderer, 1);
    LeaderScene_DropLightRig(state.renderer);
    // A picture that was selected but never reached LeaderScreen_Update is not resident and needs
    // no release.
    if (state.currentFallback != nullptr && state.currentFallback->m_bResident)
        Entries().releaseFallback(*state.currentFallback);
    state.currentFallback = nullptr;
}

// Undoes LeaderScreen_Setup. The pointers are set to null, so a later setup makes a new stream and
// renderer.
void LeaderScreen_ShutdownWorldView()
{
    State& state = GetState();
    if (state.uiStream != nullptr)
        Graphics::CommandStream::Destroy(state.uiStream);
    state.uiStream = nullptr;
    UnsubscribeHandlers();
    // Has to precede the destruction of the renderer, whose slots name the entries to evict.
    EvictActors(state);
    LeaderScene_Destroy(state.renderer);
    LeaderScene_DestroySharedResources();
    state.renderer = nullptr;
}

// A snapshot for callers outside this file. The values are matched by position, so their order
// must follow the fields of LeaderScreenView. The lock covers the two record lists, whose sizes
// are read here.
LeaderScreenView LeaderScreen_GetView()
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.recordLock);
    return LeaderScreenView{state.quality,
                            state.disabled,
                            state.fallbackMode,
                            state.artLoaded,
                            state.finishedLoadingReported,
                            uint32_t(state.leaders.size()),
                            uint32_t(state.fallbacks.size()),
                            state.fallbackLeaderHash,
                            state.fallbackLeaderName,
                            state.currentFallback,
                            Text(state.currentAnimation),
                            Text(state.previousAnimation),
                            state.duration,
                            state.position,
                            state.renderer,
                            state.imageControl,
                            state.sceneControl,
                            state.requestTarget,
                            state.requestSource,
                            state.requestFlags,
                            state.requestFade,
                            {state.screenPosition[0], state.screenPosition[1]}};
}

// Puts the state back to quality 0 with no records, names or controls. The renderer and the UI
// stream are left as they are; LeaderScreen_ShutdownWorldView is what destroys them.
void LeaderScreen_ResetForTests()
{
    State& state = GetState();
    UnsubscribeHandlers();
    state.quality = 0;
    state.disabled = state.fallbackMode = true;
    state.artLoaded = false;
    state.bloomEnabled = true;
    state.finishedLoadingReported = state.layoutPending = false;
    {
        // Held only while the record lists are emptied, since those are what the lock guards
        // elsewhere.
        std::lock_guard<std::mutex> guard(state.recordLock);
        state.leaders.clear();
        state.fallbacks.clear();
    }
    state.fallbackLeaderHash = 0;
    state.fallbackLeaderName[0] = '\0';
    state.currentFallback = nullptr;
    state.currentAnimation = state.previousAnimation = String::Global();
    state.duration = state.position = 0.0f;
    state.changed = state.completionReported = false;
    state.imageControl = nullptr;
    state.sceneControl = nullptr;
    state.requestTarget = state.requestSource = 0;
    state.requestFlags = 0;
    state.requestFade = 0.0f;
    state.screenPosition[0] = state.screenPosition[1] = 0.0f;
    // Emptying both sets lets the once-only log messages appear again.
    state.reportedLeaders.clear();
    state.reportedAnimations.clear();
    LeaderScreen_SetEntries(nullptr);
}

// The posting operations of ModelVisSystem and what each does when the update applies it.
// Apply functions run in the update's queue jobs, each touching only its own vis. Every id
// is looked up and every index checked against the instance's model before a write: an
// unknown id or an index past the model's changes nothing.
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"

#include "Platform/Log.h"

#include <cstring>

namespace Graphics
{
namespace
{
using ZhqModelFramework::AnimationRequest;
constexpr uint32_t kRequestBytes = 28; // the part of a request a message carries

// The payload structs are copied into a message byte for byte and read back through a cast, so
// they must stay trivially copyable, and the posting and the applying side must name the same one.
struct IdPayload
{
    uint32_t id;
};
// Messages for the whole vis use this too; they post an id of 0, which their apply functions do
// not read.
struct IdValuePayload
{
    uint32_t id;
    uint32_t value;
};
// The value is a name hash for a named flag and a switch id for a switch; on is 0 or 1, widened to
// keep the words even.
struct IdFlagPayload
{
    uint32_t id;
    uint32_t value;
    uint32_t on;
};
struct IdFloatPayload
{
    uint32_t id;
    float value;
};
// The request travels as raw bytes, so the struct is 4 + 28 + 4 = 36 bytes with no padding.
struct AnimationPayload
{
    uint32_t id;
    uint8_t request[kRequestBytes];
    uint32_t selector;
};
struct OptionsPayload
{
    uint32_t mask;
    uint32_t on;
};

// The target arrives as a pointer to the VisRecord base. Casting to that type first and then down
// lets the compiler correct for the base's place in ModelVis, which a cast straight from void*
// would not do.
ModelVis& VisOf(void* target)
{
    return static_cast<ModelVis&>(*static_cast<VisRecord*>(target));
}

// Nothing here compares T with the message's size, so T has to be the type that was posted with
// this apply function.
template <class T> const T& PayloadOf(void* payload)
{
    return *static_cast<const T*>(payload);
}

// Builds an instance as a root: its parent id is its own id, which is how Regroup tells roots
// apart. An attached add overwrites the parent afterwards.
ModelVisInstance FromInput(const ModelVisInstanceInput& input)
{
    ModelVisInstance instance{};
    instance.model = input.model;
    instance.binding = input.binding;
    instance.id = input.id;
    instance.parentId = input.id;
    // Marks the instance as unknown to the kit until Regroup registers it and clears the flag.
    instance.flags = ModelVisInstance::kNew;
    instance.boneIndex = ModelVisInstance::kNoBone;
    instance.meshMask = input.meshMask;
    instance.registration = input.registration;
    instance.opacity = 1.0f;
    const float defaults[2] = {2.0f, 3.0f};
    // Copied as bytes because userData is raw storage; two floats fill the 8 bytes a draw setup
    // gets to read.
    std::memcpy(instance.userData, defaults, sizeof(defaults));
    return instance;
}

// The count is not sent but worked out from the payload size, so one function serves both the
// single and the array form of the add.
void ApplyAddShort(uint32_t, void* target, void* payload, uint32_t size, const VisSourceLocation*)
{
    ModelVis& vis = VisOf(target);
    const auto* inputs = static_cast<const ModelVisInstanceInput*>(payload);
    // Where the new run starts; AcceptNew gets it to tell the added instances from those already
    // there.
    const uint32_t first = static_cast<uint32_t>(vis.instances.size());
    for (uint32_t i = 0; i < size / sizeof(ModelVisInstanceInput); ++i)
        vis.instances.push_back(FromInput(inputs[i]));
    vis.AcceptNew(first);
}

void ApplyAddLong(uint32_t, void* target, void* payload, uint32_t size, const VisSourceLocation*)
{
    ModelVis& vis = VisOf(target);
    const auto* inputs = static_cast<const ModelVisAttachedInput*>(payload);
    const uint32_t first = static_cast<uint32_t>(vis.instances.size());
    for (uint32_t i = 0; i < size / sizeof(ModelVisAttachedInput); ++i)
    {
        ModelVisInstance instance = FromInput(inputs[i]);
        // A parent id equal to the instance's own id leaves it a root.
        instance.parentId = inputs[i].parentId;
        instance.boneHash = inputs[i].boneHash;
        vis.instances.push_back(instance);
    }
    vis.AcceptNew(first);
}

void ApplyRemove(uint32_t, void* target, void* payload, uint32_t, const VisSourceLocation*)
{
    VisOf(target).MarkRemoved(PayloadOf<IdPayload>(payload).id);
}

// The instance with the id and the instances attached below it, through the group table.
template <class Fn> void ForIdSubtree(ModelVis& vis, uint32_t id, Fn fn)
{
    // The entry comes from the group table, so a caller has to run BringUpToDate first or it would
    // walk an old tree.
    vis.ForEachInSubtree(vis.FindGroupEntry(id), fn);
}

// The request of the message, its last bytes as the runtime's initialiser leaves them.
void RequestFor(ModelVis& vis, const AnimationPayload& message, uint32_t id)
{
    AnimationRequest request;
    request.Init(0, 0);
    std::memcpy(&request, message.request, kRequestBytes);
    // The indices of the subtree are passed on as kit numbers, and each of them gets the same
    // request and selector.
    ForIdSubtree(vis, id, [&](uint32_t index) { vis.kit.ApplyAnimation(index, request, message.selector); });
}

void ApplyAnimation(uint32_t, void* target, void* payload, uint32_t, const VisSourceLocation*)
{
    ModelVis& vis = VisOf(target);
    // Earlier messages of the same update may have added or removed instances, and both the
    // subtree lookup and the kit's numbers depend on those being worked in.
    vis.BringUpToDate();
    const auto& message = PayloadOf<AnimationPayload>(payload);
    RequestFor(vis, message, message.id);
}

void ApplyAnimationAll(uint32_t, void* target, void* payload, uint32_t, const VisSourceLocation*)
{
    ModelVis& vis = VisOf(target);
    vis.BringUpToDate();
    const auto& message = PayloadOf<AnimationPayload>(payload);
    // The message's own id is not used; each instance's id takes its place.
    for (const ModelVisInstance& instance : vis.instances)
        RequestFor(vis, message, instance.id);
}

void ApplyResetAnimation(uint32_t, void* target, void* payload, uint32_t, const VisSourceLocation*)
{
    ModelVis& vis = VisOf(target);
    vis.BringUpToDate();
    ForIdSubtree(vis, PayloadOf<IdPayload>(payload).id, [&](uint32_t index) { vis.kit.ResetAnimation(index); });
}

// Only marks the change. The kit and the group table learn of it in NotifyModified, so several
// mask messages in a row can share one pass there.
void ApplyMeshMaskAll(uint32_t, void* target, void* payload, uint32_t, const VisSourceLocation*)
{
    ModelVis& vis = VisOf(target);
    const uint32_t mask = PayloadOf<IdValuePayload>(payload).value;
    for (ModelVisInstance& instance : vis.instances)
    {
        instance.meshMask = mask;
        instance.flags |= ModelVisInstance::kModified;
    }
    // With no instances there is no mask left to report, so a pending mark is dropped instead of
    // set.
    vis.state = vis.instances.empty() ? static_cast<uint8_t>(vis.state & ~ModelVis::kModified)
                                      : static_cast<uint8_t>(vis.state | ModelVis::kModified);
}

// Changes the single instance that FindInstanceIndex returns, unlike the flag, switch and opacity
// messages, which reach every instance with the id.
void ApplyMeshMask(uint32_t, void* target, void* payload, uint32_t, const VisSourceLocation*)
{
    ModelVis& vis = VisOf(target);
    const auto& message = PayloadOf<IdValuePayload>(payload);
    const int32_t index = vis.FindInstanceIndex(message.id);
    if (index < 0)
        return;
    ModelVisInstance& instance = vis.instances[static_cast<uint32_t>(index)];
    instance.meshMask = message.value;
    instance.flags |= ModelVisInstance::kModified;
    vis.state |= ModelVis::kModified;
}

// Each instance with the id, by its index (the kit's number once up to date).
template <class Fn> void ForEachWithId(ModelVis& vis, uint32_t id, Fn fn)
{
    // The search does not stop at the first match, since ids may repeat. The index equals the
    // kit's number only after BringUpToDate; ApplyOpacity ignores it and so does without that
    // call.
    for (uint32_t i = 0; i < vis.instances.size(); ++i)
        if (vis.instances[i].id == id)
            fn(i, vis.instances[i]);
}

void ApplyNamedFlag(uint32_t, void* target, void* payload, uint32_t, const VisSourceLocation*)
{
    ModelVis& vis = VisOf(target);
    vis.BringUpToDate();
    const auto& message = PayloadOf<IdFlagPayload>(payload);
    ForEachWithId(vis, message.id, [&](uint32_t index, const ModelVisInstance& instance) {
        uint32_t bit = 0;
        // The name is looked up per instance, so one hash can mean different bits on different
        // models. A binding also names bones, whose index can be 32 or more and is no bit of a
        // 32-bit word.
        if (!instance.binding->Find(message.value, bit) || bit >= 32)
            return;
        vis.kit.SetNamedBit(index, bit, message.on != 0);
        vis.state |= ModelVis::kRebuildDraws;
    });
}

void ApplySwitch(uint32_t, void* target, void* payload, uint32_t, const VisSourceLocation*)
{
    ModelVis& vis = VisOf(target);
    vis.BringUpToDate();
    const auto& message = PayloadOf<IdFlagPayload>(payload);
    ForEachWithId(vis, message.id, [&](uint32_t index, const ModelVisInstance& instance) {
        // The id holds the group in its high half and the item in its low half: with 2 groups of 4
        // items, 0x00010003 exists and 0x00020000 does not.
        if (!instance.model->HasSwitch(message.value))
            return;
        vis.kit.SetSwitch(index, message.value, message.on != 0);
        // RebuildDrawRecords leaves out submeshes whose switch is off, so the records have to be
        // made again.
        vis.state |= ModelVis::kRebuildDraws;
    });
}

void ApplyAllSwitches(uint32_t, void* target, void* payload, uint32_t, const VisSourceLocation*)
{
    ModelVis& vis = VisOf(target);
    vis.BringUpToDate();
    const auto& message = PayloadOf<IdValuePayload>(payload);
    // No single switch is named here, so there is no id to check against the model.
    ForEachWithId(vis, message.id, [&](uint32_t index, const ModelVisInstance&) {
        vis.kit.SetAllSwitches(index, message.value != 0);
        vis.state |= ModelVis::kRebuildDraws;
    });
}

// Writes a field of the instance that the draw records do not copy, so neither the kit nor the
// records need an update.
void ApplyOpacity(uint32_t, void* target, void* payload, uint32_t, const VisSourceLocation*)
{
    ModelVis& vis = VisOf(target);
    const auto& message = PayloadOf<IdFloatPayload>(payload);
    ForEachWithId(vis, message.id, [&](uint32_t, ModelVisInstance& instance) { instance.opacity = message.value; });
}

// Sets the same opacity field as ApplyOpacity, on every instance of the vis; the later of the two
// messages wins.
void ApplyScalar(uint32_t, void* target, void* payload, uint32_t, const VisSourceLocation*)
{
    const float value = PayloadOf<IdFloatPayload>(payload).value;
    for (ModelVisInstance& instance : VisOf(target).instances)
        instance.opacity = value;
}

void ApplyState(uint32_t, void* target, void* payload, uint32_t, const VisSourceLocation*)
{
    const uint32_t state = PayloadOf<IdValuePayload>(payload).value;
    for (ModelVisInstance& instance : VisOf(target).instances)
        instance.state = state;
}

struct MaterialParameterPayload
{
    uint32_t id;
    ModelVisMaterialParameter parameter;
};

// Parameters are kept by id beside the instances, with no check that an instance has that id, so
// one may be set ahead of its instance. A second message for an id replaces the first, even when
// the table is full.
void ApplyMaterialParameter(uint32_t, void* target, void* payload, uint32_t, const VisSourceLocation*)
{
    ModelVis& vis = VisOf(target);
    const auto& message = PayloadOf<MaterialParameterPayload>(payload);
    for (auto& entry : vis.materialParameters)
        if (entry.first == message.id)
        {
            entry.second = message.parameter;
            return;
        }
    // Bounded as the instances are: an owner cycling ids cannot grow the table without end.
    if (vis.materialParameters.size() < ModelVis::kMaxInstances)
        vis.materialParameters.emplace_back(message.id, message.parameter);
}

void ApplyData(uint32_t, void* target, void* payload, uint32_t, const VisSourceLocation*)
{
    // Reads sizeof(userData) bytes from the payload, so the 8 bytes SetInstanceData posts must
    // match the field's size.
    for (ModelVisInstance& instance : VisOf(target).instances)
        std::memcpy(instance.userData, payload, sizeof(instance.userData));
}

void ApplyOptions(uint32_t, void* target, void* payload, uint32_t, const VisSourceLocation*)
{
    ModelVis& vis = VisOf(target);
    const auto& message = PayloadOf<OptionsPayload>(payload);
    // Bits outside the mask keep their value. From options 0101, mask 0011 gives 0111 when on and
    // 0100 when off.
    vis.options = message.on ? vis.options | message.mask : vis.options & ~message.mask;
}

void ApplyTime(uint32_t, void* target, void* payload, uint32_t, const VisSourceLocation*)
{
    // Copied as bytes, so the payload need not be aligned for a double.
    std::memcpy(&VisOf(target).ownTime, payload, sizeof(double));
}

// The caller's own messages get the caller's record.
void InvokeOnRecord3(VisApplyFunction apply, uint32_t worker, void* target, void* payload, uint32_t size,
                     const VisSourceLocation* source)
{
    // A vis without a record drops the message without calling the function.
    if (void* record = VisOf(target).record)
        VisInvokeApply3(apply, worker, record, payload, size, source);
}
// The five-argument twin of InvokeOnRecord3. The invoker must match the apply function's real
// signature, so the two cannot be merged into one.
void InvokeOnRecord5(VisApplyFunction apply, uint32_t worker, void* target, void* payload, uint32_t size,
                     const VisSourceLocation* source)
{
    if (void* record = VisOf(target).record)
        VisInvokeApply5(apply, worker, record, payload, size, source);
}
} // namespace

// The common way in for the operations below. Null means a null vis, a system not yet initialised
// or a post the manager refused. Otherwise the message is already queued and the caller fills the
// returned bytes, which must be done before the update applies it.
void* ModelVisSystem::Post(uint32_t worker, VisRef vis, VisApply5 apply, uint32_t size, const VisSourceLocation& source)
{
    if (!vis || !m_bInitialized)
        return nullptr;
    void* payload = m_Manager.Post(worker, vis, MakeVisCallbacks(apply), size, source);
    // Bytes the caller leaves unwritten read as zero when the message is applied.
    if (payload)
        std::memset(payload, 0, size);
    return payload;
}

// An add message past the limit is refused with a line; its size would not fit a message.
static bool CountFits(uint32_t count, const VisSourceLocation& source)
{
    // A count of 0 is refused as well, but without a line in the log.
    if (count <= ModelVisSystem::kMaxInputInstances)
        return count != 0;
    Platform::LogLinePrintf(kVisManagerErrorsLog, " %u instances in one message refused at: %s(%u)\r\n", count,
                            source.file ? source.file : "", source.line);
    return false;
}

// Post has already run as the argument; when it returned null the value is dropped here, so
// callers need no check of their own.
template <class T> static void PostValue(void* payload, const T& value)
{
    if (payload)
        std::memcpy(payload, &value, sizeof(value));
}

// Returns room for count inputs for the caller to fill in place, or null when the count or the
// post is refused.
ModelVisInstanceInput* ModelVisSystem::AddInstances(uint32_t worker, VisRef vis, uint32_t count,
                                                    const VisSourceLocation& source)
{
    if (!CountFits(count, source))
        return nullptr;
    return static_cast<ModelVisInstanceInput*>(
        Post(worker, vis, &ApplyAddShort, count * static_cast<uint32_t>(sizeof(ModelVisInstanceInput)), source));
}

// The size is that of one input, from which ApplyAddShort works out a count of 1.
void ModelVisSystem::AddInstance(uint32_t worker, VisRef vis, const ModelVisInstanceInput& input,
                                 const VisSourceLocation& source)
{
    PostValue(Post(worker, vis, &ApplyAddShort, sizeof(input), source), input);
}

// The attached form of AddInstances. It needs its own apply function because the larger element
// size changes how the count is worked out.
ModelVisAttachedInput* ModelVisSystem::AddAttachedInstances(uint32_t worker, VisRef vis, uint32_t count,
                                                            const VisSourceLocation& source)
{
    if (!CountFits(count, source))
        return nullptr;
    return static_cast<ModelVisAttachedInput*>(
        Post(worker, vis, &ApplyAddLong, count * static_cast<uint32_t>(sizeof(ModelVisAttachedInput)), source));
}

void ModelVisSystem::RemoveInstance(uint32_t worker, VisRef vis, uint32_t id, const VisSourceLocation& source)
{
    PostValue(Post(worker, vis, &ApplyRemove, sizeof(IdPayload), source), IdPayload{id});
}

// Only the first 28 bytes of the request are sent. Whatever lies beyond them is not carried over;
// RequestFor starts from a freshly initialised request instead.
static AnimationPayload AnimationMessage(uint32_t id, const ZhqModelFramework::AnimationRequest& request,
                                         uint32_t selector)
{
    AnimationPayload message{id, {}, selector};
    std::memcpy(message.request, &request, kRequestBytes);
    return message;
}

void ModelVisSystem::RequestAnimation(uint32_t worker, VisRef vis, uint32_t id,
                                      const ZhqModelFramework::AnimationRequest& request, uint32_t selector,
                                      const VisSourceLocation& source)
{
    PostValue(Post(worker, vis, &ApplyAnimation, sizeof(AnimationPayload), source),
              AnimationMessage(id, request, selector));
}

void ModelVisSystem::RequestAnimationAll(uint32_t worker, VisRef vis,
                                         const ZhqModelFramework::AnimationRequest& request, uint32_t selector,
                                         const VisSourceLocation& source)
{
    // The id is 0 as a filler, since ApplyAnimationAll goes through the instances itself.
    PostValue(Post(worker, vis, &ApplyAnimationAll, sizeof(AnimationPayload), source),
              AnimationMessage(0, request, selector));
}

void ModelVisSystem::ResetAnimationState(uint32_t worker, VisRef vis, uint32_t id, const VisSourceLocation& source)
{
    // The message has the size of an AnimationPayload, 36 bytes, but only the id is written; the
    // rest stays zero and is not read.
    PostValue(Post(worker, vis, &ApplyResetAnimation, 36, source), IdPayload{id});
}

void ModelVisSystem::SetMeshMaskAll(uint32_t worker, VisRef vis, uint32_t mask, const VisSourceLocation& source)
{
    PostValue(Post(worker, vis, &ApplyMeshMaskAll, sizeof(IdValuePayload), source), IdValuePayload{0, mask});
}

void ModelVisSystem::SetInstanceMeshMask(uint32_t worker, VisRef vis, uint32_t id, uint32_t mask,
                                         const VisSourceLocation& source)
{
    PostValue(Post(worker, vis, &ApplyMeshMask, sizeof(IdValuePayload), source), IdValuePayload{id, mask});
}

// The hash is sent as it is and resolved when the message is applied, against the bindings of the
// instances present then.
void ModelVisSystem::SetInstanceNamedFlag(uint32_t worker, VisRef vis, uint32_t id, uint32_t nameHash, bool on,
                                          const VisSourceLocation& source)
{
    PostValue(Post(worker, vis, &ApplyNamedFlag, sizeof(IdFlagPayload), source), IdFlagPayload{id, nameHash, on});
}

void ModelVisSystem::SetInstanceSwitch(uint32_t worker, VisRef vis, uint32_t id, uint32_t switchId, bool on,
                                       const VisSourceLocation& source)
{
    PostValue(Post(worker, vis, &ApplySwitch, sizeof(IdFlagPayload), source), IdFlagPayload{id, switchId, on});
}

void ModelVisSystem::SetInstanceAllSwitches(uint32_t worker, VisRef vis, uint32_t id, bool on,
                                            const VisSourceLocation& source)
{
    PostValue(Post(worker, vis, &ApplyAllSwitches, sizeof(IdValuePayload), source), IdValuePayload{id, on});
}

void ModelVisSystem::SetInstanceOpacity(uint32_t worker, VisRef vis, uint32_t id, float value,
                                        const VisSourceLocation& source)
{
    PostValue(Post(worker, vis, &ApplyOpacity, sizeof(IdFloatPayload), source), IdFloatPayload{id, value});
}

void ModelVisSystem::SetInstanceScalar(uint32_t worker, VisRef vis, float value, const VisSourceLocation& source)
{
    PostValue(Post(worker, vis, &ApplyScalar, sizeof(IdFloatPayload), source), IdFloatPayload{0, value});
}

void ModelVisSystem::SetInstanceState(uint32_t worker, VisRef vis, uint32_t state, const VisSourceLocation& source)
{
    PostValue(Post(worker, vis, &ApplyState, sizeof(IdValuePayload), source), IdValuePayload{0, state});
}

void ModelVisSystem::SetMaterialParameter(uint32_t worker, VisRef vis, uint32_t id,
                                          const ModelVisMaterialParameter& parameter, const VisSourceLocation& source)
{
    PostValue(Post(worker, vis, &ApplyMaterialParameter, sizeof(MaterialParameterPayload), source),
              MaterialParameterPayload{id, parameter});
}

// The bytes are copied during the call, so the caller's array need not outlive it.
void ModelVisSystem::SetInstanceData(uint32_t worker, VisRef vis, const uint8_t data[8],
                                     const VisSourceLocation& source)
{
    if (void* payload = Post(worker, vis, &ApplyData, 8, source))
        std::memcpy(payload, data, 8);
}

void ModelVisSystem::SetVisOptions(uint32_t worker, VisRef vis, uint32_t mask, bool on, const VisSourceLocation& source)
{
    PostValue(Post(worker, vis, &ApplyOptions, sizeof(OptionsPayload), source), OptionsPayload{mask, on});
}

void ModelVisSystem::SetVisTime(uint32_t worker, VisRef vis, double time, const VisSourceLocation& source)
{
    PostValue(Post(worker, vis, &ApplyTime, sizeof(double), source), time);
}

// Lets an owner queue its own function in the same order of messages, with the vis's record as
// target in place of the vis.
void* ModelVisSystem::PostToRecord(uint32_t worker, VisRef vis, const VisCallbacks& callbacks, uint32_t size,
                                   const VisSourceLocation& source)
{
    if (!vis || !m_bInitialized)
        return nullptr;
    // Picks the wrapper that calls with the same number of arguments as the caller's invoker; any
    // invoker other than VisInvokeApply3 is taken as the five-argument form.
    const VisCallbacks onRecord = {callbacks.apply,
                                   callbacks.invoke == &VisInvokeApply3 ? &InvokeOnRecord3 : &InvokeOnRecord5};
    // Goes to the manager directly, so unlike Post it does not clear the payload; the caller has
    // to write every byte its function reads.
    return m_Manager.Post(worker, vis, onRecord, size, source);
}
} // namespace Graphics

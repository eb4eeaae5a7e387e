/*
 * Keeps the actions in registration order and finds them by scanning; none is removed, so an id
 * stays valid for the store's life. Binding calls rewrite the gesture slots, and TriggerGesture
 * compares an incoming gesture with them under the active context and reports the first match to
 * the listener. Load fills slots from JSON through the first parser, so actions and parser must be
 * in place before it; Save writes the first two slots back. Outside sources are also remembered
 * apart from the slots, because Load and ClearGestures rebuild those. One flag blocks saving,
 * another makes the next Save move an unusable file aside.
 */
#include "App/Input/InputBindings.h"

#include "App/Input/InputGesture.h"
#include "App/Input/InputGestureParser.h"
#include "AppHost/HostEvent.h"
#include "Platform/Allocator.h"
#include "Platform/FileOps.h"
#include "Platform/Log.h"
#include "Platform/MemoryBuffer.h"
#include "Platform/Utf.h"
#include "Platform/WholeFile.h"

#include "rapidjson/document.h"
#include "rapidjson/error/en.h"
#include "rapidjson/prettywriter.h"
#include "rapidjson/stringbuffer.h"

#include <cerrno>
#include <cstring>

namespace App
{
namespace
{
constexpr const char16_t* kLogName = u"Startup.log";
constexpr size_t kJsonChunkSize = 65536;

bool Empty(const char* text)
{
    return !text || !*text;
}

std::string PathForLog(const std::u16string& path)
{
    return Platform::Utf16ToUtf8(path);
}
} // namespace

// The tracker is the last member declared, so the rest of the store is already constructed when it
// receives the reference.
InputBindings::InputBindings() : m_Tracker(*this)
{
}

InputBindings::~InputBindings() = default;

// ---- Registration and queries.

int32_t InputBindings::RegisterAction(const char* identifier, const char* name, const char* description,
                                      const char* category, uint64_t contexts)
{
    // All checks come before the id is taken, so a refused action uses up no number. Ids start at
    // 1, which leaves 0 free to mean refusal.
    if (Empty(identifier) || Empty(name) || Empty(description) || Empty(category) || FindAction(identifier))
        return 0;
    Action action;
    action.id = m_iNextId++;
    action.identifier = identifier;
    action.name = name;
    action.description = description;
    action.category = category;
    action.contexts = contexts;
    action.slots.resize(kNewActionSlots);
    m_Actions.push_back(std::move(action));
    return m_Actions.back().id;
}

bool InputBindings::GetActionIdByIndex(uint32_t index, int32_t& id) const
{
    if (index >= m_Actions.size())
        return false;
    id = m_Actions[index].id;
    return true;
}

bool InputBindings::GetActionIdByIdentifier(const char* identifier, int32_t& id) const
{
    if (!identifier)
        return false;
    for (const Action& action : m_Actions)
    {
        if (action.identifier == identifier)
        {
            id = action.id;
            return true;
        }
    }
    return false;
}

// The result points into the action vector: a later successful RegisterAction can reallocate it,
// so the pointer must not be kept across registrations.
InputBindings::Action* InputBindings::FindAction(const char* identifier)
{
    if (!identifier)
        return nullptr;
    for (Action& action : m_Actions)
    {
        if (action.identifier == identifier)
            return &action;
    }
    return nullptr;
}

const InputBindings::Action* InputBindings::FindActionById(int32_t id) const
{
    for (const Action& action : m_Actions)
    {
        if (action.id == id)
            return &action;
    }
    return nullptr;
}

InputBindings::Action* InputBindings::FindById(int32_t id)
{
    // The cast is sound because this non-const method runs on a store that is itself modifiable.
    return const_cast<Action*>(FindActionById(id));
}

// The text belongs to the action. Registering another action may move it, short strings included,
// so callers should copy what they keep; the other text getters work the same way.
const char* InputBindings::GetActionIdentifier(int32_t id) const
{
    const Action* action = FindActionById(id);
    return action ? action->identifier.c_str() : nullptr;
}

const char* InputBindings::GetActionName(int32_t id) const
{
    const Action* action = FindActionById(id);
    return action ? action->name.c_str() : nullptr;
}

const char* InputBindings::GetActionDescription(int32_t id) const
{
    const Action* action = FindActionById(id);
    return action ? action->description.c_str() : nullptr;
}

const char* InputBindings::GetActionCategory(int32_t id) const
{
    const Action* action = FindActionById(id);
    return action ? action->category.c_str() : nullptr;
}

uint64_t InputBindings::GetActionContexts(int32_t id) const
{
    // An unknown id gives 0, the same value as an action without context restrictions; callers
    // that must tell them apart need FindActionById.
    const Action* action = FindActionById(id);
    return action ? action->contexts : 0;
}

void InputBindings::SetActionContexts(int32_t id, uint64_t contexts)
{
    if (Action* action = FindById(id))
        action->contexts = contexts;
}

bool InputBindings::HasAnyGesture(int32_t id) const
{
    const Action* action = FindActionById(id);
    if (!action)
        return false;
    // Sources appended by AddBindingSource sit in the same vector and count as gestures here.
    for (const auto& slot : action->slots)
    {
        if (slot)
            return true;
    }
    return false;
}

bool InputBindings::HasGesture(int32_t id, uint32_t slot) const
{
    const Action* action = FindActionById(id);
    return action && slot < action->slots.size() && action->slots[slot] != nullptr;
}

const char* InputBindings::GetGestureDisplayString(int32_t id, uint32_t slot) const
{
    const Action* action = FindActionById(id);
    if (!action || slot >= action->slots.size() || !action->slots[slot])
        return nullptr;
    // The returned text lives in the gesture object, so it lasts only as long as something still
    // holds that gesture.
    return action->slots[slot]->GetDisplayString();
}

// ---- Binding.

bool InputBindings::BindGesture(int32_t id, uint32_t slot, std::shared_ptr<InputGesture> gesture)
{
    // Slots are not created here: a fresh action accepts slots 0 to 2, and slot 3 is refused
    // unless something has been appended there.
    Action* target = FindById(id);
    if (!target || slot >= target->slots.size())
        return false;
    // The gesture leaves every other slot of this action and of every action with exactly
    // the same mask; actions with other masks keep it, even when the masks overlap.
    for (Action& action : m_Actions)
    {
        if (&action != target && action.contexts != target->contexts)
            continue;
        for (auto& held : action.slots)
        {
            // The target's own slots are scanned too, so binding the gesture of slot 0 into slot 1
            // leaves slot 0 empty. A null gesture equals nothing, so ClearGesture removes nothing
            // elsewhere and just empties its slot.
            if (held && held->Equals(gesture.get()))
                held.reset();
        }
    }
    // The move has to follow the loop, which still compares against the gesture. The by-value
    // pointer also keeps the object alive if the loop resets its last other holder.
    target->slots[slot] = std::move(gesture);
    m_bSaveSuppressed = false;
    return true;
}

bool InputBindings::AddGesture(int32_t id, std::shared_ptr<InputGesture> gesture)
{
    Action* target = FindById(id);
    if (!target)
        return false;
    // A gesture the action already holds is a success without any change, and the save flag keeps
    // its value too.
    for (const auto& held : target->slots)
    {
        if (held && held->Equals(gesture.get()))
            return true;
    }
    // Unlike BindGesture, this takes the gesture from every action whatever its context mask, then
    // appends a new slot even when an earlier one is empty.
    for (Action& action : m_Actions)
    {
        for (auto& held : action.slots)
        {
            if (held && held->Equals(gesture.get()))
                held.reset();
        }
    }
    target->slots.push_back(std::move(gesture));
    m_bSaveSuppressed = false;
    return true;
}

bool InputBindings::AddBindingSource(int32_t id, std::shared_ptr<InputGesture> source)
{
    Action* target = FindById(id);
    if (!target || !source)
        return false;
    bool known = false;
    // The source list is checked separately from the slots: an equal gesture may already sit in a
    // slot without being recorded as a source, and without the record a rebuild of the slots would
    // lose it.
    for (const auto& [sourceAction, held] : m_Sources)
        known = known || (sourceAction == id && held->Equals(source.get()));
    // The pointer is copied here, not moved, because the slot comparison and the append below
    // still use it.
    if (!known)
        m_Sources.emplace_back(id, source);
    for (const auto& held : target->slots)
    {
        if (held && held->Equals(source.get()))
            return true;
    }
    // On a fresh action with three slots the source lands at index 3. Nothing is taken from other
    // actions, and a suppressed save stays suppressed.
    target->slots.push_back(std::move(source));
    return true;
}

void InputBindings::RestoreSources(Action& action)
{
    // Sources never take a stored slot, where a rebind or Save would reach them.
    if (action.slots.size() < kFileSlots)
        action.slots.resize(kFileSlots);
    for (const auto& [sourceAction, source] : m_Sources)
    {
        if (sourceAction != action.id)
            continue;
        bool present = false;
        for (const auto& held : action.slots)
            present = present || (held && held->Equals(source.get()));
        // The equality test above keeps a source from appearing twice when a rebuilt slot already
        // holds an equal gesture.
        if (!present)
            action.slots.push_back(source);
    }
}

void InputBindings::ClearGestures(int32_t id)
{
    if (Action* action = FindById(id))
    {
        action->slots.clear();
        action->slots.resize(kNewActionSlots);
        RestoreSources(*action);
    }
}

// ---- Contexts.

void InputBindings::NotifyContextChange(uint64_t oldContext)
{
    // Callers read the old context before they change the stack and call this afterwards, so the
    // listener sees the new state. Pushing 4 on top of 4 reports nothing, but still needs its own
    // pop.
    const uint64_t newContext = GetActiveContext();
    if (oldContext != newContext && m_pListener)
        m_pListener->OnActiveContextChanged(oldContext, newContext);
}

void InputBindings::PushActiveContext(uint64_t context)
{
    const uint64_t old = GetActiveContext();
    m_Contexts.push_back(context);
    NotifyContextChange(old);
}

bool InputBindings::PopActiveContext()
{
    if (m_Contexts.empty())
        return false;
    const uint64_t old = GetActiveContext();
    m_Contexts.pop_back();
    NotifyContextChange(old);
    return true;
}

void InputBindings::SetActiveContext(uint64_t context)
{
    const uint64_t old = GetActiveContext();
    // The whole stack is replaced by one entry, so a single pop afterwards leaves it empty and the
    // active context becomes 0.
    m_Contexts.clear();
    m_Contexts.push_back(context);
    NotifyContextChange(old);
}

// ---- Recording.

void InputBindings::BeginRecordingGestures(bool stopAfterOne)
{
    // Gestures recorded earlier stay in the list, so new indices continue after them until
    // ClearRecordedGestures is called.
    m_bRecording = true;
    m_bStopAfterOne = stopAfterOne;
}

bool InputBindings::RecordGesture(std::shared_ptr<InputGesture> gesture)
{
    if (!m_bRecording || !gesture)
        return false;
    if (gesture->GetKind() == KeyboardGesture::kKind)
    {
        // The bare numpad plus and minus stay with the camera zoom.
        const auto* key = static_cast<const KeyboardGesture*>(gesture.get());
        if ((key->GetKey() == AppHost::KEY_NP_PLUS || key->GetKey() == AppHost::KEY_NP_MINUS) && !key->HasControl() &&
            !key->HasShift() && !key->HasAlt())
            return false;
    }
    m_Recorded.push_back(std::move(gesture));
    // The listener runs before recording is switched off, so during its callback
    // IsRecordingGestures still returns true. The index is that of the gesture just appended,
    // which is already readable.
    if (m_pListener)
        m_pListener->OnGestureRecorded(static_cast<uint32_t>(m_Recorded.size() - 1));
    if (m_bStopAfterOne)
        m_bRecording = false;
    return true;
}

std::shared_ptr<InputGesture> InputBindings::GetRecordedGesture(uint32_t index) const
{
    return index < m_Recorded.size() ? m_Recorded[index] : nullptr;
}

// ---- Input.

bool InputBindings::TriggerGesture(const InputGesture& gesture)
{
    const uint64_t active = GetActiveContext();
    for (const Action& action : m_Actions)
    {
        // An action needs all its context bits active: mask 3 does not match active context 1 (3 &
        // 1 is 1), but matches 7 (3 & 7 is 3). Mask 0 matches in any context.
        if (action.contexts != 0 && (action.contexts & active) != action.contexts)
            continue;
        for (const auto& held : action.slots)
        {
            if (held && held->Equals(&gesture))
            {
                if (m_pListener)
                    m_pListener->OnActionTriggered(action.id);
                // One gesture triggers at most one action, the first match in registration order.
                // The result is true even without a listener.
                return true;
            }
        }
    }
    return false;
}

// ---- Persistence.

void InputBindings::SetListener(std::unique_ptr<Listener> listener)
{
    m_pListener = std::move(listener);
}

void InputBindings::AddParser(std::shared_ptr<InputGestureParser> parser)
{
    if (parser)
        m_Parsers.push_back(std::move(parser));
}

bool InputBindings::SetSettingsPath(const char16_t* path)
{
    // The old path and its unusable mark are dropped before the new path is checked, so a refused
    // path leaves the store without one.
    m_SettingsPath.clear();
    m_bFileUnusable = false;
    if (!path || !*path)
        return false;
    const std::u16string_view text(path);
    // The capacity includes the terminator: 259 characters pass and 260 are refused.
    if (text.size() >= kSettingsPathCapacity)
        return false;
    m_SettingsPath = text;
    return true;
}

InputBindings::LoadResult InputBindings::Load()
{
    m_LoadError.clear();
    if (m_SettingsPath.empty() || !Platform::FileExists(m_SettingsPath.c_str()))
        return LoadResult::NoFile;
    // Each failure below goes through this helper, which stores the reason and sets the flag Save
    // reads. They all occur before any action is touched, so the current bindings survive an
    // unusable file.
    auto unusable = [this](std::string reason) {
        m_LoadError = std::move(reason);
        m_bFileUnusable = true;
        return LoadResult::Unusable;
    };
    Platform::MemoryBuffer bytes(Platform::GetDefaultAllocator(), 0);
    if (Platform::ReadCompleteFile(m_SettingsPath.c_str(), bytes) != 0)
        return unusable("the file cannot be read");
    // A terminating zero is added to the raw bytes; the parse below passes the size less one so
    // that it is not counted as text.
    if (!bytes.Reserve(bytes.Size() + 1) || !bytes.AppendZeros(1))
        return unusable("out of memory");

    // Iterative parsing: a hostile file of deeply nested arrays cannot overflow the stack.
    rapidjson::MemoryPoolAllocator<> pool(kJsonChunkSize);
    // The document allocates from the pool, which is declared first and therefore destroyed after
    // it.
    rapidjson::Document document(&pool);
    const char* text = reinterpret_cast<const char*>(bytes.Data());
    document.Parse<rapidjson::kParseIterativeFlag>(text, bytes.Size() - 1);
    if (document.HasParseError())
    {
        return unusable("parse error at offset " + std::to_string(document.GetErrorOffset()) + ": " +
                        rapidjson::GetParseError_En(document.GetParseError()));
    }
    if (!document.IsObject())
        return unusable("the root is not an object");
    m_bFileUnusable = false;

    InputGestureParser* parser = m_Parsers.empty() ? nullptr : m_Parsers.front().get();
    for (auto member = document.MemberBegin(); member != document.MemberEnd(); ++member)
    {
        const std::string name(member->name.GetString(), member->name.GetStringLength());
        Action* action = FindAction(name.c_str());
        if (!action || action->identifier != name) // a name with a zero byte in it is another name
            continue;
        // From here the file decides: a value that is not an array ends as two empty slots plus
        // sources, and a name that occurs twice takes its last value.
        action->slots.clear();
        if (member->value.IsArray())
        {
            for (const auto& element : member->value.GetArray())
            {
                // RapidJSON asserts on the wrong kind: every kind is tested before use.
                if (!element.IsObject())
                {
                    // An empty slot holds the position. For an element that is not an object in
                    // place 0, the gesture in place 1 still lands in slot 1.
                    action->slots.emplace_back();
                    continue;
                }
                const auto type = element.FindMember("type");
                const auto data = element.FindMember("data");
                if (type == element.MemberEnd() || data == element.MemberEnd() || !type->value.IsString() ||
                    !data->value.IsString())
                {
                    // This is also the path for the empty object that Save writes for an unbound
                    // slot, so a gap survives a save and a load.
                    action->slots.emplace_back();
                    continue;
                }
                const std::string_view typeText(type->value.GetString(), type->value.GetStringLength());
                const std::string_view dataText(data->value.GetString(), data->value.GetStringLength());
                if (parser && parser->CanRead(typeText))
                {
                    if (auto gesture = parser->Read(typeText, dataText))
                        action->slots.push_back(std::move(gesture));
                }
            }
        }
        // An action left without slots could never be bound again from the options screen.
        if (action->slots.empty())
            action->slots.resize(kFileSlots);
        // Clearing the slots also removed the outside sources, so they are put back once the
        // stored slots are settled.
        RestoreSources(*action);
    }
    return LoadResult::Loaded;
}

bool InputBindings::Save()
{
    // These cases return without a log line; the failures further down are logged.
    if (m_Parsers.empty() || m_bSaveSuppressed || m_SettingsPath.empty())
        return false;
    const std::string fileName = PathForLog(m_SettingsPath);
    InputGestureParser& parser = *m_Parsers.front();

    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.SetIndent(' ', 4);
    writer.StartObject();
    std::string type;
    std::string data;
    for (const Action& action : m_Actions)
    {
        writer.Key(action.identifier.c_str(), static_cast<rapidjson::SizeType>(action.identifier.size()));
        writer.StartArray();
        // Each action gets exactly two entries, empty objects included. Slot 2 and anything
        // appended after it are not written.
        for (uint32_t slot = 0; slot < kFileSlots; ++slot)
        {
            writer.StartObject();
            const InputGesture* gesture = slot < action.slots.size() ? action.slots[slot].get() : nullptr;
            // The keys are written only after Write succeeds, so a gesture the parser cannot
            // express becomes an empty object and not half an entry.
            if (gesture && parser.CanWrite(gesture) && parser.Write(gesture, type, data))
            {
                writer.Key("type");
                writer.String(type.c_str(), static_cast<rapidjson::SizeType>(type.size()));
                writer.Key("data");
                writer.String(data.c_str(), static_cast<rapidjson::SizeType>(data.size()));
            }
            writer.EndObject();
        }
        writer.EndArray();
    }
    writer.EndObject();

    // The move waits until the new text is complete. If the user has removed the file since Load,
    // there is nothing to keep and the step is skipped.
    if (m_bFileUnusable && Platform::FileExists(m_SettingsPath.c_str()))
    {
        // The user's unreadable file is kept beside the new one, not lost.
        const std::u16string backup = m_SettingsPath + kBackupSuffix;
        // The older backup is deleted to free the name, so only the latest unusable file is kept.
        if (Platform::FileExists(backup.c_str()))
            Platform::DeleteFile(backup.c_str());
        if (Platform::MoveFile(m_SettingsPath.c_str(), backup.c_str()) != 0)
        {
            Platform::LogLinePrintf(kLogName, " Could not save %s: the unreadable file could not be kept as %s.\r\n",
                                    fileName.c_str(), PathForLog(backup).c_str());
            return false;
        }
    }
    Platform::MemoryBuffer bytes(const_cast<char*>(buffer.GetString()), buffer.GetSize());
    bytes.SetSize(buffer.GetSize());
    // Cleared first so that a value left by an earlier call is not reported as the reason; if it
    // is still 0 after a failure, the fixed text is used.
    errno = 0;
    if (Platform::WriteCompleteFile(m_SettingsPath.c_str(), bytes) != 0)
    {
        Platform::LogLinePrintf(kLogName, " Could not save %s: %s.\r\n", fileName.c_str(),
                                errno ? std::strerror(errno) : "the file cannot be written");
        return false;
    }
    // The file now holds the store's own output, so the next Save must not move it to the backup
    // name.
    m_bFileUnusable = false;
    return true;
}

void InputBindings::SetSaveSuppressed(bool suppressed)
{
    m_bSaveSuppressed = suppressed;
    // Deleting needs a path, but the flag is set without one. Passing false merely allows saving
    // again; the file returns with the next successful Save.
    if (suppressed && !m_SettingsPath.empty())
        Platform::DeleteFile(m_SettingsPath.c_str());
}
} // namespace App

#pragma once
// The store of bindable input actions (the hot keys of the options screen). Each action has
// an identifier, three localization keys, a context mask and gesture slots. The store
// decides which action a released key or button triggers, given the stack of active
// contexts the UI scripts keep; it records gestures for rebinding; and it reads and writes
// the user's bindings file ("InputSettings.json") through its first gesture parser.
// Main thread only.
#include "App/Input/KeyStateTracker.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace App
{
class InputGesture;
class InputGestureParser;

class InputBindings
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void OnActionTriggered(int32_t actionId) { (void)actionId; }
        virtual void OnGestureRecorded(uint32_t index) { (void)index; }
        virtual void OnDeviceChanged() {} // never called by the store
        virtual void OnActiveContextChanged(uint64_t oldContext, uint64_t newContext)
        {
            (void)oldContext;
            (void)newContext;
        }
    };

    struct Action
    {
        int32_t id = 0;
        std::string identifier;
        std::string name;
        std::string description;
        std::string category;
        uint64_t contexts = 0;
        std::vector<std::shared_ptr<InputGesture>> slots; // an empty slot holds null
    };

    enum class LoadResult
    {
        NoFile, // no settings path, or no file there
        Loaded,
        Unusable, // exists but cannot be read, does not parse, or its root is not an object
    };

    static constexpr uint32_t kNewActionSlots = 3;
    static constexpr uint32_t kFileSlots = 2;              // slots 0 and 1 are stored
    static constexpr uint32_t kSettingsPathCapacity = 260; // 259 characters and a terminator
    static constexpr const char16_t* kBackupSuffix = u".bak";

    InputBindings();
    ~InputBindings();
    InputBindings(const InputBindings&) = delete;
    InputBindings& operator=(const InputBindings&) = delete;

    KeyStateTracker& GetKeyStateTracker() { return m_Tracker; }

    // ---- Registration and queries.
    // 0 (nothing changes) when a text is null or empty or the identifier exists already.
    int32_t RegisterAction(const char* identifier, const char* name, const char* description, const char* category,
                           uint64_t contexts);
    uint32_t GetActionCount() const { return static_cast<uint32_t>(m_Actions.size()); }
    bool GetActionIdByIndex(uint32_t index, int32_t& id) const;
    bool GetActionIdByIdentifier(const char* identifier, int32_t& id) const;
    Action* FindAction(const char* identifier);
    const Action* FindActionById(int32_t id) const;
    const char* GetActionIdentifier(int32_t id) const;
    const char* GetActionName(int32_t id) const;
    const char* GetActionDescription(int32_t id) const;
    const char* GetActionCategory(int32_t id) const;
    uint64_t GetActionContexts(int32_t id) const;
    void SetActionContexts(int32_t id, uint64_t contexts);
    bool HasAnyGesture(int32_t id) const;
    bool HasGesture(int32_t id, uint32_t slot) const;
    const char* GetGestureDisplayString(int32_t id, uint32_t slot) const;
    int32_t TakeNextId() { return m_iNextId++; }
    // Ids of outside binding sources (store controllers): one more per request.
    int32_t TakeNextSourceId() { return m_iNextSourceId++; }

    // ---- Binding.
    bool BindGesture(int32_t id, uint32_t slot, std::shared_ptr<InputGesture> gesture);
    bool AddGesture(int32_t id, std::shared_ptr<InputGesture> gesture);
    bool ClearGesture(int32_t id, uint32_t slot) { return BindGesture(id, slot, nullptr); }
    void ClearGestures(int32_t id);

    // ---- Contexts.
    uint64_t GetActiveContext() const { return m_Contexts.empty() ? 0 : m_Contexts.back(); }
    void PushActiveContext(uint64_t context);
    bool PopActiveContext();
    void SetActiveContext(uint64_t context);

    // ---- Recording.
    void BeginRecordingGestures(bool stopAfterOne = true);
    void StopRecordingGestures() { m_bRecording = false; }
    bool IsRecordingGestures() const { return m_bRecording; }
    bool RecordGesture(std::shared_ptr<InputGesture> gesture);
    uint32_t GetRecordedGestureCount() const { return static_cast<uint32_t>(m_Recorded.size()); }
    std::shared_ptr<InputGesture> GetRecordedGesture(uint32_t index) const;
    void ClearRecordedGestures() { m_Recorded.clear(); }

    // ---- Input.
    bool TriggerGesture(const InputGesture& gesture);
    // Adds an outside source after the action's slots, unless an equal one is there already;
    // nothing else changes (such sources are not saved). A source stays with its action:
    // Load and ClearGestures put it back after the rebuilt slots.
    bool AddBindingSource(int32_t id, std::shared_ptr<InputGesture> source);
    // True while input capture is suspended: outside sources are not polled.
    bool IsSuspended() const { return m_bSuspended; }
    void SetSuspended(bool suspended) { m_bSuspended = suspended; }

    // ---- Persistence and set-up.
    void SetListener(std::unique_ptr<Listener> listener);
    void AddParser(std::shared_ptr<InputGestureParser> parser);
    // False, and no path is kept (the store then neither loads nor saves), when the path is
    // null, empty or longer than 259 characters: a cut name would be another file.
    bool SetSettingsPath(const char16_t* path);
    const std::u16string& GetSettingsPath() const { return m_SettingsPath; }
    // For every action the file names, its gestures replace the action's gestures. An
    // unusable file changes nothing and is remembered: the next Save keeps its bytes in
    // "<file>.bak" before writing.
    LoadResult Load();
    // The reason of the last Unusable result ("parse error at offset 12: ...").
    const std::string& GetLoadError() const { return m_LoadError; }
    // Writes the file; false (with one log line) when it cannot.
    bool Save();
    // True also deletes the settings file; a later bind clears the flag.
    void SetSaveSuppressed(bool suppressed);
    bool IsSaveSuppressed() const { return m_bSaveSuppressed; }

private:
    Action* FindById(int32_t id);
    void RestoreSources(Action& action);
    void NotifyContextChange(uint64_t oldContext);

    std::unique_ptr<Listener> m_pListener;
    std::vector<std::shared_ptr<InputGestureParser>> m_Parsers;
    std::vector<Action> m_Actions;
    std::deque<uint64_t> m_Contexts;
    std::vector<std::shared_ptr<InputGesture>> m_Recorded;
    std::vector<std::pair<int32_t, std::shared_ptr<InputGesture>>> m_Sources; // action id, source
    std::u16string m_SettingsPath;
    int32_t m_iNextId = 1;
    int32_t m_iNextSourceId = 1;
    bool m_bSuspended = false;
    bool m_bStopAfterOne = true;
    bool m_bRecording = false;
    bool m_bSaveSuppressed = false;
    bool m_bFileUnusable = false;
    std::string m_LoadError;
    KeyStateTracker m_Tracker;
};
} // namespace App

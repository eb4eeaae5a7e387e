#pragma once
// The remote tuning tool's listener (port 4318). Every request whose text holds ':' marks
// the run as tuned; the command set answers what it knows, anything else gets an empty reply
// with the request's tag.
#include <string>
#include <vector>

#include "App/Tuner/TunerListenerBase.h"
#include "App/Tuner/TunerTreeNode.h"
#include "LuaSystem/Lua/Object.h"

struct lua_State;

// The APP reply: the 32-byte name block, then the full path of the debug folder.
void AppendAppInfo(TunerMessage& reply);

class Tuner2Listener : public TunerListenerBase
{
public:
    static Tuner2Listener* Get();

    // Start-up steps kept for the order of start-up.
    void Prepare();
    // Follows the script system's contexts and printed output (every run, tuner or not);
    // nothing when no script system exists.
    void InstallLuaCallbacks();
    // Unhooks this listener from the script system (a listener that goes away first).
    void RemoveLuaCallbacks();

    // Script-system callbacks: the state list and the "L" and "O" notices.
    void OnLuaStateReady(lua_State* state);
    void OnLuaStateDestroyed(lua_State* state);
    void OnLuaStatesChanged();
    void OnLuaOutput(const char* text);
    // The announced states' names, by state index.
    std::vector<std::string> GetStateNames() const;

    // Keeps the address: a multiplayer game closes the connection, leaving it opens it again.
    void Start(const char* address);
    void Shutdown();

    static bool IsPeerConnected();
    static void SetTunerActive(bool active);
    static bool IsTunerActive();

    // A tracker's current value as text; an empty string when it has none.
    using TrackerCallback = std::string (*)(void* userData);
    // Appends a tracker; its index is its position. The program registers none.
    void AddTracker(const char* name, void* userData, TrackerCallback callback);
    // Registers the node (when it is not yet) and lists it as a root of the tree view.
    // False when the node belongs to another listener.
    bool AddTreeRoot(TunerTreeNode* node);

    // Tests: a listener of their own (the process-wide one is Get()).
    Tuner2Listener();
    ~Tuner2Listener() override;

protected:
    bool HandleRequest(TunerMessage& request, TunerMessage& reply) override;
    // Sends every active tracker's value once per frame.
    void AfterRequests() override;
    void Subscribe(bool subscribe) override;

private:
    friend struct Tuner2Commands;
    friend struct Tuner2LuaInspection;

    struct Tracker
    {
        char name[32];
        void* userData;
        TrackerCallback callback;
    };
    struct ActiveTracker
    {
        uint32_t index;
        int32_t tag;
    };
    std::vector<Tracker> m_Trackers;
    std::vector<ActiveTracker> m_ActiveTrackers; // head first
    struct LuaStateRecord
    {
        std::string name; // at most 255 characters
        lua_State* state;
    };
    // Appends the state list as LSQ gives it: "%u" index, then the name.
    void AppendStateList(TunerMessage& message) const;
    // Announced states in announcement order; the position is the state index.
    std::vector<LuaStateRecord> m_States;
    bool m_bLuaCallbacksInstalled = false;
    std::string m_SavedAddress; // empty when none

    void OnMultiplayerJoinGameComplete(const void* payload);
    // Game abandoned or left: listen again on the saved address.
    void OnLeftMultiplayerGame(const void* payload);

    // One weak-keyed table per state: live queries by tag, and the display keys of dumped
    // tables. Created on first use.
    struct QueryTable
    {
        lua_State* state;
        Lua::Object table;
    };
    const Lua::Object& GetQueryTable(lua_State* state);
    // APP: every live query goes.
    void ClearQueries();
    void ReleaseQueryTable(lua_State* state);
    void ReleaseUnlistedQueryTables();
    std::vector<QueryTable> m_QueryTables;

    friend class TunerTreeNode;
    // Gives the node the next registry index; false when it belongs to another listener.
    bool RegisterTreeNode(TunerTreeNode* node);
    // A node going away empties its slot.
    void ForgetTreeNode(int32_t index);
    void AppendTree(int32_t index, TunerMessage& reply);
    std::vector<TunerTreeNode*> m_TreeNodes; // the registry; emptied slots stay null
    std::vector<int32_t> m_TreeRoots;        // registry indexes
};

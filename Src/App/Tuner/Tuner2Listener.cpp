/*
 * Holds the remote tuner's view of the game: its Lua states, a browsable node tree and polled
 * trackers. Script system callbacks keep the state list current and push changes and printed text
 * to a connected tool. Requests read or change these lists, and AfterRequests then sends fresh
 * query and tracker values. The connection closes on joining a multiplayer game and reopens on
 * leaving, from the address saved at start. The callbacks hold a raw pointer to the listener, so
 * they must be removed before it goes.
 */
#include "App/Tuner/Tuner2Listener.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/Tuner/Tuner2LuaInspection.h"
#include "Events/Events_Base.h"
#include "Events/Systems/LocalMachinePayloads.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaScriptSystem.h"
#include "LuaSystem/ProtectedCall.h"
#include "LuaSystem/ThreadEnvironment.h"
#include "LuaVM/LuaVM.h"
#include "Platform/StandInTrace.h"

namespace
{
// Relaxed access is enough because the flag stands alone: no other data is published through it.
constinit std::atomic<bool> s_bTunerActive{false};

constexpr size_t kStateNameLength = 255;

// Carries the thread in and the name out through the single data pointer of the native call. The
// found flag tells an empty name from a missing one.
struct StateNameRead
{
    lua_State* thread;
    std::string name;
    bool found;
};

// The thread's global "StateName" when it is a string; read raw from its global table, in the
// main state, so no metamethod of a script runs.
int ReadStateName(lua_State* state, void* data)
{
    auto* read = static_cast<StateNameRead*>(data);
    if (!LuaSystem::PushThreadEnvironment(state, read->thread))
        return 0;
    lua_pushliteral(state, "StateName");
    lua_rawget(state, -2);
    // The type is tested first because lua_tostring also accepts numbers and converts them in
    // place; a numeric StateName counts as missing.
    if (lua_type(state, -1) == LUA_TSTRING)
    {
        // Copied at once, since Lua's pointer holds only while the string is reachable.
        read->name = lua_tostring(state, -1);
        read->found = true;
    }
    return 0;
}
} // namespace

Tuner2Listener::Tuner2Listener() : TunerListenerBase("Tuner")
{
}

Tuner2Listener::~Tuner2Listener()
{
    RemoveLuaCallbacks();
    // Nodes may outlive the listener. Clearing their owner stops their destructors from calling
    // back into it.
    for (TunerTreeNode* node : m_TreeNodes)
        if (node)
        {
            node->m_pOwner = nullptr;
            node->m_iRegistryIndex = -1;
        }
}

TunerTreeNode::~TunerTreeNode()
{
    if (m_pOwner)
        m_pOwner->ForgetTreeNode(m_iRegistryIndex);
}

TunerTreeNode::DataItem TunerTreeNode::MakeItem(const char* name, const char* value)
{
    DataItem item{};
    std::snprintf(item.name, sizeof item.name, "%s", name ? name : "");
    std::snprintf(item.value, sizeof item.value, "%s", value ? value : "");
    return item;
}

bool Tuner2Listener::RegisterTreeNode(TunerTreeNode* node)
{
    // A node belongs to one listener. Registering it again there succeeds and keeps its index;
    // another listener is refused.
    if (node->m_pOwner)
        return node->m_pOwner == this;
    node->m_pOwner = this;
    node->m_iRegistryIndex = int32_t(m_TreeNodes.size());
    m_TreeNodes.push_back(node);
    return true;
}

void Tuner2Listener::ForgetTreeNode(int32_t index)
{
    // The slot is emptied, not erased: the other nodes, the root list and the tool all refer to
    // nodes by position.
    if (index >= 0 && size_t(index) < m_TreeNodes.size())
        m_TreeNodes[size_t(index)] = nullptr;
}

bool Tuner2Listener::AddTreeRoot(TunerTreeNode* node)
{
    if (!node || !RegisterTreeNode(node))
        return false;
    m_TreeRoots.push_back(node->m_iRegistryIndex);
    return true;
}

// A negative index lists the roots. Otherwise the reply is the index, then an "N" entry per child
// and a "D" entry per data item.
void Tuner2Listener::AppendTree(int32_t index, TunerMessage& reply)
{
    if (index < 0)
    {
        reply.AppendString("-1");
        for (const int32_t root : m_TreeRoots)
            if (TunerTreeNode* node = m_TreeNodes[size_t(root)])
            {
                reply.AppendFormat("N%i", root);
                node->Describe(reply);
            }
        return;
    }
    // An index that was never given out gets an empty reply, while that of a destroyed node gets
    // just the index back.
    if (size_t(index) >= m_TreeNodes.size())
        return;
    reply.AppendFormat("%i", index);
    TunerTreeNode* node = m_TreeNodes[size_t(index)];
    if (!node)
        return;
    std::vector<TunerTreeNode*> children;
    node->GetChildren(children);
    for (TunerTreeNode* child : children)
    {
        // A child gets its index the first time it is listed, and the tool can then ask for that
        // child's own branch. A child owned by another listener is left out.
        if (!child || !RegisterTreeNode(child))
            continue;
        reply.AppendFormat("N%i", child->m_iRegistryIndex);
        child->Describe(reply);
    }
    std::vector<TunerTreeNode::DataItem> items;
    node->GetDataItems(items);
    for (TunerTreeNode::DataItem& item : items)
    {
        // Terminated even when a node filled the whole field.
        item.name[sizeof item.name - 1] = '\0';
        item.value[sizeof item.value - 1] = '\0';
        reply.AppendFormat("D%s = %s", item.name, item.value);
    }
}

Tuner2Listener* Tuner2Listener::Get()
{
    // Never destroyed: shut down explicitly while the network layer is still up.
    static Tuner2Listener* const listener = new Tuner2Listener;
    return listener;
}

void Tuner2Listener::Start(const char* address)
{
    if (IsListening())
        return;
    m_SavedAddress = address ? address : "";
    TunerListenerBase::Start(address);
}

void Tuner2Listener::Shutdown()
{
    // Cleared first, so that leaving a multiplayer game later does not reopen the connection.
    m_SavedAddress.clear();
    TunerListenerBase::Shutdown();
}

void Tuner2Listener::Subscribe(bool subscribe)
{
    TunerListenerBase::Subscribe(subscribe);
    // Both delegates are built the same way for either direction, so what is unsubscribed is what
    // was subscribed.
    const auto join = Events::ListenerDelegate::Bind<&Tuner2Listener::OnMultiplayerJoinGameComplete>(this);
    const auto left = Events::ListenerDelegate::Bind<&Tuner2Listener::OnLeftMultiplayerGame>(this);
    if (subscribe)
    {
        Events::Subscribe<LocalMachineEvent::MultiplayerJoinGameComplete>(join);
        Events::Subscribe<LocalMachineEvent::MultiplayerGameAbandoned>(left);
        Events::Subscribe<LocalMachineEvent::LeaveGameComplete>(left);
    }
    else
    {
        Events::Unsubscribe<LocalMachineEvent::MultiplayerJoinGameComplete>(join);
        Events::Unsubscribe<LocalMachineEvent::MultiplayerGameAbandoned>(left);
        Events::Unsubscribe<LocalMachineEvent::LeaveGameComplete>(left);
    }
}

void Tuner2Listener::OnMultiplayerJoinGameComplete(const void*)
{
    // No tool may drive a game that other players share.
    const GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    // Closes only the connection. Shutdown would also clear the saved address that
    // OnLeftMultiplayerGame needs to reopen it.
    if (configuration && configuration->IsAnyMultiplayer())
        CloseConnection();
}

void Tuner2Listener::OnLeftMultiplayerGame(const void*)
{
    // Two events lead here; if both arrive, the second finds the listener open and does nothing.
    // An empty address means it was not started or was shut down.
    if (!m_SavedAddress.empty() && !IsListening())
        OpenConnection(m_SavedAddress.c_str());
}

void Tuner2Listener::Prepare()
{
    Platform::StandInTrace::Record("Tuner2Listener", "Prepare");
}

void Tuner2Listener::InstallLuaCallbacks()
{
    Platform::StandInTrace::Record("Tuner2Listener", "InstallLuaCallbacks");
    LuaSystem::LuaScriptSystem* system = LuaSystem::LuaScriptSystem::Get();
    if (!system)
        return;
    system->SetThreadReadyListener(
        {this, [](void* self, lua_State* state) { static_cast<Tuner2Listener*>(self)->OnLuaStateReady(state); }});
    system->SetThreadDestroyingListener(
        {this, [](void* self, lua_State* state) { static_cast<Tuner2Listener*>(self)->OnLuaStateDestroyed(state); }});
    system->SetThreadDestroyedListener(
        {this, [](void* self) { static_cast<Tuner2Listener*>(self)->OnLuaStatesChanged(); }});
    system->SetPrintListener(
        {this, [](void* self, const char* text) { static_cast<Tuner2Listener*>(self)->OnLuaOutput(text); }});
    // The states die with the script system: no record may outlive it.
    system->SetShutdownListener({this, [](void* self) {
                                     auto* listener = static_cast<Tuner2Listener*>(self);
                                     listener->m_States.clear();
                                     listener->m_QueryTables.clear();
                                     listener->m_bLuaCallbacksInstalled = false;
                                 }});
    m_bLuaCallbacksInstalled = true;
}

void Tuner2Listener::RemoveLuaCallbacks()
{
    LuaSystem::LuaScriptSystem* system = LuaSystem::LuaScriptSystem::Get();
    // A listener that never installed its callbacks must not clear those of another. After a
    // script system shutdown the flag is already down and the lists are empty.
    if (!m_bLuaCallbacksInstalled || !system)
        return;
    system->SetThreadReadyListener({});
    system->SetThreadDestroyingListener({});
    system->SetThreadDestroyedListener({});
    system->SetPrintListener({});
    system->SetShutdownListener({});
    m_bLuaCallbacksInstalled = false;
    m_States.clear();
    m_QueryTables.clear();
}

void Tuner2Listener::OnLuaStateReady(lua_State* state)
{
    LuaSystem::LuaScriptSystem* system = LuaSystem::LuaScriptSystem::Get();
    if (!system || !state)
        return;
    LuaSystem::ScopedLock lock;
    // The main state goes in whenever the list is empty, which gives it index 0 ahead of the
    // thread being announced.
    if (m_States.empty() && system->GetMainState())
        m_States.push_back({"Main State", system->GetMainState()});
    StateNameRead read{state, std::string(), false};
    // Without a main state the name cannot be read, and the thread gets the numbered label below.
    if (system->GetMainState())
        LuaSystem::CallNative(system->GetMainState(), &ReadStateName, &read, 0, 0);
    std::string name = read.name;
    if (!read.found)
    {
        char buffer[64];
        // The label is the low 32 bits of the address printed as a signed number, so it can be
        // negative: 0xFFFFFFF0 shows as -16.
        std::snprintf(buffer, sizeof buffer, "Thread: %i",
                      int32_t(uint32_t(reinterpret_cast<uintptr_t>(state) & 0xFFFFFFFFu)));
        name = buffer;
    }
    if (name.size() > kStateNameLength)
        name.resize(kStateNameLength);
    m_States.push_back({std::move(name), state});
    OnLuaStatesChanged();
}

void Tuner2Listener::OnLuaStateDestroyed(lua_State* state)
{
    // The query table goes while the state still exists; the later destroyed callback no longer
    // names a state.
    ReleaseQueryTable(state);
    for (auto it = m_States.begin(); it != m_States.end(); ++it)
        if (it->state == state)
        {
            // Later states move down one index. The tool learns the new numbers from the list
            // pushed by OnLuaStatesChanged.
            m_States.erase(it);
            return;
        }
}

void Tuner2Listener::OnLuaStatesChanged()
{
    // Comes before the peer check, so tables of vanished states are released even with no tool
    // connected.
    ReleaseUnlistedQueryTables();
    // Qualified on purpose: the static IsPeerConnected of this class hides the base method and
    // asks the process-wide listener instead of this one.
    if (!TunerListenerBase::IsPeerConnected())
        return;
    // Tag -1 marks a message that answers no request. The count of 2 below includes the letter's
    // terminator.
    Push().Reset(-1, kReplyCapacity);
    Push().AppendBytes("L", 2);
    {
        // The lock covers building the list and is released before the send.
        LuaSystem::ScopedLock lock;
        AppendStateList(Push());
    }
    SendPush();
}

void Tuner2Listener::OnLuaOutput(const char* text)
{
    if (!TunerListenerBase::IsPeerConnected())
        return;
    Push().Reset(-1, kReplyCapacity);
    Push().AppendBytes("O", 2);
    Push().AppendString(text ? text : "");
    SendPush();
}

std::vector<std::string> Tuner2Listener::GetStateNames() const
{
    std::vector<std::string> names;
    for (const LuaStateRecord& record : m_States)
        names.push_back(record.name);
    return names;
}

// Writes index and name in turn: "0", "Main State", "1", "Panel". Callers take the Lua lock first,
// as Lsq and OnLuaStatesChanged do.
void Tuner2Listener::AppendStateList(TunerMessage& message) const
{
    for (size_t i = 0; i < m_States.size(); ++i)
    {
        message.AppendString(std::to_string(i).c_str());
        message.AppendString(m_States[i].name.c_str());
    }
}

bool Tuner2Listener::IsPeerConnected()
{
    return Get()->TunerListenerBase::IsPeerConnected();
}

void Tuner2Listener::SetTunerActive(bool active)
{
    s_bTunerActive.store(active, std::memory_order_relaxed);
}

bool Tuner2Listener::IsTunerActive()
{
    return s_bTunerActive.load(std::memory_order_relaxed);
}

// The position in the list becomes the tracker's index for the tool. The user data is kept as a
// plain pointer and passed to the callback at each poll, so it has to stay valid as long as the
// tracker can be polled.
void Tuner2Listener::AddTracker(const char* name, void* userData, TrackerCallback callback)
{
    Tracker tracker{};
    std::snprintf(tracker.name, sizeof tracker.name, "%s", name ? name : "");
    tracker.userData = userData;
    tracker.callback = callback;
    m_Trackers.push_back(tracker);
}

void Tuner2Listener::AfterRequests()
{
    Tuner2LuaInspection::RunQueries(*this);
    // A copy: a callback may not change the list, but a lost peer must not cut the loop short.
    const std::vector<ActiveTracker> active = m_ActiveTrackers;
    for (const ActiveTracker& entry : active)
    {
        if (entry.index >= m_Trackers.size())
            continue;
        // A reference into the list, held across the callback: a callback that added a tracker
        // could move the storage under it.
        const Tracker& tracker = m_Trackers[entry.index];
        const std::string value = tracker.callback ? tracker.callback(tracker.userData) : std::string();
        // Sent under the tag of the START_TRACKER request, which is how the tool tells its
        // trackers apart. A tracker without a callback sends an empty string.
        Push().Reset(entry.tag, kReplyCapacity);
        Push().AppendString(value.c_str());
        SendPush();
    }
}
